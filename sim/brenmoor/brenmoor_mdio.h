// The controller's MDIO master of the simulated 40-gigabit function: command
// and data registers per interface (0x8818C/0x8819C + 4 x interface) whose
// busy bit clears a set virtual time after a frame is written, and the
// external PHY behind one interface, answering clause-45 frames (address,
// write, read) or clause-22 frames at its PHY address. The PHY's registers
// are plain storage, or those of a mounted model (the `ext-phy` setting):
// a simulated Quillon PHY (osml, qlln, and qsm with its counter banks and
// sensor), the LDRV PHY, the Halvik PHY; plain storage may be a BASE-T
// PHY (page 6 of register 18 selected by register 22) or a Nerida PHY (30.0000
// bit 15, the soft reset, clears at once and is counted), both with the
// Nerida TDR registers when a cable is attached; reads of an absent PHY give
// 0xFFFF.
#ifndef ZKT_SIM_BRENMOOR_MDIO_H
#define ZKT_SIM_BRENMOOR_MDIO_H

#include <map>
#include <memory>
#include <vector>

#include "sim/blocks/copper_phy_tdr.h"
#include "sim/blocks/ext_phy_flash.h"
#include "sim/blocks/register_file.h"
#include "sim/halvik/halvik_phy.h"
#include "sim/ldrv/ldrv_phy_model.h"
#include "sim/quillon/quillon_phy_model.h"

namespace zkt::sim {

class VirtualClock;

class BrenmoorMdio {
public:
    enum class Phy { kNone, kClause45, kClause22 };
    // What plain storage stands for.
    enum class Storage { kPlain, kBaseT, kBaseT2, kNerida };
    static constexpr u32 kCommand = 0x8818C, kData = 0x8819C, kInterfaces = 4;
    static constexpr u32 kBusy = 0x40000000u;

    // What is behind the master; set from the model's settings.
    Phy phy = Phy::kNone;
    Storage storage = Storage::kPlain;
    u32 interface = 0;
    u8 phy_address = 1;
    u64 frame_ns = 20000; // time a frame keeps the busy bit set

    void Install(RegisterFile *file, VirtualClock *clock);
    // The busy bit never clears again (a dead MDIO bus).
    void SetNeverReady(bool never) { never_ready_ = never; }
    u32 frames() const { return frames_; }
    // Every frame written, in order: the interface, the command word and the
    // data register at that moment.
    struct SentFrame {
        u32 interface;
        u32 command;
        u32 data;
        bool operator==(const SentFrame &other) const = default;
    };
    const std::vector<SentFrame> &frame_log() const { return frame_log_; }
    void ClearFrameLog() { frame_log_.clear(); }
    // Register writes the PHY took through MDIO frames, in order.
    struct Written {
        u8 device;
        u16 reg;
        u16 value;
    };
    const std::vector<Written> &written() const { return written_; }

    // The PHY's registers (clause 22 uses device 0); a Quillon PHY's when
    // one is mounted.
    u16 Read(u8 device, u16 reg) const;
    void Write(u8 device, u16 reg, u16 value);
    // Whether a loopback inside the PHY is on, read without side effects:
    // PMA (1.0000 bit 0), PCS (3.0000 bit 14), the LDRV PHY loopback, an
    // external loopback (1.E400 bit 15, or the BASE-T page-6 bit).
    bool LoopbackOn() const { return LoopbackModes() != 0; }
    // The loopbacks on, by the bit of their test-side mode number (1 << 2
    // PMA or PHY, 1 << 4 external, 1 << 7 PCS).
    u32 LoopbackModes() const;

    // Puts a simulated Quillon PHY behind the master (clause 45), answering
    // 1.0002/1.0003 with the identifier given; null when none is mounted.
    void MountQuillon(u16 id2, u16 id3);
    QuillonPhyModel *quillon() const { return quillon_.get(); }
    void MountLdrv();
    LdrvPhyModel *ldrv() const { return ldrv_.get(); }
    void MountHalvik();
    HalvikPhy *halvik() const { return halvik_.get(); }
    // The BASE-T PHY's external loopback, as the firmware's set-loopback
    // values 8 (on) and 16 (off) switch it: page 6 of register 18 bit 3, or
    // 1.E400 bit 15 on the second kind.
    void BaseTExternalLoopback(bool on);
    // Soft resets a Nerida PHY took.
    u32 nerida_resets() const { return nerida_resets_; }
    // The TDR registers of the plain-storage BASE-T and Nerida PHYs
    // (sim/blocks/copper_phy_tdr.h, Nerida kind); none when null.
    void AttachTdr(CopperPhyTdr *tdr) { tdr_ = tdr; }
    // The Nerida PHY's flash behind its NVR registers, answering clause-45
    // frames at its own PHY address (which may differ from `phy_address`).
    void MountNeridaFlash(u8 address);
    ExternalPhyFlash *nerida_flash() const { return nerida_flash_.get(); }

private:
    static u32 Key(u8 device, u16 reg) { return (u32)device << 16 | reg; }
    void Frame(u32 which, u32 command);
    void Log(u8 device, u16 reg, u16 value);

    RegisterFile *file_ = nullptr;
    VirtualClock *clock_ = nullptr;
    bool never_ready_ = false;
    u32 frames_ = 0;
    std::vector<SentFrame> frame_log_;
    u16 address_[32] = {}; // clause-45 address per device
    std::map<u32, u16> registers_;
    std::vector<Written> written_;
    std::unique_ptr<QuillonPhyModel> quillon_;
    std::unique_ptr<LdrvPhyModel> ldrv_;
    std::unique_ptr<HalvikPhy> halvik_;
    u32 nerida_resets_ = 0;
    CopperPhyTdr *tdr_ = nullptr;
    std::unique_ptr<ExternalPhyFlash> nerida_flash_;
    u8 nerida_flash_address_ = 0xFF;
    u16 flash_address_[32] = {};
    bool NeridaFlashFrame(u32 which, u32 command);
    void FinishFrame(u32 which);
    u32 StorageKey(u8 device, u16 reg) const;
    CopperPhyTdr::Kind TdrKind() const;
};

} // namespace zkt::sim

#endif
