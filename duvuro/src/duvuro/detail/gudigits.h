// Decimal digits of unsigned integers, two at a time from a table, in the
// caller's character type: the formatter and the number writers share
// them, so that "%d" and GuIntToStrA cannot come to write a number
// differently. Internal: not installed.
#ifndef DUVURO_DETAIL_GUDIGITS_H
#define DUVURO_DETAIL_GUDIGITS_H

#include <cstdint>

namespace duvuro {
namespace detail {

struct DecimalPairs {
    char d[200];
    constexpr DecimalPairs() : d()
    {
        for (int i = 0; i < 100; ++i) {
            d[2 * i] = char('0' + i / 10);
            d[2 * i + 1] = char('0' + i % 10);
        }
    }
};
inline constexpr DecimalPairs kDecimalPairs{};

// The number of decimal digits of v: 0 -> 1, 99 -> 2, 100 -> 3. From the
// position of the highest bit (a digit count that is right or one short),
// then one comparison: no branch for the processor to mispredict.
inline unsigned DecimalLength(uint64_t v)
{
    static constexpr uint64_t kPowers[20] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
    // 0 has the one digit of 1, and the last bit changes no other length.
    const uint64_t w = v | 1;
#if defined(__GNUC__)
    const unsigned bits = 64u - unsigned(__builtin_clzll(w));
#else
    unsigned bits = 0;
    for (uint64_t x = w; x; x >>= 1)
        ++bits;
#endif
    // bits x log10(2), in 12-bit fixed point: the digits of 2^(bits - 1).
    const unsigned guess = (bits * 1233u) >> 12;
    return guess + (w >= kPowers[guess] ? 1u : 0u);
}

// Writes the digits of v so that they end at end; returns their start.
// 32-bit steps while the value fits, as their multiplications are shorter.
template <class C, class U>
inline C* DecimalDigitsBefore(C* end, U v)
{
    while (v >= 100) {
        const unsigned i = unsigned(v % 100) * 2;
        v /= 100;
        end -= 2;
        end[0] = C(kDecimalPairs.d[i]);
        end[1] = C(kDecimalPairs.d[i + 1]);
    }
    if (v >= 10) {
        end -= 2;
        end[0] = C(kDecimalPairs.d[2 * v]);
        end[1] = C(kDecimalPairs.d[2 * v + 1]);
    } else {
        *--end = C('0' + v);
    }
    return end;
}

template <class C>
inline C* DecimalDigitsBefore64(C* end, uint64_t v)
{
    if (v <= 0xFFFFFFFFu)
        return DecimalDigitsBefore(end, uint32_t(v));
    // The low nine digits, leading zeros included, in 32-bit steps; the
    // rest (at most 11) after.
    uint32_t low = uint32_t(v % 1000000000u);
    v /= 1000000000u;
    C* d = end;
    for (int k = 0; k < 4; ++k) {
        const unsigned i = (low % 100) * 2;
        low /= 100;
        d -= 2;
        d[0] = C(kDecimalPairs.d[i]);
        d[1] = C(kDecimalPairs.d[i + 1]);
    }
    *--d = C('0' + low);
    return DecimalDigitsBefore(d, v);
}

} // namespace detail
} // namespace duvuro

#endif
