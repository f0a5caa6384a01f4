// The device list's view of the boards on USB-JTAG cables: their slot
// numbers after the PCI slots, the listings, and the add of a JTAG slot.
#include <cstdio>
#include <cstring>

#include "adapter_list.h"
#include "io_controller.h"
#include "jtag_adapter.h"
#include "jtag_cables.h"

namespace {

void JtagListPiece(const char *format, u32 value)
{
    char piece[80];
    std::snprintf(piece, sizeof(piece), format, value);
    vexasend(piece, PRI_SILENT);
}

// Each chain device of the identified boards in record and position order,
// with the slot it takes: the numbers after the last PCI slot.
template <typename Visit> void EachChainDevice(u32 deviceCount, Visit visit)
{
    u32 slot = deviceCount;
    for (u32 r = 0; JtagCables && r < JtagBoardCount && r < JtagCableCount; r++) {
        JTAG_CABLE &cable = JtagCables[r];
        for (u32 d = 0; cable.chainDevices && d < cable.chainDeviceCount; d++)
            visit(cable, cable.chainDevices[d], ++slot);
    }
}

} // namespace

void AdapterList::ShowJTAGDevices()
{
    EachChainDevice(deviceCount, [](JTAG_CABLE &cable, JTAG_CHAIN_DEVICE &device, u32 slot) {
        JtagListPiece("Device Id: %04X  ", cable.deviceId);
        JtagListPiece("Slot %d ", slot);
        char piece[80];
        std::snprintf(piece, sizeof(piece), "USB-JTAG Handle: %04lX\r\n", (unsigned long)cable.handle);
        vexasend(piece, PRI_SILENT);
        device.slot = slot;
    });
}

void AdapterList::ShowNetworkJTAG()
{
    EachChainDevice(deviceCount, [](JTAG_CABLE &cable, JTAG_CHAIN_DEVICE &device, u32 slot) {
        JtagListPiece("Device Id: %04X  ", cable.deviceId);
        JtagListPiece("Slot %d ", slot);
        char piece[80];
        std::snprintf(piece, sizeof(piece), "Bus:Dev.Func %3d:%02d.%01d ", 0, 0, 0);
        vexasend(piece, PRI_SILENT);
        vexasend("Network Controller: USB-JTAG\r\n", PRI_SILENT);
        device.slot = slot;
    });
}

void AdapterList::ListJTAGDevices()
{
    jtagSlots.clear();
    for (u32 r = 0; JtagCables && r < JtagBoardCount && r < JtagCableCount; r++) {
        JTAG_CABLE &cable = JtagCables[r];
        for (u32 d = 0; cable.chainDevices && d < cable.chainDeviceCount; d++) {
            const JTAG_CHAIN_DEVICE &device = cable.chainDevices[d];
            char line[160];
            std::snprintf(line, sizeof(line), "%u - %s Handle: %04lX ", device.slot, device.name,
                          (unsigned long)cable.handle);
            vexasend(line, PRI_SILENT);
            JtagListPiece("DevID:%04X RevID:0\r\n", cable.deviceId);
            jtagSlots.push_back(device.slot);
        }
    }
    jtagCount = static_cast<u32>(jtagSlots.size());
}

u32 AdapterList::AddJTAGAdapter(u32 slot)
{
    auto refuse = [] {
        vexasend("Error: Cannot add JTAG device!\r\n", PRI_SILENT);
        return 0u;
    };
    if (!IsJTAGAdapter(slot) && slot <= deviceCount)
        return refuse();
    // Only the chain device numbered with the slot is added: a board without
    // one leaves the slot to the others.
    for (u32 r = 0; JtagCables && r < JtagBoardCount && r < JtagCableCount; r++) {
        JTAG_CABLE &cable = JtagCables[r];
        if (cable.deviceId == 0xFFFF || !cable.chainDevices)
            continue;
        for (u32 d = 0; d < cable.chainDeviceCount; d++) {
            const JTAG_CHAIN_DEVICE &device = cable.chainDevices[d];
            if (device.slot != slot)
                continue;
            JTAGAdapter *adapter = CreateJTAGAdapter(&cable, slot, device.position);
            if (!adapter)
                return refuse();
            std::snprintf(adapter->brandingString, sizeof(adapter->brandingString), "%s", device.name);
            adapter->slotNumber = slot;
            return AddAdapter(adapter);
        }
    }
    return refuse();
}
