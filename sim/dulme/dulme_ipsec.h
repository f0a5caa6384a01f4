// The IPsec security-association tables of the 10-gigabit models from ZV59
// on, behind their index registers: the transmit SA table (1024 entries of
// key words 0x8908-0x8914 and salt 0x8904; index 0x8900) and the receive IP
// address (128 entries, 0x8E04-0x8E10), SPI (1024, SPI 0x8E14 and IP index
// 0x8E18) and key (1024, key words 0x8E1C-0x8E28, salt 0x8E2C, mode 0x8E30)
// tables (index 0x8E00, bits 2:1 the table). In an index register bits 12:3
// are the entry, bit 30 reads it into the data registers, bit 31 writes them
// into it; the command bit stays set for the command time (or for ever) and
// bit 0, the direction's enable, is kept.
// With the transmit enable (0x8900 bit 0) a frame sent under transmit SA i
// (the context descriptor's SA index) gets the keyed integrity value of
// that entry's key and salt (sim/blocks/keyed_integrity.h) in its ICV: the
// last 16 bytes of its AH header, or of an ESP packet.
// With the receive enable (0x8E00 bit 0) a received ESP or AH frame whose
// destination address (IPv4 in word 0, IPv6 in words 0-3; each word the
// address bytes least significant first, as the 5-tuple filters hold them)
// and SPI (the SPI bytes, likewise) an IP and SPI entry hold, with a valid
// key entry of the same protocol and IP version, is marked processed: the
// security-protocol bits of its packet info (0x1000 ESP, 0x2000 AH) and the
// security-processed bit 17 of its status. Its ICV is checked under that key
// entry's key and salt: one that differs (a frame sent under another key, or
// changed on its way) carries security result 3, authentication failed, in
// status bits 28:27.
#ifndef ZKT_SIM_DULME_IPSEC_H
#define ZKT_SIM_DULME_IPSEC_H

#include <array>
#include <map>
#include <mutex>
#include <utility>

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmeIpsec {
public:
    static constexpr u32 kTxIndex = 0x8900, kRxIndex = 0x8E00, kRead = 0x40000000u, kWrite = 0x80000000u;
    using Entry = std::array<u32, 6>;

    void Install(RegisterFile *registers, VirtualClock *clock);

    // Knobs: the time a command takes (~0: never done).
    void SetCommandTimeNs(u64 nanoseconds) { command_ns_ = nanoseconds; }

    // An entry of a table: 0 transmit, 1 IP, 2 SPI, 3 key (zeros when never
    // written); Set puts one in place without a command, as another user of
    // the tables would have left it.
    Entry Get(u32 table, u32 index) const;
    void Set(u32 table, u32 index, const Entry &entry);
    u32 commands() const { return commands_; }

    // What a received frame an SA matches adds to its write-back: the
    // security-protocol bits of packet info and the status bits (processed,
    // and the result of the ICV check); both 0 when none matches.
    struct Marks {
        u32 info = 0;
        u32 status = 0;
    };
    Marks Match(const Frame &frame) const;
    static constexpr u32 kEsp = 0x1000, kAh = 0x2000, kProcessed = 1u << 17, kAuthenticationFailed = 3u << 27;

    // A frame sent under transmit SA `index`: its ICV stamped with that
    // entry's key and salt while the transmit enable is on.
    void Protect(Frame &frame, u32 index) const;
    // Stamps the ICV a frame carries under `key` and `salt` (what a peer
    // holding that association sends); false for a frame without AH or ESP.
    static bool Seal(Frame &frame, const std::array<u32, 4> &key, u32 salt);

private:
    void Command(u32 index_register, u32 value);
    void Complete(u32 index_register, u32 value);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    mutable std::recursive_mutex mutex_;
    std::map<std::pair<u32, u32>, Entry> tables_;
    u64 command_ns_ = 20000; // 20 us
    u32 commands_ = 0;
};

} // namespace zkt::sim

#endif
