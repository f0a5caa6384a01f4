// The side-band register message: descriptor and 16-byte message buffer.
#include "sideband_message.h"

#include <array>

#include "zel_firmware_calls.h"

namespace {

void Put32(u8 *at, u32 value)
{
    for (int i = 0; i < 4; i++)
        at[i] = (u8)(value >> (8 * i));
}

} // namespace

u32 SendSidebandMessage(ADAPTER_HANDLE handle, u32 destination, bool write, u32 address, u32 *value)
{
    std::array<u8, 32> desc{};
    desc[1] = 0x34; // flags 0x3400
    desc[3] = 0x0C; // opcode 0x0C00
    desc[4] = 16;
    desc[16] = write ? 16 : 12; // the message's length with or without its data word
    std::array<u8, 16> buffer{};
    Put32(&buffer[0], destination | (write ? 0x40010000u : 0x40000000u));
    buffer[4] = 0x0F;
    buffer[6] = (u8)address;
    buffer[7] = (u8)(address >> 8);
    Put32(&buffer[8], address >> 16);
    if (write && value)
        Put32(&buffer[12], *value);
    const u32 status = ZelSendAdminQCmd(handle, desc.data(), (u32)desc.size(), buffer.data(), (u32)buffer.size(), 0);
    if (status == 0 && !write && value)
        *value = (u32)buffer[4] | (u32)buffer[5] << 8 | (u32)buffer[6] << 16 | (u32)buffer[7] << 24;
    return status;
}
