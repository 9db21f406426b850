// The shared INI files (one object per path, counted) and the plain GuIni*
// functions over their handles.
#include <cstring>
#include <new>

#include "duvuro/guconv.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/guinifile.h"
#include "duvuro/gulibstate.h"
#include "duvuro/gulist.h"
#include "duvuro/guwstr.h"

namespace duvuro {
namespace detail {

// GuIniFile keeps its count and the calls that change it out of public reach and names this struct
// as a friend. The functions below go through it, so counting stays limited to the shared files
// and is not offered to ordinary users of the class.
struct IniSharedAccess {
    static unsigned int AddRef(GuIniFile* file) { return file->AddRef(); }
    static unsigned int Release(GuIniFile* file) { return file->Release(); }
    static bool IsCounted(const GuIniFile* file) { return file->m_bCounted; }
    static void ZeroCount(GuIniFile* file) { file->m_nReferences = 0; }
};

} // namespace detail
} // namespace duvuro

namespace {

typedef GuTList<GuIniFile*, GuCRTAllocator> SharedFileList;
typedef duvuro::detail::IniSharedAccess Access;

// The size includes the terminating zero, so a narrow result holds at most 4095 bytes of text.
const size_t kNarrowResultBytes = 4096;

// Created on first use, kept to process exit.
SharedFileList* SharedFiles(bool create)
{
    // With create false the result is null until a first load has made the list. Lookups and
    // closes therefore allocate nothing, but their callers must accept a null list.
    static SharedFileList* list = nullptr;
    if (!list && create)
        list = new (std::nothrow) SharedFileList;
    return list;
}

// A borrowed pointer: setting it raises no count, so it does not keep the file alive.
GuIniFile* g_defaultFile = nullptr;
char g_narrowResult[kNarrowResultBytes];

// Compares pointers only and never looks into the listed files. Null when there is no list or the
// file is not on it.
SharedFileList::Node* FindListed(const GuIniFile* file)
{
    SharedFileList* list = SharedFiles(false);
    for (SharedFileList::Node* node = list ? list->GetHead() : nullptr; node; node = node->next)
        if (node->data == file)
            return node;
    return nullptr;
}

// A linear search in opening order that returns the first match. No reference is added here;
// GuIniFileLoad does that for the file it hands out.
GuIniFile* FindByPath(const GWCHAR* path)
{
    SharedFileList* list = SharedFiles(false);
    for (SharedFileList::Node* node = list ? list->GetHead() : nullptr; node; node = node->next) {
        // A listed file can be without a name, for instance one loaded with an empty path, and its
        // null name must not reach the comparison.
        const GWCHAR* name = node->data->GetFileName();
        if (name && GuWcsICmp(name, path) == 0)
            return node->data;
    }
    return nullptr;
}

// One reference less on a listed file; when that deleted it, its entry goes
// too. The count left (0: deleted).
unsigned int ReleaseShared(GuIniFile* file, SharedFileList::Node* node)
{
    // The node has to be found before this call, because at 0 the file is deleted by Release
    // itself. Afterwards only the node is used, not the file pointer.
    const unsigned int left = Access::Release(file);
    if (left == 0 && node)
        SharedFiles(false)->RemoveNode(node);
    return left;
}

GuIniFile* FileOf(GuIniFileStr* handle) { return handle ? handle->file : nullptr; }

} // namespace

GuIniFile* GuIniFileLoad(const GWCHAR* path)
{
    if (!path)
        return nullptr;
    // An empty path skips the search, so each such load makes a new nameless file of its own. Any
    // other path shares: loading "app.ini" and then "APP.INI" gives the same object with a count
    // of 2.
    if (GuIniFile* listed = *path ? FindByPath(path) : nullptr) {
        Access::AddRef(listed);
        return listed;
    }
    // The list is obtained before the file is made, so a failure here leaves nothing to undo.
    SharedFileList* list = SharedFiles(true);
    if (!list)
        return nullptr;
    GuIniFile* file = new (std::nothrow) GuIniFile(path);
    if (!file)
        return nullptr;
    Access::AddRef(file);
    if (!list->AddTail(file)) {
        // The count was just raised to 1, so this release brings it to 0 and deletes the unlisted
        // file; a delete of its own would be one too many.
        Access::Release(file);
        return nullptr;
    }
    return file;
}

bool GuIniFileIsLoaded(const GWCHAR* path) { return path && *path && FindByPath(path) != nullptr; }

bool GuIniFileClose(GuIniFile* file)
{
    SharedFileList* list = SharedFiles(false);
    // Decided before the file argument is looked at, so after GuIniFileCloseAll a leftover pointer
    // is not followed here, and even null gives true.
    if (DuvUroIsTerminated() || !list || !list->GetHead())
        return true;
    if (!file || !Access::IsCounted(file))
        return false;
    SharedFileList::Node* node = FindListed(file);
    if (!node)
        return false;
    return ReleaseShared(file, node) == 0;
}

bool GuIniFileCloseAll()
{
    SharedFileList* list = SharedFiles(false);
    while (list && list->GetHead()) {
        // The head is read afresh in each round, not a saved next node, so the loop also takes in
        // files that were added to the list while another was being deleted.
        SharedFileList::Node* node = list->GetHead();
        GuIniFile* file = node->data;
        // Unlinked first: the destructor's save may open INI files itself.
        list->RemoveNode(node);
        if (g_defaultFile == file)
            g_defaultFile = nullptr;
        // The file is deleted directly whatever its count was, so pointers to it obtained earlier
        // must not be used after this.
        Access::ZeroCount(file);
        delete file;
    }
    return true;
}

void GuIniFileSetDefault(GuIniFile* file) { g_defaultFile = file; }

GuIniFile* GuIniFileGetDefault() { return g_defaultFile; }

// ---- handles -------------------------------------------------------------------------------------

GuIniFileStr* GuIniLoadFileW(const GWCHAR* path)
{
    if (!path)
        return nullptr;
    GuIniFileStr* handle = new (std::nothrow) GuIniFileStr;
    if (!handle)
        return nullptr;
    // Kept in the handle so that GuIniSharedFile can load the file again after its last reference
    // was dropped.
    handle->path = path;
    handle->unused = 0;
    handle->file = GuIniFileLoad(path);
    if (!handle->file) {
        delete handle;
        return nullptr;
    }
    return handle;
}

GuIniFileStr* GuIniLoadFileA(const char* path)
{
    if (!path)
        return nullptr;
    const GuString wide(path);
    return GuIniLoadFileW(wide);
}

void GuIniCloseFile(GuIniFileStr* handle)
{
    if (!handle)
        return;
    // Null when the handle already gave up its file through GuIniSharedFile; then only the handle
    // itself is left to free.
    if (handle->file)
        GuIniFileClose(handle->file);
    delete handle;
}

int GuIniSharedFile(GuIniFileStr* handle, bool acquire)
{
    if (!handle)
        return 0;
    if (acquire) {
        if (handle->file)
            return int(Access::AddRef(handle->file));
        handle->file = GuIniFileLoad(handle->path);
        return handle->file ? 1 : 0;
    }
    if (!handle->file)
        return 0;
    // Mended: a file released to 0 here was deleted but stayed on the
    // shared list, where the next load of its path found the freed object.
    const unsigned int left = ReleaseShared(handle->file, FindListed(handle->file));
    // With the pointer cleared, later reads through this handle give their default and writes give
    // false, until an acquire loads the file again.
    if (left == 0)
        handle->file = nullptr;
    return int(left);
}

const GWCHAR* GuIniReadStringW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key,
                               const GWCHAR* defaultValue)
{
    GuIniFile* file = FileOf(handle);
    return file ? file->ReadString(section, key, defaultValue) : defaultValue;
}

const char* GuIniReadStringA(GuIniFileStr* handle, const char* section, const char* key, const char* defaultValue)
{
    GuIniFile* file = FileOf(handle);
    // Without a file the caller's own default pointer comes back, null included. With a file the
    // result is always the static buffer, so a missing key with a null default gives an empty
    // string instead.
    if (!file)
        return defaultValue;
    GuConversionAllocator convert;
    // ReadString may return the converted default itself, which was made by convert, so the result
    // is copied out below while convert still exists.
    const GWCHAR* value = file->ReadString(convert.AnsiToUnicode(section), convert.AnsiToUnicode(key),
                                           convert.AnsiToUnicode(defaultValue));
    // Emptied first, so that a null or empty value or a failed conversion leaves an empty string
    // and not the text of the previous call.
    g_narrowResult[0] = 0;
    if (value && *value) {
        if (const char* narrow = convert.UnicodeToAnsi(value)) {
            size_t n = 0;
            // Longer text is cut: of 5000 bytes the first 4095 are kept and the zero goes to index
            // 4095.
            while (n < kNarrowResultBytes - 1 && narrow[n])
                ++n;
            std::memcpy(g_narrowResult, narrow, n);
            g_narrowResult[n] = 0;
        }
    }
    return g_narrowResult;
}

int GuIniReadIntegerW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, int defaultValue)
{
    GuIniFile* file = FileOf(handle);
    return file ? file->ReadInteger(section, key, defaultValue) : defaultValue;
}

int GuIniReadIntegerA(GuIniFileStr* handle, const char* section, const char* key, int defaultValue)
{
    GuConversionAllocator convert;
    return GuIniReadIntegerW(handle, convert.AnsiToUnicode(section), convert.AnsiToUnicode(key), defaultValue);
}

bool GuIniReadBooleanW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, bool defaultValue)
{
    GuIniFile* file = FileOf(handle);
    // Read as an integer with the default passed as 1 or 0, so any nonzero number counts as true:
    // "2" and "-1" are true, "0" is false.
    return file ? file->ReadInteger(section, key, defaultValue ? 1 : 0) != 0 : defaultValue;
}

bool GuIniReadBooleanA(GuIniFileStr* handle, const char* section, const char* key, bool defaultValue)
{
    GuConversionAllocator convert;
    return GuIniReadBooleanW(handle, convert.AnsiToUnicode(section), convert.AnsiToUnicode(key), defaultValue);
}

bool GuIniWriteStringW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, const GWCHAR* value)
{
    GuIniFile* file = FileOf(handle);
    // Changes the file in memory only; the disk is written by GuIniSaveFileW or when the file
    // object is deleted.
    return file && file->WriteString(section, key, value);
}

bool GuIniWriteStringA(GuIniFileStr* handle, const char* section, const char* key, const char* value)
{
    GuConversionAllocator convert;
    return GuIniWriteStringW(handle, convert.AnsiToUnicode(section), convert.AnsiToUnicode(key),
                             convert.AnsiToUnicode(value));
}

bool GuIniWriteIntegerW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, int value)
{
    GuIniFile* file = FileOf(handle);
    return file && file->WriteInteger(section, key, value);
}

bool GuIniWriteIntegerA(GuIniFileStr* handle, const char* section, const char* key, int value)
{
    GuConversionAllocator convert;
    return GuIniWriteIntegerW(handle, convert.AnsiToUnicode(section), convert.AnsiToUnicode(key), value);
}

bool GuIniWriteBooleanW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, bool value)
{
    // Stored as the number 1 or 0, the form that GuIniReadBooleanW turns back into a bool.
    return GuIniWriteIntegerW(handle, section, key, value ? 1 : 0);
}

bool GuIniWriteBooleanA(GuIniFileStr* handle, const char* section, const char* key, bool value)
{
    return GuIniWriteIntegerA(handle, section, key, value ? 1 : 0);
}

bool GuIniSaveFileW(GuIniFileStr* handle, const GWCHAR* path)
{
    GuIniFile* file = FileOf(handle);
    // The false leaves the file's name alone, so saving a copy to another path does not redirect
    // later saves or change the path under which the shared file is found.
    return file && file->DumpFile(path, false);
}

bool GuIniSaveFileA(GuIniFileStr* handle, const char* path)
{
    // Null is passed on as null, since that is what selects the file's own name as the target.
    if (!path)
        return GuIniSaveFileW(handle, nullptr);
    GuConversionAllocator convert;
    return GuIniSaveFileW(handle, convert.AnsiToUnicode(path));
}
