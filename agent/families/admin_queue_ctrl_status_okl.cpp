// The admin-queue component's link-management and link-topology commands.
#include "admin_queue_ctrl_status_okl.h"

#include <array>

#include "adapter.h"
#include "zel_firmware_calls.h"

namespace {

using Descriptor = std::array<u8, 32>;
constexpr u32 kFirmwareError = 0xC86A0A02;

Descriptor Direct(u16 opcode)
{
    Descriptor desc{};
    desc[2] = (u8)opcode;
    desc[3] = (u8)(opcode >> 8);
    return desc;
}

u32 Send(CAdapter *adapter, Descriptor &desc)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    return ZelSendAdminQCmd(adapter->adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), nullptr, 0, 0);
}

} // namespace

u32 AdminQueueCtrlStatusOKL::AQEnableLinkManagement(bool enable, bool allLinks)
{
    Descriptor desc = Direct(0x0622);
    desc[19] = enable ? 0x40 : allLinks ? 0x50 : 0x48;
    return Send(adapter_, desc);
}

u32 AdminQueueCtrlStatusOKL::GetPortHandleUsingTopologyAQ(u16 context, u16 nodeType, u16 &handle, u16 &partNumber,
                                                          bool withoutPort, u16 port)
{
    handle = 0;
    partNumber = 0;
    Descriptor desc = Direct(0x06E0);
    if (!withoutPort) {
        desc[16] = (u8)port;
        desc[17] = 1;
    }
    desc[18] = (u8)(context * 16 + nodeType);
    const u32 status = Send(adapter_, desc);
    if (status == 0) {
        handle = (u16)((desc[20] | desc[21] << 8) & 0x3FF);
        partNumber = desc[22];
        return 0;
    }
    // The firmware's return code when it answered; else the access status.
    const u16 code = (u16)(desc[6] | desc[7] << 8);
    if (status == kFirmwareError && code != 0) {
        handle = partNumber = code;
        return code;
    }
    return status;
}
