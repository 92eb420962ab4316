/*
 * Names the user from environment variables first, then from the password entry of the effective
 * user.
 */
#include "platform/machine/UserNames.h"

#include <pwd.h>
#include <unistd.h>

namespace UserNames
{

QString Environment()
{
    for (const char* name : {"NWUsername", "Username", "USERNAME", "USER"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString current()
{
    const QString environment = Environment();
    if (!environment.isEmpty())
        return environment;
    // getpwuid gives null for an id without an entry, and the name is then empty.
    const passwd* account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}

} // namespace UserNames
