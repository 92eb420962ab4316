#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

// The key filter of the record dialogs' fields: a typed character of ForbiddenChars is swallowed
// before the field sees it. OnCharacter is told of every typed character, swallowed or not (the
// edit dialog marks itself modified); Tab, Enter and Escape belong to the dialog and are no
// characters here.
class ForbiddenKeyFilter final : public QObject
{
    Q_OBJECT
public:
    explicit ForbiddenKeyFilter(QObject* parent = nullptr);

    // Filters the keys typed into watched (a line edit, a spin box's or combo box's own edit); a
    // line edit also gets a ForbiddenCharValidator for the text that comes in other ways.
    void watch(QObject* watched);
    // The same for the address field, which takes the "%" of a link-local IPv6 address.
    void watchAddress(QLineEdit* address);

    std::function<void()> OnCharacter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* FAddress = nullptr;
};
