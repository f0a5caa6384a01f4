// The least Halvik PHY the 40-gigabit port needs behind its MDIO master:
// clause-45 registers as plain storage with the identity in 1.0002/1.0003,
// the vendor reset register 30.4191, and PMA (1.0000) and PCS (3.0000)
// resets: a write with bit 15 makes the register read 0x8000 until
// `reset_ns` of virtual time have passed, then its idle value 0x2040.
// Kept apart from the controller model so it can join a Halvik family model.
#ifndef ZKT_SIM_BRENMOOR_HALVIK_PHY_H
#define ZKT_SIM_BRENMOOR_HALVIK_PHY_H

#include <cstdint>
#include <map>

namespace zkt::sim {

class VirtualClock;

class HalvikPhy {
public:
    static constexpr std::uint16_t kIdle = 0x2040;
    HalvikPhy();
    void SetClock(VirtualClock *clock) { clock_ = clock; }

    std::uint64_t reset_ns = 5000000; // a reset takes 5 ms
    std::uint16_t Read(unsigned mmd, unsigned reg) const;
    void Write(unsigned mmd, unsigned reg, std::uint16_t value);
    std::uint16_t Peek(unsigned mmd, unsigned reg) const;
    // Resets through the vendor register so far.
    unsigned vendor_resets() const { return vendor_resets_; }

private:
    static std::uint32_t Key(unsigned mmd, unsigned reg) { return (mmd & 0xFFFF) << 16 | (reg & 0xFFFF); }
    VirtualClock *clock_ = nullptr;
    std::map<std::uint32_t, std::uint16_t> regs_;
    std::map<std::uint32_t, std::uint64_t> busy_until_; // a reset in progress, by register
    unsigned vendor_resets_ = 0;
};

} // namespace zkt::sim

#endif
