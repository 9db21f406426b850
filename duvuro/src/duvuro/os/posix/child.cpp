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
#include <utility>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

namespace {

// A descriptor with one owner, closed when the owner goes. Closing keeps
// errno as it was: a failure's reason survives the clean-up on the way out.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_fd = other.Release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Close()
    {
        if (m_fd < 0)
            return;
        const int e = errno;
        close(m_fd);
        errno = e;
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace

struct ChildProcess {
    pid_t pid = -1;
    bool endOnInterrupt = false; // its group is in the interrupt table
    Fd pipe;                     // read end, non-blocking
    Fd pidfd;                    // readable once the child has exited; not valid when unsupported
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
Fd AboveStandard(Fd fd)
{
    if (!fd.Valid() || fd.Get() > 2)
        return fd;
    return Fd(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 3));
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

// ---- starting a child ---------------------------------------------------------

// What exec needs, made before fork: the child of a threaded process may not
// allocate. It is filled in place, as the argument vectors point into it.
struct ExecPlan {
    ExecPlan() = default;
    ExecPlan(const ExecPlan&) = delete;
    ExecPlan& operator=(const ExecPlan&) = delete;

    std::string program;
    std::string shell = "/bin/sh";
    std::vector<std::string> args; // the program, then its arguments
    std::vector<char*> direct;     // args, null-terminated
    std::vector<char*> viaShell;   // the shell, then args, null-terminated
    // A script without the execute permission (a ".bat" file, say) runs
    // through the shell, as exec's ENOEXEC case does for one with it.
    bool runDirect = true;
};

// The program and the argument vectors of a command line; false, errno set,
// when it names no program (EINVAL, as on Windows) or none that is there.
bool PlanExec(const GWCHAR* commandLine, ExecPlan* plan)
{
    std::vector<std::u16string> words = SplitCommandLine(commandLine);
    if (words[0].empty()) {
        errno = EINVAL;
        return false;
    }
    if (!SystemPath(words[0].c_str(), &plan->program))
        return false;
    plan->args.push_back(plan->program);
    for (size_t i = 1; i < words.size(); ++i)
        plan->args.push_back(ToSystemText(words[i]));
    plan->viaShell.push_back(&plan->shell[0]);
    for (std::string& a : plan->args) {
        plan->direct.push_back(&a[0]);
        plan->viaShell.push_back(&a[0]);
    }
    plan->direct.push_back(nullptr);
    plan->viaShell.push_back(nullptr);

    struct stat st;
    if (stat(plan->program.c_str(), &st) != 0)
        return false;
    plan->runDirect = !S_ISREG(st.st_mode) || access(plan->program.c_str(), X_OK) == 0;
    return true;
}

// The descriptors of one start: the child's standard input, its output pipe,
// and the pipe on which a failed exec sends back its errno. All are
// close-on-exec; the two that become the child's standard handles are above
// descriptor 2.
struct StartDescriptors {
    Fd null;
    Fd outRead, outWrite;
    Fd statusRead, statusWrite;
};

// False, errno set, when one cannot be had.
bool OpenStartDescriptors(StartDescriptors* d)
{
    d->null = Fd(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!d->null.Valid())
        return false;
    int out[2], status[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    d->outRead = Fd(out[0]);
    d->outWrite = Fd(out[1]);
    if (pipe2(status, O_CLOEXEC) != 0)
        return false;
    d->statusRead = Fd(status[0]);
    d->statusWrite = Fd(status[1]);
    d->null = AboveStandard(std::move(d->null));
    d->outWrite = AboveStandard(std::move(d->outWrite));
    return d->null.Valid() && d->outWrite.Valid();
}

// In the forked child: standard input from the null device, standard output
// and standard error on the pipe, and nothing else of ours open past exec.
void SetUpChildDescriptors(const StartDescriptors& d)
{
    dup2(d.null.Get(), 0);
    dup2(d.outWrite.Get(), 1);
    dup2(d.outWrite.Get(), 2);
    // Whatever else is open, inherited from code that did not ask for
    // close-on-exec, stays out of the child too.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

// The forked child becomes the program, or reports why it cannot.
[[noreturn]] void RunChild(const ExecPlan& plan, const StartDescriptors& d, unsigned options, bool endOnInterrupt,
                           const StopSignalsHeld& held)
{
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
    SetUpChildDescriptors(d);
    if (plan.runDirect) {
        execv(plan.program.c_str(), plan.direct.data());
        if (errno == ENOEXEC)
            execv(plan.shell.c_str(), plan.viaShell.data());
    } else {
        execv(plan.shell.c_str(), plan.viaShell.data());
    }
    int e = errno;
    ssize_t w = write(d.statusWrite.Get(), &e, sizeof e);
    (void)w;
    _exit(127);
}

// The status pipe closes unread at a successful exec; an exec that failed
// sends its errno first. True, with that errno, when the exec failed.
bool ExecFailed(Fd statusRead, int* execError)
{
    *execError = 0;
    ssize_t got;
    do
        got = read(statusRead.Get(), execError, sizeof *execError);
    while (got < 0 && errno == EINTR);
    return got == ssize_t(sizeof *execError);
}

} // namespace

ChildProcess* ChildStart(const GWCHAR* commandLine, unsigned options)
{
    ReapClosed();
    if (!commandLine) {
        errno = EINVAL;
        return nullptr;
    }
    ExecPlan plan;
    if (!PlanExec(commandLine, &plan))
        return nullptr;
    StartDescriptors d;
    if (!OpenStartDescriptors(&d))
        return nullptr;

    const bool endOnInterrupt = (options & ChildEndOnInterrupt) != 0;
    if (endOnInterrupt) {
        options |= ChildNewGroup;
        std::call_once(g_handlersInstalled, InstallHandlers);
    }
    StopSignalsHeld held(endOnInterrupt);
    pid_t pid = fork();
    if (pid == 0)
        RunChild(plan, d, options, endOnInterrupt, held);
    int forkError = errno;
    if (pid > 0 && (options & ChildNewGroup))
        setpgid(pid, pid); // so that the group exists before the child runs
    if (pid > 0 && endOnInterrupt)
        RegisterGroup(pid);
    // Only the child holds the write ends now: the pipe ends with it.
    d.null.Close();
    d.outWrite.Close();
    d.statusWrite.Close();
    if (pid < 0) {
        errno = forkError;
        return nullptr;
    }
    int execError;
    if (ExecFailed(std::move(d.statusRead), &execError)) {
        int ws;
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
        if (endOnInterrupt)
            UnregisterGroup(pid);
        errno = execError;
        return nullptr;
    }

    ChildProcess* child = new ChildProcess;
    child->pid = pid;
    child->endOnInterrupt = endOnInterrupt;
    child->pipe = std::move(d.outRead);
    fcntl(child->pipe.Get(), F_SETFL, fcntl(child->pipe.Get(), F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    child->pidfd = Fd(int(syscall(SYS_pidfd_open, pid, 0)));
    if (child->pidfd.Valid())
        fcntl(child->pidfd.Get(), F_SETFD, FD_CLOEXEC);
#endif
    return child;
}

size_t ChildRead(ChildProcess* child, void* buffer, size_t n)
{
    if (!child || child->ended || !buffer || n == 0)
        return 0;
    for (;;) {
        ssize_t r = read(child->pipe.Get(), buffer, n);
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
        struct pollfd fds[2] = {{child->pipe.Get(), POLLIN, 0}, {child->pidfd.Get(), POLLIN, 0}};
        bool watchExit = child->pidfd.Valid();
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
    const int signal = how == StopRequest::Interrupt ? SIGINT : how == StopRequest::Kill ? SIGKILL : SIGTERM;
    return kill(child->pid, signal) == 0;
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
    child->pipe.Close();
    child->pidfd.Close();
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
