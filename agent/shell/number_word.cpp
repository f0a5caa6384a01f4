// Number words read whole: form, digits, overflow and range.
#include "number_word.h"

#include <limits>

namespace {

int DigitValue(char c, unsigned base)
{
    int digit = -1;
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
    return digit >= 0 && static_cast<unsigned>(digit) < base ? digit : -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

bool NumberWord::Within(s64 min, s64 max) const
{
    if (!valid)
        return false;
    if (!negative || magnitude == 0)
        return max >= 0 && magnitude <= static_cast<u64>(max) && (min <= 0 || magnitude >= static_cast<u64>(min));
    // -magnitude >= min, without forming a value below the signed range.
    if (min >= 0)
        return false;
    const u64 lowest = static_cast<u64>(-(min + 1)) + 1;
    if (magnitude > lowest)
        return false;
    // -magnitude <= max
    return max >= 0 || magnitude >= static_cast<u64>(-(max + 1)) + 1;
}

NumberWord ReadNumberWord(std::string_view text, NumberForm form)
{
    NumberWord word;
    size_t at = 0;
    if (form.blanks) {
        while (at < text.size() && IsBlank(text[at]))
            at++;
    }
    if (form.sign && at < text.size() && (text[at] == '+' || text[at] == '-')) {
        word.negative = text[at] == '-';
        at++;
    }
    unsigned base = 10;
    const bool hexPrefix = at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
    if (form.base == NumberForm::Base::Hexadecimal || (form.base == NumberForm::Base::Prefixed && hexPrefix)) {
        base = 16;
        // The prefix counts only with a digit after it ("0x" alone is the 0).
        if (hexPrefix && at + 2 < text.size() && DigitValue(text[at + 2], 16) >= 0)
            at += 2;
    }
    const size_t first = at;
    u64 value = 0;
    bool overflow = false;
    for (; at < text.size(); at++) {
        const int digit = DigitValue(text[at], base);
        if (digit < 0)
            break;
        if (value > (std::numeric_limits<u64>::max() - static_cast<u64>(digit)) / base)
            overflow = true;
        else
            value = value * base + static_cast<u64>(digit);
    }
    const bool digits = at > first;
    if (!form.lenient && (!digits || at != text.size()))
        return word;
    word.valid = !overflow;
    word.magnitude = overflow ? 0 : value;
    if (!digits)
        word.negative = false;
    return word;
}

bool ReadNumber(std::string_view text, NumberForm form, s64 min, s64 max, s64 *value)
{
    const NumberWord word = ReadNumberWord(text, form);
    if (!word.Within(min, max))
        return false;
    if (value)
        *value = word.negative ? static_cast<s64>(0 - word.magnitude) : static_cast<s64>(word.magnitude);
    return true;
}

bool ReadDecimal(std::string_view text, u64 max, u64 *value)
{
    const NumberWord word = ReadNumberWord(text, NumberForm::Digits());
    if (!word.AtMost(max))
        return false;
    if (value)
        *value = word.magnitude;
    return true;
}

bool ReadHexDigits(std::string_view text, u64 max, u64 *value)
{
    for (char c : text) {
        if (DigitValue(c, 16) < 0)
            return false;
    }
    const NumberWord word = ReadNumberWord(text, {NumberForm::Base::Hexadecimal});
    if (!word.AtMost(max))
        return false;
    if (value)
        *value = word.magnitude;
    return true;
}

u64 CheckedDecimal(std::string_view text)
{
    u64 value = 0;
    return ReadDecimal(text, ~u64{0}, &value) ? value : 0;
}

u64 CheckedHexDigits(std::string_view text)
{
    u64 value = 0;
    return ReadHexDigits(text, ~u64{0}, &value) ? value : 0;
}
