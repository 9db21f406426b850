// The operating-system layer: the few plain operations the library needs
// from the platform, with Windows semantics. os/posix/ and os/win32/
// implement them; nothing outside os/ includes a system header.
// Texts cross this boundary as UTF-16 (GWCHAR). Paths cross in the
// library's own form, UTF-16 with '\\' separators: the POSIX side turns them
// into UTF-8 with '/' on the way in, and what the system returns back into
// the library's form ("/tmp/x" comes back as "\\tmp\\x"). POSIX names are
// bytes: one that is not UTF-8 crosses with each stray byte as U+DC00 + byte
// and goes back as the same bytes, so every name a folder lists can be
// opened, tested and removed; a text holding another lone surrogate names
// no file (EILSEQ).
// Operations on paths that fail leave errno set to the reason (ENOENT,
// EEXIST, EACCES, ...), on Windows too.
// Internal to this project (the library, the program, the tests): not
// installed, not exported (no DUVURO_API), included by no public header.
// os/guentry.h, the program's entry macro, is the one public header of os/.
#ifndef DUVURO_OS_GUOS_H
#define DUVURO_OS_GUOS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "duvuro/gutypes.h"

namespace duvuro {
namespace os {

// ---- memory blocks of the platform heap -------------------------------------
void* MemAlloc(size_t n);
void* MemCalloc(size_t n);
void* MemRealloc(void* p, size_t n);
void MemFree(void* p);

// ---- environment ------------------------------------------------------------
// Names compare case-blind on Windows and exactly on POSIX. Where the POSIX
// environment lacks USERPROFILE, TEMP, TMP or NUMBER_OF_PROCESSORS, they are
// answered from HOME, TMPDIR (else /tmp) and the online processor count.
bool EnvGet(const GWCHAR* name, std::u16string* value);
// A null value removes the name. False when the name is empty or has '='.
bool EnvSet(const GWCHAR* name, const GWCHAR* value);
// Every entry as "NAME=value", the POSIX fallbacks included.
std::vector<std::u16string> EnvList();

// ---- console ----------------------------------------------------------------
enum class Stream { Out = 1, Err = 2 };
// Writes UTF-16 text to the console: UTF-8 on POSIX; the console's wide
// output on Windows (bytes of the console code page when redirected).
void ConsoleWrite(Stream s, const GWCHAR* text, size_t n);
// Writes bytes unchanged.
void ConsoleWriteBytes(Stream s, const char* bytes, size_t n);

// ---- code pages -------------------------------------------------------------
enum : unsigned { CodePageAnsi = 0, CodePageUtf8 = 65001 };
// The ANSI code page of the process (POSIX: 65001).
unsigned AnsiCodePage();
// Longest character of a code page in bytes; false for an unknown page.
bool CodePageMaxCharSize(unsigned codePage, int* maxCharSize);
// Code-page conversions with the rules of MultiByteToWideChar and
// WideCharToMultiByte with flags 0: a length of -1 takes the text with its
// terminator; a null or zero-sized target asks for the size needed; 0 when
// the target is too small or the page is unknown. An illegal sequence
// becomes U+FFFD (decoding) and a lone surrogate EF BF BD (UTF-8 encoding).
int MultiToWide(unsigned codePage, const char* src, int srcLen, GWCHAR* dst, int dstUnits);
int WideToMulti(unsigned codePage, const GWCHAR* src, int srcLen, char* dst, int dstBytes);

// ---- the program and its host -----------------------------------------------
// The computer's name (Windows: the NetBIOS name; POSIX: the host name).
bool ComputerName(std::u16string* name);
// The full path of the running executable.
bool ExecutablePath(std::u16string* path);
// The file of the module named "duvuro" when one is loaded (duvuro.dll,
// libduvuro.so), else the executable's: the library is linked statically.
bool LibraryModulePath(std::u16string* path);
bool CurrentFolder(std::u16string* path);
bool SetCurrentFolder(const GWCHAR* path);
// The user's Desktop folder. POSIX: $XDG_DESKTOP_DIR, else the
// XDG_DESKTOP_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (else of
// $HOME/.config/user-dirs.dirs), else $HOME/Desktop; the folder need not
// exist. False when none can be had.
bool DesktopFolder(std::u16string* path);

// ---- status and access by path ----------------------------------------------
struct FileStatus {
    bool isFolder = false;
    bool ownerRead = false;
    bool ownerWrite = false; // Windows: the read-only attribute is clear
    int64_t size = 0;
    // Seconds since 1970-01-01 00:00 UTC. POSIX gives the birth time as
    // created where the file system keeps one, else the status change time.
    int64_t modified = 0;
    int64_t accessed = 0;
    int64_t created = 0;
};
// The status of what the path names (symbolic links followed); false when
// it names nothing. A trailing separator fails on Windows except at a root.
bool FileStat(const GWCHAR* path, FileStatus* status);
// An existing entry that is not a folder.
bool FileExists(const GWCHAR* path);
bool FolderExists(const GWCHAR* path);
// The runtime's access test (_waccess, access): the same mode values.
enum : int { AccessExists = 0, AccessWrite = 2, AccessRead = 4, AccessReadWrite = 6 };
bool FileAccess(const GWCHAR* path, int mode);
// Whether two path texts name one file as far as their letters go: without
// regard to case on Windows (ordinal, as the file system folds), exactly on
// POSIX. Null equals only null.
bool PathNamesEqual(const GWCHAR* a, const GWCHAR* b);

// ---- the write-access probe -------------------------------------------------
// A file created for writing that is gone once closed. It is created new
// only: a file of that name that already exists is neither opened, nor
// truncated, nor deleted, and the answer is Exists, so the caller chooses
// what an occupied name means.
enum class ProbeResult { Created, Exists, Failed };
struct ProbeFile {
    intptr_t handle = -1;
};
ProbeResult ProbeFileCreate(const GWCHAR* path, ProbeFile* probe);
void ProbeFileClose(ProbeFile* probe);

// ---- buffered streams -------------------------------------------------------
// Read, write, flush and close are the standard C calls on the stream.
enum class SeekFrom { Start = 0, Current = 1, End = 2 };
// A C mode string: "rb", "wb", "ab", "r+b", "w+b", "at+", "wt+" ... ('t' is
// text mode on Windows and means nothing on POSIX). The stream is not
// inherited by child processes.
std::FILE* StreamOpen(const GWCHAR* path, const char* mode);
// A stream on an open descriptor, which the stream then owns.
std::FILE* StreamOnDescriptor(int fd, const char* mode);
// The descriptor under a stream; -1 for none.
int StreamDescriptor(std::FILE* stream);
// 64-bit positions.
bool StreamSeek(std::FILE* stream, int64_t offset, SeekFrom from);
int64_t StreamTell(std::FILE* stream);
// The stream's size, what is still buffered included; -1 on failure.
int64_t StreamSize(std::FILE* stream);

// ---- descriptor files -------------------------------------------------------
enum : unsigned {
    OpenRead = 0x01,
    OpenWrite = 0x02,
    OpenReadWrite = 0x03,
    OpenCreate = 0x04,
    OpenTruncate = 0x08,
    OpenAppend = 0x10,
    OpenExclusive = 0x20, // with OpenCreate: fails when the file exists
    OpenBinary = 0x40     // Windows: no CR LF translation; POSIX: always
};
// The permission of a file that the open creates: ReadOnly is Windows's
// read-only attribute and mode 0444 on POSIX, Writable mode 0666; both
// before the umask. The open itself may write to a file it creates
// read-only.
enum class FilePermission { ReadOnly, Writable };
// Full sharing; not inherited by child processes. -1 on failure.
int FdOpen(const GWCHAR* path, unsigned flags, FilePermission permission);
// Reads up to n bytes, fewer only at the end of the file; -1 on failure.
int64_t FdRead(int fd, void* buffer, size_t n);
// Writes all n bytes unless an error stops it; the bytes written, or -1
// when none could be.
int64_t FdWrite(int fd, const void* data, size_t n);
// The new position, or -1.
int64_t FdSeek(int fd, int64_t offset, SeekFrom from);
int64_t FdTell(int fd);
int64_t FdSize(int fd);
// The position is at or past the end.
bool FdAtEnd(int fd);
// Cuts or extends the file to length bytes; the position stays.
bool FdTruncate(int fd, int64_t length);
bool FdClose(int fd);

// ---- files and folders by path ----------------------------------------------
// Removes a file (never a folder).
bool FileRemove(const GWCHAR* path);
// Renames a file or folder; fails with EEXIST, changing nothing, when the
// target exists. Windows lets a file move to another volume, as the
// runtime's rename does.
bool RenameNoReplace(const GWCHAR* from, const GWCHAR* to);
// Renames a file over an existing target in one step.
bool RenameReplace(const GWCHAR* from, const GWCHAR* to);
bool FolderCreate(const GWCHAR* path);
// Removes an empty folder.
bool FolderRemove(const GWCHAR* path);
// Sets or clears the owner's write permission (Windows: the read-only
// attribute); the other permission bits stay as they are.
bool FileSetWritable(const GWCHAR* path, bool writable);
struct FolderEntry {
    std::u16string name;
    bool isFolder = false; // symbolic links followed
    // Neither a folder nor a regular file (a device, pipe or socket), links
    // followed.
    bool isOther = false;
    // A symbolic link (Windows: a reparse point) in the folder itself.
    bool isLink = false;
    // A link that leads to nothing: no status can be had through it.
    bool isBroken = false;
};
// The entries of a folder, "." and ".." left out, in the system's order.
bool FolderList(const GWCHAR* folder, std::vector<FolderEntry>* entries);
// The same one entry at a time: the enumeration stays open between the
// calls and is closed by FolderReadClose. Null when the folder cannot be
// read (errno says why).
struct FolderReader;
FolderReader* FolderReadOpen(const GWCHAR* folder);
// The next entry into *entry (its name's storage is reused); false at the
// end (errno 0) or when reading fails (errno set).
bool FolderReadNext(FolderReader* reader, FolderEntry* entry);
// 0; -1 with errno EBADF for null.
int FolderReadClose(FolderReader* reader);
// Removes everything inside the folder, which stays (empty). Links are
// removed themselves, never what they lead to, and the folder itself must
// not be a link. POSIX works on folder descriptors (openat, unlinkat,
// O_NOFOLLOW), so a subfolder swapped for a link meanwhile is not entered
// and names resolve in the folder being emptied; neither side changes the
// current folder. False, with errno of the first failure, when something
// could not be removed; the rest is removed all the same.
bool FolderRemoveContents(const GWCHAR* folder);

// ---- time -------------------------------------------------------------------
// Monotonic milliseconds since the library started in this process.
int64_t MonotonicMs();
// Wall-clock seconds since 1970-01-01 00:00 UTC.
int64_t WallSeconds();
// The same clock in milliseconds (the trace prefixes show them).
int64_t WallMilliseconds();
struct LocalTime {
    int year = 0;    // e.g. 2024
    int month = 0;   // 1 to 12
    int day = 0;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    int second = 0;  // 0 to 60
    int weekday = 0; // 0 Sunday to 6 Saturday
    int yearDay = 0; // 0 to 365
    bool daylightSaving = false;
};
// The local time of a wall-clock value; false when it cannot be had.
bool LocalTimeOf(int64_t seconds, LocalTime* out);

// ---- child process ----------------------------------------------------------
enum : unsigned {
    ChildHidden = 0x1,      // no window (POSIX: nothing)
    ChildNewGroup = 0x2,    // a process group of its own
    ChildBelowNormal = 0x4, // below-normal priority (POSIX: nice 5)
    // The child and every process it starts end when this process is
    // stopped. POSIX: the child leads a process group of its own, which is
    // killed when SIGINT, SIGTERM or SIGHUP reaches this process (unless the
    // program ignores or handles that signal itself); then the signal takes
    // its default course. Windows: the child runs in a job object that ends
    // its processes on Ctrl-C, Ctrl-Break or the console closing, and
    // whenever this process ends, however it ends. POSIX forgets the group
    // once the child has been waited for (its id may then be reused).
    ChildEndOnInterrupt = 0x8
};
struct ChildProcess;
// Starts a program from a Windows command line (as CreateProcessW takes it:
// "\"path\" \"arg\" "), with its standard output and standard error on one
// pipe and its standard input from the null device. Only the child holds
// the pipe's write end, so the pipe ends when the child and whatever it
// handed it to have closed it. Give the program's full path: POSIX does
// not search PATH. POSIX splits the line by the CommandLineToArgvW rules and
// turns the program path into the system's form; a file that is not
// executable, or that exec refuses as no binary, runs as
// "/bin/sh path args...". Null when the program cannot be started (errno
// says why); a line that names no program (empty, blank first, or an empty
// quoted name: "\"\" ") gives EINVAL on both systems.
ChildProcess* ChildStart(const GWCHAR* commandLine, unsigned options);
// Reads the next chunk of output, waiting for it: the bytes read, 0 at the
// end. Once the child has exited, what is already in the pipe is returned
// and then the end is reported, even while a process the child left behind
// still holds the pipe open. An error ends reading too.
size_t ChildRead(ChildProcess* child, void* buffer, size_t n);
// How a running child is asked to stop: as by Ctrl-C (POSIX SIGINT;
// Windows Ctrl-Break to its process group, which needs a child started with
// ChildNewGroup on this console), at once (POSIX SIGTERM; Windows
// TerminateProcess with exit code 1), or killed without any chance to clean
// up (POSIX SIGKILL; Windows as Terminate).
enum class StopRequest { Interrupt, Terminate, Kill };
// False when the request cannot be delivered or the child was waited for.
bool ChildSignal(ChildProcess* child, StopRequest how);
// Waits for the child to exit and gives its exit code (POSIX: a child
// ended by signal N gives 128 + N). False when it cannot be waited for.
bool ChildWait(ChildProcess* child, int* exitCode);
// Releases the pipe and the child's handle; a child still running goes on
// (POSIX: a later ChildStart or ChildClose reaps it once it has ended).
void ChildClose(ChildProcess* child);

// ---- thread-local slots -----------------------------------------------------
// One pointer per thread, null in each thread until it sets one. When a
// thread that holds a value ends, the slot's cleanup is called with that
// value on that thread, before the thread is gone (POSIX: not for the main
// thread, whose end is the process's). Slots live as long as the process.
struct ThreadSlot;
typedef void (*ThreadSlotCleanup)(void* value);
// Null when the system has no slot left.
ThreadSlot* ThreadSlotCreate(ThreadSlotCleanup cleanup);
void* ThreadSlotGet(ThreadSlot* slot);
// False when the value cannot be stored.
bool ThreadSlotSet(ThreadSlot* slot, void* value);

// ---- numbered thread-local values ---------------------------------------------
// The system's own numbered values (TlsAlloc; a pthread key) with no cleanup
// at a thread's end: null in each thread until it stores one. An index is
// -1 when the system has none left; every operation answers -1 (or any
// other negative index) with false or null.
int ThreadIndexCreate();
bool ThreadIndexFree(int index);
void* ThreadIndexGet(int index);
bool ThreadIndexSet(int index, void* value);
// ---- locks and waits --------------------------------------------------------
// Waitable objects with the kernel's semantics: a recursive mutex owned by a
// thread, a semaphore with a maximum count, an auto-reset event. A named
// object is shared by every process of the user that creates or opens the
// name, and lives while any of them holds it: when the last holder closes
// it, or ends however it ends, the name is free again and a later create
// makes a fresh object (nothing of a crashed holder's state is left).
// Windows: the kernel objects of the session's namespace (a "Global\" or
// "Local\" prefix chooses one). POSIX: records of our own; a named one lives
// in a shared-memory file of the user's own (created 0600 and refused when
// another user owns it), and its holders are counted by the system's file
// locks, which a process that ends drops. As on Windows, one name is one
// object: a name taken by one kind fails for the others. An empty name is
// no name (the object is private to the process); a name longer than 260
// units fails.
// Handles are used in place; closing one that a thread still waits on is
// not allowed.
struct SyncObject;
enum class WaitResult {
    Signalled, // acquired, or the event was set
    TimedOut,
    // The mutex's owner ended while holding it: the caller owns it now.
    Abandoned,
    Failed
};
// A wait without limit; every other time, also one past 32 bits, is waited
// in full.
constexpr uint64_t WaitForever = 0xFFFFFFFFu;
// The object, created or (a named one that exists) opened; *existed (when
// given) tells which. Null when the system refuses (errno says why on POSIX).
SyncObject* MutexCreate(const GWCHAR* name, bool* existed);
// False when the calling thread does not own the mutex.
bool MutexRelease(SyncObject* mutex);
// initial and maximum apply to a new semaphore only; 0 < maximum and
// 0 <= initial <= maximum, else null.
SyncObject* SemaphoreCreate(const GWCHAR* name, int32_t initial, int32_t maximum, bool* existed);
// An existing named semaphore, or null. Windows: a handle that child
// processes inherit when asked; POSIX has no such handles.
SyncObject* SemaphoreOpen(const GWCHAR* name, bool inheritable);
// Adds count (> 0) to the semaphore; false, releasing nothing, when the
// count would pass the maximum.
bool SemaphoreRelease(SyncObject* semaphore, int32_t count);
// A new auto-reset event is non-signalled.
SyncObject* EventCreate(const GWCHAR* name, bool* existed);
// Setting a signalled event changes nothing: one waiter is released per
// signalled state.
bool EventSet(SyncObject* event);
// Waits for the object: a mutex is then owned by the calling thread (again,
// when it owned it already), a semaphore's count is one less, an event is
// reset.
WaitResult SyncWait(SyncObject* object, uint64_t milliseconds);
// False when the system refuses (null is refused).
bool SyncClose(SyncObject* object);

// ---- shared memory ----------------------------------------------------------
// A named area of memory shared by every process of the user that creates
// or opens the name. Like the named locks, an area lives while any of its
// holders keeps a handle of it: when the last one closes it, or ends however
// it ends, the name is free again, and a later create makes a new area
// (nothing a crashed holder left is seen). Windows: a page-file-backed file
// mapping of the session's namespace. POSIX: a shared-memory file of the
// user's own (created 0600, refused when another user owns it) whose holders
// are counted by file locks as the named locks' records are; a file that
// every holder left without closing (they crashed) is a stale name, which a
// create or open removes.
// A name is at most 260 units (ENAMETOOLONG); an empty one fails (EINVAL).
struct SharedArea;
// A new area of size (> 0) bytes, all zero. Null with EEXIST when an area of
// that name exists, whoever holds it.
SharedArea* SharedMemoryCreate(const GWCHAR* name, uint64_t size);
// An existing area; null with ENOENT when there is none.
SharedArea* SharedMemoryOpen(const GWCHAR* name);
// Maps the whole area, read-write or read-only; *size (when given) gets the
// bytes of the view that may be used: the area's size (Windows: the view's,
// in whole pages, at least the area's size). Null when it cannot be mapped.
void* SharedMemoryMap(SharedArea* area, bool writable, uint64_t* size);
// Writes length bytes of a view from at back to the area's storage.
bool SharedMemoryFlush(void* at, uint64_t length);
// Unmaps a view SharedMemoryMap gave, with the size it gave.
bool SharedMemoryUnmap(void* view, uint64_t size);
// Releases the handle; a view of it stays valid until it is unmapped, but no
// longer counts as a holder. False for null.
bool SharedMemoryClose(SharedArea* area);

// ---- threads ----------------------------------------------------------------
// A thread's handle stays waitable after the thread has ended, until it is
// closed (POSIX: a record of our own, since a join consumes the thread).
struct ThreadHandle;
typedef uint32_t (*ThreadMain)(void* argument);
// Starts a thread that runs main(argument). stackSize 0 takes the platform's
// default; POSIX rounds a smaller size up to 64 KiB (the least stack a
// Windows thread reserves) and to whole pages. *id gets the thread's id
// (when given). Null when the thread cannot be made.
ThreadHandle* ThreadStart(ThreadMain main, void* argument, uint64_t stackSize, uint32_t* id);
// Signalled once the thread has ended and its thread-local slot cleanups
// have run. A thread's own handle, and the caller's pseudo-handle, fail.
WaitResult ThreadWait(ThreadHandle* thread, uint64_t milliseconds);
// Releases the handle; the thread runs on. The pseudo-handle is never
// closed (this does nothing for it).
void ThreadClose(ThreadHandle* thread);
// A handle that stands for whichever thread uses it (GetCurrentThread).
ThreadHandle* ThreadOfCaller();
// Windows thread priorities -2 (lowest) to 2 (highest), relative to the
// process. POSIX: the thread's nice value, 5 steps per level from the
// process's own; raising it needs a privilege the process may lack, and
// then the answer is false and nothing changed.
bool ThreadSetPriority(ThreadHandle* thread, int priority);
// Affinity masks of processors 0 to 63.
bool ProcessAffinity(uint64_t* mask);
bool ThreadSetAffinity(ThreadHandle* thread, uint64_t mask);
// The calling thread's id (POSIX: the system's thread id, unique among the
// system's threads while it runs).
uint32_t CurrentThreadId();
uint32_t CurrentProcessId();
// Whether a process of that id is running (POSIX: one that ended and was
// not yet waited for has ended). A process of another user whose existence
// the system admits counts as running. False for 0.
bool ProcessRunning(uint32_t processId);
// The processor the calling thread runs on; -1 unknown.
int CurrentProcessor();
// The number of processors; -1 unknown.
int ProcessorCount();
void SleepMs(uint64_t milliseconds);

// ---- dynamic libraries ------------------------------------------------------
// A loaded module as the system names it (an HMODULE; what dlopen gives);
// null for none.
typedef void* LibraryHandle;
// Loads the library at an absolute path. Windows: LoadLibraryExW with
// LOAD_WITH_ALTERED_SEARCH_PATH, so that what the library needs is looked
// for beside it first; POSIX: dlopen, its symbols bound at once and kept to
// itself. Null when it cannot be loaded (also for a null or empty path).
LibraryHandle LibraryLoad(const GWCHAR* path);
// The running executable's own module, whose exports LibrarySymbol finds.
// It is there for the whole run and is never closed.
LibraryHandle LibraryOfProgram();
// The address of what the module exports under the name; null when it
// exports no such name, and for a null module or name.
void* LibrarySymbol(LibraryHandle library, const char* name);
// An already loaded module by its name or path, without taking a
// reference (Windows: GetModuleHandleExW, the count unchanged; POSIX:
// dlopen without loading, its reference given back at once); null for a
// null or empty name and for a module that is not loaded.
LibraryHandle LibraryFindLoaded(const GWCHAR* name);
// The test seam of LibraryLoad: while a hook is set, LibraryLoad hands the
// path to it and gives its answer, the system untouched. Null restores the
// system's load. Returns the hook it replaces.
typedef LibraryHandle (*LibraryLoadHook)(const GWCHAR* path);
LibraryLoadHook SetLibraryLoadHook(LibraryLoadHook hook);
// Releases a module that LibraryLoad gave; false for null, or when the
// system refuses.
bool LibraryClose(LibraryHandle library);
// The system's text for the calling thread's last failed load, look-up or
// release above; false, with an empty text, when there has been none or the
// system has no text for it.
bool LibraryErrorText(std::u16string* text);

// ---- memory -----------------------------------------------------------------
// Whether n bytes at p can be read, tested without a fault (IsBadReadPtr;
// n = 0 is readable).
bool MemoryReadable(const void* p, size_t n);

} // namespace os
} // namespace duvuro

#endif
