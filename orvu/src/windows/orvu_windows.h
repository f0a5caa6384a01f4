/* What only the Windows build of the console UI library carries: its
 * terminal back end over the console, and the console seam below it for
 * what the terminal table lacks (cursor, colours, key records). The real
 * console makes the console API and runtime calls; tests install their own. */
#ifndef ORVU_WINDOWS_H
#define ORVU_WINDOWS_H

#include "orvu_terminal.h"
#include "orvu_types.h"

#ifdef __cplusplus
namespace orvu::windows {

/* One key as the runtime's unbuffered console read delivers it: a
 * character, or 0 or 0xE0 followed by the key's scan code. */
struct KeyRecord {
    u8 first;
    u8 second; /* the scan code after a 0 or 0xE0 prefix */
};

class Console {
public:
    virtual ~Console() = default;
    /* Whether both standard handles are there. */
    virtual bool Present() = 0;
    virtual bool IsConsole() = 0;
    virtual bool GetModes(u32 *input, u32 *output) = 0;
    virtual void SetModes(u32 input, u32 output) = 0;
    /* The screen buffer's size and attribute. */
    virtual bool BufferInfo(u16 *rows, u16 *columns, u16 *attribute) = 0;
    virtual void SetBufferSize(u16 rows, u16 columns) = 0;
    virtual void SetWindow(u16 rows, u16 columns) = 0;
    virtual void SetAttribute(u16 attribute) = 0;
    virtual void SetCursor(u16 row, u16 column) = 0;
    virtual void ShowCursor(bool show) = 0;
    /* Text at the cursor, in the current attribute. */
    virtual void Write(const char *text, u32 count) = 0;
    /* Blanks over the whole buffer from the top-left corner. */
    virtual void Fill() = 0;
    /* Whether a key waits, and the next key (waiting for one). */
    virtual bool KeyPending() = 0;
    virtual KeyRecord ReadKey() = 0;
};

Console &CurrentConsole();
/* Installs a console (null: the real one); done before start-up. */
void SetConsole(Console *console);

} // namespace orvu::windows
#endif

/* The Windows back end over the console. */
ORVU_API const ORVU_TERMINAL *OrvuGetWindowsTerminal(void);

#endif
