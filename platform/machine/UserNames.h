#pragma once

#include <QString>

// The names the programs stamp on what a user writes, when no database logon names the user.
namespace UserNames
{
// "NWUsername", else "Username", else "USERNAME", else "USER"; "" when none is set.
QString Environment();
// Environment(), else the account the program runs as (a service manager's environment may name
// nobody): stamps must name someone.
QString current();
} // namespace UserNames
