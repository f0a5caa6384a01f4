// The USB-JTAG cable table and the family probes.
#include "jtag_cables.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console_channel.h"
#include "jtag_routines.h"
#include "ujtag_table.h"
#include "zel_os.h"

u32 JtagCableCount = 0;
JTAG_CABLE *JtagCables = nullptr;
u32 JtagBoardCount = 0;

namespace {

bool scanned = false;

// Records the board of the first cable: a new chain replaces the one an
// earlier probe recorded.
void Record(u32 deviceId, u32 count, const char *name, u32 familyCode)
{
    JTAG_CABLE &cable = JtagCables[0];
    std::free(cable.chainDevices);
    cable.chainDevices = static_cast<JTAG_CHAIN_DEVICE *>(std::calloc(count, sizeof(JTAG_CHAIN_DEVICE)));
    cable.chainDeviceCount = cable.chainDevices ? count : 0;
    cable.deviceId = deviceId;
    cable.familyCode = familyCode;
    for (u32 i = 0; i < cable.chainDeviceCount; i++) {
        std::snprintf(cable.chainDevices[i].name, sizeof(cable.chainDevices[i].name), "%s", name);
        cable.chainDevices[i].position = i;
    }
}

bool HaveCable() { return JtagCables && JtagCableCount > 0; }

} // namespace

bool ProbeJTAGChainWendrak()
{
    if (!HaveCable())
        return false;
    const u32 handle = JtagCables[0].handle;
    u8 instruction[1] = {0x25};
    Ujtag().writeRegister(handle, kJtagInstructionRegister, 6, instruction, 1, kJtagEndState);
    u8 buffer[512] = {};
    u32 bytes = 0;
    Ujtag().readData(handle, kJtagDataRegister, 33, buffer, &bytes, kJtagEndState);
    const u16 id = (u16)(buffer[0] | buffer[1] << 8);
    if (id == 0 || id == 0xFFFF || id != kWendrakJtagId)
        return false;
    Record(id, 2, "Wendrak Based JTAG Adapter", JTAG_FAMILY_WENDRAK);
    return true;
}

bool ProbeJTAGChainOndel()
{
    if (!HaveCable())
        return false;
    OndelJtagSetCable(JtagCables[0].handle);
    u32 word = 0;
    OndelJtagReadId(&word);
    const u16 id = (u16)word;
    if (id == 0 || id == 0xFFFF || (id != kOndelJtagIds[0] && id != kOndelJtagIds[1]))
        return false;
    Record(id, 2, "Ondel Based JTAG Adapter", JTAG_FAMILY_ONDEL);
    return true;
}

bool ProbeJTAGChainCalderwyn()
{
    if (!HaveCable())
        return false;
    const u32 handle = JtagCables[0].handle;
    u8 prefix[1] = {0x2}, instruction[1] = {0x07};
    Ujtag().writeRegister(handle, kJtagInstructionRegister, 4, prefix, 1, kJtagEndState);
    Ujtag().writeRegister(handle, kJtagInstructionRegister, 8, instruction, 1, kJtagEndState);
    u8 buffer[8] = {};
    u32 bytes = 0;
    Ujtag().readData(handle, kJtagDataRegister, 32, buffer, &bytes, kJtagEndState);
    const u32 id = (u32)buffer[0] | (u32)buffer[1] << 8 | (u32)buffer[2] << 16 | (u32)buffer[3] << 24;
    if (id != kCalderwynJtagIds[0] && id != kCalderwynJtagIds[1])
        return false;
    Record(kCalderwynDeviceId, 1, "Calderwyn Based JTAG Adapter", JTAG_FAMILY_CALDERWYN);
    return true;
}

bool ProbeJTAGChainBrenmoor()
{
    if (!HaveCable())
        return false;
    JtagSetCable(JtagCables[0].handle);
    JtagSelectTap(1);
    u32 id = 0;
    if (JtagReadId(&id) != 0)
        id = 0;
    if (id == 0 || id == 0xFFFFFFFF || id != kBrenmoorJtagId)
        return false;
    Record(id, 4, "Brenmoor Based JTAG Adapter", JTAG_FAMILY_BRENMOOR);
    return true;
}

u32 InitJTAGDevices()
{
    scanned = true;
    u32 highSpeed = 0, lowSpeed = 0;
    Ujtag().countHighSpeed(&highSpeed);
    Ujtag().countLowSpeed(&lowSpeed);
    char line[80];
    if (highSpeed != 0) {
        std::snprintf(line, sizeof(line), "Found %d High Speed USB-JTAG device(s)", highSpeed);
        ConsolePrintLine(line);
    }
    if (lowSpeed != 0) {
        std::snprintf(line, sizeof(line), "Found %d Low Speed USB-JTAG device(s)", lowSpeed);
        ConsolePrintLine(line);
    }
    // Counts whose sum or table size does not fit a block size fail as a
    // refused table: no record for a cable the loops below would describe.
    const u64 total = (u64)highSpeed + lowSpeed;
    JtagCableCount = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)total;
    u32 bytes = 0;
    if (JtagCableCount != 0 && (total > 0xFFFFFFFFu || !ZelArrayBytes(JtagCableCount, sizeof(JTAG_CABLE), &bytes)))
        return 1;
    JtagCables = bytes == 0 ? nullptr : static_cast<JTAG_CABLE *>(ZelAllocateMemory(bytes));
    if (JtagCableCount != 0 && !JtagCables)
        return 1;
    if (JtagCables)
        std::memset(JtagCables, 0, bytes); // no record holds a chain until a probe finds one
    for (u32 i = 0; i < highSpeed; i++) {
        JTAG_CABLE &cable = JtagCables[i];
        u32 type = 0;
        Ujtag().describeHighSpeed(i, cable.name, 255, &cable.locationId, cable.channel, 7, &type);
        Ujtag().openHighSpeed(cable.name, cable.locationId, cable.channel, &cable.handle);
        if (Ujtag().initDevice(cable.handle, 1))
            ConsolePrintLine("Error: JTAG_InitDevice(...)");
        if (Ujtag().setLatencyTimer(cable.handle, 2))
            ConsolePrintLine("Error: JTAG_SetDeviceLatencyTimer(...)");
        if (Ujtag().turnOffDivideByFive(cable.handle))
            ConsolePrintLine("Error: JTAG_TurnOffDivideByFiveClockingHiSpeedDevice(...)");
        if (Ujtag().turnOffAdaptiveClocking(cable.handle))
            ConsolePrintLine("Error: JTAG_TurnOffAdaptiveClockingHiSpeedDevice(...)");
    }
    for (u32 j = 0; j < lowSpeed; j++) {
        JTAG_CABLE &cable = JtagCables[highSpeed + j];
        Ujtag().describeLowSpeed(j, cable.name, 256, &cable.locationId);
        Ujtag().openLowSpeed(cable.name, cable.locationId, &cable.handle);
        if (Ujtag().initDevice(cable.handle, 480))
            ConsolePrintLine("Error: JTAG_InitDevice(...)");
    }
    // Every probe runs; a later match replaces an earlier one's board in the
    // first record, so the boards are the records that hold a chain.
    ProbeJTAGChainWendrak();
    ProbeJTAGChainOndel();
    ProbeJTAGChainCalderwyn();
    ProbeJTAGChainBrenmoor();
    JtagBoardCount = 0;
    for (u32 i = 0; i < JtagCableCount; i++) {
        if (JtagCables[i].chainDevices)
            JtagBoardCount++;
    }
    return 0;
}

void InitJTAGDevicesOnce()
{
    if (!scanned)
        InitJTAGDevices();
}

void ResetJTAGDevices()
{
    for (u32 i = 0; JtagCables && i < JtagCableCount; i++)
        std::free(JtagCables[i].chainDevices);
    if (JtagCables)
        ZelFreeMemory(JtagCables);
    JtagCables = nullptr;
    JtagCableCount = 0;
    JtagBoardCount = 0;
    scanned = false;
    brenmoorJtag = {};
    ondelJtag = {};
}
