/*
 * Edits a connection string in two forms that are kept in step: the raw line edit, which holds the
 * result, and the fields of each provider. Field edits rebuild the string through buildFromFields.
 * Raw edits are parsed back into the fields through showFields. FUpdating marks programmatic
 * updates so that neither direction sets off the other. The provider combo and the provider pages
 * both follow the order of Engines, so one index selects both. Test and Create work on a temporary
 * DbConnection and report in the status label; edit() is the static entry point that presets the
 * dialog, runs it modally and returns the string.
 */
#include "framework/db/TConnectionDialog.h"

#include "ui_TConnectionDialog.h"

#include "inventory/Inventory.h"
#include "framework/app/FileDialog.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIntValidator>
#include <QTextStream>

#include <exception>
#include <optional>

namespace
{

const QLatin1String ProviderKey("Provider");
const QLatin1String UserKey("User ID");
const QLatin1String PasswordKey("Password");
const QLatin1String DataSourceKey("Data Source");
const QLatin1String ServerKey("Server");
const QLatin1String PortKey("Port");
const QLatin1String CatalogKey("Initial Catalog");
const QLatin1String DatabaseKey("Database");

const QString FileFilter = QStringLiteral("SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)");

// The order of the provider choice.
const DbEngine Engines[] = {DbEngine::SQLite, DbEngine::PostgreSQL, DbEngine::ODBC};

int indexOfEngine(DbEngine engine)
{
    // 3 is the size of Engines. An engine that is not listed maps to 0, the first entry.
    for (int i = 0; i < 3; ++i) {
        if (Engines[i] == engine)
            return i;
    }
    return 0;
}

// The engine the string's Provider names, or nothing (with the reason) when it names none we know.
std::optional<DbEngine> engineOf(const ConnectionString& cs, QString* reason = nullptr)
{
    try {
        // A DbError from the lookup, such as an unknown provider, becomes nullopt, and its message
        // is passed on as the reason.
        return dbEngineFromProvider(cs.value(ProviderKey));
    } catch (const DbError& e) {
        if (reason)
            *reason = e.message();
        return std::nullopt;
    }
}

void setOrRemove(ConnectionString& cs, const QString& key, const QString& value)
{
    // An emptied field drops its key from the string rather than keeping it with no value.
    if (value.isEmpty())
        cs.remove(key);
    else
        cs.setValue(key, value);
}

// The key under which the string already holds a value with two spellings, else the first one.
QString keyOf(const ConnectionString& cs, const QString& first, const QString& second)
{
    // When the string holds "Data Source" but not "Server", keyOf(cs, Server, DataSource) gives
    // "Data Source". When it holds both or neither, it gives "Server".
    return !cs.contains(first) && cs.contains(second) ? second : first;
}

// The ODBC part: everything but the keys the dialog shows in fields of its own.
QString odbcPart(const ConnectionString& cs)
{
    // A copy is used, so the caller's string is untouched. Anything besides provider and
    // credentials, such as a DSN entry, stays in the part.
    ConnectionString rest = cs;
    rest.remove(ProviderKey);
    rest.remove(UserKey);
    rest.remove(PasswordKey);
    return rest.toString();
}

// Names of the data sources that unixODBC knows from the system's and the user's odbc.ini.
QStringList odbcSourceNames()
{
    QStringList names;
    // The system file is read before the user's. A name found in both files is listed once.
    const QStringList files {
        QStringLiteral("/etc/odbc.ini"), QDir::homePath() + QStringLiteral("/.odbc.ini")};
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            // Only section headers of the form "[name]" are taken; every other line is skipped.
            if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')))
                continue;
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // The "ODBC Data Sources" and "ODBC" sections are skipped, matched without regard to
            // case.
            if (!name.isEmpty() && name.compare(QLatin1String("ODBC Data Sources"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0 && !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

void removeSQLiteFiles(const QString& path)
{
    // Removes the database file together with its side files. The results of the removals are not
    // checked.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

TConnectionDialog::TConnectionDialog(QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TConnectionDialog>())
{
    FUi->setupUi(this);
    // The items are added before currentIndexChanged is connected, so filling the combo does not
    // call providerChanged.
    for (DbEngine engine : Engines)
        FUi->ProviderCombo->addItem(dbEngineName(engine));
    // Ports are limited to 1 to 65535.
    FUi->PortEdit->setValidator(new QIntValidator(1, 65535, FUi->PortEdit));
    // Filled before editTextChanged is connected, so clearing the selection here does not rebuild
    // the string.
    fillOdbcSources();
    alignLabelColumns();
    fitPagesToCurrent();

    connect(FUi->ProviderCombo, &QComboBox::currentIndexChanged, this, &TConnectionDialog::providerChanged);
    connect(FUi->ProviderPages, &QStackedWidget::currentChanged, this, &TConnectionDialog::fitPagesToCurrent);
    // textEdited fires only on typing, not on setText, so showFields does not call back into
    // fieldsEdited through these edits. The combo and the check box signal on programmatic changes
    // too, and FUpdating covers them.
    for (QLineEdit* edit :
        {FUi->FileEdit, FUi->HostEdit, FUi->PortEdit, FUi->DatabaseEdit, FUi->UserEdit, FUi->PasswordEdit})
        connect(edit, &QLineEdit::textEdited, this, &TConnectionDialog::fieldsEdited);
    connect(FUi->OdbcCombo, &QComboBox::editTextChanged, this, &TConnectionDialog::fieldsEdited);
    connect(FUi->SavePasswordCheck, &QCheckBox::toggled, this, &TConnectionDialog::fieldsEdited);
    connect(FUi->ConnectionStringEdit, &QLineEdit::textEdited, this, &TConnectionDialog::rawEdited);
    connect(FUi->BrowseButton, &QPushButton::clicked, this, &TConnectionDialog::browseFile);
    connect(FUi->CreateButton, &QPushButton::clicked, this, &TConnectionDialog::createInventory);
    connect(FUi->TestButton, &QPushButton::clicked, this, &TConnectionDialog::testConnection);
    connect(FUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TConnectionDialog::~TConnectionDialog() = default;

void TConnectionDialog::setConnectionString(const QString& text)
{
    FUpdating = true;
    FUi->ConnectionStringEdit->setText(text);
    FUpdating = false;
    // The raw text stays exactly as given; only the fields are derived from it.
    showFields(text);
}

QString TConnectionDialog::ConnectionString() const
{
    return FUi->ConnectionStringEdit->text();
}

void TConnectionDialog::setLogon(const QString& userName, const QString& password)
{
    FLogonUser = userName;
    FLogonPassword = password;
    // Shown greyed in the empty fields: Test and the logon use these unless something is typed.
    FUi->UserEdit->setPlaceholderText(userName);
    // The password itself is never shown: only a hint that the logon has one.
    FUi->PasswordEdit->setPlaceholderText(password.isEmpty() ? QString() : tr("the logon's password"));
}

QString TConnectionDialog::statusText() const
{
    return FUi->StatusLabel->text();
}

QString TConnectionDialog::edit(QWidget* parent, const QString& current, const QString& baseFolder,
    const QString& userName, const QString& password)
{
    TConnectionDialog dialog(parent);
    dialog.setBaseFolder(baseFolder);
    dialog.setLogon(userName, password);
    dialog.setConnectionString(current);
    // Every result other than accept returns the string that came in, unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return current;
    return dialog.ConnectionString();
}

void TConnectionDialog::providerChanged()
{
    FUi->ProviderPages->setCurrentIndex(FUi->ProviderCombo->currentIndex());
    // Rebuilds the string for the newly chosen provider.
    fieldsEdited();
}

// The fields of the provider row, of every provider page and of the Logon group start at one
// x: the label columns are made as wide as the widest label, the Logon group's narrower by the
// group's own indent.
void TConnectionDialog::alignLabelColumns()
{
    const QList<QLabel*> outer {FUi->ProviderLabel, FUi->FileLabel, FUi->HostLabel, FUi->PortLabel,
        FUi->DatabaseLabel, FUi->OdbcLabel};
    const QList<QLabel*> inner {FUi->UserLabel, FUi->PasswordLabel};
    // Worked example: widest outer label 80, widest inner label 70, indent 12. column = max(80, 70
    // + 12) = 82, so outer labels get 82 and inner labels 70. Both columns then end at the same x.
    const int indent = FUi->LogonGroup->contentsMargins().left() + FUi->LogonLayout->contentsMargins().left();
    int column = 0;
    for (const QLabel* label : outer)
        column = qMax(column, label->sizeHint().width());
    for (const QLabel* label : inner)
        column = qMax(column, label->sizeHint().width() + indent);
    for (QLabel* label : outer)
        label->setMinimumWidth(column);
    for (QLabel* label : inner)
        label->setMinimumWidth(column - indent);
}

// The stack of provider pages is as high as the page shown, so that a short page leaves no empty
// band above the Logon group.
void TConnectionDialog::fitPagesToCurrent()
{
    QStackedWidget* pages = FUi->ProviderPages;
    for (int i = 0; i < pages->count(); ++i) {
        // The Ignored vertical policy keeps hidden pages out of the stack's size hint.
        pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
            i == pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    pages->updateGeometry();
    // At once, not from the event loop: the dialog never shows the old page's height.
    layout()->activate();
}

void TConnectionDialog::fieldsEdited()
{
    // Ignores signals raised while the dialog itself sets the fields or the raw text.
    if (FUpdating)
        return;
    FUpdating = true;
    FUi->ConnectionStringEdit->setText(buildFromFields());
    FUpdating = false;
    // Any change clears the status, because an earlier Test or Create outcome no longer matches
    // the string.
    setStatus(QString(), false);
}

void TConnectionDialog::rawEdited()
{
    if (FUpdating)
        return;
    showFields(FUi->ConnectionStringEdit->text());
}

// Fields from the string. The fields of the other providers, and the password when the string holds
// none, keep what the user typed.
void TConnectionDialog::showFields(const QString& text)
{
    // Qualified with :: because the member function ConnectionString hides the class name here.
    const ::ConnectionString cs(text);
    QString reason;
    const std::optional<DbEngine> engine = engineOf(cs, &reason);
    FUpdating = true;
    // With an unknown provider, the combo, the page and its fields stay as they are; only user and
    // password are read.
    if (engine) {
        FUi->ProviderCombo->setCurrentIndex(indexOfEngine(*engine));
        FUi->ProviderPages->setCurrentIndex(indexOfEngine(*engine));
        switch (*engine) {
        case DbEngine::SQLite:
            FUi->FileEdit->setText(cs.value(DataSourceKey));
            break;
        case DbEngine::PostgreSQL:
            // Written back under the spelling the string uses, even after a field was emptied.
            FHostKey = keyOf(cs, ServerKey, DataSourceKey);
            FDatabaseKey = keyOf(cs, DatabaseKey, CatalogKey);
            FUi->HostEdit->setText(cs.firstValue({DataSourceKey, ServerKey}));
            FUi->PortEdit->setText(cs.value(PortKey));
            FUi->DatabaseEdit->setText(cs.firstValue({CatalogKey, DatabaseKey}));
            break;
        case DbEngine::ODBC:
            FUi->OdbcCombo->setEditText(odbcPart(cs));
            break;
        }
    }
    FUi->UserEdit->setText(cs.value(UserKey));
    const bool hasPassword = cs.contains(PasswordKey);
    // Programmatic toggling is ignored by fieldsEdited while FUpdating is set.
    FUi->SavePasswordCheck->setChecked(hasPassword);
    if (hasPassword)
        FUi->PasswordEdit->setText(cs.value(PasswordKey));
    FUpdating = false;
    // An empty string is a start, not an error.
    setStatus(engine || text.trimmed().isEmpty() ? QString() : reason, true);
}

// Provider, the provider's fields, keys the dialog has no field for (kept while the provider
// stays), then user name and password.
QString TConnectionDialog::buildFromFields() const
{
    // qBound turns -1, meaning nothing selected, into 0, the first engine.
    const DbEngine engine = Engines[qBound(0, FUi->ProviderCombo->currentIndex(), 2)];
    const ::ConnectionString current(FUi->ConnectionStringEdit->text());
    // An optional compared with an engine: nullopt never equals one, so an unknown provider counts
    // as a change of engine.
    const bool sameEngine = engineOf(current) == engine;
    ::ConnectionString cs;
    // While the engine stays the same, the string's own Provider text is kept instead of being
    // replaced by dbEngineName.
    cs.setValue(ProviderKey, sameEngine ? current.value(ProviderKey) : dbEngineName(engine));
    // Keys in shown are written from the fields. Only keys not in shown are carried over from the
    // current string.
    QStringList shown {ProviderKey, UserKey, PasswordKey};
    switch (engine) {
    case DbEngine::SQLite:
        setOrRemove(cs, DataSourceKey, FUi->FileEdit->text().trimmed());
        shown << DataSourceKey;
        break;
    case DbEngine::PostgreSQL:
        setOrRemove(cs, FHostKey, FUi->HostEdit->text().trimmed());
        setOrRemove(cs, PortKey, FUi->PortEdit->text().trimmed());
        setOrRemove(cs, FDatabaseKey, FUi->DatabaseEdit->text().trimmed());
        shown << ServerKey << DataSourceKey << PortKey << DatabaseKey << CatalogKey;
        break;
    case DbEngine::ODBC: {
        // Everything but provider and credentials is the ODBC part.
        const ::ConnectionString odbc(FUi->OdbcCombo->currentText());
        for (const QString& key : odbc.keys())
            cs.setValue(key, odbc.value(key));
        // For ODBC every current key counts as shown, so the ODBC part replaces all the old keys
        // and none are carried over.
        shown << current.keys();
        break;
    }
    }
    // Matched without regard to case. For example, a PostgreSQL string with "Timeout=5" keeps it
    // while PostgreSQL stays selected and loses it on a switch.
    if (sameEngine) {
        for (const QString& key : current.keys()) {
            if (!shown.contains(key, Qt::CaseInsensitive))
                cs.setValue(key, current.value(key));
        }
    }
    setOrRemove(cs, UserKey, FUi->UserEdit->text().trimmed());
    // Without the check box the password key is removed, whatever the password field holds.
    setOrRemove(cs, PasswordKey, FUi->SavePasswordCheck->isChecked() ? FUi->PasswordEdit->text() : QString());
    return cs.toString();
}

QString TConnectionDialog::absoluteFile(const QString& file) const
{
    // A relative file is taken against the base folder, or the working directory when none is set;
    // cleanPath resolves "." and "..".
    const QDir base(FBaseFolder.isEmpty() ? QDir::currentPath() : FBaseFolder);
    return QDir::cleanPath(base.absoluteFilePath(file));
}

void TConnectionDialog::browseFile()
{
    const QString current = FUi->FileEdit->text().trimmed();
    const QString start = current.isEmpty() ? FBaseFolder : absoluteFile(current);
    const QString chosen = FileDialog::openFileName(this, tr("Inventory database"), start, FileFilter);
    if (chosen.isEmpty())
        return;
    FUi->FileEdit->setText(chosen);
    // setText does not fire textEdited, so the string is rebuilt explicitly.
    fieldsEdited();
}

void TConnectionDialog::fillOdbcSources()
{
    for (const QString& name : odbcSourceNames())
        FUi->OdbcCombo->addItem(QStringLiteral("DSN=") + name);
    // No entry is preselected, so the ODBC edit starts empty.
    FUi->OdbcCombo->setCurrentIndex(-1);
}

void TConnectionDialog::setStatus(const QString& text, bool failed)
{
    FUi->StatusLabel->setText(text);
    // A failure in dark red, so that it is not read as success at a glance.
    QPalette palette = this->palette();
    if (failed && !text.isEmpty())
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    FUi->StatusLabel->setPalette(palette);
}

bool TConnectionDialog::testConnection()
{
    // A typed value wins; an empty field falls back to the logon's. The user name is trimmed; the
    // password is not.
    const QString user
        = FUi->UserEdit->text().trimmed().isEmpty() ? FLogonUser : FUi->UserEdit->text().trimmed();
    const QString password = FUi->PasswordEdit->text().isEmpty() ? FLogonPassword : FUi->PasswordEdit->text();
    // A temporary connection, separate from the connection the link holds; it is closed on both
    // paths below.
    DbConnection connection;
    connection.setBaseFolder(FBaseFolder);
    connection.setConnectionString(ConnectionString());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        connection.open(user, password);
        const bool inventory = Inventory::exists(connection);
        const QString where = connection.describe();
        connection.close();
        QGuiApplication::restoreOverrideCursor();
        // A database without inventory tables still returns true, but the message is shown in the
        // failure colour.
        setStatus(inventory
                ? tr("The connection to %1 works.").arg(where)
                : tr("The connection to %1 works, but the database holds no inventory tables.").arg(where),
            !inventory);
        return true;
    } catch (const std::exception& e) {
        connection.close();
        // The override cursor is restored on both paths, so it does not stay as a wait cursor.
        QGuiApplication::restoreOverrideCursor();
        setStatus(tr("The connection failed: %1").arg(QString::fromUtf8(e.what())), true);
        return false;
    }
}

bool TConnectionDialog::createInventory()
{
    QString file = FUi->FileEdit->text().trimmed();
    // With no file named, the user is asked for one. Cancelling returns false and leaves the
    // status unchanged.
    if (file.isEmpty()) {
        file = FileDialog::saveFileName(this, tr("New inventory"), FBaseFolder, FileFilter);
        if (file.isEmpty())
            return false;
    }
    const QString path = absoluteFile(file);
    // An existing file is never opened or removed, which is what lets the failure path below
    // delete files.
    if (QFileInfo::exists(path)) {
        setStatus(
            tr("The file \"%1\" exists already. Choose a new file name; nothing was changed.").arg(path),
            true);
        return false;
    }
    ::ConnectionString cs;
    cs.setValue(ProviderKey, dbEngineName(DbEngine::SQLite));
    cs.setValue(DataSourceKey, path);
    DbConnection connection;
    connection.setConnectionString(cs.toString());
    try {
        connection.openForCreate();
        Inventory::create(connection);
        connection.close();
    } catch (const std::exception& e) {
        connection.close();
        // The file is ours: it did not exist before.
        removeSQLiteFiles(path);
        setStatus(
            tr("Creating the inventory \"%1\" failed: %2").arg(path, QString::fromUtf8(e.what())), true);
        return false;
    }
    // Without FUpdating, setting the combo would call providerChanged and rebuild the string
    // before FileEdit holds the new file.
    FUpdating = true;
    FUi->ProviderCombo->setCurrentIndex(indexOfEngine(DbEngine::SQLite));
    FUi->ProviderPages->setCurrentIndex(indexOfEngine(DbEngine::SQLite));
    // The field keeps the file as typed, possibly relative; only creation used the absolute path.
    FUi->FileEdit->setText(file);
    FUpdating = false;
    fieldsEdited();
    // Set after fieldsEdited, which would otherwise clear the message.
    setStatus(tr("A new inventory was created in \"%1\".").arg(path), false);
    return true;
}
