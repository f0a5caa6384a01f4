// The TDR registers of the gigabit PHY's M88 kinds: the maker's M88 PHYs
// (register 28, pair by register 22) and the JQ40's own PHY (page 7); and
// the Odrin PHY's paged registers, its TDR set-up and its pulse; the
// 88EC022's and the Yorsk PHY's page 5; the fast-Ethernet PHY's register 29.
#include "sim/gigabit/gbe_phy.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"

namespace zkt::sim {

namespace {

constexpr u32 kM88Tdr = 28;
constexpr u32 kJq40Control = 21, kJq40Codes = 20, kJq40FirstWord = 16;
constexpr u32 kOdrinReady = 0x1FB6, kOdrinSetup = 0x1F70, kOdrinPulse = 0x00B9, kOdrinPairSelect = 0x4012;
// The 88EC022's and Yorsk PHY's TDR on page 5: the four words in registers
// 16-19 (the 88EC022 starts in register 16), the Yorsk control in 23.
constexpr u32 kLongTdrPage = 5, kLongFirstWord = 16, kYorskControl = 23, kYorskPagedAddress = 2;
constexpr u16 kYorskValid = 0x4000;
constexpr u16 kStart = 0x8000, kJq40Start = 0x8400, kJq40Done = 0x0800, kJq40Metres = 0x0400;

bool IsTableM88(u32 id)
{
    return (id >> 16) == (TAVO_PHY_ID_M88_C20 >> 16);
}

// The fast-Ethernet PHY's TDR: register 29 (start bits 15 and 13), the pair
// by bit 6 of register 28.
constexpr u32 kFastEthernetTdr = 29, kFastEthernetPairSelect = 28;
constexpr u16 kFastEthernetStart = 0xA000, kSecondPair = 0x0040;

bool IsFastEthernet(u32 id)
{
    return id == TAVO_PHY_ID_ZFQ || id == TAVO_PHY_ID_ZFQ_2 || id == TAVO_PHY_ID_ZFQ_3 || id == TAVO_PHY_ID_ZFQ_4;
}

// The Ekw PHYs of Lodric make (PHY types 10, 11 and 13): bit 2 of register
// 18 puts the PHY in standby (register 26 bit 15), register 30 bits 15:14
// start the TDR, bit 15 reads set until done and bit 14 stays set when the
// data are valid, and register 31 reads the four pair words in turn.
constexpr u32 kLodricStandbyControl = 18, kLodricStatus = 26, kLodricControl = 30, kLodricResult = 31;
constexpr u16 kLodricStandbyRequest = 0x0004, kLodricStandby = 0x8000, kLodricStart = 0xC000, kLodricValid = 0x4000;

bool IsLodric(u32 id)
{
    return id == TAVO_PHY_ID_ZV17 || id == TAVO_PHY_ID_ZV17_2 || id == TAVO_PHY_ID_ZV17_3 || id == TAVO_PHY_ID_ZV17_4 ||
           id == TAVO_PHY_ID_WVQ || id == TAVO_PHY_ID_ZV20;
}

bool IsJq40(u32 id)
{
    return id == TAVO_PHY_ID_JQ40 || id == TAVO_PHY_ID_JQ63;
}

} // namespace

bool GbePhy::IsOdrin() const
{
    return id_ == TAVO_PHY_ID_ZGQ_2 || id_ == TAVO_PHY_ID_ZGQ_3;
}

u16 GbePhy::PeekOdrin(u32 logical) const
{
    const auto found = odrin_regs_.find(logical);
    return found == odrin_regs_.end() ? 0 : found->second;
}

u16 GbePhy::OdrinRead(u32 logical)
{
    if (logical == kOdrinReady)
        return tdr_.odrin_link_stays_up() ? 0 : 0x7000;
    return PeekOdrin(logical);
}

void GbePhy::OdrinWrite(u32 logical, u16 value)
{
    odrin_regs_[logical] = value;
    if (logical == kOdrinSetup && (value & 1))
        odrin_configured_ = true;
    if (logical == kOdrinPulse && (value & 1) && pulse_sink_) {
        const u32 pair = (PeekOdrin(kOdrinPairSelect) >> 10) & 3;
        pulse_sink_(tdr_.OdrinCapture(pair));
    }
}

bool GbePhy::AnswersAt(u32 address) const
{
    // The Yorsk PHY answers its paged registers at a second address.
    return address == address_ || (id_ == TAVO_PHY_ID_YQD && address == kYorskPagedAddress);
}

void GbePhy::CablePageWrite(u32 reg, u16 value)
{
    if (reg == kJq40Control && (value & kJq40Start) == kJq40Start)
        tdr_.Start();
}

bool GbePhy::LodricTdrRead(u32 reg, u16 *value)
{
    if (!IsLodric(id_) || (regs_[kPageSelect] & 0xFF) != 0)
        return false;
    if (reg == kLodricStatus) {
        const u16 standby_control = thin_ ? thin_->Peek(0, kLodricStandbyControl) : Cell(kLodricStandbyControl);
        *value = (u16)(Cell(kLodricStatus) | ((standby_control & kLodricStandbyRequest) ? kLodricStandby : 0));
        return true;
    }
    if (!tdr_.started())
        return false;
    if (reg == kLodricControl) {
        *value = tdr_.running() ? kLodricStart : tdr_.invalid() ? 0 : kLodricValid;
        return true;
    }
    if (reg == kLodricResult && !tdr_.running()) {
        *value = tdr_.LodricWord(lodric_reads_++ & 3);
        return true;
    }
    return false;
}

bool GbePhy::TdrRead(u32 reg, u16 *value)
{
    if (IsFastEthernet(id_) && reg == kFastEthernetTdr && fast_ethernet_tdr_on_) {
        *value = tdr_.FastEthernetWord((regs_[kFastEthernetPairSelect] & kSecondPair) ? 1 : 0, fast_ethernet_reads_++);
        return true;
    }
    if (IsOdrin()) {
        if (reg >= 16 && reg < 31 && odrin_page_ >= 32) {
            *value = OdrinRead(odrin_page_ | reg);
            return true;
        }
        if (reg == kSpecificStatus && odrin_configured_ && !tdr_.odrin_link_stays_up()) {
            *value = SpecificStatus() & (u16)~0x0400;
            return true;
        }
    }
    const u32 page = regs_[kPageSelect] & 0xFF;
    if (IsTableM88(id_) && reg == kM88Tdr && page < 4 && tdr_.started()) {
        *value = tdr_.running() ? kStart : tdr_.M88Word(page);
        return true;
    }
    if (page == kLongTdrPage && reg >= kLongFirstWord && reg < kLongFirstWord + 4 && tdr_.started()) {
        const u32 pair = reg - kLongFirstWord;
        if (id_ == TAVO_PHY_ID_ZQ83) {
            // The control register is pair 0's word once done.
            if (tdr_.running() && pair == 0) {
                *value = kStart;
                return true;
            }
            if (tdr_.done()) {
                *value = tdr_.M88Word(pair);
                return true;
            }
        } else if (id_ == TAVO_PHY_ID_YQD && tdr_.done()) {
            *value = tdr_.YorskWord(pair);
            return true;
        }
    }
    if (id_ == TAVO_PHY_ID_YQD && page == kLongTdrPage && reg == kYorskControl && tdr_.started()) {
        *value = tdr_.running() ? kStart : tdr_.invalid() ? 0 : kYorskValid;
        return true;
    }
    if (!IsJq40(id_) || page != kCablePage)
        return false;
    return CablePageRead(reg, value);
}

bool GbePhy::CablePageRead(u32 reg, u16 *value)
{
    if (!tdr_.started())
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

bool GbePhy::TdrWrite(u32 reg, u16 value)
{
    if (IsFastEthernet(id_) && reg == kFastEthernetTdr)
        fast_ethernet_tdr_on_ = (value & kFastEthernetStart) == kFastEthernetStart;
    if (IsOdrin()) {
        if (reg == kControl && (value & kControlReset))
            odrin_configured_ = false;
        if (reg == 31)
            odrin_page_ = value & 0xFFE0;
        else if (reg >= 16 && odrin_page_ >= 32) {
            OdrinWrite(odrin_page_ | reg, value);
            return true;
        }
    }
    const u32 page = regs_[kPageSelect] & 0xFF;
    if (IsTableM88(id_) && reg == kM88Tdr && page == 0 && (value & kStart))
        tdr_.Start();
    else if (page == kLongTdrPage && (value & kStart) &&
             ((id_ == TAVO_PHY_ID_ZQ83 && reg == kLongFirstWord) || (id_ == TAVO_PHY_ID_YQD && reg == kYorskControl)))
        tdr_.Start();
    else if (IsJq40(id_) && page == kCablePage)
        CablePageWrite(reg, value);
    else if (IsLodric(id_) && reg == kLodricControl && page == 0 && (value & kLodricStart) == kLodricStart) {
        lodric_reads_ = 0;
        tdr_.Start();
    }
    return false;
}

} // namespace zkt::sim
