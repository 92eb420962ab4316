/*
 * Ties the settings file, start sequence, start-up and about forms, and help viewer to one main
 * window. Construction opens the settings store, records the machine identity, registers this
 * object for the static terminate hook and filters the owner's events. The owner's first Show, or
 * an explicit Loaded call, reads the settings once and posts the start-step and start-event
 * messages, which event() dispatches to StartUp and DoStart. FCurrentForm holds at most one
 * start-up or about form, released by timer 1 or by the end of its dialog. Help requests resolve
 * the help file against ProgramFolder and reuse one viewer.
 */
#include "framework/app/TAppIni.h"

#include "settings/ConnectionSettings.h"
#include "platform/shell/ExecuteProgram.h"
#include "settings/IniStore.h"
#include "settings/InstallPaths.h"
#include "platform/machine/MachineIdentity.h"
#include "settings/Slashes.h"
#include "platform/machine/UserNames.h"
#include "framework/app/MessageBox.h"
#include "framework/app/TAboutForm.h"
#include "framework/app/TApplication.h"
#include "framework/app/THelpFileDialog.h"
#include "framework/app/THelpViewer.h"
#include "framework/app/TLangFiler.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimerEvent>
#include <QWidget>
#include <QtDebug>

namespace
{

using namespace ConnectionSettings;

// The last component constructed; the destructor clears it only when it still points at that
// component.
TAppIni* RegisteredAppIni = nullptr;

// Failures at the end of the run have no caller left to tell; the operator sees them.
void reportFailure(const QString& text)
{
    // When the application object is not a QApplication no box can be shown, so the text goes to
    // the log.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        MessageBox::error(text);
    else
        qCritical().noquote() << text;
}

} // namespace

TAppIni::TAppIni(QWidget* owner)
    : TAppIni(owner, QCoreApplication::arguments().mid(1))
{
}

TAppIni::TAppIni(QWidget* owner, const QStringList& arguments)
    : QObject(owner)
    , AboutFont(QApplication::font())
    , AboutColor(QApplication::palette().color(QPalette::WindowText))
    , FOwner(owner)
{
    BitMap = defaultPicture(TApplication::title());
    const QString program = QCoreApplication::applicationFilePath();
    ProgramFolder = InstallPaths::helpFolder(QFileInfo(program).absolutePath());
    DefaultHelpFile = QFileInfo(program).completeBaseName() + QStringLiteral(".hlp");
    // The store reads from readFrom; a separate write target is set only when usersOwn is true.
    const InstallPaths::SettingsFile settings = settingsFile(arguments, program);
    FIniFile = std::make_unique<IniStore>(settings.readFrom);
    if (settings.usersOwn)
        FIniFile->writeTo(settings.writeTo);
    FMachineId = MachineIdentity();
    RegisteredAppIni = this;
    if (FOwner) {
        // The filter catches the owner's first Show and each Close (see eventFilter).
        FOwner->installEventFilter(this);
        // The desktop's help key: help on the control that has the focus, in the whole window.
        auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), FOwner);
        connect(helpKey, &QShortcut::activated, this, &TAppIni::HelpOnActiveControl);
    }
}

TAppIni::~TAppIni()
{
    stopTimer1();
    // Settings are written back only after Loaded has read them, so settings that were never read
    // do not replace the file.
    if (FStarted)
        writeSettings();
    if (RegisteredAppIni == this)
        RegisteredAppIni = nullptr;
    // The forms are deleted here although their Qt parent is the owner; when the window already
    // deleted them, QPointer gives null and delete does nothing.
    delete FCurrentForm.data();
    delete FHelpViewer.data();
}

void TAppIni::writeSettings()
{
    // Each step on its own: a language file that cannot be written must not cost the settings.
    if (UseLanguage) {
        try {
            LangFiler().SaveLanguage();
        } catch (const std::exception& error) {
            reportFailure(QString::fromUtf8(error.what()));
        }
        // The language code is stored even when saving the language file failed.
        FIniFile->writeString(Section, LanguageKey, LangFiler().languageCode());
    }
    if (UseHelp)
        FIniFile->writeString(Section, HelpFileKey, ToBackSlashes(TApplication::helpFile()));
    // The key is dropped on each write; plainCredentials keeps what was read at start for the rest
    // of the run.
    FIniFile->deleteKey(Section, PlainSecretsKey);
    FIniFile->writeString(Section, MachineKey, FMachineId);
    try {
        // A failed write is reported and the destructor still finishes.
        FIniFile->updateFile();
    } catch (const std::exception& error) {
        reportFailure(QString::fromUtf8(error.what()));
    }
}

QPixmap TAppIni::defaultPicture(const QString& title)
{
    QPixmap picture(400, 100);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // The minus one keeps the frame's right and bottom edges inside the 400 x 100 picture.
    painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    QFont font = QApplication::font();
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(
        QRect(10, 10, picture.width() - 20, picture.height() - 20), Qt::AlignLeft | Qt::AlignTop, title);
    return picture;
}

QString TAppIni::settingsPath(const QStringList& arguments, const QString& programPath)
{
    return settingsFile(arguments, programPath).readFrom;
}

InstallPaths::SettingsFile TAppIni::settingsFile(const QStringList& arguments, const QString& programPath)
{
    // Only the first "/IniFile" counts; the argument after it names the file for both reading and
    // writing, and with none after it value() gives an empty name.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i).compare(QLatin1String("/IniFile"), Qt::CaseInsensitive) == 0) {
            const QString named = arguments.value(i + 1);
            return {named, named, QFileInfo::exists(named), false, true};
        }
    }
    return InstallPaths::findSettingsFile(
        clientFileName(programPath), InstallPaths::isInstalled(QFileInfo(programPath).absolutePath()));
}

QString TAppIni::EnvironmentUserName()
{
    return UserNames::Environment();
}

TAppIni* TAppIni::registered()
{
    return RegisteredAppIni;
}

bool TAppIni::applicationMayTerminate()
{
    // With no registered component the application may always end.
    return RegisteredAppIni ? RegisteredAppIni->QueryTerminate() : true;
}

void TAppIni::Loaded()
{
    // Calls after the first do nothing, so the owner's explicit call and its first Show do not
    // read the settings twice.
    if (FStarted)
        return;
    FStarted = true;
    ReadSettings();
}

void TAppIni::ReadSettings()
{
    // The program runs on its defaults; the file itself is never written over (see IniStore).
    if (!FIniFile->loadError().isEmpty())
        reportFailure(QStringLiteral("The settings file %1 cannot be read: %2. The program runs without "
                                     "its settings and will not write over the file.")
                          .arg(FIniFile->fileName(), FIniFile->loadError()));
    if (UseLanguage) {
        // An unreadable language file is reported; the program goes on with the built-in texts.
        try {
            // "us" is the language when the file names none.
            LangFiler().SetLanguage(FIniFile->readString(Section, LanguageKey, QStringLiteral("us")));
        } catch (const std::exception& error) {
            reportFailure(QString::fromUtf8(error.what()));
        }
    }
    if (UseHelp)
        TApplication::setHelpFile(
            ToForwardSlashes(FIniFile->readString(Section, HelpFileKey, DefaultHelpFile)));
    FPlainCredentials = plainSecrets(*FIniFile);
    // Posted, so both run once the event loop runs, after the window is shown, in this order.
    postMessage(WM_STARTSTEP);
    postMessage(WM_STARTEVENT);
}

void TAppIni::postMessage(int number)
{
    // The event's type is the message number itself; once posted, Qt's event queue owns and
    // deletes the event.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(number)));
}

bool TAppIni::event(QEvent* event)
{
    const int number = int(event->type());
    if (number == WM_STARTSTEP) {
        StartUp();
        return true;
    }
    if (number == WM_STARTEVENT) {
        DoStart();
        return true;
    }
    // Only numbers in Qt's user event range go to handleMessage; all other events, such as timers,
    // take QObject's handling.
    if (number >= QEvent::User && number <= QEvent::MaxUser && handleMessage(number))
        return true;
    return QObject::event(event);
}

bool TAppIni::handleMessage(int)
{
    return false;
}

void TAppIni::StartUp()
{
    ShowSplash();
}

void TAppIni::DoStart()
{
    if (OnStart)
        OnStart(this);
}

bool TAppIni::QueryTerminate()
{
    bool canTerminate = true;
    if (OnTerminate)
        OnTerminate(this, canTerminate);
    return canTerminate;
}

bool TAppIni::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FOwner) {
        // The first Show starts the component only when the owner has not called Loaded itself.
        if (event->type() == QEvent::Show && !FStarted) {
            Loaded();
        } else if (event->type() == QEvent::Close && !applicationMayTerminate()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TAppIni::startTimer1(int milliseconds)
{
    // Starting it again while it runs restarts the countdown.
    FTimer1.start(milliseconds, this);
}

void TAppIni::stopTimer1()
{
    FTimer1.stop();
}

void TAppIni::timerEvent(QTimerEvent* event)
{
    // One expiry stops the timer, so it acts once: the start-up screen is released 2000 ms after
    // it appears.
    if (event->timerId() == FTimer1.timerId()) {
        stopTimer1();
        releaseCurrentForm();
        return;
    }
    QObject::timerEvent(event);
}

QWidget* TAppIni::currentForm() const
{
    return FCurrentForm;
}

THelpViewer* TAppIni::helpViewer() const
{
    return FHelpViewer;
}

void TAppIni::setCurrentForm(QWidget* form)
{
    FCurrentForm = form;
}

void TAppIni::releaseCurrentForm()
{
    QWidget* form = FCurrentForm;
    // Cleared before the form ends, so code run by its ending already sees no current form.
    FCurrentForm = nullptr;
    if (!form)
        return;
    // A modal form belongs to the code that runs its dialog; ending it hands control back there.
    auto* dialog = qobject_cast<QDialog*>(form);
    // Only a visible modal dialog is taken to be inside its own exec; ending it lets that caller
    // go on and delete it.
    if (dialog && dialog->isModal() && dialog->isVisible()) {
        dialog->done(QDialog::Rejected);
        return;
    }
    form->hide();
    // Deletion waits for the event loop.
    form->deleteLater();
}

void TAppIni::paintAbout(QWidget* form, QPainter& painter) const
{
    painter.drawPixmap(0, 0, BitMap);
    // A form with a border gets only the picture.
    if (!form->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    painter.setFont(AboutFont);
    painter.setPen(AboutColor);
    const QFontMetrics metrics(AboutFont);
    // With a font 16 px high on a 100 px form the line's top is 100 - 16 - 2 = 82, and the text is
    // drawn on the baseline at 82 plus the ascent.
    const int top = form->height() - metrics.height() - 2;
    painter.drawText(8, top + metrics.ascent(), AboutText);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn last, over picture and text.
    painter.drawRect(0, 0, form->width() - 1, form->height() - 1);
}

void TAppIni::ShowSplash()
{
    // One current form at a time: a start-up or about request while one is open is ignored.
    if (FCurrentForm)
        return;
    // Not modal; shown and left to timer 1, which releases it after 2000 ms.
    auto* form = new TAboutForm([this](QWidget* w, QPainter& p) { paintAbout(w, p); }, false, FOwner);
    form->setObjectName(QStringLiteral("StartupScreen"));
    setCurrentForm(form);
    form->show();
    startTimer1(2000);
}

void TAppIni::ShowAbout()
{
    if (FCurrentForm)
        return;
    // QPointer turns null if the form is deleted while its dialog runs, so the click handler's
    // check and the final delete then do nothing.
    QPointer<TAboutForm> form
        = new TAboutForm([this](QWidget* w, QPainter& p) { paintAbout(w, p); }, true, FOwner);
    form->CloseButton()->setText(LangFiler().CommonText(QStringLiteral("Close")));
    // A click outside the Close button opens the home page and closes the box.
    form->OnClick = [this, form] {
        OpenHomePage();
        if (form)
            form->accept();
    };
    setCurrentForm(form);
    form->exec();
    // The current form is cleared only when it is still this box.
    if (FCurrentForm == form)
        FCurrentForm = nullptr;
    delete form.data();
}

void TAppIni::OpenHomePage()
{
    const QString homePage = LangFiler().CommonText(QStringLiteral("HomePage"));
    // With no home page text nothing is started.
    if (!homePage.isEmpty())
        runProgram(QStringLiteral("iexplore"), homePage);
}

void TAppIni::runProgram(const QString& program, const QString& parameters)
{
    ExecuteProgram(program, parameters);
}

QString TAppIni::resolvedHelpFile() const
{
    const QString name = TApplication::helpFile();
    // Empty and absolute names pass unchanged; "x.hlp" becomes ProgramFolder/x.hlp.
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir(ProgramFolder).filePath(name);
}

THelpViewer* TAppIni::openHelpViewer()
{
    // One viewer is created on the first request and reused; with WA_DeleteOnClose off, closing it
    // keeps the object for the next request.
    if (!FHelpViewer) {
        FHelpViewer = new THelpViewer(FOwner);
        FHelpViewer->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    try {
        // openFile runs on every request with the name resolved at that moment.
        FHelpViewer->openFile(resolvedHelpFile());
    } catch (const EHelpFileError& error) {
        MessageBox::error(QString::fromUtf8(error.what()), FOwner);
        // The error has been shown; nullptr tells the callers to do nothing more.
        return nullptr;
    }
    return FHelpViewer;
}

void TAppIni::HelpOnActiveControl()
{
    QWidget* control = QApplication::focusWidget();
    if (!control)
        return;
    // Inner parts of a control (the viewport of a grid, the edit of a combo box) carry no help of
    // their own: the nearest widget up to the window that carries some answers.
    for (QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // On one widget a keyword wins over a context number.
        const QString keyword = w->property("helpKeyword").toString();
        if (!keyword.isEmpty()) {
            ShowHelpKeyword(keyword);
            return;
        }
        const int context = w->property("helpContext").toInt();
        if (context != 0) {
            ShowHelpContext(context);
            return;
        }
    }
    // No widget up to the window carries help, so the index is shown.
    ShowHelpKeyword(QString());
}

void TAppIni::ShowHelpKeyword(const QString& keyword)
{
    if (keyword.isEmpty()) {
        ShowHelpIndex();
        return;
    }
    if (THelpViewer* viewer = openHelpViewer())
        viewer->showKeyword(keyword);
}

void TAppIni::ShowHelpContext(int context)
{
    if (context == 0) {
        ShowHelpIndex();
        return;
    }
    if (THelpViewer* viewer = openHelpViewer())
        viewer->showContext(context);
}

void TAppIni::ShowHelpContents()
{
    if (THelpViewer* viewer = openHelpViewer())
        viewer->showContents();
}

void TAppIni::ShowHelpIndex()
{
    if (THelpViewer* viewer = openHelpViewer())
        viewer->showIndex();
}

void TAppIni::SelectHelpFile()
{
    THelpFileDialog dialog(FOwner);
    QDir folder(ProgramFolder);
    // The folder's own order; names match without regard to case, as "*.HLP" does elsewhere.
    dialog.setFiles(folder.entryList({QStringLiteral("*.hlp")}, QDir::Files, QDir::Unsorted));
    if (dialog.exec() == QDialog::Accepted)
        TApplication::setHelpFile(ToForwardSlashes(ProgramFolder) + QLatin1Char('/') + dialog.fileName());
}
