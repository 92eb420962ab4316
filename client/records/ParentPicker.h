#pragma once

#include <QString>

class DbConnection;
class QComboBox;

// The Parent choice of the edit dialog: "(none)", then every other device of the inventory by
// address and name, in the list's address order. The devices behind the shown one are left out,
// since choosing one would close a circle. On an inventory without the table of parents the
// choice is off and its tool tip says what adds the table.
class ParentPicker
{
public:
    ParentPicker(QComboBox& combo, DbConnection& connection);

    // Fills the choices for the device of key (0: one not stored yet) and selects its parent.
    // Throws DbError.
    void load(int key);
    // The chosen parent's address as stored; "" for none.
    QString chosen() const;
    // Stores the choice for the device unless it is the one loaded, and moves the devices behind
    // it to address when its address changed; answers why the choice was refused ("" when
    // stored). Throws DbError.
    QString save(int key, const QString& address);

private:
    QComboBox& FCombo;
    DbConnection& FConnection;
    QString FLoaded;
    // The loaded device's address, as stored.
    QString FAddress;
};
