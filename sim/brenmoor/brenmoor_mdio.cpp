// The simulated MDIO master and the external PHY behind it.
#include "sim/brenmoor/brenmoor_mdio.h"

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

// Plays the MDIO master frame by frame: a command write with the busy bit set runs through Frame,
// which logs it, offers it to the flash, then decodes it for the PHY and leaves read data in the
// high half of the data register. Read and Write pick one backend in a fixed order, Quillon, LDRV,
// Halvik, then the stored registers, so a mounted model hides the storage. FinishFrame ends the
// frame by clearing the busy bit, after a delay when there is a clock. Install comes before any
// frame, since it supplies the register file and the clock.
void BrenmoorMdio::Install(RegisterFile *file, VirtualClock *clock)
{
    file_ = file;
    clock_ = clock;
    // A Halvik PHY mounted by a setting, before Install, was given a null clock, so it gets the
    // real one here.
    if (halvik_)
        halvik_->SetClock(clock);
    for (u32 i = 0; i < kInterfaces; i++)
        file->OnWrite(kCommand + 4 * i, [this, i](u64, u32, u32 after) { Frame(i, after); });
}

// Register 18 of a BASE-T PHY is one register per page (register 22).
u32 BrenmoorMdio::StorageKey(u8 device, u16 reg) const
{
    // The page sits above the device and register bits, so pages cannot collide: device 1,
    // register 18 on page 6 has the key 0x06010012. Until register 22 is written, page 0 is in
    // use.
    if (storage == Storage::kBaseT && reg == 18) {
        const auto page = registers_.find(Key(device, 22));
        return Key(device, reg) | (page == registers_.end() ? 0 : (u32)(page->second & 0xFF)) << 24;
    }
    return Key(device, reg);
}

u16 BrenmoorMdio::Read(u8 device, u16 reg) const
{
    if (quillon_) {
        std::uint16_t value = 0xFFFF;
        quillon_->Read(0, device, reg, &value);
        return value;
    }
    if (ldrv_)
        return ldrv_->Read(0, device, reg);
    if (halvik_)
        return halvik_->Read(device, reg);
    auto it = registers_.find(StorageKey(device, reg));
    // A register never written reads 0. The TDR engine is shown this value and may put its own in
    // place of it.
    const u16 stored = it == registers_.end() ? 0 : it->second;
    if (u16 value = 0; tdr_ && tdr_->Read(TdrKind(), device, reg, stored, &value))
        return value;
    return stored;
}

CopperPhyTdr::Kind BrenmoorMdio::TdrKind() const
{
    // The BASE-T and Nerida PHYs of plain storage have the Nerida TDR.
    return storage == Storage::kPlain ? CopperPhyTdr::Kind::kNone : CopperPhyTdr::Kind::kNerida;
}

void BrenmoorMdio::Write(u8 device, u16 reg, u16 value)
{
    if (quillon_) {
        quillon_->Write(0, device, reg, value);
    } else if (ldrv_) {
        ldrv_->Write(0, device, reg, value);
    } else if (halvik_) {
        halvik_->Write(device, reg, value);
    } else if (storage == Storage::kNerida && device == 30 && reg == 0 && (value & 0x8000)) {
        // The reset bit is dropped before storing, so the next read finds the reset over: 0x8001
        // is stored as 0x0001.
        nerida_resets_++;
        registers_[Key(device, reg)] = value & 0x7FFF;
    } else if (storage == Storage::kNerida && device == ExternalPhyFlash::kNvrDevice &&
               reg == ExternalPhyFlash::kNvrControl) {
        // A PHY without a flash behind it still ends its NVR commands (the
        // data registers keep reading 0).
        registers_[Key(device, reg)] = value & (u16)~ExternalPhyFlash::kStart;
    } else {
        // The map keeps the value even when a TDR engine takes the write too, because Read hands
        // the stored value to that engine.
        registers_[StorageKey(device, reg)] = value;
        if (tdr_)
            tdr_->Write(TdrKind(), device, reg, value);
    }
}

void BrenmoorMdio::BaseTExternalLoopback(bool on)
{
    // The key names page 6 outright, so the switch works whatever page register 22 selects at the
    // moment. The subscript creates the register as 0 on first use.
    u16 &value = storage == Storage::kBaseT ? registers_[Key(1, 18) | 6u << 24] : registers_[Key(1, 0xE400)];
    const u16 bit = storage == Storage::kBaseT ? 0x8 : 0x8000;
    value = on ? (u16)(value | bit) : (u16)(value & ~bit);
}

u32 BrenmoorMdio::LoopbackModes() const
{
    // Uses find, not the subscript, so that asking about a register does not create it.
    auto stored = [this](u32 key) {
        const auto it = registers_.find(key);
        return it == registers_.end() ? 0 : it->second;
    };
    auto peek = [&](u8 device, u16 reg) -> u16 {
        if (quillon_)
            return quillon_->Peek(device, reg);
        if (ldrv_)
            return ldrv_->Read(0, device, reg);
        if (halvik_)
            return halvik_->Peek(device, reg);
        return stored(Key(device, reg));
    };
    constexpr u32 kPhyMode = 1u << 2, kExternalMode = 1u << 4, kPcsMode = 1u << 7;
    // Loopback bits still in storage count for nothing when no PHY is behind the master.
    if (phy == Phy::kNone)
        return 0;
    u32 modes = 0;
    if (storage == Storage::kBaseT && (stored(Key(1, 18) | 6u << 24) & 0x8))
        modes |= kExternalMode;
    if ((peek(1, 0) & 0x0001) || (peek(4, 0xC444) & 0x0800))
        modes |= kPhyMode;
    if (peek(3, 0) & 0x4000)
        modes |= kPcsMode;
    if (peek(1, 0xE400) & 0x8000)
        modes |= kExternalMode;
    return modes;
}

void BrenmoorMdio::MountLdrv()
{
    ldrv_ = std::make_unique<LdrvPhyModel>();
    phy = Phy::kClause45;
}

void BrenmoorMdio::MountHalvik()
{
    halvik_ = std::make_unique<HalvikPhy>();
    halvik_->SetClock(clock_);
    phy = Phy::kClause45;
}

void BrenmoorMdio::MountQuillon(u16 id2, u16 id3)
{
    quillon_ = std::make_unique<QuillonPhyModel>();
    quillon_->Poke(1, 0x0002, id2);
    quillon_->Poke(1, 0x0003, id3);
    phy = Phy::kClause45;
}

void BrenmoorMdio::Log(u8 device, u16 reg, u16 value)
{
    // Frame writes come through here; a direct call of Write leaves no entry in written_.
    Write(device, reg, value);
    AppendToLog(written_, {device, reg, value});
}

void BrenmoorMdio::Frame(u32 which, u32 command)
{
    if (!(command & kBusy))
        return;
    frames_++;
    // Logged before the address is checked, so frames to an absent PHY appear as well, and before
    // a read replaces the high half of the data register.
    AppendToLog(frame_log_, {which, command, file_->Peek(kData + 4 * which)});
    if (NeridaFlashFrame(which, command)) {
        FinishFrame(which);
        return;
    }
    // 0xCC210000 decodes as clause 45, op 3 (read), PHY address 1, device 1.
    const u8 target = (u8)((command >> 16) & 0x1F), address = (u8)((command >> 21) & 0x1F);
    const bool clause45 = command & 0x80000000u;
    const u32 op = (command >> 26) & 0x3;
    const bool present = which == interface && address == phy_address &&
                         phy == (clause45 ? Phy::kClause45 : Phy::kClause22);
    const u32 data = file_->Peek(kData + 4 * which);
    if (clause45) {
        // Clause 45 takes two frames: op 0 latches the register number for its device, and a later
        // op 1 or 3 uses it. The latch stays, so one address frame can serve several accesses.
        if (op == 0 && present)
            address_[target] = (u16)command;
        else if (op == 1 && present)
            Log(target, address_[target], (u16)data);
        else if (op == 3)
            file_->Poke(kData + 4 * which, (data & 0xFFFF) | (u32)(present ? Read(target, address_[target]) : 0xFFFF) << 16);
    } else {
        // In clause 22 the five bits that held the device are the register number, and the
        // registers are kept under device 0.
        if (op == 1 && present)
            Log(0, target, (u16)data);
        else if (op == 2)
            file_->Poke(kData + 4 * which, (data & 0xFFFF) | (u32)(present ? Read(0, target) : 0xFFFF) << 16);
    }
    FinishFrame(which);
}

void BrenmoorMdio::FinishFrame(u32 which)
{
    if (never_ready_)
        return;
    const u32 reg = kCommand + 4 * which;
    // Reads the command register again when it runs, so that it clears the busy bit in what the
    // register holds by then and not in an old copy.
    auto done = [this, reg] { file_->Poke(reg, file_->Peek(reg) & ~kBusy); };
    if (clock_)
        clock_->ScheduleAfter(frame_ns, done);
    else
        done();
}

void BrenmoorMdio::MountNeridaFlash(u8 address)
{
    nerida_flash_ = std::make_unique<ExternalPhyFlash>();
    nerida_flash_->SetClock(clock_);
    // A 512 KiB part keeps whole-image transfers short.
    SpiFlashConfig config;
    config.capacity = 0x13;
    config.size = 0x80000;
    nerida_flash_->Configure(config, false);
    nerida_flash_address_ = address;
}

// Clause-45 frames at the flash's PHY address reach the flash's PHY (only its
// NVR registers when the address is the storage PHY's own as well); every
// other frame goes to the PHY as before.
bool BrenmoorMdio::NeridaFlashFrame(u32 which, u32 command)
{
    const u8 target = (u8)((command >> 16) & 0x1F), address = (u8)((command >> 21) & 0x1F);
    if (!nerida_flash_ || which != interface || address != nerida_flash_address_ || !(command & 0x80000000u))
        return false;
    const u32 op = (command >> 26) & 0x3;
    const bool shared = address == phy_address;
    if (op == 0) {
        flash_address_[target] = (u16)command;
        // At a shared address the frame does not yet tell whose register will be accessed, so
        // false lets Frame latch the number for the storage PHY too.
        return !shared;
    }
    const u16 reg = flash_address_[target];
    const bool nvr = target == ExternalPhyFlash::kNvrDevice &&
                     ((reg >= ExternalPhyFlash::kNvrControl && reg <= ExternalPhyFlash::kNvrDataLow) ||
                      reg == ExternalPhyFlash::kNvrConfig);
    // The latched register decides at a shared address: outside the NVR registers the access
    // belongs to the storage PHY, which latched the same number.
    if (shared && !nvr)
        return false;
    const u32 data = file_->Peek(kData + 4 * which);
    if (op == 1)
        nerida_flash_->Write(target, reg, (u16)data);
    else if (op == 3)
        file_->Poke(kData + 4 * which, (data & 0xFFFF) | (u32)nerida_flash_->Read(target, reg) << 16);
    return true;
}

} // namespace zkt::sim
