// Which code the converter engine runs long stretches of text through: its
// portable loops, built for every target, or blocks of SIMD instructions on
// x86-64 (SSE2, which every such processor has, and AVX2 where the
// processor offers it). Every path gives the same results, cursors and
// bytes; the tests and the conversion fuzz target run each one on the same
// input and compare. Internal: not installed.
#ifndef DUVURO_DETAIL_GUCONVPATH_H
#define DUVURO_DETAIL_GUCONVPATH_H

#include "duvuro/gutypes.h"

namespace duvuro {
namespace detail {

enum class ConversionPath : int {
    Portable = 0,
    Sse2 = 1,
    Avx2 = 2,
};

// The path the engine uses: the best the processor offers, unless one was
// selected.
ConversionPath ConversionPathInUse();
bool ConversionPathAvailable(ConversionPath path);
// For the tests and the fuzz target: the engine uses path from now on (the
// best available one when path is not available); returns the path used
// before.
ConversionPath SelectConversionPath(ConversionPath path);

// The AVX2 blocks (guconv_avx2.cpp, x86-64 only), for the engine: each
// converts from *source while its blocks apply and there is room (t at or
// before tLimit: 48 units after it for the decoder, 64 bytes for the
// encoder), stops at a character its blocks do not take and returns
// whether it converted anything. Called only when the path is Avx2.
bool Avx2Supported();
bool Avx2DecodeUtf8Run(const unsigned char** source, const unsigned char* end, GWCHAR** target, GWCHAR* tLimit);
bool Avx2EncodeUtf16Run(const GWCHAR** source, const GWCHAR* end, unsigned char** target, unsigned char* tLimit,
                        bool eightBit);

} // namespace detail
} // namespace duvuro

#endif
