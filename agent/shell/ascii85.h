// Ascii85 encoding and decoding of binary data (no delimiters, "z" for a
// group of four zero bytes).
#ifndef AGENT_SHELL_ASCII85_H
#define AGENT_SHELL_ASCII85_H

#include "zel_types.h"

// Largest input either function takes.
constexpr s32 kAscii85MaxLength = 65536;

// Error results.
constexpr int kAscii85OverflowValue = -252; // a group's value exceeds 32 bits
constexpr int kAscii85BadCharacter = -253;  // a character outside the alphabet
constexpr int kAscii85TooLong = -254;       // length above 65,536 (or negative)
constexpr int kAscii85NoRoom = -255;        // the output buffer is too small

// Encodes length bytes into out; returns the number of characters written
// (no terminating NUL) or a negative error.
int encode_ascii85(const u8 *data, s32 length, char *out, s32 out_size);

// Decodes length characters into out; returns the number of bytes written or
// a negative error (bytes of groups decoded before the error stay in out).
int decode_ascii85(const char *text, s32 length, u8 *out, s32 out_size);

#endif
