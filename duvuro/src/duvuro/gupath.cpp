// Path functions on text: one template over the character type gives both the
// UTF-16 and the narrow form of each function.
#include "duvuro/gupath.h"

#include <cstring>

#include "duvuro/detail/gutext.h"

namespace {

using duvuro::detail::HasDriveLetter;
using duvuro::detail::IsPathSeparator;

template <class C>
size_t Len(const C* p)
{
    size_t n = 0;
    if (p)
        while (p[n])
            ++n;
    return n;
}

template <class C>
void CopyUnits(C* dst, const C* src, size_t n)
{
    std::memmove(dst, src, n * sizeof(C));
}

// Case folding of the comparisons: ASCII-only, as the library's text
// routines fold in the "C" locale, for both widths.
template <class C>
inline C Fold(C c)
{
    return (c >= C('A') && c <= C('Z')) ? C(c + ('a' - 'A')) : c;
}

// Characters of the common-prefix comparison. The UTF-16 form lets any two
// separators match; the narrow form stops at any difference, so '\' against
// '/' ends the common part there.
inline bool PrefixEqual(GWCHAR a, GWCHAR b) { return Fold(a) == Fold(b) || (IsPathSeparator(a) && IsPathSeparator(b)); }
inline bool PrefixEqual(char a, char b) { return Fold(a) == Fold(b); }

// ---- tests ---------------------------------------------------------------------------

template <class C>
bool IsDriveName(const C* path, int length)
{
    if (!path)
        return false;
    size_t n = length > 0 ? size_t(length) : Len(path);
    return n > 1 && HasDriveLetter(path);
}

template <class C>
bool IsRelative(const C* path)
{
    if (!path)
        return true;
    return !IsPathSeparator(path[0]) && !HasDriveLetter(path);
}

template <class C>
bool IsUNC(const C* path)
{
    return path && IsPathSeparator(path[0]) && path[1] == path[0];
}

template <class C>
bool IsUNCServerShare(const C* path)
{
    if (!path || !IsPathSeparator(path[0]) || !IsPathSeparator(path[1]))
        return false;
    int separators = 0;
    for (const C* p = path + 2; *p; ++p)
        if (IsPathSeparator(*p))
            ++separators;
    return separators == 1;
}

// ---- finding ----------------------------------------------------------------------------

template <class C>
const C* FindExtension(const C* path)
{
    if (!path)
        return nullptr;
    const C* dot = nullptr;
    for (const C* p = path; *p; ++p) {
        if (*p == C(' ') || IsPathSeparator(*p))
            dot = nullptr;
        else if (*p == C('.'))
            dot = p;
    }
    // A dot at the very start ('.hidden') is the start, which reads as "no
    // extension" to callers that compare with the argument.
    return dot ? dot : path;
}

template <class C>
const C* FindFileName(const C* path)
{
    if (!path)
        return nullptr;
    const C* name = path;
    for (const C* p = path; *p; ++p)
        if (IsPathSeparator(*p) && p[1])
            name = p + 1;
    return name;
}

template <class C>
const C* FindNextComponent(const C* path)
{
    if (!path || !*path)
        return nullptr;
    for (const C* p = path; p[1]; ++p) {
        if (IsPathSeparator(*p))
            return IsPathSeparator(p[1]) ? p + 2 : p + 1;
    }
    return path + Len(path);
}

// ---- in-place edits -------------------------------------------------------------------------

template <class C>
C* AddSeparator(C* path)
{
    if (!path)
        return nullptr;
    size_t n = Len(path);
    if (n + 1 >= size_t(GU_MAX_PATH))
        return nullptr;
    if (n > 0 && !IsPathSeparator(path[n - 1])) {
        path[n++] = C('\\');
        path[n] = 0;
    }
    return path + n;
}

template <class C>
C* RemoveSeparator(C* path)
{
    if (!path || !*path)
        return nullptr;
    size_t n = Len(path);
    while (n > 0 && IsPathSeparator(path[n - 1]))
        --n;
    path[n] = 0;
    return path + n;
}

template <class C>
C* Normalize(C* path)
{
    if (!path)
        return nullptr;
    size_t in = 0, out = 0;
    if (IsPathSeparator(path[0]) && path[1] == path[0]) {
        // A UNC start keeps both separators: the second opens a run of its own.
        path[out++] = C('\\');
        in = 1;
    }
    while (path[in]) {
        if (IsPathSeparator(path[in])) {
            path[out++] = C('\\');
            while (IsPathSeparator(path[in]))
                ++in;
        } else {
            path[out++] = path[in++];
        }
    }
    path[out] = 0;
    return path + out;
}

// A cut at the last dot of the last component, wherever it lies in it
// ('.hidden' becomes empty, 'a b.c d' becomes 'a b'), but never at a dot
// inside a folder name: 'dir.d\file' keeps its folder, which a cut would turn
// into the name of another place.
template <class C>
bool RemoveFileExt(C* path)
{
    if (!path)
        return false;
    C* dot = nullptr;
    for (C* p = path; *p; ++p) {
        if (IsPathSeparator(*p))
            dot = nullptr;
        else if (*p == C('.'))
            dot = p;
    }
    if (!dot)
        return false;
    *dot = 0;
    return true;
}

template <class C>
bool RemoveFileSpec(C* path)
{
    if (!path)
        return false;
    C* last = nullptr;
    C* colon = nullptr;
    for (C* p = path; *p; ++p) {
        if (IsPathSeparator(*p))
            last = p;
        else if (*p == C(':') && !colon)
            colon = p;
    }
    if (last) {
        *last = 0;
        return true;
    }
    if (colon) {
        *colon = 0;
        return true;
    }
    return false;
}

template <class C>
bool RemoveLastComponent(C* path)
{
    if (!path)
        return false;
    size_t n = Len(path);
    while (n > 0 && IsPathSeparator(path[n - 1]))
        --n;
    path[n] = 0;
    size_t k = n;
    while (k > 0 && !IsPathSeparator(path[k - 1]))
        --k;
    if (k == 0)
        return false;
    path[k] = 0;
    return true;
}

template <class C>
void UnquoteSpaces(C* path)
{
    if (!path || path[0] != C('"'))
        return;
    size_t n = Len(path);
    // A lone '"' opens a quote it never closes: its own last character is not
    // a closing quote.
    if (n >= 2 && path[n - 1] == C('"')) {
        CopyUnits(path, path + 1, n - 2);
        path[n - 2] = 0;
    } else {
        path[0] = 0;
    }
}

// The widths of a shortened path: "head\...\tail", where the gap "\..."
// stands for the components left out and the tail begins at a separator.
constexpr size_t kEllipsisWidth = 3;             // "..."
constexpr size_t kGapWidth = 1 + kEllipsisWidth; // "\..."
// A folder part no longer than a drive root ('C:\') has no first component
// to keep in the head.
constexpr size_t kDriveRootWidth = 3;

template <class C>
int AbbreviateName(C* path, int maximum, bool keepFileName)
{
    if (!path)
        return 0;
    const size_t length = Len(path);
    const size_t m = maximum > 0 ? size_t(maximum) : 0;
    if (length <= m)
        return 0;
    const C* name = FindFileName<C>(path);
    const size_t nameOffset = size_t(name - path);
    const size_t nameLength = length - nameOffset;
    if (nameLength > m) {
        if (keepFileName)
            CopyUnits(path, name, nameLength);
        path[keepFileName ? nameLength : 0] = 0;
        return int(keepFileName ? nameLength : 0);
    }
    // The head: for a UNC path the separators and the server; then, unless
    // the folder part is a mere root, the first component after it. Only '\'
    // separates here.
    size_t head = 0;
    if (path[0] == C('\\') && path[1] == C('\\')) {
        head = 2;
        while (head < length && path[head] != C('\\'))
            ++head;
    }
    if (nameOffset > kDriveRootWidth) {
        size_t k = head;
        if (head > 0 && k < length && path[k] == C('\\'))
            ++k;
        while (k < length && path[k] != C('\\'))
            ++k;
        head = k;
    }
    auto nameAlone = [&]() {
        CopyUnits(path, name, nameLength);
        path[nameLength] = 0;
        return int(nameLength);
    };
    // The shortest result: the head, the gap, a separator and the name.
    if (m < head + kGapWidth + 1 + nameLength)
        return nameAlone();
    size_t tail = 0;
    bool found = false;
    for (size_t k = head; k < length; ++k) {
        if (path[k] == C('\\') && head + kGapWidth + (length - k) <= m) {
            tail = k;
            found = true;
            break;
        }
    }
    if (!found)
        return nameAlone();
    size_t out = head;
    if (head > 0 && !IsPathSeparator(path[head - 1]))
        path[out++] = C('\\');
    // The tail lies at or after out + the ellipsis, so it moves left or stays.
    const size_t tailLength = length - tail;
    const C dots[kEllipsisWidth] = {C('.'), C('.'), C('.')};
    CopyUnits(path + out + kEllipsisWidth, path + tail, tailLength);
    CopyUnits(path + out, dots, kEllipsisWidth);
    out += kEllipsisWidth + tailLength;
    path[out] = 0;
    return int(out);
}

// ---- canonical form ---------------------------------------------------------------------------

// The output of Canonicalize. The destination itself is the stack: the root,
// then each component kept so far with the separator before it, as the
// source has them (separators are neither changed nor collapsed). The rules
// read the source one character at a time, so a ".." need not be a whole
// component ('\..x'), and a separator the output ends with is the place
// where whatever the source has next is written.
template <class C>
class ComponentStack {
public:
    enum class Parent { Popped, Restarted, Refused };

    explicit ComponentStack(C* dst) : dst_(dst) {}

    bool Empty() const { return n_ == 0; }
    bool EndsInSeparator() const { return n_ > 0 && IsPathSeparator(dst_[n_ - 1]); }
    void Push(C c) { dst_[n_++] = c; }

    // A ".." against an output that ends in a separator (at n - 1).
    Parent Pop()
    {
        const size_t n = n_;
        // A lone root separator, or the two of a UNC start: the second gives
        // way to what follows the dots ('\\..\x' gives '\\x').
        if (n == 1 || (n == 2 && IsPathSeparator(dst_[0])))
            return DropSeparator();
        if (dst_[n - 2] == C(':')) {
            // Right after a drive root ('X:\', whatever X is, but not '::\')
            // there is nothing to go back to.
            if (n == 2 || (n == 3 && dst_[0] != C(':')))
                return Parent::Refused;
            return PopName();
        }
        // '\\\..': two backslashes and a separator.
        if (n >= 3 && dst_[n - 3] == C('\\') && dst_[n - 2] == C('\\'))
            return Parent::Refused;
        // A UNC server-share root keeps its share: '\\srv\..\x' gives '\\srv\x'.
        if (IsServerShareRoot())
            return DropSeparator();
        return PopName();
    }

    // The output as it stands, terminated; false, as for a refused "..".
    bool Fail()
    {
        dst_[n_] = 0;
        return false;
    }

    // A bare drive regains its root separator ('C:' gives 'C:\').
    bool Finish()
    {
        if (n_ == 2 && dst_[1] == C(':'))
            Push(C('\\'));
        dst_[n_] = 0;
        return true;
    }

private:
    // The name before the trailing separator goes, with the separator before
    // it; none left (the name begins the output) starts over at the root.
    Parent PopName()
    {
        size_t k = n_ - 2;
        while (k > 0 && !IsPathSeparator(dst_[k]))
            --k;
        if (k == 0)
            return Restart();
        n_ = k;
        return Parent::Popped;
    }

    // The trailing separator gives way to what follows the dots; a lone
    // root separator starts over.
    Parent DropSeparator()
    {
        if (n_ == 1)
            return Restart();
        --n_;
        return Parent::Popped;
    }

    Parent Restart()
    {
        dst_[0] = C('\\');
        n_ = 1;
        return Parent::Restarted;
    }

    // Two separators, a server name and one separator more, and no other.
    bool IsServerShareRoot() const
    {
        if (n_ < 2 || !IsPathSeparator(dst_[0]) || !IsPathSeparator(dst_[1]))
            return false;
        size_t separators = 0;
        for (size_t k = 2; k < n_; ++k)
            if (IsPathSeparator(dst_[k]))
                ++separators;
        return separators == 1;
    }

    C* dst_;
    size_t n_ = 0;
};

template <class C>
bool Canonicalize(C* dst, const C* src)
{
    if (!dst || !src)
        return false;
    if (!*src) {
        dst[0] = C('\\');
        dst[1] = 0;
        return true;
    }
    ComponentStack<C> out(dst);
    // The root: a drive and the separator right after it, or one separator.
    size_t i = 0;
    if (HasDriveLetter(src)) {
        out.Push(src[i++]);
        out.Push(src[i++]);
        if (IsPathSeparator(src[i]))
            out.Push(src[i++]);
    } else if (IsPathSeparator(src[0])) {
        out.Push(src[i++]);
    }
    while (src[i]) {
        if (src[i] != C('.')) {
            out.Push(src[i++]); // names and separators as they stand
            continue;
        }
        // A "." that begins a component (at the start, after a separator or
        // after a ':') goes with the separator after it; in 'a.\' it is part
        // of the name.
        const bool startsComponent = i == 0 || IsPathSeparator(src[i - 1]) || src[i - 1] == C(':');
        if (IsPathSeparator(src[i + 1]) && startsComponent) {
            i += 2;
            continue;
        }
        if (src[i + 1] != C('.')) {
            out.Push(src[i++]);
            continue;
        }
        // "..": above the start of the output there is nothing to go back to;
        // after a name it is part of the name ('x..').
        if (out.Empty()) {
            i += 2;
            continue;
        }
        if (!out.EndsInSeparator()) {
            out.Push(src[i++]);
            continue;
        }
        switch (out.Pop()) {
        case ComponentStack<C>::Parent::Refused:
            return out.Fail();
        case ComponentStack<C>::Parent::Popped:
            i += 2;
            break;
        case ComponentStack<C>::Parent::Restarted:
            // The root written again takes the place of the character after
            // the dots (the separator, in a path of whole components).
            i += 2;
            if (src[i])
                ++i;
            break;
        }
    }
    return out.Finish();
}

template <class C>
bool CanonicalizeJoined(C* dst, const C* src)
{
    if (!dst || !src)
        return false;
    if (!*src || !IsRelative(src))
        return Canonicalize(dst, src);
    // The destination itself is the stack of components: each kept
    // component is written as it comes, and a ".." that meets a name takes
    // that name back off.
    size_t n = 0;     // units written
    size_t depth = 0; // names on the stack that a ".." may take off
    size_t i = 0;
    const size_t length = Len(src);
    while (i < length) {
        while (i < length && IsPathSeparator(src[i]))
            ++i;
        size_t start = i;
        while (i < length && !IsPathSeparator(src[i]))
            ++i;
        const size_t count = i - start;
        if (count == 0 || (count == 1 && src[start] == C('.')))
            continue;
        if (count == 2 && src[start] == C('.') && src[start + 1] == C('.')) {
            if (depth > 0) {
                // Drop the last name and the separator before it.
                while (n > 0 && dst[n - 1] != C('\\'))
                    --n;
                if (n > 0)
                    --n;
                --depth;
                continue;
            }
        } else {
            ++depth;
        }
        if (n > 0)
            dst[n++] = C('\\');
        CopyUnits(dst + n, src + start, count);
        n += count;
    }
    if (n == 0)
        dst[n++] = C('.');
    else if (IsPathSeparator(src[length - 1]))
        dst[n++] = C('\\');
    dst[n] = 0;
    return true;
}

// ---- joining and composing -------------------------------------------------------------------

template <class C>
C* Combine(C* dst, const C* folder, const C* file)
{
    if (!dst || (!folder && !file))
        return nullptr;
    const size_t max = size_t(GU_MAX_PATH);
    const size_t folderLength = Len(folder);
    C work[GU_MAX_PATH + 2];
    size_t n = 0;
    if (!file || !*file) {
        // The folder alone, copied as it stands; no folder gives the empty
        // text rather than a destination left as it was.
        if (folderLength >= max)
            return nullptr;
        CopyUnits(dst, folder ? folder : file, folderLength);
        dst[folderLength] = 0;
        return dst;
    }
    if (folderLength == 0) {
        // No folder: the file alone, in the same canonical and normal form as
        // a joined result (the destination is never left unfilled).
        const size_t fileLength = Len(file);
        if (fileLength >= max)
            return nullptr;
        CopyUnits(work, file, fileLength);
        n = fileLength;
    } else {
        if (folderLength >= max)
            return nullptr;
        CopyUnits(work, folder, folderLength);
        n = folderLength;
        if (!IsPathSeparator(work[n - 1]) && n + 1 < max)
            work[n++] = C('\\');
        while (IsPathSeparator(*file))
            ++file;
        const size_t rest = Len(file);
        if (rest > 0) {
            if (rest + n >= max)
                return nullptr;
            CopyUnits(work + n, file, rest);
            n += rest;
        }
    }
    work[n] = 0;
    C result[GU_MAX_PATH + 2];
    if (!CanonicalizeJoined(result, work))
        return nullptr;
    Normalize(result);
    const size_t resultLength = Len(result);
    if (resultLength >= max)
        return nullptr;
    CopyUnits(dst, result, resultLength + 1);
    return dst;
}

template <class C>
bool Append(C* path, const C* more)
{
    if (!path)
        return false;
    if (more)
        while (IsPathSeparator(*more))
            ++more;
    return Combine(path, path, more) == path;
}

template <class C>
int Make(C* dst, const C* drive, const C* folder, const C* name, const C* extension)
{
    if (!dst)
        return -1;
    const size_t limit = size_t(GU_MAX_PATH) - 1;
    C out[GU_MAX_PATH];
    size_t n = 0;
    bool over = false;
    auto put = [&](const C* text, size_t count) {
        if (over || n + count > limit) {
            over = true;
            return;
        }
        CopyUnits(out + n, text, count);
        n += count;
    };
    const C colon = C(':');
    const C backslash = C('\\');
    const C dot = C('.');
    if (drive && *drive) {
        put(drive, 1);
        put(&colon, 1);
    }
    if (folder && *folder) {
        const size_t k = Len(folder);
        put(folder, k);
        if (!IsPathSeparator(folder[k - 1]))
            put(&backslash, 1);
    }
    if (name)
        put(name, Len(name));
    if (extension && *extension) {
        if (*extension != C('.'))
            put(&dot, 1);
        put(extension, Len(extension));
    }
    if (over) {
        dst[0] = 0; // terminated, and no usable path
        return -2;
    }
    CopyUnits(dst, out, n);
    dst[n] = 0;
    return 0;
}

template <class C>
int Split(const C* path, C* drive, C* folder, C* name, C* extension)
{
    if (!path)
        return 0;
    const size_t partMax = 256;
    const C* p = path;
    if (path[0] && path[1] == C(':')) {
        if (drive) {
            drive[0] = path[0];
            drive[1] = path[1];
            drive[2] = 0;
        }
        p += 2;
    } else if (drive) {
        drive[0] = 0;
    }
    const C* last = p; // the start of the last component
    const C* dot = nullptr;
    for (const C* q = p; *q; ++q) {
        if (IsPathSeparator(*q))
            last = q + 1;
        else if (*q == C('.'))
            dot = q;
    }
    const C* end = p + Len(p);
    if (dot && dot < last)
        dot = nullptr;
    auto put = [&](C* out, const C* from, const C* to) {
        if (!out)
            return true;
        const size_t count = size_t(to - from);
        if (count > partMax)
            return false;
        CopyUnits(out, from, count);
        out[count] = 0;
        return true;
    };
    if (!put(folder, p, last))
        return -1;
    if (!put(name, last, dot ? dot : end))
        return -1;
    if (!put(extension, dot ? dot : end, end))
        return -1;
    return 1;
}

template <class C>
int CommonPrefix(const C* first, const C* second, C* output)
{
    if (!first || !second) {
        if (output) {
            const C* other = first ? first : second;
            size_t k = Len(other);
            if (k >= size_t(GU_MAX_PATH))
                k = size_t(GU_MAX_PATH) - 1;
            CopyUnits(output, other ? other : output, k);
            output[k] = 0;
        }
        return 0;
    }
    const bool uncFirst = IsUNC(first);
    if (uncFirst != IsUNC(second))
        return 0;
    size_t i = uncFirst ? 2 : 0;
    size_t common = 0;
    for (;;) {
        const C a = first[i];
        const C b = second[i];
        if ((a == 0 || IsPathSeparator(a)) && (b == 0 || IsPathSeparator(b)))
            common = i;
        if (a == 0 || b == 0 || !PrefixEqual(a, b))
            break;
        ++i;
    }
    if (common == 2)
        common = 3; // a drive keeps its root separator: 'C:\'
    if (output && common >= 1 && common <= 258) {
        CopyUnits(output, first, common);
        output[common] = 0;
    }
    return int(common);
}

template <class C>
bool RelativePathTo(C* dst, const C* from, bool fromIsFolder, const C* to, bool toIsFolder)
{
    const size_t max = size_t(GU_MAX_PATH);
    if (!dst || !from || !to)
        return false;
    const size_t fromLength = Len(from);
    const size_t toLength = Len(to);
    if (fromLength >= max || toLength >= max)
        return false;
    dst[0] = 0;
    C fromCopy[GU_MAX_PATH];
    C toCopy[GU_MAX_PATH];
    CopyUnits(fromCopy, from, fromLength + 1);
    CopyUnits(toCopy, to, toLength + 1);
    if (!fromIsFolder)
        RemoveFileSpec(fromCopy);
    if (!toIsFolder)
        RemoveFileSpec(toCopy);
    size_t common = size_t(CommonPrefix<C>(fromCopy, toCopy, nullptr));
    if (common == 0)
        return false;
    // Up to 130 ".." steps and a tail of 259 units.
    C out[3 * GU_MAX_PATH];
    size_t n = 0;
    const C* rest = fromCopy + (common < Len(fromCopy) ? common : Len(fromCopy));
    if (IsPathSeparator(*rest))
        ++rest;
    size_t components = 0;
    for (const C* p = rest; p && *p; p = FindNextComponent(p))
        ++components;
    if (components == 0) {
        out[n++] = C('.');
    } else {
        for (size_t k = 0; k < components; ++k) {
            if (k > 0)
                out[n++] = C('\\');
            out[n++] = C('.');
            out[n++] = C('.');
        }
    }
    if (common <= toLength && to[common - 1] != 0 && to[common] != 0) {
        const C* tail = IsPathSeparator(to[common]) ? to + common : to + common - 1;
        const size_t tailLength = Len(tail);
        if (n + tailLength > max - 1) {
            dst[0] = 0;
            return false;
        }
        CopyUnits(out + n, tail, tailLength);
        n += tailLength;
    }
    if (n > max - 1)
        return false;
    CopyUnits(dst, out, n);
    dst[n] = 0;
    return true;
}

} // namespace

// ---- the exported forms ------------------------------------------------------------------------

bool GuPathIsDriveNameW(const GWCHAR* path, int length) { return IsDriveName(path, length); }
bool GuPathIsDriveNameA(const char* path, int length) { return IsDriveName(path, length); }
bool GuPathIsRelativeW(const GWCHAR* path) { return IsRelative(path); }
bool GuPathIsRelativeA(const char* path) { return IsRelative(path); }
bool GuPathIsUNCW(const GWCHAR* path) { return IsUNC(path); }
bool GuPathIsUNCA(const char* path) { return IsUNC(path); }
bool GuPathIsUNCServerShareW(const GWCHAR* path) { return IsUNCServerShare(path); }
bool GuPathIsUNCServerShareA(const char* path) { return IsUNCServerShare(path); }

const GWCHAR* GuPathFindExtensionW(const GWCHAR* path) { return FindExtension(path); }
const char* GuPathFindExtensionA(const char* path) { return FindExtension(path); }
const GWCHAR* GuPathFindFileNameW(const GWCHAR* path) { return FindFileName(path); }
const char* GuPathFindFileNameA(const char* path) { return FindFileName(path); }
const GWCHAR* GuPathFindNextComponentW(const GWCHAR* path) { return FindNextComponent(path); }
const char* GuPathFindNextComponentA(const char* path) { return FindNextComponent(path); }

GWCHAR* GuPathAddSeparatorW(GWCHAR* path) { return AddSeparator(path); }
char* GuPathAddSeparatorA(char* path) { return AddSeparator(path); }
GWCHAR* GuPathRemoveSeparatorW(GWCHAR* path) { return RemoveSeparator(path); }
char* GuPathRemoveSeparatorA(char* path) { return RemoveSeparator(path); }
GWCHAR* GuPathNormalizeW(GWCHAR* path) { return Normalize(path); }
char* GuPathNormalizeA(char* path) { return Normalize(path); }
bool GuPathRemoveFileExtW(GWCHAR* path) { return RemoveFileExt(path); }
bool GuPathRemoveFileExtA(char* path) { return RemoveFileExt(path); }
bool GuPathRemoveFileSpecW(GWCHAR* path) { return RemoveFileSpec(path); }
bool GuPathRemoveFileSpecA(char* path) { return RemoveFileSpec(path); }
bool GuPathRemoveLastComponentW(GWCHAR* path) { return RemoveLastComponent(path); }
bool GuPathRemoveLastComponentA(char* path) { return RemoveLastComponent(path); }
void GuPathUnquoteSpacesW(GWCHAR* path) { UnquoteSpaces(path); }
void GuPathUnquoteSpacesA(char* path) { UnquoteSpaces(path); }
int GuPathAbbreviateNameW(GWCHAR* path, int maximum, bool keepFileName)
{
    return AbbreviateName(path, maximum, keepFileName);
}
int GuPathAbbreviateNameA(char* path, int maximum, bool keepFileName)
{
    return AbbreviateName(path, maximum, keepFileName);
}

bool GuPathCanonicalizeW(GWCHAR* destination, const GWCHAR* source) { return Canonicalize(destination, source); }
bool GuPathCanonicalizeA(char* destination, const char* source) { return Canonicalize(destination, source); }
GWCHAR* GuPathCombineW(GWCHAR* destination, const GWCHAR* folder, const GWCHAR* file)
{
    return Combine(destination, folder, file);
}
char* GuPathCombineA(char* destination, const char* folder, const char* file)
{
    return Combine(destination, folder, file);
}
bool GuPathAppendW(GWCHAR* path, const GWCHAR* more) { return Append(path, more); }
bool GuPathAppendA(char* path, const char* more) { return Append(path, more); }
int GuPathMakeW(GWCHAR* destination, const GWCHAR* drive, const GWCHAR* folder, const GWCHAR* name,
                const GWCHAR* extension)
{
    return Make(destination, drive, folder, name, extension);
}
int GuPathMakeA(char* destination, const char* drive, const char* folder, const char* name, const char* extension)
{
    return Make(destination, drive, folder, name, extension);
}
int GuPathSplitW(const GWCHAR* path, GWCHAR* drive, GWCHAR* folder, GWCHAR* name, GWCHAR* extension)
{
    return Split(path, drive, folder, name, extension);
}
int GuPathSplitA(const char* path, char* drive, char* folder, char* name, char* extension)
{
    return Split(path, drive, folder, name, extension);
}
int GuPathCommonPrefixW(const GWCHAR* first, const GWCHAR* second, GWCHAR* output)
{
    return CommonPrefix(first, second, output);
}
int GuPathCommonPrefixA(const char* first, const char* second, char* output)
{
    return CommonPrefix(first, second, output);
}
bool GuPathRelativePathToW(GWCHAR* destination, const GWCHAR* from, bool fromIsFolder, const GWCHAR* to,
                           bool toIsFolder)
{
    return RelativePathTo(destination, from, fromIsFolder, to, toIsFolder);
}
bool GuPathRelativePathToA(char* destination, const char* from, bool fromIsFolder, const char* to, bool toIsFolder)
{
    return RelativePathTo(destination, from, fromIsFolder, to, toIsFolder);
}

namespace duvuro {
namespace detail {

bool PathCanonicalizeJoined(GWCHAR* destination, const GWCHAR* source)
{
    return CanonicalizeJoined(destination, source);
}
bool PathCanonicalizeJoined(char* destination, const char* source) { return CanonicalizeJoined(destination, source); }

size_t PathLengthWithoutTrailingSeparators(const GWCHAR* path)
{
    size_t n = Len(path);
    const size_t root = PathRootLength(path);
    while (n > root && IsPathSeparator(path[n - 1]))
        --n;
    return n;
}

} // namespace detail
} // namespace duvuro
