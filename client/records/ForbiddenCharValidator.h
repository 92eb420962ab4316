#pragma once

#include <QValidator>

// Keeps ForbiddenChars out of a line edit however the text comes in: typed, pasted, dropped or
// set by a program. They are taken out of the new text, the rest is kept, as the key filter
// refuses them one by one when typed.
class ForbiddenCharValidator final : public QValidator
{
    Q_OBJECT
public:
    // address: the field of a device's address, which takes the "%" of a link-local IPv6 address.
    explicit ForbiddenCharValidator(QObject* parent = nullptr, bool address = false);

    State validate(QString& input, int& pos) const override;

private:
    bool FAddress = false;
};
