// The real console: the console API on the standard handles and the
// runtime's unbuffered key read and pending-key test.
#include <windows.h>

#include <atomic>

#include "orvu_windows.h"

namespace orvu::windows {

namespace {

class RealConsole final : public Console {
public:
    bool Present() override { return Input() != INVALID_HANDLE_VALUE && Output() != INVALID_HANDLE_VALUE && Input() && Output(); }
    bool IsConsole() override
    {
        DWORD mode = 0;
        return GetConsoleMode(Output(), &mode) != 0;
    }
    bool GetModes(u32 *input, u32 *output) override
    {
        DWORD in = 0, out = 0;
        const bool read = GetConsoleMode(Input(), &in) && GetConsoleMode(Output(), &out);
        *input = in;
        *output = out;
        return read;
    }
    void SetModes(u32 input, u32 output) override
    {
        SetConsoleMode(Input(), input);
        SetConsoleMode(Output(), output);
    }
    bool BufferInfo(u16 *rows, u16 *columns, u16 *attribute) override
    {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(Output(), &info))
            return false;
        *rows = (u16)info.dwSize.Y;
        *columns = (u16)info.dwSize.X;
        *attribute = info.wAttributes;
        return true;
    }
    void SetBufferSize(u16 rows, u16 columns) override
    {
        SetConsoleScreenBufferSize(Output(), COORD{(SHORT)columns, (SHORT)rows});
    }
    void SetWindow(u16 rows, u16 columns) override
    {
        SMALL_RECT window = {0, 0, (SHORT)(columns - 1), (SHORT)(rows - 1)};
        SetConsoleWindowInfo(Output(), TRUE, &window);
    }
    void SetAttribute(u16 attribute) override { SetConsoleTextAttribute(Output(), attribute); }
    void SetCursor(u16 row, u16 column) override
    {
        SetConsoleCursorPosition(Output(), COORD{(SHORT)column, (SHORT)row});
    }
    void ShowCursor(bool show) override
    {
        CONSOLE_CURSOR_INFO info;
        if (GetConsoleCursorInfo(Output(), &info)) {
            info.bVisible = show ? TRUE : FALSE;
            SetConsoleCursorInfo(Output(), &info);
        }
    }
    void Write(const char *text, u32 count) override
    {
        DWORD written = 0;
        if (!WriteConsoleA(Output(), text, count, &written, nullptr))
            WriteFile(Output(), text, count, &written, nullptr);
    }
    void Fill() override
    {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(Output(), &info))
            return;
        DWORD written = 0;
        const DWORD cells = (DWORD)info.dwSize.X * (DWORD)info.dwSize.Y;
        FillConsoleOutputCharacterA(Output(), ' ', cells, COORD{0, 0}, &written);
        FillConsoleOutputAttribute(Output(), info.wAttributes, cells, COORD{0, 0}, &written);
    }
    // Keys are taken from the console's input records (what the runtime's
    // unbuffered key read does on Windows; wine's runtime sees no keys of a
    // console on a terminal that way): a pending key is a key-down record,
    // other records are dropped.
    bool KeyPending() override
    {
        HANDLE input = Input();
        for (;;) {
            INPUT_RECORD record;
            DWORD count = 0;
            if (!PeekConsoleInputA(input, &record, 1, &count) || count == 0)
                return false;
            if (IsKey(record))
                return true;
            ReadConsoleInputA(input, &record, 1, &count);
        }
    }
    KeyRecord ReadKey() override
    {
        HANDLE input = Input();
        for (;;) {
            INPUT_RECORD record;
            DWORD count = 0;
            if (!ReadConsoleInputA(input, &record, 1, &count) || count == 0)
                return KeyRecord{27, 0};
            if (!IsKey(record))
                continue;
            const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
            if (key.wVirtualKeyCode == VK_ESCAPE)
                return KeyRecord{27, 0};
            if (key.uChar.AsciiChar)
                return KeyRecord{(u8)key.uChar.AsciiChar, 0};
            const u8 prefix = (key.dwControlKeyState & ENHANCED_KEY) ? 0xE0 : 0;
            return KeyRecord{prefix, (u8)key.wVirtualScanCode};
        }
    }

private:
    // A key press that gives a key (not a shift, control or alt key alone).
    static bool IsKey(const INPUT_RECORD &record)
    {
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            return false;
        const WORD code = record.Event.KeyEvent.wVirtualKeyCode;
        return code != VK_SHIFT && code != VK_CONTROL && code != VK_MENU && code != VK_CAPITAL;
    }
    static HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
    static HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }
};

RealConsole g_real;
std::atomic<Console *> g_installed{nullptr};

} // namespace

Console &CurrentConsole()
{
    Console *installed = g_installed.load();
    return installed ? *installed : g_real;
}

void SetConsole(Console *console)
{
    g_installed = console;
}

} // namespace orvu::windows
