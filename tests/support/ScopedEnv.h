#pragma once

#include <QByteArray>

// Sets or unsets one environment variable for the life of the object, then puts back what was
// there before (including "not set"), so that a failing test leaves no trace for the next one.
class ScopedEnv
{
public:
    // Sets name to value.
    ScopedEnv(const char* name, const QByteArray& value);
    // Unsets name.
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Changes the value again; the destructor still restores the value from before the first.
    void set(const QByteArray& value);
    void unset();

private:
    const char* FName;
    QByteArray FSaved;
    bool FWasSet;
};
