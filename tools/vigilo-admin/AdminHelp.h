#pragma once

#include <QString>

struct AdminCommand;

// The help texts of vigilo-admin, generated from the commands' definitions.
namespace AdminHelp
{

// "vigilo-admin --help": every command with its synopsis and summary.
QString Overview();
// "vigilo-admin COMMAND --help": usage line, description, arguments, options, connection, exit
// statuses.
QString CommandHelp(const AdminCommand& command);
// What the positional arguments of the command must be, for a usage error.
QString ArgumentsExpected(const AdminCommand& command);

} // namespace AdminHelp
