// The 100-gigabit controller model (kind "ozuk") and the simulator model's
// personality of it (kind "ozuk-traxim").
//   - BAR 0 (32 MiB; the registers in its first 8 MiB): the PF number 0x9E880
//     (bits 0-2), the revision register 0x9E9AC, the programming-mode
//     register 0x75750 (bit 0), the logical port of the PF at 0x1D2400 + 4 × PF,
//     the flash status 0xB6100 (NVM present, the
//     shadow-RAM size code in bits 7:5, bank 1 valid, shadow RAM ready), the
//     flash access register 0xB6108 (bit 6: a valid flash), the recovery
//     byte in bits 16-23 of 0x83048 and the recovery detail 0xB6134; the rest
//     is storage.
//   - The firmware peer (sim/ozuk/ozuk_firmware.h) on the shared
//     descriptor-queue engine behind every control-queue register set (the
//     admin queue's standard and tools sets, the admin block's second and
//     third queues, the mailbox, the side-band queue and the blocks at
//     0x2300C0 and 0x22E638), and on the register window at 0x81000-0x82044
//     whose first request word 0x82000 is also the tools queue's claim word.
//   - The SPI flash controller at 0xB7020-0xB7300 over the same flash image
//     (sim/ozuk/ozuk_spi.h).
//   - Resets: the trigger 0xB8190 (bits 0-2: core, global, EMP) keeps the
//     reset status 0xB8188 busy and the module-done bits 0-10 of 0xB6008
//     clear for a virtual time; the PF reset bit 0 of 0x91000 clears itself
//     after a virtual time. Every reset disables the control queues' rings.
//     The EMP reset command 0x0709 keeps 0xB8188 busy and the register
//     window disabled for a virtual time after its answer. The command log
//     gets a line per reset ("pf-reset", "core-reset", "global-reset",
//     "emp-reset").
//
// Topology settings ("setting <key> <value>"):
//   pf            0-7: the PF number                                  (default 0)
//   revision      32-bit: the value of register 0x9E9AC                (default 0)
//   recovery      byte[:detail]: the recovery byte of 0x83048 and the
//                 value of 0xB6134                                     (default 0:0)
//   blank-flash   yes | no: flash access bit 6 clear                   (default no)
//   sr-size-code  0-7: the shadow-RAM size code of 0xB6100             (default 4)
//   debug-nvm     yes | no: programming-mode bit 0 of 0x75750          (default no)
//   fw-version    major.minor[.patch]: the firmware's version          (default 1.17.0)
//   api-version   major.minor[.patch]: the admin-queue API version     (default 1.5.0)
//   capability    dev|func|both:id:number:logical:physical (repeatable): an element
//                 added to, or replacing one of, the capability lists
//   switch-ports  0-64: the port elements of the switch configuration  (default 1)
//   default-vsi   0-1023 | none: the default VSI element                (default 8)
//   switch-page   1-341: switch elements per answer at most           (default 64)
//   register-window on | off: the window's enable bit                  (default on)
//   command-log   a file: one line per command ("<channel> 0x<opcode>") and per
//                 claim or give-back of the claim word, appended  (default none)
//   flash-image   a file: the flash image (up to 16 MiB)     (default: a built image)
//   nvm-checksum  good, bad: the built image's checksum word holds or is one off
//   stuck-bit     register:bit: that bit keeps its reset value (sim/blocks/stuck_bits.h)
//   register-stuck-bit register:bit:level: that bit of the register reads at the
//                 level whatever it holds (sim/blocks/stuck_bits.h) (repeatable)
//   nvm-control   0x00-0x38: bits 3-5 of the built image's control word, the
//                 active copies of modules 7, 13 and 14      (default 0)
//   nvm-read-only a shadow-RAM word index that refuses updates (repeatable)
//   nvm-reset-type por | perst: the reset an update's event asks for (default por)
//   flash-window  on | off: bit 3 of 0x9DE74, and BAR 0 from 16 MiB up reads
//                 the flash image                             (default off)
//   queues, cable, pcap: the data path's (sim/ozuk/ozuk_datapath.h)
//   module-image  a file of 256 bytes, or 384 for a paged module: the plug-in
//                 module the firmware's I2C commands reach (default: an SFP)
//   port-module   port:cage:handle[:file]: a module in the cage (type 17-20,
//                 topology node handle) of a logical port, from a 256-byte
//                 image (default: only its identifier byte) (repeatable)
//   port-module-fail port:offset | port:all: reads of that byte of the port's
//                 module fail; all: no module in the cage (repeatable)
//   dnl-pstore    store:index:value: a word of a DNL P-Store (30 global)
//   neighbour-register destination:address:value: a neighbour device's
//                 register at the byte address the request carries
//   topology-ports 1-8: logical ports the link topology knows     (default 8)
//   phy-types     [mode/]low[:high]: the PHY types every port reports (with a
//                 report mode 0, 2 or 4: that mode only) (default: 100 Gb/s CR4, SR4)
//   phy-caps      caps[:fec[:byte35]]: the caps byte, FEC options and byte 35
//                 (bit 0 clear: lenient link mode) the ports report (0x03:0x0E:1)
//   media         present | absent: a module in every port's cage (present)
//   media-cage    present | absent: the link-topology answer for the cage (present)
//   link          up | down: whether a link comes up when the media and the
//                 configuration allow it (up)
//   link-up-delay ms: a restart (0x0605) takes an up link down for this
//                 long on the virtual clock (default 0: at once)
//   dnl-status    state:error:major.minor: the DNL engine's status (0x0680)
//                 (default 0:0:1.0)
//   link-status   port:byte:value: a byte of the port's link-status answer
//                 (0x0607) held at a value (repeatable)
//   lcb-busy-reads n: the PCIe LCB window's control register 0x9E944 reads
//                 busy for that many reads (sim/ozuk/ozuk_lcb_window.h)  (0)
//   pcie-retimers 0-2: retimers on the PCIe link (sim/ozuk/ozuk_pcie_link.h) (0)
//   pcie-errors   crc:recovery:correctable:uncorrectable: errors the link has
//                 counted by the attach: the LCB's CRC error count (0x620)
//                 and recovery count (0x624), the AER correctable and
//                 uncorrectable status bits (none)
//   variant       eight | two: the SerDes layout (default: by device ID)
//   device-id-limit the highest device ID of the eight-SerDes variant
//                 (default: the family's boundary)
//   serdes, pcie-serdes key:value: a setting of the Ethernet or PCIe SerDes
//                 chip behind the side band (sim/ozuk/ozuk_serdes.h)
//   rda           key:value: the RDA window and the flash chip behind its
//                 bit-bang register (sim/ozuk/ozuk_rda_window.h); with
//                 blank-flash yes and bit 2 of the recovery detail (the
//                 firmware serves no NVM: global blank flash mode) the SPI
//                 controller reads only the chip's size
//   phy-node, ldrv, quillon, id-eeprom, id-eeprom-fail: the board's external
//                 PHY and its ID EEPROM (sim/ozuk/ozuk_ext_phy.h)
//
// The firmware's health events, port options and log events: see
// sim/ozuk/ozuk_fw_events.h (fw_events()).
//
// Knobs (tests): a register whose reads answer 0xDEADBEEF; faults per
// opcode on every transport (sim/blocks/queue_faults.h); a busy window; a
// global reset in progress for a virtual time; resets that never end; the
// claim-word writes (claims and give-backs) in order; the firmware peer's
// whole reset for replay tests (OzukFirmware::ForgetAfterReset).
#ifndef ZKT_SIM_OZUK_MODEL_H
#define ZKT_SIM_OZUK_MODEL_H

#include <set>
#include <string>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/queue_faults.h"
#include "sim/blocks/register_window.h"
#include "sim/blocks/stuck_bits.h"
#include "sim/core/device_model.h"
#include "sim/ozuk/ozuk_datapath.h"
#include "sim/ozuk/ozuk_ext_phy.h"
#include "sim/ozuk/ozuk_firmware.h"
#include "sim/ozuk/ozuk_fw_events.h"
#include "sim/ozuk/ozuk_interrupts.h"
#include "sim/ozuk/ozuk_lcb_window.h"
#include "sim/ozuk/ozuk_rda_window.h"
#include "sim/ozuk/ozuk_serdes.h"
#include "sim/ozuk/ozuk_spi.h"

namespace zkt::sim {

class OzukModel : public RegisterFileModel {
public:
    static constexpr const char *kKind = "ozuk";
    static constexpr const char *kOwnSettings[] = {
        "pf",          "revision",   "recovery",     "blank-flash", "sr-size-code", "debug-nvm",      "fw-version",
        "api-version", "capability", "switch-ports", "default-vsi", "switch-page",  "register-window",
        "command-log", "flash-image", "nvm-checksum", "nvm-control", "stuck-bit", "register-stuck-bit", "nvm-read-only", "nvm-reset-type", "flash-window", "module-image",
        "lldp-mode",   "lldp-local-mib", "lldp-remote-mib", "dcbx-status",
        "port-module", "port-module-fail", "dnl-pstore", "neighbour-register", "topology-ports", "gpio-expander-part",
        "phy-types",   "phy-caps",    "media",        "media-cage",  "link",
        "lcb-busy-reads", "variant",  "device-id-limit", "serdes",   "pcie-serdes", "link-status", "dnl-status", "link-up-delay",
        "pcie-retimers", "pcie-errors", "rda", "phy-node", "ldrv", "quillon", "id-eeprom", "id-eeprom-fail",
        "phy-flash"};
    static constexpr u32 kResetTrigger = 0xB8190, kResetStatus = 0xB8188, kResetControl = 0xB8180,
                         kNvmLoaded = 0xB6008, kResetFlush = 0xB612C, kPfReset = 0x91000, kClaimWord = 0x82000,
                         kWindowControl = 0x82040, kWindowEnable = 0x82044, kNvmBusyMirror = 0x82004;
    static constexpr u32 kPfNumber = 0x9E880, kRevision = 0x9E9AC, kProgrammingMode = 0x75750,
                         kFlashStatus = 0xB6100, kFlashAccess = 0xB6108, kRecovery = 0x83048,
                         kRecoveryDetail = 0xB6134, kDcbxStatus = 0x83020, kPortNumberBase = 0x1D2400;
    // Status of a running port and function: port enabled (0xB8100 bit 0),
    // function's PCI side enabled (0x9DA00 bit 0), the MAC's receive enable
    // (0x1E30E0 bit 0) and the PCI vendor ID mirror (0x9DEC8, bits 15:0).
    static constexpr u32 kPortStatus = 0xB8100, kPciStatus = 0x9DA00, kMacReceiveEnable = 0x1E30E0,
                         kVendorId = 0x9DEC8;

    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    bool ConfigureLldp(const std::string &key, const std::string &value, std::string *error);
    // The port modules, DNL P-Stores and neighbour registers
    // (sim/ozuk/ozuk_port_modules.cpp); false for other keys.
    static bool IsPortModuleSetting(const std::string &key);
    bool ConfigurePortModules(const std::string &key, const std::string &value, std::string *error);
    bool ConfigureLink(const std::string &key, const std::string &value, std::string *error);
    // The link register 0x1E47A0 (bit 30 up, bits 26-29 the speed code)
    // follows the firmware (the wake-up status is the data path's wake-up
    // unit's, sim/ozuk/ozuk_wake_up.h).
    static constexpr u32 kLinkRegister = 0x1E47A0;
    void InstallLink();
    // An EMP reset (0x0709) keeps 0xB8188 busy and the register window off
    // for this long, starting just after the command's answer.
    u64 emp_reset_ns = 1000000000ull;
    u32 emp_resets() const { return emp_resets_; }
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void LinkTrained(u32 speed_code) override { lcb_.link().Retrained(speed_code); }

    RegisterFile &registers() { return *Bar(0); }
    OzukFirmware &firmware() { return firmware_; }
    QueueFaults &faults() { return faults_; }
    DescriptorQueueEngine &queue(OzukFirmware::Channel channel) { return engines_[channel]; }
    RegisterWindow &window() { return window_; }
    OzukSpiController &spi() { return spi_; }
    OzukDatapath &datapath() { return datapath_; }
    OzukInterrupts &interrupts() { return interrupts_; }
    OzukLcbWindow &lcb() { return lcb_; }
    OzukSerdes &serdes() { return serdes_; }
    OzukFwEvents &fw_events() { return fw_events_; }
    // The RDA window with the flash's bit-bang lines (sim/ozuk/ozuk_rda_window.h)
    // and the board's external PHY (sim/ozuk/ozuk_ext_phy.h).
    OzukRdaWindow &rda() { return rda_; }
    OzukExtPhyBoard &ext_phy() { return ext_phy_; }
    // The NVM busy for the next n NVM commands (return code 12, mirrored in
    // bits 31:16 of 0x82004 while it lasts).
    void SetNvmBusy(u32 commands);
    // Writes of the claim word's two patterns (claim, give-back) in order.
    const std::vector<u32> &claim_writes() const { return claim_writes_; }
    // Resets: a global reset in progress for this long, resets that never
    // end, how long they take, and the PF resets requested.
    void StartGlobalReset(u64 duration_ns);
    void SetResetsNeverEnd(bool never) { resets_never_end_ = never; }
    void SetResetNs(u64 global_ns, u64 pf_ns)
    {
        global_reset_ns_ = global_ns;
        pf_reset_ns_ = pf_ns;
    }
    u32 pf_resets() const { return pf_resets_; }
    u32 global_resets() const { return global_resets_; }
    // Knob: reads of this register answer 0xDEADBEEF.
    void SetDeadRegister(u32 offset) { dead_.insert(offset); }
    u32 bar_reads() const { return bar_reads_; }

protected:
    // The simulator model's personality (below) shares these.
    u32 pf_ = 0;
    u32 revision_ = 0;
    u32 recovery_byte_ = 0;
    // Setting pcie-errors: the CRC and recovery counts and the AER status
    // bits (correctable, uncorrectable) raised at the attach.
    u32 pcie_crc_errors_ = 0, pcie_recoveries_ = 0, aer_correctable_ = 0, aer_uncorrectable_ = 0;
    u32 recovery_detail_ = 0;
    bool blank_flash_ = false;
    u32 sr_size_code_ = 4;
    bool debug_nvm_ = false;
    std::set<u32> dead_;
    u32 bar_reads_ = 0;
    OzukFirmware firmware_;
    QueueFaults faults_;
    DescriptorQueueEngine engines_[OzukFirmware::kWindow];
    RegisterWindow window_;
    OzukSpiController spi_;
    OzukDatapath datapath_;
    OzukInterrupts interrupts_;
    OzukLcbWindow lcb_;
    OzukSerdes serdes_;
    OzukFwEvents fw_events_;
    OzukRdaWindow rda_;
    StuckBits stuck_bits_;
    StuckLevels stuck_levels_;
    OzukExtPhyBoard ext_phy_;
    bool window_enabled_ = true;
    bool image_loaded_ = false;
    bool flash_window_ = false;
    u8 nvm_control_ = 0;
    u32 dcbx_status_ = 0;
    std::vector<u32> claim_writes_;
    bool resets_never_end_ = false;
    u64 global_reset_ns_ = 200000000ull;
    u64 pf_reset_ns_ = 5000000ull;
    u32 pf_resets_ = 0;
    u32 global_resets_ = 0;
    u32 emp_resets_ = 0;

    bool ConfigureFirmware(const std::string &key, const std::string &value, std::string *error);
    void InstallQueues(const DeviceHost &host);
    void InstallResets();
    void InstallStatusRegisters(const DeviceHost &host);
    void InstallDatapath(const DeviceHost &host);
    void RaisePcieErrors(const DeviceHost &host);
    // Every reset disables the control queues' rings.
    virtual void DisableRings();
};

// The family's simulator model (sim/ozuk/ozuk_traxim.cpp): the same firmware
// peer, NVM store and queue engine as the silicon's model, with only the
// simulator's differences: one admin queue on its own register set, the
// simulator layouts of the NVM commands and their events, "no work" as a
// return code, and an NVM image carrying the simulator's words. No tools
// queue, register window, flash window, SPI controller, link or data path.
class OzukTraximModel : public OzukModel {
public:
    static constexpr const char *kKind = "ozuk-traxim";
    static constexpr const char *kOwnSettings[] = {"pf",          "sr-size-code", "fw-version",   "api-version",
                                                   "command-log", "flash-image",  "nvm-read-only", "blank-flash"};
    std::string Kind() const override { return kKind; }
    std::vector<std::string> Settings() const override;
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    void Attach(const DeviceHost &host) override;
    // The admin queue's rings.
    static const RingRegisters kAdminSend, kAdminReceive;
    // Words of the built image: the part-number block, the boot
    // configuration with its OEM version, and the version words.
    static constexpr u16 kPbaBlock = 0x600, kBootConfig = 0x700;

protected:
    void DisableRings() override;
};

// The 100-gigabit functions of the built-in machine (topology text): the two
// ports of an OKL-C adapter.
std::string OzukDefaultTopology();
// The machine ZKT_SIMULATION=traxim names: the family's simulator-model
// function alone (topology text).
std::string OzukTraximTopology();

} // namespace zkt::sim

#endif
