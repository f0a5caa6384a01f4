/* Library start-up and shut-down, screen mode, cursor, colours, text output
 * with the shadow screen, saving and repainting the screen, raw key reading,
 * the Ctrl-Break flag and directory reading. */
#ifndef ORVU_SCREEN_H
#define ORVU_SCREEN_H

#include "orvu_types.h"

/* Start-up: screen mode 0 gives 25 rows, any other 50; full screen 1 takes
 * over the whole terminal, 0 keeps line mode. */
ORVU_API STATUS_CODE OrvuInitializeLibraryEx(u8 screen_mode, u8 full_screen);
ORVU_API STATUS_CODE OrvuInitializeLibrary(u8 screen_mode);
/* Shut-down; reset 1 also resets (full screen) or clears (line mode) the terminal. */
ORVU_API STATUS_CODE OrvuExitLibrary(u8 reset);

ORVU_API STATUS_CODE OrvuSetScreenMode(u8 mode);
ORVU_API u8 OrvuGetScreenMode(void);
/* Rows of the current screen mode (0 in line mode). */
ORVU_API u8 OrvuGetScreenRows(void);
/* 1 in full-screen mode. */
ORVU_API u8 OrvuIsFullScreen(void);

ORVU_API STATUS_CODE OrvuSetCursorPosition(u8 row, u8 column);
ORVU_API STATUS_CODE OrvuGetCursorPosition(u8 *row, u8 *column);
ORVU_API void OrvuShowCursor(u8 show);
ORVU_API u8 OrvuIsCursorEnabled(void);

ORVU_API STATUS_CODE OrvuSetForegroundColor(u32 color);
ORVU_API STATUS_CODE OrvuSetBackgroundColor(u32 color);
ORVU_API u32 OrvuGetCurrentForegroundColor(void);
ORVU_API u32 OrvuGetCurrentBackgroundColor(void);

/* Prints formatted text at the cursor in the current colours; nothing passes
 * column 80 and nothing wraps. */
ORVU_API void OrvuPrintText(const char *format, ...) ORVU_PRINTF(1, 2);

ORVU_API STATUS_CODE OrvuClearScreen(void);
ORVU_API STATUS_CODE OrvuSaveScreen(ScreenImage *image);
ORVU_API STATUS_CODE OrvuRestoreScreen(const ScreenImage *image);
/* The shadow screen: what the library believes the terminal shows. */
ORVU_API const ScreenImage *OrvuGetShadowScreen(void);

/* Raw key reading (no scripts, no key traps). */
ORVU_API STATUS_CODE _OrvuGetPendingKeyStroke(KeyStroke *key);
ORVU_API STATUS_CODE _OrvuWaitForKeyPress(KeyStroke *key);
/* Decodes the first key of the bytes (count of them) into key and returns how
 * many bytes it used (0 for no bytes). */
ORVU_API u32 _OrvuDecodeKeyStroke(const u8 *bytes, u32 count, KeyStroke *key);

/* Ctrl-Break: the interrupt, abort and trap signals set a flag instead of
 * ending the program. */
ORVU_API void OrvuEnableOrvuCtrlBreakHandling(u8 enable);
ORVU_API void OrvuControlBreakHandler(int signal_number);
ORVU_API u8 OrvuWasCtrlBreakPressed(void);
ORVU_API void OrvuResetCtrlBreak(void);

ORVU_API void _OrvuSetTerminalModesNonBlocking(void);
ORVU_API void _OrvuRestoreTerminalModes(void);

/* Directories */
ORVU_API DirHandle *OrvuOpenDir(const char *path);
ORVU_API DirHandle *OrvuReadDir(DirHandle *handle);
ORVU_API void _OrvuPopulateDirEntry(DirHandle *handle);
ORVU_API STATUS_CODE OrvuRewindDir(DirHandle *handle);
ORVU_API STATUS_CODE OrvuCloseDir(DirHandle *handle);
ORVU_API STATUS_CODE OrvuCreateDirectory(const char *path);

#endif
