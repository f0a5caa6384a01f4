// Ascii85 codec: four bytes as five base-85 digits "!" to "u".
#include "ascii85.h"

namespace {

constexpr u32 kGroupBytes = 4;
constexpr u32 kGroupChars = 5;
constexpr char kFirstDigit = '!';
constexpr char kLastDigit = 'u';

} // namespace

int encode_ascii85(const u8 *data, s32 length, char *out, s32 out_size)
{
    if (length < 0 || length > kAscii85MaxLength) {
        return kAscii85TooLong;
    }
    if (out == nullptr || out_size < (length + 3) / 4 * 5 || (length > 0 && data == nullptr)) {
        return kAscii85NoRoom;
    }

    int written = 0;
    for (s32 pos = 0; pos < length; pos += kGroupBytes) {
        u32 count = static_cast<u32>(length - pos) < kGroupBytes ? static_cast<u32>(length - pos) : kGroupBytes;
        u32 value = 0;
        for (u32 i = 0; i < kGroupBytes; ++i) {
            value = (value << 8) | (i < count ? data[pos + i] : 0u);
        }
        if (count == kGroupBytes && value == 0) {
            out[written++] = 'z';
            continue;
        }
        char digits[kGroupChars];
        for (int i = kGroupChars - 1; i >= 0; --i) {
            digits[i] = static_cast<char>(kFirstDigit + value % 85);
            value /= 85;
        }
        for (u32 i = 0; i < count + 1; ++i) {
            out[written++] = digits[i];
        }
    }
    return written;
}

int decode_ascii85(const char *text, s32 length, u8 *out, s32 out_size)
{
    if (length < 0 || length > kAscii85MaxLength) {
        return kAscii85TooLong;
    }
    if (out_size < (length + 4) / 5 * 4 || (length > 0 && (text == nullptr || out == nullptr))) {
        return kAscii85NoRoom;
    }

    int written = 0;
    s32 pos = 0;
    while (pos < length) {
        if (text[pos] == 'z') {
            if (out_size - written < static_cast<s32>(kGroupBytes)) {
                return kAscii85NoRoom;
            }
            for (u32 i = 0; i < kGroupBytes; ++i) {
                out[written++] = 0;
            }
            ++pos;
            continue;
        }
        u32 count = static_cast<u32>(length - pos) < kGroupChars ? static_cast<u32>(length - pos) : kGroupChars;
        u64 value = 0;
        for (u32 i = 0; i < kGroupChars; ++i) {
            char c = kLastDigit;
            if (i < count) {
                c = text[pos + i];
                if (c < kFirstDigit || c > kLastDigit) {
                    return kAscii85BadCharacter;
                }
            }
            value = value * 85 + static_cast<u64>(c - kFirstDigit);
        }
        // A final single character stands for no byte, whatever its padded
        // value would be.
        if (count == 1) {
            break;
        }
        if (value > 0xFFFFFFFFull) {
            return kAscii85OverflowValue;
        }
        u32 bytes = count - 1;
        if (out_size - written < static_cast<s32>(bytes)) {
            return kAscii85NoRoom;
        }
        for (u32 i = 0; i < bytes; ++i) {
            out[written++] = static_cast<u8>(value >> (24 - 8 * i));
        }
        pos += count;
    }
    return written;
}
