// The converter engine against ICU (u_strFromUTF8, u_strToUTF8) and iconv:
// UTF-8 to UTF-16 and back over 1 MiB of ASCII text and of mixed text
// (Latin with accents, Cyrillic, CJK, emoji). Groups are named
// "<direction>_<text>/<implementation>"; the program ends with the time
// ratios. The memcpy row of each group copies the converted result, the
// bandwidth limit of any converter.
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/guconv.h"

namespace {

constexpr size_t kTextBytes = 1u << 20;

// Appends the pieces in turn until the text has at least kTextBytes bytes, then cuts it back to
// that length or up to three bytes less. The pieces must be valid UTF-8 for the cut to leave valid
// text.
std::string Repeat(const char* const* pieces, size_t count)
{
    std::string text;
    text.reserve(kTextBytes + 64);
    for (size_t i = 0; text.size() < kTextBytes; ++i)
        text += pieces[i % count];
    // Cut on a character boundary.
    size_t n = kTextBytes;
    // Continuation bytes have the form 10xxxxxx. If the limit falls on the 0x98 of F0 9F 98 80, n
    // steps back over 9F to F0, whose top bits are 11, and the whole character is dropped. When
    // the text is exactly kTextBytes long, text[n] is the terminating zero and the loop ends at
    // once.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

const std::string& AsciiText()
{
    static const char* const pieces[] = {
        "The quick brown fox jumps over the lazy dog. ",
        "Client configuration: computer name WS-0042, user profile C:\\Users\\operator.\r\n",
        "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ !\"#$%&'()*+,-./\n",
    };
    static const std::string text = Repeat(pieces, 3);
    return text;
}

const std::string& MixedText()
{
    // Some literals are split because a hex escape takes in every hex digit after it: without the
    // break, the "e" after \xA9 and the "ade" after \xA7 would be read as part of the escape.
    static const char* const pieces[] = {
        "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e, na\xC3\xAFve fa\xC3\xA7"
        "ade. ",                                                                                // Latin
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! ",         // Cyrillic
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82", // CJK
        "\xF0\x9F\x98\x80\xF0\x9F\x9A\x80 ok \xF0\x9F\x91\x8D\n",                               // emoji
    };
    static const std::string text = Repeat(pieces, 4);
    return text;
}

// A text in both forms; the UTF-16 form is made by the engine and checked
// against ICU's, so every implementation converts the same text.
struct Sample {
    std::string utf8;
    std::u16string utf16;
};

// Converts with the engine, converts again with ICU and compares. A failure or a difference aborts
// the program before anything is timed.
Sample MakeSample(const std::string& utf8)
{
    // One UTF-16 unit per UTF-8 byte is always enough: sequences of one to three bytes give one
    // unit, and four bytes give two.
    Sample sample{utf8, std::u16string(utf8.size(), u'\0')};
    const char* s = utf8.data();
    GWCHAR* t = &sample.utf16[0];
    // Strict here, while the timed loops use the lenient mode: a malformed sample should stop the
    // program, not be converted somehow. The call advances t, so its distance from the start of
    // the buffer is the number of units written.
    if (GuConvertUTF8ToUTF16(&s, s + utf8.size(), &t, t + sample.utf16.size(), GuStrictConversion) != GuConversionOK)
        std::abort();
    sample.utf16.resize(size_t(t - sample.utf16.data()));
    std::u16string check(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    // ASCII text fills check completely and leaves no room for a terminator. ICU reports that as a
    // warning, which U_FAILURE does not count as an error.
    u_strFromUTF8(reinterpret_cast<UChar*>(&check[0]), int32_t(check.size()), &length, utf8.data(),
                  int32_t(utf8.size()), &error);
    // The unused zeros at the end must go first, or mixed text, which needs fewer units than
    // bytes, would never compare equal.
    check.resize(size_t(length));
    if (U_FAILURE(error) || check != sample.utf16) {
        std::fprintf(stderr, "the engine and ICU disagree\n");
        std::abort();
    }
    return sample;
}

// ---- UTF-8 to UTF-16 -----------------------------------------------------------------------

void ToUtf16Duvuro(benchmark::State& state, const Sample* sample)
{
    const std::string* text = &sample->utf8;
    std::vector<GWCHAR> out(text->size() + 1);
    for (auto _ : state) {
        const char* s = text->data();
        GWCHAR* t = out.data();
        int r = GuConvertUTF8ToUTF16(&s, s + text->size(), &t, out.data() + out.size(), GuLenientConversion);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(t);
    }
    // Throughput is counted in UTF-8 bytes in both directions and for every implementation, so the
    // rates within a group share one unit.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void ToUtf16Icu(benchmark::State& state, const Sample* sample)
{
    const std::string* text = &sample->utf8;
    std::vector<UChar> out(text->size() + 1);
    for (auto _ : state) {
        int32_t length = 0;
        // ICU functions return at once when the error code passed in already holds a failure, so
        // it is reset for every call.
        UErrorCode error = U_ZERO_ERROR;
        u_strFromUTF8(out.data(), int32_t(out.size()), &length, text->data(), int32_t(text->size()), &error);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void ToUtf16Iconv(benchmark::State& state, const Sample* sample)
{
    const std::string* text = &sample->utf8;
    // Opened once so that the set-up cost stays out of the timing. The byte order is named because
    // plain "UTF-16" can make iconv write a byte order mark, which the other converters do not
    // produce.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // Sized in bytes, not units: ASCII is the worst case, with two output bytes for each input
    // byte.
    std::vector<char> out(2 * text->size() + 2);
    for (auto _ : state) {
        // iconv takes a non-const pointer but does not write to the input. It advances both
        // pointers and lowers both counts, so all four are set afresh each time.
        char* in = const_cast<char*>(text->data());
        size_t inLeft = text->size();
        char* o = out.data();
        size_t outLeft = out.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

// The bytes of the UTF-16 result copied: what any converter at least moves.
void ToUtf16Memcpy(benchmark::State& state, const Sample* sample)
{
    const std::u16string& wide = sample->utf16;
    std::vector<GWCHAR> out(wide.size() + 1);
    for (auto _ : state) {
        std::memcpy(out.data(), wide.data(), wide.size() * sizeof(GWCHAR));
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the identical
        // copies of later iterations.
        benchmark::ClobberMemory();
    }
    // Counts the UTF-8 size although the UTF-16 size is copied: for ASCII, 2 MiB are moved and 1
    // MiB is counted, which keeps the rate comparable with the converters' rates.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->utf8.size()));
}

// ---- UTF-16 to UTF-8 -----------------------------------------------------------------------

void ToUtf8Duvuro(benchmark::State& state, const Sample* sample)
{
    const std::string* text = &sample->utf8;
    const std::u16string& wide = sample->utf16;
    // The result's length is known, since the sample's UTF-8 form is what comes back; the 16 bytes
    // are spare room.
    std::vector<char> out(text->size() + 16);
    for (auto _ : state) {
        const GWCHAR* s = wide.data();
        char* t = out.data();
        int r = GuConvertUTF16ToUTF8(&s, s + wide.size(), &t, out.data() + out.size(), GuLenientConversion);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void ToUtf8Icu(benchmark::State& state, const Sample* sample)
{
    const std::string* text = &sample->utf8;
    const std::u16string& wide = sample->utf16;
    std::vector<char> out(text->size() + 16);
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode error = U_ZERO_ERROR;
        u_strToUTF8(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar*>(wide.data()),
                    int32_t(wide.size()), &error);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void ToUtf8Iconv(benchmark::State& state, const Sample* sample)
{
    const std::string* text = &sample->utf8;
    const std::u16string& wide = sample->utf16;
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    std::vector<char> out(text->size() + 16);
    for (auto _ : state) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(wide.data()));
        // iconv counts bytes, so the number of units is doubled.
        size_t inLeft = wide.size() * 2;
        char* o = out.data();
        size_t outLeft = out.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void ToUtf8Memcpy(benchmark::State& state, const Sample* sample)
{
    const std::string* text = &sample->utf8;
    std::vector<char> out(text->size() + 16);
    for (auto _ : state) {
        std::memcpy(out.data(), text->data(), text->size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void RegisterAll()
{
    // Static because the benchmarks keep pointers to the samples and run only after this function
    // has returned. Both samples are made and checked here, before any timing.
    static const Sample ascii = MakeSample(AsciiText());
    static const Sample mixed = MakeSample(MixedText());
    // This table may be local: only the pointers in it are handed on, and they lead to the static
    // samples.
    const struct {
        const char* name;
        const Sample* text;
    } texts[] = {{"ascii", &ascii}, {"mixed", &mixed}};
    // Each text gives two groups of four, one for each direction, so 16 benchmarks in all, with
    // names such as "utf8_to_utf16_ascii/icu".
    for (const auto& t : texts) {
        const std::string to16 = std::string("utf8_to_utf16_") + t.name;
        const std::string to8 = std::string("utf16_to_utf8_") + t.name;
        benchmark::RegisterBenchmark((to16 + "/duvuro").c_str(), ToUtf16Duvuro, t.text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((to16 + "/memcpy").c_str(), ToUtf16Memcpy, t.text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((to16 + "/icu").c_str(), ToUtf16Icu, t.text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((to16 + "/iconv").c_str(), ToUtf16Iconv, t.text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((to8 + "/duvuro").c_str(), ToUtf8Duvuro, t.text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((to8 + "/memcpy").c_str(), ToUtf8Memcpy, t.text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((to8 + "/icu").c_str(), ToUtf8Icu, t.text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((to8 + "/iconv").c_str(), ToUtf8Iconv, t.text)->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
