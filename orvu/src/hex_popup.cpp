// Hexadecimal input pop-ups: a hex field with one binary field per digit (each
// edited bit by bit in the nibble editor), and the plain pop-up with the hex
// field alone.
#include <stdio.h>
#include <string.h>

#include "library_state.h"
#include "orvu_os.h"
#include "orvu_register.h"
#include "orvu_scheme.h"
#include "zel_os.h"

namespace {

// Lets the user edit a hex number in a framed window over the saved screen; Escape or a lost
// keyboard leaves the caller's text as it was. The larger form keeps its controls in one array,
// the hex field at index 0 and one binary field per digit after it, and gives way to the plain
// form above 8 digits or when memory runs out. After each focus call the loops read
// Global_OrvuHelperGlobalAction to learn how it ended: escape, the Id of a binary field, or 0. The
// nibble editor opens on top of the larger form, so each has its own saved screen.
ScreenImage g_popup_image;
ScreenImage g_nibble_image;

bool HexPopupIsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An empty text passes, so both pop-ups accept an emptied field as a result.
bool AllHex(const char *text)
{
    for (; *text; text++)
        if (!HexPopupIsHexDigit(*text))
            return false;
    return true;
}

void UpperHex(char *text)
{
    for (; *text; text++)
        if (*text >= 'a' && *text <= 'f')
            *text = (char)(*text - 'a' + 'A');
}

// Leaves the reason in the shared action variable, because the loops cannot otherwise tell Escape
// from Enter once the focus call returns.
void PopUpEscapeAction(Control *)
{
    Global_OrvuHelperGlobalAction = ORVU_ACTION_BUFFER_ESCAPE;
}

// Nothing but ending the focus loop: the pop-up's loop decides.
void EndEditAction(Control *)
{
}

// Writes the highest bit first, so 10 becomes "1010"; text needs five bytes, counting the
// terminator.
void BinaryDigits(char *text, u32 nibble)
{
    for (u32 bit = 0; bit < 4; bit++)
        text[bit] = (nibble >> (3 - bit)) & 1 ? '1' : '0';
    text[4] = '\0';
}

// Any character that is not a hex digit counts as 0, so a binary field can still be filled while
// the hex text holds something invalid.
u32 DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return (u32)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (u32)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (u32)(c - 'A' + 10);
    return 0;
}

} // namespace

void _OrvuDrawSchemeFrame(u8 top, u8 left, u8 bottom, u8 right, const char *title)
{
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    u32 frame[2] = {scheme.BoxBorderBackground, scheme.BoxBorderForeground};
    BoxRecord box = {};
    box.Top = top;
    box.Left = left;
    box.Bottom = bottom;
    box.Right = right;
    box.UseScheme = 1;
    box.Fill = 1;
    box.FillColor = scheme.Background;
    box.Title = title;
    box.FrameColors = frame;
    OrvuDrawBox(&box);
    // The scheme's colours stay set after the frame is drawn, so labels the caller prints next
    // match the box.
    OrvuSetForegroundColor(scheme.Foreground);
    OrvuSetBackgroundColor(scheme.Background);
}

u8 OrvuHexInputPopUpNoBinaryWithReturn(char *text, u32 digits)
{
    if (!text || digits == 0 || digits >= ORVU_CONTROL_TEXT_SIZE)
        return 0;
    OrvuSaveScreen(&g_popup_image);
    u8 r = 0, c = 0;
    OrvuGetCursorPosition(&r, &c);
    // Keeps the right border, at c + digits + 1, within column 79: with 16 digits and the cursor
    // at column 70, c becomes 62 and the border falls on 79.
    if (c + digits > 78)
        c = (u8)(78 - digits);
    const u8 rows = OrvuGetScreenRows();
    if (rows && r + 3 > rows)
        r = (u8)(rows - 3);
    Control field;
    OrvuInitializeControl(&field, ORVU_CONTROL_EDIT_HEX, 1);
    field.Row = (u8)(r + 1);
    field.Column = (u8)(c + 1);
    field.Width = (u8)digits;
    field.EnterActs = 1;
    field.EnterAction = EndEditAction;
    field.EscapeAction = PopUpEscapeAction;
    snprintf(field.Text, sizeof(field.Text), "%s", text);
    _OrvuDrawSchemeFrame(r, c, (u8)(r + 2), (u8)(c + digits + 1), nullptr);
    u8 result = 0;
    for (;;) {
        // Cleared before each round, or an action left from earlier could be read as this field's
        // Escape.
        Global_OrvuHelperGlobalAction = 0;
        OrvuGotFocus(&field);
        // The keyboard test ends the loop when input has closed; with invalid text in the field it
        // would otherwise go round without end.
        if (Global_OrvuHelperGlobalAction == ORVU_ACTION_BUFFER_ESCAPE || !OrvuIsKeyboardAvailable()) {
            Global_OrvuHelperGlobalAction = 0;
            break;
        }
        UpperHex(field.Text);
        if (AllHex(field.Text)) {
            // Copies digits bytes even when fewer were typed, then ends the text at the typed
            // length, so the caller's buffer must hold digits + 1 bytes.
            memcpy(text, field.Text, digits);
            text[digits < strlen(field.Text) ? digits : strlen(field.Text)] = '\0';
            result = 1;
            break;
        }
    }
    OrvuRestoreScreen(&g_popup_image);
    return result;
}

u8 OrvuHexInputPopUpNoBinary(char *text, u32 digits)
{
    return OrvuHexInputPopUpNoBinaryWithReturn(text, digits);
}

// Runs as the Enter action of a binary field. It edits a copy of the field's bits, writes the
// resulting digit into the owning hex field, and leaves the field's Id as the action, which tells
// the outer loop to redraw and return the focus there.
void OrvuBinaryInputPopUp(Control *control)
{
    if (!control)
        return;
    Control *hex = (Control *)control->Owner;
    OrvuSaveScreen(&g_nibble_image);
    u8 r = 0, c = 0;
    OrvuGetCursorPosition(&r, &c);
    const u8 width = control->Width ? control->Width : 4;
    if (c + width + 2 > 79)
        c = (u8)(79 - width - 2);
    const u8 rows = OrvuGetScreenRows();
    if (rows && r + 3 > rows)
        r = (u8)(rows - 3);
    Control field;
    OrvuInitializeControl(&field, ORVU_CONTROL_EDIT_BINARY, 1);
    field.Row = (u8)(r + 1);
    field.Column = (u8)(c + 1);
    field.Width = width;
    field.EnterActs = 1;
    field.EnterAction = EndEditAction;
    field.EscapeAction = PopUpEscapeAction;
    memcpy(field.Text, control->Text, sizeof(field.Text));
    _OrvuDrawSchemeFrame(r, c, (u8)(r + 2), (u8)(c + width + 1), nullptr);
    bool cancelled = false;
    for (;;) {
        Global_OrvuHelperGlobalAction = 0;
        OrvuGotFocus(&field);
        if (Global_OrvuHelperGlobalAction == ORVU_ACTION_BUFFER_ESCAPE || !OrvuIsKeyboardAvailable()) {
            cancelled = true;
            break;
        }
        // The text must fill the whole width with 0s and 1s; "101" in a field of width 4 brings
        // the editor back with that text still in it.
        bool binary = strlen(field.Text) == width;
        for (const char *d = field.Text; *d; d++)
            binary &= *d == '0' || *d == '1';
        if (binary)
            break;
    }
    OrvuRestoreScreen(&g_nibble_image);
    // Escape cancels this nibble only: the pop-up goes on at the field.
    Global_OrvuHelperGlobalAction = (u16)control->Id;
    if (cancelled || !hex)
        return;
    memcpy(control->Text, field.Text, sizeof(control->Text));
    u32 nibble = 0;
    for (const char *d = control->Text; *d; d++)
        nibble = nibble * 2 + (u32)(*d == '1');
    const size_t length = strlen(hex->Text);
    // Value counts digits from the right, starting at 0. If the hex text has become too short to
    // hold that digit, the edit changes nothing in it.
    if (control->Value >= length)
        return;
    // With "1A3" and Value 0 the place is 2, the last character; with Value 2 it is 0, the first.
    const size_t place = length - 1 - control->Value;
    char digit;
    // The case of a letter follows the first character of the hex text: 11 gives 'b' in "a03" but
    // 'B' in "103".
    if (nibble < 10)
        digit = (char)('0' + nibble);
    else if (hex->Text[0] >= 'a' && hex->Text[0] <= 'f')
        digit = (char)('a' + nibble - 10);
    else
        digit = (char)('A' + nibble - 10);
    hex->Text[place] = digit;
}

u8 _OrvuHexInputPopUpWithReturn(char *text, u32 digits, ControlType edit_kind)
{
    if (!text)
        return 0;
    if (digits > 8)
        return OrvuHexInputPopUpNoBinaryWithReturn(text, digits);
    if (digits == 0)
        return 0;
    // The number of binary fields is fixed here by the text passed in, not by digits: "1A" with
    // digits 8 gets two fields, and an empty text gets none.
    u32 n = (u32)strlen(text);
    if (n > digits)
        n = digits;
    Control *controls = (Control *)ZelAllocateMemory((n + 1) * (u32)sizeof(Control));
    if (!controls)
        return OrvuHexInputPopUpNoBinaryWithReturn(text, digits);
    Control &hex = controls[0];
    OrvuInitializeControl(&hex, edit_kind, 1);
    hex.Width = (u8)digits;
    hex.EnterActs = 1;
    hex.EnterAction = EndEditAction;
    hex.EscapeAction = PopUpEscapeAction;
    memcpy(hex.Text, text, n);
    hex.Text[n] = '\0';
    for (u32 j = 1; j <= n; j++) {
        Control &bin = controls[j];
        OrvuInitializeControl(&bin, ORVU_CONTROL_SELECTABLE, 1);
        bin.Width = 4;
        bin.EnterAction = OrvuBinaryInputPopUp;
        bin.EscapeAction = PopUpEscapeAction;
        // The Id equals the index in the array, so an action value can be used directly to pick
        // the control.
        bin.Id = j;
        bin.Value = n - j;
        bin.Owner = &hex;
    }
    OrvuSaveScreen(&g_popup_image);
    u8 r = 0, c = 0;
    OrvuGetCursorPosition(&r, &c);
    const u32 span = 5 * (n + 1);
    if (span + c + 7 > 79)
        c = (u8)(78 - span);
    const u8 rows = OrvuGetScreenRows();
    // The box is seven rows high, r to r + 6: on 25 rows a cursor at row 20 moves r to 18, and the
    // bottom border falls on row 24.
    if (rows && r + 6 >= rows)
        r = (u8)(rows - 7);
    // 17 is the length of the shortest help line, which must fit inside the frame even with one or
    // two digits.
    const u32 L = span > 17 ? span : 17;
    hex.Row = (u8)(r + 1);
    hex.Column = (u8)(c + 6);
    if (n > 0)
        hex.Down = &controls[1];
    for (u32 j = 1; j <= n; j++) {
        Control &bin = controls[j];
        bin.Row = (u8)(r + 2);
        bin.Column = (u8)(c + 6 + 5 * (j - 1));
        bin.Up = &hex;
        // Left and Right form a ring: Right on the last field leads to the first, and Left on the
        // first leads to the last.
        bin.Right = &controls[j == n ? 1 : j + 1];
        bin.Left = &controls[j == 1 ? n : j - 1];
    }
    {
        orvu::OutputBatch batch;
        _OrvuDrawSchemeFrame(r, c, (u8)(r + 6), (u8)(c + L + 1), nullptr);
        OrvuPrintTextAt((u8)(r + 1), (u8)(c + 1), "%s", "Hex: ");
        OrvuPrintTextAt((u8)(r + 2), (u8)(c + 1), "%s", "Bin: ");
        OrvuPrintTextAt((u8)(r + 3), (u8)(c + 1), "%s", "Bit# ");
        OrvuSetCursorPosition((u8)(r + 3), (u8)(c + 6));
        // Labels each field with the number of its lowest bit; three digits give 08, 04 and 00.
        // Each label is five characters wide, matching the spacing of the fields.
        for (u32 j = 0; j < n; j++)
            OrvuPrintText("  %.2d ", (int)(4 * (n - 1 - j)));
        const char *help = L < 25 ? "ENT=save ESC=quit"
                                  : (L > 39 ? "[ENTER] on hex=save  [ESC]=quit no save" : "[ENTER]=save   [ESC]=quit");
        OrvuPrintTextAt((u8)(r + 5), (u8)(c + 1), "%s", help);
    }
    u8 result = 0;
    Global_OrvuHelperGlobalAction = 0;
    for (;;) {
        // The binary fields follow the hex text.
        const size_t length = strlen(hex.Text);
        // Fields are matched to digits from the right. With two fields and "1A3" they show A and
        // 3; with only "3" the left one shows 0000.
        for (u32 j = 1; j <= n; j++) {
            const u32 place = n - j;
            const u32 nibble = place < length ? DigitValue(hex.Text[length - 1 - place]) : 0;
            BinaryDigits(controls[j].Text, nibble);
        }
        for (u32 j = 0; j <= n; j++)
            if (controls[j].DrawAction && !controls[j].HasFocus)
                controls[j].DrawAction(&controls[j]);
        // Taken before the reset below: a binary field that was just edited gets the focus back,
        // while 0 or any other value goes to the hex field.
        const u16 target = Global_OrvuHelperGlobalAction;
        Control *current = target >= 1 && target <= n ? &controls[target] : &hex;
        Global_OrvuHelperGlobalAction = 0;
        OrvuGotFocus(current);
        const u16 action = Global_OrvuHelperGlobalAction;
        if (action == ORVU_ACTION_BUFFER_ESCAPE || !OrvuIsKeyboardAvailable()) {
            Global_OrvuHelperGlobalAction = 0;
            break;
        }
        // A nibble was edited or cancelled, so the pop-up goes on; saving happens when the action
        // is not a field's Id.
        if (action >= 1 && action <= n)
            continue;
        UpperHex(hex.Text);
        if (AllHex(hex.Text)) {
            // Writes up to digits characters and a terminator, so text needs digits + 1 bytes even
            // if it came in shorter.
            snprintf(text, digits + 1, "%s", hex.Text);
            result = 1;
            break;
        }
    }
    OrvuRestoreScreen(&g_popup_image);
    ZelFreeMemory(controls);
    return result;
}

u8 OrvuHexInputPopUpWithReturn(char *text, u32 digits)
{
    return _OrvuHexInputPopUpWithReturn(text, digits, ORVU_CONTROL_EDIT_HEX);
}

u8 OrvuHexInputPopUp(char *text, u32 digits)
{
    return _OrvuHexInputPopUpWithReturn(text, digits, ORVU_CONTROL_EDIT_HEX);
}

u8 OrvuHexInputPopUpNoBackspaceWithReturn(char *text, u32 digits)
{
    return _OrvuHexInputPopUpWithReturn(text, digits, ORVU_CONTROL_EDIT_HEX_NO_BACKSPACE);
}

u8 OrvuHexInputPopUpNoBackspace(char *text, u32 digits)
{
    return _OrvuHexInputPopUpWithReturn(text, digits, ORVU_CONTROL_EDIT_HEX_NO_BACKSPACE);
}
