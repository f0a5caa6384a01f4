// The 100-gigabit PHY's firmware DFX lane commands: the command word, the
// lane check, the acknowledged set commands, the sign-extended read-backs,
// patterns, version and the bounded temperature poll.
#include <cstdio>

#include "adapter.h"
#include "okl_config.h"
#include "orvu_screen.h"
#include "phy_ctrl_status_okl.h"
#include "zel_firmware_calls.h"

namespace {

enum Code : u32 {
    kVersion = 0x00, kTxEnable = 0x01, kSpeed = 0x02, kPolarity = 0x03, kTxffe = 0x04, kPattern = 0x05,
    kErrorCount = 0x07, kInjectErrors = 0x08, kRxEq = 0x09, kTune = 0x0B, kLoopback = 0x0C, kTxffeRead = 0x10,
    kTemperature = 0x11,
};

struct Pattern {
    const char *name;
    u32 code;
    std::array<u32, 3> words;
};
constexpr Pattern kPatterns[] = {
    {"PRBS7", 0, {}},   {"PRBS9", 1, {}},   {"PRBS11", 2, {}},  {"PRBS15", 3, {}},
    {"PRBS23", 4, {}},  {"PRBS31", 5, {}},  {"PRBS13", 6, {}},  {"PRBS13Q", 6, {}},
    {"SQUARE8", 7, {0xF00FF000u, 0x300FF00Fu, 0x003FC03Fu}},
    {"SQUARE1", 7, {0x55555000u, 0x15555555u, 0x15555555u}},
    {"ONES", 7, {0xFFFFF000u, 0x3FFFFFFFu, 0x3FFFFFFFu}},
};

void Put32(u8 *at, u32 value)
{
    for (int i = 0; i < 4; i++)
        at[i] = static_cast<u8>(value >> (8 * i));
}

u32 Get32(const u8 *at)
{
    return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
           static_cast<u32>(at[3]) << 24;
}

// A 16-bit answer with bit 15 set reads as negative.
s32 SignExtend16(u32 answer)
{
    return static_cast<s32>((answer & 0x8000u) ? answer | 0xFFFF0000u : answer);
}

} // namespace

PhyCtrlStatusOKL::PhyCtrlStatusOKL(CAdapter *adapter) : PhyCtrlStatus(adapter), adapter_(adapter) {}

u32 PhyCtrlStatusOKL::SendDfxCommand(Descriptor &descriptor, Buffer &buffer)
{
    return ZelSendAdminQCmd(adapter_->adapterNode.AdapterHandle, descriptor.data(), 32, buffer.data(), 16, 0);
}

void PhyCtrlStatusOKL::Stamp(Descriptor &descriptor, bool versionQuery) const
{
    descriptor[0] = okl_dfx::kFlags & 0xFF;
    descriptor[1] = okl_dfx::kFlags >> 8;
    descriptor[2] = okl_dfx::kOpcode & 0xFF;
    descriptor[3] = okl_dfx::kOpcode >> 8;
    descriptor[16] = versionQuery ? 0 : static_cast<u8>(adapter_->ownPortMapping.macPort);
    descriptor[18] = okl_dfx::kServiceValue & 0xFF;
    descriptor[19] = okl_dfx::kServiceValue >> 8;
}

PhyCtrlStatusOKL::Sent PhyCtrlStatusOKL::Command(u32 code, u32 physicalLane, u32 data,
                                                 const std::array<u32, 3> &extra, bool versionQuery)
{
    Descriptor descriptor{};
    Stamp(descriptor, versionQuery);
    return Send(descriptor, code, physicalLane, data, extra);
}

PhyCtrlStatusOKL::Sent PhyCtrlStatusOKL::Send(Descriptor &descriptor, u32 code, u32 physicalLane, u32 data,
                                              const std::array<u32, 3> &extra)
{
    Buffer buffer{};
    // The lane is cut to its four bits: a wider one would change the code.
    Put32(buffer.data(), code << 20 | (physicalLane & 0xF) << 16 | data);
    for (int i = 0; i < 3; i++)
        Put32(buffer.data() + 4 * (i + 1), extra[i]);
    const u32 status = SendDfxCommand(descriptor, buffer);
    return {status, Get32(buffer.data())};
}

// 1 for a lane past the port's line-side lane count (as the family's port
// mapping sets it). A port whose mapping found no SerDes lane of its own
// has no lane to address: its number would be cut to the command's four
// lane bits and name another lane, so nothing is sent.
u32 PhyCtrlStatusOKL::PhysicalLane(u16 lane, u32 *physical)
{
    if (lane >= adapter_->lanesPrimaryPhyLine)
        return 1;
    const u16 first = adapter_->ownPortMapping.pmdSerdesNumber;
    if (first == portMapping::kNotFound)
        return ZEL_NOT_IMPLEMENTED;
    *physical = (lane + first) & 0xFFFF;
    return 0;
}

u32 PhyCtrlStatusOKL::Acknowledged(u16 lane, u32 code, u32 data, u32 expected)
{
    u32 physical = 0;
    if (const u32 status = PhysicalLane(lane, &physical))
        return status;
    const Sent sent = Command(code, physical, data);
    return sent.status == 0 && sent.answer == expected ? 0 : 1;
}

u32 PhyCtrlStatusOKL::SetDfxEnableTXSerdes(u16 lane, bool enable)
{
    u32 physical = 0;
    if (const u32 status = PhysicalLane(lane, &physical))
        return status;
    OrvuPrintText("Pattern on serdes lane: %d\r\n", static_cast<int>(physical));
    const Sent sent = Command(kTxEnable, physical, enable ? 1 : 0);
    if (sent.status)
        return sent.status;
    return sent.answer == kTxEnable ? 0 : 1;
}

u32 PhyCtrlStatusOKL::SetDfxSpeed(u16 lane, u32 speed) { return Acknowledged(lane, kSpeed, speed, kSpeed); }
u32 PhyCtrlStatusOKL::SetDfxTxInvertPolarity(u16 lane, bool invert)
{
    return Acknowledged(lane, kPolarity, invert ? 1 : 0, kPolarity);
}
u32 PhyCtrlStatusOKL::SetDfxRxInvertPolarity(u16 lane, bool invert)
{
    return Acknowledged(lane, kPolarity, invert ? 3 : 2, kPolarity);
}
u32 PhyCtrlStatusOKL::DfxInjectErrorsToTx(u16 lane, u16 count)
{
    return Acknowledged(lane, kInjectErrors, count, kInjectErrors);
}
u32 PhyCtrlStatusOKL::DfxTuneReceiver(u16 lane, u32 mode) { return Acknowledged(lane, kTune, mode, kTune); }

u32 PhyCtrlStatusOKL::SetDfxRxLoopback(u16 lane, std::string kind, bool enable)
{
    u32 physical = 0;
    if (const u32 status = PhysicalLane(lane, &physical))
        return status;
    if (kind != "EXTERNAL")
        return 1;
    return Acknowledged(lane, kLoopback, enable ? 1 : 0, kLoopback);
}

u32 PhyCtrlStatusOKL::SetDfxTxffeData(u16 physicalLane, u16 word)
{
    const Sent sent = Command(kTxffe, physicalLane, word);
    if (sent.status)
        return sent.status;
    return sent.answer == kTxffe ? 0 : 1;
}

u32 PhyCtrlStatusOKL::SetDfxTxffeValues(u16 lane, TXFFE_COEF coefficients)
{
    u32 physical = 0;
    if (const u32 status = PhysicalLane(lane, &physical))
        return status;
    const s16 taps[4] = {coefficients.pre, coefficients.main, coefficients.post, coefficients.extra1};
    const int count = adapter_->deviceId <= okl_dfx::kFourthTapDeviceIdLimit ? 4 : 3;
    u32 status = 0;
    for (int tap = 0; tap < count && status == 0; tap++)
        status = SetDfxTxffeData(static_cast<u16>(physical),
                                 static_cast<u16>((static_cast<u16>(taps[tap]) & 0xFF) | tap << 14));
    return status;
}

u32 PhyCtrlStatusOKL::SetDfxPattern(u16 lane, std::string pattern, u32)
{
    u32 physical = 0;
    if (const u32 status = PhysicalLane(lane, &physical))
        return status;
    for (const Pattern &p : kPatterns)
        if (pattern == p.name)
            return Command(kPattern, physical, p.code, p.words).status;
    return 1;
}

u32 PhyCtrlStatusOKL::GetDfxErrorCounters(u16 lane, bool clear, u32 &count)
{
    u32 physical = 0;
    if (const u32 status = PhysicalLane(lane, &physical))
        return status;
    const Sent sent = Command(kErrorCount, physical, clear ? 1 : 0);
    if (sent.status == 0)
        count = sent.answer;
    return sent.status;
}

// The value reads 0 until the firmware answered: a failed read-back never
// shows what an earlier read left in it.
u32 PhyCtrlStatusOKL::SignedReadBack(u32 code, u16 physicalLane, u32 data, s32 &value)
{
    value = 0;
    const Sent sent = Command(code, physicalLane, data);
    if (sent.status == 0)
        value = SignExtend16(sent.answer);
    return sent.status;
}

u32 PhyCtrlStatusOKL::GetDfxRxEqData(u16 physicalLane, u16 selector, s32 &value)
{
    return SignedReadBack(kRxEq, physicalLane, selector, value);
}

u32 PhyCtrlStatusOKL::GetDfxTxffeData(u16 physicalLane, u16 tap, s32 &value)
{
    return SignedReadBack(kTxffeRead, physicalLane, static_cast<u32>(tap & 0xF) << 12, value);
}

// The second send goes in the descriptor the first one completed, as the
// firmware continues from what it left there.
u32 PhyCtrlStatusOKL::GetDfxPhyFirmwareVersion(std::string &text)
{
    Descriptor descriptor{};
    Stamp(descriptor, true);
    const Sent build = Send(descriptor, kVersion, 0, 0);
    if (build.status)
        return build.status;
    Stamp(descriptor, true);
    const Sent sub = Send(descriptor, kVersion, 0, 1);
    if (sub.status)
        return sub.status;
    char line[64];
    std::snprintf(line, sizeof line, "Build:0x%x Sub-Version:0x%x", build.answer, sub.answer);
    text = line;
    return 0;
}

// Each poll goes in the descriptor the request or the poll before it
// completed. The reading is 0 until the firmware gave one.
u32 PhyCtrlStatusOKL::GetDfxTemperature(s32 &degrees)
{
    degrees = 0;
    Descriptor descriptor{};
    Stamp(descriptor, false);
    Sent sent = Send(descriptor, kTemperature, 0, 0);
    for (unsigned poll = 0; sent.status == 0 && sent.answer == okl_dfx::kBusy; poll++) {
        if (poll == okl_dfx::kTemperaturePollLimit)
            return ZEL_TIMEOUT_ERROR;
        Stamp(descriptor, false);
        sent = Send(descriptor, kTemperature, 0, 1);
    }
    if (sent.status)
        return sent.status;
    degrees = (sent.answer & 0x100u) ? -static_cast<s32>(sent.answer & 0xFF) : static_cast<s32>(sent.answer & 0x1FF);
    return 0;
}
