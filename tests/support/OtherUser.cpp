/*
 * Forks a child that becomes user and group NobodyId, runs the body there and reports its exit
 * code to the waiting parent.
 */
#include "tests/support/OtherUser.h"

#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OtherUser
{

bool canSwitch()
{
    return ::geteuid() == 0;
}

int runAsNobody(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::alarm(30); // a stuck body must not hang the test run
        // Groups are cleared and the gid set while still root; after setuid the process could no
        // longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            ::_exit(255);
        ::_exit(body() & 0x7f);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    // Masking with 0x7f keeps a body's result below 255, so 255 means only a failed switch; a
    // child killed by the alarm has no normal exit and also gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

} // namespace OtherUser
