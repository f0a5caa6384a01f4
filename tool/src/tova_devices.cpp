// The adapter list, the device table, adapter selection and exclusion, and
// the per-adapter link and version lines.
#include "tova_devices.h"

#include <string.h>

#include "orvu.h"
#include "tova_cmdparse.h"
#include "tova_print.h"
#include "tova_state.h"
#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"

namespace {

struct LinkText {
    u32 speed_duplex;
    const char *text;
};

const LinkText kLinkTexts[] = {
    {0x0, "Link=Down\n"},
    {0x1, "Link=Up Speed=10 Mbps Duplex=Half\n"},
    {0x2, "Link=Up Speed=10 Mbps Duplex=Full\n"},
    {0x4, "Link=Up Speed=100 Mbps Duplex=Half\n"},
    {0x8, "Link=Up Speed=100 Mbps Duplex=Full\n"},
    {0x10, "Link=Up Speed=1000 Mbps Duplex=Half\n"},
    {0x20, "Link=Up Speed=1000 Mbps Duplex=Full\n"},
    {0x40, "Link=Up Speed=10 Gbps Duplex=Half\n"},
    {0x80, "Link=Up Speed=10 Gbps Duplex=Full\n"},
    {0x100, "Link=Up Speed=20 Gbps Duplex=Full\n"},
    {0x200, "Link=Up Speed=40 Gbps Duplex=Full\n"},
    {0x400, "Link=Up Speed=2.5 Gbps Duplex=Full\n"},
    {0x800, "Link=Up Speed=5 Gbps Duplex=Full\n"},
    {0x1000, "Link=Up Speed=25 Gbps Duplex=Full\n"},
    {0x2000, "Link=Up Speed=50 Gbps Duplex=Full\n"},
    {0x4000, "Link=Up Speed=100 Gbps Duplex=Full\n"},
};

const char kInvalidAdapter[] = "Invalid adapter selected!\n";

// Reads an adapter number from option=n, or bus, device and function from
// the three words after the option; the options are tried in order.
u32 ChooseAdapter(const char *const *options, u32 option_count, u32 *index)
{
    for (u32 i = 0; i < option_count; i++) {
        u32 number = 0;
        if (CmdParseGetValueInt(options[i], &number) >= 0) {
            if (TovaRefuseAdapterNumbers())
                return 2;
            if (number - 1 < Global_DeviceListCount) {
                *index = number - 1;
                return 0;
            }
            TovaSilentAwarePrintf(kInvalidAdapter);
            return 2;
        }
    }
    s16 position = CMDPARSE_NOT_FOUND;
    for (u32 i = 0; i < option_count && position < 0; i++)
        position = CmdParseFindParameter(options[i]);
    if (position < 0)
        return 0;
    u32 wanted[3];
    for (u32 i = 0; i < 3; i++) {
        if (CmdParseGetIntValueByIndex(position + 1 + static_cast<s32>(i), &wanted[i]) < 0) {
            TovaSilentAwarePrintf(kInvalidAdapter);
            return 2;
        }
    }
    for (u32 i = 0; i < Global_DeviceListCount; i++) {
        _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(Global_DeviceList, i);
        if (!entry) {
            ZelDebugPrint("DorvGetNthAdapter returned NULL\n");
            continue;
        }
        const TOVA_PCI_ADDRESS address = TovaNodeAddress(&entry->Node);
        if (address.Bus == wanted[0] && address.Device == wanted[1] && address.Function == wanted[2]) {
            *index = i;
            return 0;
        }
    }
    TovaSilentAwarePrintf(kInvalidAdapter);
    return 2;
}

// The lines of a version display: unsupported, failed, and the version.
struct VersionTexts {
    const char *unsupported;
    const char *failed;
    const char *version;
};

void ShowVersion(ADAPTER_HANDLE handle, STATUS_CODE (*read)(ADAPTER_HANDLE, char *), const VersionTexts &texts)
{
    char version[64] = "";
    const STATUS_CODE status = read(handle, version);
    version[sizeof(version) - 1] = 0;
    if (status == ZEL_NOT_IMPLEMENTED)
        TovaSilentAwarePrintf("%s", texts.unsupported);
    else if (status != ZEL_SUCCESS)
        TovaSilentAwarePrintf("%s", texts.failed);
    else
        TovaSilentAwarePrintf(texts.version, version);
}

} // namespace

TOVA_PCI_ADDRESS TovaNodeAddress(_ADAPTER_NODE *node)
{
    u32 word = 0;
    memcpy(&word, DorvGetDeviceLocationStruct(node), sizeof(word));
    return TOVA_PCI_ADDRESS{word & 0xFF, (word >> 8) & 0x1F, (word >> 13) & 0x7};
}

// The library keeps the cards it could read when it leaves a function out
// and answers that function's failure: the cards are there to test, but a
// number counts them without the missing one.
u32 TovaScanForDevices(void)
{
    const STATUS_CODE status = DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &Global_DeviceList);
    const u32 count = DorvGetNumberOfAdaptersInList(Global_DeviceList);
    Global_DeviceListHole = count != 0 ? status : ZEL_SUCCESS;
    if (count == 0)
        TovaSilentAwarePrintf("Unable to locate any devices!\n");
    else
        TovaReportListHole(status);
    return count;
}

void TovaReportListHole(STATUS_CODE status)
{
    if (status == ZEL_SUCCESS)
        return;
    TovaSilentAwarePrintf("Warning: a device could not be read (status 0x%08X) and is missing from the list.\n"
                          "The adapters after it are numbered without it.\n",
                          status);
}

u8 TovaRefuseAdapterNumbers(void)
{
    if (Global_DeviceListHole == ZEL_SUCCESS)
        return 0;
    TovaSilentAwarePrintf("Adapter numbers are not those of a whole list: select the adapter by bus, device and "
                          "function.\n");
    TovaSilentAwarePrintf(kInvalidAdapter);
    return 1;
}

u32 TovaDeviceSelect(u32 *selected)
{
    static const char *const kOptions[] = {"CARD", "NIC"};
    return ChooseAdapter(kOptions, 2, selected);
}

u32 TovaExcludeDevice(u32 *excluded)
{
    static const char *const kOptions[] = {"EXCLUDE"};
    return ChooseAdapter(kOptions, 1, excluded);
}

void TovaDisplayDevices(void)
{
    TovaSilentAwarePrintf("\n");
    TovaSilentAwarePrintf(" Num Description                                       Device-Id    Location\n");
    TovaSilentAwarePrintf("----------------------------------------------------------------------------\n");
    for (u32 i = 0; i < Global_DeviceListCount; i++) {
        _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(Global_DeviceList, i);
        if (!entry)
            continue;
        _ADAPTER_NODE *node = &entry->Node;
        char name[50] = "";
        u32 size = sizeof(name);
        ZelGetDeviceBrandingString(DorvGetDeviceLocationStruct(node), name, &size);
        name[sizeof(name) - 1] = 0;
        OrvuPadString(name, sizeof(name) - 1, ' ');
        const u8 *header = static_cast<const u8 *>(DorvGetDeviceInfoStruct(node));
        const u32 vendor = header[0] | (header[1] << 8);
        const u32 device = header[2] | (header[3] << 8);
        const TOVA_PCI_ADDRESS address = TovaNodeAddress(node);
        TovaSilentAwarePrintf(" %-2.2d) %s %04X-%04X  %3d:%02d.%01d \n", i + 1, name, vendor, device, address.Bus,
                              address.Device, address.Function);
    }
}

void TovaPrintLinkState(_ADAPTER_NODE *node)
{
    if (Global_ShowLink != 1)
        return;
    if (DorvTestForLink(node, &Global_TestEvent) != ZEL_SUCCESS) {
        TovaSilentAwarePrintf(" -The adapter did not have link\n");
        ZelDebugPrint(" -The adapter did not have link\n");
        return;
    }
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelGetLinkState(DorvGetAdapterHandle(node), &state);
    if (!state.LinkEstablished) {
        TovaSilentAwarePrintf("There is no link\n");
        return;
    }
    for (const LinkText &text : kLinkTexts) {
        if (text.speed_duplex == state.SpeedDuplex) {
            TovaSilentAwarePrintf("%s", text.text);
            return;
        }
    }
    TovaSilentAwarePrintf("The link state is not supported by this system\n");
}

void TovaDisplayEeepromVersion(ADAPTER_HANDLE handle, const TOVA_TEST_SELECTION *selection)
{
    static const VersionTexts kTexts = {"EEPROM Image Version: Unsupported\n", "EEPROM Image Version: Unversioned\n",
                                        "EEPROM Image Version: %s\n"};
    if (handle && selection->ShowEepromVersion)
        ShowVersion(handle, ZelGetEepromVersion, kTexts);
}

void TovaDisplayOtpVersion(ADAPTER_HANDLE handle, const TOVA_TEST_SELECTION *selection)
{
    static const VersionTexts kTexts = {"oNVM Version: Unsupported\n", "ERROR getting oNVM version\n",
                                        "oNVM Version: %s\n"};
    if (handle && selection->ShowOtpVersion)
        ShowVersion(handle, ZelGetOtpVersion, kTexts);
}
