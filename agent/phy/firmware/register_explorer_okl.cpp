// The OKL explorer's accesses, each one admin-queue command: neighbour-device
// requests (0x0C00), module-cage I2C reads and writes (0x06E2/0x06E3),
// module EEPROM bytes (0x06EE) and DNL P-Store reads (0x0683). Outputs are
// written only after the command completed with status 0.
#include "register_explorer_okl.h"

#include <array>

#include "adapter.h"
#include "sideband_message.h"
#include "zel_firmware_calls.h"

namespace {

using Descriptor = std::array<u8, 32>;

// Command stores the opcode in the descriptor, and CageI2c also compares it with kOpWriteI2c to
// decide whether a data byte goes along.
constexpr u16 kOpReadI2c = 0x06E2, kOpWriteI2c = 0x06E3, kOpModuleEeprom = 0x06EE,
              kOpDnlRead = 0x0683;
constexpr u32 kNoBlock = 0xFFFFFFFF;
// The one destination whose address is sent as given when a block is named; for the others it is
// multiplied by 4.
constexpr u32 kUnmultipliedDestination = 8;
constexpr u8 kCageNodeType = 0x46; // node type 6, context 4
// Goes into the same descriptor byte as the port number of a "PORT" read.
constexpr u8 kGlobalStore = 30;

// Low byte first, whatever the byte order of the host. Only the low 16 bits are kept: 0x12345 is
// stored as 0x45, 0x23.
void Put16(u8 *at, u32 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}
// Each byte is widened to unsigned before the shift; otherwise a top byte of 0x80 or more would be
// shifted into the sign bit of an int.
u32 Get32(const u8 *at) { return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24; }

// Bytes not set here or by the caller stay zero. Flags, opcode and buffer length take bytes 0 to
// 5; the callers fill in from byte 16 on.
Descriptor Command(u16 flags, u16 opcode, u16 length)
{
    Descriptor desc{};
    Put16(&desc[0], flags);
    Put16(&desc[2], opcode);
    Put16(&desc[4], length);
    return desc;
}

u32 Send(CAdapter *adapter, Descriptor &desc, u8 *buffer, u32 size)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    return ZelSendAdminQCmd(adapter->adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), buffer, size, 0);
}

bool SfpCage(u16 type) { return type == 17 || type == 18; }
bool QsfpCage(u16 type) { return type == 19 || type == 20; }

const portMapping *Mapping(CAdapter *adapter) { return adapter ? &adapter->ownPortMapping : nullptr; }

// The byte address a neighbour request carries.
u32 NeighbourAddress(u32 destination, u32 block, u32 address)
{
    // Without a block the address goes out untouched, with no multiplication for any destination.
    if (block == kNoBlock)
        return address;
    // The block lands from bit 20 up. Block 3, address 0x10 gives 0x300040 for destination 2 and
    // 0x300010 for destination 8. The parts are ORed, so an address part that reaches bit 20 mixes
    // with the block number.
    return (destination == kUnmultipliedDestination ? address : address * 4) | block << 20;
}

ADAPTER_HANDLE HandleOf(CAdapter *adapter) { return adapter ? adapter->adapterNode.AdapterHandle : nullptr; }

// One I2C transfer on the port's cage; the completed descriptor in `desc`.
u32 CageI2c(CAdapter *adapter, u16 opcode, u8 offset, u8 size, u8 byte, Descriptor &desc)
{
    const portMapping *mapping = Mapping(adapter);
    desc = Command(0, opcode, 0);
    desc[18] = kCageNodeType;
    // Handle 0 stands in when there is no adapter; Send then refuses the command, so it never goes
    // out.
    Put16(&desc[20], mapping ? mapping->cageNodeHandle : 0);
    Put16(&desc[22], offset);
    // The transfer size shares its byte with bit 7: 0x81 for one byte, 0x84 for four.
    desc[24] = (u8)(0x80 | size);
    if (opcode == kOpWriteI2c)
        desc[28] = byte;
    return Send(adapter, desc, nullptr, 0);
}

} // namespace

u32 RegisterExplorerOKL::ReadNeighbourDevice(u32 destination, u32 block, u32 address, u32 &value)
{
    return SendSidebandMessage(HandleOf(GetCurrentAdapter()), destination, false,
                               NeighbourAddress(destination, block, address), &value);
}

u32 RegisterExplorerOKL::WriteNeighbourDevice(u32 destination, u32 block, u32 address, u32 value)
{
    // The value is this method's own copy, so anything stored through the pointer does not reach
    // the caller.
    return SendSidebandMessage(HandleOf(GetCurrentAdapter()), destination, true,
                               NeighbourAddress(destination, block, address), &value);
}

u32 RegisterExplorerOKL::ReadI2CByte(u8 offset, u8, u8 &byte)
{
    Descriptor desc;
    // The device address parameter is unused; the target comes from the port mapping. The byte
    // read comes back in the descriptor itself, at 16, so no buffer is passed.
    const u32 status = CageI2c(GetCurrentAdapter(), kOpReadI2c, offset, 1, 0, desc);
    if (status == 0)
        byte = desc[16];
    return status;
}

u32 RegisterExplorerOKL::WriteI2CByte(u8 offset, u8, u8 byte)
{
    Descriptor desc;
    return CageI2c(GetCurrentAdapter(), kOpWriteI2c, offset, 1, byte, desc);
}

u32 RegisterExplorerOKL::ReadI2CByDWord(u8 offset, u8, u32 &value)
{
    Descriptor desc;
    const u32 status = CageI2c(GetCurrentAdapter(), kOpReadI2c, offset, 4, 0, desc);
    // Bytes 16 to 19 of the descriptor, low byte first: 01 02 03 04 gives 0x04030201.
    if (status == 0)
        value = Get32(&desc[16]);
    return status;
}

u32 RegisterExplorerOKL::AccessEEPROMByte(bool write, u32 offset, u32 page, u8 &byte)
{
    const portMapping *mapping = Mapping(GetCurrentAdapter());
    const u16 cage = mapping ? mapping->cageType : 0;
    // Other cage types end here with status 1 and no command. A missing mapping counts as type 0
    // and ends here too, which is why the lines below can use the pointer untested.
    if (!SfpCage(cage) && !QsfpCage(cage))
        return 1;
    Descriptor desc = Command(0x1400, kOpModuleEeprom, 1);
    desc[16] = (u8)mapping->macPort;
    // An SFP cage gives 0x10 for a read and 0x90 for a write, a QSFP cage 0x08 and 0x88. The page
    // number also moves with the cage, to byte 22 or 23.
    desc[19] = (u8)((SfpCage(cage) ? 0x10 : 0x08) | (write ? 0x80 : 0));
    Put16(&desc[20], offset);
    desc[SfpCage(cage) ? 22 : 23] = (u8)page;
    // The transfer works on a local byte, so a failed read leaves the caller's byte as it was.
    u8 buffer = write ? byte : 0;
    const u32 status = Send(GetCurrentAdapter(), desc, &buffer, 1);
    if (status == 0 && !write)
        byte = buffer;
    return status;
}

u32 RegisterExplorerOKL::ReadDNLpStore(std::string context, u32 index, u32 &value)
{
    const portMapping *mapping = Mapping(GetCurrentAdapter());
    u8 store = 0;
    // "PORT" without a mapping fails this test, matches nothing below and ends with status 1. The
    // names are compared exactly, case included.
    if (context == "PORT" && mapping)
        store = (u8)mapping->macPort;
    else if (context == "GLOBAL")
        store = kGlobalStore;
    else
        return 1;
    Descriptor desc = Command(0x1000, kOpDnlRead, 4);
    desc[16] = store;
    desc[17] = 1;
    Put16(&desc[18], index);
    std::array<u8, 4> buffer{};
    const u32 status = Send(GetCurrentAdapter(), desc, buffer.data(), (u32)buffer.size());
    // The bits are added to what the caller passed in: 0x01 with a stored 0x10 gives 0x11. For the
    // plain stored value the caller must pass in 0.
    if (status == 0)
        value |= Get32(buffer.data());
    return status;
}
