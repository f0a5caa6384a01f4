// The debug-mask screen (one check box per named debug class, all on or off,
// and the choice of where debug output goes), and two layout helpers for
// controls: linking two neighbours and arranging a selection screen's items
// into columns from a layout list.
#include <stdio.h>
#include <string.h>

#include "library_state.h"
#include "orvu_message.h"
#include "orvu_os.h"
#include "orvu_register.h"
#include "orvu_scheme.h"
#include "zel_debug.h"
#include "zel_os.h"

const DebugMaskName Global_OrvuSetMasks[ORVU_DEBUG_MASK_NAME_COUNT] = {
    {"Application Prints", 0x1},           {"MAC Register Reads", 0x2},
    {"MAC Register Writes", 0x4},          {"Transmit Setup Flow", 0x8},
    {"Receive Setup Flow", 0x10},          {"TX/RX Looping Flow", 0x20},
    {"Shared Code", 0x40},                 {"PHY Register Reads", 0x80},
    {"PHY Register Writes", 0x100},        {"Initialization Flow", 0x200},
    {"Adapter Release Flow", 0x400},       {"Adapter Reset Flow", 0x800},
    {"Link Reset Flow", 0x1000},           {"Get Link Flow", 0x2000},
    {"OS Specific Trace", 0x4000},         {"App Function Trace", 0x8000},
    {"SDK Function Trace", 0x10000},       {"Kernel Level Debug", 0x20000},
    {"EEPROM Access Flow", 0x40000},       {"Flash Access Flow", 0x80000},
    {"Diagnostic Test Debug", 0x100000},   {"Memory Allocation Debug", 0x200000},
    {"Bus Scan Flow", 0x400000},           {"Diagnostic Failures", 0x800000},
    {"Timesync SV Test Logs", 0x1000000},  {"Reserved For User", 0x80000000},
};

namespace {

constexpr u32 kSupportsDebugger = 0x2;
constexpr u32 kSupportsFile = 0x8;
constexpr u32 kSupportsSyslog = 0x10;

Control *g_last_acted;

void _OrvuDebugMaskControlAction(Control *control)
{
    Global_OrvuHelperGlobalAction = ORVU_ACTION_BUFFER_BASE;
    g_last_acted = control;
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    orvu::OutputBatch batch;
    OrvuSetForegroundColor(scheme.HotkeyText);
    OrvuSetBackgroundColor(scheme.Background);
    const u32 mask = ZelGetCurrentDebugPrintMask();
    const u8 column = (u8)(control->Column >= 3 ? control->Column - 3 : 0);
    if (mask & control->Value) {
        ZelEnableDebugPrint(mask & ~control->Value);
        OrvuPrintTextAt(control->Row, column, "%s", " ");
    } else {
        ZelEnableDebugPrint(mask | control->Value);
        OrvuPrintTextAt(control->Row, column, "%s", "*");
    }
    OrvuSetForegroundColor(scheme.Foreground);
}

void _OrvuDebugMaskEscAction(Control *control)
{
    Global_OrvuHelperGlobalAction = ORVU_ACTION_BUFFER_ESCAPE;
    g_last_acted = control;
}

void _OrvuDebugMaskF6Action(Control *control)
{
    Global_OrvuHelperGlobalAction = ORVU_ACTION_BUFFER_F6;
    g_last_acted = control;
}

void _OrvuDebugMaskF7Action(Control *control)
{
    Global_OrvuHelperGlobalAction = ORVU_ACTION_BUFFER_F7;
    g_last_acted = control;
}

void _OrvuDebugMaskFuncKeyAction(Control *control, EditExitCode code)
{
    if (code == 12 || code == 13) {
        Global_OrvuHelperGlobalAction = (u16)(ORVU_ACTION_BUFFER_BASE + code);
        g_last_acted = control;
    } else {
        Global_OrvuHelperGlobalAction = 0;
    }
}

// The mode F7 switches to from the mode given.
u32 NextMode(u32 mode, u32 support)
{
    switch (mode) {
    case 0:
        return support & kSupportsFile ? 1 : (support & kSupportsSyslog ? 2 : 0);
    case 1:
        return support & kSupportsSyslog ? 2 : (support & kSupportsDebugger ? 0 : 1);
    default:
        return support & kSupportsDebugger ? 0 : 1;
    }
}

struct MaskScreen {
    const char *log_file;
    u32 support;
    u32 mode;
    Control *entries;
    u32 count;
    Control f6, f7;
    bool has_f7;
};

void DrawModeLines(MaskScreen &s)
{
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    orvu::OutputBatch batch;
    OrvuSetForegroundColor(scheme.Foreground);
    OrvuSetBackgroundColor(scheme.Background);
    if (s.mode == 0)
        OrvuPrintTextAt(19, 4, "%s", "[ESC]   - Exit with current options. (Mode: Output to Debugger)         ");
    else if (s.mode == 1)
        OrvuPrintTextAt(19, 4, "[ESC]   - Exit with current options. (Mode: Output to File %s)", s.log_file);
    else
        OrvuPrintTextAt(19, 4, "%s", "[ESC]   - Exit with current options. (Mode: Output to Syslog)           ");
    if (s.has_f7) {
        static const char *const kHints[3] = {
            "- Send debug output to debugger                               ",
            "- Send debug output to file                                   ",
            "- Send debug output to syslog                                 ",
        };
        OrvuPrintTextAt(22, 12, "%s", kHints[NextMode(s.mode, s.support)]);
    }
}

void _OrvuDrawDebugMaskScreenControls(MaskScreen &s)
{
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    const u32 mask = ZelGetCurrentDebugPrintMask();
    orvu::OutputBatch batch;
    for (u32 j = 0; j < s.count; j++) {
        Control &entry = s.entries[j];
        OrvuSetForegroundColor(scheme.Foreground);
        OrvuSetBackgroundColor(scheme.Background);
        OrvuPrintTextAt(entry.Row, (u8)(entry.Column - 4), "%s", "( ) ");
        if (mask & entry.Value) {
            OrvuSetForegroundColor(scheme.HotkeyText);
            OrvuPrintTextAt(entry.Row, (u8)(entry.Column - 3), "%s", "*");
        }
        if (entry.DrawAction && !entry.HasFocus)
            entry.DrawAction(&entry);
    }
    OrvuSetForegroundColor(scheme.Foreground);
}

// Opens the debug log file; a file that cannot be opened is said so, and the
// output stays where it was.
bool OpenLogFile(const char *log_file)
{
    if (ZelDebugPrintOpenFile(log_file) == ZEL_SUCCESS)
        return true;
    OrvuShowError("Could not open the debug log file %s", log_file);
    return false;
}

void SwitchMode(MaskScreen &s)
{
    const u32 support = s.support;
    switch (s.mode) {
    case 0:
        if (support & kSupportsFile) {
            if (OpenLogFile(s.log_file))
                s.mode = 1;
        } else if (support & kSupportsSyslog) {
            ZelSendDebuggerMessagesToSyslog(1);
            s.mode = 2;
        } else {
            OrvuShowMessage("%s", "Only output to debug console is supported");
        }
        break;
    case 1:
        if (support & kSupportsSyslog) {
            ZelDebugPrintCloseFile();
            ZelSendDebuggerMessagesToSyslog(1);
            s.mode = 2;
        } else if (support & kSupportsDebugger) {
            ZelDebugPrintCloseFile();
            s.mode = 0;
        } else {
            OrvuShowMessage("%s", "Only output to file is supported");
        }
        break;
    default:
        if (support & kSupportsDebugger) {
            ZelSendDebuggerMessagesToSyslog(0);
            s.mode = 0;
        } else if (support & kSupportsFile) {
            if (OpenLogFile(s.log_file)) {
                ZelSendDebuggerMessagesToSyslog(0);
                s.mode = 1;
            }
        } else {
            OrvuShowMessage("%s", "Only output to Syslog is supported");
        }
        break;
    }
}

} // namespace

STATUS_CODE OrvuSetDebugMaskScreenEx(const char *log_file, u8 *file_flag, const DebugMaskName *table, u32 count)
{
    MaskScreen s = {};
    s.log_file = log_file ? log_file : "debuglog.log";
    ZelDebugPrintSupport(&s.support);
    if (ZelIsDebugFileOpen())
        ZelDebugPrintCloseFile();
    const bool wants_file = file_flag && *file_flag;
    if ((!(s.support & (kSupportsDebugger | kSupportsSyslog)) || wants_file) && OpenLogFile(s.log_file))
        s.mode = 1;
    s.count = table ? count : 0;
    s.entries = s.count ? (Control *)ZelAllocateMemory(s.count * (u32)sizeof(Control)) : nullptr;
    if (!s.entries) {
        OrvuShowMessage("%s", "Could not allocate memory for Screen Controls");
        if (file_flag)
            *file_flag = s.mode == 1 ? 1 : 0;
        return ORVU_SUCCESS;
    }
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    s.has_f7 = (s.support & (kSupportsDebugger | kSupportsSyslog)) != 0;
    OrvuInitializeControl(&s.f6, ORVU_CONTROL_SELECTABLE, 1);
    snprintf(s.f6.Text, sizeof(s.f6.Text), "%s", "[F6]");
    s.f6.Row = 21;
    s.f6.Column = 4;
    s.f6.Width = 4;
    s.f6.Foreground = scheme.HotkeyText;
    s.f6.Background = scheme.HotkeyBackground;
    s.f6.EnterAction = _OrvuDebugMaskF6Action;
    s.f6.EscapeAction = _OrvuDebugMaskEscAction;
    s.f6.FunctionKeyAction = _OrvuDebugMaskFuncKeyAction;
    if (s.has_f7) {
        OrvuInitializeControl(&s.f7, ORVU_CONTROL_SELECTABLE, 1);
        snprintf(s.f7.Text, sizeof(s.f7.Text), "%s", "[F7]");
        s.f7.Row = 22;
        s.f7.Column = 4;
        s.f7.Width = 4;
        s.f7.Foreground = scheme.HotkeyText;
        s.f7.Background = scheme.HotkeyBackground;
        s.f7.EnterAction = _OrvuDebugMaskF7Action;
        s.f7.EscapeAction = _OrvuDebugMaskEscAction;
        s.f7.FunctionKeyAction = _OrvuDebugMaskFuncKeyAction;
    }
    const u32 half = s.count >= 16 ? s.count / 2 : s.count;
    for (u32 j = 0; j < s.count; j++) {
        Control &entry = s.entries[j];
        OrvuInitializeControl(&entry, ORVU_CONTROL_SELECTABLE, 1);
        snprintf(entry.Text, sizeof(entry.Text), "%.79s", table[j].Name ? table[j].Name : "");
        entry.Width = (u8)strlen(entry.Text);
        entry.Id = j;
        entry.Value = table[j].Mask;
        entry.EnterAction = _OrvuDebugMaskControlAction;
        entry.EscapeAction = _OrvuDebugMaskEscAction;
        entry.FunctionKeyAction = _OrvuDebugMaskFuncKeyAction;
        const bool second = j >= half;
        entry.Column = second ? 48 : 8;
        entry.Row = (u8)(2 + (second ? j - half : j));
    }
    Control *top_button = s.has_f7 ? &s.f7 : &s.f6;
    for (u32 j = 0; j < s.count; j++) {
        Control &entry = s.entries[j];
        const bool second = j >= half;
        const u32 column_first = second ? half : 0;
        const u32 column_last = second ? s.count - 1 : half - 1;
        if (s.count >= 16) {
            Control *other = second ? &s.entries[j - half] : (j + half < s.count ? &s.entries[j + half] : nullptr);
            if (other)
                entry.Left = entry.Right = other;
        }
        if (j == column_first)
            entry.Up = second ? (s.has_f7 ? &s.f7 : &s.entries[s.count - 1]) : top_button;
        else
            entry.Up = &s.entries[j - 1];
        if (j == column_last)
            entry.Down = &s.f6;
        else
            entry.Down = &s.entries[j + 1];
    }
    s.f6.Up = &s.entries[half - 1];
    s.f6.Down = s.has_f7 ? &s.f7 : &s.entries[0];
    if (s.has_f7) {
        s.f7.Up = &s.f6;
        s.f7.Down = &s.entries[0];
    }
    OrvuClearScreenApp();
    {
        orvu::OutputBatch batch;
        _OrvuDrawSchemeFrame(0, 0, 23, 78, "[Debug Print Options]");
        DrawModeLines(s);
        OrvuSetForegroundColor(scheme.Foreground);
        OrvuSetBackgroundColor(scheme.Background);
        OrvuPrintTextAt(20, 4, "%s", "[ENTER] - Toggle debug print option On/Off (On = *)");
        OrvuPrintTextAt(21, 4, "%s", "[F6]    - Toggle all options On/Off");
        s.f6.DrawAction(&s.f6);
        if (s.has_f7)
            s.f7.DrawAction(&s.f7);
        _OrvuDrawDebugMaskScreenControls(s);
    }
    Global_OrvuHelperGlobalAction = 0;
    g_last_acted = &s.entries[0];
    for (;;) {
        Control *current = g_last_acted;
        Global_OrvuHelperGlobalAction = 0;
        current->FocusLoop(current);
        const u16 action = Global_OrvuHelperGlobalAction;
        if (action == ORVU_ACTION_BUFFER_F6) {
            ZelEnableDebugPrint(ZelGetCurrentDebugPrintMask() == 0 ? 0xFFFFFFFFu : 0);
            _OrvuDrawDebugMaskScreenControls(s);
        } else if (action == ORVU_ACTION_BUFFER_F7) {
            if (s.has_f7) {
                SwitchMode(s);
                DrawModeLines(s);
            }
        } else if (action == ORVU_ACTION_BUFFER_ESCAPE || !OrvuIsKeyboardAvailable()) {
            break;
        }
    }
    ZelFreeMemory(s.entries);
    if (file_flag)
        *file_flag = s.mode == 1 ? 1 : 0;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetDebugMaskScreen(const char *log_file, u8 *file_flag)
{
    return OrvuSetDebugMaskScreenEx(log_file, file_flag, Global_OrvuSetMasks, ORVU_DEBUG_MASK_NAME_COUNT);
}

STATUS_CODE OrvuLinkControls(Control *first, Control *second, u32 direction)
{
    if (!first || !second)
        return ORVU_INVALID_PARAMETER;
    if (direction == 1) {
        first->Down = second;
        second->Up = first;
    } else {
        first->Right = second;
        second->Left = first;
    }
    return ORVU_SUCCESS;
}

void OrvuArrangeControlsIntoColumns(SelectionScreen *screen, u32 spacing, const u8 *layout)
{
    if (!screen || !layout)
        return;
    constexpr u32 kSlots = 20;
    constexpr u8 kEnd = 0xFF, kEmptyRow = 0xFE;
    u32 columns = 0;
    for (const u8 *pair = layout; pair[0] != kEnd; pair += 2)
        if (pair[1] > columns)
            columns = pair[1];
    if (columns == 0)
        return;
    // The grid: columns x 20 slots; a column's first filled[column] slots
    // hold its item indexes (any index but the end and empty-row marks).
    u8 *grid = (u8 *)ZelAllocateMemory(columns * kSlots);
    u32 *filled = (u32 *)ZelAllocateMemory(columns * (u32)sizeof(u32));
    if (!grid || !filled) {
        ZelFreeMemory(grid);
        ZelFreeMemory(filled);
        return;
    }
    memset(grid, 0, columns * kSlots);
    memset(filled, 0, columns * sizeof(u32));
    for (const u8 *pair = layout; pair[0] != kEnd; pair += 2) {
        const u32 column = pair[1];
        if (column == 0 || column > columns)
            continue;
        if (filled[column - 1] >= kSlots - 1)
            continue; // a column takes at most 19 items
        grid[(column - 1) * kSlots + filled[column - 1]++] = pair[0];
    }
    auto control_of = [&](u8 index) -> Control * {
        if (index == kEmptyRow)
            return nullptr;
        SelectionItem *item = OrvuGetSelectionScreenItem(screen, index);
        if (!item || !item->Control) {
            ZelMaskedDebugPrint(0x800000, "%s", "Error: Invalid reference to one of the control points!");
            return nullptr;
        }
        return item->Control;
    };
    // One horizontal ring over the grid, row by row.
    Control *first = nullptr, *previous = nullptr;
    for (u32 slot = 0; slot < kSlots; slot++) {
        for (u32 column = 0; column < columns; column++) {
            if (slot >= filled[column])
                continue;
            Control *control = control_of(grid[column * kSlots + slot]);
            if (!control)
                continue;
            if (!first)
                first = control;
            if (previous) {
                previous->Right = control;
                control->Left = previous;
            }
            previous = control;
        }
    }
    if (first && previous) {
        previous->Right = first;
        first->Left = previous;
    }
    // Each column: its place and its vertical ring.
    for (u32 column = 0; column < columns; column++) {
        const u8 left = (u8)(screen->Left + 1 + column * spacing);
        u8 row = (u8)(screen->Top + 1);
        Control *top = nullptr, *above = nullptr;
        for (u32 slot = 0; slot < filled[column]; slot++) {
            const u8 index = grid[column * kSlots + slot];
            if (index == kEmptyRow) {
                row++;
                continue;
            }
            SelectionItem *item = OrvuGetSelectionScreenItem(screen, index);
            if (!item || !item->Control)
                continue;
            Control *control = item->Control;
            control->Row = row++;
            control->Column = left;
            if (!top)
                top = control;
            if (above) {
                above->Down = control;
                control->Up = above;
            }
            above = control;
        }
        if (top && above) {
            above->Down = top;
            top->Up = above;
        }
    }
    ZelFreeMemory(grid);
    ZelFreeMemory(filled);
}
