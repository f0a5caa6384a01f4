// The JTAG adapter classes.
#include "jtag_adapter.h"

#include <cstdio>

#include "hss_base.h"
#include "hss_brenmoor.h"
#include "hss_wendrak.h"
#include "io_controller.h"
#include "jtag_routines.h"
#include "zel_status.h"

namespace {

void JtagPrint(const char *text, u32 priority) { vexasend(text, priority); }

// The field mask of bits high..low.
u32 FieldMask(u32 high, u32 low)
{
    const u32 width = high - low + 1;
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// Runs an access of a routine set: a failed shift during it answers
// "hardware failure", not a success the value does not back.
template <typename Access> u32 OnSet(JtagRoutineSet &set, Access access)
{
    const u32 before = set.failures;
    access();
    return set.failures != before ? ZEL_HARDWARE_FAILURE : 0;
}

bool Guarded(u32 offset)
{
    if (offset >= 0x8000)
        return false;
    const u32 low = offset & 0xFFF;
    return (low >= 0xC08 && low <= 0xCFF) || (low >= 0xD88 && low <= 0xDFF);
}

} // namespace

JTAGAdapter::JTAGAdapter(JTAG_CABLE *record) : cable(record) { isJtag = true; }

void JTAGAdapter::AtChainPosition(u32 position)
{
    portIndex = position;
    functionNumber = position;
}

void JTAGAdapter::WithSerdes(u32 position, HSS_Base *internal)
{
    phyPort = position;
    useHss = 1;
    externalHss = KeepHss(new HSS_Base);
    currentHss = internalHss = KeepHss(internal);
}

u32 JTAGAdapter::ReadSDP(u32 *, u32 *) { return ZEL_NOT_IMPLEMENTED; }
u32 JTAGAdapter::WriteSDP(u32, u32) { return ZEL_NOT_IMPLEMENTED; }
u32 JTAGAdapter::ReadEEPROMWord(u32, u32 *) { return ZEL_NOT_IMPLEMENTED; }

u32 JTAGRegisterAdapter::ReadSDP(u32 *first, u32 *pins)
{
    u32 value = 0;
    const u32 status = ReadMac(0x20, &value);
    *pins = value & 0xFF;
    *first = 0;
    return status;
}

// The pins share register 0x20 with an upper half they keep: a register
// that could not be read is not written (the half would be rebuilt from the
// failed read's filler) and the read's status is the answer.
u32 JTAGRegisterAdapter::WriteSDP(u32 high, u32 low)
{
    u32 old = 0;
    if (const u32 status = ReadMac(0x20, &old); status != 0)
        return status;
    return WriteMac(0x20, (high & 0xFF) << 8 | (low & 0xFF) | (old & 0xFFFF0000));
}

// The engine is started by the write of the word's offset: a write the cable
// did not carry leaves the word of the last read in the register, done set,
// so the failure is answered and nothing read.
u32 JTAGRegisterAdapter::ReadEEPROMWord(u32 offset, u32 *word)
{
    if (const u32 status = WriteMac(0x10014, (offset & 0x3FFF) << 2 | 1); status != 0)
        return status;
    u32 value = 0;
    u32 status = ReadMac(0x10014, &value);
    for (u32 again = 0; !(value & 2) && again < 10; again++)
        status = ReadMac(0x10014, &value);
    if (!(value & 2)) {
        JtagPrint("Error! (try LLA_DONE before?)JTAG Error\r\n", PRI_VERBOSE);
        return 1;
    }
    *word = value >> 16;
    return status;
}

// Brenmoor.

JTAGAdapter_Brenmoor::JTAGAdapter_Brenmoor(JTAG_CABLE *record, u32, u32 position) : JTAGRegisterAdapter(record)
{
    AtChainPosition(position);
    macType = 0x50001;
    WithSerdes(position, new HSS_Brenmoor(this));
}

void JTAGAdapter_Brenmoor::Select(u32 tap)
{
    JtagSetCable(cable->handle);
    JtagSelectTap(tap);
}

u32 JTAGAdapter_Brenmoor::ReadMac(u32 reg, u32 *value)
{
    return OnSet(brenmoorJtag, [&] {
        Select(1);
        JtagCommandRead(reg, 0, 0, 0, 1, value);
    });
}

u32 JTAGAdapter_Brenmoor::WriteMac(u32 reg, u32 value)
{
    return OnSet(brenmoorJtag, [&] {
        Select(1);
        JtagCommandWrite(reg, 0, 0, 0, 1, value);
    });
}

// The window's data register reaches the register its address register
// names: after an address the cable did not carry it would reach the one of
// the access before, so it is left alone (the failure is answered by the
// operation around).
void JTAGAdapter_Brenmoor::WindowWrite(u32 address, u32 value)
{
    if (WriteMac(0xA4038, address) == 0)
        WriteMac(0xA403C, value);
}

u32 JTAGAdapter_Brenmoor::WindowRead(u32 address)
{
    u32 value = 0;
    if (WriteMac(0xA4038, address) == 0)
        ReadMac(0xA403C, &value);
    return value;
}

u32 JTAGAdapter_Brenmoor::ReadTesk(u32, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return OnSet(brenmoorJtag, [&] {
        u32 word = 0;
        if (!Guarded(offset)) {
            word = WindowRead(offset);
        } else {
            const u32 block = offset & 0xF000;
            WindowWrite(block | 0x508, 2);
            WindowWrite(0x9018, 0x08000000);
            word = WindowRead(offset);
            WindowWrite(0x9018, 0);
            WindowWrite(block | 0x508, 4);
        }
        *value = (word >> lsb) & FieldMask(msb, lsb);
    });
}

u32 JTAGAdapter_Brenmoor::WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return OnSet(brenmoorJtag, [&] {
        // A field is merged into the register as read: a register the cable
        // could not read is left alone, its failure answered. A whole-register
        // write keeps nothing of the old word.
        const u32 mask = FieldMask(msb, lsb);
        u32 old = 0;
        if (ReadTesk(device, offset, 31, 0, &old) != 0 && mask != 0xFFFFFFFFu)
            return;
        WindowWrite(offset, (old & ~(mask << lsb)) | (value << lsb));
    });
}

// The PCIe window as the register window: no data access after a lost
// address.
u32 JTAGAdapter_Brenmoor::ReadPCIe(u32 offset, u32 *value)
{
    return OnSet(brenmoorJtag, [&] {
        *value = 0;
        if (WriteMac(0x9C4D0, (offset & 0xFFF) | functionNumber << 12 | 0x80000) == 0)
            ReadMac(0x9C4D4, value);
    });
}

u32 JTAGAdapter_Brenmoor::WritePCIe(u32 offset, u32 value)
{
    return OnSet(brenmoorJtag, [&] {
        if (WriteMac(0x9C4D0, (offset & 0xFFF) | functionNumber << 12 | 0x80000) == 0)
            WriteMac(0x9C4D4, value);
    });
}

u32 JTAGAdapter_Brenmoor::ReadAnalogPCIe(u32 offset, u32 *value)
{
    return OnSet(brenmoorJtag, [&] {
        Select(128);
        *value = JtagRead32(offset, 31, 0, 1);
    });
}

u32 JTAGAdapter_Brenmoor::WriteAnalogPCIe(u32 offset, u32 value)
{
    return OnSet(brenmoorJtag, [&] {
        Select(128);
        JtagReadModifyWrite32(offset, 31, 0, value, 1);
    });
}

// A selection or interface word the cable did not bring back tells nothing
// of the configuration: its failure is the answer.
u32 JTAGAdapter_Brenmoor::I2cInterface(bool read, u32 *interface)
{
    u32 selection = 0;
    if (const u32 status = ReadMac(0x1C0480 + 4 * portIndex, &selection))
        return status;
    selection &= 3;
    u32 serving = 0;
    for (u32 j = 0; j < 4; j++) {
        u32 word = 0;
        if (const u32 status = ReadMac(0x881C0 + 4 * j, &word))
            return status;
        if ((word >> 1 & 0xF) >> selection & 1) {
            serving++;
            *interface = j;
        }
    }
    if (serving >= 2) {
        char line[96];
        std::snprintf(line, sizeof(line), "Error: I2C Port Conflict %d I2C Ports on a single Ethernet Port\r\n", serving);
        JtagPrint(line, PRI_SILENT);
        return ZEL_HARDWARE_FAILURE;
    }
    if (serving == 0) {
        JtagPrint(read ? "Error: Zero I2C ports configured on current Ethernet Port"
                       : "Error: Zero I2C ports configured on current Ethernet Port\r\n",
                  PRI_SILENT);
        return ZEL_HARDWARE_FAILURE;
    }
    return 0;
}

u32 JTAGAdapter_Brenmoor::ReadI2C(u8 reg, u8 deviceAddress, u8 *value)
{
    *value = 0xFF;
    if (deviceAddress < 0xA0 || deviceAddress > 0xAF) {
        JtagPrint("Error: Brenmoor can only access address 0xAn\r\n", PRI_SILENT);
        return ZEL_NOT_IMPLEMENTED;
    }
    u32 interface = 0;
    if (const u32 status = I2cInterface(true, &interface))
        return status;
    // The command register keeps the last command's done bit and byte: a
    // command or a poll the cable did not carry answers its failure.
    const u32 command = (u32)reg << 16 | ((deviceAddress >> 1) & 7u) << 24 | 0x08000000;
    if (const u32 status = WriteMac(0x881E0 + 4 * interface, command))
        return status;
    u32 word = 0;
    for (u32 reads = 0; reads < 10000; reads++) {
        if (const u32 status = ReadMac(0x881E0 + 4 * interface, &word))
            return status;
        if (word & 0x20000000)
            break;
    }
    if (!(word & 0x80000000)) {
        *value = (u8)word;
        return 0;
    }
    char line[64];
    std::snprintf(line, sizeof(line), "Error: I2C Read Failed 0x%X\r\n", word);
    JtagPrint(line, PRI_SILENT);
    return ZEL_HARDWARE_FAILURE;
}

u32 JTAGAdapter_Brenmoor::WriteI2C(u8 reg, u8 deviceAddress, u8 value)
{
    if (deviceAddress < 0xA0 || deviceAddress > 0xAF) {
        JtagPrint("Error: Brenmoor can only access address 0xAn\r\n", PRI_SILENT);
        return ZEL_NOT_IMPLEMENTED;
    }
    u32 interface = 0;
    if (const u32 status = I2cInterface(false, &interface))
        return status;
    const u32 command = (u32)reg << 16 | ((deviceAddress >> 1) & 7u) << 24 | value;
    return WriteMac(0x881E0 + 4 * interface, command);
}

// Wendrak.

JTAGAdapter_Wendrak::JTAGAdapter_Wendrak(JTAG_CABLE *record, u32, u32 position) : JTAGRegisterAdapter(record)
{
    AtChainPosition(position);
    WithSerdes(position, new HSS_Wendrak(this));
}

u32 JTAGAdapter_Wendrak::ReadMac(u32 reg, u32 *value)
{
    if (WendrakJtagRead(cable->handle, 0, portIndex, reg, value)) {
        JtagPrint("ReadCSR: ReadJTAG ERROR\r\n", PRI_VERBOSE);
        *value = 0xFFFFFFFF;
        return 1;
    }
    return 0;
}

u32 JTAGAdapter_Wendrak::WriteMac(u32 reg, u32 value)
{
    if (WendrakJtagWrite(cable->handle, 0, portIndex, reg, value)) {
        JtagPrint("WriteCSR: WriteJTAG ERROR\r\n", PRI_VERBOSE);
        return 1;
    }
    return 0;
}

// The MDIO engine runs each command as it is written: a command the cable
// did not carry leaves the engine's last address or data in place, so the
// access stops there with its failure (a read then gives all ones).
u32 JTAGAdapter_Wendrak::ReadPhy(u32, u32 reg, u16 *value)
{
    const u32 command = ((phyDevice << 16) & 0x1F0000) | (reg & 0xFFFF);
    u32 status = WriteMac(0x425C, command | 0x40000000);
    if (status == 0)
        status = WriteMac(0x425C, command | 0x4C000000);
    if (status != 0) {
        *value = 0xFFFF;
        return status;
    }
    u32 word = 0;
    // A data word the cable did not bring back is no PHY register's value.
    if (const u32 read = ReadMac(0x4260, &word))
        status = read;
    *value = (u16)(word >> 16);
    return status;
}

// The command takes its value from the data register: after a failed write
// of it the command would put the word of the access before into the PHY
// register, so none is given and the failure is the answer.
u32 JTAGAdapter_Wendrak::WritePhy(u32, u32 reg, u16 value)
{
    const u32 command = ((phyDevice << 16) & 0x1F0000) | (reg & 0xFFFF);
    if (const u32 status = WriteMac(0x4260, value))
        return status;
    if (const u32 status = WriteMac(0x425C, command | 0x40000000))
        return status;
    return WriteMac(0x425C, command | 0x44000000);
}

u32 JTAGAdapter_Wendrak::ReadTesk(u32 device, u32 offset, u32, u32, u32 *value)
{
    WendrakJtagWrite(cable->handle, portIndex + 1, portIndex, 0, (device & 0xFF) | 0x100);
    u32 word = (offset & 0xFF) << 8;
    if (WendrakJtagRead(cable->handle, portIndex + 1, portIndex, 0, &word)) {
        JtagPrint("ReadPhy: ReadJTAG Error\r\n", PRI_VERBOSE);
        *value = 0xFFFFFFFF;
        return 1;
    }
    *value = word;
    return 0;
}

u32 JTAGAdapter_Wendrak::WriteTesk(u32 device, u32 offset, u32, u32, u32 value)
{
    if (WendrakJtagWrite(cable->handle, portIndex + 1, portIndex, 0, (device & 0xFF) | 0x100) ||
        WendrakJtagWrite(cable->handle, portIndex + 1, portIndex, 0, ((offset << 8) | (value & 0xFF)) & 0xFFFF)) {
        JtagPrint("WritePHY:WriteJTAG ERROR\r\n", PRI_VERBOSE);
        return 1;
    }
    return 0;
}

// The command register's word after the access: 1 when none of its
// completion bits is set.
u32 JTAGAdapter_Wendrak::PcieResult()
{
    u32 word = 0;
    if (ReadMac(0x11040, &word))
        return 1;
    return (word & 0x4C4B400) ? 0 : 1;
}

// A data word the cable did not bring back answers the read's failure, not
// the command register's (which reads all ones then, every completion bit
// seemingly set). The command register keeps the last access's word and the
// data register its data: a command or data word the cable did not carry
// stops the access with its failure (a read then gives all ones).
u32 JTAGAdapter_Wendrak::ReadPCIe(u32 offset, u32 *value)
{
    if (const u32 status = WriteMac(0x11040, (offset & 0xFFF) | 0x1E000000 | 0x20000000)) {
        *value = 0xFFFFFFFF;
        return status;
    }
    if (const u32 read = ReadMac(0x11044, value))
        return read;
    return PcieResult();
}

// As the PHY write: no command after a failed write of the data register.
u32 JTAGAdapter_Wendrak::WritePCIe(u32 offset, u32 value)
{
    if (const u32 status = WriteMac(0x11044, value))
        return status;
    if (const u32 status = WriteMac(0x11040, (offset & 0xFFF) | 0x1E000000 | 0x40000000))
        return status;
    return PcieResult();
}

u32 JTAGAdapter_Wendrak::ReadEEPROM(u32 offset, u16 *value)
{
    u32 word = *value;
    const u32 status = ReadEEPROMWord(offset, &word);
    *value = (u16)word;
    return status;
}

// Calderwyn.

JTAGAdapter_Calderwyn::JTAGAdapter_Calderwyn(JTAG_CABLE *record, u32, u32 position) : JTAGAdapter(record)
{
    AtChainPosition(position);
}

u32 JTAGAdapter_Calderwyn::ReadMac(u32 reg, u32 *value)
{
    return CalderwynJtagRead(cable->handle, reg, value) ? 0 : ZEL_HARDWARE_FAILURE;
}

u32 JTAGAdapter_Calderwyn::WriteMac(u32 reg, u32 value)
{
    return CalderwynJtagWrite(cable->handle, reg, value) ? 0 : ZEL_HARDWARE_FAILURE;
}

// Ondel.

JTAGAdapter_Ondel::JTAGAdapter_Ondel(JTAG_CABLE *record, u32, u32) : JTAGRegisterAdapter(record) {}

void JTAGAdapter_Ondel::Select(u32 flag)
{
    OndelJtagSetCable(cable->handle);
    OndelJtagSelect(flag);
}

// One access of a space of the Ondel chain after selecting its path: space 2
// the MAC registers and 0 the SerDes (TESK) space on path 0 and 1, space 1
// the PCIe configuration on path 0.
u32 JTAGAdapter_Ondel::ReadSpace(u32 path, u32 space, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return OnSet(ondelJtag, [&] {
        Select(path);
        *value = OndelJtagRead32(offset, msb, lsb, space);
    });
}

u32 JTAGAdapter_Ondel::WriteSpace(u32 path, u32 space, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return OnSet(ondelJtag, [&] {
        Select(path);
        OndelJtagReadModifyWrite32(offset, msb, lsb, value, space);
    });
}

u32 JTAGAdapter_Ondel::ReadMac(u32 reg, u32 *value) { return ReadSpace(0, 2, reg, 31, 0, value); }
u32 JTAGAdapter_Ondel::WriteMac(u32 reg, u32 value) { return WriteSpace(0, 2, reg, 31, 0, value); }
u32 JTAGAdapter_Ondel::ReadTesk(u32, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return ReadSpace(1, 0, offset, msb, lsb, value);
}
u32 JTAGAdapter_Ondel::WriteTesk(u32, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return WriteSpace(1, 0, offset, msb, lsb, value);
}
u32 JTAGAdapter_Ondel::ReadPCIe(u32 offset, u32 *value) { return ReadSpace(0, 1, offset, 31, 0, value); }
u32 JTAGAdapter_Ondel::WritePCIe(u32 offset, u32 value) { return WriteSpace(0, 1, offset, 31, 0, value); }

JTAGAdapter *CreateJTAGAdapter(JTAG_CABLE *record, u32 slot, u32 position)
{
    switch (record->familyCode) {
    case JTAG_FAMILY_WENDRAK:
        return new JTAGAdapter_Wendrak(record, slot, position);
    case JTAG_FAMILY_ONDEL:
        return new JTAGAdapter_Ondel(record, slot, position);
    case JTAG_FAMILY_CALDERWYN:
        return new JTAGAdapter_Calderwyn(record, slot, position);
    case JTAG_FAMILY_BRENMOOR:
        return new JTAGAdapter_Brenmoor(record, slot, position);
    default:
        return nullptr;
    }
}
