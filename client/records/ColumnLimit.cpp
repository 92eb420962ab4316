/*
 * Caps how much text a field accepts at its column width, or at the longest text it already holds
 * when that is longer.
 */
#include "client/records/ColumnLimit.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

void limitToColumn(QLineEdit* edit, int width)
{
    // With width 20 and 25 characters shown, the cap is 25.
    edit->setMaxLength(std::max(width, static_cast<int>(edit->text().size())));
}

void limitToColumn(QComboBox* combo, int width)
{
    int longest = static_cast<int>(combo->currentText().size());
    for (int i = 0; i < combo->count(); ++i)
        longest = std::max(longest, static_cast<int>(combo->itemText(i).size()));
    // The longest offered item also raises the cap.
    combo->lineEdit()->setMaxLength(std::max(width, longest));
}

void liftColumnLimit(QLineEdit* edit)
{
    // QLineEdit's own default and upper bound.
    edit->setMaxLength(32767);
}
