#include "platform/shell/CommandSupervisor.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A process id from its decimal digits; 0 for anything else.
pid_t ParsePid(const char* text)
{
    pid_t pid = 0;
    for (; *text != 0; ++text) {
        if (*text < '0' || *text > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (*text - '0');
    }
    return pid;
}

// The parent of a process from /proc/<pid>/stat ("pid (name) state ppid ..."; the name may hold
// blanks and parentheses, so the fields are counted from its last ')'); -1 when it is gone.
pid_t ParentOf(const char* pidText)
{
    char path[64] = "/proc/";
    int at = 6;
    for (const char* c = pidText; *c != 0 && at < 50; ++c)
        path[at++] = *c;
    for (const char* c = "/stat"; *c != 0; ++c)
        path[at++] = *c;
    path[at] = 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    text[got] = 0;
    const char* close = nullptr;
    for (const char* c = text; *c != 0; ++c)
        if (*c == ')')
            close = c;
    // ") S 1234 ..."
    if (close == nullptr || close[1] != ' ' || close[2] == 0 || close[3] != ' ')
        return -1;
    pid_t parent = 0;
    for (const char* c = close + 4; *c >= '0' && *c <= '9'; ++c)
        parent = parent * 10 + (*c - '0');
    return parent;
}

// Kills every child of this process: its own and the orphans it adopted. /proc is read with
// getdents64, as opendir may allocate.
void KillChildren()
{
    struct Entry {
        ino64_t inode;
        off64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    const pid_t self = ::getpid();
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return;
    alignas(8) char buffer[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            at += entry->length;
            const pid_t pid = ParsePid(entry->name);
            if (pid > 0 && ParentOf(entry->name) == self)
                ::kill(pid, SIGKILL);
        }
    }
    ::close(proc);
}

// Kills and reaps until no child is left. A child killed hands its own children to this
// subreaper before it can be reaped, so each round finds the next generation.
void EndEverything()
{
    for (;;) {
        KillChildren();
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD)
            return;
        while (::waitpid(-1, nullptr, WNOHANG) > 0) { }
    }
}

// Ends this process the way the command ended, so that the starter sees the command's outcome.
[[noreturn]] void EndAs(int status)
{
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signalNumber);
    ::_exit(128 + signalNumber);
}

// The starter's pipes and every other descriptor, once the command has its own copies.
void CloseAllFiles()
{
    if (::syscall(SYS_close_range, 0U, ~0U, 0U) == 0)
        return;
    rlimit files {};
    const int last
        = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? int(files.rlim_cur) : 65536;
    for (int fd = 0; fd < last; ++fd)
        ::close(fd);
}

// The supervisor of one run: argv is "<self> --run-supervisor <starter> <program> <argument>...".
[[noreturn]] void Supervise(pid_t starter, char** command)
{
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGTERM);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &watched, &before);
    // A blocked SIGCHLD is kept for sigwaitinfo only when it is not ignored.
    ::signal(SIGCHLD, SIG_DFL);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A starter that dies ends the run too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != starter)
        ::_exit(127);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::execvp(command[0], command);
        const int error = errno;
        std::fprintf(stderr, "cannot run %s: %s\n", command[0], std::strerror(error));
        ::_exit(127);
    }
    if (child < 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", command[0], std::strerror(errno));
        ::_exit(127);
    }
    // The output ends once no process of the command holds it, not this one.
    CloseAllFiles();
    int status = 0;
    bool commandEnded = false;
    while (!commandEnded) {
        siginfo_t info {};
        const int received = ::sigwaitinfo(&watched, &info);
        if (received == SIGCHLD) {
            int childStatus = 0;
            pid_t ended = 0;
            while ((ended = ::waitpid(-1, &childStatus, WNOHANG)) > 0) {
                if (ended == child) {
                    status = childStatus;
                    commandEnded = true;
                }
            }
        } else if (received == SIGTERM && (info.si_pid == starter || ::getppid() != starter)) {
            // Only the starter (or its death) ends the run early: a script's "kill 0" reaches this
            // process too, since it shares the command's process group.
            break;
        }
    }
    EndEverything();
    // Ended early: as if killed, which the starter knows to tell from the command's own end.
    EndAs(commandEnded ? status : SIGKILL);
}

const char SupervisorMode[] = "--run-supervisor";

// Runs before main() in every program that links this unit: the image started again as a
// supervisor never reaches main(), and any other start passes on at once. glibc hands the
// functions of .init_array the program's arguments.
void SuperviseIfAsked(int argc, char** argv, char**)
{
    if (argc < 4 || std::strcmp(argv[1], SupervisorMode) != 0)
        return;
    Supervise(pid_t(std::atol(argv[2])), argv + 3);
}

[[gnu::section(".init_array"), gnu::used]] void (*superviseIfAsked)(int, char**, char**) = SuperviseIfAsked;

} // namespace

QString CommandSupervisor::program()
{
    // The running image even when its file has been replaced since (an upgrade).
    return QStringLiteral("/proc/self/exe");
}

QStringList CommandSupervisor::arguments(pid_t starter, const QString& program, const QStringList& arguments)
{
    return QStringList {QString::fromLatin1(SupervisorMode), QString::number(starter), program} + arguments;
}
