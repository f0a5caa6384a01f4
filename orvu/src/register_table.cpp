// Register tables: building them from items, laying them out in one or two
// columns, reading and drawing every register of a pass, the PHY panel, the
// dump file, and the screen entry points with their key handling.
#include <stdio.h>
#include <string.h>

#include "library_state.h"
#include "orvu_cmdparse.h"
#include "orvu_convert.h"
#include "orvu_message.h"
#include "orvu_os.h"
#include "orvu_register.h"
#include "orvu_scheme.h"
#include "zel_debug.h"
#include "zel_os.h"

u16 Global_OrvuHelperGlobalAction;
Control *Global_OrvuResumeControl;
u16 Global_PhyPageSelected;
u16 Global_PhyAddressSelected;
u16 Global_PhyStartOffset;
u8 Global_I2cAddressSelected;
u32 Global_OxbrAddressSelected;

namespace {

// Layout figures of a table kind: first row, offset column, value width and
// the extra rows the PHY panel takes.
struct KindLayout {
    u32 first_row, offset_width, value_width, extra_rows;
};

KindLayout LayoutOf(u32 kind)
{
    switch (kind) {
    case 0: case 3: case 6: case 8: case 10:
        return {2, 8, 8, 0};
    case 1: case 7:
        return {4, 6, 4, 2};
    case 4:
        return {2, 6, 2, 0};
    case 2: case 11:
        return {2, 11, 8, 0};
    case 9:
        return {2, 7, 8, 0};
    default:
        return {0, 0, 0, 0};
    }
}

// A PHY identifier whose page register must be reset before the panel reads
// the PHY (one of the maker's PHYs).
constexpr u32 kPageResetPhyId = 0x0E5A0C10u;

struct PhyVendor {
    u16 word;
    const char *line;
    u8 read_version;
    u8 print_version;
};

const PhyVendor kPhyVendors[] = {
    {0x0E5A, "PHY Vendor:   Corvane", 0, 0},     {0x0E5B, "PHY Vendor:   Corvane", 0, 0},
    {0x0141, "PHY Vendor:   Corvane-L1", 0, 0},  {0x0143, "PHY Vendor:   Corvane-M", 0, 0},
    {0x0282, "PHY Vendor:   Corvane-CHD", 0, 0}, {0x004D, "PHY Vendor:   Corvane-Skarn", 1, 0},
    {0x0362, "PHY Vendor:   Corvane-Tn", 1, 1},  {0x0007, "PHY Vendor:   Corvane-Al", 1, 1},
    {0x03A2, "PHY Vendor:   Corvane-AQ", 1, 1},
};

void CopyCut(char *destination, size_t size, const char *text, size_t most)
{
    size_t length = 0;
    if (text)
        while (length < most && length + 1 < size && text[length])
            length++;
    if (length)
        memcpy(destination, text, length);
    destination[length] = '\0';
}

u32 ItemKind(const RegisterTable *table, const RegisterItem *item)
{
    return table->Kind == ORVU_REGISTER_MULTIPLE ? item->Kind : table->Kind;
}

// The field width of an item of a multiple table: the digits of its bit
// count, the register's full width when that is 0 or more.
u8 MultipleFieldWidth(const RegisterItem *item)
{
    u8 full = 8;
    if (item->Kind == ORVU_REGISTER_PHY || item->Kind == ORVU_REGISTER_EEPROM)
        full = 4;
    else if (item->Kind == ORVU_REGISTER_ANALOG)
        full = 2;
    const u8 width = OrvuGetMinWidth(item->BitCount);
    return width == 0 || width > full ? full : width;
}

u32 _OrvuWhatIsTheLargestDescriptionWidth(RegisterItem *first, u32 count)
{
    u32 longest = 0;
    RegisterItem *item = first;
    for (u32 i = 0; item && i < count; i++, item = item->Next) {
        const u32 length = (u32)strlen(item->Description);
        if (length > longest)
            longest = length;
    }
    return longest;
}

RegisterItem *ItemAt(RegisterTable *table, u32 index)
{
    RegisterItem *item = table->FirstItem;
    while (item && index--)
        item = item->Next;
    return item;
}

void _OrvuControlEscapeAction(Control *)
{
    Global_OrvuHelperGlobalAction = ORVU_ACTION_REGISTER_ESCAPE;
}

void _OrvuControlFuncKeyAction(Control *control, EditExitCode code)
{
    Global_OrvuHelperGlobalAction = (u16)((code + 0xEAu) << 8);
    Global_OrvuResumeControl = control;
}

// The offset column's text: upper-case hexadecimal in the digits of the
// table kind.
void OffsetDigits(char *text, size_t size, u32 kind, u32 offset)
{
    switch (kind) {
    case ORVU_REGISTER_PHY:
    case ORVU_REGISTER_EEPROM: // the layout leaves room for four digits
    case ORVU_REGISTER_ANALOG:
        snprintf(text, size, "%04X", offset);
        break;
    case ORVU_REGISTER_MPHY:
    case ORVU_REGISTER_OXBR:
        snprintf(text, size, "%08X", offset);
        break;
    case ORVU_REGISTER_SWITCH:
        snprintf(text, size, "%04X", offset & 0x7FFFFFFFu);
        break;
    default:
        snprintf(text, size, "%05X", offset);
        break;
    }
}

void RegisterTablePrintAt(u8 row, u8 column, const char *text)
{
    OrvuPrintTextAt(row, column, "%s", text);
}

// The 40-gigabit module records the PHY address of each of its ports.
void _OrvuShowAvailablePhyAddresses(RegisterTable *table)
{
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    u32 ports[4] = {};
    if (access.GetModuleNumber(table->Handle) != 5 || !access.GetPortPhyAddresses(table->Handle, ports))
        return;
    RegisterTablePrintAt(12, 33, "Available PHY Addresses:");
    for (u32 port = 0; port < 4; port++)
        OrvuPrintTextAt((u8)(13 + port), 33, "Port%u:        0x%08X", port, ports[port]);
}

void DrawPhyPanel(RegisterTable *table)
{
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    const u32 address = access.GetPhyAddress(table->Handle);
    u32 identifier = 0;
    access.GetPhyId(table->Handle, &identifier);
    if (identifier == kPageResetPhyId)
        access.WritePhyRegister16(table->Handle, 31, 0);
    RegisterTablePrintAt(2, 3, "[PHY Registers]");
    RegisterTablePrintAt(2, 33, "[PHY Details]");
    if (address == 0xFFFFFFFFu) {
        RegisterTablePrintAt(4, 33, "No PHY Found");
        return;
    }
    OrvuPrintTextAt(4, 33, "PHY Address:  0x%08X", address);
    OrvuPrintTextAt(5, 33, "PHY OUI:      0x%06X", identifier >> 10);
    OrvuPrintTextAt(6, 33, "PHY Model:    0x%02X", (identifier >> 4) & 0x3F);
    OrvuPrintTextAt(7, 33, "PHY Revision: 0x%01X", identifier & 0xF);
    const u16 word = (u16)(identifier >> 16);
    const PhyVendor *vendor = nullptr;
    for (const PhyVendor &candidate : kPhyVendors)
        if (candidate.word == word)
            vendor = &candidate;
    if (vendor) {
        RegisterTablePrintAt(8, 33, vendor->line);
        if (vendor->read_version) {
            u16 version = 0;
            access.GetPhyFirmwareVersion(table->Handle, &version);
            if (vendor->print_version)
                OrvuPrintTextAt(9, 33, "PHY Rev:      %04x", version);
        }
    } else {
        OrvuPrintTextAt(8, 33, "PHY Vendor:   Other %04x", word);
    }
    _OrvuShowAvailablePhyAddresses(table);
    OrvuPrintTextAt(10, 33, "PHY Page:     0x%X", Global_PhyPageSelected);
    RegisterTablePrintAt(21, 2, "[F7] Set PHY Page  [F8] Set Phy Address [F9] Set Offset");
}

// Reads every register of the table into its field; 1 when an item's kind
// has no read operation.
STATUS_CODE ReadAll(RegisterTable *table)
{
    for (RegisterItem *item = table->FirstItem; item; item = item->Next) {
        const u32 kind = ItemKind(table, item);
        if (_OrvuRegisterKindWidth(kind) == 0 || kind == ORVU_REGISTER_I2C_COMBINED ||
            (table->Kind == ORVU_REGISTER_MULTIPLE && (kind == ORVU_REGISTER_MULTIPLE || kind == ORVU_REGISTER_SWITCH)))
            return ORVU_INVALID_PARAMETER;
    }
    for (RegisterItem *item = table->FirstItem; item; item = item->Next) {
        const u32 kind = ItemKind(table, item);
        u32 page = item->Page;
        if (table->Kind != ORVU_REGISTER_MULTIPLE)
            page = kind == ORVU_REGISTER_OXBR ? Global_OxbrAddressSelected : Global_PhyPageSelected;
        u32 value = 0;
        Control &control = item->ValueControl;
        const u32 width = control.Width < ORVU_CONTROL_TEXT_SIZE ? control.Width : ORVU_CONTROL_TEXT_SIZE - 1;
        if (_OrvuReadRegisterOfKind(table->Handle, kind, item->Offset + Global_PhyStartOffset, page, &value) !=
            ZEL_SUCCESS) {
            // Never a stale value: the field says it could not be read.
            memset(control.Text, ORVU_UNREADABLE_CHARACTER, width);
            control.Text[width] = '\0';
            item->Unreadable = 1;
        } else {
            snprintf(control.Text, sizeof(control.Text), "%0*X", (int)width,
                     OrvuExtractBits(value, item->StartBit, item->BitCount));
            item->Unreadable = 0;
        }
        control.Changed = 0;
    }
    return ORVU_SUCCESS;
}

void LinkControls(RegisterTable *table)
{
    const u32 count = table->ItemCount;
    const u32 half = count / 2;
    const bool editable = !table->ReadOnly;
    const ControlAction save = _OrvuValidateAndSaveEntryOfKind(table->Kind);
    const ControlAction popup = _OrvuHexEditPopUpOfKind(table->Kind);
    u32 index = 0;
    for (RegisterItem *item = table->FirstItem; item; item = item->Next, index++) {
        Control &control = item->ValueControl;
        control.EscapeAction = _OrvuControlEscapeAction;
        control.FunctionKeyAction = _OrvuControlFuncKeyAction;
        control.Foreground = OrvuGetColorSchemeHotkeyTextColor();
        control.Owner = table->Handle;
        if (!editable)
            continue;
        control.Up = &(item->Previous ? item->Previous : ItemAt(table, count - 1))->ValueControl;
        control.Down = &(item->Next ? item->Next : table->FirstItem)->ValueControl;
        if (table->Layout == ORVU_LAYOUT_TWO_COLUMNS && half > 0) {
            RegisterItem *other = index < half ? ItemAt(table, index + half) : ItemAt(table, index - half);
            control.Left = control.Right = &other->ValueControl;
        }
        if (save)
            control.LostFocusAction = save;
        const u32 kind = table->Kind;
        if (popup && kind != ORVU_REGISTER_MAC && kind != ORVU_REGISTER_SWITCH)
            control.EnterAction = popup;
    }
}

void DrawItems(RegisterTable *table)
{
    u32 index = 0;
    for (RegisterItem *item = table->FirstItem; item; item = item->Next, index++) {
        if (item->ShowDescription) {
            char text[ORVU_COLUMNS + 1];
            _OrvuExpandDescription(text, sizeof(text), item->Description, index);
            RegisterTablePrintAt(item->DescriptionRow, item->DescriptionColumn, text);
        }
        if (item->ShowOffset) {
            char digits[16];
            OffsetDigits(digits, sizeof(digits), table->Kind, item->Offset + Global_PhyStartOffset);
            OrvuPrintTextAt(item->OffsetRow, item->OffsetColumn, "0x%s", digits);
        }
        Control &control = item->ValueControl;
        if (control.DrawAction)
            control.DrawAction(&control);
    }
}

void AskForPhyAddress(RegisterTable *table)
{
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    const u32 module = access.GetModuleNumber(table->Handle);
    if (module == 0 || module == 3 || module == 5) {
        Global_PhyAddressSelected = OrvuGetPhyAddressSelection(Global_PhyAddressSelected);
        // An address the adapter refused is said so: the panel goes on
        // showing the address the adapter uses.
        const STATUS_CODE status = access.SetPhyAddress(table->Handle, Global_PhyAddressSelected);
        if (status != ZEL_SUCCESS)
            OrvuShowError("PHY address 0x%X could not be set (0x%08X).", Global_PhyAddressSelected, status);
    } else {
        OrvuShowMessage("%s", "Not Supported by this adapter");
    }
}

// The keys a read-only screen reacts to, as action words; 0 for the others.
u16 ReadOnlyKey(const RegisterTable *table)
{
    for (;;) {
        KeyStroke key = {0, 0};
        OrvuWaitForKeyPress(&key);
        if (key.Code == 0 && !OrvuIsKeyboardAvailable())
            return ORVU_ACTION_REGISTER_ESCAPE;
        if (key.Code == ORVU_KEY_ESCAPE)
            return ORVU_ACTION_REGISTER_ESCAPE;
        if (key.Ascii)
            continue;
        switch (key.Code) {
        case ORVU_KEY_F3: return ORVU_ACTION_REGISTER_F3;
        case ORVU_KEY_F5: return ORVU_ACTION_REGISTER_F5;
        case ORVU_KEY_F7: return ORVU_ACTION_REGISTER_F7;
        case ORVU_KEY_F8: return ORVU_ACTION_REGISTER_F8;
        case ORVU_KEY_F9: return ORVU_ACTION_REGISTER_F9;
        default:
            if (table->Action && table->Action->Key == key.Code)
                return (u16)table->Action->ActionCode;
            break;
        }
    }
}

// Acts on the action word after a pass; false when the screen ends.
bool HandleAction(RegisterTable *table, u16 action)
{
    if (action == ORVU_ACTION_REGISTER_ESCAPE)
        return false;
    if (action == ORVU_ACTION_REGISTER_F3) {
        OrvuDumpRegisterImageToFile(table);
        return true;
    }
    if (table->Action && action == (u16)table->Action->ActionCode && action != 0) {
        if (table->Action->Operation)
            table->Action->Operation(table->Action);
        return table->Action->ExitFlag != 1;
    }
    if (table->Kind != ORVU_REGISTER_PHY)
        return true;
    if (action == ORVU_ACTION_REGISTER_F7) {
        Global_PhyPageSelected = OrvuGetPhyPageSelection(Global_PhyPageSelected);
    } else if (action == ORVU_ACTION_REGISTER_F8) {
        AskForPhyAddress(table);
    } else if (action == ORVU_ACTION_REGISTER_F9) {
        if (OrvuGetRegisterAccess()->GetModuleNumber(table->Handle) == 5)
            Global_PhyStartOffset = OrvuGetPhyRegisterOffsetSelection(Global_PhyStartOffset);
        else
            OrvuShowMessage("%s", "Not Supported by this adapter");
    }
    return true;
}

u16 AskHex(const char *prompt, u16 current)
{
    char text[16];
    snprintf(text, sizeof(text), "%X", current);
    const char *answer = _OrvuInputBox(prompt, text, ORVU_INPUT_BOX_TEXT, ORVU_MB_COLOR_SCHEME);
    if (!answer || !answer[0])
        return 0;
    return (u16)_OrvuAsciiToHex(answer);
}

} // namespace

void _OrvuExpandDescription(char *destination, u32 size, const char *description, u32 index)
{
    if (!destination || size == 0)
        return;
    u32 length = 0;
    for (const char *c = description ? description : ""; *c && length + 1 < size; c++) {
        if (c[0] == '%' && c[1] == 'd') {
            char number[12];
            snprintf(number, sizeof(number), "%u", index);
            for (const char *n = number; *n && length + 1 < size; n++)
                destination[length++] = *n;
            c++;
        } else if (c[0] == '%' && c[1] == '%') {
            destination[length++] = '%';
            c++;
        } else {
            destination[length++] = *c;
        }
    }
    destination[length] = '\0';
}

RegisterTable *OrvuCreateRegisterTableWithAction(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 layout, const char *title,
                                                 RegisterAction *action, u8 read_only)
{
    RegisterTable *table = (RegisterTable *)ZelAllocateMemory(sizeof(RegisterTable));
    if (!table)
        return nullptr;
    memset(table, 0, sizeof(*table));
    table->Handle = handle;
    table->Kind = kind;
    table->Layout = layout;
    table->ReadOnly = read_only;
    table->Action = action;
    char cut[76];
    CopyCut(cut, sizeof(cut), title, 75);
    snprintf(table->Title, sizeof(table->Title), "[ %s ]", cut);
    return table;
}

RegisterTable *OrvuCreateRegisterTable(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 layout, const char *title,
                                       u8 read_only)
{
    return OrvuCreateRegisterTableWithAction(handle, kind, layout, title, nullptr, read_only);
}

STATUS_CODE OrvuAddItemToRegisterTableWithExtras(RegisterTable *table, u32 offset, u32 page, u8 start_bit,
                                                 u8 bit_count, u32 kind, const char *description, u8 show_offset,
                                                 u8 show_description)
{
    if (!table)
        return ORVU_INVALID_PARAMETER;
    RegisterItem *item = (RegisterItem *)ZelAllocateMemory(sizeof(RegisterItem));
    if (!item)
        return ORVU_ALLOCATION_FAILED;
    memset(item, 0, sizeof(*item));
    CopyCut(item->Description, sizeof(item->Description), description, 79);
    item->ShowDescription = show_description;
    item->ShowOffset = show_offset;
    snprintf(item->OffsetText, sizeof(item->OffsetText), "%u", offset);
    item->Offset = offset;
    item->Page = page;
    item->StartBit = start_bit;
    item->BitCount = bit_count;
    item->Kind = kind;
    Control &control = item->ValueControl;
    OrvuInitializeControl(&control, ORVU_CONTROL_SELECTABLE, 1);
    control.Id = offset;
    control.Data = item;
    control.Owner = table->Handle;
    const u32 width = table->Kind == ORVU_REGISTER_MULTIPLE ? MultipleFieldWidth(item)
                                                            : LayoutOf(table->Kind).value_width;
    control.Width = (u8)width;
    const ControlAction popup = _OrvuHexEditPopUpOfKind(kind);
    control.EnterAction = popup && kind != ORVU_REGISTER_SWITCH && kind != ORVU_REGISTER_MULTIPLE
                              ? popup
                              : _OrvuMacHexEditControlPopUp;
    if (!table->FirstItem) {
        table->FirstItem = item;
    } else {
        RegisterItem *last = table->FirstItem;
        while (last->Next)
            last = last->Next;
        last->Next = item;
        item->Previous = last;
    }
    table->ItemCount++;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuAddItemToRegisterTable(RegisterTable *table, u32 offset, const char *description, u8 show_offset,
                                       u8 show_description)
{
    return OrvuAddItemToRegisterTableWithExtras(table, offset, 0, 0, 0, ORVU_REGISTER_MAC, description, show_offset,
                                                show_description);
}

STATUS_CODE OrvuFormatRegisterTable(RegisterTable *table)
{
    if (!table)
        return ORVU_INVALID_PARAMETER;
    const KindLayout figures = LayoutOf(table->Kind);
    const bool multiple = table->Kind == ORVU_REGISTER_MULTIPLE;
    u32 count = 0;
    bool any_description = false, any_offset = false;
    for (RegisterItem *item = table->FirstItem; item; item = item->Next) {
        count++;
        any_description |= item->ShowDescription != 0;
        any_offset |= item->ShowOffset != 0;
    }
    u32 layout = table->Layout;
    if (layout == ORVU_LAYOUT_AUTOMATIC)
        layout = count + figures.extra_rows > 20 ? ORVU_LAYOUT_TWO_COLUMNS : ORVU_LAYOUT_ONE_COLUMN;
    if (layout != ORVU_LAYOUT_ONE_COLUMN && layout != ORVU_LAYOUT_TWO_COLUMNS) {
        table->Layout = layout;
        return ORVU_SUCCESS;
    }
    const u32 R = figures.first_row, O = figures.offset_width, V = figures.value_width;
    const u32 offset_part = any_offset ? O : 0;
    auto _OrvuRecordLabelRowAndColumn = [&](RegisterItem *item, u32 row, u32 description_column, u32 offset_column,
                                            u32 value_column,
                     u32 value_end) {
        item->DescriptionRow = (u8)row;
        item->DescriptionColumn = (u8)description_column;
        item->OffsetRow = (u8)row;
        item->OffsetColumn = (u8)offset_column;
        Control &control = item->ValueControl;
        control.Row = (u8)row;
        control.Column = (u8)(multiple ? value_end - control.Width : value_column);
    };
    if (layout == ORVU_LAYOUT_ONE_COLUMN) {
        const u32 D = _OrvuWhatIsTheLargestDescriptionWidth(table->FirstItem, count);
        if (any_description && D + V + 4 + offset_part > 75) {
            OrvuShowError("Internal Error: Screen exceeds horizontal columns by %d characters",
                          (int)(D + V + 4 + offset_part - 75));
            return ORVU_SCREEN_TOO_WIDE;
        }
        u32 j = 0;
        for (RegisterItem *item = table->FirstItem; item; item = item->Next, j++)
            _OrvuRecordLabelRowAndColumn(item, R + j, 2, D + 3, D + O + 4, D + O + 12);
    } else {
        const u32 half = count / 2;
        RegisterItem *right = ItemAt(table, half);
        const u32 D1 = _OrvuWhatIsTheLargestDescriptionWidth(table->FirstItem, half);
        const u32 D2 = _OrvuWhatIsTheLargestDescriptionWidth(right, count - half);
        if (any_description && D1 + D2 + 2 * V + 4 + 2 * offset_part > 75) {
            OrvuShowError("Internal Error: Screen exceeds horizontal columns by %d characters",
                          (int)(D1 + D2 + 2 * V + 4 + 2 * offset_part - 75));
            return ORVU_SCREEN_TOO_WIDE;
        }
        u32 j = 0;
        for (RegisterItem *item = table->FirstItem; item; item = item->Next, j++) {
            if (j < half)
                _OrvuRecordLabelRowAndColumn(item, R + j, 2, D1 + 3, D1 + O + 4, D1 + O + 12);
            else
                _OrvuRecordLabelRowAndColumn(item, R + j - half, D1 + O + V + 6, D1 + D2 + O + V + 7,
                                             D1 + D2 + 2 * O + V + 8,
                      D1 + D2 + 2 * O + 24);
        }
    }
    table->Layout = layout;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuFreeRegisterTable(RegisterTable *table)
{
    if (!table)
        return ORVU_SUCCESS;
    RegisterItem *item = table->FirstItem;
    while (item) {
        RegisterItem *next = item->Next;
        if (Global_OrvuResumeControl == &item->ValueControl)
            Global_OrvuResumeControl = nullptr;
        ZelFreeMemory(item);
        item = next;
    }
    ZelFreeMemory(table);
    return ORVU_SUCCESS;
}

STATUS_CODE _OrvuWriteRegisterDump(RegisterTable *table, void *file)
{
    FILE *out = (FILE *)file;
    if (!table || !out)
        return ORVU_INVALID_PARAMETER;
    const char *title = nullptr;
    const char *columns = "Offset   Value     Description\n";
    bool with_description = true;
    bool eight_digits = false;
    switch (table->Kind) {
    case 0: case 6: title = "MAC Registers\n"; break;
    case 1: title = "PHY Registers\n"; columns = "Offset   Value\n"; with_description = false; break;
    case 2: title = "mPHY Registers\n"; columns = "Offset      Value\n"; with_description = false; eight_digits = true; break;
    case 11: title = "OXBR SB Registers\n"; columns = "Offset      Value\n"; with_description = false; eight_digits = true; break;
    case 3: title = "Pci Registers\n"; break;
    case 4: title = "Analog Registers\n"; break;
    case 7: title = "EEPROM Values\n"; break;
    case 8: title = "Pci(e) Registers\n"; break;
    case 9: title = "Register Contents\n"; break;
    default: return ORVU_SUCCESS;
    }
    fputs(title, out);
    fputs(columns, out);
    for (RegisterItem *item = table->FirstItem; item; item = item->Next) {
        char offset[16];
        snprintf(offset, sizeof(offset), eight_digits ? "%08X" : "%05X", item->Offset + Global_PhyStartOffset);
        if (with_description)
            fprintf(out, "0x%s  %s  %s\n", offset, item->ValueControl.Text, item->Description);
        else
            fprintf(out, "0x%s  %s\n", offset, item->ValueControl.Text);
    }
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuDumpRegisterImageToFile(RegisterTable *table)
{
    if (!table)
        return ORVU_INVALID_PARAMETER;
    const char *answer =
        _OrvuInputBox("Please enter filename to dump contents:", "", ORVU_INPUT_BOX_TEXT, ORVU_MB_COLOR_SCHEME);
    char name[ORVU_REGISTER_TEXT_SIZE];
    CopyCut(name, sizeof(name), answer, 79);
    if (!name[0])
        return ORVU_SUCCESS;
    FILE *file = fopen(name, "w");
    if (!file) {
        OrvuMessageBox("Cannot open file for writing.", ORVU_MB_OK, ORVU_MB_COLOR_SCHEME);
        return ORVU_SUCCESS;
    }
    OrvuShowEventBox("Dumping Contents...", 0, 0, ORVU_EVENT_BOX_DEFAULT_COLOR, ORVU_EVENT_BOX_DEFAULT_COLOR);
    _OrvuWriteRegisterDump(table, file);
    OrvuHideEventBox();
    fclose(file);
    return ORVU_SUCCESS;
}

STATUS_CODE _OrvuShowRegisterTable(RegisterTable *table, Control *first)
{
    if (!table)
        return ORVU_INVALID_PARAMETER;
    // The list of the items' controls, in order.
    Control **controls = (Control **)ZelAllocateMemory((table->ItemCount + 1) * (u32)sizeof(Control *));
    if (!controls)
        return ORVU_ALLOCATION_FAILED;
    u32 index = 0;
    for (RegisterItem *item = table->FirstItem; item; item = item->Next)
        controls[index++] = &item->ValueControl;
    const STATUS_CODE read = ReadAll(table);
    if (read != ORVU_SUCCESS) {
        ZelFreeMemory(controls);
        return read;
    }
    LinkControls(table);
    {
        orvu::OutputBatch batch;
        OrvuClearScreenApp();
        const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
        _OrvuDrawSchemeFrame(0, 0, 23, table->Kind == ORVU_REGISTER_PHY ? 58 : 79, table->Title);
        OrvuSetForegroundColor(scheme.Foreground);
        OrvuSetBackgroundColor(scheme.Background);
        if (table->Kind == ORVU_REGISTER_PHY)
            DrawPhyPanel(table);
        DrawItems(table);
        OrvuSetForegroundColor(scheme.Foreground);
        OrvuSetBackgroundColor(scheme.Background);
        if (table->Action)
            OrvuPrintTextAt(22, 2, "[F3] Dump to File  [F5] Refresh Screen  %s %s [ESC] Exit",
                            table->Action->FirstLabel, table->Action->SecondLabel);
        else
            RegisterTablePrintAt(22, 2, "[F3] Dump to File  [F5] Refresh Screen  [ESC] Exit");
    }
    if (!table->ReadOnly && index > 0) {
        Control *start = first ? first : controls[0];
        Global_OrvuResumeControl = nullptr;
        if (start->FocusLoop)
            start->FocusLoop(start);
    }
    ZelFreeMemory(controls);
    return ORVU_SUCCESS;
}

STATUS_CODE _OrvuShowRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count, const char *title,
                                    u32 kind, RegisterAction *action, u8 read_only)
{
    Global_OrvuHelperGlobalAction = 0;
    RegisterTable *table = OrvuCreateRegisterTableWithAction(handle, kind, ORVU_LAYOUT_AUTOMATIC, title, action,
                                                             read_only);
    if (!table)
        return 3;
    for (u32 i = 0; entries && i < count; i++) {
        const RegisterEntry &entry = entries[i];
        const STATUS_CODE added = OrvuAddItemToRegisterTableWithExtras(
            table, entry.Offset, entry.Page, entry.StartBit, entry.BitCount,
            kind == ORVU_REGISTER_MULTIPLE ? entry.Kind : kind, entry.Description, 1, 1);
        if (added != ORVU_SUCCESS) {
            OrvuFreeRegisterTable(table);
            return added;
        }
    }
    const STATUS_CODE formatted = OrvuFormatRegisterTable(table);
    if (formatted != ORVU_SUCCESS) {
        OrvuFreeRegisterTable(table);
        return formatted;
    }
    STATUS_CODE result = ORVU_SUCCESS;
    Control *start = nullptr;
    for (;;) {
        Global_OrvuHelperGlobalAction = 0;
        const STATUS_CODE shown = _OrvuShowRegisterTable(table, start);
        if (shown != ORVU_SUCCESS) {
            // Nothing can be shown: end rather than redraw without waiting.
            result = shown;
            break;
        }
        // A screen always waits for the user: without items an editable
        // screen has no focus loop to do it, so it reads keys as a
        // read-only one does.
        const bool waits_here = table->ReadOnly || table->ItemCount == 0;
        u16 action = waits_here ? ReadOnlyKey(table) : Global_OrvuHelperGlobalAction;
        Global_OrvuHelperGlobalAction = action;
        start = Global_OrvuResumeControl;
        if (action == ORVU_ACTION_RESUME)
            continue;
        if (!HandleAction(table, action))
            break;
        if (!OrvuIsKeyboardAvailable())
            break;
    }
    Global_OrvuHelperGlobalAction = ORVU_ACTION_REGISTER_ESCAPE;
    OrvuFreeRegisterTable(table);
    return result;
}

namespace {

STATUS_CODE ShowEntriesOfKind(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count, const char *title,
                              u32 kind, u8 read_only, bool title_required)
{
    if (!entries || (title_required && !title))
        return ORVU_INVALID_PARAMETER;
    for (u32 i = 0; i < count; i++) {
        entries[i].Kind = kind;
        entries[i].Page = 0;
    }
    return _OrvuShowRegisterScreen(handle, entries, count, title, kind, nullptr, read_only);
}

STATUS_CODE ShowPhyOffsets(ORVU_ADAPTER_HANDLE handle, const u32 *offsets, u32 count, const char *title,
                           u8 read_only)
{
    if (!offsets)
        return ORVU_INVALID_PARAMETER;
    RegisterEntry *entries = (RegisterEntry *)ZelAllocateMemory((count ? count : 1) * (u32)sizeof(RegisterEntry));
    if (!entries)
        return ORVU_ALLOCATION_FAILED;
    memset(entries, 0, (count ? count : 1) * sizeof(RegisterEntry));
    for (u32 i = 0; i < count; i++) {
        entries[i].Offset = offsets[i];
        entries[i].Kind = ORVU_REGISTER_PHY;
    }
    const u32 family = OrvuGetRegisterAccess()->GetAdapterFamily(handle);
    Global_PhyPageSelected = (family == 3 || (!read_only && family == 4)) ? 1 : 0;
    const STATUS_CODE status =
        _OrvuShowRegisterScreen(handle, entries, count, title, ORVU_REGISTER_PHY, nullptr, read_only);
    ZelFreeMemory(entries);
    return status;
}

} // namespace

STATUS_CODE OrvuShowMacRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count, const char *title)
{
    return ShowEntriesOfKind(handle, entries, count, title, ORVU_REGISTER_MAC, 0, true);
}

STATUS_CODE OrvuShowMacRegisterScreenReadOnly(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                              const char *title)
{
    return ShowEntriesOfKind(handle, entries, count, title, ORVU_REGISTER_MAC, 1, false);
}

STATUS_CODE OrvuShowIndexedMacRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                             const char *title)
{
    return ShowEntriesOfKind(handle, entries, count, title, ORVU_REGISTER_INDEXED_MAC, 0, false);
}

STATUS_CODE OrvuShowIndexedMacRegisterScreenReadOnly(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                                     const char *title)
{
    return ShowEntriesOfKind(handle, entries, count, title, ORVU_REGISTER_INDEXED_MAC, 1, false);
}

STATUS_CODE OrvuShowSwitchRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                         const char *title)
{
    return ShowEntriesOfKind(handle, entries, count, title, ORVU_REGISTER_SWITCH, 0, true);
}

STATUS_CODE OrvuShowRegisterScreenOfKind(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                         const char *title, u32 kind, u8 read_only)
{
    return ShowEntriesOfKind(handle, entries, count, title, kind, read_only, false);
}

STATUS_CODE OrvuShowPhyRegisterScreen(ORVU_ADAPTER_HANDLE handle, const u32 *offsets, u32 count, const char *title)
{
    return ShowPhyOffsets(handle, offsets, count, title, 0);
}

STATUS_CODE OrvuShowPhyRegisterScreenReadOnly(ORVU_ADAPTER_HANDLE handle, const u32 *offsets, u32 count,
                                              const char *title)
{
    return ShowPhyOffsets(handle, offsets, count, title, 1);
}

STATUS_CODE OrvuShowMphyRegisterScreen(ORVU_ADAPTER_HANDLE handle, const void *, u32 count, const char *title)
{
    static const struct {
        u32 offset;
        u8 start, bits;
        const char *description;
    } kFields[6] = {
        {0x24, 28, 1, "GBE_MPHY_ADDR_CTRL.set_pll_enable"}, {0xE0C, 0, 1, "GBE_MPHY_STAT.pll_locked"},
        {0x24, 18, 2, "GBE_MPHY_ADDR_CTLR.resp_stat"},      {0x24, 16, 1, "GBE_MPHY_ADDR_CTLR.busy"},
        {0x24, 0, 16, "GBE_MPHY_ADDR_CTLR.addr"},           {0xE10, 0, 0, "GBE_MPHY_DATA"},
    };
    const u32 total = count > 6 ? count : 6;
    RegisterEntry *entries = (RegisterEntry *)ZelAllocateMemory(total * (u32)sizeof(RegisterEntry));
    if (!entries)
        return ORVU_ALLOCATION_FAILED;
    memset(entries, 0, total * sizeof(RegisterEntry));
    for (u32 i = 0; i < 6; i++) {
        entries[i].Offset = kFields[i].offset;
        entries[i].StartBit = kFields[i].start;
        entries[i].BitCount = kFields[i].bits;
        CopyCut(entries[i].Description, sizeof(entries[i].Description), kFields[i].description, 79);
    }
    const STATUS_CODE status =
        _OrvuShowRegisterScreen(handle, entries, total, title, ORVU_REGISTER_MAC, nullptr, 0);
    ZelFreeMemory(entries);
    return status;
}

STATUS_CODE OrvuShowMultipleRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                           RegisterAction *action, const char *title)
{
    if (!entries)
        return ORVU_INVALID_PARAMETER;
    return _OrvuShowRegisterScreen(handle, entries, count, title, ORVU_REGISTER_MULTIPLE, action, 0);
}

u16 OrvuGetPhyPageSelection(u16 current)
{
    return AskHex("Enter PHY Page in Hexadecimal", current);
}

u16 OrvuGetPhyAddressSelection(u16 current)
{
    return AskHex("Enter PHY Address in Hexadecimal", current);
}

u16 OrvuGetPhyRegisterOffsetSelection(u16 current)
{
    return AskHex("Enter PHY Register Offset in Hexadecimal", current);
}
