// URL functions: the scheme table, the splitter with every output optional,
// the unescaper at the edges of its destination, and the split of real URLs
// against Python's urllib.parse.urlsplit.
#include "duvuro/gupathurl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

namespace os = duvuro::os;

namespace {

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---- the scheme table ------------------------------------------------------------------------------

TEST(GuPathIsURL, SchemeTable)
{
    const struct {
        const char* name;
        int code;
    } table[] = {
        {"ftp", 1},         {"http", 2},      {"gopher", 3}, {"mailto", 4}, {"news", 5},   {"nntp", 6},   {"telnet", 7},
        {"wais", 8},        {"file", 9},      {"mk", 10},    {"https", 11}, {"shell", 12}, {"snews", 13}, {"local", 14},
        {"javascript", 15}, {"vbscript", 16}, {"about", 17}, {"res", 18},   {"svn", 19},
    };
    ASSERT_EQ(19u, sizeof table / sizeof table[0]);
    for (const auto& row : table) {
        std::string upper = row.name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& text : {std::string(row.name) + ":x", upper + "://h", std::string(row.name) + ":"}) {
            EXPECT_EQ(row.code, GuPathIsURLA(text.c_str())) << text;
            EXPECT_EQ(row.code, GuPathIsURLW(Wide(text).c_str())) << text;
        }
        // One letter more names no table row.
        const std::string longer = std::string(row.name) + "x:";
        EXPECT_EQ(GuUrlSchemeUnknown, GuPathIsURLA(longer.c_str())) << longer;
    }
}

TEST(GuPathIsURL, WhatIsAUrl)
{
    struct Row {
        const char* text;
        int code;
    } rows[] = {
        {"x:y", GuUrlNone}, // one letter: a drive
        {"C:\\dir", GuUrlNone},
        {"other:y", GuUrlSchemeUnknown},
        {"HTTPS:x", GuUrlSchemeHttps},
        {"ftp", GuUrlNone}, // no colon
        {"", GuUrlNone},
        {":x", GuUrlNone},
        {"a-b:", GuUrlSchemeUnknown},
        {"12:", GuUrlSchemeUnknown},
        {"svn+ssh://host/r", GuUrlNone}, // "+" ends the scheme before any ":"
        {"ht tp:", GuUrlNone},
        {"averyveryverylongscheme:", GuUrlSchemeUnknown},
        // The beginning of a table name is that name; the first row wins.
        {"ht:x", GuUrlSchemeHttp},
        {"ja:x", GuUrlSchemeJavascript},
        {"htt:x", GuUrlSchemeHttp},
        {"javascrip:x", GuUrlSchemeJavascript},
        {"sv:x", GuUrlSchemeSvn},
        {"s:x", GuUrlNone},
        {"sn:x", GuUrlSchemeSnews},
        {"m:x", GuUrlNone},
        {"\xC3\xA9t\xC3\xA9:x", GuUrlNone}, // letters beyond ASCII are no scheme letters
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.code, GuPathIsURLA(row.text)) << row.text;
        // The narrow rows are ASCII but for the last, whose wide form is 'été:x'.
        const std::u16string wide =
            std::strcmp(row.text, "\xC3\xA9t\xC3\xA9:x") == 0 ? std::u16string(u"\u00e9t\u00e9:x") : Wide(row.text);
        EXPECT_EQ(row.code, GuPathIsURLW(wide.c_str())) << row.text;
    }
    EXPECT_EQ(GuUrlNone, GuPathIsURLA(nullptr));
    EXPECT_EQ(GuUrlNone, GuPathIsURLW(nullptr));
}

// ---- splitting ---------------------------------------------------------------------------------------

// What a split gave, with offsets into the URL for the pointers (-1: none).
struct Split {
    int code = -2;
    int schemeLength = -2;
    int hostAt = -2;
    int hostLength = -2;
    int port = -2;
    int pathAt = -2;
    int urlLength = -2;

    bool operator==(const Split& o) const
    {
        return code == o.code && schemeLength == o.schemeLength && hostAt == o.hostAt && hostLength == o.hostLength &&
               port == o.port && pathAt == o.pathAt && urlLength == o.urlLength;
    }
};

std::ostream& operator<<(std::ostream& out, const Split& s)
{
    return out << "{code " << s.code << ", scheme " << s.schemeLength << ", host at " << s.hostAt << " length "
               << s.hostLength << ", port " << s.port << ", path at " << s.pathAt << ", URL length " << s.urlLength
               << "}";
}

// Which outputs are given, one bit each in the order of the arguments.
enum : unsigned { kScheme = 1, kHost = 2, kHostLength = 4, kPort = 8, kPath = 16, kUrlLength = 32, kAll = 63 };

template <class C>
int ParseUrl(const C* url, int* a, const C** b, int* c, int* d, const C** e, int* f);
template <>
int ParseUrl(const char* url, int* a, const char** b, int* c, int* d, const char** e, int* f)
{
    return GuPathParseUrlA(url, a, b, c, d, e, f);
}
template <>
int ParseUrl(const GWCHAR* url, int* a, const GWCHAR** b, int* c, int* d, const GWCHAR** e, int* f)
{
    return GuPathParseUrlW(url, a, b, c, d, e, f);
}

template <class C>
Split SplitOf(const C* url, unsigned given = kAll)
{
    // What an output left alone still holds.
    static const C sentinel[1] = {};
    int schemeLength = -7, hostLength = -7, port = -7, urlLength = -7;
    const C* host = sentinel;
    const C* path = sentinel;
    Split s;
    s.code = ParseUrl(url, (given & kScheme) ? &schemeLength : nullptr, (given & kHost) ? &host : nullptr,
                      (given & kHostLength) ? &hostLength : nullptr, (given & kPort) ? &port : nullptr,
                      (given & kPath) ? &path : nullptr, (given & kUrlLength) ? &urlLength : nullptr);
    auto offset = [&](const C* p) { return p == sentinel ? -7 : (p ? int(p - url) : -1); };
    s.schemeLength = schemeLength;
    s.hostAt = offset(host);
    s.hostLength = hostLength;
    s.port = port;
    s.pathAt = offset(path);
    s.urlLength = urlLength;
    return s;
}

// The expected texts as offsets in the URL (-1: none); the host begins after
// the slashes that follow the scheme.
Split Expected(const std::string& url, int code, int schemeLength, const char* host, int port, const char* path)
{
    Split s;
    s.code = code;
    s.schemeLength = schemeLength;
    s.hostAt = host ? int(url.find_first_not_of('/', size_t(schemeLength) + 1)) : -1;
    s.hostLength = host ? int(std::strlen(host)) : 0;
    if (host && url.compare(size_t(s.hostAt), std::strlen(host), host) != 0)
        ADD_FAILURE() << "the row's host is not where the slashes end: " << url;
    s.port = port;
    s.pathAt = path ? int(url.size() - std::strlen(path)) : -1;
    s.urlLength = path ? int(url.size()) : 0;
    return s;
}

TEST(GuPathParseUrl, Split)
{
    struct Row {
        const char* url;
        int code;
        int schemeLength;
        const char* host; // null: not reached
        int port;
        const char* path; // null: none; else the URL's end
    } rows[] = {
        {"ftp://host:8080/dir/f", 1, 3, "host", 8080, "dir/f"},
        {"ftp://host//a", 1, 3, "host", 0, "a"},
        {"ftp://host", 1, 3, "host", 0, nullptr},
        {"file:///C:/x", 9, 4, "C", 0, "x"}, // a drive reads as host and port
        {"http://h?q=1#f", 2, 4, "h", 0, "q=1#f"},
        {"http://h/?#/x", 2, 4, "h", 0, "x"}, // a run of separators is skipped
        {"http://h:80", 2, 4, "h", 80, nullptr},
        {"http://h:80/", 2, 4, "h", 80, nullptr},
        {"http://h:80//a", 2, 4, "h", 80, "/a"}, // after a port only one character
        {"http://h:/x", 2, 4, "h", 0, "x"},
        {"http://h:80x/y", 2, 4, "h", 80, "/y"},
        {"http://h:99999999999/x", 2, 4, "h", 1215752191, "x"}, // the low 32 bits
        {"http://", 2, 4, nullptr, 0, nullptr},
        {"http:", 2, 4, nullptr, 0, nullptr},
        {"http://:8/x", 2, 4, "", 8, "x"},
        {"mailto:a@b.c", 4, 6, "a@b.c", 0, nullptr},
        {"news:comp.lang.c", 5, 4, "comp.lang.c", 0, nullptr},
        {"http://user:pw@h/x", 2, 4, "user", 0, "w@h/x"},   // no user information
        {"http://[::1]:8080/x", 2, 4, "[", 0, "1]:8080/x"}, // no address literals
        {"git://git.kernel.org/pub/scm/git/git.git", 0, 3, "git.kernel.org", 0, "pub/scm/git/git.git"},
        {"x:y", -1, 0, nullptr, 0, nullptr},
        {"", -1, 0, nullptr, 0, nullptr},
    };
    for (const Row& row : rows) {
        Split expected = Expected(row.url, row.code, row.schemeLength, row.host, row.port, row.path);
        EXPECT_EQ(expected, SplitOf(row.url)) << row.url;
        EXPECT_EQ(expected, SplitOf(Wide(row.url).c_str())) << row.url;
    }
    Split none;
    none.code = -1;
    none.schemeLength = none.hostLength = none.port = none.urlLength = 0;
    none.hostAt = none.pathAt = -1;
    EXPECT_EQ(none, SplitOf(static_cast<const char*>(nullptr)));
    EXPECT_EQ(none, SplitOf(static_cast<const GWCHAR*>(nullptr)));
}

// A host of characters beyond ASCII: the wide form counts units, the narrow
// one bytes; a narrow lead byte whose sequence is cut short steps one byte,
// so that it neither hides a "/" nor reads past the end.
TEST(GuPathParseUrl, HostsBeyondAscii)
{
    const std::u16string wide = u"http://h\u00e9\U0001F600/x";
    Split w = SplitOf(wide.c_str());
    EXPECT_EQ(7, w.hostAt);
    EXPECT_EQ(4, w.hostLength);
    EXPECT_EQ(12, w.pathAt);

    struct Row {
        const char* url;
        int hostLength;
        int pathAt; // -1: none
    } rows[] = {
        {"http://h\xC3\xA9\xF0\x9F\x98\x80/x", 7, 15},
        {"http://h\xE0/x", 2, 10},
        {"http://h\xF0\x9F/x", 3, 11},
        {"http://h\xE0", 2, -1},
        {"http://h\xF0\x9F\x98", 4, -1},
        {"http://h\xC3", 2, -1},
    };
    for (const Row& row : rows) {
        // The text alone in a block of its own, so that a read past its end
        // shows under the address sanitizer.
        std::vector<char> exact(row.url, row.url + std::strlen(row.url) + 1);
        Split s = SplitOf(exact.data());
        EXPECT_EQ(7, s.hostAt) << row.url;
        EXPECT_EQ(row.hostLength, s.hostLength) << row.url;
        EXPECT_EQ(row.pathAt, s.pathAt) << row.url;
    }
}

// Every output may be left out; the others come out as in a full split, and
// the host only with both its outputs.
TEST(GuPathParseUrl, EveryOutputOptional)
{
    const char* urls[] = {"ftp://host:8080/dir/f", "file:///C:/x", "http://h", "http:", "x:y"};
    for (const char* url : urls) {
        const Split all = SplitOf(url);
        for (unsigned given = 0; given <= kAll; ++given) {
            Split expected;
            expected.code = all.code;
            expected.schemeLength = (given & kScheme) ? all.schemeLength : -7;
            const bool host = (given & kHost) && (given & kHostLength);
            expected.hostAt = (given & kHost) ? (host ? all.hostAt : -1) : -7;
            expected.hostLength = (given & kHostLength) ? (host ? all.hostLength : 0) : -7;
            expected.port = (given & kPort) ? all.port : -7;
            expected.pathAt = (given & kPath) ? all.pathAt : -7;
            expected.urlLength = (given & kUrlLength) ? all.urlLength : -7;
            EXPECT_EQ(expected, SplitOf(url, given)) << url << " outputs " << given;
            EXPECT_EQ(expected, SplitOf(Wide(url).c_str(), given)) << url << " outputs " << given;
        }
    }
}

// ---- unescaping ---------------------------------------------------------------------------------------

const char kUntouched = '~';
const size_t kBuffer = 9;

// A buffer of kBuffer units as text: '~' untouched, '$' a zero unit.
template <class C>
std::string Render(const std::vector<C>& units)
{
    std::string out;
    for (C c : units)
        out += c == 0 ? '$' : char(c);
    return out;
}

int Unescape(char* url, char* destination, int size, unsigned flags)
{
    return GuPathUnescapeUrlA(url, destination, size, flags);
}
int Unescape(GWCHAR* url, GWCHAR* destination, int size, unsigned flags)
{
    return GuPathUnescapeUrlW(url, destination, size, flags);
}

// The result and the buffer written: the destination, or the source itself
// when decoding in place (padded with '~' to kBuffer units).
template <class C>
std::pair<int, std::string> RunUnescape(const std::string& source, bool destination, int size, unsigned flags)
{
    std::vector<C> text(source.begin(), source.end());
    text.push_back(0);
    text.resize(std::max(text.size(), kBuffer), C(kUntouched));
    std::vector<C> out(kBuffer, C(kUntouched));
    const int n = Unescape(text.data(), destination ? out.data() : nullptr, size, flags);
    return {n, Render((flags & GuUrlUnescapeInPlace) ? text : out)};
}

TEST(GuPathUnescapeUrl, Table)
{
    const unsigned inPlace = GuUrlUnescapeInPlace, stop = GuUrlUnescapeStopAtQuery;
    struct Row {
        const char* source;
        unsigned flags;
        bool destination;
        int size;
        int result;
        const char* buffer;
    } rows[] = {
        {"a%41%zz", 0, false, 0, 5, "~~~~~~~~~"}, // the length alone
        {"a%41%zz", 0, true, 0, -1, "~~~~~~~~~"},
        {"a%41%zz", 0, true, -4, -1, "~~~~~~~~~"},
        {"a%41%zz", 0, true, 1, 5, "$~~~~~~~~"},
        {"a%41%zz", 0, true, 3, 5, "aA$~~~~~~"}, // cut, and terminated
        {"a%41%zz", 0, true, 5, 5, "aA%z$~~~~"},
        {"a%41%zz", 0, true, 6, 5, "aA%zz$~~~"},
        {"a%41%zz", inPlace, false, 0, 5, "aA%zz$z$~"},
        {"a%41%zz", inPlace, true, 0, 5, "aA%zz$z$~"}, // the destination is ignored
        {"%00", 0, true, 9, 1, "$$~~~~~~~"},           // a zero unit, counted
        {"%00x", inPlace, false, 0, 2, "$x$x$~~~~"},
        {"a%4", 0, true, 9, 3, "a%4$~~~~~"}, // a trailing '%4' stays
        {"a%", 0, true, 9, 2, "a%$~~~~~~"},
        {"%%41", 0, true, 9, 2, "%A$~~~~~~"},
        {"%4G%g1", 0, true, 9, 6, "%4G%g1$~~"},
        {"%2a%2A", 0, true, 9, 2, "**$~~~~~~"},
        {"a?%41", stop, true, 9, 5, "a?%41$~~~"},
        {"a%41#%41", stop, true, 9, 6, "aA#%41$~~"},
        {"a%3F%41", stop, true, 9, 3, "a?A$~~~~~"}, // an escaped '?' is data
        {"a?%41", 0, true, 9, 3, "a?A$~~~~~"},
        {"a?%41", inPlace | stop, false, 0, 5, "a?%41$~~~"},
        {"", 0, true, 9, -1, "~~~~~~~~~"},
    };
    for (const Row& row : rows) {
        const auto narrow = RunUnescape<char>(row.source, row.destination, row.size, row.flags);
        EXPECT_EQ(row.result, narrow.first) << row.source << " size " << row.size << " flags " << row.flags;
        EXPECT_EQ(row.buffer, narrow.second) << row.source << " size " << row.size << " flags " << row.flags;
        const auto wide = RunUnescape<GWCHAR>(row.source, row.destination, row.size, row.flags);
        EXPECT_EQ(narrow, wide) << row.source << " size " << row.size << " flags " << row.flags;
    }
    EXPECT_EQ(-1, GuPathUnescapeUrlA(nullptr, nullptr, 0, 0));
    EXPECT_EQ(-1, GuPathUnescapeUrlW(nullptr, nullptr, 0, GuUrlUnescapeInPlace));
}

// The wide form decodes an escape to one unit, so UTF-8 escapes come out as
// the units of their bytes; the narrow form gives the bytes themselves.
TEST(GuPathUnescapeUrl, EscapesAreUnitsNotUtf8)
{
    GWCHAR wide[] = u"caf%C3%A9";
    GWCHAR out[8] = {};
    EXPECT_EQ(5, GuPathUnescapeUrlW(wide, out, 8, 0));
    EXPECT_EQ(std::u16string(u"caf\u00C3\u00A9"), std::u16string(out));
    char narrow[] = "caf%C3%A9";
    EXPECT_EQ(5, GuPathUnescapeUrlA(narrow, nullptr, 0, GuUrlUnescapeInPlace));
    EXPECT_EQ(std::string("caf\xC3\xA9"), std::string(narrow));
    // Units beyond one byte pass through the wide form unchanged.
    GWCHAR pair[] = u"\U0001F600%41";
    EXPECT_EQ(3, GuPathUnescapeUrlW(pair, nullptr, 0, GuUrlUnescapeInPlace));
    EXPECT_EQ(std::u16string(u"\U0001F600A"), std::u16string(pair));
}

// ---- real URLs against urllib ------------------------------------------------------------------------

// Full path of a Python 3 found on PATH, or empty.
std::u16string FindPython()
{
    std::u16string path;
    if (!os::EnvGet(u"PATH", &path))
        return u"";
#ifdef _WIN32
    const char16_t separator = u';';
    const std::vector<std::u16string> names = {u"python3.exe", u"python.exe"};
#else
    const char16_t separator = u':';
    const std::vector<std::u16string> names = {u"python3"};
#endif
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find(separator, begin);
        if (end == std::u16string::npos)
            end = path.size();
        const std::u16string folder = path.substr(begin, end - begin);
        for (const std::u16string& name : names)
            if (!folder.empty() && os::FileExists((folder + u"/" + name).c_str()))
                return folder + u"/" + name;
        begin = end + 1;
    }
    return u"";
}

bool IsUrlByte(char c) { return c > ' ' && c < 0x7F && !std::strchr("\"<>\\^`{|}", c); }
bool IsSchemeByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

// Every "scheme://..." in the text, trailing punctuation of the prose
// around it left out.
void Harvest(const std::string& text, std::set<std::string>* urls)
{
    for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        size_t begin = at;
        while (begin > 0 && IsSchemeByte(text[begin - 1]))
            --begin;
        while (begin < at && !std::isalpha(static_cast<unsigned char>(text[begin])))
            ++begin;
        size_t end = at + 3;
        while (end < text.size() && IsUrlByte(text[end]))
            ++end;
        std::string url = text.substr(begin, end - begin);
        while (!url.empty() && std::strchr(".,;:!?'\")]}>*", url.back()))
            url.pop_back();
        if (begin < at && url.size() > at - begin + 3)
            urls->insert(url);
    }
}

std::string ReadText(const std::filesystem::path& path)
{
    std::string text = ostest::ReadFile(Wide(path.generic_string()));
    return text == "<none>" ? "" : text;
}

// URLs of Debian's copyright files and of the MIME database, at most limit
// of them, evenly spread over their sorted order.
std::set<std::string> RealUrls(size_t limit)
{
    std::set<std::string> urls;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/usr/share/doc", error), end; !error && it != end; it.increment(error))
        Harvest(ReadText(it->path() / "copyright"), &urls);
    for (std::filesystem::recursive_directory_iterator it("/usr/share/mime", error), end; !error && it != end;
         it.increment(error))
        if (it->path().extension() == ".xml")
            Harvest(ReadText(it->path()), &urls);
    if (urls.size() <= limit)
        return urls;
    std::set<std::string> spread;
    size_t i = 0;
    for (const std::string& url : urls) {
        if ((i + 1) * limit / urls.size() != i * limit / urls.size())
            spread.insert(url);
        ++i;
    }
    return spread;
}

// Reads the URLs, one a line, and prints urlsplit's answer for each.
const char kSplitScript[] = R"(import sys
from urllib.parse import urlsplit
with open(sys.argv[1], encoding="ascii") as f:
    for line in f:
        url = line.rstrip("\n")
        try:
            s = urlsplit(url)
        except ValueError:
            print("refused")
            continue
        try:
            port = "" if s.port is None else str(s.port)
        except ValueError:
            port = "bad"
        print("\t".join(("split", s.scheme, s.netloc, port, s.path, s.query, s.fragment)))
)";

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    if (!line.empty() && line.back() == '\t')
        out.push_back("");
    return out;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Where the rules differ from urllib's on purpose, by what urllib found.
const char* Difference(const std::vector<std::string>& py)
{
    if (py[0] == "refused")
        return "refused by urllib";
    const std::string& scheme = py[1];
    const std::string& netloc = py[2];
    if (scheme.find_first_of("+.") != std::string::npos)
        return "'+' or '.' in the scheme";
    if (netloc.empty())
        return "no authority (the first segment is the host)";
    if (netloc.find('@') != std::string::npos)
        return "user information (not recognised)";
    if (netloc.find('[') != std::string::npos)
        return "address literal (not recognised)";
    if (py[3] == "bad")
        return "port urllib refuses (not decimal, or above 65535)";
    return nullptr;
}

TEST(GuPathParseUrl, AgreesWithUrllibOnRealUrls)
{
    const std::u16string python = FindPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not on PATH: the split is not compared with urllib.parse.urlsplit";

    std::set<std::string> urls = RealUrls(800);
    const size_t harvested = urls.size();
    // The cases of every difference, whatever the machine's files hold.
    for (const char* url :
         {"http://example.com", "https://example.com:8443/a/b?c=d#e", "ftp://ftp.gnu.org/gnu/", "http://h?q",
          "http://h#frag", "http://h:/x", "http://h//a", "HTTP://Example.COM/", "http://h/?#x", "http://h:8080",
          "git://git.kernel.org/pub/scm/git/git.git", "svn+ssh://svn.example.org/repo", "http://user:pw@host:80/x",
          "http://[::1]:8080/x", "http://[::1/x", "file:///etc/passwd", "http://h:80x/y", "http://h:99999/x",
          "https://a.b/c%20d"})
        urls.insert(url);

    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    std::string list;
    for (const std::string& url : urls)
        list += url + "\n";
    ASSERT_TRUE(ostest::WriteFile(folder / u"urls.txt", list));
    ASSERT_TRUE(ostest::WriteFile(folder / u"split.py", kSplitScript));
    std::u16string script = folder / u"split.py", input = folder / u"urls.txt";
    if (python[0] == u'/') // arguments reach a POSIX program as they are
        for (std::u16string* p : {&script, &input})
            std::replace(p->begin(), p->end(), u'\\', u'/');
    os::ChildProcess* child =
        os::ChildStart((u"\"" + python + u"\" \"" + script + u"\" \"" + input + u"\"").c_str(), os::ChildHidden);
    ASSERT_NE(nullptr, child);
    const std::string output = ostest::ReadAll(child);
    int exitCode = -1;
    EXPECT_TRUE(os::ChildWait(child, &exitCode));
    os::ChildClose(child);
    ASSERT_EQ(0, exitCode) << output;

    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(urls.size(), lines.size()) << output;

    std::map<std::string, int> differences;
    int compared = 0;
    size_t i = 0;
    for (const std::string& url : urls) {
        const std::vector<std::string> py = Fields(lines[i++]);
        ASSERT_TRUE(py.size() == 1 || py.size() == 7) << lines[i - 1];
        const Split narrow = SplitOf(url.c_str());
        EXPECT_EQ(narrow, SplitOf(Wide(url).c_str())) << url;
        if (const char* why = Difference(py)) {
            ++differences[why];
            if (py.size() == 7 && py[1].find_first_of("+.") != std::string::npos)
                EXPECT_EQ(GuUrlNone, narrow.code) << url;
            else
                EXPECT_GE(narrow.code, 0) << url;
            continue;
        }
        ++compared;
        const std::string &scheme = py[1], &netloc = py[2], &port = py[3];
        ASSERT_GE(narrow.code, 0) << url;
        EXPECT_EQ(scheme.size(), size_t(narrow.schemeLength)) << url;
        EXPECT_EQ(scheme, Lower(url.substr(0, size_t(narrow.schemeLength)))) << url;
        const size_t colon = netloc.find(':');
        const std::string host = netloc.substr(0, colon);
        ASSERT_GE(narrow.hostAt, 0) << url;
        EXPECT_EQ(host, url.substr(size_t(narrow.hostAt), size_t(narrow.hostLength))) << url;
        EXPECT_EQ(port.empty() ? 0 : std::stoi(port), narrow.port) << url;
        // What follows the authority: the splitter's path leaves out the one
        // character after a port, or else the run of "/", "?" and "#".
        std::string rest = url.substr(scheme.size() + 3 + netloc.size());
        if (colon != std::string::npos)
            rest = rest.empty() ? rest : rest.substr(1);
        else
            rest.erase(0, rest.find_first_not_of("/?#") == std::string::npos ? rest.size()
                                                                             : rest.find_first_not_of("/?#"));
        const std::string path = narrow.pathAt < 0 ? "" : url.substr(size_t(narrow.pathAt));
        EXPECT_EQ(rest, path) << url;
        if (!path.empty()) {
            EXPECT_EQ(int(url.size()), narrow.urlLength) << url;
        }
        // urllib's query and fragment lie in that path, at its end for the fragment.
        EXPECT_NE(std::string::npos, path.find(py[5])) << url;
        EXPECT_TRUE(path.size() >= py[6].size() && path.compare(path.size() - py[6].size(), py[6].size(), py[6]) == 0)
            << url;
    }
    std::ostringstream summary;
    summary << urls.size() << " URLs (" << harvested << " from the machine's files), " << compared << " agree";
    for (const auto& d : differences)
        summary << "; " << d.second << " differ on purpose: " << d.first;
    std::cout << summary.str() << std::endl;
    RecordProperty("urllib", summary.str());
    EXPECT_GE(compared, 10);
}

} // namespace
