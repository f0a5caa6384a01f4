// The chipset LAN PHY's two MDIO addresses, its pages, EMI, debug and
// wake-up windows over the gigabit model's PHY.
#include "sim/gigabit/gbe_chipset_phy.h"

namespace zkt::sim {

namespace {

// Transact tests these two bits together, so one of them must be set and the other clear for a
// transaction to run.
constexpr u32 kOpWrite = 0x04000000u, kOpRead = 0x08000000u;
constexpr u32 kPageSelect = 31;
constexpr u32 kEmiAddress = 16, kEmiData = 17;
constexpr u32 kDebugAddress = 29, kDebugData = 30;
constexpr u32 kEkwStatus = 26;
constexpr u32 kWakeupAddressOpcode = 17, kWakeupDataOpcode = 18;
constexpr u16 kEeeBoth = 0x0006;

bool IsPcsStatus(u16 address)
{
    return address == 0x182E || address == 0x9401;
}

bool IsPartnerEee(u16 address)
{
    return address == 0x040F || address == 0x8002;
}

bool IsOwnEee(u16 address)
{
    return address == 0x040E || address == 0x8001;
}

} // namespace

// Decodes one MDI control value: the register is in bits 16-20, the PHY address in bits 21-25 and
// the data in the low 16 bits. For example 0x085A0000 has the read bit, address 2 and register 26,
// so the answer carries the link status word in its low half.
u32 GbeChipsetPhy::Transact(u32 mdic)
{
    const u32 op = mdic & (kOpRead | kOpWrite);
    // With neither or both operation bits set the value comes back unchanged, without the ready
    // bit, and is not counted.
    if (op != kOpRead && op != kOpWrite)
        return mdic;
    transactions_++;
    const u32 reg = (mdic >> 16) & 0x1F;
    const u32 address = (mdic >> 21) & 0x1F;
    // Ready and error bits that came in with the command are cleared first, so the completion
    // shows only the outcome of this transaction.
    u32 result = mdic & ~(GbePhy::kMdicReady | GbePhy::kMdicError);
    // This test comes before Read and Write, so a refused access has no side effect such as
    // clearing a clear-on-read register. It counts in both transactions_ and refused_.
    if (!powered_ || smbus_mode_ || (address != 1 && address != 2)) {
        refused_++;
        return result | GbePhy::kMdicError | GbePhy::kMdicReady; // nobody answers
    }
    // A read replaces the low 16 bits, while a write leaves the written data standing in the
    // completion value.
    if (op == kOpRead)
        result = (result & ~0xFFFFu) | Read(address, reg);
    else
        Write(address, reg, (u16)mdic);
    return result | GbePhy::kMdicReady;
}

// Emptying the maps is what restores the defaults, because the getters supply the default for a
// key that is not stored. The kind, power state, SMBus mode, partner ability and transaction
// counts stay as they are.
void GbeChipsetPhy::Reset()
{
    page_ = 0;
    emi_address_ = debug_address_ = wakeup_address_ = 0;
    paged_.clear();
    emi_.clear();
    wakeup_.clear();
    debug_.clear();
    phy_.Reset();
}

u16 GbeChipsetPhy::PageRegister(u32 page, u32 reg) const
{
    const auto found = paged_.find(Key(page, reg));
    return found == paged_.end() ? 0 : found->second;
}

u16 GbeChipsetPhy::Emi(u16 address) const
{
    // The test is for presence, not for a nonzero value: once software has stored 0 in its own
    // advertisement, 0 is read back instead of the default.
    if (IsOwnEee(address) && !emi_.count(address))
        return kEeeBoth;
    const auto found = emi_.find(address);
    return found == emi_.end() ? 0 : found->second;
}

u16 GbeChipsetPhy::Wakeup(u32 reg) const
{
    const auto found = wakeup_.find(reg);
    return found == wakeup_.end() ? 0 : found->second;
}

u16 GbeChipsetPhy::Debug(u32 reg) const
{
    const auto found = debug_.find(reg);
    return found == debug_.end() ? 0 : found->second;
}

// Worked out afresh from the PHY on each read, so nothing has to be updated on a link change. A
// 1000 Mb/s link gives 0x1240, a 100 Mb/s link 0x1140, another speed 0x1040 and no link 0.
u16 GbeChipsetPhy::EkwStatus() const
{
    if (!phy_.link_up())
        return 0;
    u16 value = 0x0040 | 0x1000; // link, autonegotiation complete
    if (phy_.speed() == 1000)
        value |= 0x0200;
    else if (phy_.speed() == 100)
        value |= 0x0100;
    return value;
}

u16 GbeChipsetPhy::ReadEmi()
{
    // The Ysk TDR registers sit behind the EMI data register, so they depend on emi_address_
    // having been written first and take precedence over stored EMI values.
    if (u16 value = 0; kind_ == kGwq && TdrRead(kEmiData, &value))
        return value;
    // The partner's ability comes from partner_eee_, so a value written to these addresses is
    // stored but not read back here.
    if (IsPartnerEee(emi_address_))
        return partner_eee_;
    const u16 value = Emi(emi_address_);
    // The value has already been copied, so dropping the entry makes the next read give 0 until
    // the register is stored again.
    if (IsPcsStatus(emi_address_))
        emi_.erase(emi_address_);
    return value;
}

u16 GbeChipsetPhy::Read(u32 address, u32 reg)
{
    if (reg < 16)
        return phy_.Read(reg);
    if (address == 2) {
        // The TDR is asked first because its registers share numbers with others: on Lodric,
        // register 30 is also the debug data window. When TdrRead declines, the switch answers as
        // usual.
        if (u16 value = 0; TdrRead(reg, &value))
            return value;
        switch (reg) {
        case kEmiAddress:
            return emi_address_;
        case kEmiData:
            return ReadEmi();
        case kEkwStatus: {
            // The Lodric and Ysk PHYs are in standby (bit 15) while bit 2
            // of register 18 asks for it.
            const bool standby = (IsLodric() || kind_ == kGwq) && (PageRegister(0, 18) & 0x0004);
            return (u16)(EkwStatus() | (standby ? 0x8000 : 0));
        }
        case kDebugAddress:
            return debug_address_;
        case kDebugData:
            return Debug(debug_address_);
        default:
            return PageRegister(0, reg);
        }
    }
    // Reads back the page number in its select position: 0x6400 selects page 800 and reads as
    // 0x6400, while the low five bits of a written value are lost.
    if (reg == kPageSelect)
        return (u16)(page_ << 5);
    // The window opens only while page 800 is selected and the enable bit is set in (769, 17).
    // Otherwise registers 17 and 18 are plain stored registers of the selected page.
    if (page_ == kWakeupPage && (PageRegister(kPortControlPage, kPortControl) & kWakeupEnable)) {
        if (reg == kWakeupAddressOpcode)
            return wakeup_address_;
        if (reg == kWakeupDataOpcode)
            return Wakeup(wakeup_address_);
    }
    // Page 0 at address 1 is kept under 768, because key page 0 already holds the upper registers
    // of address 2 and the two would otherwise overwrite each other.
    return PageRegister(page_ == 0 ? 768 : page_, reg);
}

void GbeChipsetPhy::Write(u32 address, u32 reg, u16 value)
{
    if (reg < 16) {
        phy_.Write(reg, value);
        return;
    }
    if (address == 2) {
        // TdrWrite only watches for a start command; the value still goes on to its ordinary place
        // below, so a start written to register 22 is also stored in page 0.
        TdrWrite(reg, value);
        switch (reg) {
        case kEmiAddress:
            emi_address_ = value;
            return;
        case kEmiData:
            emi_[emi_address_] = value;
            return;
        case kDebugAddress:
            debug_address_ = value;
            return;
        case kDebugData:
            debug_[debug_address_] = value;
            return;
        default:
            paged_[Key(0, reg)] = value;
            return;
        }
    }
    if (reg == kPageSelect) {
        page_ = value >> 5;
        return;
    }
    // Same condition as in Read, so a wake-up register is written and read through the same map.
    if (page_ == kWakeupPage && (PageRegister(kPortControlPage, kPortControl) & kWakeupEnable)) {
        if (reg == kWakeupAddressOpcode) {
            wakeup_address_ = value;
            return;
        }
        if (reg == kWakeupDataOpcode) {
            wakeup_[wakeup_address_] = value;
            return;
        }
    }
    paged_[Key(page_ == 0 ? 768 : page_, reg)] = value;
}

} // namespace zkt::sim

namespace zkt::sim {

namespace {

constexpr u32 kEkwControl = 22, kEkwResult = 28;
constexpr u32 kLodricControl = 30, kLodricResult = 31;
constexpr u16 kYskControl = 0xBA1B, kYskCodes = 0xBA1C, kYskFirstMetres = 0xBA1D;

} // namespace

// Answers for the TDR alone. On false *value is untouched and the caller must use the ordinary
// register, which is also the case as long as no measurement has been started.
bool GbeChipsetPhy::TdrRead(u32 reg, u16 *value)
{
    CableTdr &tdr = phy_.tdr();
    if (!tdr.started())
        return false;
    if (kind_ == kEkwSkarn && (reg == kEkwControl || reg == kEkwResult)) {
        if (reg == kEkwControl)
            *value = (u16)(tdr_pair_ << 8 | (tdr.running() ? 1 : 0));
        else
            *value = tdr.running() ? 0 : tdr.EkwSkarnStatus(tdr_pair_);
        return true;
    }
    if (IsLodric() && (reg == kLodricControl || reg == kLodricResult)) {
        // While running, the result register reads 0 and does not advance tdr_reads_, so polling
        // it early does not shift the order of the pair words. After that each read steps to the
        // next word and wraps after four.
        if (reg == kLodricControl)
            *value = tdr.running() ? 0xC000 : tdr.invalid() ? 0x0000 : 0x4000;
        else
            *value = tdr.running() ? 0 : tdr.LodricWord(tdr_reads_++ & 3);
        return true;
    }
    if (kind_ == kGwq && reg == kEmiData) {
        if (emi_address_ == kYskControl) {
            *value = tdr.running() ? 0x8400 : 0x0C00;
            return true;
        }
        // Until the measurement is done the code and length addresses fall through to the stored
        // EMI values.
        if (tdr.running())
            return false;
        if (emi_address_ == kYskCodes) {
            *value = tdr.YskCodes();
            return true;
        }
        // The four addresses map to pairs 0 to 3, so 0xBA1F asks for pair 2.
        if (emi_address_ >= kYskFirstMetres && emi_address_ < kYskFirstMetres + 4) {
            *value = tdr.YskMetres(emi_address_ - kYskFirstMetres);
            return true;
        }
    }
    return false;
}

void GbeChipsetPhy::TdrWrite(u32 reg, u16 value)
{
    CableTdr &tdr = phy_.tdr();
    // Bit 0 starts and bits 8-9 name the pair: 0x0201 measures pair 2. The pair is set before the
    // start because both control and status reads use it.
    if (kind_ == kEkwSkarn && reg == kEkwControl && (value & 1)) {
        tdr_pair_ = (value >> 8) & 3;
        tdr.Start();
    } else if (IsLodric() && reg == kLodricControl && (value & 0xC000) == 0xC000) {
        // Rewinds the result sequence, so the first word read after a new start is that of pair 0.
        tdr_reads_ = 0;
        tdr.Start();
    } else if (kind_ == kGwq && reg == kEmiData && emi_address_ == kYskControl && (value & 0x8400) == 0x8400) {
        tdr.Start();
    }
}

} // namespace zkt::sim
