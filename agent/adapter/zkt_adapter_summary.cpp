// The common adapter's reports: the general part of an adapter summary in
// JSON, the ETrack ID, firmware and NVM version texts, the remote-fault bit
// of the PHY status register and the symbol-error bit.
#include <cstdio>

#include "adapter_list.h"
#include "agent_startup.h"
#include "function_info.h"
#include "json_writer.h"
#include "vtcl.h"
#include "zel_branding.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_pci.h"
#include "zkt_adapter.h"

namespace {

std::string Hex(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%X", value);
    return text;
}

// A version text the access layer writes into a zeroed 100-byte buffer.
template <typename Read> u32 VersionText(Read read, std::string &text)
{
    char buffer[100] = {};
    const u32 status = read(buffer);
    if (status == ZEL_SUCCESS) {
        buffer[sizeof(buffer) - 1] = '\0';
        text = buffer;
    }
    return status;
}

constexpr u32 kStatusRegister = 1;
constexpr u16 kRemoteFault = 0x0010;

} // namespace

u32 CZKTAdapter::GetSummaryGeneral(JSONWriter &w)
{
    char branding[100] = {};
    u32 size = sizeof(branding);
    const DEVICE_LOCATION &where = adapterNode.DeviceLocation;
    u32 status = ZelGetDeviceBrandingString(&where, branding, &size);
    if (status != ZEL_SUCCESS)
        return status;
    branding[sizeof(branding) - 1] = '\0';
    w.AddKeyValue("DEVICE-NAME", std::string(branding));
    const u32 device = where.DeviceFunction & 0x1F;
    const u32 function = (where.DeviceFunction >> 5) & 0x7;
    w.AddKeyValue("BUS", Hex(where.Bus));
    w.AddKeyValue("DEVICE", Hex(device));
    w.AddKeyValue("FUNCTION", Hex(function));
    if (interp)
        vtclSetGlobalIntVar(interp, "FUNCTION", static_cast<int>(function));

    status = getMacAddress();
    if (status != ZEL_SUCCESS)
        return status;
    char mac[13] = {};
    for (int i = 0; i < 6; i++)
        std::snprintf(mac + 2 * i, 3, "%02X", macAddress[i]);
    w.AddKeyValue("MAC-ADDRESS", std::string(mac));
    const ZEL_DEVICE &record = adapterNode.ZelDevice;
    w.AddKeyValue("VENDOR-ID", Hex(record.VendorId));
    w.AddKeyValue("DEVICE-ID", Hex(deviceId));
    w.AddKeyValue("REVISION-ID", Hex(record.RevisionId));
    w.AddKeyValue("SUBSYSTEM-ID", Hex(record.SubsystemId));
    w.AddKeyValue("SUBVENDOR-ID", Hex(record.SubsystemVendorId));

    PCI_DEVICE pci = {};
    ZEL_DEVICE *listed = adapterList ? adapterList->GetDevice(slotNumber) : nullptr;
    status = listed ? ZelGetPciDeviceFromZelDevice(listed, &pci) : ZEL_INVALID_PARAMETER;
    if (status != ZEL_SUCCESS)
        return status;
    for (int bar = 0; bar < 6; bar++)
        w.AddKeyValue("BAR" + std::to_string(bar), Hex(pci.BaseAddresses[bar]));
    w.AddKeyValue("EXPANSION-BAR", Hex(pci.ExpansionRomAddress));
    w.AddKeyValue("OVK-COMPILED", ovkVersionExpected);
    w.AddKeyValue("OVK-INSTALLED", ovkVersionInstalled);
    return 0;
}

u32 CZKTAdapter::GetEtrackId(std::string &text)
{
    u32 id = 0;
    const u32 status = ZelReadETrackId(Handle(), &id);
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08X", id);
    text = buffer;
    return status;
}

u32 CZKTAdapter::GetFirmwareVersion(std::string &text)
{
    return VersionText([this](char *buffer) { return ZelGetFirmwareVersion(Handle(), buffer); }, text);
}

u32 CZKTAdapter::GetNVMVersion(std::string &text)
{
    return VersionText([this](char *buffer) { return ZelGetEepromVersion(Handle(), buffer); }, text);
}

u32 CZKTAdapter::getRemoteFault(CFunctionInfo *info)
{
    u16 value = 0;
    lastStatus = ReadPhy(0, kStatusRegister, &value);
    if (info)
        info->AddResult("REMOTEFAULT", (value & kRemoteFault) ? "TRUE" : "FALSE");
    return lastStatus;
}

u32 CZKTAdapter::GetSymbolErrors(bool &errors)
{
    u32 reg = 0;
    if (deviceFamily == 3)
        reg = 0x4244;
    else if (deviceFamily == 5)
        reg = 0x1E2020;
    else
        return ZEL_NOT_IMPLEMENTED;
    u32 value = 0;
    const u32 status = ReadMac(reg + 4 * phyPort, &value);
    if (status == ZEL_SUCCESS)
        errors = (value & 0x20) != 0;
    return status;
}
