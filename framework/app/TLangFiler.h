#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A language file could not be read or written; what() names the file and the reason.
class ELangFileError : public std::runtime_error
{
public:
    enum Access { Reading, Writing };
    ELangFileError(Access access, const QString& path, const QString& reason);
};

// The texts of one language as "name=value" lines: read from the language file beside the
// program, completed by the built-in common words, looked up and reported to by translation
// nodes and program code, and written back whole at the end of the run.
//
// Translation nodes connect themselves to languageChanged; the filer knows nothing of them.
class TLangFiler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLangFiler)

public:
    TLangFiler();

    // Loads the language, adds the missing or empty built-in common words, and has every node
    // translate again (languageChanged). A file that cannot be read throws ELangFileError after
    // all of that, so the program goes on with the built-in words.
    void SetLanguage(const QString& code);
    // Reads the file of the code (its first three characters), else the "us" file, else nothing.
    // A file that exists but cannot be read leaves the list empty and throws ELangFileError; that
    // file is then never written over.
    void LoadLanguage(const QString& code);
    // Sorts the lines without regard to case and replaces the file of the code in use (written
    // whole to a temporary file, then renamed, keeping its owner and permission bits). Throws
    // ELangFileError, also for a file that could not be read; the old file then stays.
    void SaveLanguage();

    // "CommonStr." + word, or "" when absent. Stores nothing.
    QString CommonText(const QString& word) const;
    // The value of name when not empty; otherwise stores def (when not empty) and returns it.
    QString TextOrDefault(const QString& name, const QString& def);

    // The entry list. Value: the first line whose part before its first "=" equals name without
    // regard to case; "" when none. setValue: replaces that line or appends one; an empty value
    // removes the line and never creates one.
    QString Value(const QString& name) const;
    void setValue(const QString& name, const QString& value);
    const QStringList& strings() const { return FStrings; }

    // The code in use after any fallback; "us" at start.
    QString languageCode() const { return FLanguageCode; }
    // Language folder of the program (its own folder, or the user's data folder when installed)
    // + "/L_" + program name + "."; the file of a code is prefix + code.
    QString filePrefix() const;
    void setFilePrefix(const QString& prefix) { FFilePrefix = prefix; }
    QString fileName() const { return filePrefix() + FLanguageCode; }

    // Back to the state of program start: built-in words only, code "us". Nodes stay registered.
    void reset();

    static QString defaultFilePrefix();

signals:
    // The language was (re)loaded: every translation node translates its form again.
    void languageChanged();

private:
    int indexOfName(const QString& name) const;
    void addCommonDefaults(bool onlyMissing);
    void readFile(const QString& path);

    QStringList FStrings;
    QString FUnreadableFile; // a file that could not be read: never written over
    QString FLanguageCode;
    mutable QString FFilePrefix;
};

// The program's one language store.
TLangFiler& LangFiler();

// TextOrDefault on the program's store, for code that holds no reference to it.
QString LangText(const QString& name, const QString& def);
