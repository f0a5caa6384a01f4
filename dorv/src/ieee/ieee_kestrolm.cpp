// The SerDes test patterns of the system-on-chip platform ports, which have
// no MAC pattern generator: the 10 GbE platform port (MAC type 0x30005) and
// the 40 GbE and second 10 GbE platform ports (0x50003, 0x30006) write the
// pattern into their Ravesk block over the side band; the 10 GbE platform's
// backplane lane has its MeroPhy registers (side-band target 2).
#include <iterator>

#include "dorv_ieee.h"
#include "ieee_ravesk.h"
#include "dorv_ieee_ulvo.h"
#include "zel_adapter.h"
#include "zel_link_mode.h"

namespace {

using namespace dorv::ieee;

constexpr u32 kMeroPhyTarget = 2;

u32 PrbsKind(u32 setting)
{
    return setting == 59 ? 0 : setting == 60 ? 1 : 3;
}

struct MeroPhyWrite {
    u32 offset, value;
};
constexpr MeroPhyWrite kTail[] = {{0x104, 0x8F000800}, {0x10C, 0xF00003FF}};
constexpr MeroPhyWrite kCjpat[] = {{0x100, 0xBF000000}};
constexpr MeroPhyWrite kCrpat[] = {{0x100, 0xAF000000}};
constexpr MeroPhyWrite kLowFrequency[] = {{0x100, 0x8F000000}, {0x110, 0x3E0F83E0}, {0x114, 0x3E0}};
constexpr MeroPhyWrite kHighFrequency[] = {{0x100, 0x8F000000}, {0x110, 0x2AAAAAAA}, {0x114, 0x2AA}};
constexpr MeroPhyWrite kPrbs11[] = {{0x100, 0x8F000000}, {0x10C, 0xF00000AA}, {0x10C, 0xF00300AA},
                                    {0x10C, 0xF00310AA}, {0x10C, 0xF00330AA}, {0x10C, 0xF00370AA},
                                    {0x10C, 0xF003F0AA}, {0x104, 0x8F000800}, {0x10C, 0xF003F0AA}};
constexpr MeroPhyWrite kClear[] = {{0x6C, 0}, {0x10C, 0}, {0x104, 0}, {0x100, 0}, {0x104, 0xF000}, {0x104, 0}};

struct MeroPhySequence {
    u32 setting;
    const MeroPhyWrite *writes;
    size_t count;
    bool tail;
};
constexpr MeroPhySequence kMeroPhySequences[] = {
    {53, kCjpat, std::size(kCjpat), true},
    {54, kCrpat, std::size(kCrpat), true},
    {55, kLowFrequency, std::size(kLowFrequency), true},
    {56, kHighFrequency, std::size(kHighFrequency), true},
    {60, kPrbs11, std::size(kPrbs11), false},
};

// Writes the sequence; the first failing write's status, else 0.
STATUS_CODE IeeeKestrolmWriteAll(ADAPTER_HANDLE handle, const MeroPhyWrite *writes, size_t count, STATUS_CODE first = 0)
{
    for (size_t i = 0; i < count; i++) {
        const STATUS_CODE status =
            ZelWriteSideBandOxbrRegister32(handle, writes[i].offset, kMeroPhyTarget, writes[i].value);
        if (first == 0)
            first = status;
    }
    return first;
}

} // namespace

STATUS_CODE _IeeeKestrolmRaveskSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    if (!node || !settings)
        return 1;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    RaveskBlock block = RaveskBlock::OfPort(handle, 0x30005);
    _IeeeUlvoSetPhyManage(handle, 0);

    if (settings->LinkMode == ZEL_LINK_MODE(KR_10G)) {
        block.Write(kRaveskPrepare, 0x40000400);
        block.Change(kRaveskLaneControl, 0, 1u << 22);
        block.Write(kRaveskPrepare, 0xC0000400);
        block.Change(kRaveskLaneControl, 0, 1u << 22);
    }
    block.ClearGenerator();
    switch (setting) {
    case 55:
    case 56:
        block.FrequencyPattern(setting);
        break;
    case 57:
        block.Write(kRaveskPatternEnable, 0);
        block.Write(kRaveskPatternSelect, 0);
        block.Change(kRaveskPatternSelect, 0, 1u << 3);
        block.Change(kRaveskPatternEnable, 0, 1u << 24);
        break;
    case 59:
    case 60:
    case 62:
        block.Change(kRaveskPrbsControlA, 0, 1u << 8);
        block.Write(kRaveskPrbsControlB, 0x00120100);
        block.Change(kRaveskGeneratorControl, 7, PrbsKind(setting));
        block.Change(kRaveskGeneratorControl, 0, 1u << 4);
        break;
    default:
        break;
    }
    block.Change(kRaveskLaneControl, 0, 1u << 21);
    return block.status();
}

STATUS_CODE _IeeeDunHollowRavesk73SetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    if (!node || !settings)
        return 1;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    RaveskBlock block = RaveskBlock::OfPort(handle, ZelGetMacType(handle));
    _IeeeUlvoPhyDebugMode(handle, 1, 0);
    block.Write(kRaveskPrepare, 0x40048400);
    block.Change(kRaveskLaneControl, 0, 1u << 22);
    block.ClearGenerator();
    switch (setting) {
    case 55:
    case 56:
        block.FrequencyPattern(setting);
        break;
    case 57:
        block.Change(kRaveskPatternEnable, 1u << 24, 0);
        block.Write(kRaveskPatternSelect, 8);
        block.Change(kRaveskPatternEnable, 0, 1u << 24);
        break;
    case 59:
    case 60:
    case 62:
        if (setting != 59)
            block.Change(kRaveskGeneratorControl, 7, 0);
        block.Change(kRaveskGeneratorControl, 7, PrbsKind(setting));
        block.Change(kRaveskGeneratorControl, 0, 1u << 4);
        block.Change(kRaveskPatternEnable, 1u << 24, 0);
        break;
    default:
        break;
    }
    _IeeeUlvoPhyDebugMode(handle, 1, 0);
    return block.status();
}

STATUS_CODE _IeeeKestrolmMeroPhySetupTest(ADAPTER_HANDLE *handle_cell, u32 setting)
{
    if (!handle_cell)
        return 1;
    const ADAPTER_HANDLE handle = *handle_cell;
    const MeroPhyWrite start[] = {{0x6C, 1}};
    STATUS_CODE status = IeeeKestrolmWriteAll(handle, start, 1);
    for (const MeroPhySequence &sequence : kMeroPhySequences) {
        if (sequence.setting != setting)
            continue;
        status = IeeeKestrolmWriteAll(handle, sequence.writes, sequence.count, status);
        if (sequence.tail)
            status = IeeeKestrolmWriteAll(handle, kTail, std::size(kTail), status);
    }
    return status;
}

STATUS_CODE _IeeeKestrolmMeroPhyDisableTestBits(_ADAPTER_NODE *node)
{
    if (!node)
        return 1;
    return IeeeKestrolmWriteAll(node->AdapterHandle, kClear, std::size(kClear));
}
