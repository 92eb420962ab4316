#include "platform/shell/CommandSupervisor.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The parent of a process from /proc/<pid>/stat ("pid (name) state ppid ..."; the name may hold
// blanks and parentheses, so the fields are counted from its last ')'); -1 when it is gone.
pid_t parentOf(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return -1;
    char text[1024];
    const size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[got] = 0;
    const char* close = std::strrchr(text, ')');
    char state = 0;
    int parent = -1;
    return close != nullptr && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 ? pid_t(parent) : -1;
}

// Kills every child of this process: its own and the orphans it adopted.
void killChildren()
{
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == 0 && parentOf(pid) == self)
            ::kill(pid_t(pid), SIGKILL);
    }
    ::closedir(proc);
}

// Kills and reaps until no child is left. A child killed hands its own children to this
// subreaper before it can be reaped, so each round finds the next generation.
void endEverything()
{
    for (;;) {
        killChildren();
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD)
            return;
        while (::waitpid(-1, nullptr, WNOHANG) > 0) { }
    }
}

// Ends this process the way the command ended, so that the starter sees the command's outcome.
[[noreturn]] void endAs(int status)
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
void closeAllFiles()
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
[[noreturn]] void supervise(pid_t starter, char** command)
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
    closeAllFiles();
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
    endEverything();
    // Ended early: as if killed, which the starter knows to tell from the command's own end.
    endAs(commandEnded ? status : SIGKILL);
}

const char SupervisorMode[] = "--run-supervisor";

// Runs before main() in every program that links this unit: the image started again as a
// supervisor never reaches main(), and any other start passes on at once. glibc hands the
// functions of .init_array the program's arguments.
void SuperviseIfAsked(int argc, char** argv, char**)
{
    if (argc < 4 || std::strcmp(argv[1], SupervisorMode) != 0)
        return;
    supervise(pid_t(std::atol(argv[2])), argv + 3);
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
