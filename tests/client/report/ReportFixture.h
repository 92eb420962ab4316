#pragma once

#include <QString>

class DbConnection;

// Devices and notes for the report tests, the screenshots and the benchmark.
namespace ReportFixture
{

// Adds a device; answers its AutoInc.
int addDevice(DbConnection& connection, const QString& name, const QString& site, const QString& address);
void addNote(DbConnection& connection, int deviceKey, const QString& type, const QString& content);

// The words of note i of a sample: "n<i>w01 n<i>w02 ...", a long note having 30 of them (about
// six lines of its box), a short one three.
bool isLongNote(int i);
QString noteText(int i);
QString DeviceName(int i);

enum class Lengths {
    // Every fifth note a long one, every seventh device with a name of two lines, every ninth at a
    // site with a long name.
    Mixed,
    // Short notes, names and sites only: every note takes one line of the report.
    OneLine,
};

// count notes of type typeName, one per device (device i named DeviceName(i), at "Hall <i % 4>"
// unless it is one with a long site, note noteText(i)), in a single transaction.
void addSample(DbConnection& connection, const QString& typeName, int count, Lengths lengths = Lengths::Mixed);

} // namespace ReportFixture
