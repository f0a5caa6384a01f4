// EEPINFO and FLASHINFO: what the access layer knows about an adapter's
// EEPROM and flash, one line per item. Nothing is read from the parts
// themselves.
#include <algorithm>
#include <cstdio>
#include <string>

#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "command_checks.h"
#include "io_controller.h"
#include "zel_call_records.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_pci.h"

namespace {

void SendHexLine(const char *label, u32 value)
{
    char line[96];
    std::snprintf(line, sizeof(line), "%s: 0x%X\r\n", label, value);
    vexasend(line, PRI_SILENT);
}

void SendFlagLine(const char *label, bool set)
{
    char line[96];
    std::snprintf(line, sizeof(line), "%s: %s\r\n", label, set ? "True" : "False");
    vexasend(line, PRI_SILENT);
}

// The adapter the selector names, after the common check; null when the
// command must stop.
CAdapter *CheckedAdapter(char **argv, int argc, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return nullptr;
    return node->adapter;
}

ADAPTER_HANDLE AccessHandle(const CAdapter *adapter)
{
    return adapter->nodeInUse ? adapter->nodeInUse->AdapterHandle : adapter->adapterNode.AdapterHandle;
}

// The items FLASHINFO shows, taken from the access layer's flash block and
// the function's PCI header. The access layer never moves the expansion ROM
// BAR, so the old BAR is the one the header holds and it is never modified.
struct FlashItems {
    u16 id = 0;
    u32 chipSize = 0;
    u32 address = 0;
    s32 writeMethod = 0;
    bool romBarModified = false;
    u32 oldRomBar = 0;
    const char *name = "";
    bool serial = false;
};

FlashItems FlashItemsOf(const ZEL_FLASH_INFORMATION &flash, const CAdapter *adapter)
{
    FlashItems items;
    items.id = flash.FlashId;
    items.chipSize = flash.FlashChipSize;
    items.address = static_cast<u32>(flash.FlashPhysicalAddress);
    items.writeMethod = static_cast<s32>(flash.ChipInformation.WriteStrategy);
    items.name = flash.ChipInformation.Name ? flash.ChipInformation.Name : "";
    // Serial parts are driven with opcodes; a parallel part has none.
    items.serial = flash.ChipInformation.ReadCommand != 0;
    if (const ZEL_DEVICE *device = adapterList ? adapterList->GetDevice(adapter->slotNumber) : nullptr) {
        PCI_DEVICE header = {};
        ZelGetPciDeviceFromZelDevice(device, &header);
        items.oldRomBar = header.ExpansionRomAddress;
    }
    return items;
}

} // namespace

int vexaCommandEepinfo(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CheckedAdapter(argv, argc, selector);
    if (!adapter)
        return 0;
    const ADAPTER_HANDLE handle = AccessHandle(adapter);
    u32 size = 0;
    ZelGetEepromSize(handle, &size);
    const EEPROM_INFO *info = ZelGetEepromInfo(handle);
    if (!info) {
        // The access layer keeps no record for a handle it does not know.
        vexasend("Error: EEPROM information is not available\r\n", PRI_SILENT);
        return 0;
    }
    SendHexLine("Size", size);
    SendHexLine("Address Bits", info->eeprom_address_bits);
    SendFlagLine("Detected", info->eeprom_detected != 0);
    SendFlagLine("Manually Detected", info->eeprom_probed != 0);
    SendHexLine("Page Size", info->eeprom_page_size);
    SendFlagLine("Present", info->eeprom_present != 0);
    SendHexLine("Size In Words", info->eeprom_size);
    static const char *const kTypes[] = {"Microwire", "SPI", "Emulated", "None"};
    if (info->eeprom_type < std::size(kTypes))
        vexasend((std::string("Type: ") + kTypes[info->eeprom_type] + "\r\n").c_str(), PRI_SILENT);
    return 0;
}

int vexaCommandFlashinfo(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CheckedAdapter(argv, argc, selector);
    if (!adapter)
        return 0;
    const ADAPTER_HANDLE handle = AccessHandle(adapter);
    u32 size = 0;
    ZelGetFlashSize(handle, &size);
    union {
        u8 bytes[ZEL_FLASH_INFORMATION_SIZE];
        ZEL_FLASH_INFORMATION flash;
    } record = {};
    const STATUS_CODE status = ZelGetFlashInfoStructure(handle, record.bytes);
    if (size == 0) {
        vexasend("No NVM Present!\r\n", PRI_SILENT);
        return 0;
    }
    // A refused call that wrote nothing leaves no record to show.
    if (status != ZEL_SUCCESS && std::all_of(std::begin(record.bytes), std::end(record.bytes), [](u8 b) { return b == 0; })) {
        vexasend("Error: Flash information is not available\r\n", PRI_SILENT);
        return 0;
    }
    const FlashItems items = FlashItemsOf(record.flash, adapter);
    SendHexLine("Size", size);
    SendHexLine("Actual Flash Size", items.chipSize);
    SendFlagLine("Expansion ROM Bar Modified", items.romBarModified);
    SendHexLine("Flash Address", items.address);
    SendHexLine("Flash ID", items.id);
    vexasend((std::string("Name: ") + items.name + "\r\n").c_str(), PRI_SILENT);
    char line[64];
    std::snprintf(line, sizeof(line), "Flash Write %s: %d\r\n", "%%", static_cast<int>(items.writeMethod));
    vexasend(line, PRI_SILENT);
    SendHexLine("Old Expansion ROM Bar", items.oldRomBar);
    SendFlagLine("Serial Flash", items.serial);
    return 0;
}
