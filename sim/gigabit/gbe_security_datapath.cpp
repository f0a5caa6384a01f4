// The IPsec and LinkSec data path of the simulated gigabit port: integrity
// values written on transmit, checked on receive, and the receive marks.
#include "sim/gigabit/gbe_security.h"

#include "sim/blocks/keyed_integrity.h"

namespace zkt::sim {

namespace {

// Locate finds the IPsec header and integrity value in a raw Ethernet frame, and both directions
// build on it. Protect computes the value with a transmit entry's key and writes it into the
// frame; Inspect recomputes it with the matching receive entry and compares. Both go through
// IntegrityValue, so the two ends agree when key and salt agree. They hold the tables' mutex and
// read the engine bits afresh for each frame.
constexpr u32 kIpSecControl = 0xB430;
constexpr u32 kTransmitEngine = 0x1;
constexpr u32 kReceiveEngine = 0x2;
constexpr u32 kLinkSecReceiveControl = 0xB304;
constexpr u32 kLinkSecValidation = 0xCu;
constexpr u8 kEspProtocol = 50;
constexpr u8 kAhProtocol = 51;
constexpr u32 kIcvBytes = 16;
constexpr u32 kEspEntry = 1u << 2; // receive entry control: ESP
constexpr u32 kProcessed = 1u << 17;
constexpr u32 kIntegrityError = 1u << 27;
constexpr u32 kTypeEsp = 0x1000;
constexpr u32 kTypeAh = 0x2000;

u32 Be32(const Frame &f, u32 at)
{
    return (u32)f[at] << 24 | (u32)f[at + 1] << 16 | (u32)f[at + 2] << 8 | f[at + 3];
}

u32 Swap32(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Where an IPv4 frame's AH or ESP header and its ICV lie.
struct ProtectedFrame {
    bool valid = false;
    bool esp = false;
    u32 ip_at = 0, ip_end = 0;
    u32 spi = 0, destination = 0;
    u32 icv_at = 0;
};

// An early return leaves valid false with other fields possibly half filled, so callers must test
// valid before using an offset.
ProtectedFrame Locate(const Frame &f)
{
    ProtectedFrame p;
    u32 at = 12;
    // Each VLAN tag adds four bytes: the IP header starts at 14 without a tag and at 18 with one.
    while (at + 2 <= f.size() && f[at] == 0x81 && f[at + 1] == 0x00)
        at += 4;
    if (at + 2 + 20 > f.size() || f[at] != 0x08 || f[at + 1] != 0x00)
        return p;
    p.ip_at = at + 2;
    const u8 *ip = &f[p.ip_at];
    const u32 header = (u32)(ip[0] & 0xF) * 4;
    const u32 total = (u32)ip[2] << 8 | ip[3];
    if ((ip[0] >> 4) != 4 || header < 20 || (ip[9] != kAhProtocol && ip[9] != kEspProtocol))
        return p;
    p.ip_end = p.ip_at + total;
    p.esp = ip[9] == kEspProtocol;
    const u32 sec = p.ip_at + header;
    // The end comes from the IP total length, so Ethernet padding is left out. The 24 bytes are
    // the 8-byte ESP header plus the 16-byte integrity value, and they also keep the SPI read in
    // bounds.
    if (p.ip_end > f.size() || sec + 24 > p.ip_end)
        return p;
    p.destination = Be32(f, p.ip_at + 16);
    p.spi = Be32(f, p.esp ? sec : sec + 4);
    if (p.esp) {
        p.icv_at = p.ip_end - kIcvBytes;
    } else {
        // AH gives its length in 32-bit words less two: a field of 5 means 28 bytes, the least
        // accepted here, and puts the integrity value 12 bytes into the header.
        const u32 length = (u32)(f[sec + 1] + 2) * 4;
        if (length < 12 + kIcvBytes || sec + length > p.ip_end)
            return p;
        p.icv_at = sec + length - kIcvBytes;
    }
    p.valid = p.icv_at >= sec + 8;
    return p;
}

} // namespace

std::array<u8, 16> GbeSecurity::IntegrityValue(const Association &sa, const Frame &frame, u32 ip_at, u32 ip_end,
                                               u32 icv_at)
{
    // Works on a copy, so the frame keeps its real header. Routers change the TTL and checksum on
    // the way, and the integrity value cannot cover itself, so all three count as zero at both
    // ends.
    Frame covered(frame.begin() + ip_at, frame.begin() + ip_end);
    covered[8] = 0; // TTL
    covered[10] = covered[11] = 0;
    std::fill_n(covered.begin() + (icv_at - ip_at), kIcvBytes, 0);
    return KeyedIntegrityValue(sa.key, sa.salt, covered.data(), covered.size());
}

void GbeSecurity::Protect(Frame &frame, u32 index)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!registers_ || !(registers_->Peek(kIpSecControl) & kTransmitEngine))
        return;
    const ProtectedFrame p = Locate(frame);
    if (!p.valid)
        return;
    const std::array<u8, 16> icv = IntegrityValue(transmit_[index % kEntries], frame, p.ip_at, p.ip_end, p.icv_at);
    // Overwrites 16 bytes already in the frame without growing it, so the sender must have left
    // room for them.
    std::copy(icv.begin(), icv.end(), frame.begin() + p.icv_at);
}

GbeSecurity::Marks GbeSecurity::Inspect(const Frame &frame)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Marks marks;
    if (!registers_)
        return marks;
    const ProtectedFrame p = Locate(frame);
    if (p.valid && (registers_->Peek(kIpSecControl) & kReceiveEngine)) {
        // The first entry that matches SPI, destination and protocol decides; later duplicates are
        // not tried.
        for (const Association &entry : receive_) {
            // The module writes the SPI and the address words byte-swapped;
            // an IPv4 destination is the last address word.
            if (Swap32(entry.spi) != p.spi || Swap32(entry.address[3]) != p.destination ||
                ((entry.control & kEspEntry) != 0) != p.esp)
                continue;
            const std::array<u8, 16> icv = IntegrityValue(entry, frame, p.ip_at, p.ip_end, p.icv_at);
            marks.word0 = p.esp ? kTypeEsp : kTypeAh;
            marks.word2 = kProcessed;
            // A mismatch only adds an error mark beside the processed one; the frame itself is
            // neither changed nor dropped here.
            if (!std::equal(icv.begin(), icv.end(), frame.begin() + p.icv_at))
                marks.word2 |= kIntegrityError;
            return marks;
        }
    }
    // Reached by any frame that no association claimed, including an IPsec frame with an unknown
    // SPI.
    if (registers_->Peek(kLinkSecReceiveControl) & kLinkSecValidation)
        marks.word2 = kProcessed;
    return marks;
}

} // namespace zkt::sim
