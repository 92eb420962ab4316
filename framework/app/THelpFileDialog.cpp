/*
 * Fills the file combo box from a list of names and reads back the choice. Each item shows the
 * name in lower case and keeps the real name as its item data, which is what fileName returns.
 */
#include "framework/app/THelpFileDialog.h"

#include "framework/app/TLngNode.h"
#include "ui_THelpFileDialog.h"

THelpFileDialog::THelpFileDialog(QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::THelpFileDialog>())
{
    FUi->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LngNode1 = new TLngNode(this);
    LngNode1->setObjectName(QStringLiteral("LngNode1"));
}

THelpFileDialog::~THelpFileDialog() = default;

void THelpFileDialog::setFiles(const QStringList& fileNames)
{
    FUi->FileCombo->clear();
    for (const QString& name : fileNames)
        FUi->FileCombo->addItem(name.toLower(), name);
    if (FUi->FileCombo->count() > 0)
        FUi->FileCombo->setCurrentIndex(0);
}

QString THelpFileDialog::fileName() const
{
    // With no item selected, currentData is an invalid QVariant, and toString then gives an empty
    // string.
    return FUi->FileCombo->currentData().toString();
}
