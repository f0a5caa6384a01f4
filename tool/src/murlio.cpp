// The tool's small utilities: banner, messages, OTP token matchers, hex
// conversion and classifiers.
#include "murlio.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "orvu.h"
#include "tova_state.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

const char *const kOperatingSystems[] = {
    nullptr, "DOS", "32-bit EFI", "64-bit EFI", "Linux", "Windows(R) NT", "Windows(R)", "OS/2",
    "Windows(R) NT 4.0", "Windows(R) 2000", "Windows(R) XP", "Windows(R) XP 64-Bit Edition",
};

constexpr u32 kMessageBufferSize = 1500;

const char kConfidentialityLine[] = "This software is provided for validation and diagnostics only.";

// Formats into a message buffer from the access layer's allocator and shows
// it in a box (with the given buttons) or prints it.
void ShowMessage(u32 buttons, const char *plain_format, const char *format, va_list arguments)
{
    char *text = static_cast<char *>(ZelAllocateMemory(kMessageBufferSize));
    if (!text)
        return;
    vsnprintf(text, kMessageBufferSize, format, arguments);
    if (Global_GuiEnabledFlag == 1)
        OrvuMessageBox(text, 0, buttons);
    else
        printf(plain_format, text);
    ZelFreeMemory(text);
}

// A hexadecimal text with at most `digits` digits after an optional 0x.
u8 IsHexValueOfWidth(const char *text, size_t digits)
{
    if (!MurlIsHexString(text))
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    return strlen(text) <= digits ? 1 : 0;
}

} // namespace

const char *MurlOperatingSystemName(u32 os_number)
{
    if (os_number >= 1 && os_number < sizeof(kOperatingSystems) / sizeof(kOperatingSystems[0]))
        return kOperatingSystems[os_number];
    return "Unknown Operating System";
}

void MurlPrintToolVersion(const char *sdk, const char *title, const char *notice, u32 major, u32 minor, u32 build,
                          u32 fix)
{
    printf("\nUsing: %s\n", sdk);
    printf("%s v%d.%.2d.%.2d.%.2d \n", title, major, minor, build, fix);
    printf("%s\n%s\n", notice, kConfidentialityLine);
    if (ZelIsDriverlessMode())
        printf("\nDriverless Mode\n");
    fflush(stdout);
}

void MurlPrintTargetOsError(const char *title, u32 os_number)
{
    printf("\nThis version of %s cannot run at the same time as %s.\n", title, MurlOperatingSystemName(os_number));
    fflush(stdout);
}

void MurlPrintErrorMessage(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ShowMessage(1, " %s\n", format, arguments);
    va_end(arguments);
}

void MurlPrintMessage(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ShowMessage(0, "%s", format, arguments);
    va_end(arguments);
}

u8 MurlParseOtpString(const char *keyword, const char **cursor, u32 *left)
{
    const u8 length = static_cast<u8>(strlen(keyword));
    while (*left > 0 && (**cursor == ' ' || **cursor == '\t')) {
        (*cursor)++;
        (*left)--;
    }
    if (*left < length || strncmp(*cursor, keyword, length) != 0)
        return 0;
    *cursor += length;
    return 1;
}

u8 MurlParseOtpCharsSet(const char *set, const char **cursor)
{
    const u8 length = static_cast<u8>(strlen(set));
    const char c = **cursor;
    for (u8 i = 0; i < length;) {
        if (i + 3 < length && set[i + 1] == '\\' && set[i + 2] == '-') {
            if (c >= set[i] && c <= set[i + 3]) {
                (*cursor)++;
                return 1;
            }
            i += 4;
            continue;
        }
        if (c == set[i]) {
            (*cursor)++;
            return 1;
        }
        i++;
    }
    return 0;
}

u64 MurlConvertHexStringToHexNumber64(const char *first, const char *last)
{
    constexpr u64 kStop = 1ull << 60;
    u64 value = 0;
    if (last < first)
        return 0;
    for (const char *p = first; p <= last && value < kStop; p++) {
        const char c = *p;
        u64 digit;
        if (c < 'A')
            digit = static_cast<u64>(c - '0');
        else if (c <= 'F')
            digit = static_cast<u64>(c - 55);
        else
            digit = static_cast<u64>(c - 87);
        value = value * 16 + digit;
    }
    return value;
}

char MurlCharToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char MurlCharToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

u8 MurlIsDigit(char c)
{
    return (c >= '0' && c <= '9') ? 1 : 0;
}

u8 MurlIsDecimalNumber(char c)
{
    return MurlIsDigit(c);
}

u8 MurlIsHexDigit(char c)
{
    return (MurlIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) ? 1 : 0;
}

u8 MurlIsHexString(const char *text)
{
    if (!text || !*text)
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    for (; *text; text++) {
        if (!MurlIsHexDigit(*text))
            return 0;
    }
    return 1;
}

u8 MurlIsUintString(const char *text)
{
    if (!text || !*text)
        return 0;
    for (; *text; text++) {
        if (!MurlIsDigit(*text))
            return 0;
    }
    return 1;
}

u8 MurlIs32bitHexValue(const char *text)
{
    return IsHexValueOfWidth(text, 8);
}

u8 MurlIs16bitHexValue(const char *text)
{
    return IsHexValueOfWidth(text, 4);
}

u8 MurlIs8bitHexValue(const char *text)
{
    return IsHexValueOfWidth(text, 2);
}
