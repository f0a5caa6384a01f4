// Message boxes with their button sets, error and information boxes, the
// input box and the event box. Each pop-up saves the screen first and repaints
// it afterwards.
#include <stdarg.h>
#include <string.h>

#include "library_state.h"
#include "orvu_message.h"
#include "zel_debug.h"
#include "zel_os.h"

extern u32 Global_Response;
ScreenImage Global_EventBoxScreen;

namespace {

// The value a box's response holds while no button has answered yet.
constexpr u32 kNoResponse = 0xFFFFFFFFu;

char g_input_response[ORVU_CONTROL_TEXT_SIZE];

// The event box's colours and cursor, put back when it is hidden.
u32 g_event_foreground, g_event_background;
u8 g_event_row, g_event_column;

struct MessageBoxButton {
    const char *Text;
    u32 Value;
};

const MessageBoxButton kOk = {"    OK    ", ORVU_RESPONSE_OK};
const MessageBoxButton kCancel = {"  CANCEL  ", ORVU_RESPONSE_CANCEL};
const MessageBoxButton kYes = {"    YES   ", ORVU_RESPONSE_YES};
const MessageBoxButton kNo = {"    NO    ", ORVU_RESPONSE_NO};
const MessageBoxButton kAbort = {"  ABORT   ", ORVU_RESPONSE_ABORT};
const MessageBoxButton kRetry = {"  RETRY   ", ORVU_RESPONSE_RETRY};

// The button sets of types 0 to 5 (unused places have no text).
const MessageBoxButton kButtonSets[6][3] = {
    {kOk, {}, {}},           {kOk, kCancel, {}},           {kYes, kNo, {}},
    {kYes, kNo, kCancel},    {kAbort, kRetry, {}},         {kAbort, kRetry, kCancel},
};

u32 ButtonsOf(u32 type, MessageBoxButton *buttons)
{
    const MessageBoxButton *set = kButtonSets[type < 6 ? type : 0];
    u32 count = 0;
    while (count < 3 && set[count].Text) {
        buttons[count] = set[count];
        count++;
    }
    return count;
}

void MessageBoxInitButton(Control *control, const MessageBoxButton &button, u8 row, u8 column, u32 foreground, u32 background)
{
    OrvuInitializeControl(control, ORVU_CONTROL_SELECTABLE, 1);
    ZelStringCopySafe(control->Text, sizeof(control->Text), button.Text, sizeof(control->Text));
    control->Row = row;
    control->Column = column;
    control->Width = 10;
    control->Value = button.Value;
    control->Foreground = foreground;
    control->Background = background;
    control->EnterAction = _OrvuMessageBoxSelectAction;
    control->EscapeAction = _OrvuMessageBoxEscAction;
}

void PrintLine(u8 row, u8 column, const char *text)
{
    if (OrvuSetCursorPosition(row, column) == ORVU_SUCCESS)
        orvu::PutText(text);
}

// Line buffers of the given size for the wrapped text of a pop-up.
struct Lines {
    char *storage = nullptr;
    char **lines = nullptr;
    u32 count = 0;

    bool Allocate(u32 size)
    {
        count = Global_MaxRows > 10 ? Global_MaxRows - 10u : 0u;
        storage = (char *)ZelAllocateMemory(count * size + 1);
        lines = (char **)ZelAllocateMemory((count + 1) * (u32)sizeof(char *));
        if (!storage || !lines)
            return false;
        for (u32 i = 0; i < count; i++)
            lines[i] = storage + i * size;
        return true;
    }
    ~Lines()
    {
        ZelFreeMemory(lines);
        ZelFreeMemory(storage);
    }
};

void ShowFormatted(u32 color_mode, const char *format, va_list args)
{
    char *buffer = (char *)ZelAllocateMemory(1500);
    if (!buffer)
        return;
    orvu::FormatText(buffer, 1500, format, args);
    OrvuMessageBox(buffer, ORVU_MB_OK, color_mode);
    ZelFreeMemory(buffer);
}

} // namespace

u32 _OrvuShowMessageChoices(u32 type, u8 row, u8 column, u8 width, u32 foreground, u32 background, char *response,
                            u32 response_size)
{
    Control controls[3];
    u32 count = 0;
    const bool input = type == ORVU_MB_TEXT_INPUT || type == ORVU_MB_DECIMAL_INPUT;
    if (input) {
        Control &field = controls[0];
        OrvuInitializeControl(&field, type == ORVU_MB_TEXT_INPUT ? ORVU_CONTROL_EDIT_TEXT
                                                                 : ORVU_CONTROL_EDIT_DECIMAL_FIXED,
                              1);
        field.Row = row;
        field.Column = (u8)(column + 1);
        field.Width = (u8)(width >= 2 ? width - 2 : 0);
        field.Foreground = foreground;
        field.Background = field.FocusBackground;
        field.EditFlags = ORVU_EDIT_CURSOR_AT_END;
        if (response)
            ZelStringCopySafe(field.Text, sizeof(field.Text), response, 79);
        field.EscapeAction = _OrvuMessageBoxEscAction;
        const u8 center = (u8)(width < 20 ? column + (width + 1) / 2 : column + width / 2);
        MessageBoxInitButton(&controls[1], kOk, (u8)(row + 2), (u8)(center - 10), foreground, background);
        MessageBoxInitButton(&controls[2], kCancel, (u8)(row + 2), center, foreground, background);
        field.Right = field.Down = &controls[1];
        controls[1].Left = controls[1].Up = &field;
        controls[1].Right = &controls[2];
        controls[2].Left = &controls[1];
        controls[2].Up = &field;
        count = 3;
    } else {
        MessageBoxButton buttons[3];
        count = ButtonsOf(type, buttons);
        const u8 first = (u8)(column + (width - 10 * (int)count) / 2);
        for (u32 i = 0; i < count; i++)
            MessageBoxInitButton(&controls[i], buttons[i], row, (u8)(first + 10 * i), foreground, background);
        for (u32 i = 0; i + 1 < count; i++) {
            controls[i].Right = &controls[i + 1];
            controls[i + 1].Left = &controls[i];
        }
    }
    {
        orvu::OutputBatch batch;
        for (u32 i = 0; i < count; i++)
            controls[i].DrawAction(&controls[i]);
    }
    Global_Response = kNoResponse;
    OrvuGotFocus(&controls[0]);
    // A loop ended by a key no button answers (a function key, Home, End,
    // Page Up or Page Down) counts as cancelled.
    if (Global_Response == kNoResponse)
        Global_Response = ORVU_RESPONSE_CANCEL;
    if (input && Global_Response == ORVU_RESPONSE_OK && response && response_size)
        ZelStringCopySafe(response, response_size, controls[0].Text, response_size);
    return Global_Response;
}

u32 _OrvuDrawMessageBox(const char *text, u32 type, u32 color_mode, u8 input_box, char *response, u32 response_size)
{
    static bool reporting_failure;
    Lines lines;
    if (!lines.Allocate(ORVU_COLUMNS)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error: Memory allocation for GUI object failed!");
        if (!reporting_failure) {
            reporting_failure = true;
            OrvuShowError("%s", "Error: Memory allocation for GUI object failed!");
            reporting_failure = false;
        }
        return 0;
    }
    u8 count = 0, widest = 0;
    _OrvuParseMessage(text, lines.lines, &count, &widest);

    u32 width;
    if (input_box)
        width = 70;
    else if (type == ORVU_MB_YES_NO_CANCEL)
        width = widest > 30 ? widest : 30;
    else if (type != ORVU_MB_OK || widest > 9)
        width = widest > 20 ? widest : 20;
    else
        width = 10;
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    const int left = input_box ? 2 : ((int)ORVU_COLUMNS - (int)width) / 2 - 3;
    const int top = ((int)Global_MaxRows - (int)count - 7) / 2;

    u32 frame[2] = {scheme.BoxBorderBackground, scheme.BoxBorderForeground};
    u32 inner[2];
    BoxRecord box = {};
    box.Top = (u8)(top > 0 ? top : 0);
    box.Left = (u8)(left > 0 ? left : 0);
    box.Fill = 1;
    box.FillColor = color_mode == ORVU_MB_COLOR_RED ? ORVU_RED
                    : color_mode == ORVU_MB_COLOR_BROWN ? ORVU_BROWN
                                                        : scheme.Background;
    box.Shadow = scheme.Shadows;
    box.FrameColors = frame;
    if (scheme.Panels) {
        box.Right = (u8)(box.Left + width + 6);
        box.Bottom = (u8)(box.Top + count + (input_box ? 9 : 7));
        inner[0] = scheme.PanelBackground;
        inner[1] = scheme.PanelText;
    } else {
        box.Right = (u8)(box.Left + width + 4);
        box.Bottom = (u8)(box.Top + count + (input_box ? 7 : 5));
        inner[0] = scheme.Background;
        inner[1] = scheme.Foreground;
    }
    box.PanelColors = inner;
    {
        orvu::OutputBatch batch;
        OrvuDrawBox(&box);
        OrvuSetForegroundColor(inner[1]);
        OrvuSetBackgroundColor(inner[0]);
        for (u8 k = 0; k < count; k++)
            PrintLine((u8)(box.Top + 2 + k), (u8)(box.Left + 2), lines.lines[k]);
    }
    return _OrvuShowMessageChoices(input_box ? (type == ORVU_MB_DECIMAL_INPUT ? ORVU_MB_DECIMAL_INPUT
                                                                                : ORVU_MB_TEXT_INPUT)
                                             : type,
                                   (u8)(box.Top + count + 3), (u8)(box.Left + 2), (u8)(box.Right - box.Left - 4),
                                   inner[1], inner[0], response, response_size);
}

u32 OrvuMessageBox(const char *text, u32 type, u32 color_mode)
{
    if (!text)
        return ORVU_RESPONSE_NULL_TEXT;
    const u32 foreground = Global_CurrentForegroundColor;
    const u32 background = Global_CurrentBackgroundColor;
    u8 row = 0, column = 0;
    OrvuGetCursorPosition(&row, &column);
    OrvuSaveScreen(&Global_EventBoxScreen);
    const u32 value = _OrvuDrawMessageBox(text, type, color_mode, 0, nullptr, 0);
    orvu::OutputBatch batch;
    OrvuRestoreScreen(&Global_EventBoxScreen);
    OrvuSetForegroundColor(foreground);
    OrvuSetBackgroundColor(background);
    OrvuSetCursorPosition(row, column);
    return value;
}

void OrvuShowError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    ShowFormatted(ORVU_MB_COLOR_RED, format, args);
    va_end(args);
}

void OrvuShowMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    ShowFormatted(ORVU_MB_COLOR_SCHEME, format, args);
    va_end(args);
}

char *_OrvuInputBox(const char *prompt, const char *default_text, u32 kind, u32 color_mode)
{
    const u32 foreground = Global_CurrentForegroundColor;
    const u32 background = Global_CurrentBackgroundColor;
    OrvuSaveScreen(&Global_EventBoxScreen);
    memset(g_input_response, 0, sizeof(g_input_response));
    if (default_text)
        ZelStringCopySafe(g_input_response, sizeof(g_input_response), default_text, 79);
    const u32 type = kind == ORVU_INPUT_BOX_DECIMAL ? ORVU_MB_DECIMAL_INPUT : ORVU_MB_TEXT_INPUT;
    const u32 value = _OrvuDrawMessageBox(prompt ? prompt : "", type, color_mode, 1, g_input_response,
                                          sizeof(g_input_response));
    if (value == ORVU_RESPONSE_CANCEL)
        g_input_response[0] = '\0';
    orvu::OutputBatch batch;
    OrvuRestoreScreen(&Global_EventBoxScreen);
    OrvuSetForegroundColor(foreground);
    OrvuSetBackgroundColor(background);
    return g_input_response;
}

STATUS_CODE OrvuShowEventBox(const char *text, u8 row, u8 column, u32 foreground, u32 background)
{
    if (!text)
        return ORVU_INVALID_PARAMETER;
    g_event_foreground = Global_CurrentForegroundColor;
    g_event_background = Global_CurrentBackgroundColor;
    OrvuGetCursorPosition(&g_event_row, &g_event_column);
    OrvuSaveScreen(&Global_EventBoxScreen);
    Lines lines;
    if (!lines.Allocate(71))
        return ORVU_ALLOCATION_FAILED;
    u8 count = 0, widest = 0;
    _OrvuParseMessage(text, lines.lines, &count, &widest);

    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    u32 frame[2] = {scheme.BoxBorderBackground, scheme.BoxBorderForeground};
    u32 pair[2];
    BoxRecord box = {};
    box.Fill = 1;
    box.FillColor = background == ORVU_EVENT_BOX_DEFAULT_COLOR ? scheme.Background : background;
    box.Shadow = scheme.Shadows;
    box.FrameColors = scheme.BoxBorders ? frame : nullptr;
    const int left = column ? column : ((int)ORVU_COLUMNS - (int)widest) / 2;
    const int top = row ? row : ((int)Global_MaxRows - (int)count - 7) / 2;
    box.Left = (u8)(left > 0 ? left : 0);
    box.Top = (u8)(top > 0 ? top : 0);
    u8 text_row;
    if (scheme.Panels) {
        pair[0] = scheme.PanelBackground;
        pair[1] = scheme.PanelText;
        box.PanelColors = pair;
        box.Right = (u8)(box.Left + widest + 4);
        box.Bottom = (u8)(box.Top + count + 3);
        text_row = (u8)(box.Top + 2);
    } else {
        pair[0] = scheme.Background;
        pair[1] = scheme.Foreground;
        box.Right = (u8)(box.Left + widest + 3);
        box.Bottom = (u8)(box.Top + count + 1);
        text_row = (u8)(box.Top + 1);
    }
    if (foreground != ORVU_EVENT_BOX_DEFAULT_COLOR)
        pair[1] = foreground;
    if (background != ORVU_EVENT_BOX_DEFAULT_COLOR)
        pair[0] = background;
    if (box.Shadow)
        box.Bottom++;
    orvu::OutputBatch batch;
    OrvuDrawBox(&box);
    OrvuSetForegroundColor(pair[1]);
    OrvuSetBackgroundColor(pair[0]);
    for (u8 k = 0; k < count; k++)
        PrintLine((u8)(text_row + k), (u8)(box.Left + 2), lines.lines[k]);
    return ORVU_SUCCESS;
}

void OrvuHideEventBox(void)
{
    orvu::OutputBatch batch;
    OrvuRestoreScreen(&Global_EventBoxScreen);
    OrvuSetForegroundColor(g_event_foreground);
    OrvuSetBackgroundColor(g_event_background);
    OrvuSetCursorPosition(g_event_row, g_event_column);
}
