// Register behaviour of the older gigabit MAC families, owned by the gigabit
// model and switched on by topology settings: the software-driven MDIO pins
// of device control with their frame decoder, the PHY reset pin of the
// extended control register, the fibre/SerDes link with its partner, the
// EEPROM pins without a request/grant handshake, the firmware's
// configuration-done bits, and the MAC-to-PHY interconnect registers.
//
// Topology settings ("setting <key> <value>"):
//   mdio          mdic | pins               PHY through the MDI control register or the pins (default mdic)
//   media         copper | fiber | serdes   what the port's link is (default copper)
//   signal-pin    signal | loss             device control bit 19 set on signal or on loss (default signal)
//   partner       autoneg | forced | none   the fibre/SerDes link partner (default autoneg)
//   nvm-grant     hardware | none           EEPROM pins need the request/grant (default hardware)
//   config-done   on | off                  bits 18 and 19 of 0x1010 after a reset (default off)
//   interconnect  on | off                  the interconnect registers behind 0x0034 (default off)
//   control-alias on | off                  0x0004 takes device control's reset bit too (default off)
//   nvm-flash     on | writable | off       the NVM is the flash: EECD bits 15 and 16, the update bit 19
//                                           busy for a while after it is set (the model commits the NVM
//                                           into the MAC's flash), the write register idle; writable: the
//                                           flash is not write-protected for the host, EECD bit 25 (default off)
#ifndef ZKT_SIM_GBE_OLDMAC_H
#define ZKT_SIM_GBE_OLDMAC_H

#include <array>
#include <functional>
#include <mutex>
#include <string>

#include "sim/blocks/mdio_bitbang.h"
#include "sim/gigabit/gbe_serdes.h"

namespace zkt::sim {

class GbePhy;
class RegisterFile;
class VirtualClock;

class GbeOldMac {
public:
    enum class Media { Copper, Fiber, Serdes };
    static constexpr u32 kControlAlias = 0x00004;
    static constexpr u32 kInterconnect = 0x00034;
    static constexpr u32 kMngConfig = 0x01010;
    static constexpr u32 kConfigDoneBits = 0x000C0000u;

    explicit GbeOldMac(GbePhy &phy) : phy_(phy), mdio_(phy) {}

    // A setting of this feature set: *handled tells whether the key is ours.
    // The topology settings Configure takes.
    static constexpr const char *kSettings[] = {"mdio", "media", "signal-pin", "partner", "nvm-grant", "config-done", "interconnect", "control-alias", "nvm-flash"};
    bool Configure(const std::string &key, const std::string &value, bool *handled, std::string *error);
    // Installs the register hooks the settings ask for; device_reset is the
    // reset device control's bit 26 starts.
    void Attach(RegisterFile &bar, std::recursive_mutex &mutex, VirtualClock *clock,
                std::function<void()> device_reset);
    // After a device reset of the register file.
    void Reset();

    // Calls from the model's own hooks.
    void ControlWritten(u32 before, u32 after);
    void ExtendedControlWritten(u32 before, u32 after);
    u32 AdjustStatus(u32 status);
    bool EepromPinsFree() const { return !nvm_grant_; }
    u32 AdjustEecd(u32 value) const;
    // True when the write starts an update of the NVM into the flash.
    bool EecdWritten(u32 after);

    GbeMdioBitBang &mdio() { return mdio_; }
    GbeSerdes &serdes() { return serdes_; }
    Media media() const { return media_; }
    bool mdio_pins() const { return mdio_pins_; }
    void SetConfigDone(bool on);
    void SetNvmFlash(bool on) { nvm_flash_ = on; }
    bool nvm_flash() const { return nvm_flash_; }
    // A flash update that never ends.
    void SetFlashUpdateStuck(bool stuck) { flash_update_stuck_ = stuck; }
    u32 flash_updates() const { return flash_updates_; }
    u16 Interconnect(u32 reg) const { return interconnect_[reg & 31]; }
    void SetInterconnect(u32 reg, u16 value) { interconnect_[reg & 31] = value; }
    // PHY resets through the extended control register's pin.
    u32 phy_pin_resets() const { return phy_pin_resets_; }

private:
    u32 ReadControl(u32 stored);
    void WriteInterconnect(u32 after);

    GbePhy &phy_;
    GbeMdioBitBang mdio_;
    GbeSerdes serdes_;
    RegisterFile *bar_ = nullptr;
    bool mdio_pins_ = false;
    Media media_ = Media::Copper;
    bool nvm_grant_ = true;
    bool config_done_ = false;
    bool interconnect_on_ = false;
    bool control_alias_ = false;
    bool nvm_flash_ = false;
    bool nvm_flash_writable_ = false;
    bool flash_updating_ = false;
    bool flash_update_stuck_ = false;
    u32 flash_updates_ = 0;
    VirtualClock *clock_ = nullptr;
    std::recursive_mutex *mutex_ = nullptr;
    std::function<void()> device_reset_;
    std::array<u16, 32> interconnect_{};
    u32 phy_pin_resets_ = 0;
};

} // namespace zkt::sim

#endif
