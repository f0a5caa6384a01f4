// The switch host interface's PCIe endpoint (model `pn40r`), one PEP of the
// switch, a PF or a VF: its 4 MiB register file in BAR 0 and the switch's
// global register space as a sparse 64 MiB BAR 4. Registers are 32-bit words
// (byte offset = 4 x word index); what they do:
//
// - per queue q below 256: the transmit DMA control 0x8006 + 64q (enable bit
//   14) and the receive control 0x4006 + 64q (enable bit 0, owner bits 2-8)
//   keep their enable bit for `queue-stop-us` after it is cleared (or
//   forever); the owner field of 0x8007 + 64q (bits 0-6) is plain storage;
// - free-running counters that move by `counter-step` at every read of their
//   low word: 32-bit 0x3800-0x3807, 0x8009, 0x400A, 0x400B + 64q, 48-bit
//   0x800A/0x800B and 0x400C/0x400D + 64q;
// - the DMA control's reset request (0x20C3 bit 29) completing in 0x13000
//   bit 8 (unless `reset-completes no`), switch ready 0x20C4 bit 13;
// - the fault blocks at 0x8, 0x10 and 0x1C latched by tests (the status
//   word's bit 15) and released by writing 0x8000 to the status word;
// - the MAC address words 0x28/0x29 with their 0xFF marker bytes, register 0
//   bit 2 when BAR 4 is on, word 0x1886A non-zero in the alternate mode;
// - a VF's control register 0 (bit 3, the reset request, stays set until 0
//   is written, or always with `vf-reset-stuck`), its queues' 0x800C words
//   (distinct for `vf-queues` queues, the next repeating queue 0's);
// - the mailbox windows through the shared switch (`pn40r_switch.h`);
//   mailbox control registers (0x18842, 0x18800 + n, a VF's 0x10) take
//   commands and read 0; the PF's per-VF bits 0x18846/0x18847 are written
//   1 to clear;
// - in configuration space: the PCI Express capability at 0x70 (device
//   capabilities 0x74, device control 0x78, link capabilities 0x7C and link
//   status 0x82 from `bus-speed`/`bus-width`, width and speed 0 with
//   `pcie-link down`), the MSI-X size word 0xB2 and
//   the ARI bit at 0x190.
//
// - per queue q below 256 the ring registers keep only their bits: base low
//   0x8000/0x4000 + 64q bits 7-31, base high 0x8001/0x4001 all, length
//   0x8002/0x4002 bits 7-19, 0x800D and 0x400E + 64q bits 0-15;
// - the MSI-X block: the table 0x11000 + 4v (address low and high, data,
//   vector control, bit 0 the mask, set at start) for 256 vectors, the
//   select word 0x12000 (bit 10 lets the triggers through) and the triggers
//   0x12400 + v, which write the vector's data to its address unless it is
//   masked;
//
// Settings: role pf|vf (default pf), vf-index 0-63, bar4 on|off (on),
// alt-mode on|off (off), bus-speed 2500|5000|8000 (8000), bus-width 1|2|4|8
// (8), pcie-link up|down (up), mac-address (02:5a:1e:64:00:00), mac-markers on|off (on),
// queue-stop-us n|never (0), counter-step n (0), reset-completes yes|no,
// switch-ready on|off, ari on|off, msix-vectors 1-2048 (256), vf-queues
// 1-16 (4), vf-reset-stuck on|off, switch <key> (the PEP's segment and bus),
// lport-map 32-bit (0xFF007000), sm-peer normal|bad-version|bad-indexes|silent,
// msix-lost-vector v (a vector whose trigger never sends), msix-ignores-mask
// on|off (masked vectors still send), msix-capability on|off (on; off leaves
// the MSI-X capability out of the capability list), stuck-bit word:bit (hex word; the bit
// reads 0 whatever is written; more than one line for more bits), the flash
// settings of pn40r_flash.h and the VPD settings of pn40r_vpd.h. The MSI-X
// table is BAR 2 (8 KiB), so that BAR 4 is the third memory resource.
#ifndef ZKT_SIM_PN40R_PN40R_MODEL_H
#define ZKT_SIM_PN40R_PN40R_MODEL_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/device_model.h"
#include "sim/pn40r/pn40r_flash.h"
#include "sim/pn40r/pn40r_rings.h"
#include "sim/pn40r/pn40r_switch.h"
#include "sim/pn40r/pn40r_vpd.h"

namespace zkt::sim {

class Pn40rModel final : public DeviceModel {
public:
    static constexpr const char *kKind = "pn40r";
    static constexpr u32 kRegisterWords = 0x100000;
    static constexpr u64 kNever = ~0ull;

    Pn40rModel();
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    bool ConfigRead(u32 offset, unsigned width, u32 *value) override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;

    // For tests: words by index, the BAR 4 space by byte offset, the switch.
    u32 reg(u32 word) const { return regs_[word % kRegisterWords]; }
    void SetReg(u32 word, u32 value) { regs_[word % kRegisterWords] = value; }
    void SetCounter48(u32 low_word, u64 value);
    void SetCounterStep(u32 step) { counter_step_ = step; }
    u32 bar4(u64 offset) const;
    void SetBar4(u64 offset, u32 value) { bar4_[offset] = value; }
    size_t bar4_writes() const { return bar4_writes_; }
    void LatchFault(u32 block, u64 address, u32 info, u32 status);
    void SetQueueStopDelay(u64 ns) { stop_delay_ns_ = ns; }
    Pn40rSwitch &fabric() { return *switch_; }
    bool is_vf() const { return vf_; }
    Pn40rFlash &flash() { return flash_; }
    Pn40rVpd &vpd() { return vpd_; }
    Pn40rRings &rings() { return rings_; }

private:
    u32 ReadWord(u32 word);
    void WriteWord(u32 word, u32 value);
    bool IsCounter(u32 word, bool *wide) const;
    void TriggerVector(u32 vector);
    void PutMac();
    u64 Now() const;

    std::recursive_mutex mutex_;
    std::vector<u32> regs_;
    std::map<u64, u32> bar4_;
    size_t bar4_writes_ = 0;
    std::map<u32, u64> stop_at_; // enable word -> virtual time its bit clears
    bool vf_ = false;
    u32 vf_index_ = 0;
    bool bar4_on_ = true;
    bool alt_mode_ = false;
    u32 bus_speed_ = 8000;
    u32 bus_width_ = 8;
    bool link_down_ = false; // the link status reads an untrained link
    u8 mac_[6] = {0x02, 0x5a, 0x1e, 0x64, 0x00, 0x00};
    bool mac_markers_ = true;
    u64 stop_delay_ns_ = 0;
    u32 counter_step_ = 0;
    bool reset_completes_ = true;
    bool switch_ready_ = true;
    bool ari_ = true;
    u32 msix_vectors_ = 256;
    u32 vf_queues_ = 4;
    bool vf_reset_stuck_ = false;
    u32 msix_lost_vector_ = ~0u;
    bool msix_ignores_mask_ = false;
    bool msix_capability_ = true; // the MSI-X capability is in the capability list
    std::map<u32, u32> stuck_bits_; // word -> bits that read 0
    std::string switch_key_;
    u32 lport_map_ = 0xFF007000;
    Pn40rSwitch::PeerMode peer_mode_ = Pn40rSwitch::PeerMode::kNormal;
    std::shared_ptr<Pn40rSwitch> switch_;
    Pn40rFlash flash_; // the SPI flash controller in BAR 4 (pn40r_flash.h)
    Pn40rVpd vpd_;     // the VPD capability (pn40r_vpd.h)
    Pn40rRings rings_; // the data path (pn40r_rings.h)
};

} // namespace zkt::sim

#endif
