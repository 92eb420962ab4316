#pragma once

class QComboBox;
class QLineEdit;

// Limits a text field to the width of its column, so that no engine is sent a longer text. A
// longer text the field shows already (stored elsewhere: SQLite keeps any length) is not cut: the
// field keeps it whole and only refuses to make it longer.
void limitToColumn(QLineEdit* edit, int width);
// The same for an editable box, whose offered texts count as shown.
void limitToColumn(QComboBox* combo, int width);
// Lifts the limit, so that a text stored longer can be shown whole before limitToColumn.
void liftColumnLimit(QLineEdit* edit);
