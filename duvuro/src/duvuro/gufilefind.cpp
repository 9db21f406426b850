// GuFileFind and the folder reader under it.
#include "duvuro/gufilefind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "duvuro/detail/gutext.h"
#include "duvuro/gumem.h"
#include "duvuro/gupath.h"
#include "duvuro/gustringfilename.h"
#include "duvuro/gustrutl.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

struct GuDirHandle {
    os::FolderReader* reader = nullptr;
    os::FolderEntry current;
};

namespace {

using duvuro::detail::IsPathSeparator;

// The entry array starts with this many slots and doubles when full, so a
// folder of n entries costs log n reallocations.
constexpr size_t kFirstEntrySlots = 10;
// From this many entries a folder is sorted by radix rather than by
// comparisons (below it, clearing the digit counts costs more than it saves).
constexpr size_t kRadixSortFrom = 4096;

GuDirEntry* NewEntry(const os::FolderEntry& from)
{
    const size_t units = from.name.size() + 1;
    void* block = GuMemAlloc(sizeof(GuDirEntry) + units * sizeof(GWCHAR));
    if (!block)
        return nullptr;
    GuDirEntry* entry = static_cast<GuDirEntry*>(block);
    GWCHAR* name = reinterpret_cast<GWCHAR*>(entry + 1);
    std::memcpy(name, from.name.c_str(), units * sizeof(GWCHAR));
    entry->name = name;
    entry->isFolder = from.isFolder;
    entry->isOther = from.isOther;
    entry->isLink = from.isLink;
    entry->isBroken = from.isBroken;
    return entry;
}

void FreeEntries(GuDirEntry** entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        GuMemFree(entries[i]);
    GuMemFree(entries);
}

// Code-unit order without a call per comparison: the sort runs over keys
// that hold the eight units after the prefix all names share, next to the
// entry, so most comparisons touch neither the entries nor a function
// pointer; equal keys fall back to the names.
void SortByName(GuDirEntry** list, size_t count)
{
    if (count < 2)
        return;
    size_t prefix = std::char_traits<GWCHAR>::length(list[0]->name);
    for (size_t i = 1; i < count && prefix > 0; ++i) {
        const GWCHAR* a = list[0]->name;
        const GWCHAR* b = list[i]->name;
        size_t k = 0;
        while (k < prefix && a[k] == b[k])
            ++k;
        prefix = k;
    }
    struct Keyed {
        uint64_t high, low; // units 0-3 and 4-7 after the prefix, 0 past the end
        GuDirEntry* entry;
    };
    std::vector<Keyed> keyed(count);
    for (size_t i = 0; i < count; ++i) {
        const GWCHAR* p = list[i]->name + prefix;
        uint64_t key[2] = {0, 0};
        bool ended = false;
        for (int k = 0; k < 8; ++k) {
            const uint16_t unit = ended ? 0 : uint16_t(p[k]);
            ended = ended || unit == 0;
            key[k / 4] = (key[k / 4] << 16) | unit;
        }
        keyed[i] = {key[0], key[1], list[i]};
    }
    auto byName = [](const Keyed& a, const Keyed& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        return GuFileFindCompareNames(a.entry, b.entry) < 0;
    };
    if (count < kRadixSortFrom) {
        std::sort(keyed.begin(), keyed.end(), byName);
    } else {
        // A large folder: a stable radix sort on the keys, 16 bits a pass
        // from the lowest (a pass whose digit is the same for all is passed
        // over), then the names of each run of equal keys.
        std::vector<Keyed> other(count);
        std::vector<uint32_t> slots(size_t(1) << 16);
        for (int pass = 0; pass < 8; ++pass) {
            const bool lowWord = pass < 4;
            const int shift = (pass % 4) * 16;
            auto digit = [&](const Keyed& k) { return size_t(((lowWord ? k.low : k.high) >> shift) & 0xFFFF); };
            std::fill(slots.begin(), slots.end(), 0u);
            for (const Keyed& k : keyed)
                ++slots[digit(k)];
            if (slots[digit(keyed[0])] == count)
                continue;
            uint32_t sum = 0;
            for (uint32_t& slot : slots) {
                const uint32_t n = slot;
                slot = sum;
                sum += n;
            }
            for (const Keyed& k : keyed)
                other[slots[digit(k)]++] = k;
            keyed.swap(other);
        }
        for (size_t i = 0; i < count;) {
            size_t j = i + 1;
            while (j < count && keyed[j].high == keyed[i].high && keyed[j].low == keyed[i].low)
                ++j;
            if (j - i > 1)
                std::sort(keyed.begin() + ptrdiff_t(i), keyed.begin() + ptrdiff_t(j), byName);
            i = j;
        }
    }
    for (size_t i = 0; i < count; ++i)
        list[i] = keyed[i].entry;
}

// The entries of one folder, sorted by name; none when it cannot be read.
// The searches read the folder as GuScanDir does, in the same order, but
// keep the names in one block instead of one allocation per entry.
struct SortedFolder {
    std::vector<GWCHAR> names;
    std::vector<GuDirEntry> records;
    std::vector<GuDirEntry*> order;
    GuDirEntry** entries = nullptr;
    int count = 0;

    explicit SortedFolder(const GWCHAR* folder)
    {
        os::FolderReader* reader = folder && *folder ? os::FolderReadOpen(folder) : nullptr;
        if (!reader)
            return;
        os::FolderEntry e;
        std::vector<size_t> offsets;
        while (os::FolderReadNext(reader, &e)) {
            offsets.push_back(names.size());
            names.insert(names.end(), e.name.begin(), e.name.end());
            names.push_back(0);
            records.push_back({nullptr, e.isFolder, e.isOther, e.isLink, e.isBroken});
        }
        os::FolderReadClose(reader);
        order.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].name = names.data() + offsets[i];
            order[i] = &records[i];
        }
        SortByName(order.data(), order.size());
        entries = order.data();
        count = int(order.size());
    }
    SortedFolder(const SortedFolder&) = delete;
    SortedFolder& operator=(const SortedFolder&) = delete;
};

bool KindFits(const GuDirEntry* e, GuFileFind::Option kind)
{
    if (e->isBroken)
        return false; // no status can be had through it
    switch (kind) {
    case GuFileFind::Files:
        return !e->isFolder && !e->isOther;
    case GuFileFind::Folders:
        return e->isFolder;
    default:
        return true;
    }
}

// The entry's full path: the folder text and the name joined as they are,
// since a POSIX name may hold ':' or '\', which splitting would take for a
// drive or a folder.
void SetPath(GuString& path, const GuString& folder, const GuDirEntry* e)
{
    const size_t head = size_t(folder.GetLength());
    const size_t name = std::char_traits<GWCHAR>::length(e->name);
    const size_t length = head + name + (e->isFolder ? 1 : 0);
    GWCHAR* out = path.GetBufferSetLength(length);
    if (!out)
        return;
    std::memcpy(out, static_cast<const GWCHAR*>(folder), head * sizeof(GWCHAR));
    std::memcpy(out + head, e->name, name * sizeof(GWCHAR));
    if (e->isFolder)
        out[length - 1] = u'\\';
    path.ReleaseBuffer(length);
}

GuString EntryPath(const GuString& folder, const GuDirEntry* e)
{
    GuString path;
    SetPath(path, folder, e);
    return path;
}

// Moves paths into an object array: its pointer array is sized once.
void MoveInto(std::vector<GuString>& paths, GuObjectArrayTempl<GuString>& array)
{
    array.RemoveAll();
    if (paths.empty() || !array.SetSize(paths.size()))
        return;
    for (size_t i = 0; i < array.GetSize(); ++i)
        array[i].Swap(paths[i]);
}

} // namespace

// ---- the reader ------------------------------------------------------------------------------------------

extern "C" int GuScanDir(const GWCHAR* folder, GuDirEntry*** entries, GuScanDirFilter filter, GuScanDirCompare compare)
{
    if (!folder || !*folder || !entries) {
        errno = EINVAL;
        return -1;
    }
    GuDirHandle* handle = new (std::nothrow) GuDirHandle;
    if (!handle) {
        errno = ENOMEM;
        return -1;
    }
    handle->reader = os::FolderReadOpen(folder);
    if (!handle->reader) {
        const int e = errno;
        delete handle;
        errno = e;
        return -1;
    }
    GuDirEntry** list = nullptr;
    size_t count = 0, slots = 0;
    while (os::FolderReadNext(handle->reader, &handle->current)) {
        GuDirEntry* entry = NewEntry(handle->current);
        if (entry && filter && filter(entry) != 1) {
            GuMemFree(entry);
            continue;
        }
        if (entry && count == slots) {
            const size_t more = slots ? slots * 2 : kFirstEntrySlots;
            void* grown = GuMemRealloc(list, more * sizeof(GuDirEntry*));
            if (grown) {
                list = static_cast<GuDirEntry**>(grown);
                slots = more;
            } else {
                GuMemFree(entry);
                entry = nullptr;
            }
        }
        if (!entry) {
            GuCloseDir(handle);
            FreeEntries(list, count);
            errno = ENOMEM;
            return -1;
        }
        list[count++] = entry;
    }
    GuCloseDir(handle);
    if (compare == GuFileFindCompareNames)
        SortByName(list, count);
    else if (compare && count > 1)
        std::sort(list, list + count,
                  [compare](const GuDirEntry* a, const GuDirEntry* b) { return compare(a, b) < 0; });
    *entries = list;
    return int(count);
}

extern "C" int GuCloseDir(GuDirHandle* handle)
{
    if (!handle) {
        errno = EBADF;
        return -1;
    }
    const int result = handle->reader ? os::FolderReadClose(handle->reader) : 0;
    delete handle;
    return result;
}

extern "C" int GuFileFindCompareNames(const GuDirEntry* a, const GuDirEntry* b)
{
    const GWCHAR* x = a->name;
    const GWCHAR* y = b->name;
    for (;; ++x, ++y) {
        if (*x != *y)
            return uint16_t(*x) < uint16_t(*y) ? -1 : 1;
        if (!*x)
            return 0;
    }
}

// ---- searches -----------------------------------------------------------------------------------------------

bool GuFileFind::FindFirstFileNameEx(const GWCHAR* pattern, GuString& name, Option kind)
{
    FindCloseName();
    GuStringFileName text(pattern ? pattern : u"");
    text.Normalize();
    GuString folder = text.GetPathName();
    if (folder.IsEmpty()) {
        GuStringFileName current;
        if (!current.InitWithCurrentDirectory())
            return false;
        folder = current.GetString();
    }
    const GuString filter = text.GetFileName();
    SortedFolder read(folder);
    // The entries taken are marked first, so that the list is sized once.
    std::vector<const GuDirEntry*> taken;
    taken.reserve(read.count > 0 ? size_t(read.count) : 0);
    for (int i = 0; i < read.count; ++i) {
        const GuDirEntry* e = read.entries[i];
        // The filter is matched against the name alone: against the full
        // path, '*b*' would take everything below a folder named with a b.
        if (KindFits(e, kind) && GuStringMatchStringiW(filter, e->name))
            taken.push_back(e);
    }
    if (taken.empty() || !SetSize(taken.size())) {
        RemoveAll();
        return false;
    }
    for (size_t i = 0; i < taken.size(); ++i)
        SetPath(GetAt(i), folder, taken[i]);
    m_nCursor = 0;
    name = GetAt(0);
    return true;
}

bool GuFileFind::FindNextFileName(GuString& name)
{
    if (IsEmpty() || size_t(m_nCursor) >= GetSize())
        return false;
    ++m_nCursor;
    if (size_t(m_nCursor) >= GetSize())
        return false;
    name = GetAt(size_t(m_nCursor));
    return true;
}

void GuFileFind::FindCloseName()
{
    RemoveAll();
    m_nCursor = 0;
}

int GuFileFind::GetAllFiles(const GWCHAR* pattern, bool recursive, GuObjectArrayTempl<GuString>& files)
{
    if (!pattern)
        return -1;
    std::u16string text(pattern);
    if (text.size() >= size_t(GU_MAX_PATH))
        return -1;
    GWCHAR folderText[GU_MAX_PATH];
    std::copy(text.c_str(), text.c_str() + text.size() + 1, folderText);
    GuPathRemoveFileSpecW(folderText);
    GuString folder(folderText);
    if (folder.GetLength() <= 1)
        return -1;
    if (!IsPathSeparator(folder.GetAt(folder.GetLength() - 1)))
        folder += u'\\';
    const GWCHAR* filter = GuPathFindFileNameW(pattern);
    std::vector<GuString> found;
    ScanDirectory(folder, filter, recursive, found);
    MoveInto(found, files);
    return int(files.GetSize());
}

void GuFileFind::ScanDirectory(const GuString& folder, const GWCHAR* filter, bool recursive,
                               std::vector<GuString>& files)
{
    // Each folder is read once: its files are taken, then its subfolders
    // walked in order, which gives the folder's files before those below it.
    SortedFolder read(folder);
    for (int i = 0; i < read.count; ++i) {
        const GuDirEntry* e = read.entries[i];
        if (KindFits(e, Files) && GuStringMatchStringiW(filter, e->name))
            files.push_back(EntryPath(folder, e));
    }
    if (!recursive)
        return;
    for (int i = 0; i < read.count; ++i) {
        const GuDirEntry* e = read.entries[i];
        if (e->isFolder && !e->isLink && !e->isBroken)
            ScanDirectory(EntryPath(folder, e), filter, true, files);
    }
}
