// The Windows terminal back end: the library's output (text and the few
// control sequences it sends for the cursor, colours, line drawing and
// clearing) turned into console calls, the console's key records turned into
// the key bytes the library decodes, the console modes, and the Ctrl-Break
// handler on the interrupt, abort and break signals.
#include <windows.h>

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "library_state.h"
#include "orvu_scheme.h"
#include "orvu_windows.h"

namespace {

using orvu::windows::CurrentConsole;
using orvu::windows::KeyRecord;

constexpr u32 kLineInput = 0x0002, kEchoInput = 0x0004, kWrapAtEol = 0x0002;

u32 g_saved_input = 0, g_saved_output = 0;
bool g_saved_valid = false;
u16 g_attribute = 0x07;
bool g_line_drawing = false;

// The pending bytes of a key that became a sequence.
std::string g_pending_keys;

// Console colour nibbles of the terminal's colour digits (0 black, 1 red,
// 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white).
const u8 kConsoleColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The line-drawing letters the library sends, as the console's code page
// draws them.
char LineCharacter(char letter)
{
    switch (letter) {
    case 'j': return (char)0xD9;
    case 'k': return (char)0xBF;
    case 'l': return (char)0xDA;
    case 'm': return (char)0xC0;
    case 'q': return (char)0xC4;
    case 'x': return (char)0xB3;
    case 'n': return (char)0xC5;
    case 't': return (char)0xC3;
    case 'u': return (char)0xB4;
    case 'v': return (char)0xC1;
    case 'w': return (char)0xC2;
    case 'a': return (char)0xB1;
    default: return letter;
    }
}

// Applies one "ESC [ parameters letter" sequence.
void ApplyControl(const std::string &parameters, char letter)
{
    orvu::windows::Console &console = CurrentConsole();
    std::vector<int> values;
    int value = -1;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            values.push_back(value < 0 ? 0 : value);
            value = -1;
        }
    }
    values.push_back(value < 0 ? 0 : value);
    if (letter == 'H' || letter == 'f') {
        const int row = values.size() > 0 && values[0] > 0 ? values[0] - 1 : 0;
        const int column = values.size() > 1 && values[1] > 0 ? values[1] - 1 : 0;
        console.SetCursor((u16)row, (u16)column);
    } else if (letter == 'J') {
        console.Fill();
        console.SetCursor(0, 0);
    } else if (letter == 'm') {
        for (int v : values) {
            if (v == 0)
                g_attribute = 0x07;
            else if (v == 1)
                g_attribute |= 0x08;
            else if (v >= 30 && v <= 37)
                g_attribute = (u16)((g_attribute & 0xF8) | kConsoleColor[v - 30]);
            else if (v >= 90 && v <= 97)
                g_attribute = (u16)((g_attribute & 0xF0) | 0x08 | kConsoleColor[v - 90]);
            else if (v >= 40 && v <= 47)
                g_attribute = (u16)((g_attribute & 0x0F) | kConsoleColor[v - 40] << 4);
            else if (v >= 100 && v <= 107)
                g_attribute = (u16)((g_attribute & 0x0F) | (0x08 | kConsoleColor[v - 100]) << 4);
        }
        console.SetAttribute(g_attribute);
    } else if (letter == 't') {
        // The window's size: "8;rows;columns".
        if (values.size() == 3 && values[0] == 8 && values[1] > 0 && values[2] > 0)
            console.SetWindow((u16)values[1], (u16)values[2]);
    } else if (letter == 'l' || letter == 'h') {
        if (parameters == "?25")
            console.ShowCursor(letter == 'h');
    }
}

STATUS_CODE WindowsWrite(void *, const char *bytes, u32 count)
{
    orvu::windows::Console &console = CurrentConsole();
    std::string text;
    auto flush = [&] {
        if (!text.empty())
            console.Write(text.data(), (u32)text.size());
        text.clear();
    };
    for (u32 i = 0; i < count; i++) {
        const char c = bytes[i];
        if (c != 27) {
            text += g_line_drawing ? LineCharacter(c) : c;
            continue;
        }
        flush();
        if (i + 1 >= count)
            break;
        const char kind = bytes[i + 1];
        if (kind == '[') {
            std::string parameters;
            u32 j = i + 2;
            while (j < count && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
                parameters += bytes[j++];
            if (j < count)
                ApplyControl(parameters, bytes[j]);
            i = j;
        } else if (kind == '(' && i + 2 < count) {
            g_line_drawing = bytes[i + 2] == '0';
            i += 2;
        } else if (kind == 'c') {
            // A reset: the default colours and an empty screen.
            g_attribute = 0x07;
            console.SetAttribute(g_attribute);
            console.Fill();
            console.SetCursor(0, 0);
            i += 1;
        } else {
            i += 1; // another two-byte sequence: nothing on the console
        }
    }
    flush();
    return ORVU_SUCCESS;
}

// The bytes the library's decoder reads for a key record.
std::string KeyBytes(const KeyRecord &key)
{
    if (key.first != 0 && key.first != 0xE0)
        return std::string(1, (char)key.first);
    const u8 scan = key.second;
    if (scan >= 0x3B && scan <= 0x3E)
        return std::string("\x1bO") + (char)('P' + (scan - 0x3B));
    switch (scan) {
    case 0x3F: return "\x1b[15~";
    case 0x40: return "\x1b[17~";
    case 0x41: return "\x1b[18~";
    case 0x42: return "\x1b[19~";
    case 0x43: return "\x1b[20~";
    case 0x44: return "\x1b[21~";
    case 0x85: return "\x1b[23~";
    case 0x86: return "\x1b[24~";
    case 0x48: return "\x1b[A";
    case 0x50: return "\x1b[B";
    case 0x4D: return "\x1b[C";
    case 0x4B: return "\x1b[D";
    case 0x47: return "\x1b[H";
    case 0x4F: return "\x1b[F";
    case 0x49: return "\x1b[5~";
    case 0x51: return "\x1b[6~";
    case 0x52: return "\x1b[2~";
    case 0x53: return "\x1b[3~";
    // Any other extended key (an Alt chord, Shift-Tab, a Ctrl-arrow) keeps
    // its scan code: ESC [ code ^, which the decoder reads as that code.
    default: return "\x1b[" + std::to_string(scan) + "^";
    }
}

s32 WindowsRead(void *, u8 *buffer, u32 size)
{
    orvu::windows::Console &console = CurrentConsole();
    while (g_pending_keys.empty() && console.KeyPending())
        g_pending_keys = KeyBytes(console.ReadKey());
    const u32 count = (u32)std::min<size_t>(size, g_pending_keys.size());
    memcpy(buffer, g_pending_keys.data(), count);
    g_pending_keys.erase(0, count);
    return (s32)count;
}

s32 WindowsWaitForInput(void *, u32 timeout_ms)
{
    if (!g_pending_keys.empty() || CurrentConsole().KeyPending())
        return 1;
    // The console is asked again after each millisecond of the time-out.
    for (u32 waited = 0; waited < timeout_ms; waited++) {
        Sleep(1);
        if (CurrentConsole().KeyPending())
            return 1;
    }
    return 0;
}

STATUS_CODE WindowsGetSize(void *, u16 *rows, u16 *columns)
{
    u16 attribute = 0;
    return CurrentConsole().BufferInfo(rows, columns, &attribute) ? ORVU_SUCCESS : ORVU_DEVICE_ERROR;
}

u8 WindowsIsTerminal(void *)
{
    return CurrentConsole().IsConsole() ? 1 : 0;
}

STATUS_CODE WindowsSaveModes(void *)
{
    orvu::windows::Console &console = CurrentConsole();
    g_saved_valid = console.GetModes(&g_saved_input, &g_saved_output);
    u16 rows = 0, columns = 0;
    if (console.BufferInfo(&rows, &columns, &g_attribute)) {
        // The console's own colours are the saved ones, given back at exit.
        Global_OriginalForegroundColor = Global_CurrentForegroundColor = g_attribute & 0x0F;
        Global_OriginalBackgroundColor = Global_CurrentBackgroundColor = (g_attribute >> 4) & 0x0F;
        console.SetAttribute(g_attribute);
    }
    return g_saved_valid ? ORVU_SUCCESS : ORVU_DEVICE_ERROR;
}

// Line mode draws in the console's own colours: the default scheme is
// rewritten to them (the highlighter and the hot keys inverted).
void UseConsoleColours()
{
    _OrvuSetDefaultColorScheme();
    ColorScheme *scheme = OrvuGetCurrentColorScheme();
    const u32 f = Global_OriginalForegroundColor, b = Global_OriginalBackgroundColor;
    scheme->Background = b;
    scheme->Foreground = f;
    scheme->BoxBorders = (u8)f;
    scheme->BoxBorderBackground = b;
    scheme->BoxBorderForeground = f;
    scheme->ScreenBorders = 0;
    scheme->ScreenBorderBackground = b;
    scheme->ScreenBorderForeground = f;
    scheme->Shadows = 0;
    scheme->Panels = 0;
    scheme->PanelBackground = b;
    scheme->PanelText = f;
    scheme->HighlighterColor = f;
    scheme->HighlighterText = b;
    scheme->HotkeyText = b;
    scheme->HotkeyBackground = f;
}

STATUS_CODE WindowsSetRawModes(void *, u8 full_screen)
{
    if (!g_saved_valid)
        return ORVU_DEVICE_ERROR;
    orvu::windows::Console &console = CurrentConsole();
    const u32 output = full_screen ? g_saved_output & ~kWrapAtEol : g_saved_output;
    console.SetModes(g_saved_input & ~(kLineInput | kEchoInput), output);
    if (!full_screen)
        UseConsoleColours();
    if (full_screen) {
        console.SetBufferSize(50, 80);
        console.SetWindow((u16)Global_MaxRows, 80);
    }
    return ORVU_SUCCESS;
}

STATUS_CODE WindowsRestoreModes(void *)
{
    if (g_saved_valid)
        CurrentConsole().SetModes(g_saved_input, g_saved_output);
    return ORVU_SUCCESS;
}

// Clearing goes through the console, not the command processor.
STATUS_CODE WindowsClear(void *)
{
    CurrentConsole().Fill();
    CurrentConsole().SetCursor(0, 0);
    return ORVU_SUCCESS;
}

const ORVU_TERMINAL kWindowsTerminal = {
    nullptr,         WindowsIsTerminal, WindowsSaveModes,    WindowsSetRawModes, WindowsRestoreModes,
    WindowsWrite,    WindowsRead,       WindowsWaitForInput, WindowsGetSize,     WindowsClear,
};

// Interrupt (Ctrl-C), abort and break (Ctrl-Break), in that order.
const int kBreakSignals[] = {SIGINT, SIGABRT, SIGBREAK};

} // namespace

const ORVU_TERMINAL *OrvuGetWindowsTerminal(void)
{
    return &kWindowsTerminal;
}

const ORVU_TERMINAL *orvu::DefaultTerminal()
{
    return &kWindowsTerminal;
}

void OrvuEnableOrvuCtrlBreakHandling(u8 enable)
{
    orvu::EnableSignalBreakHandling(kBreakSignals, std::size(kBreakSignals), enable);
}

void OrvuControlBreakHandler(int)
{
    orvu::SignalBreak(kBreakSignals, std::size(kBreakSignals));
}
