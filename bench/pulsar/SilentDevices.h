#pragma once

#include <QString>

class Goals;

// N devices of which every tenth is silent, inside a network namespace of the benchmark's own:
// the parallel pass at the default rate against fping -i1 on the same list. The pass runs in a
// second copy of the benchmark started inside the namespace, so that every socket it opens is
// the namespace's.
namespace SilentDevices
{

// The option that starts the copy inside: --namespace-run NAME SETTINGS-FILE.
inline const QString RunOption = QStringLiteral("--namespace-run");

void run(int count, Goals& goals);
// The copy inside: times one pass and prints "pass-ms MS". Refuses to ping when it is not in
// the named namespace. Returns the exit code.
int runInside(const QString& name, const QString& iniFile);

} // namespace SilentDevices
