/*
 * A dialog asking for a note type in an editable combo box, ended with OK or Cancel. The
 * constructor builds the form, fixes its size, puts the key filter on the box and its edit and
 * limits the text to the column width; setTypes refills the list and applies the limit again.
 */
#include "client/records/TAddDlg.h"

#include "ui_TAddDlg.h"

#include "client/records/ColumnLimit.h"
#include "client/records/FitFont.h"
#include "client/records/ForbiddenKeyFilter.h"
#include "client/records/ModalResult.h"
#include "inventory/Inventory.h"

#include <QLineEdit>

TAddDlg::TAddDlg(QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TAddDlg>())
    , FKeyFilter(new ForbiddenKeyFilter(this))
{
    FUi->setupUi(this);
    setFixedSize(size());
    fitFontToLayout(this);
    // Keys reach the box or its edit, depending on where the focus sits.
    FKeyFilter->watch(FUi->TypeCombo);
    // lineEdit is null for a box that is not editable, and watch ignores a null.
    FKeyFilter->watch(FUi->TypeCombo->lineEdit());
    limitToColumn(FUi->TypeCombo, Inventory::NoteNameWidth);
    connect(FUi->OKButton, &QPushButton::clicked, this, [this] { done(ModalResult::Ok); });
    connect(FUi->CancelButton, &QPushButton::clicked, this, &TAddDlg::reject);
}

TAddDlg::~TAddDlg() = default;

QComboBox* TAddDlg::TypeCombo() const
{
    return FUi->TypeCombo;
}

void TAddDlg::setTypes(const QStringList& types)
{
    FUi->TypeCombo->clear();
    FUi->TypeCombo->addItems(types);
    if (!types.isEmpty())
        FUi->TypeCombo->setCurrentIndex(0);
    limitToColumn(FUi->TypeCombo, Inventory::NoteNameWidth);
}

QString TAddDlg::typeText() const
{
    return FUi->TypeCombo->currentText();
}

void TAddDlg::reject()
{
    // Esc and the close box end with ModalResult::Cancel, not QDialog's own Rejected value.
    done(ModalResult::Cancel);
}
