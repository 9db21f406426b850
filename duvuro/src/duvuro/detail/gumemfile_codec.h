// The memory file's text codec: one piece of file bytes decoded into narrow
// or wide content, one piece of content encoded into file bytes, and the
// byte-order marks written. Encodings are GuMemFile::Encoding codes (the
// low four bits the form, 0x20 big-endian); any form but UTF-8, UTF-16 and
// UTF-32 decodes as ANSI. Internal: not installed.
#ifndef DUVURO_DETAIL_GUMEMFILE_CODEC_H
#define DUVURO_DETAIL_GUMEMFILE_CODEC_H

#include <cstddef>
#include <cstdint>

namespace duvuro {
namespace detail {

// Decodes [*src, srcEnd) and appends at *dst up to dstEnd, moving both; a
// GuConversionResult: 0 all decoded, 1 the piece ends inside a sequence or
// a unit (the rest waits for more bytes), 2 no room, 3 an illegal sequence
// (3 for a null cursor too). Strict. Wide output (char16_t units) must be
// 2-aligned and UTF-16 or UTF-32 input aligned to its unit; big-endian
// input is swapped for the conversion and put back afterwards.
int DecodeAndAppendBuffer(int encoding, bool narrowTarget, unsigned char** src, unsigned char* srcEnd,
                          unsigned char** dst, unsigned char* dstEnd);
// The most bytes of content that n bytes of input in an encoding decode to.
uint64_t DecodedBound(int encoding, bool narrowTarget, uint64_t n);
// Encodes [*src, srcEnd) of narrow or wide content into the encoding's
// bytes (big-endian units swapped) at *dst up to dstEnd, moving both: 0 all
// encoded, 2 no room (call again with more), 3 a character that cannot be
// encoded, or an unknown form. With atEnd the source ends here: the last
// bytes of narrow content that start a UTF-8 sequence they do not complete
// are encoded each as the character of its value, and a wide source that
// ends inside a character (a high surrogate, an odd byte) gives 3; without
// it such an end gives 1 with the cursor before it. Strict.
int EncodeBuffer(int encoding, bool narrowSource, const unsigned char** src, const unsigned char* srcEnd,
                 unsigned char** dst, unsigned char* dstEnd, bool atEnd);
// The byte-order mark written for an encoding into out: UTF-8's whatever
// the order, UTF-16's and UTF-32's big-endian mark for order 0x20, else the
// little-endian one; its length, 0 for any other form.
size_t MarkBytes(int encoding, unsigned char out[4]);

} // namespace detail
} // namespace duvuro

#endif
