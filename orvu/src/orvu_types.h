/* Basic types of the console UI library: status codes, colours, key codes,
 * key strokes, the screen image and directory entries. */
#ifndef ORVU_TYPES_H
#define ORVU_TYPES_H

#include "zel_status.h"
#include "zel_types.h"

#define ORVU_API ZEL_API
#define ORVU_PRINTF(fmt, args) ZEL_PRINTF(fmt, args)

/* Status codes (facility 0xC); texts come from ZelGetStatusCodeDescription. */
#define ORVU_SUCCESS 0u
#define ORVU_INVALID_PARAMETER 1u
#define ORVU_INIT_FAILED 0xC86C0002u
#define ORVU_NO_KEYSTROKE 0x486C0003u
#define ORVU_KEY_UNRECOGNIZED 0xC86C0004u
#define ORVU_BAD_BACKGROUND 0xC86C0005u
#define ORVU_OUT_OF_RANGE 0xC86C0006u
#define ORVU_UNSUPPORTED 0xC86C0007u
#define ORVU_MENU_NOT_INITIALIZED 0xC86C0008u
#define ORVU_ALLOCATION_FAILED 0xC86C0009u
#define ORVU_DEVICE_ERROR 0xC86C000Au
#define ORVU_PARSE_LIST_MALFORMED 0xC86C1001u
#define ORVU_PARSE_CONFLICT 0xC86C1002u
#define ORVU_PARSE_INVALID_OPTION 0xC86C1003u
#define ORVU_PARSE_NO_PARAMETERS 0xC86C1004u
#define ORVU_PARSE_DUPLICATE 0xC86C1005u
#define ORVU_SCREEN_TOO_TALL 0xC86C1006u
#define ORVU_SCREEN_TOO_WIDE 0xC86C1007u
#define ORVU_USER_EXIT 0x486C2000u

/* Screen geometry */
#define ORVU_COLUMNS 80
#define ORVU_MAX_ROWS 50

/* Colour numbers in PC text-mode order; backgrounds are 0-7 only. */
#define ORVU_BLACK 0u
#define ORVU_BLUE 1u
#define ORVU_GREEN 2u
#define ORVU_CYAN 3u
#define ORVU_RED 4u
#define ORVU_MAGENTA 5u
#define ORVU_BROWN 6u
#define ORVU_LIGHT_GREY 7u
#define ORVU_DARK_GREY 8u
#define ORVU_LIGHT_BLUE 9u
#define ORVU_LIGHT_GREEN 10u
#define ORVU_LIGHT_CYAN 11u
#define ORVU_LIGHT_RED 12u
#define ORVU_LIGHT_MAGENTA 13u
#define ORVU_YELLOW 14u
#define ORVU_WHITE 15u

/* Codes of special keys (ASCII flag 0): PC scan codes. */
#define ORVU_KEY_F1 0x3Bu
#define ORVU_KEY_F2 0x3Cu
#define ORVU_KEY_F3 0x3Du
#define ORVU_KEY_F4 0x3Eu
#define ORVU_KEY_F5 0x3Fu
#define ORVU_KEY_F6 0x40u
#define ORVU_KEY_F7 0x41u
#define ORVU_KEY_F8 0x42u
#define ORVU_KEY_F9 0x43u
#define ORVU_KEY_F10 0x44u
#define ORVU_KEY_F11 0x85u
#define ORVU_KEY_F12 0x86u
#define ORVU_KEY_HOME 0x47u
#define ORVU_KEY_UP 0x48u
#define ORVU_KEY_PAGE_UP 0x49u
#define ORVU_KEY_LEFT 0x4Bu
#define ORVU_KEY_RIGHT 0x4Du
#define ORVU_KEY_END 0x4Fu
#define ORVU_KEY_DOWN 0x50u
#define ORVU_KEY_PAGE_DOWN 0x51u
#define ORVU_KEY_INSERT 0x52u
/* Codes of ordinary characters (ASCII flag 1) the library reacts to. */
#define ORVU_KEY_BACKSPACE 8u
#define ORVU_KEY_TAB 9u
#define ORVU_KEY_ENTER 13u
#define ORVU_KEY_ESCAPE 27u

/* Double-line box characters of the PC character set, as callers print them. */
#define ORVU_BOX_VERTICAL 186u
#define ORVU_BOX_UPPER_RIGHT 187u
#define ORVU_BOX_LOWER_RIGHT 188u
#define ORVU_BOX_LOWER_LEFT 200u
#define ORVU_BOX_UPPER_LEFT 201u
#define ORVU_BOX_HORIZONTAL 205u

/* One key: an ASCII character (Ascii 1) or the scan code of a special key
 * (Ascii 0; also a lone or unrecognised escape sequence, code 27). */
typedef struct _KeyStroke {
    u8 Code;
    u8 Ascii;
} KeyStroke;

/* One character cell of a screen image. */
typedef struct _ScreenCell {
    u32 Foreground;
    u32 Background;
    u8 Character;
} ScreenCell;

/* A whole screen, row by row; only the rows of the current mode are used. */
typedef struct _ScreenImage {
    ScreenCell Cells[ORVU_MAX_ROWS][ORVU_COLUMNS];
} ScreenImage;

/* Kinds of directory entries. */
#define ORVU_ENTRY_UNKNOWN 0u
#define ORVU_ENTRY_FILE 1u
#define ORVU_ENTRY_DIRECTORY 2u

/* One element of a directory scan: an owned copy of the name and its kind. */
typedef struct _DirEntry {
    char *Name;
    u32 Kind;
} DirEntry;

/* An open directory. Its first two fields have the layout of a DirEntry. */
typedef struct _DirHandle {
    char *Name;     /* current entry's name, valid until the next read */
    u32 Kind;       /* current entry's kind */
    void *Entry;    /* the stream's current raw entry */
    void *Stream;   /* the directory stream */
    char *Path;     /* copy of the path it was opened with */
} DirHandle;

#endif
