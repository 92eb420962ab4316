/*
 * Shows which device the acknowledgement is for, puts the cursor in the comment box and returns
 * the typed comment.
 */
#include "client/TAckDlg.h"

#include "ui_TAckDlg.h"

TAckDlg::TAckDlg(const QString& device, QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TAckDlg>())
{
    FUi->setupUi(this);
    FUi->DeviceLabel->setText(
        QStringLiteral("%1 does not answer. Acknowledged, it brings no desktop notice until "
                       "it answers again, and the alert command tells that you took it.")
            .arg(device));
    FUi->CommentEdit->setFocus();
}

TAckDlg::~TAckDlg() = default;

QString TAckDlg::comment() const
{
    // Outer blanks are dropped, so a comment of blanks alone comes back empty.
    return FUi->CommentEdit->text().trimmed();
}
