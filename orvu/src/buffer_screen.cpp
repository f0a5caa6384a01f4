// Memory-buffer screens: a caller's buffer as pages of 8-, 16-, 32- or 64-bit
// hexadecimal fields with an address column, an optional ASCII column, paging,
// saving to a text file and in-place editing that Escape or F5 undo and F6
// commits; the buffer-field pop-up other screens use for their number fields.
#include <stdio.h>
#include <string.h>

#include <new>

#include "library_state.h"
#include "orvu_cmdparse.h"
#include "orvu_convert.h"
#include "orvu_message.h"
#include "orvu_os.h"
#include "orvu_register.h"
#include "orvu_scheme.h"
#include "zel_debug.h"
#include "zel_os.h"

Control *Global_OrvuBufferScreen_Control;

namespace {

ScreenImage g_save_image;

constexpr u32 kMostPageRows = 50;

enum Button { kF5, kF6, kF7, kEsc, kPgDn, kPgUp, kAction, kButtonCount };

struct Screen {
    char title[ORVU_REGISTER_TEXT_SIZE];
    Control *fields = nullptr; // rows_per_page x per_row, element order
    Control buttons[kButtonCount];
    bool has_button[kButtonCount] = {};
    RegisterAction *action = nullptr;
    u8 *buffer = nullptr;
    u8 *saved = nullptr;
    u32 count = 0, bits = 0, bytes = 0, per_row = 0, rows = 0, first = 0, base = 0;
    u32 digits = 0, flags = 0;
    u8 top = 0, left = 0, bottom = 0, right = 0;
    bool read_only = false, paging = false, changed = false;
};

u32 ElementBytes(u32 bits)
{
    return bits / 8;
}

u64 ElementAt(const u8 *buffer, u32 bytes, u32 index)
{
    const u8 *p = buffer + (size_t)index * bytes;
    switch (bytes) {
    case 1: return *p;
    case 2: { u16 v; memcpy(&v, p, 2); return v; }
    case 4: { u32 v; memcpy(&v, p, 4); return v; }
    default: { u64 v; memcpy(&v, p, 8); return v; }
    }
}

void StoreByWidth(void *data, u32 width, u64 value)
{
    if (!data)
        return;
    switch (width) {
    case 2: { const u8 v = (u8)value; memcpy(data, &v, 1); break; }
    case 4: { const u16 v = (u16)value; memcpy(data, &v, 2); break; }
    case 8: { const u32 v = (u32)value; memcpy(data, &v, 4); break; }
    case 16: memcpy(data, &value, 8); break;
    default: break;
    }
}

void FieldText(char *text, size_t size, u32 bytes, u64 value)
{
    switch (bytes) {
    case 1: snprintf(text, size, "%-2.2X", (u32)value); break;
    case 2: snprintf(text, size, "%-4.4X", (u32)value); break;
    case 4: snprintf(text, size, "%-8.8X", (u32)value); break;
    default: {
        char hex[ORVU_HEX_TEXT_SIZE];
        OrvuU64ToHexString(hex, value);
        snprintf(text, size, "%s", hex);
        break;
    }
    }
}

// Every action of the screen records its word and the control it came from.
void SetBufferAction(Control *control, u16 action)
{
    Global_OrvuHelperGlobalAction = action;
    Global_OrvuBufferScreen_Control = control;
}

void _OrvuBufScreenControlEscapeAction(Control *c) { SetBufferAction(c, ORVU_ACTION_BUFFER_ESCAPE); }
void _OrvuBufScreenControlFuncKeyAction(Control *c, EditExitCode code)
{
    SetBufferAction(c, (u16)(ORVU_ACTION_BUFFER_BASE + code));
}
void _OrvuBufScreenF5KeyAction(Control *c) { SetBufferAction(c, ORVU_ACTION_BUFFER_F5); }
void _OrvuBufScreenF6KeyAction(Control *c) { SetBufferAction(c, ORVU_ACTION_BUFFER_F6); }
void _OrvuBufScreenF7KeyAction(Control *c) { SetBufferAction(c, ORVU_ACTION_BUFFER_F7); }
void _OrvuBufScreenF9KeyAction(Control *c) { SetBufferAction(c, ORVU_ACTION_BUFFER_PAGE_DOWN); }
void _OrvuBufScreenF10KeyAction(Control *c) { SetBufferAction(c, ORVU_ACTION_BUFFER_PAGE_UP); }
void _OrvuBufScreenCallbackKeyAction(Control *c)
{
    const RegisterAction *action = (const RegisterAction *)c->Data;
    Global_OrvuBufferScreen_Control = c;
    if (action)
        Global_OrvuHelperGlobalAction = (u16)(ORVU_ACTION_BUFFER_BASE + action->Key);
}

const char *AddressFormat(u32 digits)
{
    switch (digits) {
    case 2: return "0x%2.2X";
    case 3: return "0x%3.3X";
    case 4: return "0x%4.4X";
    default: return "0x%8.8X";
    }
}

u32 AddressWidth(u32 digits)
{
    return digits ? digits + 3 : 11;
}

u32 ElementSpan(u32 digits)
{
    return digits ? digits + 10 : 18;
}

Control *FieldAt(Screen &s, u32 row, u32 k)
{
    const u32 index = s.first + row * s.per_row + k;
    if (row >= s.rows || k >= s.per_row || index >= s.count)
        return nullptr;
    return &s.fields[row * s.per_row + k];
}

void InitButton(Screen &s, Button which, const char *text, u8 row, u8 column, ControlAction enter)
{
    Control &b = s.buttons[which];
    OrvuInitializeControl(&b, ORVU_CONTROL_SELECTABLE, 1);
    snprintf(b.Text, sizeof(b.Text), "%s", text);
    b.Width = (u8)strlen(b.Text);
    b.Row = row;
    b.Column = column;
    b.Foreground = OrvuGetColorSchemeHotkeyTextColor();
    b.EnterAction = enter;
    b.EscapeAction = _OrvuBufScreenControlEscapeAction;
    b.FunctionKeyAction = _OrvuBufScreenControlFuncKeyAction;
    s.has_button[which] = true;
}

void Ring(Control *a, Control *b, Control *c)
{
    Control *ring[3] = {a, b, c};
    u32 n = 0;
    Control *list[3];
    for (Control *x : ring)
        if (x)
            list[n++] = x;
    for (u32 i = 0; i < n; i++) {
        list[i]->Right = list[(i + 1) % n];
        list[i]->Left = list[(i + n - 1) % n];
    }
}

Control *ButtonOf(Screen &s, Button which)
{
    return s.has_button[which] ? &s.buttons[which] : nullptr;
}

void _OrvuShowRawBufferPage(Screen &s)
{
    const u32 page_rows = s.rows;
    const u32 A = AddressWidth(s.digits);
    const u32 V0 = s.left + 1 + A;
    const bool ascii = s.bits == 8 && (s.flags & ORVU_BUFFER_ASCII);
    const bool element_addresses = s.bits == 32 && (s.flags & ORVU_BUFFER_ELEMENT_ADDRESSES);
    const u32 unit = s.flags & ORVU_BUFFER_ADDRESS_UNIT_MASK;
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    orvu::OutputBatch batch;
    for (u32 r = 0; r < page_rows; r++) {
        const u8 row = (u8)(s.top + 2 + r);
        const u32 element = s.first + r * s.per_row;
        u32 address;
        if (unit == 0)
            address = (s.first + s.base) * s.bytes + r * s.per_row * s.bytes;
        else if (unit == 0x20)
            address = s.first + s.base + r * s.per_row;
        else
            address = (s.first + s.base) / 2 + r * (s.per_row / 2);
        OrvuSetForegroundColor(scheme.Foreground);
        OrvuSetBackgroundColor(scheme.Background);
        // Clear the row's area first: positions past the buffer's end stay blank.
        char blank[ORVU_COLUMNS + 1];
        const u32 span = s.right > s.left + 1 ? s.right - s.left - 1 : 0;
        memset(blank, ' ', span);
        blank[span] = '\0';
        OrvuPrintTextAt(row, (u8)(s.left + 1), "%s", blank);
        if (element >= s.count)
            continue;
        OrvuPrintTextAt(row, (u8)(s.left + 1), AddressFormat(s.digits), address);
        if (ascii)
            OrvuPrintTextAt(row, (u8)(V0 + 3 * s.per_row + 1), "%c", (char)179);
        for (u32 k = 0; k < s.per_row; k++) {
            const u32 index = element + k;
            Control *field = FieldAt(s, r, k);
            if (!field)
                break;
            OrvuInitializeControl(field, ORVU_CONTROL_SELECTABLE, 1);
            field->Foreground = scheme.HotkeyText;
            field->Id = index;
            field->EnterAction = s.read_only ? _OrvuBufferScreenNoOp : _OrvuBufScreenHexEditControlPopUp;
            field->EscapeAction = _OrvuBufScreenControlEscapeAction;
            field->FunctionKeyAction = _OrvuBufScreenControlFuncKeyAction;
            field->Data = s.buffer + (size_t)index * s.bytes;
            field->Row = row;
            const u64 value = ElementAt(s.buffer, s.bytes, index);
            FieldText(field->Text, sizeof(field->Text), s.bytes, value);
            field->Width = (u8)(2 * s.bytes);
            switch (s.bits) {
            case 8:
                field->Column = (u8)(V0 + 3 * k);
                if (ascii) {
                    const u8 c = (u8)value;
                    OrvuSetForegroundColor(scheme.Foreground);
                    OrvuPrintTextAt(row, (u8)(V0 + 3 * s.per_row + 3 + k), "%c", (char)(c <= 31 ? 250 : c));
                }
                break;
            case 16:
                field->Column = (u8)(V0 + 5 * k);
                break;
            case 32:
                if (element_addresses) {
                    field->Column = (u8)(V0 + k * ElementSpan(s.digits));
                    if (k > 0) {
                        const u32 step = unit == 0 ? s.bytes : 1;
                        OrvuSetForegroundColor(scheme.Foreground);
                        OrvuPrintTextAt(row, (u8)(field->Column - (s.digits ? s.digits + 1 : 9)), "%4.4X",
                                        address + k * step);
                    }
                } else {
                    field->Column = (u8)(V0 + 9 * k);
                }
                break;
            default:
                field->Column = (u8)(V0 + 17 * k);
                break;
            }
        }
    }
    // Neighbours within the page, then to the buttons.
    for (u32 r = 0; r < page_rows; r++) {
        for (u32 k = 0; k < s.per_row; k++) {
            Control *field = FieldAt(s, r, k);
            if (!field)
                continue;
            u32 last_k = k;
            while (FieldAt(s, r, last_k + 1))
                last_k++;
            u32 row_last = 0;
            while (FieldAt(s, r, row_last + 1))
                row_last++;
            field->Right = FieldAt(s, r, k + 1) ? FieldAt(s, r, k + 1) : FieldAt(s, r, 0);
            field->Left = k > 0 ? FieldAt(s, r, k - 1) : FieldAt(s, r, row_last);
            u32 column_last = r;
            while (FieldAt(s, column_last + 1, k))
                column_last++;
            field->Down = FieldAt(s, r + 1, k) ? FieldAt(s, r + 1, k) : FieldAt(s, 0, k);
            field->Up = r > 0 ? FieldAt(s, r - 1, k) : FieldAt(s, column_last, k);
        }
    }
    Control *first_field = FieldAt(s, 0, 0);
    if (first_field) {
        u32 last_row = 0;
        while (FieldAt(s, last_row + 1, 0))
            last_row++;
        Control *last_first = FieldAt(s, last_row, 0);
        Control *above = s.paging ? ButtonOf(s, kPgDn) : (s.read_only ? ButtonOf(s, kF5) : ButtonOf(s, kF6));
        first_field->Up = above;
        if (above)
            above->Down = first_field;
        last_first->Down = ButtonOf(s, kF5);
        s.buttons[kF5].Up = last_first;
        s.buttons[kEsc].Up = last_first;
        if (s.has_button[kF6] && !s.paging)
            s.buttons[kF6].Down = first_field;
        if (s.has_button[kF7] && !s.paging)
            s.buttons[kF7].Down = first_field;
        if (s.paging) {
            s.buttons[kPgDn].Down = first_field;
            s.buttons[kPgUp].Down = first_field;
        }
        if (s.read_only && !s.paging)
            s.buttons[kF5].Down = first_field;
    }
    for (u32 i = 0; i < s.rows * s.per_row; i++)
        if (s.first + i < s.count && s.fields[i].DrawAction)
            s.fields[i].DrawAction(&s.fields[i]);
}

void RewritePage(Screen &s)
{
    for (u32 i = 0; i < s.rows * s.per_row; i++) {
        const u32 index = s.first + i;
        if (index >= s.count)
            break;
        Control &field = s.fields[i];
        field.Changed = 0;
        FieldText(field.Text, sizeof(field.Text), s.bytes, ElementAt(s.buffer, s.bytes, index));
        if (field.DrawAction)
            field.DrawAction(&field);
    }
}

void _OrvuBufferScreenClearChanges(Screen &s)
{
    memcpy(s.buffer, s.saved, (size_t)s.count * s.bytes);
    RewritePage(s);
}

// Edits of every page count, not only those of the page shown.
bool _OrvuBufferScreenCheckForChanges(const Screen &s)
{
    return memcmp(s.buffer, s.saved, (size_t)s.count * s.bytes) != 0;
}

void _OrvuBufferScreenSaveToFile(Screen &s)
{
    OrvuSaveScreen(&g_save_image);
    const char *answer = _OrvuInputBox("              Enter Legal File Name for this OS              ", "",
                                       ORVU_INPUT_BOX_TEXT, ORVU_MB_COLOR_SCHEME);
    char name[ORVU_REGISTER_TEXT_SIZE] = {};
    if (answer)
        snprintf(name, sizeof(name), "%.79s", answer);
    OrvuRestoreScreen(&g_save_image);
    if (!name[0])
        return;
    FILE *file = fopen(name, "w");
    if (!file) {
        OrvuShowError("%s", "Could not open file for writing");
        return;
    }
    _OrvuWriteBufferToFile(s.buffer, s.count, s.bits, s.per_row, file);
    fclose(file);
}

void _OrvuManageBufferScreenControls(Screen &s)
{
    const u32 page = s.per_row * s.rows;
    for (;;) {
        Global_OrvuHelperGlobalAction = 0;
        Control *current = Global_OrvuBufferScreen_Control;
        if (current && current->FocusLoop)
            current->FocusLoop(current);
        const u16 action = Global_OrvuHelperGlobalAction;
        if (!OrvuIsKeyboardAvailable() && action != ORVU_ACTION_BUFFER_F6) {
            _OrvuBufferScreenClearChanges(s);
            s.changed = false;
            return;
        }
        if (action == ORVU_ACTION_BUFFER_ESCAPE) {
            _OrvuBufferScreenClearChanges(s);
            s.changed = false;
            return;
        }
        if (action == ORVU_ACTION_BUFFER_F5) {
            _OrvuBufferScreenClearChanges(s);
            s.changed = false;
        } else if (action == ORVU_ACTION_BUFFER_F6) {
            s.changed = _OrvuBufferScreenCheckForChanges(s);
            return;
        } else if (action == ORVU_ACTION_BUFFER_F7) {
            _OrvuBufferScreenSaveToFile(s);
        } else if ((action == ORVU_ACTION_BUFFER_F9 || action == ORVU_ACTION_BUFFER_PAGE_DOWN) && s.paging) {
            s.first += page;
            if (s.first >= s.count)
                s.first = 0;
            if (action == ORVU_ACTION_BUFFER_PAGE_DOWN)
                Global_OrvuBufferScreen_Control = &s.buttons[kPgDn];
            _OrvuShowRawBufferPage(s);
        } else if ((action == ORVU_ACTION_BUFFER_F10 || action == ORVU_ACTION_BUFFER_PAGE_UP) && s.paging) {
            s.first = s.first >= page ? s.first - page : (s.count > page ? s.count - page : 0);
            if (action == ORVU_ACTION_BUFFER_PAGE_UP)
                Global_OrvuBufferScreen_Control = &s.buttons[kPgUp];
            _OrvuShowRawBufferPage(s);
        } else if (s.action && action == (u16)(ORVU_ACTION_BUFFER_BASE + s.action->Key)) {
            if (s.action->Operation)
                s.action->Operation(s.action);
            if (s.action->ExitFlag == 1)
                return;
        }
        if (!Global_OrvuBufferScreen_Control)
            return;
    }
}

} // namespace

STATUS_CODE _OrvuWriteBufferToFile(const void *buffer, u32 count, u32 bits, u32 per_row, void *file)
{
    FILE *out = (FILE *)file;
    const u32 bytes = ElementBytes(bits);
    if (!buffer || !out || per_row == 0 || (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8))
        return ORVU_INVALID_PARAMETER;
    const u8 *data = (const u8 *)buffer;
    for (u32 index = 0; index < count; index += per_row) {
        for (u32 k = 0; k < per_row; k++) {
            const u32 element = index + k;
            const u64 value = element < count ? ElementAt(data, bytes, element) : 0;
            if (k)
                fputc(' ', out);
            if (bytes == 8) {
                char hex[ORVU_HEX_TEXT_SIZE];
                fputs(OrvuU64ToHexString(hex, value), out);
            } else {
                fprintf(out, bytes == 1 ? "%2.2X" : (bytes == 2 ? "%4.4X" : "%8.8X"), (u32)value);
            }
        }
        fputc('\n', out);
    }
    return ORVU_SUCCESS;
}

void _OrvuBufScreenHexEditControlPopUp(Control *control)
{
    if (!control)
        return;
    char before[ORVU_CONTROL_TEXT_SIZE];
    memcpy(before, control->Text, sizeof(before));
    OrvuHexInputPopUp(control->Text, control->Width);
    if (memcmp(before, control->Text, sizeof(before)) != 0) {
        control->Changed = 1;
        StoreByWidth(control->Data, control->Width, _OrvuAsciiToHexLen(control->Text, control->Width));
    }
    if (control->DrawAction)
        control->DrawAction(control);
    Global_OrvuBufferScreen_Control = control;
    if (Global_OrvuHelperGlobalAction != ORVU_ACTION_REGISTER_ESCAPE) {
        Global_OrvuResumeControl = control;
        Global_OrvuHelperGlobalAction = ORVU_ACTION_RESUME;
    }
}

void _OrvuBufferScreenNoOp(Control *control)
{
    Global_OrvuBufferScreen_Control = control;
}

STATUS_CODE _OrvuShowMemoryBufferXXScreenEx(void *buffer, u32 count, u32 address_base, u32 first,
                                            RegisterAction *action, u32 rows, u8 read_only, const char *title,
                                            u32 bits, const u32 *flags_pointer, u8 *changed)
{
    if (bits != 8 && bits != 16 && bits != 32 && bits != 64)
        return ORVU_INVALID_PARAMETER;
    if (!buffer || count == 0)
        return ORVU_INVALID_PARAMETER;
    const u32 flags = flags_pointer ? (*flags_pointer & 0xFFFFu) : 0;
    Screen *s = new (std::nothrow) Screen;
    if (!s)
        return ORVU_ALLOCATION_FAILED;
    s->bits = bits;
    s->bytes = ElementBytes(bits);
    s->count = count;
    s->buffer = (u8 *)buffer;
    s->saved = (u8 *)ZelAllocateMemory(count * s->bytes);
    if (!s->saved) {
        delete s;
        return ORVU_ALLOCATION_FAILED;
    }
    memcpy(s->saved, buffer, (size_t)count * s->bytes);
    s->first = first < count ? first : 0;
    s->base = address_base;
    s->action = action;
    s->read_only = read_only != 0;
    s->flags = flags;
    s->digits = flags & ORVU_BUFFER_ADDRESS_DIGITS_MASK;
    if (title)
        snprintf(s->title, sizeof(s->title), "[ %.75s ]", title);
    else
        snprintf(s->title, sizeof(s->title), "%s", "[ Memory Buffer ]");
    u32 per_row = (flags & ORVU_BUFFER_PER_ROW_MASK) >> ORVU_BUFFER_PER_ROW_SHIFT;
    if (per_row == 0)
        per_row = bits == 8 ? 16 : (bits == 16 ? 8 : 4);
    s->per_row = per_row;
    u32 width = s->digits ? s->digits + 5 : 13;
    const u32 field = bits == 8 ? 3 : (bits == 16 ? 5 : (bits == 32 ? 9 : 17));
    width += field * per_row;
    if (bits == 32 && (flags & ORVU_BUFFER_ELEMENT_ADDRESSES)) {
        width += (per_row - 1) * (s->digits ? s->digits + 1 : 9);
        if (width > 77) {
            ZelFreeMemory(s->saved);
            delete s;
            return ORVU_INVALID_PARAMETER;
        }
    }
    if (bits == 8 && (flags & ORVU_BUFFER_ASCII))
        width += per_row + 4;
    if (width < 46)
        width = 46;
    if (width > 79)
        width = 79;
    const u32 needed = (count + per_row - 1) / per_row;
    s->rows = rows ? rows : (needed < 16 ? needed : 16);
    // A page holds what a screen can show: its fields, their links and the
    // paging step all keep to the rows drawn.
    if (s->rows > kMostPageRows) {
        ZelMaskedDebugPrint(0x800000, "Error: ORVU screen rows %d > maximum %d. Some controls are not visible!",
                            (int)s->rows, (int)kMostPageRows);
        s->rows = kMostPageRows;
    }
    s->paging = needed > 16 || needed > s->rows;
    s->fields = (Control *)ZelAllocateMemory(s->rows * per_row * (u32)sizeof(Control));
    if (!s->fields) {
        ZelFreeMemory(s->saved);
        delete s;
        return ORVU_ALLOCATION_FAILED;
    }
    memset(s->fields, 0, s->rows * per_row * sizeof(Control));
    const u8 screen_rows = OrvuGetScreenMode() ? 50 : 25;
    const u32 shown_rows = s->rows;
    if (flags & ORVU_BUFFER_CENTERED) {
        s->left = (u8)((80 - width) / 2);
        s->right = (u8)(s->left + width);
        s->top = (u8)(screen_rows > shown_rows + 6 ? (screen_rows - shown_rows - 6) / 2 : 0);
        s->bottom = (u8)(s->top + shown_rows + 6);
    } else {
        s->left = 0;
        s->top = 0;
        s->right = (u8)width;
        s->bottom = (u8)(shown_rows + 6);
    }
    if (s->right > 79)
        s->right = 79;
    const u8 b = s->bottom, l = s->left;
    InitButton(*s, kF5, "[F5]", (u8)(b - 3), (u8)(l + 2), _OrvuBufScreenF5KeyAction);
    InitButton(*s, kEsc, "[ESC]", (u8)(b - 3), (u8)(l + 25), _OrvuBufScreenControlEscapeAction);
    if (action) {
        InitButton(*s, kAction, action->FirstLabel, (u8)(b - 3), (u8)(l + 50), _OrvuBufScreenCallbackKeyAction);
        s->buttons[kAction].Data = action;
    }
    if (!s->read_only)
        InitButton(*s, kF6, "[F6]", (u8)(b - 2), (u8)(l + 2), _OrvuBufScreenF6KeyAction);
    InitButton(*s, kF7, "[F7]", (u8)(b - 2), (u8)(l + 25), _OrvuBufScreenF7KeyAction);
    if (s->paging) {
        InitButton(*s, kPgDn, "[PGDN]", (u8)(b - 1), (u8)(l + 2), _OrvuBufScreenF9KeyAction);
        InitButton(*s, kPgUp, "[PGUP]", (u8)(b - 1), (u8)(l + 25), _OrvuBufScreenF10KeyAction);
    }
    Ring(&s->buttons[kF5], &s->buttons[kEsc], ButtonOf(*s, kAction));
    Ring(ButtonOf(*s, kF6), &s->buttons[kF7], nullptr);
    Ring(ButtonOf(*s, kPgDn), ButtonOf(*s, kPgUp), nullptr);
    s->buttons[kF5].Down = s->has_button[kF6] ? &s->buttons[kF6] : (s->paging ? &s->buttons[kPgDn] : nullptr);
    if (s->has_button[kF6]) {
        s->buttons[kF6].Up = &s->buttons[kF5];
        if (s->paging)
            s->buttons[kF6].Down = &s->buttons[kPgDn];
    }
    s->buttons[kF7].Up = &s->buttons[kEsc];
    s->buttons[kEsc].Down = &s->buttons[kF7];
    if (s->paging) {
        s->buttons[kF7].Down = &s->buttons[kPgUp];
        s->buttons[kPgUp].Up = &s->buttons[kF7];
        s->buttons[kPgDn].Up = s->has_button[kF6] ? &s->buttons[kF6] : &s->buttons[kF7];
    }
    {
        orvu::OutputBatch batch;
        const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
        _OrvuDrawSchemeFrame(s->top, s->left, s->bottom, s->right, s->title);
        OrvuSetForegroundColor(scheme.Foreground);
        OrvuSetBackgroundColor(scheme.Background);
        OrvuPrintTextAt((u8)(b - 3), (u8)(l + 2), "%s", "[F5] - Refresh Screen  [ESC] - Exit No Save");
        OrvuPrintTextAt((u8)(b - 2), (u8)(l + 2), "%s",
                        s->read_only ? "                       [F7] - Save to File"
                                     : "[F6] - Commit and Exit [F7] - Save to File");
        if (action)
            OrvuPrintTextAt((u8)(b - 3), (u8)(l + 50), "%s %s", action->FirstLabel, action->SecondLabel);
        if (s->paging)
            OrvuPrintTextAt((u8)(b - 1), (u8)(l + 2), "%s", "[PGDN] - Page Down     [PGUP] - Page Up");
        for (Control &button : s->buttons)
            if (&button - s->buttons < kButtonCount && s->has_button[&button - s->buttons] && button.DrawAction)
                button.DrawAction(&button);
    }
    _OrvuShowRawBufferPage(*s);
    Global_OrvuBufferScreen_Control = FieldAt(*s, 0, 0);
    _OrvuManageBufferScreenControls(*s);
    if (changed)
        *changed = s->changed ? 1 : 0;
    Global_OrvuBufferScreen_Control = nullptr;
    ZelFreeMemory(s->fields);
    ZelFreeMemory(s->saved);
    delete s;
    return ORVU_SUCCESS;
}

namespace {

// The plain screens number their rows from address 0.
STATUS_CODE _OrvuShowMemoryBufferXXScreen(void *buffer, u32 count, u32 first, RegisterAction *action, u32 rows,
                                          u8 read_only, const char *title, u32 bits, const u32 *flags, u8 *changed)
{
    return _OrvuShowMemoryBufferXXScreenEx(buffer, count, 0, first, action, rows, read_only, title, bits, flags,
                                           changed);
}

} // namespace

#define ORVU_BUFFER_ENTRY(bits, type)                                                                                \
    STATUS_CODE OrvuShowMemoryBuffer##bits##Screen(type *buffer, u32 count, u32 first, u32 rows, u8 read_only,        \
                                                   const char *title, const u32 *flags, u8 *changed)                 \
    {                                                                                                                \
        return _OrvuShowMemoryBufferXXScreen(buffer, count, first, nullptr, rows, read_only, title, bits, flags,       \
                                             changed);                                                               \
    }                                                                                                                \
    STATUS_CODE OrvuShowMemoryBuffer##bits##ScreenWithAction(type *buffer, u32 count, u32 first,                     \
                                                             RegisterAction *action, u32 rows, u8 read_only,         \
                                                             const char *title, const u32 *flags, u8 *changed)       \
    {                                                                                                                \
        return _OrvuShowMemoryBufferXXScreen(buffer, count, first, action, rows, read_only, title, bits, flags,        \
                                             changed);                                                               \
    }

ORVU_BUFFER_ENTRY(8, u8)
ORVU_BUFFER_ENTRY(16, u16)
ORVU_BUFFER_ENTRY(32, u32)
ORVU_BUFFER_ENTRY(64, u64)

STATUS_CODE OrvuShowMemoryBuffer8ScreenEx(u8 *buffer, u32 count, u32 address_base, u32 first, u32 rows, u8 read_only,
                                          const char *title, const u32 *flags, u8 *changed)
{
    return _OrvuShowMemoryBufferXXScreenEx(buffer, count, address_base, first, nullptr, rows, read_only, title, 8,
                                           flags, changed);
}
