#pragma once

class QTextStream;

// "pulsar --status": asks this user's running server for its state over the control socket, as
// the client does, with the same bound, and says in one line whether it pings, is stopped, does
// not respond (with its process id) or does not run. Answers 0 when a server answered, 1 else.
int printServerStatus(QTextStream& out);
