// Small text and number helpers of the agent: radix conversion, zero padding,
// bit fields, sign extension, centring and suffix tests.
#ifndef AGENT_SHELL_TEXT_HELPERS_H
#define AGENT_SHELL_TEXT_HELPERS_H

#include <string>

#include "zel_types.h"

// Size of the buffers vexanumtoa and padnum work in.
constexpr int kNumberTextSize = 64;

// Writes value as plain digits (radix 10 or 16, upper-case, no leading zeros,
// no grouping) into text, which holds at least 63 bytes; any other radix gives
// "bad_radix". Returns text.
char *vexanumtoa(u64 value, char *text, int radix);

// Puts zeros in front of the number text in a 64-byte buffer until it is
// width characters long; returns the number of zeros put in front.
int padnum(char *text, int width);

// Moves the console cursor to the start of the next line; on the last row
// (49) the terminal scrolls instead. The cursor move's status.
STATUS_CODE CrLf();

// The field of width bits starting at bit low, right-aligned.
u32 Extract_Bits(u16 width, u16 low, u32 value);

// Sets every bit from position bit upward when that bit is set.
u32 SignExt(u32 value, u8 bit);

// The text with blanks on both sides to make it width characters long.
std::string CenterString(const std::string &text, u16 width);

// 1 when text ends with suffix, else 0.
int stringEndsWith(const std::string &text, const std::string &suffix);

#endif
