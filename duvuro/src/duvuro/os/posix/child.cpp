// Child processes: a program started with its output on one pipe.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

struct ChildProcess {
    pid_t pid = -1;
    bool endOnInterrupt = false; // its group is in the interrupt table
    int pipe = -1;  // read end, non-blocking
    int pidfd = -1; // readable once the child has exited; -1 when unsupported
    bool exited = false;
    bool ended = false;
    bool reaped = false;
    int exitCode = 0;
};

namespace {

using detail::SystemPath;
using detail::ToSystemText;

bool Blank(GWCHAR c) { return c == u' ' || c == u'\t'; }

// The words of a Windows command line, by the rules of CommandLineToArgvW.
// The program name ends at its closing quote or at the first blank, and
// neither backslashes nor quotes inside it are special. In the arguments,
// backslashes are literal unless a quote follows them: 2n backslashes and a
// quote give n backslashes and a quote that opens or closes a quoted part;
// 2n + 1 give n backslashes and a literal quote. In a run of quotes the
// count goes on: a third quote after an opening and a closing one is a
// literal quote and leaves the quoted part ("a""b" is a"b).
std::vector<std::u16string> SplitCommandLine(const GWCHAR* p)
{
    std::vector<std::u16string> words;
    std::u16string word;
    if (*p == u'"') {
        for (++p; *p && *p != u'"'; ++p)
            word.push_back(*p);
        if (*p)
            ++p;
    } else {
        for (; *p && !Blank(*p); ++p)
            word.push_back(*p);
    }
    words.push_back(word);
    for (;;) {
        while (Blank(*p))
            ++p;
        if (!*p)
            break;
        word.clear();
        int quotes = 0; // 0 outside a quoted part, 1 inside, 2 just closed
        while (*p && !(quotes != 1 && Blank(*p))) {
            if (*p == u'\\') {
                size_t n = 0;
                while (*p == u'\\') {
                    ++n;
                    ++p;
                }
                if (*p != u'"') {
                    word.append(n, u'\\');
                    continue;
                }
                word.append(n / 2, u'\\');
                if (n % 2) {
                    word.push_back(u'"');
                    ++p;
                    continue;
                }
            }
            if (*p == u'"') {
                ++quotes;
                for (++p; *p == u'"'; ++p) {
                    if (++quotes == 3) {
                        word.push_back(u'"');
                        quotes = 0;
                    }
                }
                if (quotes == 2)
                    quotes = 0;
                continue;
            }
            word.push_back(*p++);
        }
        words.push_back(word);
    }
    return words;
}

// Descriptors 0 to 2 are the child's standard handles; a descriptor of
// ours that happens to be one of them would be overwritten in the child.
int AboveStandard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int e = errno;
    close(fd);
    errno = e;
    return moved;
}

void CloseIf(int fd)
{
    if (fd >= 0)
        close(fd);
}

// ---- groups ended when this process is interrupted ----------------------------

// The signals by which a user or a service manager stops a program.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The process groups of running children started with ChildEndOnInterrupt,
// 0 for a free slot. The signal handler reads it, so it is a fixed table of
// atomics; a child that finds no free slot is simply not ended with us.
constexpr size_t kGroupSlots = 64;
std::atomic<pid_t> g_groups[kGroupSlots];
std::once_flag g_handlersInstalled;

void EndGroupsAndStop(int number)
{
    for (std::atomic<pid_t>& slot : g_groups) {
        const pid_t group = slot.load();
        if (group > 0)
            kill(-group, SIGKILL);
    }
    // SA_RESETHAND has put the default action back: the signal raised again
    // ends this process as it would have without us, once the handler
    // returns.
    raise(number);
}

// A signal that is ignored (nohup) or that the program handles itself is
// left as it is.
void InstallHandlers()
{
    for (int number : kStopSignals) {
        struct sigaction old;
        if (sigaction(number, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = EndGroupsAndStop;
        sigemptyset(&sa.sa_mask);
        for (int other : kStopSignals)
            sigaddset(&sa.sa_mask, other);
        sa.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(number, &sa, nullptr);
    }
}

void RegisterGroup(pid_t group)
{
    for (std::atomic<pid_t>& slot : g_groups) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, group))
            return;
    }
}

// Once the leader is reaped its id may be given to another process, which
// must never be taken for the group.
void UnregisterGroup(pid_t group)
{
    for (std::atomic<pid_t>& slot : g_groups) {
        pid_t expected = group;
        slot.compare_exchange_strong(expected, 0);
    }
}

// The stop signals held back while a child is forked and entered in the
// table, so that none ends us between the two.
class StopSignalsHeld {
public:
    explicit StopSignalsHeld(bool hold) : m_held(hold)
    {
        if (!hold)
            return;
        sigset_t stop;
        sigemptyset(&stop);
        for (int number : kStopSignals)
            sigaddset(&stop, number);
        pthread_sigmask(SIG_BLOCK, &stop, &m_previous);
    }
    ~StopSignalsHeld()
    {
        if (m_held)
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    // In the forked child, before exec.
    void RestoreInChild() const
    {
        if (m_held)
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    bool m_held;
    sigset_t m_previous;
};

// Children closed while still running, reaped once they end so that no
// zombie outlives them for long.
std::mutex g_closedLock;
std::vector<pid_t> g_closed;

void ReapClosed()
{
    std::lock_guard<std::mutex> hold(g_closedLock);
    g_closed.erase(std::remove_if(g_closed.begin(), g_closed.end(),
                                  [](pid_t pid) {
                                      int st;
                                      pid_t r = waitpid(pid, &st, WNOHANG);
                                      const bool gone = r == pid || (r < 0 && errno == ECHILD);
                                      if (gone)
                                          UnregisterGroup(pid);
                                      return gone;
                                  }),
                   g_closed.end());
}

// Whether the child has exited, without reaping it.
bool HasExited(pid_t pid)
{
    siginfo_t info;
    info.si_pid = 0;
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

} // namespace

ChildProcess* ChildStart(const GWCHAR* commandLine, unsigned options)
{
    ReapClosed();
    if (!commandLine) {
        errno = EINVAL;
        return nullptr;
    }
    std::vector<std::u16string> words = SplitCommandLine(commandLine);
    if (words[0].empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Everything the child needs is made before fork: the child of a
    // threaded process may not allocate.
    std::string program;
    if (!SystemPath(words[0].c_str(), &program))
        return nullptr;
    std::vector<std::string> args{program};
    for (size_t i = 1; i < words.size(); ++i)
        args.push_back(ToSystemText(words[i]));
    std::string shell = "/bin/sh";
    std::vector<char*> direct, viaShell{&shell[0]};
    for (std::string& a : args) {
        direct.push_back(&a[0]);
        viaShell.push_back(&a[0]);
    }
    direct.push_back(nullptr);
    viaShell.push_back(nullptr);

    struct stat st;
    if (stat(program.c_str(), &st) != 0)
        return nullptr;
    // A script without the execute permission (a ".bat" file, say) runs
    // through the shell, as exec's ENOEXEC case below does for one with it.
    bool runDirect = !S_ISREG(st.st_mode) || access(program.c_str(), X_OK) == 0;

    int out[2] = {-1, -1}, status[2] = {-1, -1};
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0)
        return nullptr;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        int e = errno;
        CloseIf(null);
        CloseIf(out[0]);
        CloseIf(out[1]);
        errno = e;
        return nullptr;
    }
    null = AboveStandard(null);
    out[1] = AboveStandard(out[1]);
    if (null < 0 || out[1] < 0) {
        int e = errno;
        CloseIf(null);
        CloseIf(out[0]);
        CloseIf(out[1]);
        CloseIf(status[0]);
        CloseIf(status[1]);
        errno = e;
        return nullptr;
    }

    const bool endOnInterrupt = (options & ChildEndOnInterrupt) != 0;
    if (endOnInterrupt) {
        options |= ChildNewGroup;
        std::call_once(g_handlersInstalled, InstallHandlers);
    }
    StopSignalsHeld held(endOnInterrupt);
    pid_t pid = fork();
    if (pid == 0) {
        if (options & ChildNewGroup)
            setpgid(0, 0);
        // The child starts with the signals as they were before us: the
        // default action for the ones we catch, and none held back.
        if (endOnInterrupt) {
            for (int number : kStopSignals) {
                struct sigaction now;
                if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == EndGroupsAndStop)
                    signal(number, SIG_DFL);
            }
        }
        held.RestoreInChild();
        if (options & ChildBelowNormal) {
            if (nice(5) == -1) {
                // an unchanged priority is no reason not to run
            }
        }
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // Whatever else is open, inherited from code that did not ask for
        // close-on-exec, stays out of the child too.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (runDirect) {
            execv(program.c_str(), direct.data());
            if (errno == ENOEXEC)
                execv(shell.c_str(), viaShell.data());
        } else {
            execv(shell.c_str(), viaShell.data());
        }
        int e = errno;
        ssize_t w = write(status[1], &e, sizeof e);
        (void)w;
        _exit(127);
    }
    int forkError = errno;
    if (pid > 0 && (options & ChildNewGroup))
        setpgid(pid, pid); // so that the group exists before the child runs
    if (pid > 0 && endOnInterrupt)
        RegisterGroup(pid);
    close(null);
    close(out[1]);
    close(status[1]);
    if (pid < 0) {
        close(out[0]);
        close(status[0]);
        errno = forkError;
        return nullptr;
    }
    // The status pipe closes unread at a successful exec; an exec that
    // failed sends its errno first.
    int execError = 0;
    ssize_t got;
    do
        got = read(status[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got == ssize_t(sizeof execError)) {
        int ws;
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
        if (endOnInterrupt)
            UnregisterGroup(pid);
        close(out[0]);
        errno = execError;
        return nullptr;
    }

    ChildProcess* child = new ChildProcess;
    child->pid = pid;
    child->endOnInterrupt = endOnInterrupt;
    child->pipe = out[0];
    fcntl(child->pipe, F_SETFL, fcntl(child->pipe, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    child->pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (child->pidfd >= 0)
        fcntl(child->pidfd, F_SETFD, FD_CLOEXEC);
#endif
    return child;
}

size_t ChildRead(ChildProcess* child, void* buffer, size_t n)
{
    if (!child || child->ended || !buffer || n == 0)
        return 0;
    for (;;) {
        ssize_t r = read(child->pipe, buffer, n);
        if (r > 0)
            return size_t(r);
        if (r < 0 && errno == EINTR)
            continue;
        // The end of the pipe, an error, or nothing left after the child
        // exited: a process it left behind may hold the pipe open forever.
        if (r == 0 || errno != EAGAIN || child->exited) {
            child->ended = true;
            return 0;
        }
        struct pollfd fds[2] = {{child->pipe, POLLIN, 0}, {child->pidfd, POLLIN, 0}};
        bool watchExit = child->pidfd >= 0;
        // Without a process descriptor the exit is looked at between waits.
        int pr = poll(fds, watchExit ? 2 : 1, watchExit ? -1 : 20);
        if (pr < 0 && errno != EINTR) {
            child->ended = true;
            return 0;
        }
        if (watchExit ? fds[1].revents != 0 : HasExited(child->pid))
            child->exited = true;
    }
}

bool ChildSignal(ChildProcess* child, StopRequest how)
{
    if (!child || child->reaped) {
        errno = ESRCH;
        return false;
    }
    return kill(child->pid, how == StopRequest::Interrupt ? SIGINT : SIGTERM) == 0;
}

bool ChildWait(ChildProcess* child, int* exitCode)
{
    if (!child)
        return false;
    if (!child->reaped) {
        int st;
        pid_t r;
        do
            r = waitpid(child->pid, &st, 0);
        while (r < 0 && errno == EINTR);
        if (r != child->pid)
            return false;
        if (child->endOnInterrupt)
            UnregisterGroup(child->pid);
        child->reaped = child->exited = true;
        child->exitCode = ExitCodeOf(st);
    }
    if (exitCode)
        *exitCode = child->exitCode;
    return true;
}

void ChildClose(ChildProcess* child)
{
    if (!child)
        return;
    CloseIf(child->pipe);
    CloseIf(child->pidfd);
    if (!child->reaped) {
        int st;
        if (waitpid(child->pid, &st, WNOHANG) == 0) {
            std::lock_guard<std::mutex> hold(g_closedLock);
            g_closed.push_back(child->pid);
        } else if (child->endOnInterrupt) {
            UnregisterGroup(child->pid);
        }
    }
    delete child;
    ReapClosed();
}

} // namespace os
} // namespace duvuro
