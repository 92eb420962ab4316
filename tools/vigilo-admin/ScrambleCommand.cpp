// vigilo-admin scramble and unscramble: values of the settings file's scrambled keys.
#include "common/Scramble.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

namespace
{

const QString ScrambleHelp
    = QStringLiteral("Usage: vigilo-admin scramble TEXT\n"
                     "\n"
                     "Prints the scrambled hexadecimal form of TEXT, as the settings file keeps the\n"
                     "keys \"ConnectionString\" and \"Password\" of its section \"Connection\".\n"
                     "Each run gives a different form of the same value.\n"
                     "\n"
                     "Exit status: 0 printed, 1 TEXT is empty or blanks only, 2 wrong usage.\n");

const QString UnscrambleHelp
    = QStringLiteral("Usage: vigilo-admin unscramble HEX\n"
                     "\n"
                     "Prints the value of a scrambled hexadecimal text from the settings file.\n"
                     "\n"
                     "Exit status: 0 printed, 1 HEX does not unscramble, 2 wrong usage.\n");

int Scramble(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, ScrambleHelp))
        return 0;
    if (arguments.size() != 1)
        return tool.usage(QStringLiteral("scramble takes one TEXT"), ScrambleHelp);
    const QString scrambled = ScrambleText(arguments.first(), true);
    if (scrambled.isEmpty())
        return tool.fail(
            QStringLiteral("an empty or blank value has no scrambled form; leave the key empty instead"));
    tool.out() << scrambled << "\n";
    return 0;
}

int Unscramble(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, UnscrambleHelp))
        return 0;
    if (arguments.size() != 1)
        return tool.usage(QStringLiteral("unscramble takes one HEX text"), UnscrambleHelp);
    // Read as the programs read the settings file: upper-case hexadecimal digits only.
    const QString value = UnscrambleText(arguments.first().trimmed(), true);
    if (value.isEmpty())
        return tool.fail(QStringLiteral("\"%1\" does not unscramble").arg(arguments.first()));
    tool.out() << value << "\n";
    return 0;
}

} // namespace

AdminCommand ScrambleCommand()
{
    return {QStringLiteral("scramble"),
        QStringLiteral("scramble TEXT     print the scrambled form of a value for the settings file"),
        ScrambleHelp, Scramble};
}

AdminCommand UnscrambleCommand()
{
    return {QStringLiteral("unscramble"),
        QStringLiteral("unscramble HEX    print the value of a scrambled text"), UnscrambleHelp, Unscramble};
}
