/* The terminal back end of the console UI library: a small table of
 * operations (write, read key bytes, wait for input, size, modes) that the
 * library draws and reads keys through. The back end of the build (Linux, or
 * FreeBSD in the tool's build) is the default; tests install their own. */
#ifndef ORVU_TERMINAL_H
#define ORVU_TERMINAL_H

#include "orvu_types.h"

typedef struct _ORVU_TERMINAL {
    void *Context;
    /* 1 when standard output is a terminal. */
    u8 (*IsTerminal)(void *context);
    /* Reads the input's current modes and keeps them for RestoreModes. */
    STATUS_CODE (*SaveModes)(void *context);
    /* Raw, non-echoing input that never blocks; full screen also switches
     * output processing off. Interrupt keys still raise their signals. */
    STATUS_CODE (*SetRawModes)(void *context, u8 full_screen);
    /* Puts back the modes SaveModes read (nothing when none were saved). */
    STATUS_CODE (*RestoreModes)(void *context);
    /* Writes every byte given. */
    STATUS_CODE (*Write)(void *context, const char *bytes, u32 count);
    /* Reads what is waiting without blocking: the byte count, 0 when nothing
     * waits, -1 when the input has closed. */
    s32 (*Read)(void *context, u8 *buffer, u32 size);
    /* Waits at most timeout_ms for input: 1 ready, 0 not yet (time-out or a
     * signal), -1 when the input has closed. */
    s32 (*WaitForInput)(void *context, u32 timeout_ms);
    /* The terminal's size in character cells. */
    STATUS_CODE (*GetSize)(void *context, u16 *rows, u16 *columns);
    /* Clears the whole terminal in line mode (not in the screen image). */
    STATUS_CODE (*Clear)(void *context);
} ORVU_TERMINAL;

/* The Linux back end over standard input and output. */
ORVU_API const ORVU_TERMINAL *OrvuGetLinuxTerminal(void);

/* Installs a back end (null: the one of this build); done before start-up. */
ORVU_API void OrvuSetTerminal(const ORVU_TERMINAL *terminal);
ORVU_API const ORVU_TERMINAL *OrvuGetTerminal(void);

/* The size of the installed terminal; 1 for null pointers. */
ORVU_API STATUS_CODE OrvuGetTerminalSize(u16 *rows, u16 *columns);

/* 1 while keys can still come: a terminal whose input has not closed, or a
 * key-stroke script being played back. Waiting loops end when it is 0. */
ORVU_API u8 OrvuIsKeyboardAvailable(void);

#endif
