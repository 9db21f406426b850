// GuStringFileName: the path text, its parts and forms, folder lists, free
// names and file-name checks. What the path names on disk is in
// gustringfilename_fs.cpp.
#include "duvuro/gustringfilename.h"

#include <algorithm>
#include <string>
#include <vector>

#include "duvuro/detail/gutext.h"
#include "duvuro/gupath.h"
#include "duvuro/guwstr.h"
#include "duvuro/localization/gulocutl.h"
#include "duvuro/os/guos.h"

namespace {

namespace os = duvuro::os;

using duvuro::detail::IsPathSeparator;

// The four parts of a path as GuPathSplitW gives them.
struct Parts {
    // Two units for the drive plus a terminator. All buffers start zeroed, so a part that is not
    // filled in reads as empty.
    GWCHAR drive[3] = {0};
    GWCHAR folder[257] = {0};
    GWCHAR name[257] = {0};
    GWCHAR extension[257] = {0};
};

bool Split(const GWCHAR* path, Parts* out)
{
    // Success is 1 here but 0 for GuPathMakeW below, so the two tests must not be written alike. A
    // null path is split as an empty one.
    return GuPathSplitW(path ? path : u"", out->drive, out->folder, out->name, out->extension) == 1;
}

// GuPathMakeW into a string; false when the result would not fit.
bool Make(const GWCHAR* drive, const GWCHAR* folder, const GWCHAR* name, const GWCHAR* extension, GuString* out)
{
    // The path is built in a local buffer, so the arguments may point into *out, and *out keeps
    // its text on failure.
    GWCHAR buffer[GU_MAX_PATH];
    if (GuPathMakeW(buffer, drive, folder, name, extension) != 0)
        return false;
    *out = buffer;
    return true;
}

const GWCHAR* SkipBackslashes(const GWCHAR* text)
{
    while (*text == u'\\')
        ++text;
    return text;
}

// The folder part alone, rebuilt so that it ends with "\" when not empty.
GuString FolderText(const GWCHAR* path)
{
    Parts parts;
    GuString text;
    if (Split(path, &parts))
        Make(nullptr, parts.folder, nullptr, nullptr, &text);
    return text;
}

// The folder names of a folder text, empty ones skipped.
std::vector<GuString> FolderNames(const GWCHAR* text)
{
    // Leading, trailing and doubled separators yield no names: "\a\\b\" gives "a" and "b".
    std::vector<GuString> names;
    const GWCHAR* p = text;
    while (*p) {
        while (*p && IsPathSeparator(*p))
            ++p;
        const GWCHAR* start = p;
        while (*p && !IsPathSeparator(*p))
            ++p;
        if (p > start)
            names.emplace_back(start, int(p - start));
    }
    return names;
}

// The folder text of a list: "\" (or "\\" for a UNC path without drive)
// first when rooted, each folder followed by "\".
GuString JoinFolders(const std::vector<GuString>& folders, bool rooted, bool uncRoot)
{
    // uncRoot wins over rooted. An empty list still yields the root itself, so a rooted path
    // without folders does not turn relative.
    GuString text(uncRoot ? u"\\\\" : (rooted ? u"\\" : u""));
    for (const GuString& folder : folders) {
        text += folder;
        text += u'\\';
    }
    return text;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareUnits(const GWCHAR* a, const GWCHAR* b)
{
    // Units are compared as unsigned 16-bit values, case-sensitively and without regard to
    // language. A text that is the beginning of another sorts first, because its terminator is the
    // smaller unit.
    for (;; ++a, ++b) {
        if (*a != *b)
            return uint16_t(*a) < uint16_t(*b) ? -1 : 1;
        if (!*a)
            return 0;
    }
}

bool IsDotName(const GuString& name) { return name == GuString(u".") || name == GuString(u".."); }

// The folder list of a path and whether its folder text is UNC.
std::vector<GuString> SubDirectories(const GuStringFileName& path, bool* unc)
{
    // The drive and file name are dropped first, so the UNC test sees the folder text alone. For a
    // UNC path the server and share come out as the first two names.
    GuStringFileName text(path.GetDirectoryName());
    *unc = GuPathIsUNCW(text);
    text.Normalize();
    return FolderNames(text);
}

// The path rebuilt with another folder list.
GuString WithSubDirectories(const GuString& path, const std::vector<GuString>& folders, bool unc)
{
    Parts parts;
    Split(path, &parts);
    // A relative path stays relative: a leading "\" would root it.
    const bool rooted = parts.drive[0] || IsPathSeparator(parts.folder[0]) || unc;
    GuString made;
    // The double backslash is used only when there is no drive. Leading backslashes of the name
    // are skipped because the folder text already ends with one. If the result does not fit, the
    // old path comes back, so callers can assign it without a check.
    if (!Make(parts.drive, JoinFolders(folders, rooted, !parts.drive[0] && unc), SkipBackslashes(parts.name),
              parts.extension, &made))
        return path;
    return made;
}

} // namespace

// Shared by the check and the repair below, and also shown to the user in the error message, so a
// change here affects all three.
const GWCHAR* const GuStringFileName::ForbibbenChars = u"/\\:*?\"<>|";

// ---- the text ---------------------------------------------------------------------------------------

void GuStringFileName::Normalize()
{
    Parts parts;
    GuString rebuilt;
    // A path whose parts do not fit the buffers goes on as it is.
    if (Split(m_strPath, &parts) && Make(parts.drive, parts.folder, parts.name, parts.extension, &rebuilt))
        m_strPath = rebuilt;
    // Runs whether or not the rebuild succeeded, so quotes are removed from overlong paths too.
    m_strPath.Remove(u'"');
}

void GuStringFileName::NormalizeDirectory()
{
    const int n = m_strPath.GetLength();
    // An empty path stays empty; adding "\" would turn it into the root.
    if (n > 0 && m_strPath.GetAt(n - 1) != u'\\')
        m_strPath += u'\\';
}

void GuStringFileName::FixSeparators(GWCHAR from, GWCHAR to)
{
    // A zero argument selects its default, so two zeros turn "/" into "\".
    m_strPath.Replace(from ? from : GWCHAR(u'/'), to ? to : GWCHAR(u'\\'));
}

void GuStringFileName::MakePath(const GWCHAR* drive, const GWCHAR* folder, const GWCHAR* name, const GWCHAR* extension)
{
    // A result beyond 259 units leaves the path as it was.
    GuString made;
    // The result is built aside, so the arguments may point into this path's own text.
    if (Make(drive, folder, name, extension, &made))
        m_strPath = made;
}

void GuStringFileName::MakePath(const GWCHAR* path, uint8_t parts, const GWCHAR* other, uint8_t otherParts)
{
    Parts out;
    // Copies the selected parts of text over those in out. A part that is selected but empty in
    // text also replaces what was there.
    auto take = [&out](const GWCHAR* text, uint8_t which) {
        if (!text || !which)
            return;
        Parts in;
        Split(text, &in);
        if (which & PartDrive)
            std::copy(in.drive, in.drive + 3, out.drive);
        if (which & PartFolder)
            std::copy(in.folder, in.folder + 257, out.folder);
        if (which & PartName)
            std::copy(in.name, in.name + 257, out.name);
        if (which & PartExtension)
            std::copy(in.extension, in.extension + 257, out.extension);
    };
    // The order matters: a part selected in both masks comes from other. "C:\a\b.txt" for drive
    // and folder with "x.log" for name and extension gives "C:\a\x.log".
    take(path, parts);
    take(other, otherParts);
    MakePath(out.drive, out.folder, out.name, out.extension);
}

int GuStringFileName::SplitPath(GWCHAR* drive, GWCHAR* folder, GWCHAR* name, GWCHAR* extension) const
{
    return GuPathSplitW(m_strPath, drive, folder, name, extension);
}

void GuStringFileName::ChangeExtension(const GWCHAR* text)
{
    Parts self, with;
    Split(m_strPath, &self);
    // text is split like a path and just its extension is used: "x.txt" supplies ".txt", while
    // "txt" has no dot and therefore removes the extension.
    Split(text, &with);
    MakePath(self.drive, self.folder, self.name, with.extension);
}

void GuStringFileName::ChangeFileName(const GWCHAR* text)
{
    Parts self, with;
    Split(m_strPath, &self);
    // The extension of text is ignored and the old one stays: "a.txt" changed with "b.log" becomes
    // "b.txt".
    Split(text, &with);
    MakePath(self.drive, self.folder, with.name, self.extension);
}

GuString GuStringFileName::GetDriveName() const
{
    Parts parts;
    Split(m_strPath, &parts);
    return GuString(parts.drive);
}

GuString GuStringFileName::GetDirectoryName() const { return FolderText(m_strPath); }

GuString GuStringFileName::GetPathName() const
{
    Parts parts;
    GuString text;
    // Built without a name or extension: "C:\a\b.txt" gives "C:\a\". A path that cannot be split
    // gives an empty string.
    if (Split(m_strPath, &parts))
        Make(parts.drive, parts.folder, nullptr, nullptr, &text);
    return text;
}

GuString GuStringFileName::GetFileName() const
{
    Parts parts;
    GuString text;
    if (Split(m_strPath, &parts))
        Make(nullptr, nullptr, parts.name, parts.extension, &text);
    return text;
}

GuString GuStringFileName::GetExtension() const
{
    Parts parts;
    Split(m_strPath, &parts);
    return GuString(parts.extension);
}

GuString GuStringFileName::GetFileNameWithoutExtension(bool withFolder) const
{
    Parts parts;
    GuString text;
    if (!Split(m_strPath, &parts))
        return text;
    // Without the folder, the name is returned with its leading backslashes removed; the other
    // form keeps drive and folder and goes through Make, which returns nothing if the result is
    // too long.
    if (!withFolder)
        return GuString(SkipBackslashes(parts.name));
    Make(parts.drive, parts.folder, parts.name, nullptr, &text);
    return text;
}

bool GuStringFileName::IsRelativePath(bool* startsWithParent) const
{
    Parts parts;
    Split(m_strPath, &parts);
    // Cleared before the early return, so the caller gets a definite false for an absolute path as
    // well.
    if (startsWithParent)
        *startsWithParent = false;
    // A drive alone makes the path count as absolute here, even with no separator behind it.
    if (parts.drive[0] || IsPathSeparator(parts.folder[0]))
        return false;
    if (startsWithParent)
        *startsWithParent = parts.folder[0] == u'.' && parts.folder[1] == u'.';
    return true;
}

GuString GuStringFileName::GetAbsolutePath(const GuStringFileName& base) const
{
    GWCHAR buffer[GU_MAX_PATH];
    // The base comes first and this path is applied to it. This object is not changed, and an
    // empty string reports failure.
    if (!GuPathCombineW(buffer, base.m_strPath, m_strPath))
        return GuString();
    GuStringFileName joined(buffer);
    joined.Normalize();
    return joined.m_strPath;
}

GuString GuStringFileName::GetRelativePath(const GuStringFileName& other, bool otherIsDirectory) const
{
    GWCHAR buffer[GU_MAX_PATH];
    // This path is the starting point and is taken as a folder; other is the target. An empty
    // string means no relative path was found.
    if (!GuPathRelativePathToW(buffer, m_strPath, true, other.m_strPath, otherIsDirectory))
        return GuString();
    return GuString(buffer);
}

bool GuStringFileName::AbsolutePath2RelativePath(const GuStringFileName& base)
{
    // With base "C:\a\c\", the path "C:\a\b\f.txt" shares one folder, climbs out of "c" and
    // becomes "..\b\f.txt". Whatever follows the last separator of base is a file name and does
    // not count. On any false return the path is unchanged.
    Parts self, other;
    Split(m_strPath, &self);
    Split(base.m_strPath, &other);
    // The drives must match unit for unit, so "c:" and "C:" count as different here.
    if (CompareUnits(self.drive, other.drive) != 0 || IsRelativePath() || base.IsRelativePath())
        return false;
    bool myUnc = false, theirUnc = false;
    const std::vector<GuString> mine = SubDirectories(*this, &myUnc);
    const std::vector<GuString> theirs = SubDirectories(base, &theirUnc);
    if (myUnc != theirUnc)
        return false;
    size_t common = 0;
    while (common < mine.size() && common < theirs.size() && mine[common].Compare(theirs[common]) == 0)
        ++common;
    // Paths on the same drive share at least its root. Without a drive, having no folder in common
    // leaves no shared point to climb to.
    if (common == 0 && !self.drive[0])
        return false;
    // One ".." for each folder of base below the common part, followed by this path's own
    // remaining folders.
    std::vector<GuString> folders(theirs.size() - common, GuString(u".."));
    for (size_t i = common; i < mine.size(); ++i)
        folders.push_back(mine[i]);
    GuString made;
    if (!Make(nullptr, JoinFolders(folders, false, false), SkipBackslashes(self.name), self.extension, &made))
        return false;
    made.Replace(u'/', u'\\');
    m_strPath = made;
    return true;
}

bool GuStringFileName::RelativePath2AbsolutePath(const GuStringFileName& base)
{
    // This path must be relative and base absolute. "..\x\f.txt" on "C:\a\b\" drops "b" and gives
    // "C:\a\x\f.txt". The path is unchanged when false is returned.
    if (!IsRelativePath() || base.IsRelativePath())
        return false;
    Parts self, other;
    Split(m_strPath, &self);
    Split(base.m_strPath, &other);
    bool myUnc = false, theirUnc = false;
    const std::vector<GuString> mine = SubDirectories(*this, &myUnc);
    const std::vector<GuString> theirs = SubDirectories(base, &theirUnc);
    size_t climb = 0;
    // Only the leading ".." entries climb; later ones are carried into the result unresolved,
    // while "." entries are dropped below.
    while (climb < mine.size() && mine[climb] == GuString(u".."))
        ++climb;
    // A UNC base keeps its server and share: "..\" cannot climb above them.
    const size_t root = (theirUnc && !other.drive[0]) ? std::min<size_t>(2, theirs.size()) : 0;
    // root is at most theirs.size(), so the unsigned subtraction cannot wrap. From
    // "\\srv\share\a\" one step up is allowed, two are refused.
    if (climb > theirs.size() - root)
        return false;
    std::vector<GuString> folders;
    for (size_t i = 0; i + climb < theirs.size(); ++i)
        folders.push_back(theirs[i]);
    for (size_t i = climb; i < mine.size(); ++i)
        if (mine[i] != GuString(u"."))
            folders.push_back(mine[i]);
    const bool uncRoot = theirUnc && !other.drive[0];
    GuString made;
    if (!Make(other.drive, JoinFolders(folders, true, uncRoot), SkipBackslashes(self.name), self.extension, &made))
        return false;
    made.Replace(u'/', u'\\');
    m_strPath = made;
    return true;
}

void GuStringFileName::CompressRelativePath()
{
    Parts parts;
    if (!Split(m_strPath, &parts))
        return;
    // Components keep the separator they end with.
    std::vector<std::u16string> components;
    // "\a\b\" is cut into "\", "a\" and "b\". A component of size 1 is thus a bare separator,
    // which the root test below relies on.
    for (const GWCHAR* p = parts.folder; *p;) {
        const GWCHAR* start = p;
        while (*p && !IsPathSeparator(*p))
            ++p;
        if (*p)
            ++p;
        components.emplace_back(start, p);
    }
    auto is = [](const std::u16string& c, const char16_t* dots) {
        const size_t n = std::char_traits<char16_t>::length(dots);
        return c.size() == n + 1 && c.compare(0, n, dots) == 0 && IsPathSeparator(c[n]);
    };
    std::vector<std::u16string> kept;
    // Tells two empty lists apart: "..\a" begins by climbing and is left alone, whereas in
    // "a\..\..\b" the first ".." cancels "a" and the second must be kept, giving "..\b".
    bool cancelled = false;
    for (const std::u16string& c : components) {
        if (is(c, u"."))
            continue;
        if (!is(c, u"..")) {
            kept.push_back(c);
            continue;
        }
        // A path that begins by climbing cannot be compressed; nor can one
        // climb above a root.
        if (kept.empty() && !cancelled)
            return;
        // The last kept component is a bare separator, so there is no folder to cancel. Returning
        // here leaves the whole path as it was.
        if (!kept.empty() && kept.back().size() == 1)
            return;
        // A kept ".." cannot be cancelled by another one, so they pile up: "a\..\..\..\b" becomes
        // "..\..\b".
        if (kept.empty() || is(kept.back(), u"..")) {
            kept.push_back(c);
            continue;
        }
        kept.pop_back();
        cancelled = true;
    }
    // The parts are joined directly, without the length limit of Make. Since m_strPath is assigned
    // only at the end, the early returns above change nothing.
    GuString text(parts.drive);
    for (const std::u16string& c : kept)
        text += c.c_str();
    text += parts.name;
    text += parts.extension;
    m_strPath = text;
}

GuString GuStringFileName::GetAbbreviatePathName(uint64_t maximum, bool keepFileName) const
{
    if (maximum == 0)
        return GuString();
    // Works on a normalized copy, so even a path that already fits is returned in normalized form.
    GuStringFileName copy(*this);
    copy.Normalize();
    const GuString& path = copy.m_strPath;
    if (uint64_t(path.GetLength()) <= maximum)
        return path;
    Parts parts;
    GuString drive, folder, file;
    if (Split(path, &parts)) {
        drive = parts.drive;
        folder = parts.folder;
        file = parts.name;
        file += parts.extension;
    } else {
        // A part longer than the split takes: the same pieces, cut here,
        // so that the file name stays whole.
        const int start = path.GetLength() >= 2 && path.GetAt(1) == u':' ? 2 : 0;
        int last = start;
        for (int i = start; i < path.GetLength(); ++i)
            if (IsPathSeparator(path.GetAt(i)))
                last = i + 1;
        drive = path.Left(size_t(start));
        folder = path.Mid(start, size_t(last - start));
        file = path.Mid(last);
    }
    // The file name alone reaches the limit. It is returned whole, possibly longer than maximum,
    // or cut to its last maximum units, which preserves the extension longest.
    if (uint64_t(file.GetLength()) >= maximum)
        return keepFileName ? file : file.Right(size_t(maximum));
    // The folder text's components, read from its second character on.
    std::vector<GuString> components =
        folder.GetLength() ? FolderNames(static_cast<const GWCHAR*>(folder) + 1) : std::vector<GuString>();
    GuString head(drive);
    size_t front = 0;
    // Without a drive the first folder is kept at the front in every abbreviated form; without any
    // folder just the file name can be returned.
    if (drive.IsEmpty()) {
        if (components.empty())
            return file;
        head = u"\\";
        head += components[0];
        front = 1;
    }
    head += u'\\';
    GuString tail(u"\\");
    tail += file;
    const GWCHAR* ellipsis = u"...";
    // The 3 is the length of ellipsis and must change together with it.
    auto total = [&](size_t extra) { return uint64_t(head.GetLength()) + 3 + extra + uint64_t(tail.GetLength()); };
    // Not even the fixed start, the dots and the file name fit together, but the file name alone
    // is known to be shorter than maximum.
    if (total(0) > maximum)
        return file;
    size_t back = components.size(); // one past the last component not yet taken
    // At least one folder stays out for the dots to stand for. "C:\alpha\beta\gamma\f.txt" with
    // maximum 20 starts at 12 units, takes "\gamma" for 18, cannot add "\beta" at 23, and gives
    // "C:\...\gamma\f.txt".
    while (total(0) < maximum && back - front >= 2) {
        // The shorter of the two outermost remaining folders is tried, the back one on a tie. If
        // it does not fit, the other cannot either, so the loop may stop.
        const bool fromFront = components[front].GetLength() < components[back - 1].GetLength();
        GuString piece;
        if (fromFront) {
            piece = components[front];
            piece += u'\\';
        } else {
            piece = u"\\";
            piece += components[back - 1];
        }
        if (total(size_t(piece.GetLength())) > maximum)
            break;
        if (fromFront) {
            head += piece;
            ++front;
        } else {
            piece += tail;
            tail = piece;
            --back;
        }
    }
    GuString result(head);
    result += ellipsis;
    result += tail;
    return result;
}

// ---- folder lists ------------------------------------------------------------------------------------------

uint64_t GuStringFileName::GetSubDirectories(GuObjectArrayTempl<GuString>& folders, bool& unc) const
{
    // Earlier contents are discarded, and unc is written even when the path has no folders.
    folders.RemoveAll();
    for (const GuString& name : SubDirectories(*this, &unc))
        folders.Add(name);
    return folders.GetSize();
}

void GuStringFileName::SetSubDirectories(const GuObjectArrayTempl<GuString>& folders, bool unc)
{
    // The drive, name and extension of the path are kept. If the new folders make it too long, the
    // path stays as it was.
    std::vector<GuString> list;
    for (size_t i = 0; i < folders.GetSize(); ++i)
        list.push_back(folders[i]);
    m_strPath = WithSubDirectories(m_strPath, list, unc);
}

void GuStringFileName::AppendSubDirectory(const GWCHAR* folder)
{
    bool unc = false;
    std::vector<GuString> folders = SubDirectories(*this, &unc);
    // The folder goes behind the last folder and before the file name: "C:\a\f.txt" with "b"
    // becomes "C:\a\b\f.txt". A last part without "\" behind it counts as the file name.
    folders.emplace_back(folder ? folder : u"");
    m_strPath = WithSubDirectories(m_strPath, folders, unc);
}

bool GuStringFileName::PopSubDirectory()
{
    bool unc = false;
    std::vector<GuString> folders = SubDirectories(*this, &unc);
    // With no folder to remove, the path is left alone. Otherwise the file name survives:
    // "C:\a\b\f.txt" becomes "C:\a\f.txt".
    if (folders.empty())
        return false;
    folders.pop_back();
    m_strPath = WithSubDirectories(m_strPath, folders, unc);
    return true;
}

bool GuStringFileName::InitWithCurrentDirectory()
{
    std::u16string folder;
    // All failures are caught before m_strPath is touched, so the old path survives them.
    if (!os::CurrentFolder(&folder) || folder.empty() || folder.size() >= size_t(GU_MAX_PATH))
        return false;
    m_strPath = folder.c_str();
    // The closing "\" makes later splits read the last part as a folder and not as a file name.
    m_strPath += u'\\';
    return true;
}

void GuStringFileName::SetFreeFileName(bool numberAfterName, const GuObjectArrayTempl<GuStringFileName>* taken)
{
    Parts parts;
    Split(m_strPath, &parts);
    // Pointers into taken are sorted, so the caller's array keeps its order and no paths are
    // copied. The array must stay unchanged during the search.
    std::vector<const GuStringFileName*> order;
    if (taken) {
        for (size_t i = 0; i < taken->GetSize(); ++i)
            order.push_back(&(*taken)[i]);
        std::sort(order.begin(), order.end(), [](const GuStringFileName* a, const GuStringFileName* b) {
            return GuCompareStringFileName(*a, *b) < 0;
        });
    }
    auto inUse = [&order](const GuString& candidate) {
        if (GuPathFileExistsW(candidate))
            return true;
        const GuStringFileName probe(candidate);
        // The binary search must use the same comparison as the sort above, or taken names could
        // be missed.
        return std::binary_search(
            order.begin(), order.end(), &probe,
            [](const GuStringFileName* a, const GuStringFileName* b) { return GuCompareStringFileName(*a, *b) < 0; });
    };
    GuString candidate(m_strPath);
    // Past this many numbers there is no free name: the path becomes empty.
    const int kLastNumber = 1000000;
    // The unnumbered path is tried first, then numbers from 2: "a.txt" leads to "a_2.txt", or to
    // "a.txt~2" when the number goes last. Each candidate is built from the original parts, so
    // numbers do not accumulate.
    for (int n = 2; inUse(candidate); ++n) {
        GuString numbered;
        if (n > kLastNumber) {
            candidate.Empty();
            break;
        }
        if (numberAfterName) {
            numbered.Format(u"%s_%d", parts.name, n);
            if (!Make(parts.drive, parts.folder, numbered, parts.extension, &candidate))
                candidate.Empty();
        } else {
            numbered.Format(u"%s~%d", parts.extension, n);
            if (!Make(parts.drive, parts.folder, parts.name, numbered, &candidate))
                candidate.Empty();
        }
        // An empty candidate means the numbered path was too long. Later numbers are no shorter,
        // so the search ends and the path becomes empty.
        if (candidate.IsEmpty())
            break;
    }
    m_strPath = candidate;
}

// ---- file names ------------------------------------------------------------------------------------------

const GuErrObj* GuStringFileName::CheckFileNameValidity(const GuString& name)
{
    // A null result means that no objection was found, which includes an empty name. Zero units
    // are skipped because searching for one could match the terminator of the forbidden list.
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name.GetAt(i) && GuWcsChr(ForbibbenChars, name.GetAt(i)))
            return GuError_SetError(
                GuErrObj::NO_ERROR_CODE, u"%s",
                GuLocalizeStringVW(u"A filename cannot contain any of the following characters : %s", ForbibbenChars));
    }
    // "." and ".." name folders, never a file of their own.
    if (IsDotName(name))
        return GuError_SetError(GuErrObj::NO_ERROR_CODE, u"%s",
                                GuLocalizeStringW(u"A filename cannot be \".\" or \"..\""));
    return nullptr;
}

uint64_t GuStringFileName::FixFileNameValidity(GuString& name, bool lettersAndDigitsOnly)
{
    // The result counts the characters found unfit, and name is rewritten only when that count is
    // not zero.
    if (name.IsEmpty())
        return 0;
    GuString fixed;
    uint64_t count = 0;
    if (lettersAndDigitsOnly) {
        for (int i = 0; i < name.GetLength(); ++i) {
            const GWCHAR c = name.GetAt(i);
            // Only ASCII letters and digits survive here, so even the dot before an extension is
            // dropped: "a-b.txt" becomes "abtxt" with a count of 2.
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                fixed += c;
            else
                ++count;
        }
    } else {
        // A run of spaces and forbidden characters becomes one "_", and a run at the very start
        // becomes nothing: " a: b" turns into "a_b" with a count of 3.
        bool inRun = false;
        for (int i = 0; i < name.GetLength(); ++i) {
            const GWCHAR c = name.GetAt(i);
            if (c == u' ' || GuWcsChr(ForbibbenChars, c)) {
                ++count;
                if (!inRun && !fixed.IsEmpty())
                    fixed += u'_';
                inRun = true;
            } else {
                fixed += c;
                inRun = false;
            }
        }
        // An empty name, "." or ".." would name no file (or a folder).
        if ((count != 0 && fixed.IsEmpty()) || IsDotName(fixed)) {
            // The dots are counted as replaced characters. Without this, ".." would leave the
            // count at 0 and the "_" would not be written back to name.
            if (IsDotName(fixed))
                count += uint64_t(fixed.GetLength());
            fixed = u"_";
        }
    }
    if (count != 0)
        name = fixed;
    return count;
}

// ---- comparisons ---------------------------------------------------------------------------------------------

extern "C" int GuCompareStringFileName(const GuStringFileName& a, const GuStringFileName& b)
{
    // The order is case-sensitive, so "A.txt" and "a.txt" are different paths to the free-name
    // search as well.
    return Sign(CompareUnits(a, b));
}

extern "C" int GuStringFileNameCompareObject(GuStringFileName* const& a, GuStringFileName* const& b)
{
    // Orders pointers by the paths they refer to, not by address. Both are dereferenced unchecked,
    // so neither may be null.
    return GuCompareStringFileName(*a, *b);
}
