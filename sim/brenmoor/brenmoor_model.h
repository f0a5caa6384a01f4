// The 40-gigabit controller model (kind "brenmoor"): BAR 0 of 4 MiB as a
// register file with the registers the shared code reads (reset state,
// firmware readiness, PF reset, port and function, allocations, NVM status,
// the shadow-RAM control and data pair, the microsecond timer, the port
// configuration and the MFP registers) and the firmware peer behind the
// admin-queue register sets of the PF, the tools queue and the VF, each on
// the shared descriptor-queue engine.
//
// Topology settings ("setting <key> <value>"):
//   mac-generation    1 | 2                               (default 2)
//   firmware-version  major.minor                         (default 6.1)
//   api-version       major.minor                         (default 1.9)
//   firmware-build    32-bit number                       (default 0x1F2A3)
//   port              0 to 3                              (default 0)
//   pf                0 to 15                             (default 0)
//   nvm-image         a file of little-endian NVM words   (default: generated)
//   sr-size-code      0 to 7: shadow RAM of 512 << code words (default 2)
//   nvm-blank         yes | no: no valid NVM              (default no)
//   nvm-flat          yes | no: the NVM's control word marks a flat image
//                     (bit 12; default no: structured)
//   transition-firmware yes | no: the firmware answers the NVM progress
//                     command 0x0706, as the transition firmware does (default yes)
//   update-start-refused yes | no: the start of an update flow (0x0706 with
//                     byte 16 set) answers access denied, 10 (default no)
//   capability        dev|func|both:id:number:logical:physical[:major]
//                     (repeatable; the element's major revision, default 1)
//   link-phy-type     0 to 255: the link's PHY type      (default 0x19, 40GBASE-SR4)
//   link-speed        0 to 255: the link's speed code    (default 0x10)
//   link-up           yes | no                           (default yes)
//   phy-types         the 40-bit PHY-type set            (default 0x2000000)
//   eee-capability    16-bit EEE capability (current and initial; default 0)
//   ext-phy           none | clause45 | clause22 | osml | qlln | qsm |
//                     halvik | ldrv | baset1 | baset2 | orrimo | nerida: the
//                     external PHY (brenmoor_mdio.h); osml, qlln and qsm
//                     mount a simulated Quillon PHY, ldrv the LDRV PHY,
//                     halvik the Halvik PHY (sim/halvik/halvik_phy.h); orrimo answers PHY select
//                     3 of the firmware (identity 0.019F); a nerida PHY marks
//                     its device in the MDIO select register (default none)
//   link-up-delay     milliseconds from a set-PHY-config to the link coming up
//                     at the speed it resolves to (brenmoor_port.h; default
//                     0: the link model is off)
//   halvik-mailbox    ready | never-ready: the Halvik PHY's firmware mailbox
//                     (after ext-phy halvik; default ready)
//   phy-address       0 to 31: the external PHY's address (default 1)
//   mdio-interface    0 to 3: the MDIO interface it is on (default 0)
//   i2c-trace, i2c-ack the hand-driven two-wire bus of 0x881B8 (brenmoor_i2c.h)
//   i2c-port-trace     the lines of I2C port 0 (brenmoor_i2c_ports.h)
//   vantri-phy         an external Vantri PHY on the I2C line buses (brenmoor_vantri.h)
//   tdr-pairs, tdr-finish the cable as the BASE-T or Nerida PHY's TDR sees it (sim/blocks/copper_phy_tdr.h)
//   config-window     yes | no: registers through configuration dwords 38
//                     and 39 (default yes)
//   read-only-word    a flash word the firmware keeps (repeatable)
//   flash-size        128K | 2M | 4M | 8M: the flash part (default 128K);
//                     its ID in register 0xB6104, bytes swapped
//   fw-debug-mode     yes | no: the firmware's debug mode (register 0x78E8C
//                     bit 0; default no)
//   flash-bar         the flash BAR configuration register 0xBE484 (default
//                     0: the flash not exposed). With bit 3 set BAR 0 shows
//                     the flash in a window of 0x10000 << bits 8-6 bytes,
//                     from 8 MiB when bits 8-6 are all set or bits 5-4 hold
//                     2, else from 4 MiB; the window follows the register
//                     when the host rewrites it. BAR 0 must reach that far.
//   queue-owner       none | main | tools: a second agent (a base driver)
//                     holds that admin queue: its ring base and length with
//                     the enable bit are in the set's registers (default none)
//   pcap              a file: every frame the port sends (pcap)
//   iwarp-engine, iwarp-log, iwarp-pe-enable, iwarp-refuse-op, iwarp-lose-sends
//                     the iWARP protocol engine peer (brenmoor_iwarp.h)
//   admin-log         a file: one line per admin command the firmware
//                     answers ("<set> <opcode> <return code>", hexadecimal)
//                     and "pf-reset" per PF reset, "<set> phy-debug <flags>"
//                     after each set-PHY-debug command, "hmc-sd <index>
//                     valid|invalid" per segment descriptor (default none)
//
// Its OS network driver passes admin commands to the same firmware (logged
// on the PF register set's engine); the events they raise wait for the
// driver's answer requests.
//
// The flash access register 0xB6108 grants the host's request (bit 4) with
// bit 5 only in blank or debug mode; while granted its bits 0-2 drive the
// clock, chip select (active low) and data lines of the fitted part, an SPI
// chip answering with its JEDEC ID, and bit 3 reads the part's data out
// (brenmoor_nvm_serial.h); its bulk erase (bit 31) and sector
// erase (bit 29, the sector from bit 18 up, written as a fresh value) keep
// the busy bit 30 for their virtual times. The byte-write registers
// 0xB6120/0xB6124 program one byte (command 5 from bit 24, offset in bits
// 0-23; ready and done in bit 31). The SPI controller of the second MAC
// generation (0xB7020-0xB7300) reads (0x11000), writes (0x21000) and erases
// a sector (0x41000) at the address register for the length register's
// bytes, its data through the two dword FIFOs (a read past the part ends
// with the error bit); a knob fails the next
// commands with the error bit 31 of its status register. Programming only
// clears bits, as on the chip; in blank mode the flash window programs the
// bytes written to it.
//
// Knobs (tests): the firmware's knobs (sim/brenmoor/brenmoor_firmware.h), a
// global reset running for a given virtual time, a PF reset that starts a
// global reset, PF resets that never finish, the firmware-ready register's
// value, a shadow-RAM control register that never finishes, the answer delay.
#ifndef ZKT_SIM_BRENMOOR_MODEL_H
#define ZKT_SIM_BRENMOOR_MODEL_H

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/blocks/config_window.h"
#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/software_interrupt.h"
#include "sim/blocks/stuck_bits.h"
#include "sim/brenmoor/brenmoor_firmware.h"
#include "sim/brenmoor/brenmoor_datapath.h"
#include "sim/brenmoor/brenmoor_hmc.h"
#include "sim/brenmoor/brenmoor_i2c.h"
#include "sim/brenmoor/brenmoor_i2c_ports.h"
#include "sim/brenmoor/brenmoor_iwarp.h"
#include "sim/brenmoor/brenmoor_loopback_plug.h"
#include "sim/brenmoor/brenmoor_vantri.h"
#include "sim/blocks/copper_phy_tdr.h"
#include "sim/brenmoor/brenmoor_queues.h"
#include "sim/brenmoor/brenmoor_timesync.h"
#include "sim/brenmoor/brenmoor_vf.h"
#include "sim/brenmoor/brenmoor_wake_led.h"
#include "sim/brenmoor/brenmoor_mdio.h"
#include "sim/brenmoor/brenmoor_nvm_serial.h"
#include "sim/brenmoor/brenmoor_windows.h"
#include "sim/core/device_model.h"
#include "sim/core/netdriver_host.h"
#include "sim/drummet/drummet_platform.h"

namespace zkt::sim {

class BrenmoorModel : public RegisterFileModel, public DriverCommandPeer {
public:
    static constexpr const char *kKind = "brenmoor";
    static constexpr const char *kOwnSettings[] = {"mac-generation", "firmware-version", "api-version",
                                                   "firmware-build", "port", "pf", "nvm-image", "sr-size-code",
                                                   "nvm-blank", "capability", "link-phy-type", "link-speed",
                                                   "link-up", "phy-types", "eee-capability", "ext-phy", "link-up-delay",
                                                   "phy-address", "mdio-interface", "config-window",
                                                   "admin-log", "queue-owner", "pcap", "cable",
                                                   "read-only-word", "flash-size", "flash-bar", "fw-debug-mode",
                                                   "lcb-busy-reads", "flow-control-refusals", "tesk-read-back",
                                                   "nvm-flat", "transition-firmware", "update-start-refused", "lose-frame",
                                                   "crc-error-frame", "misroute-frame", "foreign-frame",
                                                   "damage-frame", "stuck-bit", "checksum-insertion", "fifo-backpressure",
                                                   "autoload-differ", "echo-cookie", "shadow-ram-commit",
                                                   "interrupt-cause-read-clears", "interrupt-silent", "halvik-mailbox",
                                                   "iwarp-engine", "iwarp-log", "iwarp-pe-enable",
                                                   "iwarp-refuse-op", "iwarp-lose-sends"};
    // Registers.
    static constexpr u32 kRstat = 0xB8188, kRstctl = 0xB8180, kRtrig = 0xB8190, kUld = 0xB6008,
                         kPfReset = 0x92400, kPortNum = 0x1C0480, kFuncRid = 0x9C000, kCapSup = 0xBE4A8,
                         kCnf2 = 0xBE494, kQalloc = 0x1C0400, kVfAlloc = 0x1C0500, kGens = 0xB6100,
                         kFla = 0xB6108, kSrctl = 0xB6110, kSrdata = 0xB6114, kTimer = 0x881BC,
                         kPortConfig = 0xB8120, kPfCount = 0x1C0AB4, kMfp = 0xBE4C0, kFdSize = 0xC20D0,
                         kFlashId = 0xB6104, kFlashBar = 0xBE484, kFlashWriteCommand = 0xB6120,
                         kFlashWriteData = 0xB6124, kFwDebugMode = 0x78E8C, kSpiStart = 0xB7020,
                         kSpiStatus = 0xB7024, kSpiCommand = 0xB70F4, kSpiAddress = 0xB70F8,
                         kSpiLength = 0xB70FC, kSpiWriteData = 0xB7100, kSpiReadData = 0xB7300;
    static constexpr u32 kUldReady = 0x18;
    // The ring base a second agent programs into the queue it holds.
    static constexpr u32 kForeignRingBase = 0x7E000000u;

    BrenmoorModel();
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    bool FailsAccess(int bar, u64 offset, bool write) override { return bar == 0 && !write && windows_.FailsRead(offset); }
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    bool ConfigRead(u32 offset, unsigned width, u32 *value) override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;
    // BAR 0 beyond the registers: the flash window.
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    // DriverCommandPeer
    bool DriverCommand(std::vector<u8> &command) override;
    bool DriverEvent(u16 opcode, std::vector<u8> *event) override;
    int DriverNvm(u32 module, u32 offset, u8 *data, u32 length, bool write, bool erase, bool checksum) override
    {
        return firmware_.DriverNvm((u8)module, offset, data, length, write, erase, checksum);
    }

    BrenmoorFirmware &firmware() { return firmware_; }
    BrenmoorMdio &mdio() { return mdio_; }
    BrenmoorI2c &i2c() { return i2c_; }
    BrenmoorI2cPorts &i2c_ports() { return i2c_ports_; }
    // The Drummet chipset personality (sim/drummet/drummet_platform.h).
    DrummetPlatform &drummet() { return drummet_; }
    BrenmoorVantri &vantri() { return vantri_; }
    CableTdr &cable_tdr() { return cable_tdr_.cable(); }
    BrenmoorHmc &hmc() { return hmc_; }
    BrenmoorQueues &lan_queues() { return lan_queues_; }
    BrenmoorDatapath &datapath() { return datapath_; }
    // The iWARP protocol engine peer (brenmoor_iwarp.h).
    BrenmoorIwarp &iwarp() { return iwarp_; }
    BrenmoorWindows &windows() { return windows_; }
    static constexpr u32 kMdioSelect = 0x881C0, kGpioStatus = 0x8817C, kGpioSet = 0x88184, kLinkStatus = 0x1E2420;
    static constexpr u32 kPcsLinkUp = 1u << 27, kLanePcsMode = 0x8C8;
    // Driving writes of the GPIO set register (bit 6 set), in order; each
    // moves the pin's level in the GPIO status register.
    std::vector<u32> gpio_writes;
    BrenmoorVfQueues &vf_queues() { return vf_queues_; }
    BrenmoorTimesync &timesync() { return timesync_; }
    BrenmoorWakeLeds &wake_leds() { return wake_leds_; }
    // The flash part behind the serial bit interface.
    SpiFlashChip &serial_chip() { return serial_flash_.chip(); }
    DescriptorQueueEngine &queue(int which) { return engines_[which]; }
    RegisterFile &registers() { return *Bar(0); }
    u32 sr_words() const { return 512u << sr_size_code_; }

    // Whether the port loops its frames back, by any loopback mode
    // (brenmoor_loopback.cpp).
    bool LoopedBack();
    // The speed the port runs at, as a firmware speed bit: what its PHY
    // configuration resolves to, else the link's (brenmoor_loopback.cpp).
    u8 PortSpeedBit() const;
    // The port's link as the MAC's own registers show it: the link status
    // register (bit 30 up, bits 27-29 the speed code), the autonegotiation
    // state and, with `configure`, the link-mode configuration and the
    // lanes' PCS mode of the link's speed.
    void MirrorPortLink(bool up, u8 speed, bool configure);
    BrenmoorLoopbackPlug &loopback_plug() { return loopback_plug_; }
    // A global reset in progress for the given virtual time.
    void StartGlobalReset(u64 duration_ns);
    // The next PF reset starts a global reset of that length instead.
    void SetPfResetStartsGlobalReset(u64 duration_ns) { pf_reset_global_ns_ = duration_ns; }
    // PF resets requested while set never finish: bit 0 of the PF reset
    // register reads set until the knob is cleared.
    void SetPfResetNeverEnds(bool never)
    {
        pf_reset_never_ends_ = never;
        if (!never)
            pf_reset_stuck_ = false;
    }
    // How long a global or firmware reset through the trigger register
    // keeps the device busy; or that it never ends.
    void SetDeviceResetNs(u64 duration_ns) { device_reset_ns_ = duration_ns; }
    void SetDeviceResetNeverEnds(bool never) { device_reset_never_ends_ = never; }
    void SetUld(u32 value) { registers().Poke(kUld, value); }
    // The shadow-RAM control register never reports done again: it reads
    // without the done bit, and a started operation leaves it clear.
    void SetShadowRamStuck(bool stuck)
    {
        srctl_stuck_ = stuck;
        if (stuck)
            registers().Poke(kSrctl, 0);
    }
    // PF software resets requested so far.
    u32 pf_resets() const { return pf_resets_; }
    void SetAnswerDelayNs(u64 nanoseconds);
    // How long the flash access register's erases keep it busy.
    u64 bulk_erase_ns = 200000000ull, sector_erase_ns = 20000000ull;
    // Bytes programmed through the byte-write registers so far.
    u64 bytes_programmed = 0;
    // The SPI controller's next commands end with its error bit.
    u32 spi_failures = 0;
    // SPI controller commands started so far.
    u64 spi_commands = 0;
    // Writes the whole log of one register set for an outside decoder: per
    // command the written and answered descriptors (32 bytes each), then the
    // buffer in and the buffer out, each as a u32 length and its bytes.
    bool WriteLog(int which, const std::string &path) const;

private:
    void InstallRegisters();
    // What the family's self-tests reach (brenmoor_self_test.cpp): the
    // register-test block and stuck bits, the FIFO backpressure and the
    // auto-load module a reset applies.
    void InstallSelfTestBlocks();
    void FramesDrained(u32 frames);
    void ApplyAutoload(u16 pointer_word);
    StuckBits stuck_bits_;
    BrenmoorLoopbackPlug loopback_plug_;
    bool backpressure_asserts_ = true;
    u32 backpressure_armed_ = 0;
    u32 autoload_differ_ = 0;
    SoftwareInterrupt::Behaviour interrupt_;
    bool ConfigurePort(const std::string &key, const std::string &value, std::string *error);
    bool ConfigureExternalPhy(const std::string &value, std::string *error);
    std::string external_phy_ = "none";
    void RegenerateNvm();

    BrenmoorFirmware firmware_;
    BrenmoorMdio mdio_;
    BrenmoorI2c i2c_;
    BrenmoorI2cPorts i2c_ports_;
    DrummetPlatform drummet_;
    BrenmoorVantri vantri_;
    CopperPhyCable cable_tdr_; // the BASE-T or Nerida PHY's cable
    BrenmoorHmc hmc_;
    BrenmoorQueues lan_queues_;
    BrenmoorDatapath datapath_;
    BrenmoorWindows windows_;
    BrenmoorVfQueues vf_queues_;
    BrenmoorTimesync timesync_;
    BrenmoorWakeLeds wake_leds_;
    BrenmoorIwarp iwarp_;
    DescriptorQueueEngine engines_[BrenmoorFirmware::kQueueCount];
    u32 sr_size_code_ = 2;
    bool blank_ = false;
    bool nvm_flat_ = false;
    bool image_from_file_ = false;
    u32 port_ = 0;
    u64 pf_reset_global_ns_ = 0;
    bool pf_reset_never_ends_ = false;
    bool pf_reset_stuck_ = false;
    u64 device_reset_ns_ = 500000000ull;
    bool device_reset_never_ends_ = false;
    u32 pf_resets_ = 0;
    bool srctl_stuck_ = false;
    ConfigRegisterWindow window_;
    std::string admin_log_;
    int queue_owner_ = -1;
    u16 flash_id_ = 0;
    u32 flash_bar_ = 0;
    bool debug_mode_ = false;
    void ProgramByte(u32 offset, u8 value);
    void FlashAccessWritten(u32 value);
    BrenmoorSerialFlash serial_flash_;
    bool serial_granted_ = false;
    void SpiStarted(u32 value);
    std::deque<u32> spi_write_fifo_, spi_read_fifo_;
    // The flash byte a window offset of BAR 0 shows, or false outside the window.
    bool WindowByte(u64 offset, u32 *flash_byte);
    u32 flash_words_ = BrenmoorNvm::kFlashWords; // the register set a second agent holds (-1 none)
    void LogLine(const std::string &line) const;
    bool from_driver_ = false;
    std::deque<QueueDescriptor> driver_events_;
};

// The built-in host's two-port 40-gigabit adapter (topology text).
std::string BrenmoorDefaultTopology();
// One port of it at a location, with extended-capability lines after its
// PCI Express capability (topology text).
std::string BrenmoorPortFunction(const std::string &location, int port, const std::string &extended = "");

} // namespace zkt::sim

#endif
