// GuStringFileName: a path held as one string, with value semantics. Path
// algebra on the text (parts, separators, folder lists, relative and
// absolute forms), file-name checks and repairs, free names, and what the
// path names on disk. Unlike GuFileUtl, results are new strings rather than
// a scratch buffer.
#ifndef DUVURO_GUSTRINGFILENAME_H
#define DUVURO_GUSTRINGFILENAME_H

#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gustring.h"
#include "duvuro/gutime.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuStringFileName {
public:
    // Part selection flags of MakePath(path, parts, other, otherParts).
    enum : uint8_t { PartDrive = 1, PartFolder = 2, PartName = 4, PartExtension = 8 };

    // The nine characters a file name must not hold: / \ : * ? " < > |
    static const GWCHAR* const ForbibbenChars;

    GuStringFileName() {}
    GuStringFileName(const GuString& path) : m_strPath(path) {}
    GuStringFileName(const GWCHAR* path) : m_strPath(path) {}
    GuStringFileName(const GuStringFileName& other) : m_strPath(other.m_strPath) {}
    GuStringFileName& operator=(const GuStringFileName& other)
    {
        m_strPath = other.m_strPath;
        return *this;
    }
    ~GuStringFileName() {}

    operator const GWCHAR*() const { return m_strPath; }
    const GuString& GetString() const { return m_strPath; }

    // ---- the text ---------------------------------------------------------------------------------
    // Split and rebuilt within 260 units, then every double quote removed;
    // separators stay as they are.
    void Normalize();
    // "\" appended to a non-empty path that does not end with one.
    void NormalizeDirectory();
    // Every from becomes to; a from of 0 means '/', a to of 0 means '\'.
    void FixSeparators(GWCHAR from, GWCHAR to);
    void SetWindowsSeparators() { FixSeparators(u'/', u'\\'); }
    void SetUnixSeparators() { FixSeparators(u'\\', u'/'); }
    void MakePath(const GWCHAR* drive, const GWCHAR* folder, const GWCHAR* name, const GWCHAR* extension);
    // The parts of path selected by parts, then those of other selected by
    // otherParts over them: MakePath(u"C:\\a\\f.txt", 3, u"g.doc", 12) is
    // 'C:\a\g.doc'.
    void MakePath(const GWCHAR* path, uint8_t parts, const GWCHAR* other, uint8_t otherParts);
    // GuPathSplitW of the path into the caller's buffers (drive 3 units,
    // the others 257); its result.
    int SplitPath(GWCHAR* drive, GWCHAR* folder, GWCHAR* name, GWCHAR* extension) const;
    // Only the extension part of text is taken, so it must carry its dot.
    void ChangeExtension(const GWCHAR* text);
    // Only the name part of text: 'new.doc' on 'C:\d\old.txt' gives 'C:\d\new.txt'.
    void ChangeFileName(const GWCHAR* text);

    GuString GetDriveName() const;
    // The folder part, ending with "\" when not empty.
    GuString GetDirectoryName() const;
    // Drive and folder.
    GuString GetPathName() const;
    // Name and extension.
    GuString GetFileName() const;
    // With its dot.
    GuString GetExtension() const;
    // false: the name alone; true: drive, folder and name.
    GuString GetFileNameWithoutExtension(bool withFolder) const;

    // False with a drive or a folder part that begins with a separator;
    // *startsWithParent (when given) tells whether the folder begins with "..".
    bool IsRelativePath(bool* startsWithParent = nullptr) const;
    // base joined with this path, normalised; empty when they cannot be joined.
    GuString GetAbsolutePath(const GuStringFileName& base) const;
    // From this path (a folder) to other; empty when there is no such path.
    GuString GetRelativePath(const GuStringFileName& other, bool otherIsDirectory) const;
    // 'C:\a\c\f.txt' against 'C:\a\b\' becomes '..\c\f.txt'; false (the
    // path unchanged) for other drives, relative texts, or nothing in common.
    bool AbsolutePath2RelativePath(const GuStringFileName& base);
    // '..\c\f.txt' against 'C:\a\b\' becomes 'C:\a\c\f.txt'; false when the
    // path is not relative, base is, or the ".." climb above base's root.
    bool RelativePath2AbsolutePath(const GuStringFileName& base);
    // ".\" removed and "x\..\" pairs cancelled: 'a\b\.\..\c\f.txt' is
    // 'a\c\f.txt', 'a\..\f.txt' is 'f.txt'; a path that begins with "..\"
    // stays as it is.
    void CompressRelativePath();
    // At most maximum units, folders from the middle replaced by "...":
    // 'C:\dir1\dir2\dir3\f.txt' with 20 is 'C:\...\dir3\f.txt'.
    GuString GetAbbreviatePathName(uint64_t maximum, bool keepFileName) const;

    // ---- folder lists -------------------------------------------------------------------------------
    // The folders of the path ('\\srv\share\d\f.txt': srv, share, d with unc
    // true); their number.
    uint64_t GetSubDirectories(GuObjectArrayTempl<GuString>& folders, bool& unc) const;
    void SetSubDirectories(const GuObjectArrayTempl<GuString>& folders, bool unc);
    void AppendSubDirectory(const GWCHAR* folder);
    // False when the path has no folder.
    bool PopSubDirectory();
    // The current folder with "\" appended; false when it cannot be read.
    bool InitWithCurrentDirectory();
    // The path itself when it is free, else the first free numbered name:
    // 'f_2.txt' (numberAfterName) or 'f.txt~2'. A name is taken when a file
    // exists there or taken (borrowed, may be null) holds it.
    void SetFreeFileName(bool numberAfterName, const GuObjectArrayTempl<GuStringFileName>* taken);

    // ---- file names ----------------------------------------------------------------------------------
    // Null for a usable name; else an error record (no code, the last
    // error, owned by the last-error slot) saying which characters a name
    // cannot hold, or that "." and ".." are no file names.
    static const GuErrObj* CheckFileNameValidity(const GuString& name);
    // Repairs the name in place; the number of characters replaced or
    // dropped. ' x?' becomes 'x_' (2): blanks and forbidden characters, each
    // run one '_' except at the start, where it is dropped. A name nothing of
    // which would remain, or "." and "..", becomes '_'. With
    // lettersAndDigitsOnly, everything but A-Z, a-z and 0-9 is dropped.
    static uint64_t FixFileNameValidity(GuString& name, bool lettersAndDigitsOnly);

    // ---- the file system ---------------------------------------------------------------------------
    bool FileIsExisting() const;
    bool DirectoryIsExisting() const;
    bool FileHasWritePermission() const;
    // An existing folder the access test lets us write to (no probe file).
    bool DirectoryHasWritePermission() const;
    // Grants the owner write access; then whether the file may be written.
    bool SetFileWritePermission() const;
    // 0 when the size cannot be had.
    int64_t GetFileSize() const;
    // The current time when the status cannot be had.
    GuDate GetFileCreationDate() const;
    GuDate GetFileLastAccessDate() const;
    GuDate GetFileLastModifDate() const;
    bool Remove() const;
    // newName is taken as it is; an existing newName is not replaced.
    bool RenameIn(const GWCHAR* newName) const;
    // A copy that fails leaves target as it was.
    bool CopyIn(const GWCHAR* target) const;
    // Every regular file of the path's folder copied into target's folder;
    // the number copied.
    uint64_t CopyDirectoryFilesIn(const GuStringFileName& target) const;
    // Every missing folder of the path made; whether the path names a folder
    // at the end. A failure is the last error.
    bool CreateADirectory();
    bool CreateDirectory() { return CreateADirectory(); }
    // True when nothing is there. With recursive, the contents go first:
    // links are removed themselves, never followed, and the current folder
    // is not changed. A failure is the last error.
    bool RemoveDirectory(bool recursive);
    // The names of the path's subfolders, in code-unit order; their number.
    uint64_t GetChildrenDirectories(GuObjectArrayTempl<GuString>& names) const;

private:
    GuString m_strPath;
};

extern "C" {
// -1, 0 or 1 by the code units of the two paths, case counting.
DUVURO_API int GuCompareStringFileName(const GuStringFileName& a, const GuStringFileName& b);
DUVURO_API int GuStringFileNameCompareObject(GuStringFileName* const& a, GuStringFileName* const& b);
} // extern "C"

#endif
