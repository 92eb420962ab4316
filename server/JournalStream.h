#pragma once

// Whether the server's standard error is the journal's stream: a service manager that connects
// it says so in JOURNAL_STREAM ("device:inode" of that stream). The journal stamps every line
// itself, so the server then writes its status lines without a time of its own.
bool standardErrorIsJournal();
