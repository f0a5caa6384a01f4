// The TDR registers of the gigabit PHY's M88 kinds: the maker's M88 PHYs
// (register 28, pair by register 22) and the JQ40's own PHY (page 7).
#include "sim/gigabit/gbe_phy.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"

namespace zkt::sim {

namespace {

constexpr u32 kM88Tdr = 28;
constexpr u32 kJq40Control = 21, kJq40Codes = 20, kJq40FirstWord = 16;
constexpr u16 kStart = 0x8000, kJq40Start = 0x8400, kJq40Done = 0x0800, kJq40Metres = 0x0400;

bool IsTableM88(u32 id)
{
    return (id >> 16) == (TAVO_PHY_ID_M88_C20 >> 16);
}

bool IsJq40(u32 id)
{
    return id == TAVO_PHY_ID_JQ40 || id == TAVO_PHY_ID_JQ63;
}

} // namespace

bool GbePhy::TdrRead(u32 reg, u16 *value)
{
    const u32 page = regs_[kPageSelect] & 0xFF;
    if (IsTableM88(id_) && reg == kM88Tdr && page < 4 && tdr_.started()) {
        *value = tdr_.running() ? kStart : tdr_.M88Word(page);
        return true;
    }
    if (!IsJq40(id_) || page != kCablePage || !tdr_.started())
        return false;
    if (reg == kJq40Control) {
        *value = (u16)(kJq40Metres | (tdr_.running() ? kStart : kJq40Done));
        return true;
    }
    if (tdr_.running())
        return false;
    if (reg == kJq40Codes) {
        *value = tdr_.Jq40Codes();
        return true;
    }
    if (reg >= kJq40FirstWord && reg < kJq40FirstWord + 4) {
        *value = tdr_.Jq40Word(reg - kJq40FirstWord);
        return true;
    }
    return false;
}

void GbePhy::TdrWrite(u32 reg, u16 value)
{
    const u32 page = regs_[kPageSelect] & 0xFF;
    if (IsTableM88(id_) && reg == kM88Tdr && page == 0 && (value & kStart))
        tdr_.Start();
    else if (IsJq40(id_) && reg == kJq40Control && page == kCablePage && (value & kJq40Start) == kJq40Start)
        tdr_.Start();
}

} // namespace zkt::sim
