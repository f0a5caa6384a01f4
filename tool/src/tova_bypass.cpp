// Bypass adapter control over the selected adapters of the tool's list.
#include "tova_bypass.h"

#include <stdio.h>
#include <string.h>

#include "function_table.h"
#include "tova_cmdparse.h"
#include "tova_print.h"
#include "tova_state.h"
#include "zel_branding.h"
#include "zel_bypass.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"

namespace {

constexpr u32 kBadValue = 18;
constexpr u32 kDefaultTimeoutIndex = 7;

// How a walk treats adapters without a bypass controller and adapters that
// cannot be opened.
struct Walk {
    const char *open_failure; // printed with the adapter number
    bool warn_unsupported;
};

// Opens each selected adapter in turn and hands the bypass ones to work,
// which answers 0 to go on or a result that ends the walk.
template <typename Work> u32 ForEachBypassAdapter(u32 selected, u32 excluded, const Walk &walk, Work &&work)
{
    for (u32 i = 0; i < Global_DeviceListCount; i++) {
        if (i == excluded || (selected != TOVA_ALL_ADAPTERS && selected != i))
            continue;
        _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(Global_DeviceList, i);
        if (!entry)
            continue;
        _ADAPTER_NODE *node = &entry->Node;
        if (DorvInitializeAdapter(TOVA_BYPASS_INIT_FLAGS, node) != ZEL_SUCCESS) {
            TovaSilentAwarePrintf(walk.open_failure, i + 1);
            DorvReleaseAdapter(node);
            return TOVA_BYPASS_FAILED;
        }
        const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
        if (!handle) {
            DorvReleaseAdapter(node);
            continue;
        }
        if (!TovaIsBypassSupported(handle)) {
            if (walk.warn_unsupported)
                TovaSilentAwarePrintf("\nWarning: Device number: %d does not support bypassing.\n", i + 1);
            DorvReleaseAdapter(node);
            continue;
        }
        const u32 result = work(handle, i + 1);
        DorvReleaseAdapter(node);
        if (result != 0)
            return result;
    }
    return 0;
}

const Walk kStatusWalk = {"\nError: Unable to initialize adapter number %d\n", true};
const Walk kChangeWalk = {"\nError: Unable to initialize adapter number: %d\n", true};
const Walk kTimeoutWalk = {"\nError: Unable to initialize adapter number: %d", true};

const char *const kActionLines[] = {
    "  Current action         : %s\n", "  Auxiliary ON action    : %s\n", "  Main ON action         : %s\n",
    "  Main OFF action        : %s\n", "  Auxiliary OFF action   : %s\n", "  Watchdog Timeout action: %s\n",
};
const char *const kTimeoutLines[] = {
    "  Watchdog timeout       : 1s\n", "  Watchdog timeout       : 1.5s\n", "  Watchdog timeout       : 2s\n",
    "  Watchdog timeout       : 3s\n", "  Watchdog timeout       : 4s\n",   "  Watchdog timeout       : 8s\n",
    "  Watchdog timeout       : 16s\n", "  Watchdog timeout       : 32s\n",
};

// The adapter's product name into a buffer; false (after the debug line) when
// it cannot be read.
bool BrandingName(ADAPTER_HANDLE handle, char *name, u32 size)
{
    u32 length = size;
    if (ZelGetAdapterBrandingString(handle, name, &length) != ZEL_SUCCESS) {
        ZelDebugPrint("Error: ZelGetDeviceBrandingString() failed\n");
        return false;
    }
    name[size - 1] = 0;
    return true;
}

// Default actions of events 0 to 5.
const u32 kDefaultModes[ZEL_BYPASS_EVENT_COUNT] = {ZEL_BYPASS_MODE_NORMAL, ZEL_BYPASS_MODE_KEEP,
                                                   ZEL_BYPASS_MODE_KEEP,   ZEL_BYPASS_MODE_KEEP,
                                                   ZEL_BYPASS_MODE_BYPASS, ZEL_BYPASS_MODE_BYPASS};

} // namespace

u8 TovaIsBypassSupported(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter && adapter->Functions.Slot[ZEL_SLOT_SetBypassMode] ? 1 : 0;
}

u32 TovaDisplayBypassStatus(u32 selected, u32 excluded)
{
    TovaSilentAwarePrintf("\n\nBypass status:\n");
    if (Global_DeviceListCount == 0)
        return 0;
    return ForEachBypassAdapter(selected, excluded, kStatusWalk, [](ADAPTER_HANDLE handle, u32) -> u32 {
        char name[60] = "";
        if (!BrandingName(handle, name, sizeof(name)))
            return TOVA_BYPASS_FAILED;
        TovaSilentAwarePrintf("Adapter: %s\n", name);
        u32 mode = ZEL_BYPASS_MODE_KEEP;
        for (u32 event = 0; event < ZEL_BYPASS_EVENT_COUNT; event++) {
            ZelGetBypassMode(handle, event, &mode);
            char text[40];
            TovaBypassModeToStr(mode, text, sizeof(text));
            TovaSilentAwarePrintf(kActionLines[event], text);
        }
        u8 enabled = 0;
        u32 index = 0;
        ZelGetBypassWatchdogSettings(handle, &enabled, &index);
        TovaSilentAwarePrintf(enabled == 1 ? "  Watchdog Timer status  : Enabled\n"
                                           : "  Watchdog Timer status  : Disabled\n");
        TovaSilentAwarePrintf("%s", index < 8 ? kTimeoutLines[index] : "  Unknown\n");
        return 0;
    });
}

u32 TovaSetBypassDefaultState(u32 selected, u32 excluded)
{
    u32 result = 0;
    const Walk walk = {"\nError: Unable to initialize adapter number %d\n", false};
    const u32 walked = ForEachBypassAdapter(selected, excluded, walk, [&result](ADAPTER_HANDLE handle, u32) -> u32 {
        char name[60] = "";
        if (!BrandingName(handle, name, sizeof(name))) {
            result = TOVA_BYPASS_FAILED;
            return 0;
        }
        TovaSilentAwarePrintf("\nRestoring default bypass modes for:\n");
        TovaSilentAwarePrintf(" %s\n", name);
        bool failed = false;
        for (u32 event = 0; event < ZEL_BYPASS_EVENT_COUNT; event++)
            failed |= ZelSetBypassMode(handle, event, kDefaultModes[event]) != ZEL_SUCCESS;
        failed |= ZelEnableBypassWatchdogTimer(handle, 0) != ZEL_SUCCESS;
        failed |= ZelSetBypassWatchdogTimer(handle, kDefaultTimeoutIndex) != ZEL_SUCCESS;
        if (failed) {
            ZelDebugPrint("Error: Zel failure");
            result = TOVA_BYPASS_FAILED;
        }
        return 0;
    });
    return walked != 0 ? walked : result;
}

u32 TovaBypassChangeSettings(const char *keyword, u32 selected, u32 excluded)
{
    char upper[CMDPARSE_WORD_SIZE];
    snprintf(upper, sizeof(upper), "%s", keyword);
    u32 event = 0;
    if (TovaBypassGetEventFromStr(upper, &event) != 0) {
        TovaSilentAwarePrintf("\nError: incorrect value for %s switch\n", keyword);
        return TOVA_BYPASS_FAILED;
    }
    char value[CMDPARSE_WORD_SIZE] = "";
    if (CmdParseGetValueString(keyword, value) < 0) {
        TovaSilentAwarePrintf("\nError: %s requires mode to be set!\n", keyword);
        return kBadValue;
    }
    char action_text[CMDPARSE_WORD_SIZE];
    snprintf(action_text, sizeof(action_text), "%s", value);
    u32 mode = 0;
    if (TovaParseBypassPowerAction(action_text, &mode) != 0) {
        TovaSilentAwarePrintf("\nError: %s parameter value %s incorrect!\n", keyword, value);
        return kBadValue;
    }
    if (event != ZEL_BYPASS_EVENT_FORCE && mode == ZEL_BYPASS_MODE_AUTO) {
        TovaSilentAwarePrintf("\nError: Auto is valid only fo \bypass_force.\n Use one of: Normal, Bypass, Isolate, "
                              "Keep.\n");
        return kBadValue;
    }
    if (event == ZEL_BYPASS_EVENT_FORCE && mode == ZEL_BYPASS_MODE_KEEP) {
        TovaSilentAwarePrintf("\nError: \bypass_force supports only: Auto, Normal, Bypass and Isolate options.\n");
        return kBadValue;
    }
    if (Global_DeviceListCount == 0)
        return 0;
    return ForEachBypassAdapter(selected, excluded, kChangeWalk, [event, mode](ADAPTER_HANDLE handle, u32 number) {
        if (ZelSetBypassMode(handle, event, mode) == ZEL_SUCCESS)
            return 0u;
        TovaSilentAwarePrintf("\nError: Unable to change bypass mode for adapter number: %d\n", number);
        return TOVA_BYPASS_FAILED;
    });
}

u32 TovaBypassEnableWatchdog(u8 enable, u32 selected, u32 excluded)
{
    return ForEachBypassAdapter(selected, excluded, kChangeWalk, [enable](ADAPTER_HANDLE handle, u32 number) {
        if (ZelEnableBypassWatchdogTimer(handle, enable) == ZEL_SUCCESS)
            return 0u;
        TovaSilentAwarePrintf(enable == 1 ? "\nError: Unable to enable bypass watchdog for adapter number: %d\n"
                                          : "\nError: Unable to disable bypass watchdog for adapter number: %d\n",
                              number);
        return TOVA_BYPASS_FAILED;
    });
}

u32 TovaSetBypassWatchdogTimeoutValue(u32 selected, u32 excluded)
{
    char value[CMDPARSE_WORD_SIZE] = "";
    if (CmdParseGetValueString("BYPASS_TIMEOUT_VALUE", value) < 0) {
        TovaSilentAwarePrintf("\nERROR: \bypass_timeout_value requires mode to be set!\n");
        return kBadValue;
    }
    char text[CMDPARSE_WORD_SIZE];
    snprintf(text, sizeof(text), "%s", value);
    u32 index = 0;
    if (TovaParseBypassTimeoutValue(text, &index) != 0) {
        TovaSilentAwarePrintf("\nERROR: \bypass_timeout_value parameter value  %s incorrect\n", value);
        return TOVA_BYPASS_FAILED;
    }
    return ForEachBypassAdapter(selected, excluded, kTimeoutWalk, [index](ADAPTER_HANDLE handle, u32 number) {
        if (ZelSetBypassWatchdogTimer(handle, index) == ZEL_SUCCESS)
            return 0u;
        TovaSilentAwarePrintf("\nError: Unable to change bypass watchdog timeout for adapter number: %d\n", number);
        return TOVA_BYPASS_FAILED;
    });
}

u32 TovaPrintBypassAdapters(_ADAPTER_NODE_LIST *list)
{
    TovaSilentAwarePrintf("\nThis table shows which devicess supports Bypass functionality\n");
    TovaSilentAwarePrintf("\nPort Network Address ENA Branding string\n");
    TovaSilentAwarePrintf("==== =============== === =======================================\n");
    const u32 count = DorvGetNumberOfAdaptersInList(list);
    for (u32 i = 0; i < count; i++) {
        _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(list, i);
        if (!entry)
            continue;
        _ADAPTER_NODE *node = &entry->Node;
        char address[50] = "------------    ";
        const bool opened = DorvInitializeAdapter(0, node) == ZEL_SUCCESS;
        const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
        u8 mac[6];
        if (opened && handle && ZelReadAdapterMacAddress(handle, mac) == ZEL_SUCCESS) {
            snprintf(address, sizeof(address), "%02X%02X%02X%02X%02X%02X   ", mac[0], mac[1], mac[2], mac[3], mac[4],
                     mac[5]);
        }
        char name[50] = "READ ERROR";
        const char *supported = "NO ";
        const DEVICE_LOCATION *location = DorvGetDeviceLocationStruct(node);
        if (location) {
            u32 size = sizeof(name);
            ZelGetDeviceBrandingString(location, name, &size);
            name[sizeof(name) - 1] = 0;
            supported = handle && TovaIsBypassSupported(handle) ? "YES" : "NO ";
        }
        char line[300];
        snprintf(line, sizeof(line), "%2d   %s %s %s", i + 1, address, supported, name);
        line[79] = 0;
        TovaSilentAwarePrintf("%s\n", line);
        DorvReleaseAdapter(node);
    }
    return 0;
}
