// Child processes: a program started with its output on one pipe.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_error.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

struct ChildProcess {
    HANDLE process = nullptr;
    HANDLE pipe = INVALID_HANDLE_VALUE; // read end, opened for overlapped reads
    HANDLE event = nullptr;             // signals the end of an overlapped read
    bool exited = false;
    bool ended = false;
};

namespace {

using detail::W;

// Our inheritable handles exist only while a child is being created; the
// lock keeps a second start in another thread from inheriting them too.
std::mutex g_startLock;
std::atomic<unsigned> g_pipeNumber{0};

// ---- children ended with us ---------------------------------------------------

// The exit code of a process ended by Ctrl-C.
constexpr UINT kControlCExit = 0xC000013A;

// One job for every child started with ChildEndOnInterrupt. Its only handle
// is ours and is not inherited: when this process ends, however it ends, the
// handle closes and the system ends the job's processes.
std::atomic<HANDLE> g_job{nullptr};

BOOL WINAPI EndJobOnConsoleStop(DWORD)
{
    if (HANDLE job = g_job.load())
        TerminateJobObject(job, kControlCExit);
    return FALSE; // the next handler, at last the system's, ends this process
}

// Called under g_startLock.
HANDLE EndWithUsJob()
{
    HANDLE job = g_job.load();
    if (job)
        return job;
    job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    g_job.store(job);
    SetConsoleCtrlHandler(EndJobOnConsoleStop, TRUE);
    return job;
}

void CloseIf(HANDLE& h)
{
    if (h && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = nullptr;
}

// A pipe whose read end can be waited on together with the child, which an
// anonymous pipe cannot: a named pipe of one instance, read overlapped, with
// a write end of the same access as an anonymous pipe's.
bool MakePipe(HANDLE* readEnd, HANDLE* writeEnd)
{
    std::string ascii = "\\\\.\\pipe\\duvuro-child-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(g_pipeNumber.fetch_add(1));
    std::wstring name(ascii.begin(), ascii.end());
    *readEnd = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 65536, 0, nullptr);
    if (*readEnd == INVALID_HANDLE_VALUE)
        return false;
    *writeEnd = CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*writeEnd == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        CloseHandle(*readEnd);
        SetLastError(e);
        return false;
    }
    return true;
}

// Creates the process with exactly the three standard handles inherited,
// where the system can be told so; elsewhere every inheritable handle is.
bool Create(wchar_t* commandLine, DWORD flags, bool hidden, HANDLE in, HANDLE out, HANDLE err, PROCESS_INFORMATION* pi)
{
    STARTUPINFOEXW si;
    ZeroMemory(&si, sizeof si);
    si.StartupInfo.cb = sizeof(STARTUPINFOW);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | (hidden ? STARTF_USESHOWWINDOW : 0);
    si.StartupInfo.wShowWindow = SW_HIDE;
    si.StartupInfo.hStdInput = in;
    si.StartupInfo.hStdOutput = out;
    si.StartupInfo.hStdError = err;

    HANDLE handles[3] = {in, out, err};
    std::vector<char> listSpace;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size > 0) {
        listSpace.resize(size);
        auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listSpace.data());
        if (InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                          nullptr)) {
                si.lpAttributeList = list;
                si.StartupInfo.cb = sizeof si;
                flags |= EXTENDED_STARTUPINFO_PRESENT;
            } else {
                DeleteProcThreadAttributeList(list);
            }
        }
    }
    BOOL ok =
        CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si.StartupInfo, pi);
    DWORD e = GetLastError();
    if (si.lpAttributeList)
        DeleteProcThreadAttributeList(si.lpAttributeList);
    SetLastError(e);
    return ok != 0;
}

// The program name ends at its closing quote or at the first blank (as the
// POSIX side splits the line); a line where it is empty names no program.
bool NamesNoProgram(const GWCHAR* line)
{
    if (line[0] == u'"')
        return line[1] == u'"' || line[1] == 0;
    return line[0] == 0 || line[0] == u' ' || line[0] == u'\t';
}

} // namespace

ChildProcess* ChildStart(const GWCHAR* commandLine, unsigned options)
{
    if (!commandLine || NamesNoProgram(commandLine)) {
        errno = EINVAL;
        return nullptr;
    }
    HANDLE readEnd = INVALID_HANDLE_VALUE, writeEnd = INVALID_HANDLE_VALUE;
    if (!MakePipe(&readEnd, &writeEnd)) {
        detail::FailWithLastError();
        return nullptr;
    }
    std::vector<wchar_t> line(W(commandLine), W(commandLine) + GuWcsLen(commandLine) + 1);
    DWORD flags = (options & ChildBelowNormal) ? BELOW_NORMAL_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS;
    if (options & ChildHidden)
        flags |= CREATE_NO_WINDOW;
    if (options & ChildNewGroup)
        flags |= CREATE_NEW_PROCESS_GROUP;
    const bool endWithUs = (options & ChildEndOnInterrupt) != 0;
    // Suspended until it is in the job, so that nothing it starts escapes.
    if (endWithUs)
        flags |= CREATE_SUSPENDED;

    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    bool started = false;
    DWORD error = 0;
    {
        std::lock_guard<std::mutex> hold(g_startLock);
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        // Standard input is the null device: a child that reads its input
        // must not wait on the console of the program that started it.
        HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE out = nullptr, err = nullptr, self = GetCurrentProcess();
        if (in != INVALID_HANDLE_VALUE && DuplicateHandle(self, writeEnd, self, &out, 0, TRUE, DUPLICATE_SAME_ACCESS) &&
            DuplicateHandle(self, writeEnd, self, &err, 0, TRUE, DUPLICATE_SAME_ACCESS))
            started = Create(line.data(), flags, (options & ChildHidden) != 0, in, out, err, &pi);
        error = GetLastError();
        if (started && endWithUs) {
            // A child that cannot join the job (a job of ours that forbids
            // it, say) still runs; it is only not ended with us.
            if (HANDLE job = EndWithUsJob())
                AssignProcessToJobObject(job, pi.hProcess);
            ResumeThread(pi.hThread);
        }
        CloseIf(in);
        CloseIf(out);
        CloseIf(err);
    }
    // From here the child holds the only write ends: the pipe ends with it
    // and with whatever it hands them to.
    CloseIf(writeEnd);
    if (!started) {
        CloseIf(readEnd);
        errno = detail::ErrnoOf(error);
        return nullptr;
    }
    CloseHandle(pi.hThread);
    ChildProcess* child = new ChildProcess;
    child->process = pi.hProcess;
    child->pipe = readEnd;
    child->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!child->event) {
        // Without an event the output cannot be read; the child runs on.
        child->ended = true;
    }
    return child;
}

size_t ChildRead(ChildProcess* child, void* buffer, size_t n)
{
    if (!child || child->ended || !buffer || n == 0)
        return 0;
    DWORD want = n > 0x1000000 ? 0x1000000 : DWORD(n);
    for (;;) {
        if (child->exited) {
            // Only what the pipe already holds: a process the child left
            // behind may keep it open and never write again.
            DWORD avail = 0;
            if (!PeekNamedPipe(child->pipe, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) {
                child->ended = true;
                return 0;
            }
            if (avail < want)
                want = avail;
        }
        OVERLAPPED ov;
        ZeroMemory(&ov, sizeof ov);
        ov.hEvent = child->event;
        if (!ReadFile(child->pipe, buffer, want, nullptr, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                child->ended = true; // the pipe has ended, or an error
                return 0;
            }
            if (!child->exited) {
                HANDLE waits[2] = {child->event, child->process};
                DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
                if (w != WAIT_OBJECT_0) {
                    child->exited = true;
                    CancelIoEx(child->pipe, &ov);
                }
            }
        }
        DWORD got = 0;
        if (!GetOverlappedResult(child->pipe, &ov, &got, TRUE)) {
            if (GetLastError() == ERROR_OPERATION_ABORTED)
                continue; // cancelled at the child's exit: what is left comes next
            child->ended = true;
            return 0;
        }
        if (got > 0)
            return got;
    }
}

bool ChildSignal(ChildProcess* child, StopRequest how)
{
    if (!child || !child->process) {
        errno = ESRCH;
        return false;
    }
    BOOL ok = how == StopRequest::Interrupt ? GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetProcessId(child->process))
                                            : TerminateProcess(child->process, 1);
    if (!ok)
        detail::FailWithLastError();
    return ok != 0;
}

bool ChildWait(ChildProcess* child, int* exitCode)
{
    if (!child || WaitForSingleObject(child->process, INFINITE) != WAIT_OBJECT_0)
        return false;
    DWORD code = 1;
    if (!GetExitCodeProcess(child->process, &code))
        return false;
    child->exited = true;
    if (exitCode)
        *exitCode = int(code);
    return true;
}

void ChildClose(ChildProcess* child)
{
    if (!child)
        return;
    CloseIf(child->pipe);
    CloseIf(child->event);
    CloseIf(child->process);
    delete child;
}

} // namespace os
} // namespace duvuro
