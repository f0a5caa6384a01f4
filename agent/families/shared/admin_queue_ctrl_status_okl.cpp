// The admin-queue component's link-management and link-topology commands.
#include "admin_queue_ctrl_status_okl.h"

#include <array>

#include "adapter.h"
#include "phy_ctrl_status.h"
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

u32 Send(CAdapter *adapter, Descriptor &desc, u8 *buffer = nullptr, u16 length = 0)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    return ZelSendAdminQCmd(adapter->adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), buffer, length, 0);
}

// The firmware's return code when it answered one; else the access status.
u32 FirmwareCode(u32 status, const Descriptor &desc)
{
    const u16 code = (u16)(desc[6] | desc[7] << 8);
    return status == kFirmwareError && code != 0 ? code : status;
}

struct LoopbackMode {
    const char *name;
    u8 code;
};
// Bit 0 on, bit 1 remote, bit 2 the PCS rather than the PMD.
const LoopbackMode kLoopbackModes[] = {
    {"DISABLE", 0}, {"LOCAL-PMD", 1}, {"REMOTE-PMD", 3}, {"LOCAL-PCS", 5}, {"REMOTE-PCS", 7}};

constexpr u32 kNoPhy = 0xC86B8012;
constexpr u16 kLesmTimerStore = 22, kLinkStatusStore = 21;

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
    const u32 result = FirmwareCode(status, desc);
    if (result != status)
        handle = partNumber = (u16)result;
    return result;
}

u32 AdminQueueCtrlStatusOKL::AQRestartLink()
{
    Phy *phy = adapter_ ? adapter_->getCurrentPhy() : nullptr;
    if (!phy)
        return kNoPhy;
    if (PhyCtrlStatus *serdes = phy->getPhyCtrlStatusObj())
        serdes->ClearAllFECCounters();
    Descriptor desc = Direct(0x0605);
    desc[18] = 6;
    return Send(adapter_, desc);
}

u32 AdminQueueCtrlStatusOKL::AQEnableFWManagement(bool phyManagement, bool linkManagement, bool allLinks)
{
    Descriptor desc = Direct(0x0622);
    desc[19] = (u8)((phyManagement ? 0x40 : 0) | (linkManagement ? 0 : allLinks ? 0x10 : 0x08));
    return Send(adapter_, desc);
}

u32 AdminQueueCtrlStatusOKL::AQSetMACLoopback(bool enable)
{
    Descriptor desc = Direct(0x0620);
    desc[16] = enable ? 1 : 0;
    return Send(adapter_, desc);
}

u32 AdminQueueCtrlStatusOKL::AQSetPhyLoopback(std::string mode)
{
    for (const LoopbackMode &row : kLoopbackModes) {
        if (mode == row.name) {
            Descriptor desc = Direct(0x0619);
            desc[19] = row.code;
            return Send(adapter_, desc);
        }
    }
    return 1;
}

u32 AdminQueueCtrlStatusOKL::AQSoftReset() { return ZEL_NOT_IMPLEMENTED; }

u32 AdminQueueCtrlStatusOKL::AQHardReset() { return ZEL_NOT_IMPLEMENTED; }

u32 AdminQueueCtrlStatusOKL::DNLRunCommand(e_DNL_RUN_CMD command, u16 value, bool flag)
{
    Descriptor desc = Direct(0x0681);
    desc[17] = (u8)((flag ? 0x08 : 0) | (command & 7));
    desc[18] = (u8)value;
    desc[19] = (u8)(value >> 8);
    return Send(adapter_, desc);
}

u32 AdminQueueCtrlStatusOKL::TopologyAQAccessGPIO(u16 pin, bool &value, u16 controllerHandle, bool write)
{
    Descriptor desc = Direct(write ? 0x06EC : 0x06ED);
    desc[16] = (u8)controllerHandle;
    desc[17] = (u8)(controllerHandle >> 8 & 1);
    desc[18] = (u8)pin;
    desc[19] = value ? 1 : 0;
    const u32 status = Send(adapter_, desc);
    if (status == 0)
        value = desc[19] != 0;
    return status;
}

u32 AdminQueueCtrlStatusOKL::ReadMDIO(u16, u8 device, u16 reg, u16 &value)
{
    Descriptor desc = Direct(0x06E4);
    desc[18] = 0x20;
    desc[22] = (u8)((device & 0x1F) | 0x40);
    desc[24] = (u8)reg;
    desc[25] = (u8)(reg >> 8);
    const u32 status = Send(adapter_, desc);
    if (status == 0)
        value = (u16)(desc[26] | desc[27] << 8);
    return FirmwareCode(status, desc);
}

u32 AdminQueueCtrlStatusOKL::WriteMDIO(u16, u8 device, u16 reg, u16 value)
{
    Descriptor desc = Direct(0x06E5);
    desc[18] = 0x20;
    desc[22] = (u8)((device & 0x1F) | 0x40);
    desc[24] = (u8)reg;
    desc[25] = (u8)(reg >> 8);
    desc[26] = (u8)value;
    desc[27] = (u8)(value >> 8);
    return Send(adapter_, desc);
}

u32 AdminQueueCtrlStatusOKL::PortStore(u16 address, u8 *buffer, u16 length)
{
    Descriptor desc = Direct(0x0683);
    desc[1] = 0x10; // flags 0x1000
    desc[4] = (u8)length;
    desc[5] = (u8)(length >> 8);
    desc[16] = adapter_ ? (u8)adapter_->ownPortMapping.macPort : 0;
    desc[17] = 1;
    desc[18] = (u8)address;
    desc[19] = (u8)(address >> 8);
    return Send(adapter_, desc, buffer, length);
}

u32 AdminQueueCtrlStatusOKL::LESMStateTimer(u32 &milliseconds)
{
    u8 buffer[4] = {};
    const u32 status = PortStore(kLesmTimerStore, buffer, sizeof(buffer));
    if (status == 0)
        milliseconds = buffer[3] * 200u;
    return status;
}

u32 AdminQueueCtrlStatusOKL::GetLinkStatusPStore(bool &flag)
{
    u8 buffer[4] = {};
    const u32 status = PortStore(kLinkStatusStore, buffer, sizeof(buffer));
    if (status == 0)
        flag = buffer[3] & 0x20;
    return status;
}
