// The simulated Halvik multi-gigabit copper PHY behind the 40-gigabit MDIO
// master (the `ext-phy halvik` setting): clause-45 registers of MMD 1, 3, 7
// and 30 as storage with the identity in 1.0002/1.0003; the vendor reset
// register 30.4191; PMA (1.0000) and PCS (3.0000) resets (a write with bit
// 15 makes the register read 0x8000 until `reset_ns` of virtual time have
// passed, then its idle value 0x2040); the PHY status word 30.400D built from
// a link state (up, speed in the PHY's numbering, frame type); the SerDes
// registers (1.Dxxx, and 3.A040) that show only while the window register
// 30.4110 (30.4111 for 3.A040) holds 0x2004; and the firmware's command
// mailbox (halvik_mailbox.h) on 30.4005 (command), 30.4037 (status) and
// 30.4038-30.403C (arguments).
#ifndef ZKT_SIM_HALVIK_HALVIK_PHY_H
#define ZKT_SIM_HALVIK_HALVIK_PHY_H

#include <cstdint>
#include <map>

#include "sim/halvik/halvik_mailbox.h"

namespace zkt::sim {

class VirtualClock;

class HalvikPhy {
public:
    static constexpr std::uint16_t kIdle = 0x2040;
    static constexpr unsigned kVendor = 30;
    static constexpr std::uint16_t kStatusWord = 0x400D, kWindowA = 0x4110, kWindowB = 0x4111,
                                   kWindowOpen = 0x2004;
    // The PHY's speed numbering in the status word.
    static constexpr std::uint8_t kSpeed2p5G = 1, kSpeed100M = 2, kSpeed5G = 3, kSpeed1G = 4, kSpeed10G = 6;

    HalvikPhy();
    void SetClock(VirtualClock *clock) { clock_ = clock; }

    std::uint64_t reset_ns = 5000000; // a reset takes 5 ms
    // MDIO reads may change state (the mailbox status counts its reads).
    std::uint16_t Read(unsigned mmd, unsigned reg);
    void Write(unsigned mmd, unsigned reg, std::uint16_t value);
    // A register as stored (the status word as built), without side effects.
    std::uint16_t Peek(unsigned mmd, unsigned reg) const;
    // Sets a register without the PHY reacting to it.
    void Poke(unsigned mmd, unsigned reg, std::uint16_t value);
    // Resets through the vendor register so far.
    unsigned vendor_resets() const { return vendor_resets_; }

    // The copper link the status word reports.
    struct Link {
        bool up = true;
        std::uint8_t speed = kSpeed10G;
        std::uint8_t frame_type = 1; // 1 IEEE 802.3bz, 2 NBASE-T
    };
    Link link;

    HalvikMailbox &mailbox() { return mailbox_; }

    // The processor's RAM as the firmware load fills it (halvik_ram.cpp):
    // 1.A817 = 9 writes the word 1.A81C:1.A81B at 1.A81A:1.A819; 1.A817 =
    // 0x38 streams the words written to 1.A81B (high half first in 1.A81C)
    // from that address up, 4 bytes apart, until 1.A817 is written again. A
    // PMA reset after a stream puts the image check in 30.400D bits 14-15
    // (01 good, 10 bad when `image_crc_bad`).
    std::uint32_t RamWord(std::uint32_t address) const;
    std::uint32_t streamed_words() const { return streamed_; }
    bool image_crc_bad = false;

private:
    static std::uint32_t Key(unsigned mmd, unsigned reg) { return (mmd & 0xFFFF) << 16 | (reg & 0xFFFF); }
    // The key of a SerDes register while its window is open (else the plain key).
    std::uint32_t Route(unsigned mmd, unsigned reg) const;
    VirtualClock *clock_ = nullptr;
    std::map<std::uint32_t, std::uint16_t> regs_;
    std::map<std::uint32_t, std::uint16_t> serdes_;
    std::map<std::uint32_t, std::uint64_t> busy_until_; // a reset in progress, by register
    unsigned vendor_resets_ = 0;
    HalvikMailbox mailbox_;
    void RamWritten(unsigned reg, std::uint16_t value);
    void ImageChecked();
    std::map<std::uint32_t, std::uint32_t> ram_;
    bool streaming_ = false;
    std::uint32_t stream_at_ = 0, streamed_ = 0;
};

} // namespace zkt::sim

#endif
