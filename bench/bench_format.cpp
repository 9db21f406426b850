// Formatting speed: the library's formatter against glibc's swprintf and
// snprintf and against {fmt}, on the pieces log lines are made of and on
// typical narrow log lines.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstdio>
#include <cwchar>
#include <string_view>

#include "bench_lines.h"
#include "bench_ratio.h"
#include "duvuro/guformat.h"

namespace {

// Times single formatting calls and registers the results in groups, one group for each kind of
// text and one entry in it for each formatter. A benchmark function sets up a buffer and its
// arguments, then gives Measure a lambda that hides the arguments from the optimiser, formats once
// into the buffer and returns the length or result code. The narrow log lines go through Line,
// which holds the buffer and a LineArgs and calls Measure itself. Within a group the formatters
// must be given the same values and produce the same text, or the ratios compare different work.
constexpr size_t kRoom = 256;

// The arguments pass through DoNotOptimize every round, so no call can be
// folded into a constant.
template <class F>
void Measure(benchmark::State& state, F&& format)
{
    // Only the body of this loop is timed, so buffers and arguments set up by the caller before
    // Measure cost nothing in the result.
    for (auto _ : state) {
        // Keeps the returned value alive; without it a call whose result nobody reads could be
        // dropped.
        benchmark::DoNotOptimize(format());
        // Makes the compiler take the buffer's contents as read, so the characters written in one
        // round are not discarded because the next round overwrites them.
        benchmark::ClobberMemory();
    }
}

// The same text is held in three character types because each formatter takes its own: char16_t
// for the library and {fmt}, wchar_t for swprintf, char for the narrow calls. The three must stay
// equal in content. With these values the line is "copy: 1234 items in 3.14 s", 26 characters.
struct LogArgs {
    const char16_t* name16 = u"copy";
    const wchar_t* namew = L"copy";
    const char* name8 = "copy";
    int items = 1234;
    double seconds = 3.14159;
    // Call it inside the timed lambda, before the formatting call. DoNotOptimize on a variable
    // makes the compiler assume that it may have changed, so what it knew from the initialisers is
    // lost in every round.
    void Touch()
    {
        benchmark::DoNotOptimize(name16);
        benchmark::DoNotOptimize(namew);
        benchmark::DoNotOptimize(name8);
        benchmark::DoNotOptimize(items);
        // The double is stored back from Opaque, so the next round starts from the value that came
        // out of this one.
        seconds = duvurobench::Opaque(seconds);
    }
};

// ---- a log line: "%s: %d items in %.2f s" ---------------------------------

void LogDuvuro(benchmark::State& state)
{
    GWCHAR buf[kRoom];
    LogArgs a;
    Measure(state, [&] {
        a.Touch();
        return GuFormatW(buf, kRoom, u"%s: %d items in %.2f s", a.name16, a.items, a.seconds);
    });
}

void LogSwprintf(benchmark::State& state)
{
    wchar_t buf[kRoom];
    LogArgs a;
    Measure(state, [&] {
        a.Touch();
        // %ls is the standard conversion for a wchar_t string; in swprintf a plain %s would read
        // the argument as narrow text.
        return std::swprintf(buf, kRoom, L"%ls: %d items in %.2f s", a.namew, a.items, a.seconds);
    });
}

void LogFmt(benchmark::State& state)
{
    char16_t buf[kRoom];
    LogArgs a;
    Measure(state, [&] {
        a.Touch();
        // At most 255 characters are written, which leaves the last place for the terminator that
        // format_to_n does not add itself. The view is built inside the lambda, so finding the
        // text's length is timed here as it is for the formatters that take a bare pointer.
        auto r = fmt::format_to_n(buf, kRoom - 1, u"{}: {} items in {:.2f} s", std::u16string_view(a.name16), a.items,
                                  a.seconds);
        *r.out = 0;
        // The length of the whole text, even if the buffer had cut it short; r.out, in contrast,
        // points just past what was really written.
        return r.size;
    });
}

// The narrow line, as the logger's 8-bit output and the INI writers use it.
void LogNarrowDuvuro(benchmark::State& state)
{
    char buf[kRoom];
    LogArgs a;
    Measure(state, [&] {
        a.Touch();
        // The narrow twin of LogDuvuro: the same values and the same 26-character result, with
        // one-byte characters in buffer, format and name.
        return GuFormatA(buf, kRoom, "%s: %d items in %.2f s", a.name8, a.items, a.seconds);
    });
}

void LogNarrowSnprintf(benchmark::State& state)
{
    char buf[kRoom];
    LogArgs a;
    Measure(state, [&] {
        a.Touch();
        return std::snprintf(buf, kRoom, "%s: %d items in %.2f s", a.name8, a.items, a.seconds);
    });
}

void LogNarrowFmt(benchmark::State& state)
{
    char buf[kRoom];
    LogArgs a;
    Measure(state, [&] {
        a.Touch();
        auto r = fmt::format_to_n(buf, kRoom - 1, "{}: {} items in {:.2f} s", a.name8, a.items, a.seconds);
        *r.out = 0;
        return r.size;
    });
}

// ---- typical narrow log lines into a buffer ---------------------------------------
// The formatter against {fmt} writing the same lines from formats read at
// run time, as printf-style formats are (bench_strings measures the same
// lines through the string's narrow Format).

using duvurobench::LineArgs;

// The lambda gets only the buffer's address, not its size, so it must limit itself to kRoom. It
// captures nothing: whatever it formats has to come from the LineArgs, which Touch has just hidden
// from the optimiser.
template <class F>
void Line(benchmark::State& state, F&& line)
{
    char buf[kRoom];
    LineArgs a;
    Measure(state, [&] {
        a.Touch();
        return line(buf, a);
    });
}

// The arguments are taken by reference and passed on to format_to_n together with the run-time
// format. The buffer must hold kRoom characters, as the one in Line does.
template <class... Args>
size_t FmtRuntime(char* buf, const char* format, const Args&... args)
{
    // fmt::runtime turns off the compile-time check of the format, so a format that does not fit
    // its arguments throws fmt::format_error during the run instead of failing the build.
    auto r = fmt::format_to_n(buf, kRoom - 1, fmt::runtime(format), args...);
    *r.out = 0;
    return r.size;
}

void LineItemsDuvuro(benchmark::State& state)
{
    Line(state, [](char* b, const LineArgs& a) {
        // Its text is the same as that of the format_log_narrow group, but it goes through Line,
        // like its {fmt} peer.
        return GuFormatA(b, kRoom, "%s: %d items in %.2f s", a.name, a.items, a.seconds);
    });
}
void LineItemsFmt(benchmark::State& state)
{
    Line(state, [](char* b, const LineArgs& a) {
        return FmtRuntime(b, "{}: {} items in {:.2f} s", a.name, a.items, a.seconds);
    });
}
void LineBannerDuvuro(benchmark::State& state)
{
    Line(state, [](char* b, const LineArgs& a) {
        // Mostly fixed text with two short strings, so copying the literal part of the format
        // weighs more here than converting arguments.
        return GuFormatA(b, kRoom, "Vandrell quorvane Workstation Diagnostics Version %s for %s", a.version,
                         a.platform);
    });
}
void LineBannerFmt(benchmark::State& state)
{
    Line(state, [](char* b, const LineArgs& a) {
        return FmtRuntime(b, "Vandrell quorvane Workstation Diagnostics Version {} for {}", a.version, a.platform);
    });
}
void LineFieldDuvuro(benchmark::State& state)
{
    // One string at the end of a fixed label; the spaces before the colon are part of the format,
    // not padding worked out by the formatter.
    Line(state, [](char* b, const LineArgs& a) { return GuFormatA(b, kRoom, "Computer name       : %s", a.computer); });
}
void LineFieldFmt(benchmark::State& state)
{
    Line(state, [](char* b, const LineArgs& a) { return FmtRuntime(b, "Computer name       : {}", a.computer); });
}
void LineStepDuvuro(benchmark::State& state)
{
    // A one-digit integer and a string in a short line: "step 7 of collection done".
    Line(state,
         [](char* b, const LineArgs& a) { return GuFormatA(b, kRoom, "step %d of %s done", a.step, a.collection); });
}
void LineStepFmt(benchmark::State& state)
{
    Line(state, [](char* b, const LineArgs& a) { return FmtRuntime(b, "step {} of {} done", a.step, a.collection); });
}

// ---- one integer ---------------------------------------------------------------

void IntDuvuro(benchmark::State& state)
{
    GWCHAR buf[kRoom];
    // Negative and nine digits long, so the sign is handled too; the text is "-123456789", 10
    // characters.
    int v = -123456789;
    Measure(state, [&] {
        benchmark::DoNotOptimize(v);
        return GuFormatW(buf, kRoom, u"%d", v);
    });
}

void IntSwprintf(benchmark::State& state)
{
    wchar_t buf[kRoom];
    int v = -123456789;
    Measure(state, [&] {
        benchmark::DoNotOptimize(v);
        return std::swprintf(buf, kRoom, L"%d", v);
    });
}

void IntFmt(benchmark::State& state)
{
    char16_t buf[kRoom];
    int v = -123456789;
    Measure(state, [&] {
        benchmark::DoNotOptimize(v);
        auto r = fmt::format_to_n(buf, kRoom - 1, u"{}", v);
        *r.out = 0;
        return r.size;
    });
}

// ---- one double, printf's default form ------------------------------------------

void DoubleDuvuro(benchmark::State& state)
{
    GWCHAR buf[kRoom];
    double v = 2.718281828459045;
    Measure(state, [&] {
        // Passed through Opaque and stored back in each round, as LogArgs::Touch does with its
        // double.
        v = duvurobench::Opaque(v);
        return GuFormatW(buf, kRoom, u"%f", v);
    });
}

void DoubleSwprintf(benchmark::State& state)
{
    wchar_t buf[kRoom];
    double v = 2.718281828459045;
    Measure(state, [&] {
        v = duvurobench::Opaque(v);
        return std::swprintf(buf, kRoom, L"%f", v);
    });
}

void DoubleFmt(benchmark::State& state)
{
    char16_t buf[kRoom];
    double v = 2.718281828459045;
    Measure(state, [&] {
        v = duvurobench::Opaque(v);
        // The f is needed for equal work: {} would print the shortest digits that read back as the
        // same double, while {:f} gives six decimals like %f, here "2.718282".
        auto r = fmt::format_to_n(buf, kRoom - 1, u"{:f}", v);
        *r.out = 0;
        return r.size;
    });
}

// ---- a short text in a field ----------------------------------------------------

void TextDuvuro(benchmark::State& state)
{
    GWCHAR buf[kRoom];
    const char16_t* s = u"short text";
    Measure(state, [&] {
        benchmark::DoNotOptimize(s);
        // The minus sign pads on the right: the 10 characters of "short text" become 12, and with
        // the brackets the result is "[short text  ]", 14 characters.
        return GuFormatW(buf, kRoom, u"[%-12s]", s);
    });
}

void TextSwprintf(benchmark::State& state)
{
    wchar_t buf[kRoom];
    const wchar_t* s = L"short text";
    Measure(state, [&] {
        benchmark::DoNotOptimize(s);
        return std::swprintf(buf, kRoom, L"[%-12ls]", s);
    });
}

void TextFmt(benchmark::State& state)
{
    char16_t buf[kRoom];
    const char16_t* s = u"short text";
    Measure(state, [&] {
        benchmark::DoNotOptimize(s);
        // < aligns to the left, as the minus sign does in the printf formats, so the padding falls
        // on the same side.
        auto r = fmt::format_to_n(buf, kRoom - 1, u"[{:<12}]", std::u16string_view(s));
        *r.out = 0;
        return r.size;
    });
}

} // namespace

// The part of the name before the slash is the group and the part after it the implementation;
// entries to be compared must share the first part exactly.
BENCHMARK(LogDuvuro)->Name("format_log/duvuro");
BENCHMARK(LogSwprintf)->Name("format_log/swprintf");
BENCHMARK(LogFmt)->Name("format_log/fmt");
BENCHMARK(LogNarrowDuvuro)->Name("format_log_narrow/duvuro");
BENCHMARK(LogNarrowSnprintf)->Name("format_log_narrow/snprintf");
BENCHMARK(LogNarrowFmt)->Name("format_log_narrow/fmt");
BENCHMARK(LineItemsDuvuro)->Name("format_line_items/duvuro");
BENCHMARK(LineItemsFmt)->Name("format_line_items/fmt");
BENCHMARK(LineBannerDuvuro)->Name("format_line_banner/duvuro");
BENCHMARK(LineBannerFmt)->Name("format_line_banner/fmt");
BENCHMARK(LineFieldDuvuro)->Name("format_line_field/duvuro");
BENCHMARK(LineFieldFmt)->Name("format_line_field/fmt");
BENCHMARK(LineStepDuvuro)->Name("format_line_step/duvuro");
BENCHMARK(LineStepFmt)->Name("format_line_step/fmt");
BENCHMARK(IntDuvuro)->Name("format_int/duvuro");
BENCHMARK(IntSwprintf)->Name("format_int/swprintf");
BENCHMARK(IntFmt)->Name("format_int/fmt");
BENCHMARK(DoubleDuvuro)->Name("format_double/duvuro");
BENCHMARK(DoubleSwprintf)->Name("format_double/swprintf");
BENCHMARK(DoubleFmt)->Name("format_double/fmt");
BENCHMARK(TextDuvuro)->Name("format_text/duvuro");
BENCHMARK(TextSwprintf)->Name("format_text/swprintf");
BENCHMARK(TextFmt)->Name("format_text/fmt");

int main(int argc, char** argv) { return duvurobench::RunWithRatios(argc, argv); }
