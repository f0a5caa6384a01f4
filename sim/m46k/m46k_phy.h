// The M46K copper PHY over clause-45 MDIO, as far as its transmitter test
// modes go: device 0 register 0 (control) and register 9 (1000BASE-T
// control, test mode in bits 15..13), device 1 register 132 (multi-gigabit
// test mode and tone). Every write is logged with the virtual time it
// happened at; reads of a register can be made to fail.
#ifndef ZKT_SIM_M46K_PHY_H
#define ZKT_SIM_M46K_PHY_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

class M46kPhyModel {
public:
    struct LoggedWrite {
        u32 device;
        u32 reg;
        u16 value;
        u64 at_ns;
        bool operator==(const LoggedWrite &other) const = default;
    };

    M46kPhyModel();
    void SetClock(VirtualClock *clock) { clock_ = clock; }

    // 0, or the injected status.
    u32 Read(u32 device, u32 reg, u16 &value);
    u32 Write(u32 device, u32 reg, u16 value);

    u16 Peek(u32 device, u32 reg) const;
    void Poke(u32 device, u32 reg, u16 value) { registers_[{device, reg}] = value; }
    void FailReads(u32 device, u32 reg, u32 status) { readFaults_[{device, reg}] = status; }
    void FailWrites(u32 device, u32 reg, u32 status) { writeFaults_[{device, reg}] = status; }

    const std::vector<LoggedWrite> &writes() const { return writes_; }
    // Appends every write to `file` as a line "<device> <register> <value
    // in hex> <virtual time in ns>".
    void LogTo(const std::string &file) { log_ = file; }

private:
    using Key = std::pair<u32, u32>;
    VirtualClock *clock_ = nullptr;
    std::map<Key, u16> registers_;
    std::map<Key, u32> readFaults_;
    std::map<Key, u32> writeFaults_;
    std::vector<LoggedWrite> writes_;
    std::string log_;
};

} // namespace zkt::sim

#endif
