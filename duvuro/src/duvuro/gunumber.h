// Numbers as text and bytes: integers and floating point written as decimal
// text, the integer and floating-point parsers, byte-order reversal, and the
// bounded formatting functions the number writers rest on. Every text
// function has an A form for 8-bit text and a W form for UTF-16 with the same
// behaviour; none of them reads the C library's locale.
#ifndef DUVURO_GUNUMBER_H
#define DUVURO_GUNUMBER_H

#include <cstdint>

#include "duvuro/gutypes.h"

// Units an integer text needs: 20 digits, a sign and the terminator.
constexpr int GU_INTTOSTR_SIZE = 22;
// Units the floating-point writers need, terminator included; they never
// write more.
constexpr int GU_DOUBLETOSTR_SIZE = 64;
constexpr int GU_FLOATTOSTR_SIZE = 64;

extern "C" {
// ---- integer to text ----------------------------------------------------------------
// "-" for a negative value, then the decimal digits of its magnitude (the
// most negative values included), no leading zeros. Each returns buffer; a
// null buffer sets errno to EINVAL and gives null.
DUVURO_API char* GuIntToStrA(int32_t value, char* buffer);
DUVURO_API GWCHAR* GuIntToStrW(int32_t value, GWCHAR* buffer);
DUVURO_API char* GuInt64ToStrA(int64_t value, char* buffer);
DUVURO_API GWCHAR* GuInt64ToStrW(int64_t value, GWCHAR* buffer);
DUVURO_API char* GuUIntToStrA(uint32_t value, char* buffer);
DUVURO_API GWCHAR* GuUIntToStrW(uint32_t value, GWCHAR* buffer);
DUVURO_API char* GuUnint64ToStrA(uint64_t value, char* buffer);
DUVURO_API GWCHAR* GuUnint64ToStrW(uint64_t value, GWCHAR* buffer);

// ---- floating point to text -----------------------------------------------------------
// Fixed notation with the fewest decimals that the value's own precision
// shows exactly (found by multiplying by ten until the value is integral;
// not-finite values take none): 2.5 -> "2.5", 3.0 -> "3". The buffer holds
// 64 units. Mended: a fixed text over 63 units (cut, it read as another
// number) becomes the shortest "%.*e" text that reads back as the value:
// 1e70 -> "1e+70", -1e-300 -> "-1e-300". Each
// returns buffer; a null buffer sets EINVAL and gives null.
DUVURO_API char* GuDoubleToStrA(double value, char* buffer);
DUVURO_API GWCHAR* GuDoubleToStrW(double value, GWCHAR* buffer);
DUVURO_API char* GuFloatToStrA(float value, char* buffer);
DUVURO_API GWCHAR* GuFloatToStrW(float value, GWCHAR* buffer);

// ---- text to numbers -----------------------------------------------------------------------
// The integer parser: white space skipped, one sign, then digits in the base
// (0: "0x" hexadecimal, a leading "0" octal, else decimal; 16 also skips a
// "0x"); digits and letters below the base accumulate in 64 bits without an
// overflow test; a base other than 0 and 2-16 gives 0. A null text sets
// errno to EINVAL and gives 0. The 32-bit names return the low 32 bits.
DUVURO_API int64_t GuStrToIntBaseW(const GWCHAR* text, int base);
DUVURO_API int32_t GuStrToIntA(const char* text);
DUVURO_API int32_t GuStrToIntW(const GWCHAR* text);
DUVURO_API int64_t GuStrToInt64A(const char* text);
DUVURO_API int64_t GuStrToInt64W(const GWCHAR* text);
DUVURO_API int32_t GuStrToIntExA(const char* text, int base);
DUVURO_API int32_t GuStrToIntExW(const GWCHAR* text, int base);
// Unsigned, base chosen as above; a "-" is no sign and ends the number (0).
DUVURO_API uint64_t GuStrToUnint64A(const char* text);
DUVURO_API uint64_t GuStrToUnint64W(const GWCHAR* text);
// The leading decimal (or "0x" hexadecimal, inf, nan) number, read by the
// "C" rules whatever the process locale; 0 when there is none. Out of range:
// errno ERANGE and +-infinity or 0, as strtod gives them.
DUVURO_API double GuStrToDoubleA(const char* text);
DUVURO_API double GuStrToDoubleW(const GWCHAR* text);
DUVURO_API float GuStrToFloatA(const char* text);
DUVURO_API float GuStrToFloatW(const GWCHAR* text);

// ---- byte order ------------------------------------------------------------------------------
// In place; each returns the reversed value.
DUVURO_API uint16_t GuMapShort(uint16_t* value);
DUVURO_API uint32_t GuMapLong(uint32_t* value);
DUVURO_API uint64_t GuMapInt64(uint64_t* value);
DUVURO_API float GuMapFloat(float* value);
DUVURO_API double GuMapDouble(double* value);
// dst[i] = src[i] with its bytes reversed; src and dst may be one array.
DUVURO_API void GuMapShorts(uint32_t count, const uint16_t* src, uint16_t* dst);
DUVURO_API void GuMapLongs(uint32_t count, const uint32_t* src, uint32_t* dst);
DUVURO_API void GuMapInt64s(uint32_t count, const uint64_t* src, uint64_t* dst);
DUVURO_API void GuMapFloats(uint32_t count, const float* src, float* dst);
DUVURO_API void GuMapDoubles(uint32_t count, const double* src, double* dst);

// ---- bounded formatting (the library's own formatter) --------------------------------------
// count > 0: at most count units including the terminator are written; the
// result is the length of the text, or -1 when it does not fit (the buffer
// then holds the text cut to count - 1 units, terminated) or on a refused
// format. count <= 0: nothing is written and the result is the length the
// text needs (-1 on a refused format), so a caller can size its buffer.
DUVURO_API int GuSnprintfA(char* buffer, int32_t count, const char* format, ...);
DUVURO_API int GuSnprintfW(GWCHAR* buffer, int32_t count, const GWCHAR* format, ...);
} // extern "C"

namespace duvuro {
namespace detail {

// The parsers with the position after what they read (the text itself when
// nothing was read), for the string members that cut a number off a text.
int64_t StrToIntBase(const GWCHAR* text, int base, const GWCHAR** end);
uint64_t StrToUnsigned(const GWCHAR* text, int base);
double StrToDouble(const GWCHAR* text);
// A float from exactly n units holding a decimal number's shape; false when
// they do not begin with one.
bool ShapeToFloat(const GWCHAR* text, size_t n, float* value);
// The decimals the shortest fixed notation gives a value: multiplied by ten
// in its own precision until it is integral; 0 when it is not finite.
int ExactDecimals(double value);
int ExactDecimals(float value);
// "%.*f" of a finite value with 0 to kFixedTextMaxDecimals decimals, as the
// formatter writes it, terminated in out (room bytes): its length, or 0 when
// the value is not finite, the decimals are outside that range or the text
// does not fit, for the caller to take the formatter's road.
constexpr int kFixedTextMaxDecimals = 1100;
size_t FixedText(double value, int decimals, char* out, size_t room);

} // namespace detail
} // namespace duvuro

#endif
