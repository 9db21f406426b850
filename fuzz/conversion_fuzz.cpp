// Feeds arbitrary bytes through every direction of the converter engine, its
// wrappers and the text utilities: nothing may crash, write outside its
// target or trip a sanitizer, the counting pass must agree with the
// conversion, a target that is too small must give a prefix of the full
// result, and legal text must survive the round trips. Everything runs on
// each of the engine's paths (portable, SSE2, AVX2 where there), and every
// result, cursor and target byte must be the same on all of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/detail/guconvpath.h"
#include "duvuro/guconv.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Everything a run of the body produced, compared between the paths.
std::string g_record;

template <typename T>
void Record(const T* data, size_t n)
{
    g_record.append(reinterpret_cast<const char*>(data), n * sizeof(T));
}

void Record(long long value) { Record(&value, 1); }

// Runs one member over the source into a target of exactly room units (a
// vector of that size, so that the address sanitizer sees any write past it)
// and into a roomy one, and checks what the two runs and the counting pass
// say about each other. Returns the roomy result and output.
template <typename Src, typename Dst, typename Member>
int Run(Member member, const std::vector<Src>& source, size_t room, int mode, std::vector<Dst>* full)
{
    const Src* begin = source.data();
    const Src* end = begin + source.size();
    const size_t roomy = source.size() * 4 + 8;
    full->assign(roomy, Dst(0x5A));
    const Src* s = begin;
    Dst* t = full->data();
    const int result = member(&s, end, &t, full->data() + roomy, mode);
    Check(result >= 0 && result <= 3);
    Check(s >= begin && s <= end);
    const size_t written = size_t(t - full->data());
    Check(written <= roomy);
    Record(result);
    Record(s - begin);
    Record(full->data(), full->size());
    full->resize(written);

    // Counting mode stops where the conversion stops and counts its bytes.
    const Src* cs = begin;
    const int counted = member(&cs, end, nullptr, nullptr, mode);
    Check(cs == s);
    Check(size_t(counted) == written * sizeof(Dst));

    // A smaller target gives a prefix of the same output.
    std::vector<Dst> small(room);
    s = begin;
    t = small.data();
    Record(member(&s, end, &t, small.data() + room, mode));
    Record(small.data(), small.size());
    const size_t part = size_t(t - small.data());
    Check(part <= room && part <= written);
    Check(part == 0 || std::memcmp(small.data(), full->data(), part * sizeof(Dst)) == 0);
    return result;
}

int AnsiToAnsi(const char** s, const char* e, char** t, char* te, int) { return GuConvertAnsiToAnsi(s, e, t, te); }
int Utf8ToAnsi(const char** s, const char* e, char** t, char* te, int) { return GuConvertUTF8ToAnsi(s, e, t, te); }
int Utf16ToUtf16(const GWCHAR** s, const GWCHAR* e, GWCHAR** t, GWCHAR* te, int)
{
    return GuConvertUTF16ToUTF16(s, e, t, te);
}

void RunAll(const uint8_t* data, size_t size)
{
    const size_t room = data[0] % 48;
    const int mode = (data[0] & 0x80) ? GuLenientConversion : GuStrictConversion;
    const std::vector<char> bytes(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    std::vector<GWCHAR> units(bytes.size() / 2);
    if (!units.empty())
        std::memcpy(units.data(), bytes.data(), units.size() * 2);
    std::vector<unsigned> values(bytes.size() / 4);
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * 4);

    std::vector<GWCHAR> out16;
    std::vector<unsigned> out32;
    std::vector<char> out8, back8;
    std::vector<GWCHAR> back16;

    // 8-bit sources.
    Run<char, GWCHAR>(GuConvertAnsiToUTF16, bytes, room, mode, &out16);
    Run<char, unsigned>(GuConvertAnsiToUTF32, bytes, room, mode, &out32);
    Run<char, char>(GuConvertAnsiToUTF8, bytes, room, mode, &out8);
    Run<char, char>(AnsiToAnsi, bytes, room, mode, &out8);
    Check(out8 == bytes);

    // UTF-8 sources; legal text survives the round trips.
    Run<char, char>(Utf8ToAnsi, bytes, room, mode, &out8);
    Run<char, unsigned>(GuConvertUTF8ToUTF32, bytes, room, mode, &out32);
    if (Run<char, GWCHAR>(GuConvertUTF8ToUTF16, bytes, room, mode, &out16) == GuConversionOK) {
        Check(Run<GWCHAR, char>(GuConvertUTF16ToUTF8, out16, room, GuStrictConversion, &back8) == GuConversionOK);
        Check(back8 == bytes);
        Check(Run<char, unsigned>(GuConvertUTF8ToUTF32, bytes, room, GuStrictConversion, &out32) == GuConversionOK);
        Check(Run<unsigned, char>(GuConvertUTF32ToUTF8, out32, room, GuStrictConversion, &back8) == GuConversionOK);
        Check(back8 == bytes);
        Check(Run<unsigned, GWCHAR>(GuConvertUTF32ToUTF16, out32, room, GuStrictConversion, &back16) == GuConversionOK);
        Check(back16 == out16);
        // As 8-bit text a legal UTF-8 text decodes the same, up to the
        // target rule of the 8-bit member.
        std::vector<GWCHAR> ansi16;
        Run<char, GWCHAR>(GuConvertAnsiToUTF16, bytes, room, GuStrictConversion, &ansi16);
        Check(ansi16 == out16);
    }

    // UTF-16 sources; legal text survives the round trip.
    Run<GWCHAR, char>(GuConvertUTF16ToAnsi, units, room, mode, &out8);
    Run<GWCHAR, unsigned>(GuConvertUTF16ToUTF32, units, room, mode, &out32);
    Run<GWCHAR, GWCHAR>(Utf16ToUtf16, units, room, mode, &out16);
    Check(out16 == units);
    if (Run<GWCHAR, char>(GuConvertUTF16ToUTF8, units, room, mode, &out8) == GuConversionOK &&
        mode == GuStrictConversion) {
        Check(Run<char, GWCHAR>(GuConvertUTF8ToUTF16, out8, room, GuStrictConversion, &back16) == GuConversionOK);
        Check(back16 == units);
    }

    // UTF-32 sources.
    Run<unsigned, GWCHAR>(GuConvertUTF32ToUTF16, values, room, mode, &out16);
    Run<unsigned, char>(GuConvertUTF32ToUTF8, values, room, mode, &out8);
    Run<unsigned, char>(GuConvertUTF32ToAnsi, values, room, mode, &out8);

    // The wrappers and utilities on terminated copies.
    std::string text(bytes.begin(), bytes.end());
    std::u16string wide(units.begin(), units.end());
    std::vector<unsigned> wide32(values);
    wide32.push_back(0);
    std::vector<GWCHAR> w(room + 1);
    std::vector<unsigned> w32(room + 1);
    std::vector<char> n(room + 1);
    Record(GuAnsiToUTF16(text.c_str(), 0, w.data(), w.size()));
    Record(GuAnsiToUTF32(text.c_str(), 0, w32.data(), w32.size()));
    Record(GuAnsiToUTF8(text.c_str(), 0, n.data(), n.size()));
    Record(GuUTF8ToAnsi(text.c_str(), 0, n.data(), n.size()));
    Record(GuUTF8ToUTF16(text.c_str(), 0, w.data(), w.size()));
    Record(GuUTF8ToUTF32(text.c_str(), 0, w32.data(), w32.size()));
    Record(GuUTF16ToAnsi(wide.c_str(), 0, n.data(), n.size()));
    Record(GuUTF16ToUTF8(wide.c_str(), 0, n.data(), n.size()));
    Record(GuUTF16ToUTF32(wide.c_str(), 0, w32.data(), w32.size()));
    Record(GuUTF32ToAnsi(wide32.data(), 0, n.data(), n.size()));
    Record(GuUTF32ToUTF16(wide32.data(), 0, w.data(), w.size()));
    Record(GuUTF32ToUTF8(wide32.data(), 0, n.data(), n.size()));
    Record(w.data(), w.size());
    Record(w32.data(), w32.size());
    Record(n.data(), n.size());
    GuMultiByteLen(text.c_str());
    GuMultiByteSize(text.c_str());
    GuWideLen(wide.c_str());
    GuUTF8IsLegalSequence(text.c_str(), 0, mode == GuStrictConversion);
    GuUTF16IsLegalSequence(bytes.data(), bytes.size(), mode == GuStrictConversion);
    GuUTF32IsLegalSequence(reinterpret_cast<const unsigned*>(bytes.data()), bytes.size(), mode == GuStrictConversion);
    size_t bom = 0;
    GuDetectBom(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &bom);
    Check(bom <= bytes.size());
    int flags = data[0];
    GuStringIsUnicode(bytes.data(), int(bytes.size()), &flags);
    GuConversionAllocator conv;
    conv.AnsiToUtf8(text.c_str(), 0);
    conv.UnicodeToUtf8(wide.c_str(), 0);
    conv.AnsiToUnicode(text.c_str());
    conv.UnicodeToAnsi(wide.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    using duvuro::detail::ConversionPath;
    const ConversionPath before = duvuro::detail::SelectConversionPath(ConversionPath::Portable);
    g_record.clear();
    RunAll(data, size);
    const std::string portable = g_record;
    for (ConversionPath path : {ConversionPath::Sse2, ConversionPath::Avx2}) {
        if (!duvuro::detail::ConversionPathAvailable(path))
            continue;
        duvuro::detail::SelectConversionPath(path);
        g_record.clear();
        RunAll(data, size);
        Check(g_record == portable);
    }
    duvuro::detail::SelectConversionPath(before);
    return 0;
}
