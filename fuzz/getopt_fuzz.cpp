// Drives the option scanner with arbitrary argument arrays, option strings
// and long-option tables through both families: nothing may crash or trip a
// sanitizer, every scan ends, gu_optind stays within the elements,
// gu_optarg points into an element, every result is one the scanner can
// give for that table, and the elements end as a permutation of the ones
// given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "duvuro/gucrtallocator.h"
#include "duvuro/guarray.h"
#include "duvuro/gugetopt.h"
#include "duvuro/gustring.h"

namespace {

// Names the failed condition's line before stopping.
void CheckAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "getopt_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}
#define Check(condition) CheckAt((condition), __LINE__)

void Quiet(const GWCHAR*, size_t) {}

// Reads the input a byte at a time; zeros once it is used up.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int Int()
    {
        return int(uint32_t(Next()) | uint32_t(Next()) << 8 | uint32_t(Next()) << 16 | uint32_t(Next()) << 24);
    }
    // A short text over the characters options are made of.
    std::u16string Text(size_t most)
    {
        static const char16_t kAlphabet[] = u"-abcW=:;+x\u00e9";
        const size_t n = Next() % (most + 1);
        std::u16string s;
        for (size_t i = 0; i < n; ++i)
            s.push_back(kAlphabet[Next() % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)]);
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Whether p lies in one of the texts, its terminator included.
bool PointsInto(const GWCHAR* p, const std::vector<const GWCHAR*>& texts, const std::vector<size_t>& lengths)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (p >= texts[i] && p <= texts[i] + lengths[i])
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (duvuro::detail::SetGetoptMessageSink(Quiet), true);
    (void)quiet;
    Bytes in(data, size);
    const uint8_t mode = in.Next();
    const bool array = mode & 1;
    const int kind = (mode >> 1) % 3; // short options, long, long-only
    gu_opterr = (mode >> 3) & 1;

    const std::u16string optstring = in.Text(8);
    int flag = 0;
    std::vector<std::u16string> names;
    std::vector<gu_option> table;
    const size_t rows = in.Next() % 6;
    for (size_t i = 0; i < rows; ++i)
        names.push_back(in.Text(4));
    for (size_t i = 0; i < rows; ++i) {
        const uint8_t b = in.Next();
        table.push_back({names[i].c_str(), nullptr, b % 4, (b & 4) ? &flag : nullptr, in.Int()});
    }
    table.push_back({nullptr, nullptr, 0, nullptr, 0});

    std::vector<std::u16string> args;
    const size_t count = in.Next() % 9;
    for (size_t i = 0; i < count; ++i)
        args.push_back(in.Text(6));

    std::vector<std::u16string> storage{u"prog"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<GWCHAR*> argv;
    std::vector<const GWCHAR*> texts;
    std::vector<size_t> lengths;
    for (std::u16string& s : storage) {
        argv.push_back(&s[0]);
        texts.push_back(s.c_str());
        lengths.push_back(s.size());
    }
    argv.push_back(nullptr);
    GuTemplateArray<GuString, GuCRTAllocator> strings;
    for (const std::u16string& s : args)
        strings.Add(GuString(s.c_str(), int(s.size())));
    if (array) {
        texts.clear();
        lengths.clear();
        for (size_t i = 0; i < strings.GetSize(); ++i) {
            texts.push_back(strings[i]);
            lengths.push_back(size_t(strings[i].GetLength()));
        }
    }

    const int argc = array ? int(strings.GetSize()) : int(argv.size() - 1);
    const gu_option* longopts = kind == 0 ? nullptr : table.data();
    // Every call takes at least one character or element.
    size_t budget = 4;
    for (const std::u16string& s : storage)
        budget += s.size() + 2;

    gu_optind = 0;
    for (;;) {
        Check(budget-- > 0);
        int longindex = -7;
        // A call over no elements changes nothing, gu_optarg included.
        gu_optarg = nullptr;
        int r;
        if (array)
            r = kind == 0   ? gustring_getopt(argc, &strings, optstring.c_str())
                : kind == 1 ? gustring_getopt_long(argc, &strings, optstring.c_str(), longopts, &longindex)
                            : gustring_getopt_long_only(argc, &strings, optstring.c_str(), longopts, &longindex);
        else
            r = kind == 0   ? gu_getopt(argc, argv.data(), optstring.c_str())
                : kind == 1 ? gu_getopt_long(argc, argv.data(), optstring.c_str(), longopts, &longindex)
                            : gu_getopt_long_only(argc, argv.data(), optstring.c_str(), longopts, &longindex);
        Check(gu_optind >= 0 && gu_optind <= argc);
        Check(!gu_optarg || PointsInto(gu_optarg, texts, lengths));
        Check(longindex == -7 || (longindex >= 0 && size_t(longindex) < rows));
        if (longindex != -7) {
            const gu_option& row = table[size_t(longindex)];
            Check(r == (row.flag ? 0 : row.val));
        } else {
            Check(r == -1 || r == '?' || r == ':' || r == 1 ||
                  (r > 0 && r < 0x10000 && optstring.find(char16_t(r)) != std::u16string::npos));
        }
        if (r == -1)
            break;
    }

    // The scan moved elements around, never changed or lost one.
    std::vector<std::u16string> after;
    if (array) {
        for (size_t i = 0; i < strings.GetSize(); ++i)
            after.push_back(std::u16string(strings[i], size_t(strings[i].GetLength())));
    } else {
        for (size_t i = 1; i + 1 < argv.size(); ++i)
            after.push_back(argv[i]);
    }
    std::vector<std::u16string> before = args;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    Check(before == after);
    return 0;
}
