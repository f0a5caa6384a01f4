// The gigabit controller model: the generic register file of BAR 0 with the
// gigabit registers' behaviour added through its hooks. Device control and
// status (reset, function number, link from the PHY, bus-master quiescing),
// the EEPROM control pins in front of an SPI or Microwire EEPROM with the
// hardware grant, the EEPROM read and write registers and the auto-read after
// reset, the MDI control register with a clause-22 PHY (at the PHY address
// MDICNFG names, 0x0E04 bits 25:21, when it names one), receive-address,
// multicast and VLAN tables, clear-on-read statistics, the software and
// software/firmware semaphores, the chipset software flag, the firmware mode
// register and a manageability firmware peer on the host interface (command
// block, DHCP information, cookie, firmware load, flex window).
//
// Topology settings ("setting <key> <value>"):
//   nvm            spi8 | spi16 | microwire6 | microwire8   (default spi16)
//   (and the OTP and image-file settings of sim/gigabit/gbe_otp.h)
//   (and the older families' settings of sim/gigabit/gbe_oldmac.h)
//   (and the data path's settings of sim/gigabit/gbe_dma_rings.h: cable, pcap, drop-frame, drop-every,
//    corrupt-frame, foreign-frame, crc-error-frame)
//   (and the MAC flash's settings of sim/gigabit/gbe_flash.h: mac-flash-...)
//   (and the JQ84 mPHY's setting of sim/gigabit/gbe_mphy.h: mphy)
//   (and the RVM firmware's settings of sim/gigabit/gbe_rvm.h: rvm, rvm-fault)
//   (and the PHY's settings of sim/gigabit/gbe_phy.h: autoneg-ms, link-flops)
//   (and the register layout's setting of sim/gigabit/gbe_register_layout.h: register-stuck-bit)
//   (and the faults of sim/gigabit/gbe_faults.h: fifo-stuck-bit, fifo-misread-once,
//    ics-ignores, msi-data-xor, config-write-ignore)
//   mac-address    aa:bb:cc:dd:ee:ff                        (default 02:5a:1e:00:10:00)
//   pba            the part-number text kept in the EEPROM (default G12345-001)
//   phy-address    MDIO address of the PHY                  (default 1)
//   phy-id         32-bit PHY identifier
//   link           down | 10-half | 10-full | 100-half | 100-full | 1000-full (default 1000-full)
//   firmware       none | present                           (default present)
//   firmware-mode  firmware mode of the firmware mode register, 0 to 7 (default 2, pass-through)
//   flash          yes | no: an external flash is fitted    (default no)
//   memory-window  on | off: the register BAR answers       (default on; off reads all ones)
//   port-io        on | off: the I/O BAR's address/data pair (default on)
//   config-window  on | off: registers through configuration dwords 38 and 39 (default on)
//
// Registers are also reached through the I/O BAR (offset 0 takes the register
// offset, offset 4 reads or writes it) and through configuration dwords 38
// (offset with bit 31 set to enable) and 39 (the data).
#ifndef ZKT_SIM_GBE_MODEL_H
#define ZKT_SIM_GBE_MODEL_H

#include <mutex>
#include <string>
#include <vector>

#include "sim/core/device_model.h"
#include "sim/gigabit/gbe_dma_rings.h"
#include "sim/blocks/gbe_eeprom.h"
#include "sim/gigabit/gbe_extended_causes.h"
#include "sim/gigabit/gbe_faults.h"
#include "sim/gigabit/gbe_flash.h"
#include "sim/gigabit/gbe_mphy.h"
#include "sim/gigabit/gbe_oldmac.h"
#include "sim/gigabit/gbe_otp.h"
#include "sim/gigabit/gbe_phy.h"
#include "sim/gigabit/gbe_power.h"
#include "sim/gigabit/gbe_circuit_breaker.h"
#include "sim/gigabit/gbe_register_layout.h"
#include "sim/gigabit/gbe_security_offloads.h"
#include "sim/gigabit/gbe_rvm.h"
#include "sim/gigabit/gbe_zv14_ivar.h"

namespace zkt::sim {

class GigabitModel : public RegisterFileModel {
public:
    static constexpr const char *kKind = "gigabit";
    // The EEPROM control bits the host drives (SK, CS, DI and the request),
    // and where the later MACs' size field lies.
    static constexpr u32 kEecdHostBits = 0x1u | 0x2u | 0x4u | 0x40u;
    static constexpr u32 kEecdSizeShift = 11;
    // Host-interface command answers (byte 2 of a command block).
    static constexpr u8 kCommandOk = 0x01;
    static constexpr u8 kCommandBadChecksum = 0x80;
    static constexpr u8 kCommandUnknown = 0x81;
    static constexpr u8 kCommandReadVersion = 0x01; // answers the firmware version in bytes 4-7
    static constexpr u32 kFirmwareVersion = 0x00030102;
    // Device control bit 24: the Yorskman PHY's power-down line.
    static constexpr u32 kCtrlPhyPowerDown = 0x01000000u;

    GigabitModel();

    std::string Kind() const override { return kKind; }
    // The topology settings of this kind itself.
    static constexpr const char *kOwnSettings[] = {"nvm", "mac-address", "pba", "phy-address", "phy-id", "link", "firmware", "firmware-mode", "memory-window", "port-io", "config-window", "flash", "lost-interrupts"};
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    void Reset() override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    bool ConfigRead(u32 offset, unsigned width, u32 *value) override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;

    GbeEeprom &eeprom() { return eeprom_; }
    // The address of the mac-address setting (the default NVM's).
    const u8 *mac_address() const { return mac_; }
    GbeOtp &otp() { return otp_; }
    GbePhy &phy() { return phy_; }
    RegisterFile &registers() { return *Bar(0); }
    GbeOldMac &oldmac() { return oldmac_; }
    GbeDmaEngine &dma() { return dma_; }
    GbePowerUnit &power() { return power_; }
    GbeCircuitBreaker &circuit_breaker() { return circuit_breaker_; }
    GbeOffloadUnits &offloads() { return offloads_; }
    GbeFlash &mac_flash() { return mac_flash_; }
    GbeMphy &mphy() { return mphy_; }
    GbeRvm &rvm() { return rvm_; }
    GbeFaults &faults() { return faults_; }
    GbeRegisterLayout &layout() { return layout_; }
    GbeExtendedCauses &extended_causes() { return extended_causes_; }

    // The default EEPROM content for a MAC address and part-number text, with
    // its checksum word set so that words 0x00-0x3F add up to 0xBABA.
    static std::vector<u16> DefaultImage(unsigned words, const u8 mac[6], const std::string &pba);
    // Sets word 0x3F of an image so the checksum holds.
    static void FixChecksum(std::vector<u16> &image);
    // Word 0x12's size field of an older SPI part, as its driver keeps it
    // (the checksum fixed after).
    void SetSpiSizeWord(std::vector<u16> &image) const;
    // The same for the port's EEPROM as it stands (after a test changed words).
    void FixNvmChecksum();

    // Device reset as the control register's reset bit does it.
    void DeviceReset();
    // Adds to a statistics counter (it clears when read).
    void Count(u32 offset, u32 amount = 1);

    // Knobs for the behaviours a test wants to see fail.
    enum class FirmwareAnswer { Normal, NoStatus, Silent };
    void SetFirmwarePresent(bool present);
    void SetFirmwareMode(u32 mode);
    void SetFirmwareAnswer(FirmwareAnswer answer) { firmware_answer_ = answer; }
    void SetFirmwareAnswerDelayNs(u64 nanoseconds) { firmware_delay_ns_ = nanoseconds; }
    void SetCookieStatus(u8 status);
    void SetCookieSignature(u32 signature);
    void SetFirmwareLoadable(bool loadable); // host-interface memory base enable, firmware reset works
    void SetNvmGrantWithheld(bool withheld) { grant_withheld_ = withheld; }
    void SetEerdStuck(bool stuck) { eerd_stuck_ = stuck; }
    void SetSmbiHeldElsewhere(bool held) { smbi_held_elsewhere_ = held; }
    void SetFirmwareHoldsSwesmbi(bool holds) { firmware_holds_swesmbi_ = holds; }
    void SetFirmwareSyncBits(u16 bits) { firmware_sync_bits_ = bits; }
    enum class SoftwareFlag { Free, HeldByFirmware, Refused };
    void SetSoftwareFlag(SoftwareFlag flag) { software_flag_ = flag; }
    void SetMasterRequestsStuck(bool stuck) { master_stuck_ = stuck; }
    void SetFlexBusy(bool busy) { flex_busy_ = busy; }
    // The register paths: a BAR that does not answer reads all ones.
    void SetMemoryWindow(bool on) { memory_window_ = on; }
    void SetPortIo(bool on) { port_io_ = on; }
    void SetConfigWindow(bool on) { config_window_ = on; }
    // Configuration dwords of the register window.
    static constexpr u32 kConfigAddressOffset = 0x98;
    static constexpr u32 kConfigDataOffset = 0x9C;
    static constexpr u32 kConfigEnable = 0x80000000u;

    // What the firmware peer saw.
    struct Command {
        std::vector<u8> bytes; // as written, before the answer
        u8 answer = 0;
    };
    const std::vector<Command> &commands() const { return commands_; }
    const std::vector<u8> &dhcp_payload() const { return dhcp_payload_; }
    bool dhcp_checksum_ok() const { return dhcp_checksum_ok_; }
    const std::vector<u32> &loaded_firmware() const { return loaded_firmware_; }
    const std::vector<u32> &page_selects() const { return page_selects_; }
    bool firmware_started() const { return firmware_started_; }

protected:
    // The packet buffer's size in KB: the packet-buffer register's transmit
    // share (bits 16-31) is what the receive share written leaves of it.
    u32 packet_buffer_kb_ = 64;
    // The packet-buffer register's value for a receive share.
    static u32 PacketBufferSplit(u32 receive_kb, u32 total_kb);
    // A link drop armed on the function's faults (its one port, 0) holds
    // the link down whatever the PHY resolved (the personalities' PCS too).
    bool LinkHeldDown();

private:
    void InstallHooks();
    void AutoRead();
    u32 ReadStatus();
    u32 ReadEecd(u32 stored);
    bool NvmChecksumHolds() const;
    bool SizeFieldInEecd() const;
    void WriteEecd(u32 after);
    void WriteEerd(u32 after);
    void WriteEewr(u32 after);
    void WriteMdic(u32 after);
    void WriteHicr(u32 before, u32 after);
    void WriteFirmwareState();
    void WriteCookie();
    void RunCommand();
    void StartFirmwareLoad();
    u8 HostByte(u32 index);
    void SetHostByte(u32 index, u8 value);

    std::recursive_mutex mutex_;
    GbeEeprom eeprom_;
    GbeOtp otp_;
    GbePhy phy_;
    u8 mac_[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
    std::string pba_ = "G12345-001";
    bool flash_present_ = false;

    bool firmware_present_ = true;
    u32 firmware_mode_ = 2;
    bool firmware_loadable_ = false;
    FirmwareAnswer firmware_answer_ = FirmwareAnswer::Normal;
    u64 firmware_delay_ns_ = 2000000;
    u8 cookie_status_ = 0x01;
    u32 cookie_signature_ = 0x4D56524B;

    bool grant_withheld_ = false;
    bool eerd_stuck_ = false;
    bool smbi_held_elsewhere_ = false;
    bool firmware_holds_swesmbi_ = false;
    u16 firmware_sync_bits_ = 0;
    SoftwareFlag software_flag_ = SoftwareFlag::Free;
    bool master_stuck_ = false;
    bool flex_busy_ = false;
    bool auto_read_done_ = true;

    // Register paths.
    bool memory_window_ = true;
    bool port_io_ = true;
    bool config_window_ = true;
    int io_bar_ = -1;
    // The MAC reaches its packet buffer through the direct window on BAR 0
    // (the MAC codes up to 60, and 63), whatever registers the later MACs
    // keep at those offsets.
    bool direct_fifo_window_ = false;
    bool InDirectFifoWindow(int bar, u64 offset, unsigned width) const;
    u32 io_address_ = 0;
    u32 config_address_ = 0;

    // Firmware load.
    bool loading_ = false;
    u32 load_page_ = 0;
    std::vector<u32> loaded_firmware_;
    std::vector<u32> page_selects_;
    bool firmware_started_ = false;

    std::vector<Command> commands_;
    std::vector<u8> dhcp_payload_;
    bool dhcp_checksum_ok_ = false;

    GbeOldMac oldmac_{phy_}; // the older families' pins, SerDes and interconnect
    GbeDmaEngine dma_;        // rings, packets, statistics and the FIFO windows
    GbePowerUnit power_;      // LED, wake-up, EEE and ECC registers
    GbeCircuitBreaker circuit_breaker_; // the manageability filters (integrated LANs, ZV15)
    GbeFaults faults_;        // interrupt causes and the faults a test asks for
    GbeRegisterLayout layout_; // plain registers' kept bits and reset values by MAC type
    GbeExtendedCauses extended_causes_; // EICS/EIMS/EICR and their MSI-X messages
    GbeOffloadUnits offloads_; // SA tables, receive classification, the time-sync unit
    GbeZv14Ivar zv14_ivar_;   // the ZV14's IVAR routing
    GbeRvm rvm_;              // the RVM firmware (settings rvm, rvm-fault)
    GbeMphy mphy_;            // the JQ84's mPHY (setting mphy)
    GbeFlash mac_flash_;      // the flash behind the MAC's flash registers and windows
};

// The gigabit ports of the built-in machines, from the given function of slot 1 on (topology text).
std::string GigabitDefaultTopology(int first_port);
// One such port (a ZV15 on copper without a flash) at a location, its
// "function" line with the comment when one is given (topology text).
std::string GigabitPortFunction(const std::string &location, const std::string &comment, int interrupt_pin,
                                const std::string &mac_address);

} // namespace zkt::sim

#endif
