#pragma once

#include "inventory/LatencyHistory.h"
#include "platform/db/BatchTable.h"
#include "platform/db/DbEngine.h"
#include "platform/db/SqlStatement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

// The inventory database: the two tables AssetList (one row per device) and AddInfo (typed notes
// per device), and every statement the programs send to them, kept in one place.
//
// Names are unquoted so that PostgreSQL folds them to lower case and every spelling the programs
// use (IpAddress, role, name) finds its column. Time columns hold day counts (see DayCount.h) in
// double precision; IPValue is a double so that 4294967295 fits. Text values are bound as `?`
// parameters, keys go in as decimal literals; every text runs unchanged on SQLite and PostgreSQL.
//
// The row sources, the results the programs edit, append to or delete from, name their table and
// its key AutoInc as the statement's write target; every other statement's result is read-only.
namespace Inventory
{

// The widths of the text columns, in characters, as the tables declare them. SQLite would store a
// longer text whole and PostgreSQL refuses it, so the programs keep to these on every engine.
constexpr int IPAddressWidth = 255;
constexpr int DeviceNameWidth = 100;
constexpr int SiteNameWidth = 100;
constexpr int RoleWidth = 100;
constexpr int ServiceProgramWidth = 255;
constexpr int ParametresWidth = 255;
// CreatedBy and ModifiedBy.
constexpr int UserNameWidth = 100;
// AddInfo.Name, the type of a note.
constexpr int NoteNameWidth = 100;
constexpr int NoteContentWidth = 255;

// The data definition for an engine: tables, then indexes. ODBC has no dialect of its own: use
// the engine behind the data source (DbConnection::dialect()); schemaStatements(ODBC) gives the
// SQLite form, which suits SQLite through the SQLite ODBC driver.
QStringList schemaStatements(DbEngine engine);

// Whether both tables exist.
bool exists(DbConnection& connection);

// Creates both tables with their indexes, and the latency history's, in one transaction. Answers false and
// changes nothing when they exist already; throws DbError when only one of them does, or when creating fails.
bool create(DbConnection& connection);

// AssetList

// Row source: every column and no row, into which a new device is appended.
SqlStatement selectNewDevice();
// Row source: every column of one device.
SqlStatement selectDevice(int key);
// The distinct roles, in the database's order (the role tabs and the role choices). The empty
// text and null are one role, "no role", read as null.
SqlStatement selectRoles();
// The columns of the device list; roundTrips adds RoundTripMs, the last round-trip time of the
// latency history (the inventory must have it).
QString listColumns(LatencyHistory::RoundTrips roundTrips = LatencyHistory::RoundTrips::None);
// The list's order by address: IPv4 addresses by their number, then IPv6 addresses by their number,
// then host names. SQL orders IPv6 addresses only by their stored text (IPValue holds no number for
// them): the lists below finish the order as they read their rows.
QString addressOrder();
// Row source: the "Alert" list, pinged devices whose last attempt went unanswered or that never
// answered. orderBy is the list's sort expression, a program text such as "IPValue".
SqlStatement selectAlertList(const QString& orderBy, LatencyHistory::RoundTrips roundTrips = LatencyHistory::RoundTrips::None);
// Row source: the devices of one role; withoutRole adds the devices that have no role (the first
// role tab). An empty role lists the devices without a role (null or the empty text).
SqlStatement selectRoleList(
    const QString& role, bool withoutRole, const QString& orderBy, LatencyHistory::RoundTrips roundTrips = LatencyHistory::RoundTrips::None);
// Row source: every device with what the server's web view shows of it (AutoInc, IPAddress,
// DeviceName, SiteName, Role, PingInterval, PingedAt, LastPing; roundTrips adds RoundTripMs), in
// the list's address order, or unordered (no sort in the database). Read-only.
SqlStatement selectDeviceStates(LatencyHistory::RoundTrips roundTrips, bool ordered = true);
// The names of some devices by key (AutoInc, DeviceName, SiteName, Role), for the server's alerts.
SqlStatement selectDeviceNames(const QList<qint64>& deviceKeys);
// How many devices have this address, as stored.
SqlStatement countDevicesAt(const QString& address);

// Claims: several servers share one inventory by moving the NextPing of the due devices each
// takes to the end of a short lease, committed at once. sites limits a server to the devices of
// those sites; empty, it serves every site. A device is due in the pass that started at passTime
// (a day count) when its PingInterval is above 0 and its NextPing lies before passTime or is null.
// The rows of a claim hold AutoInc, IPAddress, AcceptSlow, PingedAt, LastPing, NextPing (as it was
// before the claim) and PingInterval; they are read only: the server writes its outcomes by key.

// How many devices of the sites are due in the pass that started at passTime.
SqlStatement countDueDevices(double passTime, const QStringList& sites);
// PostgreSQL: claims up to count due devices until leaseEnd in one statement and answers them;
// rows that another server is claiming at the same moment are passed over, not waited for.
SqlStatement claimDueDevices(double passTime, const QStringList& sites, int count, double leaseEnd);
// SQLite, inside one write transaction: up to count due devices, then their lease.
SqlStatement selectDueBatch(double passTime, const QStringList& sites, int count);
// The lease of claimed devices, for a batch writer: rows (AutoInc, NextPing = the lease end).
BatchTable leases();
// Moves the NextPing of devices claimed until a lease end and not written since, for a batch
// writer: rows (the lease end, AutoInc, NextPing = the NextPing they had before (a release; null
// or a day count), or a later lease end (a renewal)). A device whose NextPing is no longer the
// lease end has been written, or taken by another server after the lease ended, and is left alone.
BatchTable claimMoves();
// The outcome of a pass, for a batch writer: rows (AutoInc, PingedAt, NextPing, LastPing). An
// attempt without an answer (LastPing null) leaves LastPing as it was.
BatchTable outcomes();

// AddInfo

// Row source: the notes of one device.
SqlStatement selectNotes(int deviceKey);
// The type names offered when a note is added (edit dialog).
SqlStatement selectNoteNames();
// The type names offered by the reports dialog.
SqlStatement selectReportNames();
// Adds a note with a type and no content.
SqlStatement insertNote(int deviceKey, const QString& typeName);
SqlStatement deleteNote(int noteKey);
SqlStatement deleteNotesOfDevice(int deviceKey);
// All notes of one type with their devices, for the printed report.
SqlStatement selectReport(const QString& typeName);

} // namespace Inventory
