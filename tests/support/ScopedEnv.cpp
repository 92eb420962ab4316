/*
 * Saves one environment variable's value and whether it was set at all when constructed, lets set
 * and unset change it freely, and the destructor puts back exactly that saved state.
 */
#include "tests/support/ScopedEnv.h"

#include <QtGlobal>

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : ScopedEnv(name)
{
    set(value);
}

ScopedEnv::ScopedEnv(const char* name)
    : FName(name)
    , FSaved(qgetenv(name))
    , FWasSet(qEnvironmentVariableIsSet(name))
{
    unset();
}

ScopedEnv::~ScopedEnv()
{
    if (FWasSet)
        qputenv(FName, FSaved);
    else
        qunsetenv(FName);
}

void ScopedEnv::set(const QByteArray& value)
{
    qputenv(FName, value);
}

void ScopedEnv::unset()
{
    qunsetenv(FName);
}
