// The option scanner: one table of scans, each run through the argument-
// vector family and the string-array family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/gucrtallocator.h"
#include "duvuro/guarray.h"
#include "duvuro/gugetopt.h"
#include "duvuro/gustring.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

namespace {

using StringArray = GuTemplateArray<GuString, GuCRTAllocator>;

int g_flag = 0;

const gu_option kToolOptions[] = {
    {u"help", u"                For help (this info)", 0, nullptr, 'h'},
    {u"nologo", u"                Suppresses the notice message", 0, nullptr, 'n'},
    {nullptr, nullptr, 0, nullptr, 0},
};

const gu_option kOptions[] = {
    {u"verbose", nullptr, 0, nullptr, 'v'},    // 0
    {u"version", nullptr, 0, nullptr, 'V'},    // 1
    {u"file", nullptr, 1, nullptr, 'f'},       // 2
    {u"color", nullptr, 2, nullptr, 'c'},      // 3: "colour" means the same
    {u"colour", nullptr, 2, nullptr, 'c'},     // 4
    {u"flag", nullptr, 0, &g_flag, 7},         // 5
    {u"bright", nullptr, 0, nullptr, 'b'},     // 6: a prefix of the next one
    {u"brightness", nullptr, 1, nullptr, 'B'}, // 7
    {nullptr, nullptr, 0, nullptr, 0},
};

std::u16string g_messages;
void Capture(const GWCHAR* text, size_t length) { g_messages.append(text, length); }

// Sends the scanner's messages into g_messages for the life of a test.
class CapturedMessages {
public:
    CapturedMessages() : m_previous(duvuro::detail::SetGetoptMessageSink(Capture)) { g_messages.clear(); }
    ~CapturedMessages() { duvuro::detail::SetGetoptMessageSink(m_previous); }

private:
    duvuro::detail::GetoptMessageSink m_previous;
};

constexpr int kAny = -100; // gu_optopt is only read after an error

struct Step {
    int code;
    const char16_t* optarg; // null: none
    int optopt;
    int longindex; // -1: not stored
};
Step Opt(int c, const char16_t* arg = nullptr) { return {c, arg, kAny, -1}; }
Step Long(int val, int index, const char16_t* arg = nullptr) { return {val, arg, kAny, index}; }
Step Err(int code, int optopt) { return {code, nullptr, optopt, -1}; }
Step End() { return {-1, nullptr, kAny, -1}; }

enum class Kind { Short, Long, LongOnly };

struct Row {
    std::vector<std::u16string> args; // without a program name
    const char16_t* optstring;
    const gu_option* longopts;
    Kind kind;
    bool posixlyCorrect;
    std::vector<Step> steps;           // the results in order, -1 last
    int optind;                        // final, as an index of the array (the vector's is one more)
    std::vector<std::u16string> order; // final arguments; empty: as given
    // '@' stands for the name a message begins with: "prog" in the vector
    // family, the first argument in the array family.
    std::u16string messages;
    bool quiet = false; // gu_opterr 0
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        // Permutation: non-options move behind the options, both in order.
        {{u"x", u"-a", u"y", u"-b", u"B", u"z", u"-c"},
         u"ab:c::",
         nullptr,
         Kind::Short,
         false,
         {Opt('a'), Opt('b', u"B"), Opt('c'), End()},
         4,
         {u"-a", u"-b", u"B", u"-c", u"x", u"y", u"z"},
         u""},
        // A lone dash and an empty element are non-options.
        {{u"-", u"-a", u""}, u"a", nullptr, Kind::Short, false, {Opt('a'), End()}, 1, {u"-a", u"-", u""}, u""},
        // "--" ends the options; the non-options gathered so far go behind it.
        {{u"x", u"-a", u"--", u"-b", u"y"},
         u"ab",
         nullptr,
         Kind::Short,
         false,
         {Opt('a'), End()},
         2,
         {u"-a", u"--", u"x", u"-b", u"y"},
         u""},
        // Arguments: the rest of the element or the next one; optional only
        // in the same element; missing at the end.
        {{u"-abX", u"-cY", u"-c", u"Z", u"-b"},
         u"ab:c::",
         nullptr,
         Kind::Short,
         false,
         {Opt('a'), Opt('b', u"X"), Opt('c', u"Y"), Opt('c'), Err('?', 'b'), End()},
         4,
         {u"-abX", u"-cY", u"-c", u"-b", u"Z"},
         u"@: option requires an argument -- 'b'\n"},
        // ':' and ';' are never options, even where optstring holds them.
        {{u"-x", u"-:", u"-;"},
         u"a:;",
         nullptr,
         Kind::Short,
         false,
         {Err('?', 'x'), Err('?', ':'), Err('?', ';'), End()},
         3,
         {},
         u"@: invalid option -- 'x'\n@: invalid option -- ':'\n@: invalid option -- ';'\n"},
        // A leading ':' silences the messages and reports a missing argument as ':'.
        {{u"-x", u"-b"}, u":ab:", nullptr, Kind::Short, false, {Err('?', 'x'), Err(':', 'b'), End()}, 2, {}, u""},
        {{u"-a", u"-b"}, u"+:ab:", nullptr, Kind::Short, false, {Opt('a'), Err(':', 'b'), End()}, 2, {}, u""},
        // '+': stop at the first non-option.
        {{u"-a", u"x", u"-a"}, u"+a", nullptr, Kind::Short, false, {Opt('a'), End()}, 1, {}, u""},
        // '-': non-options come back in order as 1; "--" still ends the options.
        {{u"x", u"-a", u"y", u"--", u"-a"},
         u"-a",
         nullptr,
         Kind::Short,
         false,
         {Opt(1, u"x"), Opt('a'), Opt(1, u"y"), End()},
         4,
         {},
         u""},
        // POSIXLY_CORRECT stops at the first non-option, unless '-' asks for order.
        {{u"-a", u"x", u"-a"}, u"a", nullptr, Kind::Short, true, {Opt('a'), End()}, 1, {}, u""},
        {{u"x", u"-a"}, u"-a", nullptr, Kind::Short, true, {Opt(1, u"x"), Opt('a'), End()}, 2, {}, u""},
        // Without a long table "W;" is a plain option.
        {{u"-Wa"}, u"W;a", nullptr, Kind::Short, false, {Opt('W'), Opt('a'), End()}, 1, {}, u""},

        // Long options: exact names, abbreviations (also one shared by rows
        // meaning the same), an exact name that is a prefix of another,
        // '=' and next-element arguments, a flag.
        {{u"--verb", u"--fi=F", u"--col", u"--bright", u"--brightn", u"X", u"--flag"},
         u"",
         kOptions,
         Kind::Long,
         false,
         {Long('v', 0), Long('f', 2, u"F"), Long('c', 3), Long('b', 6), Long('B', 7, u"X"), Long(0, 5), End()},
         7,
         {},
         u""},
        // Ambiguous abbreviations are passed over; the scan goes on.
        {{u"--ver", u"--ver=x", u"--b", u"-a"},
         u"a",
         kOptions,
         Kind::Long,
         false,
         {Err('?', 0), Err('?', 0), Err('?', 0), Opt('a'), End()},
         4,
         {},
         u"@: option '--ver' is ambiguous; possibilities: '--verbose' '--version'\n"
         u"@: option '--ver=x' is ambiguous; possibilities: '--verbose' '--version'\n"
         u"@: option '--b' is ambiguous; possibilities: '--bright' '--brightness'\n"},
        // has_arg 1: after '=' (empty too), the next element, missing at the end.
        {{u"--file=", u"--file", u"X", u"--file"},
         u"",
         kOptions,
         Kind::Long,
         false,
         {Long('f', 2, u""), Long('f', 2, u"X"), Err('?', 'f'), End()},
         4,
         {},
         u"@: option '--file' requires an argument\n"},
        // has_arg 2: only after '='; the next element stays a non-option.
        {{u"--color", u"red", u"--colour=blue"},
         u"",
         kOptions,
         Kind::Long,
         false,
         {Long('c', 3), Long('c', 4, u"blue"), End()},
         2,
         {u"--color", u"--colour=blue", u"red"},
         u""},
        // has_arg 0 given an argument (gu_optopt is the row's val); unknown names.
        {{u"--verbose=1", u"--nope=1"},
         u"",
         kOptions,
         Kind::Long,
         false,
         {Err('?', 'v'), Err('?', 0), End()},
         2,
         {},
         u"@: option '--verbose' doesn't allow an argument\n@: unrecognized option '--nope=1'\n"},
        {{u"--flag="},
         u"",
         kOptions,
         Kind::Long,
         false,
         {Err('?', 7), End()},
         1,
         {},
         u"@: option '--flag' doesn't allow an argument\n"},
        {{u"--nope", u"--file"}, u":", kOptions, Kind::Long, false, {Err('?', 0), Err(':', 'f'), End()}, 2, {}, u""},
        {{u"--gr\u00fcn"},
         u"",
         kOptions,
         Kind::Long,
         false,
         {Err('?', 0), End()},
         1,
         {},
         u"@: unrecognized option '--gr\u00fcn'\n"},
        // Long and short options among permuted non-options.
        {{u"in", u"-a", u"--file", u"F", u"out", u"--verbose"},
         u"ab:",
         kOptions,
         Kind::Long,
         false,
         {Opt('a'), Long('f', 2, u"F"), Long('v', 0), End()},
         4,
         {u"-a", u"--file", u"F", u"--verbose", u"in", u"out"},
         u""},

        // Long-only: a single dash starts a long option; a short option is
        // the fallback when no name matches.
        {{u"-verbose", u"-a", u"-bX", u"-fi", u"F", u"-x", u"--version"},
         u"ab:",
         kOptions,
         Kind::LongOnly,
         false,
         {Long('v', 0), Opt('a'), Opt('b', u"X"), Long('f', 2, u"F"), Err('?', 0), Long('V', 1), End()},
         7,
         {},
         u"@: unrecognized option '-x'\n"},
        // Long-only treats every second prefix match as ambiguous.
        {{u"-colo", u"-verbose=1", u"-b"},
         u"ab:",
         kOptions,
         Kind::LongOnly,
         false,
         {Err('?', 0), Err('?', 'v'), Err('?', 'b'), End()},
         3,
         {},
         u"@: option '-colo' is ambiguous; possibilities: '--color' '--colour'\n"
         u"@: option '-verbose' doesn't allow an argument\n@: option requires an argument -- 'b'\n"},

        // "W;": -W followed by a name is that long option; an unknown name
        // comes back as 'W' with its text.
        {{u"-W", u"verbose", u"-Wfile=F", u"-W", u"file", u"G", u"-Wnope", u"-a"},
         u"W;a",
         kOptions,
         Kind::Long,
         false,
         {Long('v', 0), Long('f', 2, u"F"), Long('f', 2, u"G"), Opt('W', u"nope"), Opt('a'), End()},
         8,
         {},
         u""},
        // An ambiguous -W name does not swallow the element after it.
        {{u"-Wver", u"-a", u"-Wverbose=1", u"-Wfile"},
         u"W;a",
         kOptions,
         Kind::Long,
         false,
         {Err('?', 0), Opt('a'), Err('?', 'v'), Err('?', 'f'), End()},
         4,
         {},
         u"@: option '-W ver' is ambiguous\n@: option '-W verbose' doesn't allow an argument\n"
         u"@: option '-W file' requires an argument\n"},
        {{u"-a", u"-W"},
         u"W;a",
         kOptions,
         Kind::Long,
         false,
         {Opt('a'), Err('?', 'W'), End()},
         2,
         {},
         u"@: option requires an argument -- 'W'\n"},

        // The tool's scan: long options only, an empty optstring.
        {{u"PATH", u"--nologo"},
         u"",
         kToolOptions,
         Kind::Long,
         false,
         {Long('n', 1), End()},
         1,
         {u"--nologo", u"PATH"},
         u""},
        {{u"-ab", u"--he"},
         u"",
         kToolOptions,
         Kind::Long,
         false,
         {Err('?', 'a'), Err('?', 'b'), Long('h', 0), End()},
         2,
         {},
         u"@: invalid option -- 'a'\n@: invalid option -- 'b'\n"},
        {{u"--he", u"--n", u"--x", u"-h", u"P"},
         u"",
         kToolOptions,
         Kind::Long,
         false,
         {Long('h', 0), Long('n', 1), Err('?', 0), Err('?', 'h'), End()},
         4,
         {},
         u"@: unrecognized option '--x'\n@: invalid option -- 'h'\n"},
        {{u"--", u"-x"}, u"", kToolOptions, Kind::Long, false, {End()}, 1, {}, u""},
        {{u"-configfile", u"FILE"},
         u"",
         kToolOptions,
         Kind::Long,
         false,
         {Err('?', 'c'), Err('?', 'o'), Err('?', 'n'), Err('?', 'f'), Err('?', 'i'), Err('?', 'g'), Err('?', 'f'),
          Err('?', 'i'), Err('?', 'l'), Err('?', 'e'), End()},
         1,
         {},
         u"",
         true},
        {{u"PATH", u"--nologo"}, u"", kToolOptions, Kind::Long, true, {End()}, 0, {}, u""},
        {{}, u"", kToolOptions, Kind::Long, false, {End()}, 0, {}, u""},
    };
    return rows;
}

struct Seen {
    int code;
    bool hasArg;
    std::u16string optarg;
    int optopt;
    int longindex;
    int flag;
};

struct Outcome {
    std::vector<Seen> steps;
    int optind = 0;
    std::vector<std::u16string> order;
    std::u16string messages;
};

std::u16string Named(const std::u16string& text, const std::u16string& name)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'@')
            out += name;
        else
            out += c;
    }
    return out;
}

// Whether p points into one of the texts (its terminator included).
bool PointsInto(const GWCHAR* p, const std::vector<const GWCHAR*>& texts, const std::vector<size_t>& lengths)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (p >= texts[i] && p <= texts[i] + lengths[i])
            return true;
    return false;
}

// Calls until -1 (or well past the expected count), recording each result.
template <class Call>
void Drive(const Row& row, Outcome* out, Call call, const std::vector<const GWCHAR*>& texts,
           const std::vector<size_t>& lengths, size_t i)
{
    for (size_t n = 0; n < row.steps.size() + 4; ++n) {
        int longindex = -1;
        g_flag = 0;
        int r = call(&longindex);
        Seen s{r, gu_optarg != nullptr, gu_optarg ? gu_optarg : u"", gu_optopt, longindex, g_flag};
        if (gu_optarg) {
            EXPECT_TRUE(PointsInto(gu_optarg, texts, lengths)) << "row " << i << ": gu_optarg is not in an element";
        }
        out->steps.push_back(s);
        if (r == -1)
            break;
    }
}

Outcome RunVector(const Row& row, size_t i)
{
    std::vector<std::u16string> storage{u"prog"};
    storage.insert(storage.end(), row.args.begin(), row.args.end());
    std::vector<GWCHAR*> argv;
    std::vector<const GWCHAR*> texts;
    std::vector<size_t> lengths;
    for (std::u16string& s : storage) {
        argv.push_back(&s[0]);
        texts.push_back(s.c_str());
        lengths.push_back(s.size());
    }
    argv.push_back(nullptr);
    int argc = int(storage.size());

    Outcome out;
    g_messages.clear();
    gu_optind = 0;
    gu_opterr = row.quiet ? 0 : 1;
    Drive(
        row, &out,
        [&](int* li) {
            switch (row.kind) {
            case Kind::Short:
                return gu_getopt(argc, argv.data(), row.optstring);
            case Kind::Long:
                return gu_getopt_long(argc, argv.data(), row.optstring, row.longopts, li);
            default:
                return gu_getopt_long_only(argc, argv.data(), row.optstring, row.longopts, li);
            }
        },
        texts, lengths, i);
    out.optind = gu_optind - 1;
    for (int k = 1; k < argc; ++k)
        out.order.push_back(argv[size_t(k)]);
    out.messages = g_messages;
    return out;
}

Outcome RunArray(const Row& row, size_t i)
{
    StringArray args;
    for (const std::u16string& s : row.args)
        args.Add(GuString(s.c_str(), int(s.size())));
    std::vector<const GWCHAR*> texts;
    std::vector<size_t> lengths;
    for (size_t k = 0; k < args.GetSize(); ++k) {
        texts.push_back(args[k]);
        lengths.push_back(size_t(args[k].GetLength()));
    }
    int argc = int(args.GetSize());

    Outcome out;
    g_messages.clear();
    gu_optind = 0;
    gu_opterr = row.quiet ? 0 : 1;
    Drive(
        row, &out,
        [&](int* li) {
            switch (row.kind) {
            case Kind::Short:
                return gustring_getopt(argc, &args, row.optstring);
            case Kind::Long:
                return gustring_getopt_long(argc, &args, row.optstring, row.longopts, li);
            default:
                return gustring_getopt_long_only(argc, &args, row.optstring, row.longopts, li);
            }
        },
        texts, lengths, i);
    out.optind = gu_optind;
    for (size_t k = 0; k < args.GetSize(); ++k) {
        out.order.push_back(std::u16string(args[k], size_t(args[k].GetLength())));
        // Permuting exchanges the strings themselves: each final element
        // still holds the characters of the element it was.
        bool same = false;
        for (size_t j = 0; j < texts.size(); ++j)
            same = same || static_cast<const GWCHAR*>(args[k]) == texts[j];
        EXPECT_TRUE(same) << "row " << i << ": element " << k << " was copied, not moved";
    }
    out.messages = g_messages;
    return out;
}

void Compare(const Row& row, const Outcome& got, const char* who, const std::u16string& name, size_t i)
{
    ASSERT_EQ(got.steps.size(), row.steps.size()) << "row " << i << " " << who;
    for (size_t k = 0; k < row.steps.size(); ++k) {
        const Step& want = row.steps[k];
        const Seen& s = got.steps[k];
        EXPECT_EQ(s.code, want.code) << "row " << i << " " << who << " step " << k;
        EXPECT_EQ(s.hasArg, want.optarg != nullptr) << "row " << i << " " << who << " step " << k;
        if (want.optarg) {
            EXPECT_TRUE(s.optarg == want.optarg) << "row " << i << " " << who << " step " << k;
        }
        if (want.optopt != kAny) {
            EXPECT_EQ(s.optopt, want.optopt) << "row " << i << " " << who << " step " << k;
        }
        EXPECT_EQ(s.longindex, want.longindex) << "row " << i << " " << who << " step " << k;
        EXPECT_EQ(s.flag, want.code == 0 ? 7 : 0) << "row " << i << " " << who << " step " << k;
    }
    EXPECT_EQ(got.optind, row.optind) << "row " << i << " " << who;
    EXPECT_TRUE(got.order == (row.order.empty() ? row.args : row.order)) << "row " << i << " " << who;
    EXPECT_TRUE(got.messages == Named(row.messages, name))
        << "row " << i << " " << who << ": " << ostest::Narrow(got.messages);
}

// Restores the environment variable a row may set.
class PosixlyCorrect {
public:
    ~PosixlyCorrect() { duvuro::os::EnvSet(u"POSIXLY_CORRECT", nullptr); }
    void Set(bool on) { duvuro::os::EnvSet(u"POSIXLY_CORRECT", on ? u"1" : nullptr); }
};

} // namespace

// Runs first in a process of its own: the state as the program finds it.
TEST(GuGetoptStartUp, ToolScanFromTheInitialState)
{
    EXPECT_EQ(gu_optind, 1);
    EXPECT_EQ(gu_opterr, 1);
    EXPECT_EQ(gu_optopt, '?');
    EXPECT_EQ(gu_optarg, nullptr);

    int longindex = -1;
    StringArray none;
    EXPECT_EQ(gustring_getopt_long(int(none.GetSize()), &none, u"", kToolOptions, &longindex), -1);
    EXPECT_EQ(gu_optind, 1);

    // gu_optind is still 1, yet the first scan begins with element 0.
    StringArray args;
    args.Add(GuString(u"PATH"));
    args.Add(GuString(u"--nologo"));
    gu_opterr = 0;
    EXPECT_EQ(gustring_getopt_long(int(args.GetSize()), &args, u"", kToolOptions, &longindex), 'n');
    EXPECT_EQ(longindex, 1);
    EXPECT_EQ(gustring_getopt_long(int(args.GetSize()), &args, u"", kToolOptions, &longindex), -1);
    EXPECT_EQ(gu_optind, 1);
    EXPECT_TRUE(args[0] == u"--nologo");
    EXPECT_TRUE(args[1] == u"PATH");
}

TEST(GuGetoptScan, TableThroughBothFamilies)
{
    CapturedMessages capture;
    PosixlyCorrect env;
    const std::vector<Row>& rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        env.Set(row.posixlyCorrect);
        Compare(row, RunVector(row, i), "vector", u"prog", i);
        Compare(row, RunArray(row, i), "array", row.args.empty() ? u"" : row.args[0], i);
    }
}

// Calls that would read outside what they were given.
TEST(GuGetoptScan, OutOfRangeInput)
{
    CapturedMessages capture;
    StringArray one;
    one.Add(GuString(u"-a"));

    // A count beyond the array is the array's count.
    gu_optind = 0;
    EXPECT_EQ(gustring_getopt(5, &one, u"a"), 'a');
    EXPECT_EQ(gustring_getopt(5, &one, u"a"), -1);
    EXPECT_EQ(gu_optind, 1);
    EXPECT_EQ(gustring_getopt(1, nullptr, u"a"), -1);

    // A negative index restarts the scan; one beyond the end ends it.
    std::u16string prog = u"prog", opt = u"-a";
    GWCHAR* argv[] = {&prog[0], &opt[0], nullptr};
    gu_optind = -3;
    EXPECT_EQ(gu_getopt(2, argv, u"a"), 'a');
    EXPECT_EQ(gu_optind, 2);
    gu_optind = 9;
    EXPECT_EQ(gu_getopt(2, argv, u"a"), -1);
    EXPECT_TRUE(g_messages.empty());
}

// A scan left after an option that ended its element, its array then
// freed: setting gu_optind to 0 starts the next scan afresh, with its own
// mode, and nothing of the freed array is read.
TEST(GuGetoptScan, AbandonedScanRestarts)
{
    CapturedMessages capture;
    {
        StringArray first;
        first.Add(GuString(u"-a"));
        first.Add(GuString(u"-b"));
        gu_optind = 0;
        EXPECT_EQ(gustring_getopt(int(first.GetSize()), &first, u"ab"), 'a');
        EXPECT_EQ(gu_optind, 1);
    }
    StringArray second;
    second.Add(GuString(u"x"));
    second.Add(GuString(u"-a"));
    gu_optind = 0;
    EXPECT_EQ(gustring_getopt(int(second.GetSize()), &second, u"+a"), -1);
    EXPECT_EQ(gu_optind, 0);
}

// A long option's val comes back as it is, whatever the number: values that
// equal the scanner's own results (-1 the end, '?' and ':' the errors, 0 a
// flag stored) or an internal step leave its state as for any other value.
TEST(GuGetoptScan, LongValuesPassThrough)
{
    CapturedMessages capture;
    struct Form {
        std::vector<std::u16string> args; // without a program name
        Kind kind;
        const char16_t* optarg; // null: none
    } forms[] = {
        {{u"--bab"}, Kind::Long, nullptr},  {{u"--ba"}, Kind::Long, nullptr}, // abbreviated
        {{u"--bab=x"}, Kind::Long, u"x"},   {{u"-bab"}, Kind::LongOnly, nullptr},
        {{u"-ba=x"}, Kind::LongOnly, u"x"}, {{u"-W", u"bab"}, Kind::Long, nullptr},
        {{u"-Wba=x"}, Kind::Long, u"x"},
    };
    const int vals[] = {-2, -1, 0, '?', ':'};
    for (int val : vals) {
        const gu_option table[] = {{u"bab", nullptr, 2, nullptr, val}, {nullptr, nullptr, 0, nullptr, 0}};
        int f = 0;
        for (const Form& form : forms) {
            const std::string row = "val " + std::to_string(val) + " form " + std::to_string(f++);
            const int argc = int(form.args.size());
            for (bool array : {false, true}) {
                StringArray strings;
                std::vector<std::u16string> storage{u"prog"};
                std::vector<GWCHAR*> argv;
                for (const std::u16string& s : form.args) {
                    strings.Add(GuString(s.c_str(), int(s.size())));
                    storage.push_back(s);
                }
                for (std::u16string& s : storage)
                    argv.push_back(&s[0]);
                argv.push_back(nullptr);
                auto call = [&](int* longindex) {
                    if (array)
                        return form.kind == Kind::Long
                                   ? gustring_getopt_long(argc, &strings, u"W;", table, longindex)
                                   : gustring_getopt_long_only(argc, &strings, u"W;", table, longindex);
                    return form.kind == Kind::Long
                               ? gu_getopt_long(argc + 1, argv.data(), u"W;", table, longindex)
                               : gu_getopt_long_only(argc + 1, argv.data(), u"W;", table, longindex);
                };
                const char* who = array ? " array" : " vector";
                // Where the scan ends: past every element.
                const int end = array ? argc : argc + 1;
                gu_optind = 0;
                int longindex = -1;
                EXPECT_EQ(call(&longindex), val) << row << who;
                EXPECT_EQ(longindex, 0) << row << who;
                EXPECT_EQ(gu_optind, end) << row << who;
                if (form.optarg) {
                    EXPECT_TRUE(gu_optarg && std::u16string(gu_optarg) == form.optarg) << row << who;
                } else {
                    EXPECT_EQ(gu_optarg, nullptr) << row << who;
                }
                longindex = -1;
                EXPECT_EQ(call(&longindex), -1) << row << who;
                EXPECT_EQ(longindex, -1) << row << who;
                EXPECT_EQ(gu_optind, end) << row << who;
            }
        }
    }
    EXPECT_TRUE(g_messages.empty()) << ostest::Narrow(g_messages);
}
