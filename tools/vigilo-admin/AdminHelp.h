#pragma once

#include <QString>

struct AdminCommand;

// The help texts of vigilo-admin, generated from the commands' definitions.
namespace AdminHelp
{

// "vigilo-admin --help": every command with its synopsis and summary.
QString overview();
// "vigilo-admin COMMAND --help": usage line, description, arguments, options, connection, exit
// statuses.
QString commandHelp(const AdminCommand& command);
// What the positional arguments of the command must be, for a usage error.
QString argumentsExpected(const AdminCommand& command);

} // namespace AdminHelp
