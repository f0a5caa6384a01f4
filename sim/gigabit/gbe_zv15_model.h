// The gigabit model of the ZV15 generation and its JQ40/JQ41 and JQ63
// successors (model kind "gigabit-zv15"): the gigabit model with the
// family's registers added. The link mode in the extended device control
// register and the PCS link status; the I2C bit-bang register as a line-level
// two-wire bus carrying an SFP module's memory and the EMC thermal-sensor
// chip, and the I2C command register reaching the same module (and, in the
// SGMII link mode, the SGMII PHY at its device address); the NVM size
// field, flash presence and the shadow-RAM-to-flash commit bits of the EEPROM
// control register; the shadow-RAM write register; the flash
// software-sequencing registers; the manageability configuration-done bits;
// the internal thermal sensor; the MDIO destination register; a firmware
// peer that holds bits of the software/firmware semaphore; and the PLL of the
// flash-less parts, which may need PHY resets with a power-state toggle
// before it runs.
//
// Topology settings beside the gigabit model's:
//   link-mode       copper | kx | sgmii | serdes        (default copper)
//   sgmii-mdio      yes | no: the SGMII PHY is reached over MDIO (default no)
//   sgmii-phy-address 1 to 7: the device address of the SGMII PHY on the I2C
//                   command register in the SGMII link mode (default 1)
//   sfp             none | sx | lx | fx | t | unknown   (default none)
//   shadow-words    NVM words behind the shadow RAM: 256 to 32768 (default: the EEPROM's)
//   thermal-sensors 0 to 7 external sensors in the NVM block (default 0)
//   flash-bank      0 | 1: the flash half the shadow RAM is committed to (default 0)
//   pll-stuck       PHY resets the PLL needs before it runs (default 0)
//   (and the JQ40/JQ63 NVM flash's settings of sim/gigabit/gbe_jq_flash.h: jq-flash...)
//   (and the JQ40/JQ63 transmit shaper's setting of sim/gigabit/gbe_shaper.h: shaper-ignores)
//   (and the JQ80/JQ84 thermal alarms' setting of sim/gigabit/gbe_thermal_alarms.h: thermal-alarm-early;
//   the thin copper families' thermal-reading, sim/thin_copper/thin_copper_mac.h)
#ifndef ZKT_SIM_GBE_ZV15_MODEL_H
#define ZKT_SIM_GBE_ZV15_MODEL_H

#include <string>
#include <vector>

#include "sim/gigabit/gbe_dma_coalescing.h"
#include "sim/gigabit/gbe_jq_flash.h"
#include "sim/gigabit/gbe_shaper.h"
#include "sim/gigabit/gbe_thermal_alarms.h"
#include "sim/thin_copper/thin_copper_mac.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/blocks/i2c_line_bus.h"
#include "sim/blocks/sfp_module.h"
#include "sim/blocks/thermal_sensor.h"

namespace zkt::sim {

class GbeZv15Model : public GigabitModel {
public:
    static constexpr const char *kKind = "gigabit-zv15";
    static constexpr u32 kI2cParams = 0x0102C;
    static constexpr u32 kI2cCommand = 0x01028;
    static constexpr u32 kShadowRamWrite = 0x12018;
    static constexpr u32 kOnvmAutoload = 0x12024;
    static constexpr u32 kFlashControl = 0x12048;
    static constexpr u32 kFlashData = 0x1204C;
    static constexpr u32 kFlashBurst = 0x12050;
    static constexpr u32 kFlashCommitSkip = 0x12114;
    // The JQ40/JQ63 flash control register: bit 6 flash detected, bit 22
    // commit in progress, bit 25 the active (valid) flash bank.
    static constexpr u32 kJqFlashControl = 0x12010;
    static constexpr u32 kMdicnfg = 0x00E04;
    static constexpr u32 kMngEec = 0x01010;
    static constexpr u32 kPcsLstat = 0x0420C;
    static constexpr u16 kEtsBlock = 0x1C0; // where the external-sensor block sits in the NVM

    std::string Kind() const override { return kKind; }
    // The topology settings of this kind itself.
    static constexpr const char *kOwnSettings[] = {"link-mode", "sgmii-mdio", "sfp", "sfp-image", "sfp-fail", "shadow-words", "thermal-sensors", "flash-bank", "sgmii-phy-address", "pll-stuck"};
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    void Attach(const DeviceHost &host) override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;

    I2cLineBus &i2c_bus() { return bus_; }
    SfpModule &sfp() { return sfp_; }
    ThermalSensor &thermal() { return thermal_; }
    GbeThermalAlarms &thermal_alarms() { return thermal_alarms_; }
    GbeJqFlash &jq_flash() { return jq_flash_; } // the JQ40/JQ63 NVM flash (settings jq-flash*)

    // The flash behind the shadow RAM: two halves of 4096 words.
    const std::vector<u16> &flash() const { return flash_; }
    unsigned commits() const { return commits_; }
    unsigned shadow_writes() const { return shadow_writes_; }
    const std::vector<u32> &flash_erases() const { return flash_erases_; }
    const std::vector<u32> &flash_writes() const { return flash_writes_; } // byte addresses
    const std::vector<u32> &autoload_writes() const { return autoload_writes_; }
    unsigned power_toggles() const { return power_toggles_; }

    // Knobs.
    void SetLinkMode(u32 mode);
    void SetPcsLink(bool up) { pcs_link_ = up; }
    void SetShadowRamStuck(bool stuck) { shadow_stuck_ = stuck; }
    void SetFlashUpdateStuck(bool stuck) { flash_update_stuck_ = stuck; }
    void SetFlashCommandRefused(bool refused) { flash_refused_ = refused; }
    void SetFlashNotReady(bool not_ready) { flash_not_ready_ = not_ready; }
    void SetCommitSkipped(bool skipped);
    void SetFlashBank(unsigned bank) { flash_bank_ = bank & 1; }
    void SetPllStuck(unsigned resets) { pll_stuck_ = resets; }
    void SetInternalTemperature(u8 celsius, u8 high, u8 low);
    void SetI2cCommandSilent(bool silent) { i2c_command_silent_ = silent; }
    // The SGMII PHY over I2C: the port's PHY answers commands with this
    // device address (bits 24-26) while the link mode reads SGMII and the
    // module is powered; data go big-endian. 0 takes it off the bus.
    void SetSgmiiPhyAddress(u32 address) { sgmii_phy_address_ = address & 7; }
    unsigned sgmii_phy_commands() const { return sgmii_phy_commands_; }
    // The firmware holds the given semaphore bits for a while, then lets go.
    void HoldFirmwareSyncBits(u16 bits, u64 for_ns);
    // Writes the external-sensor block (and its pointer) into the NVM image;
    // each sensor word is limit | index << 8 | location << 10.
    void WriteSensorBlock(u16 config, const std::vector<u16> &sensors);
    // Makes every 64-word port section's checksum hold (with an eeprom-image:
    // be off by what it was off by when the port attached).
    void FixSectionChecksums();

private:
    void InstallFamilyHooks();
    void AfterReset();
    // Keeps how far each port section of an eeprom-image is from holding.
    void NoteImageSectionOffsets();
    u32 ReadEecdFamily(u32 stored);
    void WriteEecdFamily(u32 after);
    void WriteI2cParams(u32 after);
    void WriteI2cCommand(u32 after);
    u32 SgmiiPhyCommand(u32 after);
    u32 LinkModeField(); // the link mode the extended device control register reads now
    void WriteMdicFamily(u32 after);
    void WriteFlashControl(u32 after);
    void CommitShadowRam();

    I2cLineBus bus_;
    SfpModule sfp_;
    ThermalSensor thermal_;
    GbeJqFlash jq_flash_;
    GbeDmaCoalescing dma_coalescing_; // the JQ40 and JQ63 coalescing counter
    GbeShaper shaper_; // the JQ40 and JQ63 transmit shaper (setting shaper-ignores)
    GbeThermalAlarms thermal_alarms_; // the JQ80 and JQ84 thermal alarms (setting thermal-alarm-early)
    ThinCopperMac thin_copper_;       // the thin copper families' thermal reading (setting thermal-reading)
    u32 link_mode_ = 0;
    bool sgmii_mdio_ = false;
    bool flash_fitted_ = false;
    unsigned thermal_sensors_ = 0;
    u16 image_section_offsets_[4] = {};
    unsigned shadow_words_ = 0;
    unsigned flash_bank_ = 0;
    unsigned pll_stuck_ = 0;
    bool pcs_link_ = true;
    bool shadow_stuck_ = false;
    bool flash_update_stuck_ = false;
    bool flash_updating_ = false;
    bool flash_refused_ = false;
    bool flash_not_ready_ = false;
    bool commit_skipped_ = false;
    bool otp_protected_ = false;
    bool i2c_command_silent_ = false;
    u32 sgmii_phy_address_ = 1;
    unsigned sgmii_phy_commands_ = 0;
    u8 temperature_[3] = {45, 100, 95};
    u32 phy_page_ = 0;
    u32 flash_address_ = 0;
    std::vector<u16> flash_;
    unsigned commits_ = 0;
    unsigned shadow_writes_ = 0;
    unsigned power_toggles_ = 0;
    std::vector<u32> flash_erases_;
    std::vector<u32> flash_writes_;
    std::vector<u32> autoload_writes_;
};

// The default machine's ZV15-family and JQ-family adapters (topology text).
// With nvm_flash the JQ40 port's NVM is its own flash part behind the MAC's
// flash lines (jq-flash), as the built-in machine has it; the access layer's
// tests lay that flash out themselves where they need it.
std::string GigabitFamiliesTopology(bool nvm_flash = false);

} // namespace zkt::sim

#endif
