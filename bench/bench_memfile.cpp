// GuMemFile against ICU's converter (ucnv) on one UTF-8 file of 100 MB:
//   load_utf8_to_utf16/*   the file read and decoded into UTF-16 (the memory
//                          file: LoadFileInMemory, wide, which takes text
//                          without a mark as ANSI with its UTF-8 decoded;
//                          ICU: the same file read in blocks of 1 MiB through
//                          ucnv_toUnicode into a buffer sized by the file)
//   load_utf8_mark_to_utf16/*  the same text after the UTF-8 mark (the memory
//                          file's UTF-8 decoder)
//   write_utf16_to_utf8/*  that text written back as UTF-8 (the memory
//                          file: CommitModifications, beside the target and
//                          moved over it; ICU: ucnv_fromUnicode in blocks of
//                          1 MiB, written with fwrite)
// The text is Debian's MIME database (/usr/share/mime/packages/
// freedesktop.org.xml: XML in many scripts) repeated, or, without it, Latin,
// Cyrillic, CJK and emoji text. Its size in MB: --file_mb=N or
// DUVURO_BENCH_FILE_MB=N, else 100. The files are made next to this program
// and removed at the end.
#include <benchmark/benchmark.h>

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/gumemfile.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

// Serves LoadIcu as the size of its read buffer and WriteIcu as the size of its output buffer.
constexpr size_t kBlock = 1048576;

// The paths are filled in by main before any benchmark is registered. The load cases keep pointers
// to these strings, so the strings must stay in place and unchanged until the run has ended.
std::u16string g_input; // without a mark
std::u16string g_marked;
std::u16string g_output;
std::string g_inputPath; // the system's forms, for ICU's side
std::string g_markedPath;
std::string g_outputPath;
// Counts the bytes of text that Generate wrote, without the mark. The benchmarks derive their
// throughput from it, and LoadIcu sizes its output buffer by it, so Generate has to run before any
// of them.
int64_t g_bytes = 0;

std::string SystemForm(const std::u16string& path)
{
    // Expects a path of ASCII characters, since each UTF-16 unit becomes one char. For example,
    // u"\\tmp\\a.xml" becomes "/tmp/a.xml".
    std::string out;
    for (char16_t c : path)
        out.push_back(c == u'\\' ? '/' : char(c));
    return out;
}

std::string SampleText()
{
    std::string text;
    if (std::FILE* f = std::fopen("/usr/share/mime/packages/freedesktop.org.xml", "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    // Covers a database that is absent and one that is empty, so the text returned is never empty;
    // the copying loop in Generate depends on that to make progress.
    if (text.empty()) {
        // The first literal is split after \xA9 and \xA7 because a hex escape takes in every hex
        // digit that follows: without the split, the letters "e" and "a" would be read as part of
        // the escape.
        const char* const pieces[] = {
            "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
            "e, na\xC3\xAFve fa\xC3\xA7"
            "ade.\n",
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!\n",
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82\n",
            "\xF0\x9F\x98\x80\xF0\x9F\x9A\x80 ok \xF0\x9F\x91\x8D\n",
            "The quick brown fox jumps over the lazy dog.\n",
        };
        // Gives 400 copies of each of the five lines, interleaved so that sequences of one to four
        // bytes alternate throughout the text.
        for (int i = 0; i < 2000; ++i)
            text += pieces[i % 5];
    }
    return text;
}

bool Generate(const std::u16string& path, const char* mark, int64_t size)
{
    const std::string text = SampleText();
    std::FILE* f = os::StreamOpen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fputs(mark, f);
    int64_t written = 0;
    // Writes whole copies only, so no character is cut at the end, and at least one copy even when
    // the text exceeds the size. With a text of 3,000,000 bytes and a size of 100,000,000, it
    // stops after 33 copies, at 99,000,000 bytes.
    while (written + int64_t(text.size()) <= size || written == 0) {
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            std::fclose(f);
            return false;
        }
        written += int64_t(text.size());
    }
    // The plain and the marked file are made from the same text and size, so the second call
    // stores the same count again.
    g_bytes = written;
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    return std::fclose(f) == 0;
}

// ---- loading ---------------------------------------------------------------------------------

void LoadDuvuro(benchmark::State& state, const std::u16string* path)
{
    for (auto _ : state) {
        GuMemFile* file = GuMemFile::LoadFileInMemory(path->c_str(), true);
        if (!file) {
            state.SkipWithError("the memory file did not load");
            break;
        }
        benchmark::DoNotOptimize(file->GetBuffer());
        // The caller owns the loaded file. Releasing it inside the loop makes the release part of
        // the measured time, just as LoadIcu frees its output buffer in each pass.
        delete file;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

void LoadIcu(benchmark::State& state, const std::string* path)
{
    UErrorCode error = U_ZERO_ERROR;
    // Opened once, outside the timed loop, so that looking up the converter is not measured; each
    // pass only resets it.
    UConverter* converter = ucnv_open("UTF-8", &error);
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path->c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the file");
            break;
        }
        // At most one UTF-16 unit per byte of UTF-8.
        std::unique_ptr<UChar[]> out(new UChar[size_t(g_bytes) + 1]);
        UChar* target = out.get();
        // The extra unit leaves room for U+FEFF, which the converter keeps when the file starts
        // with a mark, as g_bytes does not count the mark. The array is left uninitialised, so no
        // time goes into clearing it.
        UChar* const limit = out.get() + g_bytes + 1;
        ucnv_resetToUnicode(converter);
        size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) {
            const char* source = block.data();
            error = U_ZERO_ERROR;
            // With flush false, the converter holds back a sequence cut by the end of a block. If
            // C3 is the last byte of one block and A9 the first of the next, they still decode to
            // one character.
            ucnv_toUnicode(converter, &target, limit, &source, block.data() + n, nullptr, false, &error);
        }
        const char* none = block.data();
        // An empty source with flush true tells the converter that the input has ended, so that an
        // incomplete sequence still held back is dealt with.
        ucnv_toUnicode(converter, &target, limit, &none, none, nullptr, true, &error);
        std::fclose(f);
        if (U_FAILURE(error)) {
            state.SkipWithError("ICU did not convert");
            break;
        }
        benchmark::DoNotOptimize(target);
    }
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

// ---- writing back ----------------------------------------------------------------------------

void WriteDuvuro(benchmark::State& state)
{
    // Loaded before the loop, so only the commit is timed; each pass writes the same text to the
    // same target.
    std::unique_ptr<GuMemFile> file(GuMemFile::LoadFileInMemory(g_input.c_str(), true));
    if (!file) {
        state.SkipWithError("the memory file did not load");
        return;
    }
    for (auto _ : state) {
        if (!file->CommitModifications(g_output.c_str(), GuMemFile::EncodingUTF8, 0)) {
            state.SkipWithError("the commit failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

void WriteIcu(benchmark::State& state)
{
    // Takes the text from the memory file too, so both writers encode the same UTF-16 units. The
    // pointers below point into its buffer, so the file must outlive the loop.
    std::unique_ptr<GuMemFile> file(GuMemFile::LoadFileInMemory(g_input.c_str(), true));
    if (!file) {
        state.SkipWithError("the memory file did not load");
        return;
    }
    const UChar* text = reinterpret_cast<const UChar*>(file->GetBuffer());
    // The size is in bytes, and a UTF-16 unit takes two.
    const UChar* const end = text + file->GetFileSize() / 2;
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("UTF-8", &error);
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        std::FILE* f = std::fopen(g_outputPath.c_str(), "wb");
        if (!f) {
            state.SkipWithError("cannot create the file");
            break;
        }
        // The mark is written directly, not through the converter, and g_bytes leaves out its
        // three bytes.
        std::fwrite("\xEF\xBB\xBF", 1, 3, f);
        ucnv_resetFromUnicode(converter);
        const UChar* source = text;
        bool ok = true;
        do {
            char* target = block.data();
            error = U_ZERO_ERROR;
            // A full block gives U_BUFFER_OVERFLOW_ERROR, which here only means that more output
            // follows. The source pointer keeps its place, and the converter holds any bytes that
            // did not fit until the next call, so error must be cleared before each round.
            ucnv_fromUnicode(converter, &target, block.data() + block.size(), &source, end, nullptr, true, &error);
            const size_t n = size_t(target - block.data());
            ok = std::fwrite(block.data(), 1, n, f) == n;
        } while (ok && error == U_BUFFER_OVERFLOW_ERROR);
        // The close comes first in the condition, so the file is closed whatever the other two
        // tests give.
        if (std::fclose(f) != 0 || !ok || U_FAILURE(error)) {
            state.SkipWithError("ICU did not write");
            break;
        }
    }
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

int64_t SizeInMB(int& argc, char** argv)
{
    // A negative value means that no size has been given yet. If the option is repeated, the last
    // one wins.
    long long mb = -1;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file_mb=", 10) == 0) {
            mb = std::atoll(argv[i] + 10);
            continue;
        }
        // Moves the other arguments down over the removed option, so that RunWithRatios receives a
        // list without it.
        argv[kept++] = argv[i];
    }
    argc = kept;
    if (mb < 0)
        if (const char* env = std::getenv("DUVURO_BENCH_FILE_MB"))
            mb = std::atoll(env);
    if (mb < 0)
        mb = 100;
    // Zero, or text that atoll cannot read, becomes 1 MB, while a negative option falls through to
    // the environment variable and then to 100.
    return int64_t(mb < 1 ? 1 : mb);
}

} // namespace

int main(int argc, char** argv)
{
    const int64_t mb = SizeInMB(argc, argv);
    std::u16string exe;
    if (!os::ExecutablePath(&exe)) {
        std::fprintf(stderr, "bench_memfile: no executable path\n");
        return 1;
    }
    // Accepts either separator and keeps it: u"\\opt\\bench\\bench_memfile" gives
    // u"\\opt\\bench\\". Without a separator, npos + 1 wraps to 0 and the folder is empty, which
    // makes the file names relative.
    const std::u16string folder = exe.substr(0, exe.find_last_of(u"\\/") + 1);
    g_input = folder + u"bench_memfile_input.xml";
    g_marked = folder + u"bench_memfile_marked.xml";
    g_output = folder + u"bench_memfile_output.xml";
    g_inputPath = SystemForm(g_input);
    g_markedPath = SystemForm(g_marked);
    g_outputPath = SystemForm(g_output);
    // A megabyte here is 1,000,000 bytes, not 1,048,576.
    if (!Generate(g_input, "", mb * 1000000) || !Generate(g_marked, "\xEF\xBB\xBF", mb * 1000000)) {
        std::fprintf(stderr, "bench_memfile: cannot write %s\n", g_inputPath.c_str());
        return 1;
    }
    std::printf("bench_memfile: %lld bytes of UTF-8 in %s\n", (long long)g_bytes, g_inputPath.c_str());
    benchmark::RegisterBenchmark("load_utf8_to_utf16/duvuro", LoadDuvuro, &g_input)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_utf8_to_utf16/icu", LoadIcu, &g_inputPath)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_utf8_mark_to_utf16/duvuro", LoadDuvuro, &g_marked)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_utf8_mark_to_utf16/icu", LoadIcu, &g_markedPath)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write_utf16_to_utf8/duvuro", WriteDuvuro)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write_utf16_to_utf8/icu", WriteIcu)->Unit(benchmark::kMillisecond);
    // The result is kept rather than returned at once, because the benchmarks open the files while
    // they run and the files can be removed only afterwards.
    const int result = duvurobench::RunWithRatios(argc, argv);
    os::FileRemove(g_input.c_str());
    os::FileRemove(g_marked.c_str());
    os::FileRemove(g_output.c_str());
    return result;
}
