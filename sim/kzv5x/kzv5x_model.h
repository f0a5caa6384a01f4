// The first 10-gigabit controller model (kind "kzv5x"): the 128 KiB register
// set in memory BAR 0 and, through the I/O window of BAR 2 (offset at +0,
// data at +4), the same registers; the control register (reset value
// 0x07F40000, link reset 0x8, MAC loopback 0x20 together with bit 0x400 of
// 0x4050); the status register's link, PCI-X and bus bits; lane alignment in
// 0x0720; a 64-word Microwire EEPROM clocked pin by pin through 0x0018;
// clause-45 MDIO (0x0758/0x0760) in front of an XPAK module; the packet
// FIFOs (0x48000 bytes) behind the windows 0x4058/0x5000 and 0x4060/0x6000;
// read-to-clear statistics 0x2000-0x21D8 that count the traffic; the
// interrupt cause 0x0080 (bit 0x4 on a link change, read to clear), the
// cause-set 0x0088, mask-set 0x0090 and mask-clear 0x0098 registers (an
// unmasked cause raises the function's interrupt); the ring base and length
// registers and the receive delay keep only their implemented bits; one transmit and one
// receive ring in DMA memory; configuration dword 0x39; and a JEDEC
// parallel flash behind BAR 1.
//
// Topology settings ("setting <key> <value>"):
//   link          up | down | unaligned: the link at power-on (unaligned:
//                 link up but the lanes not aligned)                 (default up)
//   link-polls    n | never: status reads after a link reset before link
//                 and lane alignment come up                          (default 2)
//   pcix          yes | no: the status register's PCI-X bit 0x2000    (default no)
//   bus-bits      the status register's bus bits (0x800, 0x1000, 0xC000) (default 0x1000)
//   eeprom-word   index:value: one EEPROM word (repeatable; the checksum
//                 word is recomputed unless it is set itself)
//   eeprom-write-us  how long a word write keeps the EEPROM busy     (default 0)
//   device-id     the EEPROM's device-ID word 0x0D (default: the function's)
//   xpak-vendor   the five letters in PHY registers 1.0x803A-0x803E  (default the maker's)
//   flash-part    none | <JEDEC id>:<size>: the flash behind BAR 1   (default 0xBFD5:128K)
//   pcap          path: frames sent on the cable are written there   (default none)
//   stuck-bits    offset:bits: bits of a register that writes do not change
//                 (repeatable)
//   withhold-cause  bit: a cause the cause-set register never sets (repeatable)
//   cable         name: ports naming the same cable are joined; "loopback"
//                 is a loopback plug                                  (default none)
#ifndef ZKT_SIM_KZV5X_MODEL_H
#define ZKT_SIM_KZV5X_MODEL_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/flash_parallel_chip.h"
#include "sim/blocks/frame_log.h"
#include "sim/blocks/gbe_eeprom.h"
#include "sim/blocks/packets.h"
#include "sim/blocks/sent_frame_faults.h"
#include "sim/core/device_model.h"

namespace zkt::sim {

class Kzv5xModel : public DeviceModel, public CableEnd {
public:
    static constexpr const char *kKind = "kzv5x";
    static constexpr const char *kOwnSettings[] = {"link",        "link-polls",      "pcix",      "bus-bits",
                                                   "eeprom-word", "eeprom-write-us", "device-id", "xpak-vendor",
                                                   "flash-part",  "pcap",            "cable",     "withhold-cause",
                                                   "stuck-bits"};
    static constexpr u32 kRegisterBytes = 0x20000;
    static constexpr u32 kFifoBytes = 0x48000;
    static constexpr u32 kEepromWords = 64;

    Kzv5xModel();
    ~Kzv5xModel() override;
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    // The device-specific configuration dword 0x39 (offset 0xE4).
    bool ConfigRead(u32 offset, unsigned width, u32 *value) override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;

    // For tests.
    GbeEeprom &eeprom() { return eeprom_; }
    ParallelFlashChip &flash() { return flash_; }
    u32 reg(u32 offset) const { return regs_[(offset % kRegisterBytes) / 4]; }
    void SetReg(u32 offset, u32 value) { regs_[(offset % kRegisterBytes) / 4] = value; }
    // A statistics register's next value (it still counts the traffic).
    void SetStatistic(u32 offset, u32 value) { SetReg(offset, value); }
    u16 phy(u32 device, u32 reg) const;
    void SetPhy(u32 device, u32 reg, u16 value) { phy_[device << 16 | (reg & 0xFFFF)] = value; }
    u8 fifo(u32 byte) const { return fifo_[byte % kFifoBytes]; }
    void SetFifo(u32 byte, u8 value) { fifo_[byte % kFifoBytes] = value; }
    void SetLink(bool up, bool aligned);
    // MDIO cycles that never finish: the busy bit stays set.
    void SetMdioStuck(bool stuck) { mdio_stuck_ = stuck; }
    bool link_up() const { return link_up_; }
    // What happened: writes of each register, status reads, link resets, port
    // accesses, PHY resets, MDIO cycles and the frames sent on the cable.
    u32 writes(u32 offset) const;
    u32 register_writes() const { return register_writes_; }
    u32 status_reads() const { return status_reads_; }
    u32 link_resets() const { return link_resets_; }
    u32 io_accesses() const { return io_accesses_; }
    u32 phy_resets() const { return phy_resets_; }
    u32 mdio_cycles() const { return mdio_cycles_; }
    u32 missed_frames() const { return missed_; }
    const std::vector<Frame> &sent() const { return sent_.frames(); }
    FrameLog &sent_log() { return sent_; }
    void InjectFrame(const Frame &frame);
    void FromCable(const Frame &frame, u8 errors) override;

private:
    u32 RegisterRead(u32 offset);
    // Whether a dropped link holds the link down: through the drop and the
    // optical link's retrain time after it.
    bool LinkHeldDown();
    void RegisterWrite(u32 offset, u32 value);
    void EepromPins(u32 value);
    void Mdio(u32 command);
    void LinkReset();
    void Transmit();
    void Deliver(const Frame &frame);
    void Receive(const Frame &frame);
    void Count(u32 low, u64 amount);
    void SignalCauses();
    std::vector<u16> DefaultImage() const;

    std::mutex mutex_;
    std::vector<u32> regs_ = std::vector<u32>(kRegisterBytes / 4, 0);
    std::map<u32, u32> write_counts_;
    std::vector<u8> fifo_ = std::vector<u8>(kFifoBytes, 0);
    GbeEeprom eeprom_;
    std::map<u32, u16> eeprom_overrides_;
    u64 eeprom_write_ns_ = 0;
    int device_id_ = -1;
    ParallelFlashChip flash_;
    bool has_flash_ = true;
    std::map<u32, u16> phy_; // device << 16 | register
    u32 mdio_address_ = 0;   // register of the last address cycle
    std::string xpak_vendor_;
    bool link_up_ = true;
    bool aligned_ = true;
    std::string link_setting_ = "up";
    int link_polls_ = 2; // -1: never
    int polls_left_ = -1;
    bool pcix_ = false;
    u32 bus_bits_ = 0x1000;
    u32 io_address_ = 0;
    u32 config_dword39_ = 0x00010000u;
    u32 register_writes_ = 0;
    u32 status_reads_ = 0;
    u32 link_resets_ = 0;
    u32 io_accesses_ = 0;
    u32 phy_resets_ = 0;
    u32 mdio_cycles_ = 0;
    u32 missed_ = 0;
    u32 withheld_causes_ = 0;
    bool mdio_stuck_ = false;
    std::map<u32, u32> stuck_bits_; // register offset: bits writes leave alone
    Frame pending_; // a transmit frame whose end-of-packet descriptor is still to come
    SentFrameFaults sent_faults_; // the frames lost or corrupted on their way, looped or on the cable
    FrameLog sent_;
    PcapWriter pcap_;
    std::string cable_;
    int cable_depth_ = 0;
};

} // namespace zkt::sim

#endif
