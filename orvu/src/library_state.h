// Library-wide state of the console UI library, and the output collector that
// gathers one screen update and hands it to the terminal in a single write.
#ifndef ORVU_LIBRARY_STATE_H
#define ORVU_LIBRARY_STATE_H

#include <stdarg.h>
#include <stddef.h>

#include <cstddef>

#include "orvu_screen.h"
#include "orvu_terminal.h"

extern u8 Global_InitializeGraphics;
extern u8 Global_MaxRows;
extern u8 Global_CurrentRow;
extern u8 Global_CurrentColumn;
extern u8 Global_CurrentCursor;
extern u32 Global_CurrentForegroundColor;
extern u32 Global_CurrentBackgroundColor;
extern u32 Global_OriginalForegroundColor;
extern u32 Global_OriginalBackgroundColor;
extern char Global_OrvuColorTable[16][15];
extern char Global_BackgroundColorTable[8][15];
extern char Global_TermType[25];
extern volatile u8 Global_CtrlBreakPressed;
extern ScreenImage Global_CurrentScreen;
extern u8 Global_ReadingKeystrokeFile;
extern u8 Global_WritingKeystrokeFile;

namespace orvu {

// The installed back end.
const ORVU_TERMINAL &Terminal();
// The back end of this build (Linux or FreeBSD), used until another is
// installed.
const ORVU_TERMINAL *DefaultTerminal();
// Ctrl-Break through plain signal handlers (the FreeBSD and Windows back
// ends, each with its own signals): install the handler for every signal,
// switch the handling on (flag cleared) or back to the defaults, and what
// the handler does (install again, raise the flag).
void InstallSignalBreakHandler(const int *signals, std::size_t count);
void EnableSignalBreakHandling(const int *signals, std::size_t count, u8 enable);
void SignalBreak(const int *signals, std::size_t count);
// Whether standard output is a terminal, as the back end said at start-up
// (asked once when start-up has not run).
bool IsTerminal();
// Asks the back end again (start-up, a new back end).
void RefreshTerminal();

// Collects output until the outermost batch ends, then writes it at once.
class OutputBatch {
public:
    OutputBatch();
    ~OutputBatch();
    OutputBatch(const OutputBatch &) = delete;
    OutputBatch &operator=(const OutputBatch &) = delete;
};

// Writes what has been collected (before waiting for keys, at exit).
void FlushOutput();
// Bytes that change the terminal in ways the collector does not follow.
void EmitRaw(const char *bytes, size_t count);
void EmitForeground(u32 color);
void EmitBackground(u32 color);
void EmitCursorMove(u8 row, u8 column);
// Characters as the caller printed them; box characters are translated for
// the terminal type.
void EmitCharacters(const char *text, size_t count);

// Puts text at the cursor as OrvuPrintText does, without formatting.
void PutText(const char *text, size_t count);
inline void PutText(const char *text)
{
    size_t count = 0;
    while (text[count])
        count++;
    PutText(text, count);
}

// The text (at most text_size bytes of it) padded with blanks to width
// characters and terminated; returns how many characters came from the text.
size_t PadText(char *line, const char *text, size_t text_size, u32 width);

// Key input state of the back end.
void ResetKeyInput();
bool InputClosed();

// Formats into a bounded buffer; never fails, cuts long output.
void FormatText(char *buffer, size_t size, const char *format, va_list args);

} // namespace orvu

#endif
