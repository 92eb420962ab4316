// vigilo-admin scramble and unscramble: values of the settings file's scrambled keys.
#include "settings/Scramble.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"

namespace
{

// Implements "scramble" and "unscramble", which each pass their one argument to ScrambleText or
// UnscrambleText and print the result on its own line. Neither function prints an empty result:
// each turns it into an AdminFailure with its own message. scramble passes the argument exactly as
// given. unscramble trims it first, but its error message quotes the untrimmed text. Neither
// descriptor sets a database, because the commands work only on the text given.
int scramble(AdminCall& call)
{
    const QString scrambled = ScrambleText(call.arguments[0], true);
    if (scrambled.isEmpty())
        throw AdminFailure(
            QStringLiteral("an empty or blank value has no scrambled form; leave the key empty instead"));
    call.out << scrambled << "\n";
    return 0;
}

int unscramble(AdminCall& call)
{
    // Read as the programs read the settings file: upper-case hexadecimal digits only.
    const QString value = UnscrambleText(call.arguments[0].trimmed(), true);
    if (value.isEmpty())
        throw AdminFailure(QStringLiteral("\"%1\" does not unscramble").arg(call.arguments[0]));
    call.out << value << "\n";
    return 0;
}

} // namespace

// The descriptor sets help text, one TEXT argument and the scramble function, and no database.
AdminCommand scrambleCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("scramble");
    command.summary = QStringLiteral("print the scrambled form of a value for the settings file");
    command.description
        = QStringLiteral("Prints the scrambled hexadecimal form of TEXT, as the settings file keeps the\n"
                         "keys \"ConnectionString\" and \"Password\" of its section \"Connection\".\n"
                         "Each run gives a different form of the same value.\n");
    command.arguments = {{QStringLiteral("TEXT"),
        QStringLiteral("the value; one that begins with \"-\" goes after \"--\": scramble -- -value")}};
    command.done = QStringLiteral("printed");
    command.failed = QStringLiteral("TEXT is empty or blanks only");
    command.run = scramble;
    return command;
}

// Same shape as scramble's descriptor: one HEX argument, no database and the unscramble function.
AdminCommand unscrambleCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("unscramble");
    command.summary = QStringLiteral("print the value of a scrambled text");
    command.description
        = QStringLiteral("Prints the value of a scrambled hexadecimal text from the settings file.\n");
    command.arguments = {{QStringLiteral("HEX"), QStringLiteral("the scrambled text")}};
    command.done = QStringLiteral("printed");
    command.failed = QStringLiteral("HEX does not unscramble");
    command.run = unscramble;
    return command;
}
