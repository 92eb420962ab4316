#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui
{
class TAckDlg;
}

// Asks the operator for the short comment of an acknowledgement of one device. OK accepts.
class TAckDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAckDlg)
public:
    // device: "name (address)", shown above the comment.
    explicit TAckDlg(const QString& device, QWidget* parent = nullptr);
    ~TAckDlg() override;

    QString comment() const;

private:
    std::unique_ptr<Ui::TAckDlg> FUi;
};
