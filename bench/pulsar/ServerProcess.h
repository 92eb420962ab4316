#pragma once

#include <QProcessEnvironment>
#include <QString>

class QProcess;

// The real pulsar program as one more server of an installation: a copy in a folder of its own,
// beside its own settings file, with a runtime folder of its own (its control socket and lock)
// and no display.
namespace ServerProcess
{

// The environment of a server in folder; makes its runtime folder "run" there.
QProcessEnvironment environmentIn(const QString& folder);
// Copies the pulsar program beside this one into folder: the server reads vigilo.ini from its
// own folder. The path of the copy, or empty when it could not be copied.
QString copyInto(const QString& folder);
// Starts the copy in folder with its environment, its standard error into "pulsar.log" there;
// control requests of this process then go to its socket. False when it did not start.
bool start(QProcess& server, const QString& folder, const QString& copy);

} // namespace ServerProcess
