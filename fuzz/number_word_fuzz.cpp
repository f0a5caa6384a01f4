// Fuzzing harness of the agent's number-word reader: the first byte picks the
// form (base, sign, blanks, lenient) and the range, the rest is the word. A
// reading of decimal or hexadecimal digits is checked against a reference in
// 128-bit arithmetic, and the range checks against the value compared whole.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "number_word.h"

namespace {

using Wide = __int128;

int Digit(char c, unsigned base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// The reading of a strict word made only of digits (no sign, no blanks, no
// prefix): valid, and the value, when it fits 64 bits.
bool Reference(std::string_view text, unsigned base, unsigned __int128 *value)
{
    if (text.empty())
        return false;
    unsigned __int128 v = 0;
    for (char c : text) {
        const int d = Digit(c, base);
        if (d < 0)
            return false;
        v = v * base + static_cast<unsigned>(d);
        if (v > UINT64_MAX)
            v = static_cast<unsigned __int128>(UINT64_MAX) + 1;  // stays past the range
    }
    *value = v;
    return true;
}

const s64 kBounds[] = {0, 1, -1, 255, -128, 65535, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t pick = data[0];
    const uint8_t range = data[1];
    const std::string_view text(reinterpret_cast<const char *>(data + 2), size - 2);

    NumberForm form;
    form.base = static_cast<NumberForm::Base>(pick % 3);
    form.sign = (pick & 0x04) != 0;
    form.blanks = (pick & 0x08) != 0;
    form.lenient = (pick & 0x10) != 0;
    const NumberWord word = ReadNumberWord(text, form);

    // Plain digits in a strict form: the reading equals the reference.
    if (!form.sign && !form.blanks && !form.lenient && form.base != NumberForm::Base::Prefixed &&
        text.find_first_of("xX") == std::string_view::npos) {
        unsigned __int128 value = 0;
        const unsigned base = form.base == NumberForm::Base::Decimal ? 10 : 16;
        const bool digits = Reference(text, base, &value);
        const bool fits = digits && value <= UINT64_MAX;
        if (word.valid != fits || (fits && word.magnitude != static_cast<u64>(value)) || word.negative)
            abort();
    }

    // Range checks: Within agrees with the comparison of the whole value.
    const s64 a = kBounds[range % 10], b = kBounds[(range / 10) % 10];
    const s64 min = a < b ? a : b, max = a < b ? b : a;
    if (word.valid) {
        const Wide value = word.negative ? -static_cast<Wide>(word.magnitude) : static_cast<Wide>(word.magnitude);
        const bool inside = value >= min && value <= max;
        if (word.Within(min, max) != inside)
            abort();
        s64 read = 0;
        if (ReadNumber(text, form, min, max, &read) != inside || (inside && static_cast<Wide>(read) != value))
            abort();
    } else if (word.Within(min, max)) {
        abort();
    }
    return 0;
}
