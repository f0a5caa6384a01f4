// The box drawer (double-line frame, centred title, fill, inner panel, drop
// shadow), the wrapping of message texts into lines, text in a box, and the
// application background.
#include <stdarg.h>
#include <string.h>

#include "library_state.h"
#include "orvu_os.h"
#include "orvu_scheme.h"
#include "zel_os.h"

namespace {

OrvuClearScreenFunction g_clear_function;
void *g_clear_context;

// Prints text at a cell when the cell is on the screen.
void PutAt(u8 row, u8 column, const char *text, size_t count)
{
    if (OrvuSetCursorPosition(row, column) == ORVU_SUCCESS)
        orvu::PutText(text, count);
}

} // namespace

u8 OrvuGetLastUsableScreenRow(void)
{
    u8 last = (u8)(Global_MaxRows - 1);
    if (OrvuGetCurrentColorScheme()->ScreenBorders)
        last--;
    return last;
}

STATUS_CODE OrvuDrawBox(const BoxRecord *box)
{
    if (!box)
        return ORVU_INVALID_PARAMETER;
    const u8 top = box->Top, left = box->Left, bottom = box->Bottom, right = box->Right;
    if (!(right > left + 1 && bottom > top + 1 && right <= ORVU_COLUMNS && bottom <= Global_MaxRows))
        return ORVU_OUT_OF_RANGE;

    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    const bool whole_screen = left == 0 && top == 0 && right == ORVU_COLUMNS - 1 && bottom == Global_MaxRows - 1;
    bool frame, shadow, panel, fill;
    u32 frame_background = 0, frame_foreground = 0, fill_color, panel_background = 0;
    if (box->UseScheme) {
        if (whole_screen) {
            frame = scheme.ScreenBorders;
            frame_background = scheme.ScreenBorderBackground;
            frame_foreground = scheme.ScreenBorderForeground;
            shadow = panel = false;
        } else {
            frame = scheme.BoxBorders;
            frame_background = scheme.BoxBorderBackground;
            frame_foreground = scheme.BoxBorderForeground;
            shadow = scheme.Shadows;
            panel = scheme.Panels;
        }
        fill = true;
        fill_color = scheme.Background;
        panel_background = scheme.PanelBackground;
    } else {
        frame = box->FrameColors != nullptr;
        if (frame) {
            frame_background = box->FrameColors[0];
            frame_foreground = box->FrameColors[1];
        }
        panel = box->PanelColors != nullptr;
        if (panel)
            panel_background = box->PanelColors[0];
        fill = box->Fill;
        fill_color = box->FillColor;
        shadow = box->Shadow && !whole_screen;
    }

    // Four working lines of 81 bytes: top, bottom, fill and panel.
    char *lines = (char *)ZelAllocateMemory(4 * 81);
    if (!lines)
        return 3;
    char *top_line = lines, *bottom_line = lines + 81, *fill_line = lines + 162, *panel_line = lines + 243;

    orvu::OutputBatch batch;
    const u32 saved_foreground = Global_CurrentForegroundColor;
    const u32 saved_background = Global_CurrentBackgroundColor;
    const u8 frame_right = shadow ? (u8)(right - 1) : right;
    const u8 frame_bottom = shadow ? (u8)(bottom - 1) : bottom;
    const u32 frame_width = (u32)(frame_right - left);

    if (shadow) {
        OrvuSetBackgroundColor(ORVU_BLACK);
        for (u8 row = (u8)(top + 1); row <= frame_bottom; row++)
            PutAt(row, right, " ", 1);
        const u8 first = (u8)(left + (frame ? 1 : 2));
        if (first <= right) {
            memset(fill_line, ' ', (size_t)(right - first + 1));
            PutAt(bottom, first, fill_line, (size_t)(right - first + 1));
        }
    }

    if (frame) {
        OrvuSetForegroundColor(frame_foreground);
        OrvuSetBackgroundColor(frame_background);
        top_line[0] = (char)ORVU_BOX_UPPER_LEFT;
        bottom_line[0] = (char)ORVU_BOX_LOWER_LEFT;
        memset(top_line + 1, ORVU_BOX_HORIZONTAL, frame_width - 1);
        memset(bottom_line + 1, ORVU_BOX_HORIZONTAL, frame_width - 1);
        top_line[frame_width] = (char)ORVU_BOX_UPPER_RIGHT;
        bottom_line[frame_width] = (char)ORVU_BOX_LOWER_RIGHT;
        PutAt(frame_bottom, left, bottom_line, frame_width + 1);
        PutAt(top, left, top_line, frame_width + 1);
        const char vertical = (char)ORVU_BOX_VERTICAL;
        for (u8 row = (u8)(top + 1); row < frame_bottom; row++) {
            PutAt(row, left, &vertical, 1);
            PutAt(row, frame_right, &vertical, 1);
        }
    }

    if (box->Title) {
        size_t length = strlen(box->Title);
        if (length >= frame_width)
            length = frame_width - 1;
        PutAt(top, (u8)(left + (frame_width - length) / 2), box->Title, length);
    }

    const u32 fill_length = frame ? frame_width - 1 : frame_width;
    if (fill) {
        OrvuSetBackgroundColor(fill_color);
        memset(fill_line, ' ', fill_length);
        const u8 first_row = frame ? (u8)(top + 1) : top;
        const u8 last_row = frame ? (u8)(frame_bottom - 1) : frame_bottom;
        for (u32 row = first_row; row <= last_row; row++)
            PutAt((u8)row, (u8)(left + 1), fill_line, fill_length);
    }

    if (panel && fill && frame_width > 4 && frame_bottom - top > 4 && fill_length > 4) {
        OrvuSetBackgroundColor(panel_background);
        memset(panel_line, ' ', fill_length - 2);
        for (u32 row = (u32)top + 2; row + 2 <= frame_bottom; row++)
            PutAt((u8)row, (u8)(left + 2), panel_line, fill_length - 2);
    }

    OrvuSetForegroundColor(saved_foreground);
    OrvuSetBackgroundColor(saved_background);
    ZelFreeMemory(lines);
    return ORVU_SUCCESS;
}

void _OrvuParseMessageForBox(const char *text, char **lines, u8 *count, u8 *widest, u32 max_lines, u32 width)
{
    u8 filled = 0, wide = 0;
    if (count)
        *count = 0;
    if (widest)
        *widest = 0;
    if (!text || !lines || !count || !widest)
        return;
    const char *p = text;
    while (*p == '\n' || *p == '\r')
        p++;
    if (!*p || max_lines == 0 || width > ORVU_COLUMNS || width == 0)
        return;

    auto add_line = [&](const char *start, size_t length) {
        // A carriage return before a line end is not part of the line.
        if (length > 0 && start[length - 1] == '\r')
            length--;
        memcpy(lines[filled], start, length);
        lines[filled][length] = '\0';
        if (length > wide)
            wide = (u8)length;
        filled++;
    };

    while (*p && filled < max_lines) {
        const size_t rest = strlen(p);
        size_t length = rest;
        bool forced = false;
        if (rest > width) {
            length = 0;
            for (size_t offset = width; offset >= 1; offset--) {
                if (p[offset] == ' ') {
                    length = offset;
                    break;
                }
            }
            if (length == 0) {
                length = width;
                forced = true;
            }
        }
        const char *line_feed = (const char *)memchr(p, '\n', length);
        if (line_feed) {
            length = (size_t)(line_feed - p);
            forced = false;
        }
        add_line(p, length);
        p += length;
        if (!forced && *p)
            p++;
        while (*p == ' ' || *p == '\n' || *p == '\r') {
            if (*p == '\n' && filled < max_lines)
                add_line(p, 0);
            p++;
        }
    }
    *count = filled;
    *widest = wide;
}

void _OrvuParseMessage(const char *text, char **lines, u8 *count, u8 *widest)
{
    const u32 max_lines = Global_MaxRows > 10 ? Global_MaxRows - 10u : 0u;
    _OrvuParseMessageForBox(text, lines, count, widest, max_lines, 70);
}

void OrvuTypeTextInBox(BoxRecord *box, const char *format, ...)
{
    if (!box)
        return;
    const int rows = (int)box->Bottom - (int)box->Top - 1;
    const int columns = (int)box->Right - (int)box->Left - 1;
    if (rows < 1 || columns < 1 || rows > ORVU_MAX_ROWS || columns > ORVU_COLUMNS)
        return;
    char *buffer = (char *)ZelAllocateMemory(1500);
    char *storage = (char *)ZelAllocateMemory((u32)(rows * (columns + 1)));
    char **lines = (char **)ZelAllocateMemory((u32)(rows * sizeof(char *)));
    if (buffer && storage && lines) {
        va_list args;
        va_start(args, format);
        orvu::FormatText(buffer, 1500, format, args);
        va_end(args);
        for (int i = 0; i < rows; i++)
            lines[i] = storage + i * (columns + 1);
        u8 count = 0, widest = 0;
        _OrvuParseMessageForBox(buffer, lines, &count, &widest, (u32)rows, (u32)columns);
        orvu::OutputBatch batch;
        box->Fill = 1;
        OrvuDrawBox(box);
        for (u8 i = 0; i < count; i++)
            PutAt((u8)(box->Top + 1 + i), (u8)(box->Left + 1), lines[i], strlen(lines[i]));
    }
    ZelFreeMemory(lines);
    ZelFreeMemory(storage);
    ZelFreeMemory(buffer);
}

void OrvuClearScreenWithColorScheme(void)
{
    orvu::OutputBatch batch;
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    OrvuSetForegroundColor(scheme.Foreground);
    OrvuSetBackgroundColor(scheme.Background);
    OrvuClearScreen();
    if (!scheme.ScreenBorders || Global_MaxRows == 0)
        return;
    OrvuSetBackgroundColor(scheme.ScreenBorderBackground);
    PutAt((u8)(Global_MaxRows - 1), ORVU_COLUMNS - 1, " ", 1);
    OrvuSetBackgroundColor(scheme.Background);
    BoxRecord box = {};
    box.Top = 0;
    box.Left = 0;
    box.Bottom = (u8)(Global_MaxRows - 1);
    box.Right = ORVU_COLUMNS - 1;
    box.UseScheme = 1;
    OrvuDrawBox(&box);
}

STATUS_CODE OrvuClearScreenApp(void)
{
    if (g_clear_function)
        g_clear_function(g_clear_context);
    else if (Global_InitializeGraphics)
        OrvuClearScreenWithColorScheme();
    else
        OrvuClearScreen();
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuRegisterClearScreen(OrvuClearScreenFunction function, void *context)
{
    g_clear_function = function;
    g_clear_context = context;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuUnregisterClearScreen(void)
{
    g_clear_function = nullptr;
    g_clear_context = nullptr;
    return ORVU_SUCCESS;
}
