// Keyboard string input: edits a text in place by input kind, echoing what
// is typed, until a key that ends the input.
#include <string.h>

#include "library_state.h"
#include "orvu_control.h"
#include "orvu_os.h"

namespace {

bool IsDigit(u8 c)
{
    return c >= '0' && c <= '9';
}

bool StringInputIsHexDigit(u8 c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool KindAccepts(u32 kind, u8 c)
{
    switch (kind) {
    case ORVU_INPUT_DECIMAL:
        return IsDigit(c);
    case ORVU_INPUT_DECIMAL_POINT:
        return IsDigit(c) || c == '.';
    case ORVU_INPUT_HEX:
    case ORVU_INPUT_HEX_NO_BACKSPACE:
        return StringInputIsHexDigit(c);
    case ORVU_INPUT_BINARY:
        return c == '0' || c == '1';
    default:
        // Any character that takes a cell; control bytes would disturb the screen.
        return c >= 32 && c != 127;
    }
}

// The exit code of a special key, or -1 for keys the input ignores.
int SpecialKeyExit(u8 code)
{
    if (code >= ORVU_KEY_F1 && code <= ORVU_KEY_F10)
        return (int)(ORVU_EXIT_F1 + (code - ORVU_KEY_F1));
    switch (code) {
    case ORVU_KEY_UP:
        return ORVU_EXIT_UP;
    case ORVU_KEY_DOWN:
        return ORVU_EXIT_DOWN;
    case ORVU_KEY_HOME:
        return ORVU_EXIT_HOME;
    case ORVU_KEY_END:
        return ORVU_EXIT_END;
    case ORVU_KEY_PAGE_DOWN:
        return ORVU_EXIT_PAGE_DOWN;
    case ORVU_KEY_PAGE_UP:
        return ORVU_EXIT_PAGE_UP;
    case 0x53: // Delete
        return ORVU_EXIT_DELETE;
    case ORVU_KEY_INSERT:
        return ORVU_EXIT_INSERT;
    default:
        return -1;
    }
}

} // namespace

EditExitCode OrvuGetStringFromKeyboardExtended(char *text, u32 maximum, u32 kind, u32 flags, u8 cursor_moves)
{
    if (!text)
        return ORVU_EXIT_ENTER;
    if (maximum > 79)
        maximum = 79;
    const bool full_screen = Global_InitializeGraphics;
    const u8 saved_cursor = OrvuIsCursorEnabled();
    u32 length = (u32)strlen(text);
    u32 position = 0;
    u8 row = 0, column = 0;
    OrvuGetCursorPosition(&row, &column);
    if (full_screen) {
        OrvuShowCursor(1);
        if (flags & ORVU_EDIT_CURSOR_AT_END) {
            position = length;
            const u32 moved = (u32)column + position;
            column = (u8)(moved > ORVU_COLUMNS - 1 ? ORVU_COLUMNS - 1 : moved);
            OrvuSetCursorPosition(row, column);
        }
    }

    EditExitCode code = ORVU_EXIT_ENTER;
    for (;;) {
        KeyStroke key = {0, 0};
        OrvuWaitForKeyPress(&key);
        if (key.Code == 0 && !OrvuIsKeyboardAvailable()) {
            code = ORVU_EXIT_ESCAPE;
            break;
        }
        if (key.Ascii && key.Code == ORVU_KEY_BACKSPACE && kind != ORVU_INPUT_HEX_NO_BACKSPACE) {
            if (position > 0 && (!full_screen || column > 0)) {
                position--;
                text[position] = '\0';
                length = position;
                if (full_screen) {
                    column--;
                    OrvuSetCursorPosition(row, column);
                    orvu::PutText(" ", 1);
                    OrvuSetCursorPosition(row, column);
                } else {
                    orvu::PutText("\b \b", 3);
                }
            }
            continue;
        }
        if (key.Ascii && key.Code == ORVU_KEY_ENTER) {
            code = ORVU_EXIT_ENTER;
            break;
        }
        if (key.Code == ORVU_KEY_TAB) {
            code = ORVU_EXIT_TAB;
            break;
        }
        if (key.Code == ORVU_KEY_ESCAPE) {
            code = ORVU_EXIT_ESCAPE;
            break;
        }
        if (!key.Ascii) {
            if (key.Code == ORVU_KEY_RIGHT || key.Code == ORVU_KEY_LEFT) {
                const bool right = key.Code == ORVU_KEY_RIGHT;
                if (!cursor_moves) {
                    code = right ? ORVU_EXIT_RIGHT : ORVU_EXIT_LEFT;
                    break;
                }
                if (right && position < length) {
                    position++;
                    if (full_screen && column < ORVU_COLUMNS - 1)
                        OrvuSetCursorPosition(row, ++column);
                } else if (!right && position > 0) {
                    position--;
                    if (full_screen && column > 0)
                        OrvuSetCursorPosition(row, --column);
                }
                continue;
            }
            const int exit_code = SpecialKeyExit(key.Code);
            if (exit_code >= 0) {
                code = (EditExitCode)exit_code;
                break;
            }
            continue;
        }
        if (position >= maximum || !KindAccepts(kind, key.Code))
            continue;
        const char c = (char)key.Code;
        if (full_screen) {
            OrvuSetCursorPosition(row, column);
            orvu::PutText(&c, 1);
            if (column < ORVU_COLUMNS - 1)
                column++;
            OrvuSetCursorPosition(row, column);
        } else {
            orvu::PutText(&c, 1);
        }
        text[position] = c;
        if (position == length)
            length++;
        position++;
    }
    text[length] = '\0';
    if (full_screen)
        OrvuShowCursor(saved_cursor);
    return code;
}
