// GuFileUtl: the path object. One path text with operations that normalise
// it, take it apart and rebuild it, relate it to other paths, and act on the
// file or folder it names; its static members offer the same on plain texts.
#ifndef DUVURO_GUFILEUTL_H
#define DUVURO_GUFILEUTL_H

#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/gustring.h"
#include "duvuro/gutime.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuFileUtl {
public:
    // Part selection flags of ExtractPath and SetPathEx.
    enum : uint8_t { PartDrive = 1, PartFolder = 2, PartName = 4, PartExtension = 8 };

    GuFileUtl() {}
    GuFileUtl(const GuString& path, bool isDirectory = false);
    GuFileUtl(const GWCHAR* path, bool isDirectory = false);
    // Narrow text in the ANSI code page (UTF-8 by the switch).
    GuFileUtl(const char* path, bool isDirectory = false);
    GuFileUtl(const GuFileUtl& other) = default;
    GuFileUtl& operator=(const GuFileUtl& other) = default;
    virtual ~GuFileUtl() {}

    operator const GWCHAR*() const { return m_strPath; }
    const GWCHAR* GetPathName() const { return m_strPath; }

    // ---- setting the path ------------------------------------------------------------------
    // Normalised: separators '\', "." and ".." resolved in an absolute path,
    // enclosing quotes removed; a folder ends with '\', a file has no trailing
    // separator (a root keeps its own). Always true.
    bool SetPath(const GWCHAR* path, bool isDirectory = false);
    // The parts of path selected by parts, then the parts of other selected
    // by otherParts over them; true when the new path is not empty.
    bool SetPathEx(const GWCHAR* path, uint8_t parts, const GWCHAR* other = nullptr, uint8_t otherParts = 0);
    void SetDriveAndDirectory(const GWCHAR* path);
    void NormalizePath();
    void NormalizeDirectory();
    // The current folder with '\' appended; false when it cannot be read.
    bool InitWithCurrentDirectory();
    bool MakePath(const GWCHAR* drive, const GWCHAR* folder, const GWCHAR* name, const GWCHAR* extension);
    // Only the extension part of text is taken: '.txt' sets it, 'txt' removes it.
    void ChangeExtension(const GWCHAR* text);
    void ChangeFileName(const GWCHAR* text);
    void ChangeFileTitle(const GWCHAR* text);
    bool SetSubDirectories(const GuObjectArrayTempl<GuString>& folders, bool unc);
    bool PopSubDirectory();
    bool MakeAbsolutePath(const GWCHAR* base, bool baseIsFile);
    bool MakeRelativePath(const GWCHAR* base, bool baseIsDirectory);
    bool ReplaceEnvironmentVariables();
    // Joins text to the path; returns the path.
    const GWCHAR* operator+=(const GWCHAR* text);

    // ---- queries: each fills the scratch, valid until the next query ------------------------
    const GWCHAR* GetDriveName();
    const GWCHAR* GetDirectoryName();
    const GWCHAR* GetPath();
    const GWCHAR* GetFileName();
    const GWCHAR* GetFileTitle();
    const GWCHAR* GetFileExtension();
    const GWCHAR* GetExtension();
    const GWCHAR* ExtractPath(uint8_t parts);
    // GuPathSplitW of the path into the caller's buffers.
    int SplitPath(GWCHAR* drive, GWCHAR* folder, GWCHAR* name, GWCHAR* extension) const;
    // Null unless the path is relative and base is not empty.
    const GWCHAR* GetAbsolutePath(const GWCHAR* base, bool folderOnly);
    // Null when the path is absolute and base is null or empty.
    const GWCHAR* GetRelativePath(const GWCHAR* base, bool baseIsDirectory);
    GuString GetAbbreviatePathName(uint64_t maximum, bool keepFileName) const;
    uint64_t GetSubDirectories(GuObjectArrayTempl<GuString>& folders, bool& unc) const;
    bool IsEmpty() const { return m_strPath.IsEmpty(); }
    bool IsRelativePath() const;
    bool IsAbsolutePath() const { return !IsRelativePath(); }
    bool IsDirectoryPath() const;
    // Both empty, or the same path text by the file system's rule for
    // names (case-blind where the file system is).
    bool operator==(const GuFileUtl& other) const;

    // ---- the file system ----------------------------------------------------------------------
    bool FileIsExisting() const;
    bool DirectoryIsExisting() const;
    bool DirectoryHasWritePermission() const;
    bool FileHasWritePermission() const;
    // Grants the owner write access (clears a read-only attribute).
    bool SetFileWritePermission() const;
    int64_t GetFileSize() const { return GetFileSize(m_strPath); }
    // The time of the file, or the current time when it cannot be had.
    GuDate GetFileCreationDate() const;
    GuDate GetFileLastAccessDate() const;
    GuDate GetFileLastModifDate() const;
    // Copies the file to target; a copy that fails leaves target as it was.
    bool CopyIn(const GWCHAR* target) const;
    bool Remove() const;
    // Renames without replacing: false when newName exists.
    bool RenameIn(const GWCHAR* newName) const;
    bool SetAsCurrentDirectory() const;
    bool CreateDir();
    bool RemoveDir() const;

    // ---- static members -----------------------------------------------------------------------
    static GuString BuildPath(const GWCHAR* part1, const GWCHAR* part2);
    // Whether two texts name one file or folder.
    static bool AreSamePath(const GWCHAR* a, const GWCHAR* b);
    // The path itself when no file is there, else the first free numbered
    // name: 'f_2.txt' (number before the extension) or 'f.txt~2'.
    static GuString GetFreeFileName(const GWCHAR* path, bool numberBeforeExtension);
    static bool CheckFileNameValidity(const GuString& name);
    static bool IsDirectoryName(const GWCHAR* path);
    static bool IsFileName(const GWCHAR* path);
    static int64_t GetFileSize(const GWCHAR* path);
    static bool CreateADirectory(const GWCHAR* path);
    static bool RemoveADirectory(const GWCHAR* path);
    static bool RemoveAFile(const GWCHAR* path);
    static bool Rename(const GWCHAR* path, bool isDirectory, const GWCHAR* newName);

private:
    // The part of the path the selected parts give, or an empty text when
    // the path cannot be split (a part of more than 256 units).
    GuString Parts(uint8_t parts) const;
    const GWCHAR* SetScratch(const GuString& text);
    void ApplyDirectoryForm(bool isDirectory);

    GuString m_strPath;
    GuString m_strScratch;
};

#endif
