// Mutexes, semaphores and auto-reset events with the kernel objects'
// semantics, in one record each: a robust pthread mutex for a mutex (so
// that an owner's end shows as abandonment), with its owner and depth kept
// beside it (so that it is taken again by its owner, and a release by any
// other thread is refused before the system sees it); a futex word for a
// semaphore's count and an event's signalled state (so that nothing a
// process killed mid-call leaves behind can block the others).
//
// A named object's record is a shared-memory file "/duvuro-<uid>-<hash of
// the name>" that holds the name itself (a hash can collide). Its holders
// are counted by open-file-description locks on the file, which the system
// drops when a holder closes it or ends however it ends:
//   byte 0, the holder byte: every holder keeps a read lock on it;
//   byte 1, the gate: opening and closing run under its write lock.
// Under the gate, a write lock on the holder byte succeeds only when no one
// else holds the object (a process that ended holds nothing any more): an opener then makes the record anew (whatever a
// crashed creator left in it), a closer removes the name.
// A process maps each named record once, however many handles it holds, so
// that a mutex is one address for its threads.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_named.h"
#include "duvuro/os/posix/posix_utf8.h"
#include "duvuro/os/posix/posix_wait.h"

namespace duvuro {
namespace os {

namespace {

enum class Kind : uint32_t { Mutex = 1, Semaphore = 2, Event = 3 };

const uint32_t kMagic = 0x44475331; // "DGS1": a made record of this layout
const size_t kNameBytes = detail::kLongestNameBytes;

struct Record {
    uint32_t magic;
    uint32_t kind;
    int32_t maximum; // semaphore
    uint32_t word;   // semaphore: the count; event: 1 while signalled
    pthread_mutex_t mutex;
    uint32_t owner; // mutex: the owning thread's system id, 0 for none
    uint32_t depth; // mutex: how often its owner holds it (the owner's alone)
    uint32_t nameLength;
    char name[kNameBytes];
};

} // namespace

struct SyncObject {
    Kind kind;
    bool shared;
    Record* record;
    int fd;           // the named record's file; -1 for a private one
    std::string file; // its shared-memory name
};

namespace {

using detail::Deadline;

// ---- records ------------------------------------------------------------------

bool InitMutex(pthread_mutex_t* mutex, bool shared)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_setpshared(&attr, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE) == 0 &&
              pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

bool InitRecord(Record* r, Kind kind, int32_t initial, int32_t maximum, const std::string& name, bool shared)
{
    r->kind = uint32_t(kind);
    r->maximum = maximum;
    r->word = kind == Kind::Semaphore ? uint32_t(initial) : 0;
    r->owner = 0;
    r->depth = 0;
    r->nameLength = uint32_t(name.size());
    std::memcpy(r->name, name.data(), name.size());
    if (kind == Kind::Mutex && !InitMutex(&r->mutex, shared))
        return false;
    __atomic_store_n(&r->magic, kMagic, __ATOMIC_RELEASE);
    return true;
}

bool SameObject(const Record* r, Kind kind, const std::string& name)
{
    return __atomic_load_n(&r->magic, __ATOMIC_ACQUIRE) == kMagic && r->kind == uint32_t(kind) &&
           r->nameLength == name.size() && std::memcmp(r->name, name.data(), name.size()) == 0;
}

// ---- named records ------------------------------------------------------------

using detail::FileOfName;
using detail::GatedOpen;
using detail::kHolderByte;
using detail::LockByte;

// The process's mappings of named records, one per file.
struct Mapping {
    dev_t device;
    ino_t inode;
    Record* record;
    int handles;
};

std::mutex& MappingsLock()
{
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

std::vector<Mapping>& Mappings()
{
    static std::vector<Mapping>* const mappings = new std::vector<Mapping>;
    return *mappings;
}

// The record of an open file, mapped when this process has no handle of it
// yet. A file this process holds open cannot be another file meanwhile.
Record* MapRecord(int fd, const struct stat& st)
{
    std::lock_guard<std::mutex> hold(MappingsLock());
    for (Mapping& m : Mappings())
        if (m.device == st.st_dev && m.inode == st.st_ino) {
            ++m.handles;
            return m.record;
        }
    void* p = mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return nullptr;
    Record* record = static_cast<Record*>(p);
    Mappings().push_back(Mapping{st.st_dev, st.st_ino, record, 1});
    return record;
}

void UnmapRecord(Record* record)
{
    std::lock_guard<std::mutex> hold(MappingsLock());
    std::vector<Mapping>& all = Mappings();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].record == record) {
            if (--all[i].handles == 0) {
                munmap(record, sizeof(Record));
                all.erase(all.begin() + long(i));
            }
            return;
        }
}

enum class Reach { CreateOrOpen, OpenExisting };

SyncObject* OpenNamed(const GWCHAR* name, Kind kind, Reach reach, int32_t initial, int32_t maximum, bool* existed)
{
    size_t units;
    if (!detail::NameLength(name, &units))
        return nullptr;
    const std::string text = detail::ToUtf8(name, units);
    const std::string file = FileOfName("", text);
    // Each pass either reaches the object or finds that its name was
    // removed meanwhile; a few passes settle any race of openers and
    // closers.
    for (int attempt = 0; attempt < 64; ++attempt) {
        GatedOpen pass;
        const GatedOpen::Outcome outcome = pass.Begin(file, reach == Reach::CreateOrOpen);
        if (outcome == GatedOpen::Failed)
            return nullptr;
        if (outcome == GatedOpen::Removed)
            continue;
        const int fd = pass.Fd();
        struct stat& st = pass.Stat();
        Record* record = nullptr;
        bool made = false;
        if (LockByte(fd, F_WRLCK, kHolderByte, false)) {
            // No one holds it: a new name, or what a holder that ended
            // without closing left. Either way the object does not exist.
            if (reach == Reach::OpenExisting) {
                shm_unlink(file.c_str());
                errno = ENOENT;
                return nullptr;
            }
            if (fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(sizeof(Record))) != 0)
                return nullptr;
            if (fstat(fd, &st) != 0)
                return nullptr;
            record = MapRecord(fd, st);
            if (!record)
                return nullptr;
            if (!InitRecord(record, kind, initial, maximum, text, true) || !LockByte(fd, F_RDLCK, kHolderByte, false)) {
                UnmapRecord(record);
                return nullptr;
            }
            made = true;
        } else {
            if (!LockByte(fd, F_RDLCK, kHolderByte, false))
                return nullptr;
            if (st.st_size < off_t(sizeof(Record))) {
                errno = EINVAL;
                return nullptr;
            }
            record = MapRecord(fd, st);
            if (!record)
                return nullptr;
            if (!SameObject(record, kind, text)) {
                // Another kind of object holds the name (or another name
                // shares its hash).
                UnmapRecord(record);
                errno = EEXIST;
                return nullptr;
            }
        }
        SyncObject* object = new (std::nothrow) SyncObject{kind, true, record, fd, file};
        if (!object) {
            UnmapRecord(record);
            errno = ENOMEM;
            return nullptr;
        }
        pass.Keep(); // the handle's from here on
        if (existed)
            *existed = !made;
        return object;
    }
    errno = EAGAIN;
    return nullptr;
}

void CloseNamed(SyncObject* object)
{
    detail::ReleaseHolder(object->fd, object->file);
    UnmapRecord(object->record);
}

SyncObject* Make(const GWCHAR* name, Kind kind, int32_t initial, int32_t maximum, bool* existed)
{
    if (existed)
        *existed = false;
    if (name && *name)
        return OpenNamed(name, kind, Reach::CreateOrOpen, initial, maximum, existed);
    Record* record = new (std::nothrow) Record;
    if (!record) {
        errno = ENOMEM;
        return nullptr;
    }
    std::memset(record, 0, sizeof *record);
    SyncObject* object = nullptr;
    if (InitRecord(record, kind, initial, maximum, std::string(), false))
        object = new (std::nothrow) SyncObject{kind, false, record, -1, std::string()};
    if (!object) {
        delete record;
        errno = ENOMEM;
    }
    return object;
}

// ---- waits --------------------------------------------------------------------

WaitResult LockWait(pthread_mutex_t* mutex, uint64_t milliseconds)
{
    int r;
    if (milliseconds == WaitForever) {
        r = pthread_mutex_lock(mutex);
    } else if ((r = pthread_mutex_trylock(mutex)) == EBUSY && milliseconds > 0) {
        // Tried first: a free or abandoned mutex is taken without a wait
        // (and the thread sanitizer, which reads a timed wait's success
        // only, sees an abandoned one taken too).
        // The mutex's own timed wait reads the wall clock: the monotonic
        // deadline is turned into one, again after each early return.
        const Deadline deadline(milliseconds);
        do {
            const int64_t left = deadline.Unlimited() ? int64_t(3600) * 1000000000 : deadline.Left();
            struct timespec at;
            clock_gettime(CLOCK_REALTIME, &at);
            const int64_t ns = int64_t(at.tv_nsec) + left;
            at.tv_sec += time_t(ns / 1000000000);
            at.tv_nsec = long(ns % 1000000000);
            r = pthread_mutex_timedlock(mutex, &at);
        } while (r == ETIMEDOUT && !deadline.Passed());
    }
    switch (r) {
    case 0:
        return WaitResult::Signalled;
    case EOWNERDEAD:
        // The caller owns it now; marking it consistent keeps it usable,
        // as an abandoned Windows mutex stays.
        return pthread_mutex_consistent(mutex) == 0 ? WaitResult::Abandoned : WaitResult::Failed;
    case EBUSY:
    case ETIMEDOUT:
        return WaitResult::TimedOut;
    default:
        return WaitResult::Failed;
    }
}

uint32_t CallerId() { return CurrentThreadId(); }

WaitResult MutexWait(Record* r, uint64_t milliseconds)
{
    const uint32_t me = CallerId();
    // Only the owner stores its own id there, and it is cleared before the
    // mutex is given back; but an owner that ended left its id, which a
    // later thread may get again: the mutex itself confirms the ownership.
    if (__atomic_load_n(&r->owner, __ATOMIC_RELAXED) == me) {
        const int held = pthread_mutex_trylock(&r->mutex);
        if (held == EDEADLK) {
            if (r->depth == UINT32_MAX)
                return WaitResult::Failed;
            ++r->depth;
            return WaitResult::Signalled;
        }
        if (held == 0 || held == EOWNERDEAD) {
            const bool consistent = held == 0 || pthread_mutex_consistent(&r->mutex) == 0;
            if (!consistent)
                return WaitResult::Failed;
            r->depth = 1;
            return held == 0 ? WaitResult::Signalled : WaitResult::Abandoned;
        }
    }
    const WaitResult result = LockWait(&r->mutex, milliseconds);
    if (result == WaitResult::Signalled || result == WaitResult::Abandoned) {
        __atomic_store_n(&r->owner, me, __ATOMIC_RELAXED);
        r->depth = 1;
    }
    return result;
}

// Takes one unit of the word when it has one: a semaphore's count, an
// event's signalled state (whose one unit is all it has).
bool TakeUnit(uint32_t* word)
{
    uint32_t seen = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    while (seen > 0)
        if (__atomic_compare_exchange_n(word, &seen, seen - 1, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return true;
    return false;
}

WaitResult WordWait(SyncObject* object, uint64_t milliseconds)
{
    uint32_t* word = &object->record->word;
    const Deadline deadline(milliseconds);
    for (;;) {
        if (TakeUnit(word))
            return WaitResult::Signalled;
        if (deadline.Passed())
            return WaitResult::TimedOut;
        detail::WaitWhile(word, 0, object->shared, deadline);
    }
}

} // namespace

SyncObject* MutexCreate(const GWCHAR* name, bool* existed) { return Make(name, Kind::Mutex, 0, 0, existed); }

bool MutexRelease(SyncObject* mutex)
{
    if (!mutex || mutex->kind != Kind::Mutex)
        return false;
    Record* r = mutex->record;
    if (__atomic_load_n(&r->owner, __ATOMIC_RELAXED) != CallerId()) {
        errno = EPERM;
        return false;
    }
    if (--r->depth > 0)
        return true;
    __atomic_store_n(&r->owner, 0u, __ATOMIC_RELAXED);
    return pthread_mutex_unlock(&r->mutex) == 0;
}

SyncObject* SemaphoreCreate(const GWCHAR* name, int32_t initial, int32_t maximum, bool* existed)
{
    if (maximum <= 0 || initial < 0 || initial > maximum) {
        errno = EINVAL;
        return nullptr;
    }
    return Make(name, Kind::Semaphore, initial, maximum, existed);
}

SyncObject* SemaphoreOpen(const GWCHAR* name, bool inheritable)
{
    if (!name || !*name) {
        errno = ENOENT;
        return nullptr;
    }
    return OpenNamed(name, Kind::Semaphore, Reach::OpenExisting, 0, 0, nullptr);
}

bool SemaphoreRelease(SyncObject* semaphore, int32_t count)
{
    if (!semaphore || semaphore->kind != Kind::Semaphore || count <= 0) {
        errno = EINVAL;
        return false;
    }
    Record* r = semaphore->record;
    uint32_t seen = __atomic_load_n(&r->word, __ATOMIC_RELAXED);
    for (;;) {
        if (int64_t(seen) + count > r->maximum) {
            errno = EOVERFLOW;
            return false;
        }
        if (__atomic_compare_exchange_n(&r->word, &seen, seen + uint32_t(count), true, __ATOMIC_ACQ_REL,
                                        __ATOMIC_RELAXED))
            break;
    }
    detail::Wake(&r->word, count, semaphore->shared);
    return true;
}

SyncObject* EventCreate(const GWCHAR* name, bool* existed) { return Make(name, Kind::Event, 0, 0, existed); }

bool EventSet(SyncObject* event)
{
    if (!event || event->kind != Kind::Event) {
        errno = EINVAL;
        return false;
    }
    // A waiter sleeps only while it saw the event unset; setting a set
    // event has no one to wake.
    if (__atomic_exchange_n(&event->record->word, 1u, __ATOMIC_ACQ_REL) == 0)
        detail::Wake(&event->record->word, 1, event->shared);
    return true;
}

WaitResult SyncWait(SyncObject* object, uint64_t milliseconds)
{
    if (!object)
        return WaitResult::Failed;
    if (object->kind == Kind::Mutex)
        return MutexWait(object->record, milliseconds);
    return WordWait(object, milliseconds);
}

bool SyncClose(SyncObject* object)
{
    if (!object) {
        errno = EINVAL;
        return false;
    }
    if (object->fd >= 0) {
        CloseNamed(object);
    } else {
        if (object->kind == Kind::Mutex)
            pthread_mutex_destroy(&object->record->mutex);
        delete object->record;
    }
    delete object;
    return true;
}

} // namespace os
} // namespace duvuro
