// Names of decoded key codes, padded to one width, for showing what a key
// decoded to.
#include "library_state.h"
#include "orvu_freebsd.h"

namespace {

// Looks a key code up in a fixed table and prints the matching name, or the character and number
// of a code the table does not hold.
struct KeyName {
    u8 code;
    const char *name;
};

// The blanks bring each name to the 11 characters of "UNSUPPORTED", so a shorter name printed over
// a longer one leaves no old letters behind.
const KeyName kKeyNames[] = {
    {0, "UNSUPPORTED"},
    {ORVU_KEY_BACKSPACE, "BACKSPACE  "},
    {ORVU_KEY_TAB, "TAB        "},
    {ORVU_KEY_ENTER, "ENTER      "},
    {ORVU_KEY_ESCAPE, "ESCAPE     "},
    {ORVU_KEY_F1, "F1         "},
    {ORVU_KEY_F2, "F2         "},
    {ORVU_KEY_F3, "F3         "},
    {ORVU_KEY_F4, "F4         "},
    {ORVU_KEY_F5, "F5         "},
    {ORVU_KEY_F6, "F6         "},
    {ORVU_KEY_F7, "F7         "},
    {ORVU_KEY_F8, "F8         "},
    {ORVU_KEY_F9, "F9         "},
    {ORVU_KEY_F10, "F10        "},
    {ORVU_KEY_HOME, "HOME       "},
    {ORVU_KEY_UP, "UP         "},
    {ORVU_KEY_PAGE_UP, "PAGEUP     "},
    {ORVU_KEY_LEFT, "LEFT       "},
    {ORVU_KEY_RIGHT, "RIGHT      "},
    {ORVU_KEY_END, "END        "},
    {ORVU_KEY_DOWN, "DOWN       "},
    {ORVU_KEY_PAGE_DOWN, "PAGEDOWN   "},
    {ORVU_KEY_INSERT, "INSERT     "},
    {0x53, "DELETE     "},
    {ORVU_KEY_F11, "F11        "},
    {ORVU_KEY_F12, "F12        "},
};

} // namespace

void _OrvuPrintDecodedKey(u8 code)
{
    for (const KeyName &entry : kKeyNames) {
        if (entry.code == code) {
            orvu::PutText(entry.name);
            return;
        }
    }
    // This form is not padded: code 97, if no entry matches it, prints as "a (97)".
    OrvuPrintText("%c (%d)", (char)code, code);
}
