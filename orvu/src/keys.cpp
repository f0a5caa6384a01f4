// Raw key reading: the bytes the terminal sends are queued and decoded one key
// at a time, so every key of one read reaches the program (pasted text and
// keys typed ahead are not lost), and an escape sequence split over two reads
// is put together again.
#include <string.h>

#include "library_state.h"
#include "orvu_os.h"
#include "zel_os.h"

namespace {

constexpr u32 kQueueSize = 256;
// How long the rest of an escape sequence may take to arrive.
constexpr u32 kSequenceWaitMs = 30;
// Longest escape sequence kept together; longer ones are dropped as one key.
constexpr u32 kLongestSequence = 16;

u8 g_queue[kQueueSize];
u32 g_count;
bool g_closed;

bool IsParameterByte(u8 c)
{
    return c >= 0x30 && c <= 0x3F;
}

bool IsIntermediateByte(u8 c)
{
    return c >= 0x20 && c <= 0x2F;
}

bool IsFinalByte(u8 c)
{
    return c >= 0x40 && c <= 0x7E;
}

// Bytes used by the first key of the bytes; complete is false when more
// bytes could still belong to it.
u32 KeyLength(const u8 *b, u32 n, bool *complete)
{
    *complete = true;
    if (n == 0)
        return 0;
    if (b[0] != ORVU_KEY_ESCAPE)
        return 1;
    if (n == 1) {
        *complete = false;
        return 1;
    }
    if (b[1] == ORVU_KEY_ESCAPE || b[1] < 0x20 || b[1] == 0x7F)
        return 1; // an Escape key followed by another key (Escape, Enter, Tab, ...)
    if (b[1] == 'O') {
        if (n >= 3)
            return 3;
        *complete = false;
        return 2;
    }
    if (b[1] != '[')
        return 2; // an Alt chord
    if (n >= 3 && b[2] == '[') {
        if (n >= 4)
            return 4;
        *complete = false;
        return 3;
    }
    u32 i = 2;
    while (i < n && IsParameterByte(b[i]))
        i++;
    while (i < n && IsIntermediateByte(b[i]))
        i++;
    if (i < n)
        return IsFinalByte(b[i]) ? i + 1 : i;
    if (n >= kLongestSequence)
        return n;
    *complete = false;
    return n;
}

// The key of a "~" sequence by its number.
u8 TildeKey(u32 number)
{
    switch (number) {
    case 1:
        return ORVU_KEY_HOME;
    case 2:
        return ORVU_KEY_INSERT;
    case 4:
        return ORVU_KEY_END;
    case 5:
        return ORVU_KEY_PAGE_UP;
    case 6:
        return ORVU_KEY_PAGE_DOWN;
    case 11:
    case 12:
    case 13:
    case 14:
        return (u8)(ORVU_KEY_F1 + (number - 11));
    case 15:
        return ORVU_KEY_F5;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return (u8)(ORVU_KEY_F6 + (number - 17));
    case 23:
        return ORVU_KEY_F11;
    case 24:
        return ORVU_KEY_F12;
    default:
        return ORVU_KEY_ESCAPE;
    }
}

u8 CursorKey(u8 letter)
{
    switch (letter) {
    case 'A':
        return ORVU_KEY_UP;
    case 'B':
        return ORVU_KEY_DOWN;
    case 'C':
        return ORVU_KEY_RIGHT;
    case 'D':
        return ORVU_KEY_LEFT;
    case 'H':
        return ORVU_KEY_HOME;
    case 'F':
        return ORVU_KEY_END;
    default:
        return ORVU_KEY_ESCAPE;
    }
}

KeyStroke Decode(const u8 *b, u32 length)
{
    KeyStroke key = {0, 0};
    if (length == 0)
        return key;
    if (b[0] != ORVU_KEY_ESCAPE) {
        key.Code = b[0] == 127 ? ORVU_KEY_BACKSPACE : b[0];
        key.Ascii = 1;
        return key;
    }
    key.Code = ORVU_KEY_ESCAPE;
    if (length < 3)
        return key; // Escape alone, an Alt chord or a cut sequence
    if (b[1] == 'O') {
        switch (b[2]) {
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            key.Code = (u8)(ORVU_KEY_F1 + (b[2] - 'P'));
            break;
        default:
            key.Code = CursorKey(b[2]);
            break;
        }
        return key;
    }
    if (b[1] != '[')
        return key;
    if (b[2] == '[') {
        if (length == 4 && b[3] >= 'A' && b[3] <= 'E')
            key.Code = (u8)(ORVU_KEY_F1 + (b[3] - 'A'));
        return key;
    }
    const u8 final_byte = b[length - 1];
    if (!IsFinalByte(final_byte))
        return key;
    // The plain number between "ESC [" and the final byte: modified keys
    // ("1;5~") have none and stay unrecognised.
    u32 number = 0;
    bool plain = length > 3;
    for (u32 i = 2; i < length - 1 && plain; i++) {
        plain = b[i] >= '0' && b[i] <= '9' && number <= 99;
        number = number * 10 + (u32)(b[i] - '0');
    }
#if defined(_WIN32)
    if (final_byte == '^') {
        // An extended key of the console by its scan code (the Windows back
        // end's form for the keys without a sequence of their own).
        if (plain && number <= 0xFF)
            key.Code = (u8)number;
        return key;
    }
#endif
    if (final_byte == '~') {
        if (plain)
            key.Code = TildeKey(number);
        return key;
    }
    if (length == 3)
        key.Code = CursorKey(final_byte);
    return key;
}

// Reads what the terminal has, after waiting up to wait_ms for it when asked.
void ReadMore(u32 wait_ms)
{
    if (g_count >= kQueueSize)
        return;
    const ORVU_TERMINAL &terminal = orvu::Terminal();
    if (wait_ms) {
        s32 ready = 1;
        if (terminal.WaitForInput)
            ready = terminal.WaitForInput(terminal.Context, wait_ms);
        else
            ZelDelayMilliseconds(wait_ms);
        if (ready < 0) {
            g_closed = true;
            return;
        }
        if (ready == 0)
            return;
    }
    if (!terminal.Read)
        return;
    const s32 count = terminal.Read(terminal.Context, g_queue + g_count, kQueueSize - g_count);
    if (count < 0) {
        g_closed = true;
        return;
    }
    if (count > 0)
        g_closed = false;
    g_count += (u32)count;
}

// Takes the first queued key; false when nothing is queued.
bool TakeKey(KeyStroke *out)
{
    if (g_count == 0)
        return false;
    bool complete = false;
    u32 length = KeyLength(g_queue, g_count, &complete);
    // The rest of a sequence may come in the next reads; it stops waiting
    // once nothing more arrives in time.
    while (!complete) {
        const u32 before = g_count;
        ReadMore(kSequenceWaitMs);
        if (g_count == before)
            break;
        length = KeyLength(g_queue, g_count, &complete);
    }
    const KeyStroke key = Decode(g_queue, length);
    memmove(g_queue, g_queue + length, g_count - length);
    g_count -= length;
    if (out)
        *out = key;
    return true;
}

void NoKey(KeyStroke *out)
{
    if (out)
        out->Code = out->Ascii = 0;
}

} // namespace

namespace orvu {

void ResetKeyInput()
{
    g_count = 0;
    g_closed = false;
}

bool InputClosed()
{
    return g_closed && g_count == 0;
}

} // namespace orvu

u32 _OrvuDecodeKeyStroke(const u8 *bytes, u32 count, KeyStroke *key)
{
    if (!bytes || count == 0) {
        NoKey(key);
        return 0;
    }
    bool complete = false;
    const u32 length = KeyLength(bytes, count, &complete);
    if (key)
        *key = Decode(bytes, length);
    return length;
}

STATUS_CODE _OrvuGetPendingKeyStroke(KeyStroke *key)
{
    if (!orvu::IsTerminal()) {
        NoKey(key);
        return ORVU_NO_KEYSTROKE;
    }
    orvu::FlushOutput();
    if (g_count == 0)
        ReadMore(0);
    if (TakeKey(key))
        return ORVU_SUCCESS;
    NoKey(key);
    return ORVU_NO_KEYSTROKE;
}

STATUS_CODE _OrvuWaitForKeyPress(KeyStroke *key)
{
    NoKey(key);
    if (!orvu::IsTerminal())
        return ORVU_SUCCESS;
    orvu::FlushOutput();
    for (;;) {
        if (g_count == 0)
            ReadMore(0);
        if (TakeKey(key))
            return ORVU_SUCCESS;
        if (g_closed)
            return ORVU_SUCCESS; // the input has closed: no key will come
        ReadMore(10);
    }
}

u8 OrvuIsKeyboardAvailable(void)
{
    if (Global_ReadingKeystrokeFile)
        return 1;
    return orvu::IsTerminal() && !orvu::InputClosed() ? 1 : 0;
}
