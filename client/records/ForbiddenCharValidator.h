#pragma once

#include <QValidator>

// Keeps ForbiddenChars out of a line edit however the text comes in: typed, pasted, dropped or
// set by a program. They are taken out of the new text, the rest is kept, as the key filter
// refuses them one by one when typed.
class ForbiddenCharValidator final : public QValidator
{
    Q_OBJECT
public:
    explicit ForbiddenCharValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
};
