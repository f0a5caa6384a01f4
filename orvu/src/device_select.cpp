// Device selection screens over the installed device-list source: the
// full-screen list with its blink, description and device-ID keys, the
// line-mode list, the virtual-function list, and small device helpers.
#include <stdio.h>
#include <string.h>

#include "library_state.h"
#include "orvu_cmdparse.h"
#include "orvu_device.h"
#include "orvu_message.h"
#include "orvu_os.h"
#include "orvu_selection.h"
#include "zel_os.h"

u8 Global_ShowSelectOnOneDevice = 1;
u8 Global_SelectDeviceAdvanced;
u8 Global_ShowInterfaceNameAsDescription;
u8 Global_Impersonated;

namespace {

const ORVU_DEVICE_SOURCE *g_installed;

// The installed source, or the access layer's bus scan.
const ORVU_DEVICE_SOURCE *Source()
{
    return g_installed ? g_installed : OrvuGetAccessLayerDeviceSource();
}

constexpr u32 kVisibleRows = 17;
constexpr u32 kItemSize = 128;
constexpr u32 kMostDescription = 50;
constexpr u32 kBlinkTries = 10;
constexpr u32 kBlinkIntervalMs = 250;

const char kHeader[] = "Num Description                                       Device-Id  Location";
const char kHelpAdvanced[] = " Select = Up/Down/[Enter]   Exit = X    Blink Adapter = B   Impersonate = I";
const char kHelp[] = "    Select = Up/Down   Action = [Enter]    Exit = X    Blink Adapter = B";
const char kHelpSwitch[] = "    Switch Description = N";
const char kInUse[] = "*** Currently in-use adapter - do not select! ***";

// What the trigger keys of a list get as their context.
struct DeviceList {
    u32 Count;
    const ORVU_DEVICE_LOCATION *Locations; // the virtual-function list only
};

bool Generate(u32 scan_flags, u32 *count)
{
    *count = 0;
    if (!Source() || !Source()->Generate)
        return false;
    if (Source()->Generate(Source()->Context, scan_flags, count) != ORVU_SUCCESS) {
        *count = 0;
        return false;
    }
    return *count > 0;
}

void FreeList()
{
    if (Source() && Source()->Free)
        Source()->Free(Source()->Context);
}

ORVU_DEVICE_LOCATION LocationOf(u32 index)
{
    ORVU_DEVICE_LOCATION location = {};
    if (Source() && Source()->GetLocation)
        Source()->GetLocation(Source()->Context, index, &location);
    return location;
}

ORVU_DEVICE_IDS IdsOf(u32 index)
{
    ORVU_DEVICE_IDS ids = {};
    if (Source() && Source()->GetIds)
        Source()->GetIds(Source()->Context, index, &ids);
    return ids;
}

// A name from the source, cut to 50 characters.
void NameOf(STATUS_CODE (*get)(void *, u32, char *, u32 *), u32 index, char *name)
{
    name[0] = '\0';
    if (!get)
        return;
    char buffer[256] = "";
    u32 length = sizeof(buffer);
    if (get(Source()->Context, index, buffer, &length) != ORVU_SUCCESS && buffer[0] == '\0')
        return;
    buffer[sizeof(buffer) - 1] = '\0';
    ZelStringCopySafe(name, kMostDescription + 1, buffer, kMostDescription);
    name[kMostDescription] = '\0';
}

void PaddedCopy(char *destination, const char *text, u32 width)
{
    ZelStringCopySafe(destination, kItemSize, text, kItemSize);
    OrvuPadString(destination, width, ' ');
}

// The list text of one device.
void FormatItem(char *item, u32 number, const char *description, const ORVU_DEVICE_IDS &ids,
                const ORVU_DEVICE_LOCATION &location, bool unknown_as_unsupported = true)
{
    char padded[kItemSize];
    if (unknown_as_unsupported && strstr(description, "Unknown Device")) {
        char class_name[ORVU_COLUMNS + 1];
        u32 length = sizeof(class_name);
        OrvuGetDeviceClassString(ids.BaseClass, class_name, &length);
        PaddedCopy(padded, class_name, 37);
        snprintf(item, kItemSize, " %-2.2d) Unsupported %s %04X-%04X  %3d:%02d.%01d ", (int)number, padded,
                 ids.VendorId, ids.DeviceId, ORVU_LOCATION_BUS(location), ORVU_LOCATION_DEVICE(location),
                 ORVU_LOCATION_FUNCTION(location));
        return;
    }
    PaddedCopy(padded, description, 49);
    snprintf(item, kItemSize, " %-2.2d) %s %04X-%04X  %3d:%02d.%01d ", (int)number, padded, ids.VendorId,
             ids.DeviceId, ORVU_LOCATION_BUS(location), ORVU_LOCATION_DEVICE(location),
             ORVU_LOCATION_FUNCTION(location));
}

void DescribeDevice(u32 index, const ORVU_DEVICE_LOCATION *in_use, char *item)
{
    const ORVU_DEVICE_LOCATION location = LocationOf(index);
    const ORVU_DEVICE_IDS ids = IdsOf(index);
    char description[kMostDescription + 1];
    if (in_use && in_use->Bytes[0] == location.Bytes[0] && in_use->Bytes[1] == location.Bytes[1])
        ZelStringCopySafe(description, sizeof(description), kInUse, sizeof(description));
    else
        NameOf(Global_ShowInterfaceNameAsDescription ? Source()->GetInterfaceName : Source()->GetBrandingString,
               index, description);
    FormatItem(item, index + 1, description, ids, location);
}

void AddExitItem(SelectionScreen *screen)
{
    char exit_text[kItemSize];
    PaddedCopy(exit_text, "     Exit", 75);
    OrvuAddSelectionScreenItem(screen, exit_text, 0, 'X', nullptr);
}

// Clears the screen and sets up a device list screen with its box; null when
// memory runs out.
SelectionScreen *NewListScreen(u32 count, const char *one, const char *many)
{
    OrvuClearScreenApp();
    SelectionScreen *screen = (SelectionScreen *)ZelAllocateMemory(sizeof(SelectionScreen));
    if (!screen)
        return nullptr;
    if (OrvuInitializeSelectionScreen(screen) != ORVU_SUCCESS) {
        ZelFreeMemory(screen);
        return nullptr;
    }
    screen->Centered = 0;
    screen->Border = 0;
    screen->Top = 3;
    screen->Left = 1;
    screen->HotKeys = 1;
    screen->VisibleRows = kVisibleRows;
    char title[ORVU_COLUMNS];
    if (count > kVisibleRows)
        snprintf(title, sizeof(title), many, (int)count);
    else
        snprintf(title, sizeof(title), "%s", one);
    _OrvuDrawDeviceSelectionBox(screen, count, title);
    OrvuSetSelectionScreenTitle(screen, title);
    return screen;
}

u8 ShowAndFree(SelectionScreen *screen)
{
    OrvuSetSelectionScreenItem(screen, 0);
    u8 result = ORVU_SELECTION_ESCAPE;
    OrvuShowSelectionScreen(screen, &result);
    OrvuFreeSelectionScreen(screen);
    ZelFreeMemory(screen);
    return result;
}

bool IsIndexOfList(void *list, u8 current_item)
{
    return Source() && list && current_item < ((DeviceList *)list)->Count;
}

void VirtualFunctionKey(void *, u8)
{
    OrvuShowMessage("%s", "This key does not apply to virtual functions.");
}

} // namespace

void OrvuSetDeviceSource(const ORVU_DEVICE_SOURCE *source)
{
    g_installed = source;
}

const ORVU_DEVICE_SOURCE *OrvuGetDeviceSource(void)
{
    return Source();
}

void OrvuShowSelectionScreenOnOneDevice(u8 on)
{
    Global_ShowSelectOnOneDevice = on;
}

void OrvuEnableSelectDeviceOptions(u8 on)
{
    Global_SelectDeviceAdvanced = on;
}

void OrvuGetDeviceClassString(u32 class_code, char *text, u32 *length)
{
    static const char *const kNames[] = {
        "Legacy Device",     "Mass storage controller",         "Network Controller",
        "Display Adapter",   "Multimedia Device",               "Memory Controller",
        "Bridge Device",     "Simple Communication Controller", "System Device",
        "USB Device",
    };
    if (!text || !length || *length < 80)
        return;
    const char *name = class_code < sizeof(kNames) / sizeof(kNames[0]) ? kNames[class_code] : "Unknown Device";
    ZelStringCopySafe(text, *length, name, *length);
    *length = (u32)strlen(name);
}

void OrvuPadString(char *text, u32 length, char fill)
{
    if (!text)
        return;
    const size_t current = strlen(text);
    if (current >= length)
        return;
    memset(text + current, fill, length - current);
    text[length] = '\0';
}

void OrvuPrintVersion(const char *text)
{
    OrvuPrintText("\nTool version: %s\n", text ? text : "");
}

u32 OrvuGetDeviceCount(u32 scan_flags)
{
    u32 count = 0;
    Generate(scan_flags, &count);
    FreeList();
    return count;
}

void _OrvuDrawDeviceSelectionBox(SelectionScreen *screen, u32 count, const char *title)
{
    if (!screen)
        return;
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    const bool shadows = scheme.Shadows;
    orvu::OutputBatch batch;
    BoxRecord box = {};
    box.UseScheme = 1;
    box.Title = title;
    box.Top = (u8)(screen->Top - 1);
    box.Left = screen->Left;
    box.Right = (u8)(79 - 2 * screen->Left + (shadows ? 1 : 0));
    box.Bottom = (u8)((count <= 16 ? count + 6 : 23) - (shadows ? 0 : 1));
    OrvuDrawBox(&box);
    OrvuSetForegroundColor(scheme.HotkeyText);
    OrvuSetBackgroundColor(scheme.Background);
    OrvuPrintTextAt(screen->Top, (u8)(screen->Left + 2), "%s", kHeader);
    const u8 last = OrvuGetLastUsableScreenRow();
    OrvuPrintTextAt((u8)(last - 1), 1, "%s", Global_SelectDeviceAdvanced ? kHelpAdvanced : kHelp);
    OrvuPrintTextAt(last, 1, "%s", kHelpSwitch);
    OrvuSetForegroundColor(scheme.Foreground);
    OrvuSetBackgroundColor(scheme.Background);
}

void _OrvuSelectDeviceBlink(void *list, u8 current_item)
{
    if (!IsIndexOfList(list, current_item))
        return;
    const u32 index = current_item;
    if (!Source()->IsSupported || !Source()->IsSupported(Source()->Context, index)) {
        OrvuShowMessage("%s", "This device is not a supported network adapter");
        return;
    }
    if (Source()->IsOpen && Source()->IsOpen(Source()->Context, index))
        return;
    if (!Source()->Open || Source()->Open(Source()->Context, index) != ORVU_SUCCESS) {
        OrvuShowError("%s", "Adapter could not be initialized for blinking");
        return;
    }
    OrvuShowEventBox("Blinking Adapter, press [ESC] to stop..", 0, 0, ORVU_EVENT_BOX_DEFAULT_COLOR,
                     ORVU_EVENT_BOX_DEFAULT_COLOR);
    orvu::FlushOutput();
    const u32 mac_type = Source()->GetMacType ? Source()->GetMacType(Source()->Context, index) : 0;
    const bool whole_adapter =
        mac_type == 0x43 ||
        (mac_type == 0x44 && Source()->GetMediaType && Source()->GetMediaType(Source()->Context, index) == 3);
    if (whole_adapter) {
        if (Source()->BlinkLeds)
            Source()->BlinkLeds(Source()->Context, index, 1, kBlinkIntervalMs);
    } else if (Source()->BlinkLed) {
        for (u32 i = 0; i < kBlinkTries; i++) {
            Source()->BlinkLed(Source()->Context, index, 1, kBlinkIntervalMs);
            KeyStroke key = {0, 0};
            if (OrvuGetPendingKeyStroke(&key) == ORVU_SUCCESS && key.Code == ORVU_KEY_ESCAPE)
                break;
        }
    }
    OrvuHideEventBox();
    if (Source()->Release)
        Source()->Release(Source()->Context, index);
}

void _OrvuSelectDeviceSwitchInterfaceNameAsDescription(void *, u8)
{
    Global_ShowInterfaceNameAsDescription = !Global_ShowInterfaceNameAsDescription;
    OrvuShowMessage("%s", Global_ShowInterfaceNameAsDescription
                              ? "Showing friendly interface name as description.\nRefresh selection window using ESC."
                              : "Showing branding name as description.\nRefresh selection window using ESC.");
}

void _OrvuSelectDeviceImpersonate(void *list, u8 current_item)
{
    if (!IsIndexOfList(list, current_item))
        return;
    const u32 index = current_item;
    const ORVU_DEVICE_IDS ids = IdsOf(index);
    char current_id[8];
    snprintf(current_id, sizeof(current_id), "%04X", ids.DeviceId);
    char prompt[1500];
    snprintf(prompt, sizeof(prompt),
             "Enter the device ID (hexadecimal) this device should be handled as. Its vendor ID will be set to the "
             "maker's vendor ID 0x%04X.\n%s",
             Source()->MakerVendorId, Source()->SubstitutionHints ? Source()->SubstitutionHints : "");
    const char *answer = _OrvuInputBox(prompt, current_id, ORVU_INPUT_BOX_TEXT, ORVU_MB_COLOR_SCHEME);
    if (!answer || !answer[0])
        return;
    const u16 device_id = (u16)_OrvuAsciiToHex(answer);
    if (device_id != ids.DeviceId || ids.VendorId != Source()->MakerVendorId) {
        if (Source()->SubstituteDeviceId)
            Source()->SubstituteDeviceId(Source()->Context, index, device_id);
        OrvuShowMessage("The device has been set to device id 0x%04x. Press [ESC] at the device selection screen if "
                        "you wish to refresh the device listing",
                        device_id);
    }
    Global_Impersonated = 1;
}

u8 _OrvuDeviceMenuDrawSelect(u32 count, const ORVU_DEVICE_LOCATION *in_use)
{
    SelectionScreen *screen = NewListScreen(count, "[Select a Device]", "[Select a Device (%d found)]");
    if (!screen)
        return 0;
    static DeviceList list;
    list.Count = count;
    list.Locations = nullptr;
    OrvuRegisterSelectionTriggerKey(screen, _OrvuSelectDeviceBlink, 'b', &list);
    OrvuRegisterSelectionTriggerKey(screen, _OrvuSelectDeviceSwitchInterfaceNameAsDescription, 'n', &list);
    if (Global_SelectDeviceAdvanced)
        OrvuRegisterSelectionTriggerKey(screen, _OrvuSelectDeviceImpersonate, 'i', &list);
    for (u32 i = 0; i < count; i++) {
        char item[kItemSize];
        DescribeDevice(i, in_use, item);
        OrvuAddSelectionScreenItem(screen, item, 0, 0, nullptr);
    }
    AddExitItem(screen);
    return ShowAndFree(screen);
}

u32 _OrvuDeviceMenuDrawSelectInText(u32 count)
{
    OrvuClearScreenApp();
    for (u32 i = 0; i < count; i++) {
        char item[kItemSize];
        DescribeDevice(i, nullptr, item);
        OrvuPrintText("%s\n", item);
    }
    const bool driverless = Source() && Source()->IsDriverlessMode && Source()->IsDriverlessMode(Source()->Context);
    for (;;) {
        OrvuPrintText("\n");
        OrvuPrintText("%s", driverless ? "Enter Device Number or 'exit' to quit (Driverless Mode): "
                                       : "Enter Device Number or 'exit' to quit: ");
        char answer[8] = "";
        OrvuGetStringFromKeyboardExtended(answer, 5, ORVU_INPUT_ANY, 0, 0);
        if (_OrvuIsUintString(answer)) {
            u32 number = 0;
            for (const char *p = answer; *p; p++)
                number = number * 10 + (u32)(*p - '0');
            if (number >= 1 && number <= count)
                return number - 1;
        }
        if (strcmp(answer, "exit") == 0 || strcmp(answer, "quit") == 0)
            return ORVU_USER_EXIT;
        if (!OrvuIsKeyboardAvailable())
            return ORVU_USER_EXIT;
    }
}

STATUS_CODE OrvuSelectDeviceEx(u32 scan_flags, const ORVU_DEVICE_LOCATION *in_use, ORVU_DEVICE_LOCATION *location)
{
    if (!location)
        return ORVU_INVALID_PARAMETER;
    memset(location, 0, sizeof(*location));
    u32 count = 0;
    if (!Generate(scan_flags, &count)) {
        FreeList();
        if (Global_InitializeGraphics)
            OrvuShowMessage("%s", "No devices located");
        else
            OrvuPrintText("%s", "\nNo device located\n");
        return ORVU_USER_EXIT;
    }
    if (count > ORVU_MAX_LISTED_DEVICES) {
        OrvuShowError("Your system has %d PCI devices.\nThis tool is limited to work with maximum %d devices.",
                      (int)count, (int)ORVU_MAX_LISTED_DEVICES);
        count = ORVU_MAX_LISTED_DEVICES;
    }
    if (count == 1 && !Global_ShowSelectOnOneDevice) {
        *location = LocationOf(0);
        FreeList();
        return ORVU_SUCCESS;
    }
    u32 result;
    for (;;) {
        Global_Impersonated = 0;
        result = Global_InitializeGraphics ? _OrvuDeviceMenuDrawSelect(count, in_use)
                                           : _OrvuDeviceMenuDrawSelectInText(count);
        if (Global_Impersonated) {
            FreeList();
            Generate(scan_flags, &count);
            if (count > ORVU_MAX_LISTED_DEVICES)
                count = ORVU_MAX_LISTED_DEVICES;
        }
        // Escape lists the devices again, as long as keys can still come.
        if (result != ORVU_SELECTION_ESCAPE || !OrvuIsKeyboardAvailable())
            break;
    }
    STATUS_CODE status = ORVU_USER_EXIT;
    if (result < count) {
        *location = LocationOf(result);
        status = ORVU_SUCCESS;
    }
    FreeList();
    return status;
}

STATUS_CODE OrvuSelectDevice(u32 scan_flags, ORVU_DEVICE_LOCATION *location)
{
    return OrvuSelectDeviceEx(scan_flags, nullptr, location);
}

u8 _OrvuVirtualDeviceMenuDrawSelect(ORVU_DEVICE_LOCATION *locations, u32 count)
{
    SelectionScreen *screen =
        NewListScreen(count, "[Select a Virtual Function]", "[Select a Virtual Function (%d found)]");
    if (!screen)
        return 0;
    static DeviceList list;
    list.Count = count;
    list.Locations = locations;
    OrvuRegisterSelectionTriggerKey(screen, VirtualFunctionKey, 'b', &list);
    if (Global_SelectDeviceAdvanced)
        OrvuRegisterSelectionTriggerKey(screen, VirtualFunctionKey, 'i', &list);
    for (u32 i = 0; i < count; i++) {
        char name[kMostDescription + 1] = "";
        if (Source() && Source()->GetLocationBrandingString) {
            char buffer[256] = "";
            u32 length = sizeof(buffer);
            Source()->GetLocationBrandingString(Source()->Context, &locations[i], buffer, &length);
            buffer[sizeof(buffer) - 1] = '\0';
            ZelStringCopySafe(name, sizeof(name), buffer, kMostDescription);
        }
        ORVU_DEVICE_IDS ids = {};
        if (Source() && Source()->GetLocationIds)
            Source()->GetLocationIds(Source()->Context, &locations[i], &ids);
        char item[kItemSize];
        FormatItem(item, i + 1, name, ids, locations[i], false);
        OrvuAddSelectionScreenItem(screen, item, 0, 0, nullptr);
    }
    AddExitItem(screen);
    return ShowAndFree(screen);
}

STATUS_CODE OrvuSelectVirtualDevice(u64 adapter, ORVU_DEVICE_LOCATION *location)
{
    if (!location || !Source() || !Source()->ScanVirtualDevices)
        return ORVU_INVALID_PARAMETER;
    u32 count = 0;
    if (Source()->ScanVirtualDevices(Source()->Context, adapter, nullptr, &count) != ORVU_SUCCESS || count == 0)
        return ORVU_INVALID_PARAMETER;
    ORVU_DEVICE_LOCATION *locations =
        (ORVU_DEVICE_LOCATION *)ZelAllocateMemory((u32)(count * sizeof(ORVU_DEVICE_LOCATION)));
    if (!locations)
        return ORVU_INVALID_PARAMETER;
    u32 filled = count;
    if (Source()->ScanVirtualDevices(Source()->Context, adapter, locations, &filled) != ORVU_SUCCESS) {
        ZelFreeMemory(locations); // a list the scan could not finish is not offered
        return ORVU_INVALID_PARAMETER;
    }
    if (filled < count)
        count = filled;
    if (count > ORVU_MAX_LISTED_DEVICES)
        count = ORVU_MAX_LISTED_DEVICES;
    u8 result;
    do {
        result = _OrvuVirtualDeviceMenuDrawSelect(locations, count);
    } while (result == ORVU_SELECTION_ESCAPE && OrvuIsKeyboardAvailable());
    STATUS_CODE status = ORVU_USER_EXIT;
    if (result < count) {
        *location = locations[result];
        status = ORVU_SUCCESS;
    }
    ZelFreeMemory(locations);
    return status;
}
