// vigilo-admin ack: acknowledges a device that does not answer, as the client's Alert tab does.
#include "inventory/Acknowledgements.h"
#include "inventory/LastPingState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"
#include "platform/machine/Clock.h"
#include "platform/machine/UserNames.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"

namespace
{

const QString CommentOption = QStringLiteral("comment");
const QString WithdrawOption = QStringLiteral("withdraw");

// Finds the single device stored at ADDRESS, then withdraws its acknowledgement or records a new
// one. A refusal is written to err and gives status 1; errors that stop the command are thrown as
// AdminFailure.
int ack(AdminCall& call)
{
    DbConnection& db = call.connection;
    // The table is checked before any query, so an older inventory gets a message that names the
    // command adding it.
    if (!Acknowledgements::exists(db)) {
        call.err << "vigilo-admin: " << db.describe()
                 << " has no table PingAcks; \"vigilo-admin upgrade\" adds it\n";
        return 1;
    }
    // The address is the last positional argument, trimmed, and is matched exactly as stored.
    const QString address = call.arguments.constLast().trimmed();
    DbRows rows = db.run(QStringLiteral("select AutoInc, DeviceName, LastPing, PingedAt, PingInterval from "
                                        "AssetList where IPAddress = ?"),
        {address});
    if (!rows.next())
        throw AdminFailure(QStringLiteral("the inventory has no device at %1").arg(address));
    const qint64 key = rows.value(0).toLongLong();
    const QString device = QStringLiteral("%1 (%2)").arg(rows.value(1).toString(), address);
    // A null PingedAt means the device was never pinged; below, it tells "answers" apart from "has
    // not been pinged yet". A null LastPing counts as 0.
    const bool tried = !rows.isNull(3);
    const TLastPingState state = lastPingState(rows.isNull(2) ? 0.0 : rows.value(2).toDouble(),
        tried ? rows.value(3).toDouble() : 0.0, rows.value(4).toInt());
    // A second row means the address is not unique; it is looked for only after the first row's
    // values have been read.
    if (rows.next())
        throw AdminFailure(QStringLiteral("several devices have the address %1").arg(address));
    // The select is finished before the same connection writes.
    rows.finish();
    // Withdrawing does not look at the ping state, so it also works on a device that answers
    // again; it gives 1 when there was no acknowledgement.
    if (call.parser.isSet(WithdrawOption)) {
        if (!Acknowledgements::withdraw(db, key)) {
            call.err << "vigilo-admin: " << device << " is not acknowledged\n";
            return 1;
        }
        call.out << "Withdrew the acknowledgement of " << device << ".\n";
        return 0;
    }
    // Only Late and Lost are acknowledged; any other state is refused, with its reason in the
    // message.
    if (state != TLastPingState::Late && state != TLastPingState::Lost) {
        call.err << "vigilo-admin: " << device
                 << (state == TLastPingState::Unmonitored ? " is not pinged"
                            : tried                        ? " answers"
                                                           : " has not been pinged yet")
                 << "; only a device that does not answer is acknowledged\n";
        return 1;
    }
    // The acknowledgement is recorded as the current user, with a time in UTC; the comment may be
    // empty.
    const QString by = UserNames::current();
    const QString comment = call.parser.value(CommentOption).trimmed();
    Acknowledgements::acknowledge(db, key, by, comment, Clock::now().toUTC());
    call.out << "Acknowledged " << device << " as " << by
             << (comment.isEmpty() ? QString() : QStringLiteral(": ") + comment) << ".\n";
    return 0;
}

} // namespace

// Declares ack as a write command with no check function, so its options are not validated before
// the database is opened.
AdminCommand ackCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("ack");
    command.summary = QStringLiteral("acknowledge a device that does not answer");
    command.description = QStringLiteral(
        "Acknowledges the device at ADDRESS, which does not answer, as the user running the\n"
        "command, with a short comment: as Record > Acknowledge... in the client does. The\n"
        "clients show no further notice for it until it answers again, which clears the\n"
        "acknowledgement by itself, and after its next pass a server runs the alert command\n"
        "once with VIGILO_EVENT=ack. --withdraw takes the acknowledgement back.\n");
    command.arguments = {{QStringLiteral("ADDRESS"), QStringLiteral("the device's address, as stored")}};
    command.options = {
        {CommentOption, QStringLiteral("a short comment (who is on it, what is done)"), QStringLiteral("C")},
        {WithdrawOption, QStringLiteral("take the acknowledgement back")},
    };
    command.database = AdminCommand::Database::WriteInventory;
    command.done = QStringLiteral("done");
    command.failed = QStringLiteral("refused or failed");
    command.untouched = QStringLiteral("nothing was changed");
    command.run = ack;
    return command;
}
