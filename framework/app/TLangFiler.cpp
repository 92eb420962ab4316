/*
 * Keeps one language's texts as "name=value" lines in a string list, read from and written to a
 * file named by the prefix plus the language code. SetLanguage runs LoadLanguage, then fills in
 * the built-in common words and emits languageChanged, and only after that rethrows a read error.
 * Lookups match names without regard to case and take the first matching line; an empty value
 * removes an entry. A file that failed to read is remembered, so SaveLanguage refuses to replace
 * it. LangFiler holds the program's single instance.
 */
#include "framework/app/TLangFiler.h"

#include "settings/InstallPaths.h"
#include "text/TextCodec.h"
#include "platform/files/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>

namespace
{

// A built-in entry: its name and its English default, both string literals.
struct CommonWord {
    const char* name;
    const char* value;
};

// The words every program of the framework may ask for, in the order they are created.
// The home page is left empty: a language file may name one.
constexpr CommonWord CommonWords[] = {
    {"CommonStr.OK", "OK"},
    {"CommonStr.Cancel", "Cancel"},
    {"CommonStr.Yes", "Yes"},
    {"CommonStr.No", "No"},
    {"CommonStr.New", "New"},
    {"CommonStr.Add", "Add"},
    {"CommonStr.Open", "Open"},
    {"CommonStr.Close", "Close"},
    {"CommonStr.Save", "Save"},
    {"CommonStr.Clear", "Clear"},
    {"CommonStr.SaveFirst", "Save %s First?"},
    {"CommonStr.About", "About"},
    {"CommonStr.HomePage", ""},
};

// A code becomes part of a file name: anything that could leave the program's folder, or is
// empty, names no file.
bool isUsableCode(const QString& code)
{
    // Only letters, digits, underscore and hyphen pass, so a code such as "../x", or an empty one,
    // never reaches a path.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(code).hasMatch();
}

} // namespace

ELangFileError::ELangFileError(Access access, const QString& path, const QString& reason)
    : std::runtime_error((access == Reading ? QStringLiteral("Cannot read the language file %1: %2")
                                            : QStringLiteral("Cannot write the language file %1: %2"))
                             .arg(path, reason)
                             .toUtf8()
                             .toStdString())
{
}

TLangFiler::TLangFiler()
{
    reset();
}

void TLangFiler::reset()
{
    FStrings.clear();
    FLanguageCode = QStringLiteral("us");
    // false: every common word is set to its built-in value.
    addCommonDefaults(false);
}

QString TLangFiler::defaultFilePrefix()
{
    // The store may be asked before the application object exists; the program's own path then
    // comes from the kernel.
    QString program = QCoreApplication::instance()
        ? QCoreApplication::applicationFilePath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QFileInfo info(program);
    // For a program "/opt/app/tool.bin", the prefix is languageFolder("/opt/app") + "/L_tool.".
    // completeBaseName drops only the last suffix, so "a.b.c" gives "L_a.b.".
    return InstallPaths::languageFolder(info.absolutePath()) + QStringLiteral("/L_") + info.completeBaseName()
        + QLatin1Char('.');
}

QString TLangFiler::filePrefix() const
{
    // Computed on first use and kept in the mutable field; setFilePrefix replaces it.
    if (FFilePrefix.isEmpty())
        FFilePrefix = defaultFilePrefix();
    return FFilePrefix;
}

void TLangFiler::SetLanguage(const QString& code)
{
    // Holds a read error so that the common words and the signal still happen before it is
    // rethrown. Any other exception passes through at once.
    std::exception_ptr unreadable;
    try {
        LoadLanguage(code);
    } catch (const ELangFileError&) {
        unreadable = std::current_exception();
    }
    addCommonDefaults(true);
    emit languageChanged();
    if (unreadable)
        std::rethrow_exception(unreadable);
}

void TLangFiler::LoadLanguage(const QString& code)
{
    // Only the first three characters count: "deu" and "deutsch" name the same file.
    FLanguageCode = code.left(3);
    FStrings.clear();
    // An unusable code or a missing file falls back to "us". When that file is missing too, the
    // list stays empty and the code stays "us".
    if (isUsableCode(FLanguageCode) && QFileInfo::exists(filePrefix() + FLanguageCode)) {
        readFile(filePrefix() + FLanguageCode);
        return;
    }
    FLanguageCode = QStringLiteral("us");
    if (QFileInfo::exists(filePrefix() + FLanguageCode))
        readFile(filePrefix() + FLanguageCode);
}

void TLangFiler::readFile(const QString& path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // A failure to open and a failure while reading both count as unreadable. The path is recorded
    // before the throw, so SaveLanguage will refuse it.
    if (!opened || file.error() != QFileDevice::NoError) {
        FUnreadableFile = path;
        throw ELangFileError(ELangFileError::Reading, path, file.errorString());
    }
    // Readable again: it may be written once more.
    if (path == FUnreadableFile)
        FUnreadableFile.clear();
    QString text = decodeUtf8OrWindows1252(bytes);
    // A leading U+FEFF would otherwise become part of the first line's name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CR, LF and CR LF each end a line; a final line break adds no empty entry.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // Empty lines inside the file stay as entries. They have no "=", so indexOfName never matches
    // them.
    FStrings = text.split(lineBreak);
    if (!FStrings.isEmpty() && FStrings.constLast().isEmpty())
        FStrings.removeLast();
}

void TLangFiler::SaveLanguage()
{
    const QString path = fileName();
    // Compares the exact path string that readFile recorded.
    if (path == FUnreadableFile)
        throw ELangFileError(
            ELangFileError::Writing, path, QStringLiteral("it could not be read, so it is not written over"));
    QStringList lines = FStrings;
    // stable_sort keeps lines that differ only in case in their current order.
    std::stable_sort(lines.begin(), lines.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    QByteArray bytes;
    for (const QString& line : std::as_const(lines))
        bytes += line.toUtf8() + "\r\n";
    try {
        // An installed program's language files go to the user's data folder, made on first use.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The mode given is rw-r--r-- for owner, group and others.
        writeFileAtomically(path, bytes, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    } catch (const FileWriteError& error) {
        // The writer's failure is rethrown as ELangFileError, so callers catch one type for every
        // language file failure.
        throw ELangFileError(ELangFileError::Writing, path, error.reason());
    }
}

int TLangFiler::indexOfName(const QString& name) const
{
    for (int i = 0; i < FStrings.size(); ++i) {
        const QString& line = FStrings.at(i);
        // Only the part before the first "=" is compared, so a line without "=" never matches, and
        // neither does a name that contains "=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TLangFiler::Value(const QString& name) const
{
    const int i = indexOfName(name);
    if (i < 0)
        return {};
    const QString& line = FStrings.at(i);
    // Everything after the first "=" is the value, further "=" signs included: "a=b=c" gives
    // "b=c".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void TLangFiler::setValue(const QString& name, const QString& value)
{
    const int i = indexOfName(name);
    // Empty values are never stored, so a Value of "" cannot tell an absent name from an empty
    // one.
    if (value.isEmpty()) {
        if (i >= 0)
            FStrings.removeAt(i);
        return;
    }
    // A value cannot hold a line break: the file has no escapes.
    QString flat = value;
    // CR LF is replaced first so that it becomes one space, not two: "a\r\nb" gives "a b".
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The line uses the caller's spelling of the name; an existing line with different case is
    // replaced whole.
    const QString line = name + QLatin1Char('=') + flat;
    if (i >= 0)
        FStrings[i] = line;
    else
        FStrings.append(line);
}

QString TLangFiler::CommonText(const QString& word) const
{
    return Value(QStringLiteral("CommonStr.") + word);
}

QString TLangFiler::TextOrDefault(const QString& name, const QString& def)
{
    const QString value = Value(name);
    if (!value.isEmpty())
        return value;
    // An empty def stores nothing, because setValue removes instead.
    setValue(name, def);
    return def;
}

void TLangFiler::addCommonDefaults(bool onlyMissing)
{
    for (const CommonWord& word : CommonWords) {
        const QString name = QString::fromLatin1(word.name);
        // With onlyMissing, the language file's own words stay and only absent or empty ones get
        // the English default. CommonStr.HomePage has an empty default, so it is never added.
        if (!onlyMissing || Value(name).isEmpty())
            setValue(name, QString::fromUtf8(word.value));
    }
}

TLangFiler& LangFiler()
{
    // A function-local static, created on the first call and then shared by every caller.
    static TLangFiler filer;
    return filer;
}

QString LangText(const QString& name, const QString& def)
{
    return LangFiler().TextOrDefault(name, def);
}
