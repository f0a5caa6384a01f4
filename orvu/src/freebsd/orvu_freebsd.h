/* What only the FreeBSD build of the console UI library carries: its
 * terminal back end, the names of decoded keys and the printable-text test
 * of the command-line parser. */
#ifndef ORVU_FREEBSD_H
#define ORVU_FREEBSD_H

#include "orvu_terminal.h"
#include "orvu_types.h"

/* The FreeBSD back end over standard input and output. */
ORVU_API const ORVU_TERMINAL *OrvuGetFreeBsdTerminal(void);

/* Writes the name of a decoded key code, padded to 11 characters; a code
 * without a name as "%c (%d)". */
ORVU_API void _OrvuPrintDecodedKey(u8 code);

/* 0 for null; 1 for the empty text; else 1 only when every byte is 32 to 126. */
ORVU_API u8 OrvuIsPrintableString(const char *text);

#endif
