// The circuit breaker of the integrated LANs (MAC types 50 to 60) and the
// ZV15 (61): a filter stage of the manageability path. Its registers sit in
// a window of their own on the integrated LANs (0x5B64 the offset, 0x5B6C
// the value to write, 0x5B68 the value read, 0x5B60 command 1 read or 3
// write with bit 2 done; entries 8 bytes apart from 0x1000) and among the
// MAC registers on the ZV15 (entries 4 bytes apart from 0xA000). Each table
// keeps only the bits the block implements (some read one whatever is
// written). With the block on (control bits 1:0 both set), the transmit
// filter (configuration bit 2) holds back frames sent to its IPv4 address
// and prefix, and the receive filter diverts frames from its address to the
// manageability path: counted as received, never in the host's ring.
//
// Topology setting of a "gigabit" or "gigabit-zv15" function:
//   cb-ignore-prefix on | off  the filters compare no address bit: every
//                             IPv4 frame matches (default off)
#ifndef ZKT_SIM_GBE_CIRCUIT_BREAKER_H
#define ZKT_SIM_GBE_CIRCUIT_BREAKER_H

#include <map>
#include <string>

#include "sim/blocks/packets.h"
#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;

class GbeCircuitBreaker {
public:
    static constexpr const char *kSettings[] = {"cb-ignore-prefix"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);

    // Installs the block for the MAC type (nothing outside 50 to 61).
    void Attach(RegisterFile &registers, u32 mac_type);
    bool present() const { return registers_ != nullptr; }
    // Back to the reset values (a device reset).
    void Reset();

    // The filter stage (the DMA engine's manageability filter).
    bool BlocksTransmit(const Frame &frame);
    bool DivertsReceive(const Frame &frame);

    // A register of the block by map index and entry (tests).
    u32 Entry(unsigned index, unsigned entry);

private:
    u32 OffsetOf(unsigned index, unsigned entry) const;
    bool Matches(unsigned config, unsigned address, unsigned prefix, const Frame &frame, unsigned ip_offset);
    u32 Load(u32 offset);
    void Store(u32 offset, u32 value);

    RegisterFile *registers_ = nullptr;
    bool window_ = false; // the integrated LANs' window (else MAC registers)
    bool ignore_prefix_ = false;
    std::map<u32, u32> window_values_;
};

} // namespace zkt::sim

#endif
