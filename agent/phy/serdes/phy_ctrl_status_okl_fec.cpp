// The 100-gigabit PHY's FEC, PCS and autonegotiation status: the MAC and PCS
// registers of the port read through the current PHY's register explorer
// (neighbour device 2), the FEC codeword accumulators, and the description
// of the MAC's autonegotiation registers.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "json_writer.h"
#include "phy.h"
#include "phy_ctrl_status_okl.h"
#include "register_explorer.h"

namespace {

constexpr u32 kMacDevice = 2;
constexpr u32 kNoBlock = 0xFFFFFFFF;
constexpr u32 kRsFecBlockQuad0 = 0x33;
constexpr u32 kBaseRFecRegister = 0x0300010C, kRsFecStatusRegister = 0x03000110, kPcsStatusRegister = 0x03000108;
constexpr u32 kQuadStride = 0x100;
constexpr u32 kSignalStatusRegister = 0x03000408, kSignalLaneStride = 0x10;
constexpr u32 kAnBlockQuad0 = 68, kAnBlockQuad1 = 84;

// The PCS status bits of each lane within the quad; any other lane looks at
// bits 31-12.
constexpr u32 kPcsLaneMasks[] = {0x00003000, 0x00060000, 0x00400000, 0x08000000};
constexpr u32 kPcsOtherLaneMask = 0xFFFFF000;

u32 Bits(u32 value, unsigned low, unsigned count) { return (value >> low) & ((1u << count) - 1); }

// The autonegotiation registers in reading order, and where each lands.
enum AnRegister { kAnStatus, kLocal0, kLocal1, kLocal2, kLocalNext1, kLocalNext2, kRemote0, kRemote1, kRemote2,
                  kRemoteNext1, kRemoteNext2, kBpStatus, kBpStatus2, kAnRegisterCount };
constexpr u32 kAnRegisterNumbers[kAnRegisterCount] = {1, 2, 3, 4, 10, 11, 5, 6, 7, 13, 14, 15, 16};

struct AbilityBit {
    unsigned bit;
    const char *name;
};
using AbilityBits = std::pair<const AbilityBit *, size_t>;
constexpr AbilityBit kBase0[] = {{13, "REMOTE-FAULT"}, {15, "NEXT-PAGE"}};
constexpr AbilityBit kBase1[] = {{15, "25GBASE-KR-CR"}, {14, "25GBASE-KRS-CRS"}, {13, "100GBASE-CR4"},
                                 {12, "100GBASE-KR4"},  {9, "40GBASE-CR4"},      {8, "40GBASE-KR4"},
                                 {7, "10GBASE-KR"},     {6, "10GBASE-KX4"},      {5, "1GBASE-KX"}};
constexpr AbilityBit kBase2[] = {{15, "10G-BASE-R-FEC-REQUESTED"}, {14, "10G-BASE-R-FEC-ABILITY"},
                                 {13, "25G-BASE-R-FEC-REQUESTED"}, {12, "25G-RS-FEC-REQUESTED"},
                                 {3, "100GBASE-KR2-CR2"},          {2, "50GBASE-KR-CR"}};
constexpr AbilityBit kNext1[] = {{4, "25GBASE-KR1"}, {5, "25GBASE-CR1"}, {8, "50GBASE-KR2"}, {9, "50GBASE-CR2"}};
constexpr AbilityBit kNext2[] = {{8, "25G-RS-FEC-ABILITY-CONSORTIUM"},
                                 {9, "25G-BASE-R-FEC-ABILITY-CONSORTIUM"},
                                 {10, "25G-RS-FEC-REQUESTED-CONSORTIUM"},
                                 {11, "25G-BASE-R-FEC-REQUESTED-CONSORTIUM"}};
// The five ability registers of one side, in key order, with their names.
constexpr AbilityBits kAbilityNames[] = {{kBase0, std::size(kBase0)},
                                         {kBase1, std::size(kBase1)},
                                         {kBase2, std::size(kBase2)},
                                         {kNext1, std::size(kNext1)},
                                         {kNext2, std::size(kNext2)}};
constexpr const char *kLocalKeys[] = {"MTIP-AN-ABILITIES-0", "MTIP-AN-ABILITIES-1", "MTIP-AN-ABILITIES-2",
                                      "MTIP-AN-NEXT-PAGE-ABILITIES-1", "MTIP-AN-NEXT-PAGE-ABILITIES-2"};
constexpr const char *kRemoteKeys[] = {"MTIP-REMOTE-AN-ABILITIES-0", "MTIP-REMOTE-AN-ABILITIES-1",
                                       "MTIP-REMOTE-AN-ABILITIES-2", "MTIP-REMOTE-AN-NEXT-PAGE-ABILITIES-1",
                                       "MTIP-REMOTE-AN-NEXT-PAGE-ABILITIES-2"};

// One side's five registers as values, then the names of their set bits.
void AddAbilities(JSONWriter &w, const u32 *registers, const char *const *keys, const char *listKey)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(kAbilityNames); i++) {
        w.AddKeyValue(keys[i], registers[i]);
        const auto [bits, count] = kAbilityNames[i];
        for (size_t b = 0; b < count; b++) {
            if (registers[i] >> bits[b].bit & 1)
                names.emplace_back(bits[b].name);
        }
    }
    w.AddKeyValue(listKey, names);
}

} // namespace

u32 PhyCtrlStatusOKL::ReadMacRegister(u32 block, u32 address, u32 &value)
{
    Phy *phy = adapter_->getCurrentPhy();
    RegisterExplorer *explorer = phy ? phy->getRegisterExplorer() : nullptr;
    if (!explorer)
        return ZEL_NOT_IMPLEMENTED;
    return explorer->ReadNeighbourDevice(kMacDevice, block, address, value);
}

u32 PhyCtrlStatusOKL::ReadQuadRegister(u32 base, u32 &value)
{
    return ReadMacRegister(kNoBlock, base + adapter_->ownPortMapping.pcsQuad * kQuadStride, value);
}

u32 PhyCtrlStatusOKL::GetRsFecCountersMTIP(u64 &uncorrected, u64 &corrected)
{
    const u32 quad = adapter_->ownPortMapping.pcsQuad;
    if (quad > 1)
        return 1;
    const u32 block = kRsFecBlockQuad0 + quad;
    // Only the first register of each pair counts; the second is read and
    // left aside.
    auto pair = [&](u32 first, u64 &accumulator, u64 &count) -> u32 {
        u32 value = 0, unused = 0;
        if (u32 status = ReadMacRegister(block, first, value); status != 0)
            return status;
        if (u32 status = ReadMacRegister(block, first + 1, unused); status != 0)
            return status;
        accumulator += value;
        count = accumulator;
        return 0;
    };
    if (u32 status = pair(2, rsFecCorrected_, corrected); status != 0)
        return status;
    return pair(4, rsFecUncorrected_, uncorrected);
}

u32 PhyCtrlStatusOKL::GetBaseRFecStats(bool &errorsSeen, u16 &uncorrected, u16 &corrected)
{
    u32 value = 0;
    if (u32 status = ReadQuadRegister(kBaseRFecRegister, value); status != 0)
        return status;
    errorsSeen = Bits(value, 0, 6) != 0;
    baseRCorrected_ += Bits(value, 6, 6);
    baseRUncorrected_ += Bits(value, 12, 6);
    corrected = static_cast<u16>(baseRCorrected_);
    uncorrected = static_cast<u16>(baseRUncorrected_);
    return 0;
}

u32 PhyCtrlStatusOKL::ClearAllFECCounters()
{
    baseRCorrected_ = baseRUncorrected_ = rsFecCorrected_ = rsFecUncorrected_ = 0;
    return 0;
}

u32 PhyCtrlStatusOKL::GetRSFecStats(bool &status)
{
    u32 value = 0;
    if (u32 result = ReadQuadRegister(kRsFecStatusRegister, value); result != 0)
        return result;
    // A lane past the register's width (a port that was not mapped) has no bit.
    const u32 bit = adapter_->ownPortMapping.pcsPort + 4u;
    status = bit < 32 && (value >> bit & 1);
    return 0;
}

u32 PhyCtrlStatusOKL::GetPCSStatusEthW(bool &status)
{
    u32 value = 0;
    if (u32 result = ReadQuadRegister(kPcsStatusRegister, value); result != 0)
        return result;
    const u32 lane = adapter_->ownPortMapping.pcsPort;
    status = (value & (lane < std::size(kPcsLaneMasks) ? kPcsLaneMasks[lane] : kPcsOtherLaneMask)) != 0;
    return 0;
}

u32 PhyCtrlStatusOKL::GetSignalStatusEthw(u16 lane, bool &frameLock, bool &signalOk)
{
    u32 value = 0;
    if (u32 status = ReadMacRegister(kNoBlock, kSignalStatusRegister + lane * kSignalLaneStride, value); status != 0)
        return status;
    frameLock = value >> 3 & 1;
    signalOk = value >> 4 & 1;
    return 0;
}

u32 PhyCtrlStatusOKL::GetANAbilitiesMTIP()
{
    const portMapping &map = adapter_->ownPortMapping;
    const u32 block = map.pcsQuad == 0 ? kAnBlockQuad0 + map.pcsPort : map.pcsQuad == 1 ? kAnBlockQuad1 + map.pcsPort : 0;
    u32 r[kAnRegisterCount] = {};
    for (int i = 0; i < kAnRegisterCount; i++) {
        if (u32 status = ReadMacRegister(block, kAnRegisterNumbers[i], r[i]); status != 0)
            return status;
    }
    JSONWriter w;
    w.AddKeyValue("MTIP-LP-AN-ABILITY", (r[kAnStatus] & 1) != 0);
    w.AddKeyValue("MTIP-EXTENDED-NEXT-PAGE-STATUS", (r[kAnStatus] >> 7 & 1) != 0);
    AddAbilities(w, &r[kLocal0], kLocalKeys, "MTIP-LOCAL-AN-ABILITIES");
    AddAbilities(w, &r[kRemote0], kRemoteKeys, "MTIP-REMOTE-AN-ABILITIES");
    w.AddKeyValue("MTIP-BP-ETH-STATUS", r[kBpStatus]);
    w.AddKeyValue("MTIP-BP-ETH-STATUS-2", r[kBpStatus2]);
    anAbilities_ = w.GetJsonString();
    return 0;
}
