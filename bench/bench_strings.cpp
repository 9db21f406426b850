// String operations against their standard and C library peers: search,
// replacement (and its growth with the text), formatting into a string (wide,
// and narrow against {fmt} with runtime formats), number parsing and
// printing, and the wildcard match.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fnmatch.h>
#include <string>
#include <vector>

#include "bench_lines.h"
#include "bench_ratio.h"
#include "duvuro/gunumber.h"
#include "duvuro/gustring.h"
#include "duvuro/gustrutl.h"

namespace {

// A text of words with the needle near its end, so a search reads it all.
std::u16string Haystack(size_t units)
{
    // Appends whole words until there are at least units characters, cuts the text to exactly that
    // length and then adds the needle. The result is units + 6 long and the only match starts at
    // index units: for 256 the text has 262 units and the match is at 256.
    std::u16string s;
    const char16_t* words[] = {u"alpha ", u"beta ", u"gamma ", u"delta ", u"epsilon ", u"zeta "};
    for (size_t i = 0; s.size() < units; ++i)
        s += words[i % 6];
    s.resize(units);
    s += u"needle";
    return s;
}

// ---- Find ---------------------------------------------------------------------------

void FindDuvuro(benchmark::State& state)
{
    // The benchmark's Arg, which counts the units before the needle and not the whole text.
    const std::u16string text = Haystack(size_t(state.range(0)));
    const GuString s(text.c_str());
    const GWCHAR* needle = u"needle";
    for (auto _ : state) {
        // Makes the compiler treat the pointer as changed on each pass, so it can't work out the
        // search once and reuse the answer.
        benchmark::DoNotOptimize(needle);
        benchmark::DoNotOptimize(s.Find(needle, 0));
    }
    // Two bytes per UTF-16 unit: with Arg 65536 the text has 65542 units, so one pass counts
    // 131084 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}

// Same text, needle and byte count as FindDuvuro, so the two differ only in the search call.
void FindU16string(benchmark::State& state)
{
    const std::u16string text = Haystack(size_t(state.range(0)));
    const char16_t* needle = u"needle";
    for (auto _ : state) {
        benchmark::DoNotOptimize(needle);
        benchmark::DoNotOptimize(text.find(needle, 0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}

// ---- Replace: every "a" by "<b>", then every "<b>" back by "a" ----------------------

void ReplaceDuvuro(benchmark::State& state)
{
    // The text contains no angle brackets, so the second replacement finds exactly what the first
    // one put in and restores the text. One round of the six words is 36 units with 7 times the
    // letter a; it grows to 50 units and shrinks back to 36.
    const std::u16string text = Haystack(size_t(state.range(0)));
    for (auto _ : state) {
        // Made anew from the plain text on every pass, so the construction is timed along with the
        // two replacements.
        GuString s(text.c_str());
        s.Replace(u"a", u"<b>");
        s.Replace(u"<b>", u"a");
        benchmark::DoNotOptimize(static_cast<const GWCHAR*>(s));
    }
    // Hands the text length to the complexity fit, which replace_growth asks for with
    // Complexity().
    state.SetComplexityN(state.range(0));
}

// The usual hand loop: find, append the gap and the replacement, once over.
std::u16string HandReplace(const std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    std::u16string out;
    // Enough when the replacement is no longer than what it replaces; a growing result, as in the
    // first of the two calls below, still has to reallocate on the way.
    out.reserve(text.size());
    size_t at = 0;
    // The variable at marks the end of the last match, and each turn copies the gap before the
    // next one. Replacing a by <b> in a-a: the hit at 0 copies nothing and moves at to 1, the hit
    // at 2 copies the dash and moves at to 3, and the result is <b>-<b>. An empty search text must
    // not be passed, since at would stop advancing and the loop would never end.
    for (size_t hit = text.find(from); hit != std::u16string::npos; hit = text.find(from, at)) {
        out.append(text, at, hit - at);
        out += to;
        at = hit + from.size();
    }
    // Copies what follows the last match, or the whole text if there was none. When the text ends
    // with a match, at equals its length, which append accepts and adds nothing.
    out.append(text, at, std::u16string::npos);
    return out;
}

void ReplaceHandLoop(benchmark::State& state)
{
    const std::u16string text = Haystack(size_t(state.range(0)));
    for (auto _ : state) {
        // The inner call makes the longer text, the outer one undoes it; both build a new string,
        // and both are timed.
        std::u16string s = HandReplace(HandReplace(text, u"a", u"<b>"), u"<b>", u"a");
        benchmark::DoNotOptimize(s.data());
    }
    state.SetComplexityN(state.range(0));
}

// ---- Format into a string (bench_format measures the formatter into a buffer) -----------------

void FormatDuvuro(benchmark::State& state)
{
    const GWCHAR* name = u"copy";
    int items = 1234;
    double seconds = 3.14159;
    GuString s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(items);
        // Reads the value back through an opaque pointer, so it stays 3.14159 while the compiler
        // can no longer format it in advance.
        seconds = duvurobench::Opaque(seconds);
        // Gives "copy: 1234 items in 3.14 s", 26 characters; the {fmt} and swprintf versions must
        // produce the same line for the ratio to mean anything.
        s.Format(u"%s: %d items in %.2f s", name, items, seconds);
        benchmark::DoNotOptimize(static_cast<const GWCHAR*>(s));
    }
}

void FormatFmt(benchmark::State& state)
{
    const char16_t* name = u"copy";
    int items = 1234;
    double seconds = 3.14159;
    std::u16string s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(items);
        seconds = duvurobench::Opaque(seconds);
        // Drops the text but not the storage, so passes after the first can append without
        // allocating again.
        s.clear();
        fmt::format_to(std::back_inserter(s), u"{}: {} items in {:.2f} s", std::u16string_view(name), items, seconds);
        benchmark::DoNotOptimize(s.data());
    }
}

void FormatSwprintf(benchmark::State& state)
{
    const wchar_t* name = L"copy";
    int items = 1234;
    double seconds = 3.14159;
    std::wstring s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(items);
        seconds = duvurobench::Opaque(seconds);
        // swprintf writes into characters that already exist, so the string is stretched first.
        // Each pass after the first grows it from 26 back to 256 and fills the added 230 with
        // zeros, and that cost is in the time.
        s.resize(256);
        const int n = std::swprintf(&s[0], s.size(), L"%ls: %d items in %.2f s", name, items, seconds);
        // swprintf returns a negative number when it fails or the line doesn't fit, instead of the
        // length needed; the string is then left empty.
        s.resize(size_t(n > 0 ? n : 0));
        benchmark::DoNotOptimize(s.data());
    }
}

// ---- narrow Format of typical log lines ---------------------------------------------------
// The string's narrow Format (formatted narrowly, then decoded into the
// string) against {fmt} writing the same line into a buffer from a format
// read at run time, as the printf-style formats are.

using duvurobench::LineArgs;

// Shared loop of the narrow pairs: each pass touches the arguments, formats one line and then
// makes the compiler assume that memory has been read, so that the writes aren't dropped as
// unused. The callable keeps its own target, a string or a buffer, by reference across the passes.
template <class F>
void NarrowLine(benchmark::State& state, F&& line)
{
    LineArgs a;
    for (auto _ : state) {
        a.Touch();
        line(a);
        benchmark::ClobberMemory();
    }
}

// Writes a zero-terminated line, cut to fit the buffer, and returns the length the whole line
// would have had. The room must be at least 1, since room - 1 would otherwise wrap round to a huge
// limit.
template <class... Args>
size_t FmtLine(char* buf, size_t room, const char* format, const Args&... args)
{
    // One place is held back for the terminator, and r.out points just past the last character
    // written. With room 256 and a line of 300, 255 characters are written, the zero lands in
    // buf[255] and 300 is returned.
    auto r = fmt::format_to_n(buf, room - 1, fmt::runtime(format), args...);
    *r.out = 0;
    return r.size;
}

void NarrowItemsDuvuro(benchmark::State& state)
{
    GuString s;
    // The printf format here and the {fmt} format in the next benchmark must describe the same
    // line; a change to one needs the same change in the other, as with the pairs below.
    NarrowLine(state, [&](const LineArgs& a) { s.Format("%s: %d items in %.2f s", a.name, a.items, a.seconds); });
}
void NarrowItemsFmt(benchmark::State& state)
{
    char buf[256];
    NarrowLine(state, [&](const LineArgs& a) {
        FmtLine(buf, sizeof buf, "{}: {} items in {:.2f} s", a.name, a.items, a.seconds);
    });
}
void NarrowBannerDuvuro(benchmark::State& state)
{
    GuString s;
    NarrowLine(state, [&](const LineArgs& a) {
        // Mostly literal text with two strings put in, so copying the format itself weighs more
        // than converting arguments.
        s.Format("Vandrell quorvane Workstation Diagnostics Version %s for %s", a.version, a.platform);
    });
}
void NarrowBannerFmt(benchmark::State& state)
{
    char buf[256];
    NarrowLine(state, [&](const LineArgs& a) {
        FmtLine(buf, sizeof buf, "Vandrell quorvane Workstation Diagnostics Version {} for {}", a.version, a.platform);
    });
}
void NarrowFieldDuvuro(benchmark::State& state)
{
    GuString s;
    NarrowLine(state, [&](const LineArgs& a) { s.Format("Computer name       : %s", a.computer); });
}
void NarrowFieldFmt(benchmark::State& state)
{
    char buf[256];
    NarrowLine(state, [&](const LineArgs& a) { FmtLine(buf, sizeof buf, "Computer name       : {}", a.computer); });
}
void NarrowStepDuvuro(benchmark::State& state)
{
    GuString s;
    // A short line with one integer and one string.
    NarrowLine(state, [&](const LineArgs& a) { s.Format("step %d of %s done", a.step, a.collection); });
}
void NarrowStepFmt(benchmark::State& state)
{
    char buf[256];
    NarrowLine(state, [&](const LineArgs& a) { FmtLine(buf, sizeof buf, "step {} of {} done", a.step, a.collection); });
}

// ---- number parsing --------------------------------------------------------------------------

const char* const kIntegers[] = {"0", "7", "-42", "65535", "123456789", "-2147483648", "9000000000", "31337"};
// Eight texts, the number ParseEach reads; they mix signs, exponents and one value without a
// decimal point.
const char* const kDoubles[] = {"0.5", "3.14159", "-2.5e-3", "1e10", "123456.789", "6.02214076e23", "0.1", "-7"};

// Runs parse over the first eight entries of texts. The array reaches it as a bare pointer, so its
// length isn't checked: a table with fewer entries would be read past its end, and entries after
// the eighth would be ignored. The character type is a parameter so that narrow, UTF-16 and
// wchar_t tables can share the loop.
template <class C, class F>
void ParseEach(benchmark::State& state, const C* const* texts, F&& parse)
{
    for (auto _ : state)
        for (size_t i = 0; i < 8; ++i) {
            const C* t = texts[i];
            // The pointer is hidden before the call and the result is kept after it; without both,
            // the parse of a constant text could be folded or removed.
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(parse(t));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}

void ParseIntDuvuro(benchmark::State& state)
{
    // The table holds 9000000000, which is beyond 32 bits, so all three parsers are the 64-bit
    // ones.
    ParseEach(state, kIntegers, [](const char* t) { return GuStrToInt64A(t); });
}
void ParseIntStrtol(benchmark::State& state)
{
    ParseEach(state, kIntegers, [](const char* t) { return std::strtoll(t, nullptr, 10); });
}
void ParseIntFromChars(benchmark::State& state)
{
    ParseEach(state, kIntegers, [](const char* t) {
        // from_chars leaves its target untouched when it can't parse, so the zero keeps the
        // returned value defined.
        long long v = 0;
        // from_chars needs an end pointer where the other parsers stop at the terminator, so the
        // length scan is part of its measured time.
        std::from_chars(t, t + std::char_traits<char>::length(t), v);
        return v;
    });
}

void ParseDoubleDuvuro(benchmark::State& state)
{
    ParseEach(state, kDoubles, [](const char* t) { return GuStrToDoubleA(t); });
}
void ParseDoubleStrtod(benchmark::State& state)
{
    // strtod takes its decimal point from the current C locale, a step that from_chars doesn't
    // have.
    ParseEach(state, kDoubles, [](const char* t) { return std::strtod(t, nullptr); });
}
void ParseDoubleFromChars(benchmark::State& state)
{
    ParseEach(state, kDoubles, [](const char* t) {
        double v = 0;
        std::from_chars(t, t + std::char_traits<char>::length(t), v);
        return v;
    });
}

// The wide parser against the C library's wide one.
const char16_t* const kWideDoubles[] = {u"0.5",        u"3.14159",       u"-2.5e-3", u"1e10",
                                        u"123456.789", u"6.02214076e23", u"0.1",     u"-7"};
// The same eight numbers again as wchar_t, because wcstod can't read char16_t text; the two wide
// tables have to be kept equal.
const wchar_t* const kWcharDoubles[] = {L"0.5",        L"3.14159",       L"-2.5e-3", L"1e10",
                                        L"123456.789", L"6.02214076e23", L"0.1",     L"-7"};

void ParseWideDoubleDuvuro(benchmark::State& state)
{
    ParseEach(state, kWideDoubles, [](const char16_t* t) { return GuStrToDoubleW(t); });
}
void ParseWideDoubleWcstod(benchmark::State& state)
{
    ParseEach(state, kWcharDoubles, [](const wchar_t* t) { return std::wcstod(t, nullptr); });
}

// ---- number printing ---------------------------------------------------------------------------

const long long kPrintIntegers[] = {0, 7, -42, 65535, 123456789, -2147483648LL, 9000000000LL, 31337};
// kPrintDecimals is matched to this table by index, so a value added, removed or moved here needs
// the same there.
const double kPrintDoubles[] = {0.5, 3.25, -2.5e-3, 1e10, 123456.75, 0.1, -7, 1.0 / 3};

void PrintIntDuvuro(benchmark::State& state)
{
    char buf[GU_INTTOSTR_SIZE];
    for (auto _ : state)
        for (long long v : kPrintIntegers) {
            benchmark::DoNotOptimize(v);
            benchmark::DoNotOptimize(GuInt64ToStrA(v, buf));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
// to_chars writes no terminator and returns the position after the last digit, so the zero is
// stored there. For -42 it writes three characters and buf[3] becomes 0; the end is given one
// short of the buffer to keep room for it.
void PrintIntToChars(benchmark::State& state)
{
    char buf[GU_INTTOSTR_SIZE];
    for (auto _ : state)
        for (long long v : kPrintIntegers) {
            benchmark::DoNotOptimize(v);
            *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = 0;
            benchmark::DoNotOptimize(buf);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
void PrintIntSnprintf(benchmark::State& state)
{
    char buf[GU_INTTOSTR_SIZE];
    for (auto _ : state)
        for (long long v : kPrintIntegers) {
            benchmark::DoNotOptimize(v);
            // The result kept here is the character count; the text itself is only left in buf.
            benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%lld", v));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}

// The fixed notation with the fewest exact decimals; the peers are given the
// decimals, so they do less work than the writer that finds them.
void PrintDoubleDuvuro(benchmark::State& state)
{
    char buf[GU_DOUBLETOSTR_SIZE];
    for (auto _ : state)
        for (const double& value : kPrintDoubles) {
            const double v = duvurobench::Opaque(value);
            benchmark::DoNotOptimize(GuDoubleToStrA(v, buf));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
// Decimals for each entry of kPrintDoubles, as the peers can't choose them: -2.5e-3 gets 4 and
// prints as -0.0025, 1e10 gets 0 and prints as 10000000000. One third has no short form and gets
// 17.
const int kPrintDecimals[] = {1, 2, 4, 0, 2, 1, 0, 17};
void PrintDoubleToChars(benchmark::State& state)
{
    char buf[GU_DOUBLETOSTR_SIZE];
    for (auto _ : state)
        for (size_t i = 0; i < 8; ++i) {
            // Fixed notation with the listed precision, terminated by hand as in PrintIntToChars.
            const double v = duvurobench::Opaque(kPrintDoubles[i]);
            *std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, kPrintDecimals[i]).ptr = 0;
            benchmark::DoNotOptimize(buf);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
void PrintDoubleSnprintf(benchmark::State& state)
{
    char buf[GU_DOUBLETOSTR_SIZE];
    for (auto _ : state)
        for (size_t i = 0; i < 8; ++i) {
            const double v = duvurobench::Opaque(kPrintDoubles[i]);
            // The star takes the precision from an int argument placed before the value, which is
            // why the decimals table holds int.
            benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.*f", kPrintDecimals[i], v));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}

// FromDouble: the same choice of decimals into a string.
void PrintDoubleStringDuvuro(benchmark::State& state)
{
    // Declared outside the loop, so the same string object receives all the results.
    GuString s;
    for (auto _ : state)
        for (const double& value : kPrintDoubles) {
            const double v = duvurobench::Opaque(value);
            benchmark::DoNotOptimize(s.FromDouble(v));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}

// ---- wildcard match --------------------------------------------------------------------------------

struct MatchCase {
    const char* pattern;
    const char* text;
};
// The first three patterns match. The last one can't, since its text has no d, so the cost of a
// refusal is measured too. The item counts below are a literal 4 and must follow the size of this
// table.
const MatchCase kMatches[] = {
    {"*.txt", "notes-for-the-meeting.txt"},
    {"file?.log", "file7.log"},
    {"*backup*2024*.zip", "project-backup-final-2024-03-01.zip"},
    {"a*b*c*d", "aXXXXXXXXbYYYYYYYcZZZZZZZe"},
};

void MatchDuvuro(benchmark::State& state)
{
    for (auto _ : state)
        for (const MatchCase& m : kMatches) {
            benchmark::DoNotOptimize(m.pattern);
            benchmark::DoNotOptimize(GuStringMatchStringA(m.pattern, m.text));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
void MatchFnmatch(benchmark::State& state)
{
    for (auto _ : state)
        for (const MatchCase& m : kMatches) {
            benchmark::DoNotOptimize(m.pattern);
            // Returns 0 for a match. With flags 0 a star also matches slashes and leading dots, as
            // in a plain text match.
            benchmark::DoNotOptimize(fnmatch(m.pattern, m.text, 0));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

// The pattern that makes a backtracking matcher try every split.
void MatchStarsDuvuro(benchmark::State& state)
{
    // Only the letter a, so the final b of the pattern can't be found and the match must fail.
    // With 24 letters, the first a is fixed and the other five can be placed on the remaining 23
    // in 33649 ways, all of which a plain backtracking matcher would try.
    const std::string text(size_t(state.range(0)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(GuStringMatchStringA("a*a*a*a*a*a*b", text.c_str()));
}
void MatchStarsFnmatch(benchmark::State& state)
{
    const std::string text(size_t(state.range(0)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(fnmatch("a*a*a*a*a*a*b", text.c_str(), 0));
}

} // namespace

// Arg becomes state.range(0). The reporter splits names at the last slash, so the two finds form
// the group find_64k and get one ratio.
BENCHMARK(FindDuvuro)->Name("find_64k/duvuro")->Arg(65536);
BENCHMARK(FindU16string)->Name("find_64k/u16string")->Arg(65536);
// The same functions on a short text, where the fixed cost of a call counts for more.
BENCHMARK(FindDuvuro)->Name("find_256/duvuro")->Arg(256);
BENCHMARK(FindU16string)->Name("find_256/u16string")->Arg(256);
BENCHMARK(ReplaceDuvuro)->Name("replace_4k/duvuro")->Arg(4096);
BENCHMARK(ReplaceHandLoop)->Name("replace_4k/handloop")->Arg(4096);
BENCHMARK(ReplaceDuvuro)->Name("replace_256k/duvuro")->Arg(262144);
BENCHMARK(ReplaceHandLoop)->Name("replace_256k/handloop")->Arg(262144);
// Linear: the time per unit stays flat as the text grows 64-fold.
BENCHMARK(ReplaceDuvuro)->Name("replace_growth")->RangeMultiplier(8)->Range(4096, 262144)->Complexity();
BENCHMARK(FormatDuvuro)->Name("format_log_string/duvuro");
BENCHMARK(FormatFmt)->Name("format_log_string/fmt");
BENCHMARK(FormatSwprintf)->Name("format_log_string/swprintf");
BENCHMARK(NarrowItemsDuvuro)->Name("format_narrow_items/duvuro");
BENCHMARK(NarrowItemsFmt)->Name("format_narrow_items/fmt");
BENCHMARK(NarrowBannerDuvuro)->Name("format_narrow_banner/duvuro");
BENCHMARK(NarrowBannerFmt)->Name("format_narrow_banner/fmt");
BENCHMARK(NarrowFieldDuvuro)->Name("format_narrow_field/duvuro");
BENCHMARK(NarrowFieldFmt)->Name("format_narrow_field/fmt");
BENCHMARK(NarrowStepDuvuro)->Name("format_narrow_step/duvuro");
BENCHMARK(NarrowStepFmt)->Name("format_narrow_step/fmt");
BENCHMARK(ParseIntDuvuro)->Name("parse_int/duvuro");
BENCHMARK(ParseIntStrtol)->Name("parse_int/strtol");
BENCHMARK(ParseIntFromChars)->Name("parse_int/from_chars");
BENCHMARK(ParseDoubleDuvuro)->Name("parse_double/duvuro");
BENCHMARK(ParseDoubleStrtod)->Name("parse_double/strtod");
BENCHMARK(ParseDoubleFromChars)->Name("parse_double/from_chars");
BENCHMARK(ParseWideDoubleDuvuro)->Name("parse_wide_double/duvuro");
BENCHMARK(ParseWideDoubleWcstod)->Name("parse_wide_double/wcstod");
BENCHMARK(PrintIntDuvuro)->Name("print_int/duvuro");
BENCHMARK(PrintIntToChars)->Name("print_int/to_chars");
BENCHMARK(PrintIntSnprintf)->Name("print_int/snprintf");
BENCHMARK(PrintDoubleDuvuro)->Name("print_double/duvuro");
BENCHMARK(PrintDoubleToChars)->Name("print_double/to_chars");
BENCHMARK(PrintDoubleSnprintf)->Name("print_double/snprintf");
BENCHMARK(PrintDoubleStringDuvuro)->Name("print_double_string/duvuro");
// The to_chars benchmark serves again as the peer of FromDouble; it writes into a char buffer and
// builds no string.
BENCHMARK(PrintDoubleToChars)->Name("print_double_string/to_chars");
BENCHMARK(MatchDuvuro)->Name("match/duvuro");
BENCHMARK(MatchFnmatch)->Name("match/fnmatch");
BENCHMARK(MatchStarsDuvuro)->Name("match_stars_24/duvuro")->Arg(24);
BENCHMARK(MatchStarsFnmatch)->Name("match_stars_24/fnmatch")->Arg(24);

// The BENCHMARK lines above register themselves during static initialisation, so main has nothing
// to register before it runs them.
int main(int argc, char** argv) { return duvurobench::RunWithRatios(argc, argv); }
