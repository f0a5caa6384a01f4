// Number words: the one reader of the numbers that command words carry
// (lanes, counts, times, register values). A word is read in the form its
// command takes (decimal, hexadecimal, or hexadecimal after "0x"; a sign;
// leading blanks; whether reading may stop at the first other character),
// any number of leading zeros, and its whole value: a value past 64 bits is
// refused, never wrapped, and ranges are checked on the value as written.
#ifndef AGENT_SHELL_NUMBER_WORD_H
#define AGENT_SHELL_NUMBER_WORD_H

#include <string_view>

#include "zel_types.h"

struct NumberForm {
    enum class Base {
        Decimal,
        Hexadecimal,  // an "0x" or "0X" may lead the digits
        Prefixed,     // hexadecimal after "0x" or "0X", else decimal
    };
    Base base = Base::Decimal;
    bool sign = false;     // a '+' or '-' may lead
    bool blanks = false;   // white space may lead
    bool lenient = false;  // reading stops at the first other character; no digits read as 0

    // Decimal digits and nothing else.
    static constexpr NumberForm Digits() { return {}; }
    // The form the C library's strtol reads with base 10, without its
    // silent saturation: blanks, a sign, digits up to the first other
    // character (none: 0).
    static constexpr NumberForm Lenient() { return {Base::Decimal, true, true, true}; }
};

struct NumberWord {
    bool valid = false;  // the form holds and the value fits 64 bits
    bool negative = false;
    u64 magnitude = 0;

    // Valid, and its value is within [min, max].
    bool Within(s64 min, s64 max) const;
    bool AtMost(u64 max) const { return valid && (!negative || magnitude == 0) && magnitude <= max; }
};

NumberWord ReadNumberWord(std::string_view text, NumberForm form = NumberForm::Digits());

// The value of a word in the form, when it lies within [min, max].
bool ReadNumber(std::string_view text, NumberForm form, s64 min, s64 max, s64 *value);
// The value of a word of decimal digits only, when it is at most max.
bool ReadDecimal(std::string_view text, u64 max, u64 *value = nullptr);
// The value of a word of hexadecimal digits only (no "0x", no sign), when it
// is at most max.
bool ReadHexDigits(std::string_view text, u64 max, u64 *value = nullptr);
// The value of a word whose check has already held it to decimal digits
// (hexadecimal digits) within 64 bits; any other word gives 0.
u64 CheckedDecimal(std::string_view text);
u64 CheckedHexDigits(std::string_view text);

#endif
