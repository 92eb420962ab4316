#pragma once

#include "settings/InstallPaths.h"

#include <QBasicTimer>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IniStore;
class QPainter;
class QWidget;
class THelpViewer;

// The application settings component, owned by the main window: opens the settings file,
// reads the framework's settings once the window is built, runs the start sequence (start step
// 1025, then start event 1028, both posted), shows the start-up screen and the about box, asks
// before the main window may close, drives the help viewer, and writes the settings file back
// when it is destroyed.
//
// Extending it (the database logon builds on it): override ReadSettings (call the base first),
// StartUp (replaces the start-up screen), QueryTerminate (extend the base answer), DoStart;
// post own messages with postMessage and handle them in handleMessage; use currentForm,
// setCurrentForm, releaseCurrentForm and timer 1 (startTimer1/StopTimer1, whose expiry releases
// the current form) for dialogs of your own, painted by paintAbout.
class TAppIni : public QObject
{
    Q_OBJECT
public:
    static constexpr int WM_STARTSTEP = 1025; // run StartUp
    static constexpr int WM_STARTEVENT = 1028; // run DoStart

    // Arguments are the program's command line without the program itself; the first form
    // takes them from the application object.
    explicit TAppIni(QWidget* owner);
    TAppIni(QWidget* owner, const QStringList& arguments);
    ~TAppIni() override;

    // Settings set by the program before the window is shown.
    QFont AboutFont; // font of AboutText
    QColor AboutColor; // colour of AboutText
    QString AboutText; // one line at the bottom left of the start-up screen and the about box
    QPixmap BitMap; // painted at the top left; by default a 400 x 100 picture with the title
    bool UseLanguage = true;
    bool UseHelp = true;
    // "HelpFile" when the settings file has none: the program's name + ".hlp".
    QString DefaultHelpFile;
    // Where help files are listed and relative help file names point: the program's folder, or
    // the shared data folder of an installed program.
    QString ProgramFolder;

    std::function<void(QObject* sender)> OnStart;
    std::function<void(QObject* sender, bool& canTerminate)> OnTerminate;

    // The settings store, open from construction; written back by the destructor.
    IniStore& IniFile() const { return *FIniFile; }

    // The owner has been built: reads the settings and posts the start messages, once. The owner
    // should call it at the end of its construction; its first showing does it otherwise.
    void Loaded();
    bool started() const { return FStarted; }

    void ShowAbout();
    void OpenHomePage();
    void HelpOnActiveControl();
    void ShowHelpKeyword(const QString& keyword);
    void ShowHelpContext(int context);
    void ShowHelpContents();
    void ShowHelpIndex();
    void SelectHelpFile();

    // Whether the application may end: OnTerminate's answer (true when not set).
    virtual bool QueryTerminate();

    // Picture, AboutText at the bottom left and a black frame, for borderless 400 x 100 forms;
    // on a form with a border only the picture (the text would lie below its client area).
    void paintAbout(QWidget* form, QPainter& painter) const;

    QWidget* owner() const { return FOwner; }
    QWidget* currentForm() const;
    // The help viewer, once a help request has created it.
    THelpViewer* helpViewer() const;
    QString machineId() const { return FMachineId; }
    // "RCT" as read at start: the stored credentials are plain text.
    bool plainCredentials() const { return FPlainCredentials; }

    // "NWUsername", else "Username", else "USERNAME", else "USER"; "" when none is set.
    static QString EnvironmentUserName();
    // The path after the first "/IniFile" (any case; "" when it is the last argument), else the
    // program's path with ".ini" in place of its extension; an installed program without that
    // file looks in the desktop's folders (InstallPaths::findSettingsFile).
    static QString settingsPath(const QStringList& arguments, const QString& programPath);
    // The same, with the file that the settings are written back to.
    static InstallPaths::SettingsFile settingsFile(const QStringList& arguments, const QString& programPath);
    // The component registered for the program, nullptr when none.
    static TAppIni* registered();
    // The terminate hook: the registered component's QueryTerminate, true without one.
    static bool applicationMayTerminate();
    static QPixmap defaultPicture(const QString& title);

protected:
    virtual void DoStart();
    virtual void StartUp();
    virtual void ReadSettings();
    // Messages posted with postMessage other than 1025 and 1028; true when handled.
    virtual bool handleMessage(int number);
    // Starts a program through the desktop (ExecuteProgram); tests replace it.
    virtual void runProgram(const QString& program, const QString& parameters);

    void postMessage(int number);
    void ShowSplash();
    void setCurrentForm(QWidget* form);
    // Closes the current form: a modal one ends its dialog, any other is hidden and deleted.
    void releaseCurrentForm();
    void startTimer1(int milliseconds);
    void stopTimer1();

    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THelpViewer* openHelpViewer();
    QString resolvedHelpFile() const;
    void writeSettings();

    QWidget* FOwner;
    std::unique_ptr<IniStore> FIniFile;
    QString FMachineId;
    bool FStarted = false;
    bool FPlainCredentials = false;
    QPointer<QWidget> FCurrentForm;
    QPointer<THelpViewer> FHelpViewer;
    QBasicTimer FTimer1;
};
