// Register write-back: the check-and-write of a register field's text, its
// entries per register kind and the hex-edit pop-ups that run it; the
// single-register screens (PHY, sideband, mPHY, analog, I2C combined) and the
// mPHY mode menu.
#include <stdio.h>
#include <string.h>

#include "library_state.h"
#include "orvu_cmdparse.h"
#include "orvu_convert.h"
#include "orvu_message.h"
#include "orvu_os.h"
#include "orvu_register.h"
#include "orvu_scheme.h"
#include "zel_os.h"

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUnreadableCharacter(char c)
{
    return c == ORVU_UNREADABLE_CHARACTER;
}

// Whether the text is exactly width characters, each of them fitting.
bool TextOfWidth(const char *text, u32 width, bool (*fits)(char))
{
    if (strlen(text) != width || width == 0)
        return false;
    for (u32 i = 0; i < width; i++)
        if (!fits(text[i]))
            return false;
    return true;
}

void RedrawUnfocused(Control *control)
{
    if (control->Type == ORVU_CONTROL_SELECTABLE)
        OrvuSelectableLostFocus(control);
    else
        OrvuEditLostFocus(control);
    control->HasFocus = 0;
}

// The bits of a field of count bits (all of them for 0).
u32 FieldValueMask(u8 count)
{
    return count == 0 || count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
}

} // namespace

void _OrvuRegisterEditControlHexValidateAndSave(Control *control, u32 kind)
{
    if (!control)
        return;
    ORVU_ADAPTER_HANDLE handle = control->Owner;
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    if (control->Changed != 1 && TextOfWidth(control->Text, control->Width, IsUnreadableCharacter)) {
        // Left untouched, the field of an unreadable register is no typing
        // to correct: there is nothing to write.
    } else if (!TextOfWidth(control->Text, control->Width, IsHexDigit)) {
        OrvuShowError("The value '%s' is invalid.\n You must enter characters with values 0-9, A-F\n"
                      "Please correct this now.",
                      control->Text);
    } else if (control->Changed == 1) {
        u32 page = Global_PhyPageSelected;
        u32 use_kind = kind;
        u8 start = 0, count = 0;
        u32 offset = control->Id;
        const RegisterItem *item = (const RegisterItem *)control->Data;
        if (item) {
            start = item->StartBit;
            count = item->BitCount;
            offset = control->Id + Global_PhyStartOffset;
            if (kind == ORVU_REGISTER_MULTIPLE) {
                use_kind = item->Kind;
                page = item->Page;
            }
        }
        if (kind != ORVU_REGISTER_MULTIPLE) {
            if (use_kind == ORVU_REGISTER_OXBR)
                page = Global_OxbrAddressSelected;
            else if (use_kind == ORVU_REGISTER_I2C_COMBINED)
                page = Global_I2cAddressSelected;
        }
        u32 typed = (u32)_OrvuAsciiToHexLen(control->Text, control->Width);
        if (use_kind == ORVU_REGISTER_I2C_COMBINED)
            typed &= 0xFFFFu;
        u32 current = 0;
        const STATUS_CODE read = _OrvuReadRegisterOfKind(handle, use_kind, offset, page, &current);
        if (read == ORVU_INVALID_PARAMETER) {
            // A kind without access operations: nothing is written.
        } else if (read != ZEL_SUCCESS) {
            OrvuShowError("Register 0x%X could not be read (0x%08X).\nNothing was written.", offset, read);
        } else {
            // Only the field's own bits change.
            const u32 value = OrvuInsertBits(current, typed & FieldValueMask(count), start, count);
            // A write that failed is said so: the field's new text is not
            // what the register holds, and the page it names is not selected.
            const STATUS_CODE written = _OrvuWriteRegisterOfKind(handle, use_kind, offset, page, value);
            if (written != ZEL_SUCCESS) {
                OrvuShowError("Register 0x%X could not be written (0x%08X).", offset, written);
            } else if (use_kind == ORVU_REGISTER_PHY && access.GetAdapterFamily(handle) != 2) {
                u16 selected = (u16)value;
                if (access.ExtractPhyPage(handle, (u16)offset, &selected) == 1)
                    Global_PhyPageSelected = selected;
            }
        }
    }
    RedrawUnfocused(control);
    control->Changed = 0;
}

#define ORVU_KIND_ENTRIES(Name, kind)                                                                                \
    void _Orvu##Name##EditControlHexValidateAndSave(Control *control)                                                \
    {                                                                                                                \
        _OrvuRegisterEditControlHexValidateAndSave(control, kind);                                                   \
    }

ORVU_KIND_ENTRIES(Mac, ORVU_REGISTER_MAC)
ORVU_KIND_ENTRIES(Phy, ORVU_REGISTER_PHY)
ORVU_KIND_ENTRIES(Mphy, ORVU_REGISTER_MPHY)
ORVU_KIND_ENTRIES(Pci, ORVU_REGISTER_PCI)
ORVU_KIND_ENTRIES(Analog, ORVU_REGISTER_ANALOG)
ORVU_KIND_ENTRIES(IndexedMac, ORVU_REGISTER_INDEXED_MAC)
ORVU_KIND_ENTRIES(Eeprom, ORVU_REGISTER_EEPROM)
ORVU_KIND_ENTRIES(PciEx, ORVU_REGISTER_PCIEX)
ORVU_KIND_ENTRIES(Multiple, ORVU_REGISTER_MULTIPLE)
ORVU_KIND_ENTRIES(Switch, ORVU_REGISTER_SWITCH)
ORVU_KIND_ENTRIES(OxbrSB, ORVU_REGISTER_OXBR)
ORVU_KIND_ENTRIES(I2cCombined, ORVU_REGISTER_I2C_COMBINED)

namespace {

// The pop-up of every kind: edit the text, write a changed value, and hand
// the control back to the screen's loop, which goes on from it.
void HexEditPopUp(Control *control, u32 kind)
{
    if (!control)
        return;
    char before[ORVU_CONTROL_TEXT_SIZE];
    memcpy(before, control->Text, sizeof(before));
    before[sizeof(before) - 1] = '\0';
    OrvuHexInputPopUp(control->Text, control->Width);
    if (strcmp(before, control->Text) != 0)
        control->Changed = 1;
    if (control->DrawAction)
        control->DrawAction(control);
    _OrvuRegisterEditControlHexValidateAndSave(control, kind);
    if (Global_OrvuHelperGlobalAction != ORVU_ACTION_REGISTER_ESCAPE) {
        Global_OrvuResumeControl = control;
        Global_OrvuHelperGlobalAction = ORVU_ACTION_RESUME;
    }
}

} // namespace

#define ORVU_KIND_POPUP(Name, kind)                                                                                  \
    void _Orvu##Name##HexEditControlPopUp(Control *control)                                                          \
    {                                                                                                                \
        HexEditPopUp(control, kind);                                                                                 \
    }

ORVU_KIND_POPUP(Mac, ORVU_REGISTER_MAC)
ORVU_KIND_POPUP(Phy, ORVU_REGISTER_PHY)
ORVU_KIND_POPUP(Mphy, ORVU_REGISTER_MPHY)
ORVU_KIND_POPUP(Pci, ORVU_REGISTER_PCI)
ORVU_KIND_POPUP(Analog, ORVU_REGISTER_ANALOG)
ORVU_KIND_POPUP(IndexedMac, ORVU_REGISTER_INDEXED_MAC)
ORVU_KIND_POPUP(Eeprom, ORVU_REGISTER_EEPROM)
ORVU_KIND_POPUP(PciEx, ORVU_REGISTER_PCIEX)
ORVU_KIND_POPUP(Multiple, ORVU_REGISTER_MULTIPLE)
ORVU_KIND_POPUP(OxbrSB, ORVU_REGISTER_OXBR)
ORVU_KIND_POPUP(I2cCombined, ORVU_REGISTER_I2C_COMBINED)

ControlAction _OrvuValidateAndSaveEntryOfKind(u32 kind)
{
    switch (kind) {
    case ORVU_REGISTER_MAC: return _OrvuMacEditControlHexValidateAndSave;
    case ORVU_REGISTER_PHY: return _OrvuPhyEditControlHexValidateAndSave;
    case ORVU_REGISTER_MPHY: return _OrvuMphyEditControlHexValidateAndSave;
    case ORVU_REGISTER_PCI: return _OrvuPciEditControlHexValidateAndSave;
    case ORVU_REGISTER_ANALOG: return _OrvuAnalogEditControlHexValidateAndSave;
    case ORVU_REGISTER_INDEXED_MAC: return _OrvuIndexedMacEditControlHexValidateAndSave;
    case ORVU_REGISTER_EEPROM: return _OrvuEepromEditControlHexValidateAndSave;
    case ORVU_REGISTER_PCIEX: return _OrvuPciExEditControlHexValidateAndSave;
    case ORVU_REGISTER_MULTIPLE: return _OrvuMultipleEditControlHexValidateAndSave;
    case ORVU_REGISTER_SWITCH: return _OrvuSwitchEditControlHexValidateAndSave;
    case ORVU_REGISTER_OXBR: return _OrvuOxbrSBEditControlHexValidateAndSave;
    case ORVU_REGISTER_I2C_COMBINED: return _OrvuI2cCombinedEditControlHexValidateAndSave;
    default: return nullptr;
    }
}

ControlAction _OrvuHexEditPopUpOfKind(u32 kind)
{
    switch (kind) {
    case ORVU_REGISTER_MAC: return _OrvuMacHexEditControlPopUp;
    case ORVU_REGISTER_PHY: return _OrvuPhyHexEditControlPopUp;
    case ORVU_REGISTER_MPHY: return _OrvuMphyHexEditControlPopUp;
    case ORVU_REGISTER_PCI: return _OrvuPciHexEditControlPopUp;
    case ORVU_REGISTER_ANALOG: return _OrvuAnalogHexEditControlPopUp;
    case ORVU_REGISTER_INDEXED_MAC: return _OrvuIndexedMacHexEditControlPopUp;
    case ORVU_REGISTER_EEPROM: return _OrvuEepromHexEditControlPopUp;
    case ORVU_REGISTER_PCIEX: return _OrvuPciExHexEditControlPopUp;
    case ORVU_REGISTER_MULTIPLE: return _OrvuMultipleHexEditControlPopUp;
    case ORVU_REGISTER_SWITCH: return _OrvuMacHexEditControlPopUp;
    case ORVU_REGISTER_OXBR: return _OrvuOxbrSBHexEditControlPopUp;
    case ORVU_REGISTER_I2C_COMBINED: return _OrvuI2cCombinedHexEditControlPopUp;
    default: return nullptr;
    }
}

// ---- Single-register screens ----

namespace {

// One field of a single-register screen: its place, width, label, and the
// variable it edits (null for the value field).
struct FieldSpec {
    u8 row, column, width;
    const char *label;
};

struct SingleScreen {
    const char *title;
    u8 top, left, bottom, right;
    u8 label_column;
    u32 kind;
    const FieldSpec *fields;
    u32 field_count;
    u32 value_index;  // which field shows the register
    u32 offset_index; // which field holds the offset
    int page_index;   // the page, port or address field, or -1
};

void RegisterWritebackEscapeAction(Control *)
{
    Global_OrvuHelperGlobalAction = ORVU_ACTION_REGISTER_ESCAPE;
}

void RegisterWritebackFuncKeyAction(Control *control, EditExitCode code)
{
    Global_OrvuHelperGlobalAction = (u16)((code + 0xEAu) << 8);
    Global_OrvuResumeControl = control;
}

// Runs a single-register screen; variables[i] holds field i's value (the
// value field's entry is the register read).
STATUS_CODE RunSingleScreen(ORVU_ADAPTER_HANDLE handle, const SingleScreen &screen, u32 *variables,
                            u32 variable_mask_of_page, void (*publish)(u32 page))
{
    Control *controls = (Control *)ZelAllocateMemory(screen.field_count * (u32)sizeof(Control));
    if (!controls) {
        OrvuShowError("%s", "Memory Allocation Failed!");
        return ORVU_ALLOCATION_FAILED;
    }
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    for (u32 i = 0; i < screen.field_count; i++) {
        Control &control = controls[i];
        OrvuInitializeControl(&control, ORVU_CONTROL_SELECTABLE, 1);
        control.Foreground = scheme.HotkeyText;
        control.Row = screen.fields[i].row;
        control.Column = screen.fields[i].column;
        control.Width = screen.fields[i].width;
        control.EscapeAction = RegisterWritebackEscapeAction;
        control.FunctionKeyAction = RegisterWritebackFuncKeyAction;
        control.Up = &controls[(i + screen.field_count - 1) % screen.field_count];
        control.Down = &controls[(i + 1) % screen.field_count];
        if (i == screen.value_index) {
            control.Owner = handle;
            control.Data = nullptr;
            control.LostFocusAction = _OrvuValidateAndSaveEntryOfKind(screen.kind);
            control.EnterAction = _OrvuHexEditPopUpOfKind(screen.kind);
        } else {
            control.Data = &variables[i];
            control.EnterAction = _OrvuBufScreenHexEditControlPopUp;
        }
    }
    auto read = [&]() {
        const u32 page = screen.page_index >= 0 ? variables[screen.page_index] : 0;
        u32 value = 0;
        const STATUS_CODE status =
            _OrvuReadRegisterOfKind(handle, screen.kind, variables[screen.offset_index], page, &value);
        variables[screen.value_index] = value;
        return status == ZEL_SUCCESS;
    };
    bool readable = read();
    OrvuClearScreenApp();
    {
        orvu::OutputBatch batch;
        _OrvuDrawSchemeFrame(screen.top, screen.left, screen.bottom, screen.right, screen.title);
        OrvuSetForegroundColor(scheme.Foreground);
        OrvuSetBackgroundColor(scheme.Background);
        for (u32 i = 0; i < screen.field_count; i++)
            OrvuPrintTextAt(screen.fields[i].row, screen.label_column, "%s", screen.fields[i].label);
        OrvuPrintTextAt((u8)(screen.bottom - 1), screen.label_column, "%s", "[ESC] to Exit");
    }
    Global_OrvuHelperGlobalAction = 0;
    Control *current = &controls[0];
    for (;;) {
        for (u32 i = 0; i < screen.field_count; i++) {
            Control &control = controls[i];
            if (i == screen.value_index && !readable) {
                memset(control.Text, ORVU_UNREADABLE_CHARACTER, control.Width);
                control.Text[control.Width] = '\0';
            } else {
                snprintf(control.Text, sizeof(control.Text), "%0*X", (int)control.Width,
                         variables[i] & (control.Width >= 8 ? 0xFFFFFFFFu : (1u << (4 * control.Width)) - 1u));
            }
            control.Id = i == screen.value_index ? variables[screen.offset_index] : i;
            control.Changed = 0;
            if (control.DrawAction)
                control.DrawAction(&control);
        }
        if (publish && screen.page_index >= 0)
            publish(variables[screen.page_index]);
        Global_OrvuResumeControl = nullptr;
        if (current->FocusLoop)
            current->FocusLoop(current);
        if (Global_OrvuResumeControl)
            current = Global_OrvuResumeControl;
        for (u32 i = 0; i < screen.field_count; i++)
            if (i != screen.value_index)
                variables[i] = (u32)_OrvuAsciiToHexLen(controls[i].Text, controls[i].Width);
        if (screen.page_index >= 0 && variable_mask_of_page)
            variables[screen.page_index] &= variable_mask_of_page;
        if (publish && screen.page_index >= 0)
            publish(variables[screen.page_index]);
        if (Global_OrvuHelperGlobalAction == ORVU_ACTION_REGISTER_ESCAPE || !OrvuIsKeyboardAvailable())
            break;
        Global_OrvuHelperGlobalAction = 0;
        readable = read();
    }
    ZelFreeMemory(controls);
    return ORVU_SUCCESS;
}

// Where the write-back finds the page, port or address the screen shows.
void PublishPhyPage(u32 page)
{
    Global_PhyPageSelected = (u16)page;
}
void PublishOxbrPort(u32 port)
{
    Global_OxbrAddressSelected = port;
}
void PublishI2cAddress(u32 address)
{
    Global_I2cAddressSelected = (u8)address;
}

} // namespace

STATUS_CODE OrvuShowPhyRegister(ORVU_ADAPTER_HANDLE handle)
{
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    const u32 family = access.GetAdapterFamily(handle);
    const FieldSpec fields[] = {
        {9, 46, 4, family == 2 ? "     Device ID" : "      PHY Page"},
        {11, 46, 4, "        Offset"},
        {13, 46, 4, "Register Value"},
    };
    const SingleScreen screen = {"[PHY Register]", 7, 28, 16, 51, 31, ORVU_REGISTER_PHY, fields, 3, 2, 1, 0};
    u32 variables[3] = {0, 0, 0};
    if (family == 2) {
        variables[0] = 1;
        access.SetPhyDevice(handle, 1);
    } else if (family == 3) {
        variables[0] = 1;
    }
    Global_PhyPageSelected = (u16)variables[0];
    const STATUS_CODE status = RunSingleScreen(handle, screen, variables, 0xFFFFu, PublishPhyPage);
    Global_PhyPageSelected = (u16)variables[0];
    return status;
}

STATUS_CODE OrvuShowOxbrSbRegister(ORVU_ADAPTER_HANDLE handle)
{
    const FieldSpec fields[] = {
        {2, 18, 8, "  OXBR Address"},
        {4, 18, 8, "        Offset"},
        {6, 18, 8, "Register Value"},
    };
    const SingleScreen screen = {"[OXBR SB Register]", 0, 0, 9, 27, 3, ORVU_REGISTER_OXBR, fields, 3, 2, 1, 0};
    Global_OxbrAddressSelected = 0;
    u32 variables[3] = {0, 0, 0};
    // The port takes only the low 16 bits of what is typed.
    const STATUS_CODE status = RunSingleScreen(handle, screen, variables, 0xFFFFu, PublishOxbrPort);
    Global_OxbrAddressSelected = variables[0];
    return status;
}

STATUS_CODE OrvuShowMphyRegister(ORVU_ADAPTER_HANDLE handle)
{
    const FieldSpec fields[] = {
        {4, 18, 4, "        Offset"},
        {6, 18, 8, "Register Value"},
    };
    const SingleScreen screen = {"[mPHY Register]", 2, 0, 9, 28, 3, ORVU_REGISTER_MPHY, fields, 2, 1, 0, -1};
    u32 variables[2] = {0, 0};
    return RunSingleScreen(handle, screen, variables, 0, nullptr);
}

STATUS_CODE OrvuShowAnalogRegister(ORVU_ADAPTER_HANDLE handle)
{
    const FieldSpec fields[] = {
        {2, 18, 2, "          Page"},
        {4, 18, 2, "        Offset"},
        {6, 18, 2, "Register Value"},
    };
    const SingleScreen screen = {"[Analog Register]", 0, 0, 9, 23, 3, ORVU_REGISTER_ANALOG, fields, 3, 2, 1, 0};
    u32 variables[3] = {0, 0, 0};
    const STATUS_CODE status = RunSingleScreen(handle, screen, variables, 0xFFu, PublishPhyPage);
    Global_PhyPageSelected = (u16)variables[0];
    return status;
}

STATUS_CODE OrvuShowI2cCombinedRegister(ORVU_ADAPTER_HANDLE handle)
{
    const FieldSpec fields[] = {
        {2, 18, 4, "        Offset"},
        {4, 18, 4, "Register Value"},
        {6, 18, 2, "   I2C Address"},
    };
    const SingleScreen screen = {"[I2C Combined Register]", 0, 0, 9, 27, 3, ORVU_REGISTER_I2C_COMBINED, fields, 3, 1,
                                 0, 2};
    u8 address = 0;
    OrvuGetRegisterAccess()->GetPhyEepromI2cAddress(handle, &address);
    Global_I2cAddressSelected = address;
    u32 variables[3] = {0, 0, address};
    const STATUS_CODE status = RunSingleScreen(handle, screen, variables, 0xFFu, PublishI2cAddress);
    Global_I2cAddressSelected = (u8)variables[2];
    return status;
}

STATUS_CODE ShowMphyConfigurationMenu(ORVU_ADAPTER_HANDLE handle)
{
    static const MenuItem kMenu[] = {
        {'G', " GbE Mode                             ", " Configure mPHY in GbE Mode"},
        {'S', " SAPIS Mode                           ", " Configure mPHY in SAPIS Mode"},
        {'L', " Loopback in SAPIS Mode               ", " Configure mPHY loopback in SAPIS Mode"},
        {0, "End", nullptr},
    };
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    u8 current = 0;
    for (;;) {
        SelectionScreen screen;
        u8 item = current;
        OrvuCreateMenuScreen(&screen, "[mPHY Configuration Menu]", kMenu, &item, 1);
        STATUS_CODE status;
        switch (item) {
        case 0: status = access.SetMphyGbeMode(handle); break;
        case 1: status = access.SetMphySapisMode(handle); break;
        case 2: status = access.SetMphyLoopbackInSapisMode(handle); break;
        default: return ORVU_SUCCESS;
        }
        current = item;
        OrvuShowMessage("%s", status == ZEL_SUCCESS ? "Mode configured successfully" : "Mode configuration failed!");
        if (!OrvuIsKeyboardAvailable())
            return ORVU_SUCCESS;
    }
}
