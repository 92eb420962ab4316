#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class ForbiddenKeyFilter;

namespace Ui
{
class TAddDlg;
}

// Asks for the type of a new note: pick one of the types in use or type a new one. OK ends it
// with ModalResult::Ok (Enter), Cancel with ModalResult::Cancel (Esc). Typed characters of
// ForbiddenChars are refused.
class TAddDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAddDlg)

public:
    explicit TAddDlg(QWidget* parent = nullptr);
    ~TAddDlg() override;

    // The type box; the caller fills its list.
    QComboBox* TypeCombo() const;
    // Fills the list with the types and selects the first one, if any.
    void setTypes(const QStringList& types);
    // The type as it stands in the box.
    QString typeText() const;

public slots:
    void reject() override;

private:
    std::unique_ptr<Ui::TAddDlg> FUi;
    ForbiddenKeyFilter* FKeyFilter;
};
