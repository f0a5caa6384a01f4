// Start-up and shut-down, screen mode, cursor, colours, text output into the
// shadow screen, clearing, saving and repainting, and the output collector
// that sends each screen update to the terminal in one write.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "library_state.h"
#include "orvu_scheme.h"
#include "zel_debug.h"
#include "zel_os.h"

u8 Global_InitializeGraphics = 1;
u8 Global_MaxRows;
u8 Global_CurrentRow;
u8 Global_CurrentColumn;
u8 Global_CurrentCursor;
u32 Global_CurrentForegroundColor;
u32 Global_CurrentBackgroundColor;
u32 Global_OriginalForegroundColor;
u32 Global_OriginalBackgroundColor;
char Global_OrvuColorTable[16][15];
char Global_BackgroundColorTable[8][15];
char Global_TermType[25];
ScreenImage Global_CurrentScreen;

namespace orvu {

namespace {

const ORVU_TERMINAL *g_terminal;
int g_is_terminal = -1; // -1: not asked yet
bool g_started;          // start-up took the terminal over

// The collector: pending bytes and what the terminal is known to show while
// one update is being built. Nothing is known at the start of an update, so
// anything another writer did between updates cannot be overlooked.
struct Output {
    std::string pending;
    int depth = 0;
    int foreground = -1;
    int background = -1;
    int row = -1;
    int column = -1;

    void Forget()
    {
        foreground = background = row = column = -1;
    }
} g_output;

// PC colour order to the terminal's colour digits.
const char kColorDigits[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

void BuildColorTables()
{
    for (u32 color = 0; color < 16; color++)
        ZelPrintStringFormattedSafe(Global_OrvuColorTable[color], sizeof(Global_OrvuColorTable[color]), "%c[%c;3%cm",
                                    27, color < 8 ? '0' : '1', kColorDigits[color & 7]);
    for (u32 color = 0; color < 8; color++)
        ZelPrintStringFormattedSafe(Global_BackgroundColorTable[color], sizeof(Global_BackgroundColorTable[color]),
                                    "%c[4%cm", 27, kColorDigits[color]);
}

bool TermIsAnsi()
{
    return strcmp(Global_TermType, "ansi") == 0;
}

// The DEC line-drawing letter of a double-line box character, or 0.
char LineDrawingLetter(u8 c)
{
    switch (c) {
    case ORVU_BOX_VERTICAL:
        return 'x';
    case ORVU_BOX_UPPER_RIGHT:
        return 'k';
    case ORVU_BOX_LOWER_RIGHT:
        return 'j';
    case ORVU_BOX_LOWER_LEFT:
        return 'm';
    case ORVU_BOX_UPPER_LEFT:
        return 'l';
    case ORVU_BOX_HORIZONTAL:
        return 'q';
    default:
        return 0;
    }
}

} // namespace

const ORVU_TERMINAL &Terminal()
{
    return g_terminal ? *g_terminal : *DefaultTerminal();
}

bool IsTerminal()
{
    if (g_is_terminal < 0)
        RefreshTerminal();
    return g_is_terminal == 1;
}

void RefreshTerminal()
{
    const ORVU_TERMINAL &terminal = Terminal();
    g_is_terminal = terminal.IsTerminal && terminal.IsTerminal(terminal.Context) ? 1 : 0;
}

OutputBatch::OutputBatch()
{
    g_output.depth++;
}

OutputBatch::~OutputBatch()
{
    if (--g_output.depth == 0)
        FlushOutput();
}

void FlushOutput()
{
    g_output.Forget();
    if (g_output.pending.empty())
        return;
    // Whatever the program left in the standard stream goes first.
    fflush(stdout);
    const ORVU_TERMINAL &terminal = Terminal();
    if (terminal.Write)
        terminal.Write(terminal.Context, g_output.pending.data(), (u32)g_output.pending.size());
    g_output.pending.clear();
}

void EmitRaw(const char *bytes, size_t count)
{
    g_output.pending.append(bytes, count);
    g_output.Forget();
}

void EmitForeground(u32 color)
{
    if (color > 15 || g_output.foreground == (int)color)
        return;
    g_output.pending.append(Global_OrvuColorTable[color]);
    g_output.foreground = (int)color;
    // The sequence also resets the other attributes, the background among them.
    g_output.background = -1;
}

void EmitBackground(u32 color)
{
#if defined(_WIN32)
    const u32 kBackgrounds = 16;
#else
    const u32 kBackgrounds = 8;
#endif
    if (color >= kBackgrounds || g_output.background == (int)color)
        return;
    if (color > 7) {
        // The bright backgrounds only the Windows console has.
        char sequence[8];
        ZelPrintStringFormattedSafe(sequence, sizeof(sequence), "%c[10%cm", 27, kColorDigits[color & 7]);
        g_output.pending.append(sequence);
    } else {
        g_output.pending.append(Global_BackgroundColorTable[color]);
    }
    g_output.background = (int)color;
}

void EmitCursorMove(u8 row, u8 column)
{
    if (g_output.row == row && g_output.column == column)
        return;
    char sequence[16];
    const int length = ZelPrintStringFormattedSafe(sequence, sizeof(sequence), "%c[%d;%dH", 27, row + 1, column + 1);
    if (length > 0)
        g_output.pending.append(sequence, (size_t)length);
    g_output.row = row;
    g_output.column = column;
}

void EmitCharacters(const char *text, size_t count)
{
    const bool ansi = TermIsAnsi();
    for (size_t i = 0; i < count; i++) {
        const u8 c = (u8)text[i];
        const char letter = LineDrawingLetter(c);
        bool one_cell = c >= 32 && c < 127;
        if (letter && ansi) {
            g_output.pending.push_back(c == ORVU_BOX_VERTICAL ? '|' : '-');
            one_cell = true;
        } else if (letter) {
            const char sequence[] = {27, '(', '0', letter, 27, '(', 'B'};
            g_output.pending.append(sequence, sizeof(sequence));
            one_cell = true;
        } else {
            g_output.pending.push_back((char)c);
        }
        if (one_cell && g_output.column >= 0 && ++g_output.column < ORVU_COLUMNS)
            continue;
        // Control bytes, other high bytes and the end of a row leave the
        // terminal's cursor where the collector cannot follow it.
        g_output.row = g_output.column = -1;
    }
}

void PutText(const char *text, size_t count)
{
    OutputBatch batch;
    if (IsTerminal()) {
        EmitForeground(Global_CurrentForegroundColor);
        EmitBackground(Global_CurrentBackgroundColor);
    }
    const bool store = Global_CurrentRow < Global_MaxRows;
    size_t start = 0;
    for (size_t i = 0; i < count; i++) {
        const char c = text[i];
        const bool line_end = c == '\r' || c == '\n';
        if (Global_CurrentColumn >= ORVU_COLUMNS && !(line_end && !Global_InitializeGraphics)) {
            // Clipped at column 80: send what came before and drop the rest.
            EmitCharacters(text + start, i - start);
            start = i + 1;
            if (Global_InitializeGraphics) {
                start = count;
                break;
            }
            continue;
        }
        if (store && Global_CurrentColumn < ORVU_COLUMNS) {
            ScreenCell &cell = Global_CurrentScreen.Cells[Global_CurrentRow][Global_CurrentColumn];
            cell.Foreground = Global_CurrentForegroundColor;
            cell.Background = Global_CurrentBackgroundColor;
            cell.Character = (u8)c;
        }
        // In line mode the terminal starts a new line at a line end, so the
        // column starts over there; full-screen callers place the cursor.
        if (line_end && !Global_InitializeGraphics)
            Global_CurrentColumn = 0;
        else
            Global_CurrentColumn++;
    }
    if (start < count)
        EmitCharacters(text + start, count - start);
}

size_t PadText(char *line, const char *text, size_t text_size, u32 width)
{
    size_t length = strnlen(text, text_size);
    if (length > width)
        length = width;
    memcpy(line, text, length);
    memset(line + length, ' ', width - length);
    line[width] = '\0';
    return length;
}

void FormatText(char *buffer, size_t size, const char *format, va_list args)
{
    buffer[0] = '\0';
    if (!format)
        return;
    const int length = vsnprintf(buffer, size, format, args);
    if (length < 0)
        buffer[0] = '\0';
}

} // namespace orvu

using orvu::OutputBatch;

void OrvuSetTerminal(const ORVU_TERMINAL *terminal)
{
    orvu::FlushOutput();
    orvu::g_terminal = terminal;
    orvu::RefreshTerminal();
    orvu::ResetKeyInput();
}

const ORVU_TERMINAL *OrvuGetTerminal(void)
{
    return &orvu::Terminal();
}

STATUS_CODE OrvuGetTerminalSize(u16 *rows, u16 *columns)
{
    if (!rows || !columns)
        return ORVU_INVALID_PARAMETER;
    const ORVU_TERMINAL &terminal = orvu::Terminal();
    if (!terminal.GetSize)
        return ORVU_UNSUPPORTED;
    return terminal.GetSize(terminal.Context, rows, columns);
}

STATUS_CODE OrvuInitializeLibraryEx(u8 screen_mode, u8 full_screen)
{
    Global_InitializeGraphics = full_screen ? 1 : 0;
    if (!full_screen)
        Global_MaxRows = 0; // line mode has no screen mode
    Global_CurrentForegroundColor = Global_OriginalForegroundColor = ORVU_LIGHT_GREY;
    Global_CurrentBackgroundColor = Global_OriginalBackgroundColor = ORVU_BLACK;
    OrvuResetCtrlBreak();
    orvu::BuildColorTables();
    orvu::RefreshTerminal();
    orvu::ResetKeyInput();

    orvu::g_started = false;
    if (!orvu::IsTerminal()) {
        if (!Global_InitializeGraphics)
            return ORVU_SUCCESS;
        _OrvuSetDefaultColorScheme();
        return ORVU_INIT_FAILED;
    }
    // The input's modes are read before anything is sent, so a terminal whose
    // input cannot be used is left exactly as it was.
    const ORVU_TERMINAL &terminal = orvu::Terminal();
    if (!terminal.SaveModes || terminal.SaveModes(terminal.Context) != ORVU_SUCCESS)
        return ORVU_INIT_FAILED;

    OrvuEnableOrvuCtrlBreakHandling(1);
    OutputBatch batch;
    if (Global_InitializeGraphics) {
        char sequence[8];
        ZelPrintStringFormattedSafe(sequence, sizeof(sequence), "%cc", 27);
        orvu::EmitRaw(sequence, strlen(sequence));
        ZelPrintStringFormattedSafe(sequence, sizeof(sequence), "%c%%@", 27);
        orvu::EmitRaw(sequence, strlen(sequence));
        OrvuSetScreenMode(screen_mode);
    }
    Global_TermType[0] = '\0';
    const char *term = ZelGetEnvironmentVariable("TERM", nullptr, 0);
    if (term)
        ZelStringCopySafe(Global_TermType, sizeof(Global_TermType), term, sizeof(Global_TermType) - 1);
    Global_TermType[sizeof(Global_TermType) - 1] = '\0';
    if (terminal.SetRawModes)
        terminal.SetRawModes(terminal.Context, Global_InitializeGraphics);
    orvu::g_started = true;
    if (Global_InitializeGraphics) {
        // Marked hidden only: the console keeps its cursor for the prompt
        // until a screen hides it.
        Global_CurrentCursor = 0;
        _OrvuSetDefaultColorScheme();
#if defined(_WIN32)
        // The console's own colours were saved for the exit; the screen is
        // painted in the scheme's.
        Global_CurrentForegroundColor = OrvuGetCurrentColorScheme()->Foreground;
        Global_CurrentBackgroundColor = OrvuGetCurrentColorScheme()->Background;
#endif
        orvu::EmitForeground(Global_CurrentForegroundColor);
        orvu::EmitBackground(Global_CurrentBackgroundColor);
        OrvuClearScreen();
    }
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuInitializeLibrary(u8 screen_mode)
{
    return OrvuInitializeLibraryEx(screen_mode, 1);
}

STATUS_CODE OrvuExitLibrary(u8 reset)
{
    if (ZelIsDebugFileOpen())
        ZelDebugPrintCloseFile();
    // Off a terminal, or after a start that did not take the terminal over,
    // there is nothing to give back.
    if (!orvu::IsTerminal() || !orvu::g_started) {
        orvu::FlushOutput();
        return ORVU_SUCCESS;
    }
    orvu::g_started = false;
    {
        OutputBatch batch;
        if (Global_InitializeGraphics) {
            OrvuSetForegroundColor(Global_OriginalForegroundColor);
            OrvuSetBackgroundColor(Global_OriginalBackgroundColor);
        }
        if (reset == 1) {
            if (Global_InitializeGraphics) {
                char sequence[4];
                ZelPrintStringFormattedSafe(sequence, sizeof(sequence), "%cc", 27);
                orvu::EmitRaw(sequence, strlen(sequence));
            } else {
                OrvuClearScreen();
            }
        }
        if (Global_InitializeGraphics)
            OrvuShowCursor(1);
    }
    _OrvuRestoreTerminalModes();
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetScreenMode(u8 mode)
{
    Global_MaxRows = mode ? 50 : 25;
#if defined(_WIN32)
    // The console's window takes the screen's rows and 80 columns (the back
    // end turns the window sequence into the console's window size).
    if (orvu::IsTerminal()) {
        OutputBatch batch;
        char sequence[16];
        const int length = ZelPrintStringFormattedSafe(sequence, sizeof(sequence), "%c[8;%u;%ut", 27,
                                                       (unsigned)Global_MaxRows, (unsigned)ORVU_COLUMNS);
        if (length > 0)
            orvu::EmitRaw(sequence, (size_t)length);
    }
#endif
    return ORVU_SUCCESS;
}

u8 OrvuGetScreenMode(void)
{
    return Global_MaxRows != 25 ? 1 : 0;
}

u8 OrvuGetScreenRows(void)
{
    return Global_MaxRows;
}

u8 OrvuIsFullScreen(void)
{
    return Global_InitializeGraphics;
}

STATUS_CODE OrvuSetCursorPosition(u8 row, u8 column)
{
    if (column >= ORVU_COLUMNS || row >= Global_MaxRows)
        return ORVU_OUT_OF_RANGE;
    if (!orvu::IsTerminal())
        return ORVU_SUCCESS;
    OutputBatch batch;
    orvu::EmitCursorMove(row, column);
    Global_CurrentRow = row;
    Global_CurrentColumn = column;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuGetCursorPosition(u8 *row, u8 *column)
{
    if (!row || !column)
        return ORVU_INVALID_PARAMETER;
    *row = Global_CurrentRow;
    *column = Global_CurrentColumn;
    return ORVU_SUCCESS;
}

void OrvuShowCursor(u8 show)
{
    Global_CurrentCursor = show ? 1 : 0;
#if defined(_WIN32)
    // The Windows console has a cursor of its own: a menu hides it and a
    // field that takes input shows it (the back end turns the sequence into
    // the console's cursor visibility).
    if (!orvu::IsTerminal())
        return;
    OutputBatch batch;
    const char *sequence = show ? "\x1b[?25h" : "\x1b[?25l";
    orvu::EmitRaw(sequence, strlen(sequence));
#endif
}

u8 OrvuIsCursorEnabled(void)
{
    return Global_CurrentCursor;
}

STATUS_CODE OrvuSetForegroundColor(u32 color)
{
    if (color > 15)
        return ORVU_INVALID_PARAMETER;
    if (!orvu::IsTerminal())
        return ORVU_SUCCESS;
    OutputBatch batch;
    Global_CurrentForegroundColor = color;
    orvu::EmitForeground(color);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetBackgroundColor(u32 color)
{
    if (color > 15)
        return ORVU_INVALID_PARAMETER;
#if !defined(_WIN32)
    // A terminal has eight background colours; the Windows console sixteen.
    if (color > 7)
        return ORVU_BAD_BACKGROUND;
#endif
    if (!orvu::IsTerminal())
        return ORVU_SUCCESS;
    OutputBatch batch;
    Global_CurrentBackgroundColor = color;
    orvu::EmitBackground(color);
    return ORVU_SUCCESS;
}

u32 OrvuGetCurrentForegroundColor(void)
{
    return Global_CurrentForegroundColor;
}

u32 OrvuGetCurrentBackgroundColor(void)
{
    return Global_CurrentBackgroundColor;
}

void OrvuPrintText(const char *format, ...)
{
    char buffer[1500];
    va_list args;
    va_start(args, format);
    orvu::FormatText(buffer, sizeof(buffer), format, args);
    va_end(args);
    orvu::PutText(buffer, strlen(buffer));
}

STATUS_CODE OrvuClearScreen(void)
{
    if (!orvu::IsTerminal())
        return ORVU_SUCCESS;
    if (!Global_InitializeGraphics) {
        orvu::FlushOutput();
        const ORVU_TERMINAL &terminal = orvu::Terminal();
        return terminal.Clear ? terminal.Clear(terminal.Context) : ORVU_SUCCESS;
    }
    OutputBatch batch;
    // The terminal erases in the background it was last given.
    orvu::EmitForeground(Global_CurrentForegroundColor);
    orvu::EmitBackground(Global_CurrentBackgroundColor);
    char sequence[8];
    ZelPrintStringFormattedSafe(sequence, sizeof(sequence), "%c[2J", 27);
    orvu::EmitRaw(sequence, strlen(sequence));
    OrvuSetCursorPosition(0, 0);
    for (u32 row = 0; row < Global_MaxRows; row++) {
        for (ScreenCell &cell : Global_CurrentScreen.Cells[row]) {
            cell.Foreground = Global_CurrentForegroundColor;
            cell.Background = Global_CurrentBackgroundColor;
            cell.Character = ' ';
        }
    }
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSaveScreen(ScreenImage *image)
{
    if (!image)
        return ORVU_INVALID_PARAMETER;
    memcpy(image->Cells, Global_CurrentScreen.Cells, sizeof(image->Cells[0]) * Global_MaxRows);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuRestoreScreen(const ScreenImage *image)
{
    if (!image)
        return ORVU_INVALID_PARAMETER;
    OutputBatch batch;
    for (int row = (int)Global_MaxRows - 1; row >= 0; row--) {
        for (u8 column = 0; column < ORVU_COLUMNS; column++) {
            const ScreenCell &cell = image->Cells[row][column];
            OrvuSetCursorPosition((u8)row, column);
            OrvuSetBackgroundColor(cell.Background);
            OrvuSetForegroundColor(cell.Foreground);
            const char character = (char)cell.Character;
            orvu::PutText(&character, 1);
        }
    }
    return ORVU_SUCCESS;
}

const ScreenImage *OrvuGetShadowScreen(void)
{
    return &Global_CurrentScreen;
}
