#include "client/records/ForbiddenKeyFilter.h"

#include "client/records/ForbiddenCharValidator.h"
#include "inventory/ForbiddenChars.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

ForbiddenKeyFilter::ForbiddenKeyFilter(QObject* parent)
    : QObject(parent)
{
}

void ForbiddenKeyFilter::watch(QObject* watched)
{
    if (!watched)
        return;
    watched->installEventFilter(this);
    // Pasted, dropped or set text passes no key filter. A spin box's edit keeps its own validator,
    // which lets digits only.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && !edit->validator())
        edit->setValidator(new ForbiddenCharValidator(edit));
}

void ForbiddenKeyFilter::watchAddress(QLineEdit* address)
{
    FAddress = address;
    address->setValidator(new ForbiddenCharValidator(address, true));
    watch(address);
}

bool ForbiddenKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    if (OnCharacter)
        OnCharacter();
    if (watched == FAddress) {
        // The text as it would stand with the typed characters in place of the selection.
        QString typed = FAddress->text();
        const int from
            = FAddress->hasSelectedText() ? FAddress->selectionStart() : FAddress->cursorPosition();
        typed.replace(from, FAddress->selectedText().size(), text);
        for (qsizetype at = from; at < from + text.size(); ++at)
            if (isForbiddenInAddress(typed, at))
                return true;
        return false;
    }
    return std::any_of(text.cbegin(), text.cend(), isForbiddenChar);
}
