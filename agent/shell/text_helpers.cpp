// Text and number helpers shared across the agent.
#include "text_helpers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console_channel.h"
#include "orvu_convert.h"
#include "orvu_screen.h"
#include "orvu_terminal.h"

namespace {

// The last row of the console screen.
constexpr u8 kLastRow = 49;

// The row a line end scrolls on: the console's last row, or the terminal's
// on a terminal shorter than the console's 50 rows (a cursor placed below
// the terminal's last row lands on that row without scrolling, and the next
// line would write over the one there).
u8 ScrollRow()
{
    u16 rows = 0;
    u16 columns = 0;
    if (OrvuGetTerminalSize(&rows, &columns) == ORVU_SUCCESS && rows > 0 && rows <= kLastRow)
        return static_cast<u8>(rows - 1);
    return kLastRow;
}

} // namespace

char *vexanumtoa(u64 value, char *text, int radix)
{
    char formatted[kNumberTextSize];
    if (radix == 10) {
        OrvuU64ToDecimalString(formatted, value); // grouped with commas
    } else if (radix == 16) {
        OrvuU64ToHexString(formatted, value); // 16 digits with leading zeros
    } else {
        std::snprintf(formatted, sizeof(formatted), "bad_radix");
    }
    const char *start = formatted;
    while (*start == '0') {
        ++start;
    }
    size_t length = 0;
    for (; *start != '\0'; ++start) {
        if (*start != ',') {
            text[length++] = *start;
        }
    }
    if (length == 0) {
        text[length++] = '0';
    }
    text[length] = '\0';
    return text;
}

int padnum(char *text, int width)
{
    if (width > kNumberTextSize - 1) {
        width = kNumberTextSize - 1;
    }
    int length = static_cast<int>(std::strlen(text));
    int zeros = width - length;
    if (zeros < 1) {
        return 0;
    }
    std::memmove(text + zeros, text, static_cast<size_t>(length) + 1);
    std::memset(text, '0', static_cast<size_t>(zeros));
    return zeros;
}

STATUS_CODE CrLf()
{
    u8 row = 0;
    u8 column = 0;
    OrvuGetCursorPosition(&row, &column);
    const u8 lastRow = ScrollRow();
    if (row + 1 > lastRow) {
        row = lastRow;
#ifdef _WIN32
        // The console scrolls its 50-row buffer at a line end on its last
        // row, written through the console library (the console shows
        // terminal sequences on standard output as text).
        OrvuSetCursorPosition(row, 0);
        OrvuPrintText("%s", "\r\n");
#else
        // The terminal scrolls: the line end is written on its own last row
        // (the console's last row, or below it on a terminal taller than
        // the console's 50 rows, where a line end on row 50 would not scroll).
        std::fputs("\033[999;1H\r\n", stdout);
        std::fflush(stdout);
#endif
    } else {
        ++row;
    }
    return OrvuSetCursorPosition(row, 0);
}

u32 Extract_Bits(u16 width, u16 low, u32 value)
{
    if (low >= 32) {
        return 0;
    }
    u64 mask = (width >= 64) ? ~0ull : ((1ull << width) - 1);
    return static_cast<u32>((static_cast<u64>(value) >> low) & mask);
}

u32 SignExt(u32 value, u8 bit)
{
    if (bit > 31 || (value & (1u << bit)) == 0) {
        return value;
    }
    return value | (~0u << bit);
}

std::string CenterString(const std::string &text, u16 width)
{
    if (text.size() >= width) {
        return text;
    }
    size_t missing = width - text.size();
    size_t before = missing / 2;
    return std::string(before, ' ') + text + std::string(missing - before, ' ');
}

int stringEndsWith(const std::string &text, const std::string &suffix)
{
    if (suffix.size() > text.size()) {
        return 0;
    }
    return text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0 ? 1 : 0;
}

// (Declared with the console channel; the Windows build, which has no
// console channel of its own, writes its plain lines through it too.)
void ConsoleWritePlain(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r') {
            // A carriage return ends a line too: off a terminal nothing would
            // write over the text before it.
            plain.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') i++;
        } else if (text[i] != '\0') {
            plain.push_back(text[i]);
        }
    }
    std::fwrite(plain.data(), 1, plain.size(), stdout);
    std::fflush(stdout);
}
