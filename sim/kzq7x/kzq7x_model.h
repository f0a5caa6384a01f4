// The 100-megabit controller model (kind "kzq7x"): the 32-byte CSR block in
// memory BAR 0 and, at the same offsets, in the I/O BAR (BAR 1); the command byte
// (0x02) that clears when the controller takes it; the interrupt mask (0x03)
// and status acknowledge (0x01) bytes; the port register (0x08); flash
// control (0x0C); a 93C46/93C66 microwire EEPROM clocked bit by bit through
// 0x0E; the MDI control register (0x10) in front of a clause-22 PHY; the
// link-change latch (0x18 bit 31, cleared by writing it back); general
// control (0x1C) and general status (0x1D, bit 6 CrowHollow idle); a
// parallel JEDEC flash behind BAR 2; and the expansion ROM
// BAR (configuration dword 12).
//
// Topology settings ("setting <key> <value>"):
//   eeprom-words  64 | 256: the EEPROM part                            (default 64)
//   eeprom-word   index:value: one EEPROM word (repeatable; the checksum
//                 word is recomputed unless it is set itself)
//   phy           plain | integrated | sidrel1 | sidrel2 | sidrel3     (default plain)
//   flash-part    none | <JEDEC id>:<size>: the flash behind BAR 2    (default 0xBFD5:128K)
//   lom           no | yes | unassigned: EEPROM word 3 bit 11 and the
//                 expansion ROM BAR's address (unassigned: 0)          (default no)
//   link          up | down                                            (default up)
//   command-busy  yes | no: the command byte never clears              (default no)
//   pcap          path: frames sent on the cable are written there     (default none)
//   pcap-in       path: the frames of this capture arrive on the cable, the
//                 first when the receive unit is first started, the others
//                 at their recorded spacing after it on the virtual clock (default none)
//   cable         name: ports naming the same cable are joined (of any
//                 family); "loopback" is a loopback plug              (default none)
//   autoneg-ms    how long autonegotiation takes after a restart, in
//                 virtual milliseconds                                 (default 1500)
//   self-test-fails  n: the next n self-tests fail (a non-zero result) (default 0)
//   software-interrupt  delivered | withheld: whether the interrupt-mask
//                 byte's software-interrupt bit raises its status bit  (default delivered)
//   security      none | des | 3des: the general-status byte's security
//                 bits (bit 3 present, bits 5:4 the cipher level)      (default none)
//   tdr-pairs, tdr-finish, tdr-flicker: the cable the PHY's register-29
//                 TDR measures (sim/blocks/cable_tdr.h; the sidrel2 and
//                 sidrel3 PHYs only)
//   drop-frame, drop-every, corrupt-frame: frames the command unit sends
//                 lost or corrupted on their way, looped back or on the
//                 cable (sim/blocks/sent_frame_faults.h)
//
// A port write whose low four bits are 1 runs the self-test: the signature
// and result (0 for a pass) land in the 8-byte record at the written address;
// other port writes reset. Writing the status byte 0x01 acknowledges (clears)
// the bits written; the software-interrupt bit (0x02) of the mask byte sets
// status bit 0x04.
#ifndef ZKT_SIM_KZQ7X_MODEL_H
#define ZKT_SIM_KZQ7X_MODEL_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/cable_tdr.h"
#include "sim/blocks/flash_parallel_chip.h"
#include "sim/blocks/frame_log.h"
#include "sim/blocks/gbe_eeprom.h"
#include "sim/blocks/packets.h"
#include "sim/blocks/sent_frame_faults.h"
#include "sim/core/device_model.h"

namespace zkt::sim {

class Kzq7xModel : public DeviceModel, public CableEnd {
public:
    static constexpr const char *kKind = "kzq7x";
    static constexpr const char *kOwnSettings[] = {"eeprom-words", "eeprom-word", "phy",   "flash-part",
                                                   "lom",          "link",        "command-busy", "pcap",
                                                   "pcap-in",      "cable",       "autoneg-ms",
                                                   "self-test-fails", "software-interrupt", "security"};
    // The settings of the cable the register-29 TDR measures.
    static constexpr const char *kTdrSettings[] = {"tdr-pairs", "tdr-finish", "tdr-flicker"};
    static constexpr u32 kCsrBytes = 32;
    static constexpr u32 kRomBarAddress = 0xFE000000u;

    Kzq7xModel();
    ~Kzq7xModel() override;
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    bool ConfigRead(u32 offset, unsigned width, u32 *value) override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;
    // Command blocks, RFDs and the dump area hold 32-bit addresses.
    bool Dma32() const override { return true; }

    // For tests.
    GbeEeprom &eeprom() { return eeprom_; }
    ParallelFlashChip &flash() { return flash_; }
    u16 phy_register(u32 reg) const { return phy_[reg & 31]; }
    void SetPhyRegister(u32 reg, u16 value) { phy_[reg & 31] = value; }
    // MDI operations that never finish: the ready bit stays clear.
    void SetMdiStuck(bool stuck) { mdi_stuck_ = stuck; }
    u8 csr(u32 offset) const { return csr_[offset % kCsrBytes]; }
    void SetCsr(u32 offset, u8 value) { csr_[offset % kCsrBytes] = value; }
    // Latches a link change (register 0x18 bit 31).
    void LatchLinkChange() { link_change_ = true; }
    void SetLink(bool up);
    // The CSR commands taken, in order, and the command words of the blocks
    // the command unit executed (the most recent ones, sim/blocks/model_log.h).
    const std::vector<u8> &commands() const { return commands_; }
    const std::vector<u16> &block_commands() const { return block_commands_; }
    // Frames sent on the cable, and a frame arriving from it.
    const std::vector<std::vector<u8>> &sent() const { return sent_.frames(); }
    FrameLog &sent_log() { return sent_; }
    void InjectFrame(const std::vector<u8> &frame);
    // A frame arriving from the cable; one with errors is dropped.
    void FromCable(const Frame &frame, u8 errors) override;
    u32 bad_frames() const { return bad_frames_; }
    // The counter dump: a counter's next value, and whether the marker is written.
    void SetDumpCounter(u32 index, u32 value) { counters_[index % 16] = value; }
    void SetDumpMarker(bool on) { dump_marker_ = on; }
    u32 missed_frames() const { return missed_; }
    // The command unit goes idle after a virtual delay; the command unit
    // status seen when general control (0x1C) was last written.
    void IdleCommandUnitAfter(u64 nanoseconds);
    u8 cu_status_at_control_write() const { return cu_status_at_control_write_; }
    const std::vector<u8> &configure_bytes() const { return configure_; }
    u32 expansion_rom() const { return expansion_rom_; }
    u32 io_accesses() const { return io_accesses_; }
    u32 self_tests() const { return self_tests_; }
    CableTdr &tdr() { return tdr_; }
    // Readings of the TDR register taken while a measurement ran.
    u32 tdr_reads() const { return tdr_reads_; }

private:
    bool IsRegisterBar(int bar) const;
    u64 CsrRead(u32 offset, unsigned width);
    void CsrWrite(u32 offset, unsigned width, u64 value);
    void WriteByte(u32 offset, u8 value);
    void Mdi(u32 value);
    void ResetPhy();
    void Command(u8 command);
    void RunCommandUnit(u64 block);
    void ExecuteBlock(u64 block, u8 *header);
    void Deliver(const std::vector<u8> &frame);
    void Receive(const std::vector<u8> &frame);
    void WritePcap(const std::vector<u8> &frame);
    void RestartAutoneg();
    void ReplayCapture();
    void Dump();
    void Port(u32 value);
    bool CablePhy() const;
    u16 PhyRead(u32 reg);
    u32 GeneralPointer() const;
    std::vector<u16> DefaultImage() const;

    std::mutex mutex_;
    u8 csr_[kCsrBytes] = {};
    u32 mdi_ = 0;
    bool mdi_stuck_ = false;
    bool link_change_ = false;
    GbeEeprom eeprom_;
    unsigned eeprom_words_ = 64;
    std::map<u32, u16> eeprom_overrides_;
    ParallelFlashChip flash_;
    bool has_flash_ = true;
    u16 phy_[32] = {};
    std::string phy_kind_ = "plain";
    std::string lom_ = "no";
    bool link_up_ = true;
    bool command_busy_ = false;
    u32 expansion_rom_ = 0;
    std::vector<u8> commands_;
    std::vector<u16> block_commands_;
    u8 cu_status_ = 0; // 0 idle, 1 suspended, 2 active
    u64 cu_block_ = 0; // the suspended block
    u8 ru_status_ = 0; // 0 idle, 0x08 no resources, 0x10 ready
    u64 ru_block_ = 0;
    u64 dump_address_ = 0;
    u32 counters_[16] = {};
    bool dump_marker_ = true;
    u32 missed_ = 0;
    u8 cu_status_at_control_write_ = 0xFF;
    std::vector<u8> configure_ = std::vector<u8>(32, 0);
    FrameLog sent_;
    PcapWriter pcap_;
    std::vector<PcapRecord> capture_; // frames still to arrive from pcap-in
    std::string cable_;
    int cable_depth_ = 0; // nested deliveries through cables
    u64 autoneg_ns_ = 1500000000ull;
    u64 autoneg_generation_ = 0;
    u32 bad_frames_ = 0;
    u32 io_accesses_ = 0;
    u32 self_test_failures_ = 0;
    u32 self_tests_ = 0;
    bool software_interrupt_ = true;
    u8 security_bits_ = 0;
    SentFrameFaults sent_faults_;
    CableTdr tdr_;
    bool tdr_on_ = false;
    u32 tdr_reads_ = 0;
};

} // namespace zkt::sim

#endif
