// The keyed byte scrambler: bytes (and printable text) turned into other
// bytes and back in place under a key state that the caller holds.
//
// This is obfuscation, not encryption. It keeps text from being read at a
// glance and from being edited by hand without the key; it does not keep a
// secret from anyone who has the library, a sample of the output or a few
// minutes: the key state is 32 bits, the output mask is one byte of it, and
// the same key always gives the same bytes. Never use it to protect a
// password or anything else that must stay secret.
//
// The key state starts at the caller's key and is advanced in place after
// every character, in both directions alike, so a caller that works in
// pieces either carries the state on (the pieces join up) or resets it to
// the key for each piece (the memory file's "#GENCRYPT" form does, once per
// block of 1,048,576 bytes). The library stores no key.
//
//   int state = 5;
//   GuEncryptBytes(data, n, &state);   // data scrambled, state advanced
//   state = 5;
//   GuDecryptBytes(data, n, &state);   // data back as it was, same state
//
// The multiplier, the addend and the printable offset mask are fixed: files
// written with them on one system are read back on the other, so they never
// change (the tests hold a golden vector).
#ifndef DUVURO_GUSCRAMBLER_H
#define DUVURO_GUSCRAMBLER_H

#include "duvuro/gutypes.h"

extern "C" {
// Scrambles length bytes in place; a length of 0 or less changes neither
// the buffer nor the state.
DUVURO_API void GuEncryptBytes(unsigned char* buffer, int length, int* state);
// The reverse of GuEncryptBytes with the same starting state. The bytes are
// taken as unsigned whatever the signedness of char, so that both
// directions advance the state alike for bytes 0x80 to 0xFF.
DUVURO_API void GuDecryptBytes(char* buffer, int length, int* state);

// The printable form: a zero-terminated text whose characters 33 to 126
// stay within 33 to 126 (by their low seven bits, shifted by an offset of
// at most 63 taken from the state); a line feed stays as it is and does not
// advance the state; a space is first replaced by a caret ('^').
// The result is the last character produced, or 0 for an empty text.
//   "a b" -> three characters in 33..126; unscrambled it gives "a b" again
//   (a caret in the original text comes back as a space).
DUVURO_API int GuEncryptString(char* text, int* state);
// The reverse; a caret becomes a space. The result is the last character
// produced before that replacement, or 0 for an empty text.
DUVURO_API int GuDecryptString(char* text, int* state);

// value as signed decimal text ("%d") scrambled into out (room for 12
// bytes), the state starting at key shifted left by 8 bits (in 32-bit
// wrapping arithmetic, so any key is allowed). The result of
// GuEncryptString.
DUVURO_API int GuEncryptIntegerToString(unsigned int value, int key, char* out);
// text unscrambled in place with the same starting state, then read as a
// decimal integer ("%d") into value. As the runtime's formatted input: 1
// when a number was read, 0 when something else comes first, -1 (EOF) for
// a text of white space only; a number beyond 32 bits is clamped to them.
DUVURO_API int GuDecryptStringToInteger(char* text, int key, int* value);

// A field of *length characters padded with spaces: cut at its first space
// (or, when it has none, after *length characters) by storing a zero there;
// what remains, when not empty, is unscrambled with the state as it stands.
// *length is not changed.
DUVURO_API void GuDecryptStringF(char* field, int* length, int* state);
// The field cut and unscrambled as GuDecryptStringF does, the state
// starting at *key shifted left by 8 bits, then read as by
// GuDecryptStringToInteger, whose result it gives.
DUVURO_API int GuDecryptStringToIntegerF(char* field, int* length, int* key, int* value);
} // extern "C"

#endif
