// GuFileFind: the entries of a folder that match a file-name filter, in
// code-unit order of their names, walked one path at a time; GetAllFiles
// collects the matching files of a folder and, on request, of every folder
// below it. Underneath, GuScanDir reads one folder into sorted entries.
#ifndef DUVURO_GUFILEFIND_H
#define DUVURO_GUFILEFIND_H

#include <cstdint>
#include <vector>

#include "duvuro/guarray.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

// One entry of a folder listing: a single block (GuMemAlloc) that holds the
// record and, after it, the name that name points at.
struct GuDirEntry {
    const GWCHAR* name;
    bool isFolder; // symbolic links followed
    bool isOther;  // neither a folder nor a regular file: a device, pipe, socket
    bool isLink;   // the entry itself is a symbolic link
    bool isBroken; // a link that leads to nothing
};
// Keeps an entry when it returns 1.
typedef int (*GuScanDirFilter)(const GuDirEntry* entry);
// Negative, 0 or positive, as a sort comparison.
typedef int (*GuScanDirCompare)(const GuDirEntry* a, const GuDirEntry* b);
// The reader's handle; GuScanDir opens and closes its own.
struct GuDirHandle;

extern "C" {
// Reads folder into *entries (an array of GuMemAlloc blocks, which the
// caller frees, each entry and then the array); "." and ".." are left out.
// The number of entries, or -1 with errno set: EINVAL for a null or empty
// folder, ENOMEM, or the reason the folder cannot be read.
DUVURO_API int GuScanDir(const GWCHAR* folder, GuDirEntry*** entries, GuScanDirFilter filter, GuScanDirCompare compare);
// 0; -1 with errno EBADF for null.
DUVURO_API int GuCloseDir(GuDirHandle* handle);
// -1, 0 or 1 by the names' code units (unsigned), case counting, no locale.
DUVURO_API int GuFileFindCompareNames(const GuDirEntry* a, const GuDirEntry* b);
} // extern "C"

class DUVURO_API GuFileFind : public GuObjectArrayTempl<GuString> {
public:
    // The kinds of entry a search takes.
    enum Option : int { Files = 0, Folders = 1, FilesAndFolders = 2 };

    GuFileFind() {}
    GuFileFind(const GuFileFind& other) : GuObjectArrayTempl<GuString>(other), m_nCursor(other.m_nCursor) {}
    GuFileFind& operator=(const GuFileFind& other)
    {
        GuObjectArrayTempl<GuString>::operator=(other);
        m_nCursor = other.m_nCursor;
        return *this;
    }
    ~GuFileFind() override {}

    // Searches pattern ('C:\d\*.txt'; a pattern without folder searches the
    // current folder) and keeps the full paths found, folders with "\"
    // appended. The filter, the pattern's file name, is matched against each
    // entry's name without regard to case: '*', '?' and letters. True with
    // name set to the first path; false when nothing matches or the folder
    // cannot be read.
    bool FindFirstFileNameEx(const GWCHAR* pattern, GuString& name, Option kind);
    bool FindFirstFileName(const GWCHAR* pattern, GuString& name, bool folders)
    {
        return FindFirstFileNameEx(pattern, name, folders ? Folders : Files);
    }
    // The next path; false after the last one, and on every call after that.
    bool FindNextFileName(GuString& name);
    void FindCloseName();

    // The files of pattern's folder that its file name matches and, with
    // recursive, those of every folder below it: the folder's own first,
    // then each subfolder's, depth first, each in code-unit order. Folders
    // reached through a symbolic link are not walked (a link can lead back
    // up the tree). files is replaced; the number of files, or -1 for a
    // null pattern or one whose folder has at most one character ('\x').
    static int GetAllFiles(const GWCHAR* pattern, bool recursive, GuObjectArrayTempl<GuString>& files);

private:
    // Appends the files of folder (which ends with a separator) that filter
    // matches and, with recursive, those below it.
    static void ScanDirectory(const GuString& folder, const GWCHAR* filter, bool recursive,
                              std::vector<GuString>& files);

    int32_t m_nCursor = 0;
};

#endif
