// The mPHY of the JQ84 (the SoC part): 32-bit registers by a 16-bit
// address, reached through two MAC registers. Off by default, where both are
// plain storage as on the other parts.
//
// Registers (BAR 0):
//   0x00024 control: bits 15:0 the mPHY address, bit 16 busy (read only),
//           bit 29 line override, bit 30 acknowledge, bit 31 request
//   0x00E10 data: the addressed mPHY register, read or written
// Register 0x0004 of the mPHY with bits 10:8 all set puts the lane into its
// near-end loopback: what the MAC sends comes back to it.
//
// Topology setting:
//   mphy   yes | no | busy   the part has the mPHY (default no); busy: one
//          that never finishes an access, so the module refuses the mPHY
//          loopback (the link state keeps mode 0)
#ifndef ZKT_SIM_GBE_MPHY_H
#define ZKT_SIM_GBE_MPHY_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class GbeMphy {
public:
    static constexpr u32 kControl = 0x00024;
    static constexpr u32 kData = 0x00E10;
    static constexpr u32 kBusy = 0x00010000u;
    static constexpr u32 kLineOverride = 0x20000000u;
    static constexpr u32 kLoopbackRegister = 0x0004;
    static constexpr u32 kLoopbackBits = 0x00000700u;

    // A setting of the mPHY: *mine tells whether the key is its own.
    // The topology settings Configure takes.
    static constexpr const char *kSettings[] = {"mphy"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);
    void Attach(RegisterFile &registers, std::recursive_mutex &mutex);
    void SetPresent(bool present) { present_ = present; }
    bool present() const { return present_; }

    // The lane loops the MAC's transmit back.
    bool Loopback() const;
    u32 Peek(u32 address) const;
    void Poke(u32 address, u32 value) { registers_[address & 0xFFFF] = value; }
    // The control register keeps its busy bit set (an mPHY that never answers).
    void SetStuckBusy(bool stuck) { stuck_busy_ = stuck; }
    // Writes as they came: address, value, line override.
    struct Write {
        u32 address;
        u32 value;
        bool line_override;
    };
    const std::vector<Write> &writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }

private:
    RegisterFile *bar_ = nullptr;
    bool present_ = false;
    bool stuck_busy_ = false;
    std::map<u32, u32> registers_;
    std::vector<Write> writes_;
};

} // namespace zkt::sim

#endif
