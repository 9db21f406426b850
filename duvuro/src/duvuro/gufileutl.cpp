// GuFileUtl: setting the path, taking it apart and rebuilding it, relating it
// to other paths, and the static path-text services (BuildPath, AreSamePath,
// GetFreeFileName).
#include "duvuro/gufileutl.h"

#include <climits>
#include <string>
#include <vector>

#include "duvuro/detail/gutext.h"
#include "duvuro/guconv.h"
#include "duvuro/guformat.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

namespace {

namespace os = duvuro::os;

using duvuro::detail::IsPathSeparator;

// The four parts of a path as GuPathSplitW gives them.
struct PathParts {
    // Room for a letter, a colon and the terminator, then 256 units and a terminator for each
    // other part. The zero fill matters: a part that SplitParts is not asked for stays an empty
    // text, and GuPathMakeW can then be given all four.
    GWCHAR drive[3] = {0};
    GWCHAR folder[257] = {0};
    GWCHAR name[257] = {0};
    GWCHAR extension[257] = {0};
};

// Splits into the selected parts only, so a long part that is not asked for
// does not stop the others; false when a selected part is too long.
bool SplitParts(const GWCHAR* path, uint8_t parts, PathParts* out)
{
    return GuPathSplitW(path, (parts & GuFileUtl::PartDrive) ? out->drive : nullptr,
                        (parts & GuFileUtl::PartFolder) ? out->folder : nullptr,
                        (parts & GuFileUtl::PartName) ? out->name : nullptr,
                        (parts & GuFileUtl::PartExtension) ? out->extension : nullptr) == 1;
}

std::u16string Normalized(const GWCHAR* text)
{
    // A null text becomes an empty one. The call works in place and returns the new end, so the
    // result must fit in the room of the text itself, and the resize cuts off what is left behind
    // that end.
    std::u16string copy(text ? text : u"");
    copy.resize(size_t(GuPathNormalizeW(&copy[0]) - copy.data()));
    return copy;
}

void DropTrailingSeparators(std::u16string* text)
{
    text->resize(duvuro::detail::PathLengthWithoutTrailingSeparators(text->c_str()));
}

// The form of a text that joins paths: canonical, a relative text kept
// relative; false when it cannot be canonicalised.
bool CanonicalJoined(const std::u16string& text, std::u16string* out)
{
    // Two units beyond the text: the terminator and one to spare. On failure out is not written,
    // so each caller picks its own fallback.
    std::vector<GWCHAR> room(text.size() + 2);
    if (!duvuro::detail::PathCanonicalizeJoined(room.data(), text.c_str()))
        return false;
    out->assign(room.data());
    return true;
}

} // namespace

// ---- construction and setting ---------------------------------------------------------------

GuFileUtl::GuFileUtl(const GuString& path, bool isDirectory) { SetPath(path, isDirectory); }

GuFileUtl::GuFileUtl(const GWCHAR* path, bool isDirectory) { SetPath(path, isDirectory); }

GuFileUtl::GuFileUtl(const char* path, bool isDirectory)
{
    // Null goes on as a wide null, which SetPath turns into an empty path.
    if (!path) {
        SetPath(static_cast<const GWCHAR*>(nullptr), isDirectory);
        return;
    }
    // The first call has no output buffer and asks for the size, the second converts. If either
    // fails, the text becomes a lone terminator and the path ends up empty instead of half
    // converted.
    const int need = GuAnsiToUnicodeConv(path, 0, nullptr, 0);
    std::u16string wide(need > 0 ? size_t(need) : 1, u'\0');
    if (need <= 0 || GuAnsiToUnicodeConv(path, 0, &wide[0], wide.size()) <= 0)
        wide.assign(1, u'\0');
    SetPath(wide.c_str(), isDirectory);
}

// Rebuilds the path in a fixed order: split and join, remove quotes, normalise, canonicalise when
// absolute, then settle the trailing separator. It returns true on each way out, so the result
// says nothing about whether the path makes sense or exists.
bool GuFileUtl::SetPath(const GWCHAR* path, bool isDirectory)
{
    // The text may be this object's own path or scratch.
    const GuString text(path ? path : u"");
    // Stored before the empty test, so setting an empty text clears the old path. An empty path
    // gets no separator even when isDirectory is set.
    m_strPath = text;
    if (m_strPath.IsEmpty())
        return true;
    GWCHAR rebuilt[GU_MAX_PATH];
    PathParts parts;
    const GWCHAR* source = m_strPath;
    // A path that cannot be split or rebuilt within 259 units goes on as it is.
    if (SplitParts(m_strPath, 15, &parts) &&
        GuPathMakeW(rebuilt, parts.drive, parts.folder, parts.name, parts.extension) == 0)
        source = rebuilt;
    // source may point into m_strPath, so the text is copied here, before m_strPath is assigned
    // again.
    std::u16string copy(source);
    // Removing the quotes can shorten the text without changing the string's size. Normalized is
    // therefore given c_str(), which measures it anew up to the terminator.
    GuPathUnquoteSpacesW(&copy[0]);
    copy = Normalized(copy.c_str());
    // A relative text skips GuPathCanonicalizeW, which could turn it into a rooted one. When an
    // absolute text cannot be canonicalised, its normalised form is kept.
    if (GuPathIsRelativeW(copy.c_str())) {
        m_strPath = copy.c_str();
    } else {
        std::vector<GWCHAR> canonical(copy.size() + 2);
        m_strPath = GuPathCanonicalizeW(canonical.data(), copy.c_str()) ? canonical.data() : copy.c_str();
    }
    // Comes last, so that the ending is decided on the final text and no earlier step can undo it.
    ApplyDirectoryForm(isDirectory);
    return true;
}

void GuFileUtl::ApplyDirectoryForm(bool isDirectory)
{
    // Puts the path into one of two forms, 'C:\d\' for a directory and 'C:\d' otherwise. In the
    // second case the path is assigned again only if its length changed.
    if (isDirectory) {
        NormalizeDirectory();
        return;
    }
    std::u16string text(m_strPath);
    DropTrailingSeparators(&text);
    if (int(text.size()) != m_strPath.GetLength())
        m_strPath = text.c_str();
}

void GuFileUtl::NormalizePath()
{
    // Runs the present text through SetPath again. The directory flag is taken from the current
    // ending, so a trailing separator survives.
    if (!m_strPath.IsEmpty())
        SetPath(GuString(m_strPath), IsDirectoryPath());
}

void GuFileUtl::NormalizeDirectory()
{
    // An empty path is left alone, since a lone separator would make it a root.
    const int n = m_strPath.GetLength();
    if (n > 0 && !IsPathSeparator(m_strPath.GetAt(n - 1)))
        m_strPath += u'\\';
}

bool GuFileUtl::SetPathEx(const GWCHAR* path, uint8_t parts, const GWCHAR* other, uint8_t otherParts)
{
    // Takes the chosen parts of path, lays the chosen parts of other over them and joins the
    // result, without the clean-up that SetPath does. When a split or the join fails, the path
    // stays as it was.
    if (!path)
        return false;
    PathParts mine;
    if (!SplitParts(path, parts, &mine))
        return false;
    // A part named in otherParts replaces the one from path even when it is empty in other. With
    // other null nothing is laid over, and parts alone decides what remains.
    if (other) {
        PathParts theirs;
        if (!SplitParts(other, otherParts, &theirs))
            return false;
        if (otherParts & PartDrive)
            GuWcsCpy(mine.drive, theirs.drive);
        if (otherParts & PartFolder)
            GuWcsCpy(mine.folder, theirs.folder);
        if (otherParts & PartName)
            GuWcsCpy(mine.name, theirs.name);
        if (otherParts & PartExtension)
            GuWcsCpy(mine.extension, theirs.extension);
    }
    GWCHAR rebuilt[GU_MAX_PATH];
    if (GuPathMakeW(rebuilt, mine.drive, mine.folder, mine.name, mine.extension) != 0)
        return false;
    // An empty result is stored too: false then comes with an emptied path, unlike the failures
    // above.
    m_strPath = rebuilt;
    return !m_strPath.IsEmpty();
}

void GuFileUtl::SetDriveAndDirectory(const GWCHAR* path)
{
    // The whole text is taken as a folder and nothing is cut off: 'C:\d\x' becomes 'C:\d\x\'. Null
    // gives an empty path.
    const GuString text(path ? path : u"");
    m_strPath = text;
    NormalizePath();
    NormalizeDirectory();
}

bool GuFileUtl::InitWithCurrentDirectory()
{
    // A current folder of GU_MAX_PATH units or more is refused and the path is left unchanged. On
    // success the path ends with a separator, which callers can rely on when they use it as a
    // base.
    std::u16string current;
    if (!os::CurrentFolder(&current) || current.empty() || current.size() >= size_t(GU_MAX_PATH))
        return false;
    m_strPath = current.c_str();
    NormalizeDirectory();
    return true;
}

bool GuFileUtl::MakePath(const GWCHAR* drive, const GWCHAR* folder, const GWCHAR* name, const GWCHAR* extension)
{
    // Built in a local buffer, so the arguments may point into the present path.
    GWCHAR made[GU_MAX_PATH];
    // A result beyond 259 units leaves the path as it was.
    if (GuPathMakeW(made, drive, folder, name, extension) != 0 || !made[0])
        return false;
    m_strPath = made;
    // The test is for null pointers: an empty name text still counts as a name, and no separator
    // is added for it here.
    if (!name && !extension)
        NormalizeDirectory();
    return true;
}

void GuFileUtl::ChangeExtension(const GWCHAR* text)
{
    // A null text drops the extension, because no part is then laid over the drive, folder and
    // name. A failure in SetPathEx is not reported; the path just stays as it was.
    SetPathEx(GuString(m_strPath), PartDrive | PartFolder | PartName, text, PartExtension);
}

void GuFileUtl::ChangeFileName(const GWCHAR* text)
{
    // Name and extension both come from text: 'C:\d\a.txt' with 'b.log' gives 'C:\d\b.log'.
    SetPathEx(GuString(m_strPath), PartDrive | PartFolder, text, PartName | PartExtension);
}

void GuFileUtl::ChangeFileTitle(const GWCHAR* text)
{
    // The old extension is kept and that of text ignored: 'C:\d\a.txt' with 'b.log' gives
    // 'C:\d\b.txt'.
    SetPathEx(GuString(m_strPath), PartDrive | PartFolder | PartExtension, text, PartName);
}

const GWCHAR* GuFileUtl::operator+=(const GWCHAR* text)
{
    // Null and a lone separator add nothing. In each case the caller gets the object's own text,
    // not a copy.
    if (!text || (IsPathSeparator(text[0]) && !text[1]))
        return m_strPath;
    std::u16string copy(m_strPath);
    // An empty path is the root of no drive ('\x'); its separator is not
    // doubled by one that begins the text, which would make a UNC root.
    if (copy.empty() ? !IsPathSeparator(text[0]) : !IsPathSeparator(copy.back()))
        copy += u'\\';
    // A join that is too long, or that cannot be canonicalised below, leaves the path unchanged;
    // the caller can tell only by comparing the text.
    if (copy.size() + GuWcsLen(text) > size_t(GU_MAX_PATH))
        return m_strPath;
    copy += text;
    std::u16string canonical;
    if (CanonicalJoined(copy, &canonical))
        m_strPath = Normalized(canonical.c_str()).c_str();
    return m_strPath;
}

bool GuFileUtl::ReplaceEnvironmentVariables()
{
    GWCHAR expanded[GU_MAX_PATH];
    // A failed expansion leaves the path alone. If only the canonical form fails, the expanded
    // text is stored as it is, whereas operator+= keeps the old path in that case.
    if (GuVariableExpandPathW(m_strPath, expanded, GU_MAX_PATH) <= 0)
        return false;
    std::u16string canonical;
    if (!expanded[0])
        m_strPath.Empty(); // the canonical form of nothing would be the root
    else
        m_strPath = CanonicalJoined(expanded, &canonical) ? Normalized(canonical.c_str()).c_str() : expanded;
    return true;
}

// ---- folder lists ---------------------------------------------------------------------------------

uint64_t GuFileUtl::GetSubDirectories(GuObjectArrayTempl<GuString>& folders, bool& unc) const
{
    // Both outputs are reset first, so an early return leaves an empty list and unc false. The
    // caller cannot tell that 0 from the 0 of a root without folders.
    folders.RemoveAll();
    unc = false;
    std::u16string copy = Normalized(m_strPath);
    // With a separator at the end, the split counts the last component as a folder as well:
    // 'C:\a\b' gives 'a' and 'b'.
    if (copy.empty() || !IsPathSeparator(copy.back()))
        copy += u'\\';
    PathParts parts;
    if (!SplitParts(copy.c_str(), PartDrive | PartFolder, &parts))
        return 0;
    GWCHAR folderPart[GU_MAX_PATH];
    if (GuPathMakeW(folderPart, nullptr, parts.folder, nullptr, nullptr) != 0)
        return 0;
    // '\\srv\share\' has no drive and two leading separators. This is read before the text is
    // rewritten below, and the list itself does not record it, so the flag must travel with the
    // list to SetSubDirectories.
    unc = !parts.drive[0] && folderPart[0] == u'\\' && folderPart[1] == u'\\';
    GuPathUnquoteSpacesW(folderPart);
    GuPathNormalizeW(folderPart);
    const GWCHAR* p = folderPart;
    // Runs of separators are skipped as one, so no empty piece enters the list: '\a\\b\' gives 'a'
    // and 'b'.
    while (*p) {
        while (*p == u'\\')
            ++p;
        const GWCHAR* start = p;
        while (*p && *p != u'\\')
            ++p;
        if (p > start)
            folders.Add(GuString(start, int(p - start)));
    }
    return folders.GetSize();
}

bool GuFileUtl::SetSubDirectories(const GuObjectArrayTempl<GuString>& folders, bool unc)
{
    // Only the folder is replaced; drive, name and extension are taken from the present path. The
    // path stays unchanged if it cannot be split or the new one does not fit.
    PathParts parts;
    if (!SplitParts(m_strPath, 15, &parts))
        return false;
    // A drive outranks unc. The folders 'a' and 'b' give '\a\b\', or '\\a\b\' with unc set and no
    // drive.
    GuString text(!parts.drive[0] && unc ? u"\\\\" : u"\\");
    for (size_t i = 0; i < folders.GetSize(); ++i) {
        text += folders[i];
        text += u'\\';
    }
    // As large as the extension it is filtered from, so the text without its dots fits.
    GWCHAR extension[257];
    size_t n = 0;
    for (const GWCHAR* e = parts.extension; *e; ++e)
        if (*e != u'.')
            extension[n++] = *e;
    extension[n] = 0;
    return MakePath(parts.drive, text, parts.name, extension);
}

bool GuFileUtl::PopSubDirectory()
{
    GuObjectArrayTempl<GuString> folders;
    bool unc = false;
    // With no folder left, as at a root, there is nothing to take off and the index below would be
    // -1. Otherwise 'C:\a\b\' becomes 'C:\a\'.
    if (GetSubDirectories(folders, unc) == 0)
        return false;
    folders.RemoveAt(int(folders.GetSize()) - 1);
    return SetSubDirectories(folders, unc);
}

// ---- queries -----------------------------------------------------------------------------------------

const GWCHAR* GuFileUtl::SetScratch(const GuString& text)
{
    // One scratch text serves all the getters that return a pointer, so the next such call on the
    // same object overwrites the previous answer. Copy it into a GuString to keep it.
    m_strScratch = text;
    return m_strScratch;
}

GuString GuFileUtl::Parts(uint8_t parts) const
{
    // Parts not asked for stay empty and drop out of the join. A selected part that is too long
    // gives an empty text, the same as a part that is absent.
    PathParts split;
    GWCHAR made[GU_MAX_PATH];
    if (!SplitParts(m_strPath, parts, &split) ||
        GuPathMakeW(made, split.drive, split.folder, split.name, split.extension) != 0)
        return GuString();
    return GuString(made);
}

const GWCHAR* GuFileUtl::GetDriveName() { return SetScratch(Parts(PartDrive)); }
const GWCHAR* GuFileUtl::GetDirectoryName() { return SetScratch(Parts(PartFolder)); }
const GWCHAR* GuFileUtl::GetFileName() { return SetScratch(Parts(PartName | PartExtension)); }
const GWCHAR* GuFileUtl::GetFileTitle() { return SetScratch(Parts(PartName)); }
// Keeps the dot ('.txt'); GetExtension gives the same part without it ('txt').
const GWCHAR* GuFileUtl::GetFileExtension() { return SetScratch(Parts(PartExtension)); }
const GWCHAR* GuFileUtl::ExtractPath(uint8_t parts) { return SetScratch(Parts(parts)); }

const GWCHAR* GuFileUtl::GetPath()
{
    // Drive and folder, ending with a separator unless both are empty. For a bare 'a.txt' the
    // result stays empty, so joining it to a base does not introduce a root.
    GuString path = Parts(PartDrive | PartFolder);
    const int n = path.GetLength();
    if (n > 0 && !IsPathSeparator(path.GetAt(n - 1)))
        path += u'\\';
    return SetScratch(path);
}

const GWCHAR* GuFileUtl::GetExtension()
{
    GuString dotted = Parts(PartExtension);
    GuString bare;
    for (int i = 0; i < dotted.GetLength(); ++i)
        if (dotted.GetAt(i) != u'.')
            bare += dotted.GetAt(i);
    return SetScratch(bare);
}

int GuFileUtl::SplitPath(GWCHAR* drive, GWCHAR* folder, GWCHAR* name, GWCHAR* extension) const
{
    // No sizes are passed, so the caller's buffers need the room that PathParts has: 3 units for
    // the drive and 257 for each other part.
    return GuPathSplitW(m_strPath, drive, folder, name, extension);
}

bool GuFileUtl::IsRelativePath() const
{
    // Split's drive rule: any character followed by ':'.
    const GWCHAR* p = m_strPath;
    // p[0] is tested first so that an empty path is not read beyond its terminator. 'C:x' counts
    // as not relative, although no separator follows the drive.
    if (p[0] && p[1] == u':')
        return false;
    return !IsPathSeparator(p[0]);
}

bool GuFileUtl::IsDirectoryPath() const
{
    // Judged by the text alone; the disk is not asked.
    const int n = m_strPath.GetLength();
    return n > 0 && IsPathSeparator(m_strPath.GetAt(n - 1));
}

bool GuFileUtl::operator==(const GuFileUtl& other) const
{
    // Compares the stored texts as they are. AreSamePath goes further: it expands variables and
    // resolves relative paths first.
    if (IsEmpty() && other.IsEmpty())
        return true;
    return os::PathNamesEqual(m_strPath, other.m_strPath);
}

GuString GuFileUtl::GetAbbreviatePathName(uint64_t maximum, bool keepFileName) const
{
    if (IsEmpty())
        return GuString();
    std::u16string copy(m_strPath);
    // The limit is clamped because a larger value could turn negative in the cast to int. The work
    // is done on a copy and the path itself stays whole.
    GuPathAbbreviateNameW(&copy[0], maximum > uint64_t(INT_MAX) ? INT_MAX : int(maximum), keepFileName);
    return GuString(copy.c_str());
}

// ---- absolute and relative forms ---------------------------------------------------------------------

const GWCHAR* GuFileUtl::GetAbsolutePath(const GWCHAR* base, bool folderOnly)
{
    // Null means there is nothing to do or nothing to build on: the path is already absolute, or
    // base is missing.
    if (!IsRelativePath() || !base || !*base)
        return nullptr;
    // Copied at once, because GetPath on the next line overwrites the scratch text. For
    // 'sub\a.txt' and base 'C:\d', BuildPath gives 'C:\d\sub' and the name is then appended;
    // folderOnly stops before that.
    const GuString fileName(GetFileName());
    GuString result = BuildPath(base, GetPath());
    if (!result.IsEmpty() && !folderOnly && !fileName.IsEmpty()) {
        const std::u16string name = Normalized(fileName);
        // One separator between the two, also after a base that ends with one.
        if (!IsPathSeparator(name[0]) && !IsPathSeparator(result.GetAt(result.GetLength() - 1)))
            result += u'\\';
        result += name.c_str();
    }
    return SetScratch(result);
}

bool GuFileUtl::MakeAbsolutePath(const GWCHAR* base, bool baseIsFile)
{
    GuString folder(base ? base : u"");
    // For a base that is a file, its folder is used: 'C:\d\a.txt' counts as 'C:\d\'.
    if (baseIsFile) {
        GuFileUtl file(folder, false);
        folder = file.GetPath();
    }
    const GuString absolute(GetAbsolutePath(folder, false));
    if (absolute.IsEmpty())
        return false;
    return SetPath(absolute, IsDirectoryName(absolute));
}

const GWCHAR* GuFileUtl::GetRelativePath(const GWCHAR* base, bool baseIsDirectory)
{
    // The order of the tests decides the answer: a path equal to base is '.', even if both are
    // relative; any other relative path is returned as it is, even with a null base; only an
    // absolute path needs a base.
    if (base && os::PathNamesEqual(m_strPath, base))
        return SetScratch(GuString(u"."));
    if (IsRelativePath())
        return SetScratch(GuString(m_strPath));
    if (!base || !*base)
        return nullptr;
    GWCHAR relative[GU_MAX_PATH];
    // When no relative form can be made, the full path is the answer, so MakeRelativePath succeeds
    // in that case too.
    if (!GuPathRelativePathToW(relative, base, baseIsDirectory, m_strPath, IsDirectoryPath()))
        return SetScratch(GuString(m_strPath));
    // A leading '.\' is dropped, so '.\x' gives 'x'. '..\x' is not touched, as its second unit is
    // a dot.
    const GWCHAR* r = relative;
    if (r[0] == u'.' && IsPathSeparator(r[1]))
        r += 2;
    return SetScratch(GuString(r));
}

bool GuFileUtl::MakeRelativePath(const GWCHAR* base, bool baseIsDirectory)
{
    const GuString relative(GetRelativePath(base, baseIsDirectory));
    if (relative.IsEmpty())
        return false;
    return SetPath(relative, IsDirectoryName(relative));
}

// ---- static path texts ---------------------------------------------------------------------------------

GuString GuFileUtl::BuildPath(const GWCHAR* part1, const GWCHAR* part2)
{
    // When one part is missing the other is returned as it stands, with its slashes and trailing
    // separators unchanged.
    if (!part1 || !*part1)
        return GuString(part2 ? part2 : u"");
    if (!part2 || !*part2)
        return GuString(part1);
    std::u16string first(part1), second(part2);
    for (GWCHAR& c : first)
        if (c == u'/')
            c = u'\\';
    for (GWCHAR& c : second)
        if (c == u'/')
            c = u'\\';
    // Leading separators are removed so that the second part goes below the first instead of
    // starting at a root: 'C:\d' and '\x\' give 'C:\d\x'. A second part made of separators alone
    // becomes empty.
    const size_t from = second.find_first_not_of(u'\\');
    second = from == std::u16string::npos ? std::u16string() : second.substr(from);
    while (!second.empty() && second.back() == u'\\')
        second.pop_back();
    if (first.back() != u'\\')
        first += u'\\';
    const std::u16string joined = first + second;
    // Canonical with room for the text plus two units; a relative text stays
    // relative ('..\logs' and 'x' give '..\logs\x', not '\logs\x').
    std::u16string canonical;
    return GuString(CanonicalJoined(joined, &canonical) ? canonical.c_str() : joined.c_str());
}

bool GuFileUtl::AreSamePath(const GWCHAR* a, const GWCHAR* b)
{
    if (!a || !b)
        return false;
    if ((!*a && !*b) || os::PathNamesEqual(a, b))
        return true;
    GWCHAR expanded[2][GU_MAX_PATH];
    if (GuVariableExpandPathW(a, expanded[0], GU_MAX_PATH) == 0 ||
        GuVariableExpandPathW(b, expanded[1], GU_MAX_PATH) == 0)
        return false;
    // The false flag drops trailing separators, so 'C:\d\' and 'C:\d' can match.
    GuFileUtl paths[2] = {GuFileUtl(expanded[0], false), GuFileUtl(expanded[1], false)};
    const bool relative = paths[0].IsRelativePath();
    // A relative and an absolute path are not the same here, even if the current folder would make
    // them meet. Two relative ones are both resolved against that folder first.
    if (relative != paths[1].IsRelativePath())
        return false;
    if (relative) {
        GuFileUtl current;
        if (!current.InitWithCurrentDirectory())
            return false;
        for (GuFileUtl& p : paths) {
            const GuString absolute(p.GetAbsolutePath(current, false));
            if (!absolute.IsEmpty())
                p.SetPath(absolute, IsDirectoryName(absolute));
        }
    }
    GuObjectArrayTempl<GuString> folders[2];
    bool unc[2] = {false, false};
    const uint64_t count = paths[0].GetSubDirectories(folders[0], unc[0]);
    if (count != paths[1].GetSubDirectories(folders[1], unc[1]) || unc[0] != unc[1])
        return false;
    // The drive is not in the folder lists, so it is compared on its own. UNC paths have none.
    if (!unc[0]) {
        const GuString drive0(paths[0].GetDriveName());
        const GuString drive1(paths[1].GetDriveName());
        if (drive0.IsEmpty() != drive1.IsEmpty() || !os::PathNamesEqual(drive0, drive1))
            return false;
    }
    // The counts were found equal above, so one index serves both lists.
    for (size_t i = 0; i < folders[0].GetSize(); ++i)
        if (!os::PathNamesEqual(folders[0][i], folders[1][i]))
            return false;
    const GuString name0(paths[0].GetFileName());
    const GuString name1(paths[1].GetFileName());
    return name0.IsEmpty() == name1.IsEmpty() && os::PathNamesEqual(name0, name1);
}

GuString GuFileUtl::GetFreeFileName(const GWCHAR* path, bool numberBeforeExtension)
{
    GuFileUtl file(path, false);
    if (file.IsEmpty())
        return GuString();
    // Each getter reuses the scratch text of file, so all three answers are copied before the next
    // call.
    const GuString title(file.GetFileTitle());
    const GuString extension(file.GetFileExtension());
    const GuString folder(file.GetPath());
    GuString candidate(file.m_strPath);
    // A bound on the numbers tried: past it there is no free name (empty).
    const int kLastNumber = 100000;
    // A path that does not exist yet is returned without a number. If 'a.txt' is taken, the next
    // tries are 'a_2.txt' and 'a_3.txt', or 'a.txt~2' and 'a.txt~3' when numberBeforeExtension is
    // false. Nothing is created, so the name is free only as of this check.
    for (int number = 2; GuPathFileExistsW(candidate); ++number) {
        if (number > kLastNumber)
            return GuString();
        GWCHAR digits[16];
        GuFormatW(digits, 16, u"%d", number);
        // Built from the original title each time, so the numbers do not pile up as in 'a_2_3'.
        GuString next = BuildPath(folder, title);
        if (numberBeforeExtension) {
            next += u"_";
            next += digits;
            next += extension;
        } else {
            next += extension;
            next += u"~";
            next += digits;
        }
        std::u16string text = Normalized(next);
        DropTrailingSeparators(&text);
        candidate = text.c_str();
        if (candidate.IsEmpty())
            break;
    }
    return candidate;
}

bool GuFileUtl::CheckFileNameValidity(const GuString& name)
{
    // The characters a file name must not hold, in the file-name string's order.
    static const GWCHAR kForbidden[] = u"/\\:*?\"<>|";
    // A zero unit is skipped before the search, which could otherwise find the list's own
    // terminator. An empty name passes, so a caller that needs a name must test for that itself.
    for (int i = 0; i < name.GetLength(); ++i)
        if (name.GetAt(i) && GuWcsChr(kForbidden, name.GetAt(i)))
            return false;
    return true;
}
