// Standard input and output as the terminal back ends use them: complete
// writes, reads that never block, waiting with poll, and the window size.
#ifndef ORVU_POSIX_IO_H
#define ORVU_POSIX_IO_H

#include "orvu_types.h"

namespace orvu::posix {

// Writes every byte to standard output (again after an interrupted write).
STATUS_CODE WriteAll(const char *bytes, u32 count);
// Reads what standard input has: the count, 0 when nothing waits, -1 when
// the input has closed.
s32 ReadNow(u8 *buffer, u32 size);
// Waits at most timeout_ms for standard input: 1 ready, 0 not yet, -1 closed.
s32 WaitReadable(u32 timeout_ms);
// The window size of standard output (or input).
STATUS_CODE WindowSize(u16 *rows, u16 *columns);

// The same, in the shape of the back end's table entries.
STATUS_CODE TerminalWrite(void *context, const char *bytes, u32 count);
s32 TerminalRead(void *context, u8 *buffer, u32 size);
s32 TerminalWaitForInput(void *context, u32 timeout_ms);
STATUS_CODE TerminalGetSize(void *context, u16 *rows, u16 *columns);

} // namespace orvu::posix

#endif
