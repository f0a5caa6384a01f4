// The 10-gigabit controller model (kind "dulme"). Its personality follows the
// device ID of the function (ZV58, ZV59, WQ70, WQ72, WQ72EM_x, WQ72EM_a, from
// the module's device data):
//   - BAR 0 is the register set (128 KiB; 256 KiB from WQ72 on; the topology
//     declares the BARs: the MSI-X BAR is resource 2 on ZV58, else 1), an I/O
//     BAR answers the address/data pair (address at +0, data at +4), and from
//     WQ70 on configuration dwords 38 and 39 are the CSR window, its register
//     0x10014 answering a write with the low two bits 2;
//   - CTRL (0x0): the device reset (bit 3) and the MAC reset (bit 26) clear
//     themselves after the reset time (5 us) and are counted; the master disable
//     (bit 2) clears STATUS bit 19 after the master-disable time (or never);
//   - STATUS (0x8) bits 3:2 are the LAN id (the PCI function number);
//   - configuration words 0xAA (transaction pending, bit 5), 0xB2 (link
//     status: speed 2, width 8), 0xC8 (completion time-out value) and the
//     MSI-X message control at 0x62 (ZV58) and 0x72 (later MACs, 63 vectors);
//   - register 0x5010 takes writes or keeps its value; the LED control 0x200,
//     the queue controls and the rest are storage; the security path's
//     status 0x8D04 bit 0 follows 0x8D00 bit 1; the statistics registers
//     clear on read;
//   - the receive-address pair RAR 0 (0x5400/0x5404) holds the MAC address;
//   - the firmware (dulme_firmware.h): the software semaphore register and
//     SW_FW_SYNC at the MAC type's offsets (with REGSMP from WQ70 on), and
//     the host-interface peer;
//   - EEC, its SPI EEPROM, the EEPROM read register and EEWR (dulme_nvm.h,
//     which lists the NVM settings); from WQ70 on the two registers reach the
//     shadow RAM of the flash bank, committed through EEC;
//   - the serial flash behind the flash access register 0x1001C from WQ70
//     on (dulme_flash.h);
//   - the MDIO master and its clause-45 PHY (dulme_phy.h, which lists the PHY
//     settings);
//   - the I2C control register and the module cage's bus (dulme_i2c.h, which
//     lists the module settings);
//   - AN control, LINKS and the link partner, the SDP pins (dulme_link.h,
//     which lists the link-partner settings);
//   - the core analog control register 0x14F00 (on ZV58 the Drovel analog
//     control 0x4800; sim/blocks/core_analog.h);
//   - from WQ72 on the firmware's shadow-RAM and receive-disable commands
//     (dulme_hostif_nvm.h), the image's checksum by the WQ72 rule;
//   - on WQ72EM_x the KestrolmDE platform: the Kestrolm block, the eye-height
//     monitors, function swap, MAC link status and versions
//     (sim/kestrolm/kestrolm_platform.h, which lists its settings);
//   - on WQ72EM_a the Marlowen platform: the SerDes of four PHY ports the
//     device's functions share, function swap and versions
//     (sim/marlowen/marlowen_platform.h);
//   - on WQ72EM_x and WQ72EM_a the side-band window to the internal PHY
//     blocks, on WQ72EM_a the firmware's command into it (dulme_side_band.h)
//     and the firmware's PHY token (dulme_phy_token.h); the blocks are the
//     port's Ravesk TESK space, whose link state machine's autonegotiation
//     restarts settle the link (sim/ravesk/ravesk_port.h); on
//     WQ72EM_x the OR4227 retimer and the port expander on the cage's bus,
//     there while the device ID is the SFP one (dulme_retimer.h); on WQ72EM_a the firmware's PHY activities
//     (dulme_fw_phy.h);
//   - from ZV59 on the IPsec security-association tables, marking the
//     received frames an association matches (dulme_ipsec.h);
//   - from ZV59 on the flow director: its table, commands and the steering
//     of received frames by the module's hashes (dulme_fdir.h);
//   - from ZV59 on the time-sync unit (sim/blocks/gbe_timesync.h) at
//     0x8C00-0x8C20 and 0x5188-0x51E8, PTP frames latching its stamps
//     (received ones when EtherType filter 0 asks for them);
//   - the wake-up status, interrupt mask and cause registers
//     (dulme_setups.h; the wake-up events of received frames, dulme_dma.h);
//   - from ZV59 on LinkSec's SecTAG and integrity value on the frames it
//     protects and checks (dulme_linksec.h);
//   - on the ZV59 its Wendrak SerDes: error counter, frequency offset and
//     the MSE engine (dulme_wendrak.h, which lists its settings);
//   - from ZV59 on the PF side of the VF mailboxes (dulme_mailbox.h);
//   - on ZV59 and WQ70 SR-IOV: the capability at 0x160, the VFs on the bus,
//     their counters and the PF peer answering them (dulme_sriov.h);
//   - on ZV59 and WQ70 a bypass controller on the SDP pins (dulme_bypass.h,
//     which lists its setting);
//   - the DMA engine of the rings, the offloads, loopback, cable and pcap
//     (dulme_dma.h, which lists its setting);
//   - the FIFO windows, descriptor caches and receive DMA memories
//     (dulme_memories.h);
//   - the extended interrupt causes (sim/blocks/extended_causes.h): EICR
//     0x800, EICS 0x808, EIAC 0x810, EIMS 0x880, EIMC 0x888, the pending bits
//     mirrored into 0x11068, each cause sent on the MSI-X vector of its bit
//     number (or as the MSI message while MSI is on); GPIE 0x898 and the
//     ZV58's vector allocation registers 0x900 + 4k are storage; the
//     setting "lost-interrupts <causes>" makes those causes' interrupts
//     never fire (the causes still reach EICR);
//   - on ZV58 the fan's fail signal on SDP pin 1 (dulme_fan.h, its setting);
//   - the copper PHYs' TDR engines measuring the cable (dulme_cable_tdr.h;
//     the cable's settings in sim/blocks/cable_tdr.h).
// The OS network driver "dulme" (sim/core/netdriver_host.h) serves the base
// driver's register requests, its busy answers included.
//
// Topology settings ("setting <key> <value>"):
//   revision       0 to 255: the revision ID the function reports (default: the topology's)
//   mac-address    xx:xx:xx:xx:xx:xx loaded into RAR 0          (default 02:5a:1e:2a:00:00)
//   memory-window  on | off: the register BAR answers            (default on; off reads all ones)
//   port-io        on | off: the I/O BAR's address/data pair      (default on)
//   config-window  on | off: the CSR window in configuration space (default on from WQ70)
//   led-log        a file: every write of the LED control 0x200 appended as a line
//                  "<virtual ns> <value in hex>"
//   ult            a 64-bit value: the factory ULT words (0x16004/0x16008 on ZV58,
//                  0x1603C/0x16040 on the later MACs; default 0)
//   nw-mng-if-sel  a 32-bit value: the firmware's interface selection 0x11178 (default 0;
//                  0x290020FB on the WQ72EM_a SFP board, whose OR4227/OR4223 retimer
//                  answers on MDIO as device 0 at the address in its bits 7:3, the
//                  retimer's registers shared by the board's functions)
//   fuse           a 32-bit value: the fuse register 0x11158 (bits 7:6 the silicon revision; default 0)
//   hostif-log     a file: every host-interface command the firmware takes, a line
//                  "<code in hex> <byte count>"
//   flash-mode     0 | 1 | 2 | 4: the flash programming mode the module reads (from WQ70 on):
//                  0 secured (flash reached through the firmware), 1 valid firmware,
//                  2 no flash, 4 firmware not valid (default: the registers as they are)
//
// Knobs (tests): the reset time and a reset bit that never clears, the
// master-disable time or a STATUS bit 19 that never clears, the transaction-
// pending bit, the completion time-out value, register 0x5010 read-only,
// the resets counted so far.
#ifndef ZKT_SIM_DULME_MODEL_H
#define ZKT_SIM_DULME_MODEL_H

#include <stdio.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/config_window.h"
#include "sim/blocks/core_analog.h"
#include "sim/blocks/extended_causes.h"
#include "sim/blocks/gbe_timesync.h"
#include "sim/core/device_model.h"
#include "sim/dulme/dulme_bypass.h"
#include "sim/dulme/dulme_wendrak.h"
#include "sim/dulme/dulme_mailbox.h"
#include "sim/dulme/dulme_sriov.h"
#include "sim/dulme/dulme_dma.h"
#include "sim/dulme/dulme_fan.h"
#include "sim/dulme/dulme_cable_tdr.h"
#include "sim/dulme/dulme_memories.h"
#include "sim/dulme/dulme_register_masks.h"
#include "sim/dulme/dulme_firmware.h"
#include "sim/dulme/dulme_hostif_nvm.h"
#include "sim/dulme/dulme_fw_phy.h"
#include "sim/dulme/dulme_ipsec.h"
#include "sim/dulme/dulme_fdir.h"
#include "sim/dulme/dulme_retimer.h"
#include "sim/tirhaven/tirhaven_pcie.h"
#include "sim/dulme/dulme_nvm.h"
#include "sim/dulme/dulme_flash.h"
#include "sim/dulme/dulme_flash_hostif.h"
#include "sim/dulme/dulme_flash_phy.h"
#include "sim/dulme/dulme_i2c.h"
#include "sim/dulme/dulme_link.h"
#include "sim/dulme/dulme_phy.h"
#include "sim/dulme/dulme_phy_token.h"
#include "sim/dulme/dulme_side_band.h"
#include "sim/ravesk/ravesk_port.h"
#include "sim/kestrolm/kestrolm_platform.h"
#include "sim/marlowen/marlowen_platform.h"

namespace zkt::sim {

class DulmeModel : public RegisterFileModel {
public:
    static constexpr const char *kKind = "dulme";
    static constexpr const char *kOwnSettings[] = {"revision", "mac-address", "memory-window", "port-io",
                                                   "config-window", "ult", "led-log", "nw-mng-if-sel", "fuse",
                                                   "hostif-log", "flash-mode", "flash-jedec", "lost-interrupts"};
    enum class Personality { Zv58, Zv59, Wq70, Wq72, Wq72EmX, Wq72EmA };

    static constexpr u32 kCtrl = 0x0, kStatus = 0x8, kCtrlDeviceReset = 0x8, kCtrlMacReset = 0x04000000,
                         kCtrlMasterDisable = 0x4, kStatusMasterEnable = 0x80000, kSmbiTest = 0x5010,
                         kGenConfig = 0x10014, kRal0 = 0x5400, kRah0 = 0x5404, kSecRxCtrl = 0x8D00,
                         kSecRxStat = 0x8D04, kMngIfSel = 0x11178, kFuse = 0x11158, kRxQueueBlocked = 0x2FB0,
                         kTxQueueBlocked = 0x8130, kEmXFwsm = 0x10148, kEmXFirmwareResetCount = 0x15F40;

    ~DulmeModel() override;
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    bool ConfigRead(u32 offset, unsigned width, u32 *value) override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;

    Personality personality() const { return personality_; }
    bool embedded_a() const { return personality_ == Personality::Wq72EmA; }
    RegisterFile &registers() { return *Bar(0); }
    u32 register_space() const;

    // Knobs.
    void SetResetTimeNs(u64 nanoseconds) { reset_ns_ = nanoseconds; }
    void SetResetStuck(bool stuck) { reset_stuck_ = stuck; }
    // 0: STATUS bit 19 clears at once; ~0ull: never.
    void SetMasterDisableTimeNs(u64 nanoseconds) { master_disable_ns_ = nanoseconds; }
    void SetTransactionPending(bool pending) { transaction_pending_ = pending; }
    // PCIe device control 2 (configuration word 0xC8): its bits 3:0 are the
    // completion time-out value; the driver's writes are kept whole.
    void SetCompletionTimeout(u32 value) { device_control2_ = (u16)((device_control2_ & ~0xFu) | (value & 0xF)); }
    void SetDeviceControl2(u16 value) { device_control2_ = value; }
    u16 DeviceControl2() const { return device_control2_; }
    void SetSmbiWritable(bool writable) { smbi_writable_ = writable; }
    DulmeFirmware &firmware() { return firmware_; }
    DulmeNvm &nvm() { return nvm_; }
    DulmeFlash &flash() { return flash_; }
    DulmeFlashHostif &flash_hostif() { return flash_hostif_; }
    DulmeFlashPhy &flash_phy() { return flash_phy_; }
    DulmePhy &phy() { return phy_; }
    CableTdr &cable_tdr() { return cable_tdr_.cable(); }
    DulmeI2c &i2c() { return i2c_; }
    DulmeLink &link() { return link_; }
    CoreAnalog &analog() { return analog_; }
    // The WQ72's PCIe windows (sim/tirhaven/).
    TirhavenPcie &pcie() { return pcie_; }
    DulmeBypass &bypass() { return bypass_; }
    DulmeMailbox &mailbox() { return mailbox_; }
    DulmeSriov &sriov() { return sriov_; }
    DulmeSideBand &side_band() { return side_band_; }
    DulmePhyToken &phy_token() { return phy_token_; }
    RaveskPort &ravesk() { return ravesk_; }
    // The TESK space the side band reaches: on WQ72EM_a the Marlowen
    // platform's shared one, else the port's own.
    RaveskTeskModel &serdes_space() { return embedded_a() ? marlowen_.space() : ravesk_.space(); }
    const RaveskTeskModel &serdes_space() const { return embedded_a() ? marlowen_.space() : ravesk_.space(); }
    RaveskAnRestart &internal_phy() { return ravesk_.link(); }
    // WQ72EM_x: the KestrolmDE platform (sim/kestrolm/kestrolm_platform.h).
    KestrolmPlatform &kestrolm() { return kestrolm_; }
    // WQ72EM_a: the Marlowen platform (sim/marlowen/marlowen_platform.h).
    MarlowenPlatform &marlowen() { return marlowen_; }
    DulmeFwPhy &fw_phy() { return fw_phy_; }
    DulmeIpsec &ipsec() { return ipsec_; }
    DulmeFdir &fdir() { return fdir_; }
    DulmeHostifNvm &hostif_nvm() { return hostif_nvm_; }
    DulmeRetimer &retimer() { return board_->retimer; }
    DulmePortExpander &expander() { return board_->expander; }
    DulmeDma &dma() { return dma_; }
    DulmeMemories &memories() { return memories_; }
    ExtendedCauses &interrupt_causes() { return interrupt_causes_; }
    DulmeFan &fan() { return fan_; }
    // Every write of the LED control register 0x200: (virtual ns, value).
    std::vector<std::pair<u64, u32>> led_writes();
    u32 device_resets() const { return device_resets_; }
    u32 mac_resets() const { return mac_resets_; }
    u32 master_disables() const { return master_disables_; }

private:
    void InstallRegisters();
    // The WQ72em_x's registers after the NVM auto-load (power-on and resets).
    void LoadNvmAutoload();
    void ApplyFlashMode();
    void InstallUlt();
    void InstallStraps();
    void InstallMdioRetimer();
    static constexpr u32 kMdioRetimerStrap = 0x290020FB;
    // Whether sent frames come back: PHY or transceiver loopback.
    bool LoopsBack() const;
    // A frame sent or received reaches the time-sync latches.
    void TimeStamp(bool sent, const Frame &frame);
    void OnControl(u32 after);
    bool ParseSwitch(const std::string &value, bool *flag, std::string *error, const std::string &key);
    u32 ConfigWord(u32 offset) const; // 0xFFFFFFFF: not the model's
    // The adapter the function belongs to: its PCI segment, bus and device.
    std::string AdapterKey() const;

    std::recursive_mutex mutex_;
    Personality personality_ = Personality::Zv59;
    int io_bar_ = -1;
    int revision_ = -1;
    int flash_mode_ = -1; // the flash-mode setting; -1 none
    u8 mac_[6] = {0x02, 0x5a, 0x1e, 0x2a, 0x00, 0x00};
    bool memory_window_ = true;
    bool port_io_ = true;
    bool config_window_ = true;
    u32 io_address_ = 0;
    ConfigRegisterWindow window_{
        0x20000u, [this](u32 reg) { return registers().Read32(reg); },
        [this](u32 reg, u32 value) { registers().Write32(reg, value); }};
    u64 reset_ns_ = 5000; // 5 us
    bool reset_stuck_ = false;
    u64 master_disable_ns_ = 0;
    bool transaction_pending_ = false;
    u16 device_control2_ = 0;
    bool smbi_writable_ = true;
    u32 device_resets_ = 0;
    u32 mac_resets_ = 0;
    u32 master_disables_ = 0;
    DulmeFirmware firmware_;
    DulmeNvm nvm_;
    DulmeFlash flash_;
    DulmeFlashHostif flash_hostif_;
    DulmeFlashPhy flash_phy_;
    DulmePhy phy_;
    DulmeI2c i2c_;
    DulmeLink link_;
    CoreAnalog analog_;
    TirhavenPcie pcie_;
    DulmeBypass bypass_;
    DulmeWendrak wendrak_;
    DulmeMailbox mailbox_;
    DulmeSriov sriov_;
    DulmeSideBand side_band_;
    DulmePhyToken phy_token_;
    DulmeHostifNvm hostif_nvm_;
    RaveskPort ravesk_;
    KestrolmPlatform kestrolm_;
    DulmePlatformSettings platform_;
    MarlowenPlatform marlowen_;
    u32 lan_ = 0;
    DulmeFwPhy fw_phy_;
    DulmeIpsec ipsec_;
    DulmeFdir fdir_;
    GbeTimesync timesync_;
    std::shared_ptr<DulmeRetimerBoard> board_ = std::make_shared<DulmeRetimerBoard>();
    // The board's retimer and expander as this function's I2C bus sees them.
    std::unique_ptr<GatedI2cSlave> board_parts_[2];
    DulmeDma dma_;
    DulmeMemories memories_;
    ExtendedCauses interrupt_causes_;
    DulmeFan fan_;
    DulmeCableTdr cable_tdr_;
    DulmeRegisterMasks masks_;
    u64 ult_ = 0;
    u32 mng_if_sel_ = 0, fuse_ = 0;
    bool mng_if_sel_set_ = false;
    std::vector<std::pair<u64, u32>> led_writes_;
    FILE *led_log_ = nullptr;
    FILE *hostif_log_ = nullptr;
};

// The 10-gigabit functions of the built-in machine (topology text); linked,
// as the built-in machine has them: each port's link partner a switch port
// with the link up from the start, the WQ70's PHY with its connection walk.
std::string DulmeDefaultTopology(bool linked = false);

} // namespace zkt::sim

#endif
