#include "client/records/ForbiddenKeyFilter.h"

#include "common/ForbiddenChars.h"

#include <QKeyEvent>

#include <algorithm>

ForbiddenKeyFilter::ForbiddenKeyFilter(QObject* parent)
    : QObject(parent)
{
}

void ForbiddenKeyFilter::Watch(QObject* watched)
{
    if (watched)
        watched->installEventFilter(this);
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
    return std::any_of(text.cbegin(), text.cend(), IsForbiddenChar);
}
