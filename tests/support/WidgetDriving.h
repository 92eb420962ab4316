#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The control of a window by its object name; a missing one fails the test.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        ADD_FAILURE() << "no control " << name;
    return child;
}

// Types into a field as a user does (the field's own key handling, textEdited and all), so that
// it counts as modified; the field keeps the focus, as after a user's typing.
inline void type(QWidget* window, const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(window, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

inline void click(QWidget* window, const char* name)
{
    child<QPushButton>(window, name)->click();
}
