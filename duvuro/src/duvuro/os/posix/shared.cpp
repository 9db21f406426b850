// Named shared-memory areas: a shared-memory file of the user's own per
// name (posix_named.h), its holders counted by file locks. The file's first
// page is a record of its own (the name, the area's size); the area is the
// rest, mapped from the second page on, so that the caller's bytes start on
// a page of their own and the record is never in their reach.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_named.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

struct SharedArea {
    int fd;
    std::string file;
    uint64_t size;   // the area's bytes
    uint64_t offset; // where they start in the file
};

namespace {

using detail::kHolderByte;
using detail::LockByte;

const uint32_t kMagic = 0x44475341; // "DGSA": an area made whole

// The file's first page, written once the area is made.
struct AreaRecord {
    uint32_t magic;
    uint32_t nameLength;
    uint64_t size;
    uint64_t offset;
    char name[detail::kLongestNameBytes];
};

uint64_t PageSize()
{
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? uint64_t(page) : 4096;
}

bool NameOf(const GWCHAR* name, std::string* text)
{
    if (!name || !*name) {
        errno = EINVAL;
        return false;
    }
    size_t units;
    if (!detail::NameLength(name, &units))
        return false;
    *text = detail::ToUtf8(name, units);
    return true;
}

bool ReadRecord(int fd, AreaRecord* record)
{
    ssize_t n;
    do
        n = pread(fd, record, sizeof *record, 0);
    while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof *record);
}

bool WriteRecord(int fd, const AreaRecord& record)
{
    ssize_t n;
    do
        n = pwrite(fd, &record, sizeof record, 0);
    while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof record);
}

enum class Reach { Create, Open };

SharedArea* ReachArea(const GWCHAR* name, Reach reach, uint64_t size)
{
    std::string text;
    if (!NameOf(name, &text))
        return nullptr;
    const uint64_t offset = PageSize();
    if (reach == Reach::Create && (size == 0 || size > uint64_t(INT64_MAX) - offset)) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string file = detail::FileOfName("m", text);
    // Each pass either reaches the area or finds that its name was removed
    // meanwhile (or removes a stale one itself); a few passes settle any
    // race of creators, openers and closers.
    for (int attempt = 0; attempt < 64; ++attempt) {
        detail::GatedOpen pass;
        const detail::GatedOpen::Outcome outcome = pass.Begin(file, reach == Reach::Create);
        if (outcome == detail::GatedOpen::Failed)
            return nullptr;
        if (outcome == detail::GatedOpen::Removed)
            continue;
        const int fd = pass.Fd();
        const struct stat& st = pass.Stat();
        AreaRecord record;
        if (LockByte(fd, F_WRLCK, kHolderByte, false)) {
            // No one holds it. A file with content was left by holders that
            // ended without closing: its name goes, and the next pass makes
            // a new file (a view some process kept never sees the new area).
            // An empty one is new: no creator has made it yet (a creator
            // makes it whole under the gate).
            if (st.st_size != 0 || reach == Reach::Open) {
                shm_unlink(file.c_str());
                if (reach == Reach::Open) {
                    errno = ENOENT;
                    return nullptr;
                }
                continue;
            }
            std::memset(&record, 0, sizeof record);
            record.magic = kMagic;
            record.nameLength = uint32_t(text.size());
            record.size = size;
            record.offset = offset;
            std::memcpy(record.name, text.data(), text.size());
            if (fchmod(fd, 0600) != 0 || ftruncate(fd, off_t(offset + size)) != 0 || !WriteRecord(fd, record) ||
                !LockByte(fd, F_RDLCK, kHolderByte, false)) {
                shm_unlink(file.c_str());
                return nullptr;
            }
        } else {
            if (reach == Reach::Create) {
                errno = EEXIST;
                return nullptr;
            }
            if (!LockByte(fd, F_RDLCK, kHolderByte, false))
                return nullptr;
            // What the file says is checked against what it is: another
            // name sharing the hash, or a record that disagrees with the
            // file's size, is no area of this name.
            if (!ReadRecord(fd, &record) || record.magic != kMagic || record.nameLength != text.size() ||
                std::memcmp(record.name, text.data(), text.size()) != 0 || record.offset != offset ||
                uint64_t(st.st_size) < offset || record.size == 0 || record.size > uint64_t(st.st_size) - offset) {
                errno = ENOENT;
                return nullptr;
            }
        }
        SharedArea* area = new (std::nothrow) SharedArea{fd, file, record.size, record.offset};
        if (!area) {
            errno = ENOMEM;
            return nullptr;
        }
        pass.Keep(); // the handle's from here on
        return area;
    }
    errno = EAGAIN;
    return nullptr;
}

} // namespace

SharedArea* SharedMemoryCreate(const GWCHAR* name, uint64_t size) { return ReachArea(name, Reach::Create, size); }

SharedArea* SharedMemoryOpen(const GWCHAR* name) { return ReachArea(name, Reach::Open, 0); }

void* SharedMemoryMap(SharedArea* area, bool writable, uint64_t* size)
{
    if (!area) {
        errno = EINVAL;
        return nullptr;
    }
    void* view = mmap(nullptr, size_t(area->size), PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, area->fd,
                      off_t(area->offset));
    if (view == MAP_FAILED)
        return nullptr;
    if (size)
        *size = area->size;
    return view;
}

bool SharedMemoryFlush(void* at, uint64_t length)
{
    if (!at)
        return false;
    if (length == 0)
        return true;
    // msync takes whole pages.
    const uintptr_t page = uintptr_t(PageSize());
    const uintptr_t start = reinterpret_cast<uintptr_t>(at) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(at) + uintptr_t(length);
    return msync(reinterpret_cast<void*>(start), size_t(end - start), MS_SYNC) == 0;
}

bool SharedMemoryUnmap(void* view, uint64_t size) { return view && munmap(view, size_t(size)) == 0; }

bool SharedMemoryClose(SharedArea* area)
{
    if (!area) {
        errno = EINVAL;
        return false;
    }
    detail::ReleaseHolder(area->fd, area->file);
    delete area;
    return true;
}

} // namespace os
} // namespace duvuro
