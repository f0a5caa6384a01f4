// The chipset LAN function (model kind "gigabit-chipset"): the gigabit model
// with what the LAN controllers built into the platform's I/O and platform
// controller hubs add. The generation follows from the device ID.
//
// - The software flag (bit 5 of the extended configuration control register,
//   0x0F00): the host takes it by writing it and reading it back; a firmware
//   peer may hold it for a while or for ever, or refuse the host's bit.
// - The firmware status register (0x5B54): firmware valid and mode (the
//   gigabit model's firmware peer), bit 6 "PHY reset allowed" unless the
//   firmware blocks PHY resets, bits 7-9 the number of shared receive
//   addresses the firmware leaves writable (0 all, 1 none); locked shared
//   entries keep their value when written.
// - The hardware straps (0x000C, read only): the NVM bank size of the flash
//   (bits 1-5), the SMBus frequency (12-13) and address (17-23).
// - Device status: link from the PHY, LAN init done (bit 9) and PHY reset
//   asserted (bit 10) set by every device and PHY reset, cleared by writing 0.
// - The LANPHYPC: device control bit 16 (override) with bit 17 (value) clear
//   powers the PHY off; dropping the override powers it up again (a PHY reset
//   that also ends SMBus mode) and, from generation 24 on, sets LANPHYPC done
//   (bit 2 of the extended device control register) 10 ms later.
// - The PHY power control register (0x0F10) and the rest of the link
//   supervision's registers (latency tolerance, OBFF, inter-packet gap,
//   extended configuration words) as plain storage; the platform's maximum
//   latencies in configuration words 0xA8 (snoop) and 0xAA (no-snoop).
// - The WKH PHYs with their pages, EMI registers and wake-up page
//   (sim/gigabit/gbe_chipset_phy.h); the YKH generations keep the gigabit PHY.
// - The interconnect registers behind 0x0034; bit 12 of its register 3 is
//   the near-end loopback: frames sent come back to the receiver.
// - The flash controller (sim/gigabit/gbe_chipset_flash.h): BAR 1 on generations 19
//   to 24, MAC offsets 0xE000-0xEFFF from generation 25 on.
//
// Topology settings beside the gigabit model's and the flash's:
//   software-flag    free | held | refused: the firmware's hold of the software flag (default free)
//   phy-reset        allowed | blocked: the firmware's block on PHY resets (default allowed)
//   shra-writable    0 to 7: FWSM bits 7-9 (default 0: all writable)
//   phy-smbus        yes | no: the PHY was left in SMBus mode and answers no MDIO until a
//                    LANPHYPC power cycle (default no)
//   smbus-address    0 to 127, the straps' SMBus address (default 0x64)
//   smbus-frequency  0 to 3, the straps' SMBus frequency code (default 1)
//   ltr-max          the platform's maximum latency code in both configuration words (default 0x100A)
//   pba              receive packet buffer in KB, bits 0-15 of 0x1000 (default 20); bits 16-31
//                    read the transmit share the part's buffer leaves
//   nvm-present      yes | no: EECD bit 8 on generations 19 and 20, a part fitted with
//                    no NVM at all reads it clear (default yes)
#ifndef ZKT_SIM_GBE_CHIPSET_MODEL_H
#define ZKT_SIM_GBE_CHIPSET_MODEL_H

#include <string>

#include "sim/gigabit/gbe_chipset_flash.h"
#include "sim/gigabit/gbe_chipset_phy.h"
#include "sim/gigabit/gbe_model.h"

namespace zkt::sim {

class GbeChipsetModel : public GigabitModel {
public:
    static constexpr const char *kKind = "gigabit-chipset";
    static constexpr u32 kHwStraps = 0x0000C;
    static constexpr u32 kExtcnfCtrl = 0x00F00;
    static constexpr u32 kPhyPowerControl = 0x00F10;
    static constexpr u32 kFwsm = 0x05B54;
    static constexpr u32 kFlashInMac = 0x0E000;
    static constexpr u32 kFlashWindow = 0x01000;
    static constexpr u32 kLanInitDone = 0x00000200u;
    static constexpr u32 kPhyResetAsserted = 0x00000400u;
    static constexpr u32 kLanphypcOverride = 0x00010000u;
    static constexpr u32 kLanphypcValue = 0x00020000u;
    static constexpr u32 kLanphypcDone = 0x00000004u;
    static constexpr u32 kFwsmResetAllowed = 0x00000040u;
    static constexpr u64 kLanphypcDoneNs = 10000000ull;
    static constexpr u32 kInterconnectDiagnostics = 3;
    static constexpr u16 kNearEndLoopback = 0x1000;

    GbeChipsetModel();

    std::string Kind() const override { return kKind; }
    // The topology settings of this kind itself.
    static constexpr const char *kOwnSettings[] = {"software-flag", "nvm-present", "phy-reset", "shra-writable", "phy-smbus", "smbus-address", "smbus-frequency", "ltr-max", "pba"};
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    void Reset() override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    bool ConfigRead(u32 offset, unsigned width, u32 *value) override;

    GbeChipsetFlash &chipset_flash() { return flash_; }
    GbeChipsetPhy &chipset_phy() { return chipset_phy_; }
    // The shared-code MAC type of the function (19 to 28).
    u32 generation() const { return generation_; }

    // Knobs.
    // The firmware takes the software flag now and gives it back after
    // for_ns (0: never).
    void HoldSoftwareFlag(u64 for_ns);
    void SetPhyResetBlocked(bool blocked) { phy_reset_blocked_ = blocked; }
    void SetShraWritable(u32 count) { shra_writable_ = count & 7; }
    void SetPhySmbusMode(bool on) { chipset_phy_.SetSmbusMode(on); }
    void SetLtrMax(u16 code) { ltr_max_ = code; }

    // What happened.
    u32 lanphypc_cycles() const { return lanphypc_cycles_; }
    u32 phy_resets() const { return phy_resets_; }
    u32 flag_grants() const { return flag_grants_; }

private:
    bool FlashInMac() const { return generation_ >= 25; }
    bool WkhPhy() const { return generation_ >= 22; }
    void InstallChipsetHooks();
    void AfterReset();
    void PhyReset();
    void ControlWritten(u32 before, u32 after);
    u32 StatusValue(u32 stored);
    bool ShraLocked(u32 entry) const;
    u32 ShraBase() const { return generation_ == 23 ? 0x05438u : 0x05408u; }
    u32 ShraEntries() const { return generation_ == 23 ? 4u : 11u; }

    GbeChipsetFlash flash_;
    GbeChipsetPhy chipset_phy_;
    u32 generation_ = 25;
    bool phy_reset_blocked_ = false;
    bool nvm_present_ = true;
    u32 shra_writable_ = 0;
    u32 smbus_address_ = 0x64;
    u32 smbus_frequency_ = 1;
    u16 ltr_max_ = 0x100A;
    u32 pba_kb_ = 20;
    u32 lanphypc_cycles_ = 0;
    u32 phy_resets_ = 0;
    u32 flag_grants_ = 0;
    u64 flag_hold_serial_ = 0;
};

// The default machine's chipset LAN function (topology text).
std::string GigabitChipsetTopology();
// A host bridge and a chipset LAN function at 00:19.0 with the device ID and
// PHY identifier given (topology text).
std::string ChipsetLanTopology(u16 device_id, const std::string &phy_id);

} // namespace zkt::sim

#endif
