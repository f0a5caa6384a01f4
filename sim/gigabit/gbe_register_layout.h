// The gigabit port's plain registers as its MAC type builds them: which bits
// of the receive/transmit ring, flow-control, multicast-table and gap
// registers hold what is written (the rest read 0), the values the
// control, flow-control, VLAN and management registers take after a device
// reset on the ZV15 generation and later, a register bit stuck at a level,
// and a log of the register reads a test asks for.
//
// Topology settings ("setting <key> <value>"):
//   register-stuck-bit <offset>:<bit>:<0|1>   BAR 0 register <offset> reads bit <bit> as 0 or 1
//                                             (sim/blocks/stuck_bits.h; repeatable)
#ifndef ZKT_SIM_GBE_REGISTER_LAYOUT_H
#define ZKT_SIM_GBE_REGISTER_LAYOUT_H

#include <string>
#include <vector>

#include "sim/blocks/stuck_bits.h"
#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;

class GbeRegisterLayout {
public:
    static constexpr const char *kSettings[] = {"register-stuck-bit"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);

    // Declares the registers for the module's MAC type code of the port
    // (1 to 70) and its PCI device ID.
    void Attach(RegisterFile &registers, u32 code, u16 device_id);
    // A 32-bit BAR 0 read as the port answers it.
    u32 AfterRead(u64 offset, u32 value);

    // The log of 32-bit BAR 0 reads, kept while on.
    void LogReads(bool on)
    {
        logging_ = on;
        read_log_.clear();
    }
    const std::vector<u32> &read_log() const { return read_log_; }
    // One stuck bit in place of those set before.
    void SetStuckBit(u32 offset, u32 bit, u32 level)
    {
        stuck_.Clear();
        stuck_.Set(offset, bit, level);
    }

    void ClearStuckBit() { stuck_.Clear(); }

private:
    RegisterFile *registers_ = nullptr;
    u32 code_ = 0;
    StuckLevels stuck_;
    bool logging_ = false;
    std::vector<u32> read_log_;
};

} // namespace zkt::sim

#endif
