#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui
{
class TStartupDialog;
}
class QPainter;

// What the logon dialog shows and what the user chose in it.
struct LogonChoices {
    // In: the link's user name and password. Out: the texts of the two fields.
    QString UserName;
    QString PassWord;
    // Out: whether the field was changed (by typing or by a check box's reaction) since it was
    // filled; only a changed field replaces the link's value.
    bool UserNameModified = false;
    bool PassWordModified = false;

    bool DoLogon = true; // "Logon at start"
    bool SingleSignOn = false; // "Single signon"
    bool SaveLogon = false; // "Remember logon"
    bool NativeLogon = false; // "Native logon"
    bool SkipPrompt = false; // "Skip prompt"

    // In only: the user name "Single signon" puts into the user name field.
    QString EnvironmentUserName;
};

// The logon dialog: user name and password, OK/Cancel, and behind "Advanced" the logon choices
// and Setup. Its client area is 400 wide and 230 (normal) or 370 (advanced) high; the top 400 x
// 100 pixels show the application's picture through PaintHandler. The logon component puts its
// choices in with setChoices and reads them back with Choices; the check boxes' reactions are the
// dialog's own.
class TStartupDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TStartupDialog)

public:
    static constexpr int NormalHeight = 230;
    static constexpr int AdvancedHeight = 370;
    static constexpr int DialogWidth = 400;

    explicit TStartupDialog(QWidget* parent = nullptr);
    ~TStartupDialog() override;

    // Fills the fields (marked unchanged), then sets the check boxes in the order "Logon at
    // start", "Single signon", "Remember logon", "Native logon", "Skip prompt"; a box whose state
    // changes reacts as to a click. The focus starts in the password field when a user name is
    // given, else in the user name field.
    void setChoices(const LogonChoices& choices);
    LogonChoices choices() const;

    int clientHeight() const { return height(); }
    // 230 or 370; the options below the button row are shown only at full height, so that Tab
    // never walks into controls that cannot be seen.
    void setClientHeight(int height);
    // What the Advanced button does: switches between the two heights.
    void advancedClick();
    // The Advanced button's caption for the current height, from the language store. Not before
    // the dialog's translation pass: that pass reports the button's design caption "Advanced".
    void updateAdvancedCaption();

    std::function<void(QWidget* form, QPainter& painter)> PaintHandler;

signals:
    // Setup was clicked: the connection string is to be edited; the dialog stays open.
    void setupClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void singleSignonToggled(bool checked);
    void storeLogonToggled(bool checked);

    std::unique_ptr<Ui::TStartupDialog> FUi;
    QString FLinkUserName;
    QString FEnvironmentUserName;
};
