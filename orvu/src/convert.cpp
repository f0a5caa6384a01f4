// Number and string conversions: 64-bit values as text, texts back to
// numbers, binary digits, bit fields, ascii-hex buffers and file-name pieces.
#include <string.h>

#include "orvu_cmdparse.h"
#include "orvu_convert.h"
#include "orvu_os.h"
#include "zel_os.h"

namespace {

char g_binary_text[40];

bool IsHexDigit(u8 c)
{
    return _OrvuIsHexNumber((char)c);
}

u32 FieldMask(u8 start, u8 count)
{
    u32 mask = 0;
    for (u32 bit = start; bit < (u32)start + count; bit++)
        mask |= 1u << (bit % 32);
    return mask;
}

} // namespace

char *_OrvuU64ToHexString(char *buffer, u64 value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 15; i >= 0; i--) {
        buffer[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    buffer[16] = '\0';
    return buffer;
}

char *_OrvuStrRev(char *text, u32 size)
{
    if (!text)
        return text;
    size_t length = strnlen(text, size);
    for (size_t i = 0; i < length / 2; i++) {
        const char c = text[i];
        text[i] = text[length - 1 - i];
        text[length - 1 - i] = c;
    }
    return text;
}

char *_OrvuU64ToDecimalString(char *buffer, u64 value, u32 group)
{
    char digits[40];
    u32 length = 0;
    do {
        digits[length++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    digits[length] = '\0';
    _OrvuStrRev(digits, sizeof(digits));
    if (group & 0xFF)
        return OrvuFormatVeryLargeNumber(buffer, digits);
    memcpy(buffer, digits, length + 1);
    return buffer;
}

char *OrvuU64ToXXString(char *buffer, u64 value, u32 decimal, u32 group)
{
    if (decimal & 0xFF)
        return _OrvuU64ToDecimalString(buffer, value, group);
    return _OrvuU64ToHexString(buffer, value);
}

char *OrvuU64ToDecimalString(char *buffer, u64 value)
{
    return OrvuU64ToXXString(buffer, value, 1, 1);
}

char *OrvuU64ToHexString(char *buffer, u64 value)
{
    return OrvuU64ToXXString(buffer, value, 0, 0);
}

char *OrvuFormatVeryLargeNumber(char *destination, const char *digits)
{
    const size_t length = strlen(digits);
    if (length <= 3) {
        memmove(destination, digits, length + 1);
        return destination;
    }
    const size_t total = length + (length - 1) / 3;
    destination[total] = '\0';
    size_t out = total;
    size_t written = 0;
    for (size_t in = length; in-- > 0;) {
        destination[--out] = digits[in];
        if (++written % 3 == 0 && in > 0)
            destination[--out] = ',';
    }
    return destination;
}

u64 OrvuDecimalStringToU64(const char *text)
{
    if (!text)
        return 0;
    u64 value = 0, weight = 1;
    for (size_t i = strlen(text); i-- > 0;) {
        value += (u64)(s64)(text[i] - '0') * weight;
        weight *= 10;
    }
    return value;
}

u32 OrvuBinaryStringToNumber(const char *text)
{
    if (!text)
        return 0;
    u32 value = 0;
    const size_t length = strlen(text);
    for (size_t position = 0; position < length && position < 32; position++) {
        if (text[length - 1 - position] == '1')
            value |= 1u << position;
    }
    return value;
}

char *OrvuHexToBinary(u32 value, u32 digits, u32 grouped)
{
    memset(g_binary_text, 0, sizeof(g_binary_text));
    const u32 bits = 4 * (digits < 8 ? digits : 8);
    u32 out = 0;
    for (u32 bit = bits; bit-- > 0;) {
        g_binary_text[out++] = (value >> bit) & 1 ? '1' : '0';
        if ((grouped & 0xFF) == 1 && bit % 4 == 0 && bit != 0)
            g_binary_text[out++] = ' ';
    }
    return g_binary_text;
}

char *OrvuHexAsciiToBinary(const char *text, u32 grouped)
{
    if (!text)
        return nullptr;
    return OrvuHexToBinary((u32)_OrvuAsciiToHex(text), (u32)strlen(text), grouped);
}

u8 OrvuGetMinWidth(u8 bits)
{
    return (u8)((bits + 3u) / 4u);
}

u32 OrvuExtractBits(u32 value, u8 start, u8 count)
{
    if (count == 0)
        return value;
    return (value & FieldMask(start, count)) >> (start % 32);
}

u32 OrvuInsertBits(u32 old_value, u32 new_value, u8 start, u8 count)
{
    if (count == 0)
        return new_value;
    return (old_value & ~FieldMask(start, count)) | (new_value << (start % 32));
}

u8 _OrvuIsBinBuf(const u8 *buffer, const u32 *length)
{
    if (!buffer || !length || *length == 0)
        return 0;
    bool comment = false;
    for (u32 i = 0; i < *length; i++) {
        const u8 c = buffer[i];
        if (comment) {
            if (c == '\n')
                comment = false;
            else if (!((c >= 32 && c <= 126) || c == '\r'))
                return 1;
            continue;
        }
        if (c == ';')
            comment = true;
        else if (!(IsHexDigit(c) || c == ' ' || c == '\r' || c == '\n'))
            return 1;
    }
    return comment ? 1 : 0;
}

void OrvuAsciiHexBufToBinBuf(u8 *buffer, u32 *length)
{
    if (!buffer || !length || *length == 0 || _OrvuIsBinBuf(buffer, length))
        return;
    u32 words = 0;
    u32 i = 0;
    while (i < *length) {
        const u8 c = buffer[i];
        if (c == ';') {
            while (i < *length && buffer[i] != '\n')
                i++;
            i++;
            continue;
        }
        if (!IsHexDigit(c)) {
            i++;
            continue;
        }
        char word_text[5] = {};
        const u32 take = *length - i < 4 ? *length - i : 4;
        memcpy(word_text, buffer + i, take);
        const u16 word = (u16)_OrvuAsciiToHexLen(word_text, 4);
        // Each word is written behind what has been read: 2 bytes stored per
        // at least 4 characters read. A text shorter than one word keeps
        // within the buffer: only the bytes that fit are stored.
        const u32 room = *length - 2 * words;
        memcpy(buffer + 2 * words, &word, room < sizeof(word) ? room : sizeof(word));
        words++;
        i += 4;
    }
    *length = 2 * words < *length ? 2 * words : *length;
}

u32 OrvuExtractFilename(const char *name, char *destination)
{
    if (!name || !destination)
        return 0;
    const char *dot = strchr(name, '.');
    const size_t length = dot ? (size_t)(dot - name) : strlen(name);
    memmove(destination, name, length);
    destination[length] = '\0';
    return 0;
}

u32 OrvuExtractFilenameFromPath(const char *path, char *destination)
{
    if (!path || !destination)
        return 1;
    const char *base = strrchr(path, '/');
    if (!base)
        base = strrchr(path, '\\');
    base = base ? base + 1 : path;
    const char *dot = strrchr(base, '.');
    if (!dot)
        return 1;
    const size_t length = (size_t)(dot - base);
    memmove(destination, base, length);
    destination[length] = '\0';
    return 0;
}

u32 OrvuExtractExtension(const char *path, char *destination)
{
    if (!destination)
        return 0;
    destination[0] = '\0';
    if (!path)
        return 0;
    const char *dot = strrchr(path, '.');
    if (dot)
        memmove(destination, dot + 1, strlen(dot + 1) + 1);
    return 0;
}

u32 OrvuConvertToUppercase(char *text)
{
    OrvuStrUpper(text);
    return 0;
}
