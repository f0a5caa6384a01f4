// The IPsec security-association tables behind their index registers.
#include "sim/dulme/dulme_ipsec.h"

#include <algorithm>

#include "sim/blocks/keyed_integrity.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Keeps security associations in tables that software reaches through index and data registers,
// and applies them to frames. A command bit rising in an index register runs Command, then
// Complete, at once or after a virtual delay, which moves one entry between the data registers and
// tables_. Protect seals a frame with a transmit entry, and Match finds the receive entries for a
// frame and checks its ICV. Both use the same locating and keyed-value helpers, so the two
// directions agree. The mutex is recursive because these methods call one another while holding
// it.
struct Layout {
    u32 first; // the first data register
    u32 count; // data registers
};

// The data registers of each table: transmit, IP, SPI, key.
constexpr Layout kLayouts[] = {{0x8904, 5}, {0x8E04, 4}, {0x8E14, 2}, {0x8E1C, 6}};

} // namespace

void DulmeIpsec::Install(RegisterFile *registers, VirtualClock *clock)
{
    registers_ = registers;
    clock_ = clock;
    for (u32 index_register : {kTxIndex, kRxIndex})
        registers->OnWrite(index_register, [this, index_register](u64, u32 before, u32 after) {
            // Only a change from no command bit to at least one starts a command, so rewriting the
            // register while one is pending does not start a second.
            if ((after & (kRead | kWrite)) && !(before & (kRead | kWrite)))
                Command(index_register, after);
        });
}

void DulmeIpsec::Command(u32 index_register, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_++;
    // A delay of all ones means the command is counted but never finishes: its bits stay set and
    // no entry moves.
    if (command_ns_ == ~0ull)
        return;
    if (clock_ && command_ns_)
        clock_->ScheduleAfter(command_ns_, [this, index_register, value] { Complete(index_register, value); });
    else
        Complete(index_register, value);
}

void DulmeIpsec::Complete(u32 index_register, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 table = index_register == kTxIndex ? 0 : (value >> 1) & 0x3;
    // Table 0 is the transmit table, which the receive index register must not reach.
    if (table == 0 && index_register != kTxIndex)
        return;
    // An index value of 0x2C, command bits aside, names table 2, entry 5.
    const u32 entry = (value >> 3) & 0x3FF;
    // The IP table has 128 entries. A higher index moves no data, but the command bits still clear
    // so that a poll for completion ends.
    if (table == 1 && entry >= 128) {
        registers_->Poke(index_register, registers_->Peek(index_register) & ~(kRead | kWrite));
        return;
    }
    const Layout &layout = kLayouts[table];
    // Reading an entry that was never written creates it with zeros, and those zeros go to the
    // data registers.
    Entry &stored = tables_[{table, entry}];
    for (u32 i = 0; i < layout.count; i++) {
        // The write bit wins if both are set. The data registers are read now, at completion, not
        // when the command was issued.
        if (value & kWrite)
            stored[i] = registers_->Peek(layout.first + 4 * i);
        else
            registers_->Poke(layout.first + 4 * i, stored[i]);
    }
    // The bits clear after the data has moved, so software that sees them clear finds the entry
    // ready.
    registers_->Poke(index_register, registers_->Peek(index_register) & ~(kRead | kWrite));
}

namespace {

constexpr u32 kIpsecTxEnable = 1u, kIpsecRxEnable = 1u;
constexpr size_t kIpsecIcvBytes = 16;

u32 AddressWord(const u8 *p)
{
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

// Where a frame's AH or ESP header, its SPI and its ICV lie.
struct IpsecLocated {
    bool secured = false; // an AH or ESP header with its SPI
    bool esp = false, ipv6 = false;
    size_t ip_at = 0, ip_end = 0;
    size_t icv_at = 0; // 0: no room for an ICV
    u32 spi = 0;
    std::array<u32, 4> address = {};
};

IpsecLocated IpsecLocate(const Frame &frame)
{
    IpsecLocated p;
    size_t at = 12;
    // One VLAN tag is skipped, which moves the EtherType from byte 12 to 16.
    if (frame.size() >= 18 && frame[12] == 0x81 && frame[13] == 0x00)
        at = 16;
    if (frame.size() < at + 2)
        return p;
    const u16 ether_type = (u16)(frame[at] << 8 | frame[at + 1]);
    p.ip_at = at + 2;
    const u8 *ip = frame.data() + p.ip_at;
    const size_t left = frame.size() - p.ip_at;
    u8 protocol = 0;
    size_t header = 0, total = 0;
    if (ether_type == 0x0800 && left >= 20 && (ip[0] >> 4) == 4) {
        protocol = ip[9];
        header = (ip[0] & 0xFu) * 4;
        total = (size_t)ip[2] << 8 | ip[3];
        p.address[0] = AddressWord(ip + 16);
    } else if (ether_type == 0x86DD && left >= 40 && (ip[0] >> 4) == 6) {
        p.ipv6 = true;
        protocol = ip[6];
        header = 40;
        total = 40 + ((size_t)ip[4] << 8 | ip[5]);
        for (u32 i = 0; i < 4; i++)
            p.address[i] = AddressWord(ip + 24 + 4 * i);
    } else {
        return p;
    }
    p.esp = protocol == 50;
    // The 8 bytes past the IP header guarantee that the SPI can be read for either protocol. An
    // IPv6 extension header before AH or ESP leaves the frame unsecured here.
    if ((!p.esp && protocol != 51) || left < header + 8)
        return p;
    p.secured = true;
    // ESP begins with its SPI, while AH has 4 bytes before it.
    p.spi = AddressWord(ip + header + (p.esp ? 0 : 4));
    // The packet ends where its IP length says (padding behind it is not covered).
    p.ip_end = p.ip_at + std::min(total, left);
    const size_t security = p.ip_at + header;
    if (p.esp) {
        if (p.ip_end >= security + 8 + kIpsecIcvBytes)
            p.icv_at = p.ip_end - kIpsecIcvBytes;
    } else {
        // The AH length field counts 32-bit words less 2: a value of 5 means 28 bytes, 12 fixed
        // and 16 of ICV, so the ICV starts 12 bytes in.
        const size_t length = ((size_t)frame[security + 1] + 2) * 4;
        if (length >= 12 + kIpsecIcvBytes && security + length <= p.ip_end)
            p.icv_at = security + length - kIpsecIcvBytes;
    }
    return p;
}

// The keyed value over the IP packet, its fields that change on the way
// (IPv4 TTL and header checksum, IPv6 hop limit) and its ICV taken as 0.
std::array<u8, 16> IpsecIntegrityValue(const std::array<u32, 4> &key, u32 salt, const Frame &frame, const IpsecLocated &p)
{
    Frame covered(frame.begin() + (long)p.ip_at, frame.begin() + (long)p.ip_end);
    if (p.ipv6) {
        covered[7] = 0;
    } else {
        covered[8] = 0;
        covered[10] = covered[11] = 0;
    }
    // Callers must have checked that icv_at is not 0, or this position would lie before the copy.
    std::fill_n(covered.begin() + (long)(p.icv_at - p.ip_at), kIpsecIcvBytes, 0);
    return KeyedIntegrityValue(key, salt, covered.data(), covered.size());
}

} // namespace

// Overwrites the ICV in place without changing the frame's length, so the sender must have left
// room for it. What stood there does not matter, since it counts as 0.
bool DulmeIpsec::Seal(Frame &frame, const std::array<u32, 4> &key, u32 salt)
{
    const IpsecLocated p = IpsecLocate(frame);
    if (!p.secured || !p.icv_at)
        return false;
    const std::array<u8, 16> icv = IpsecIntegrityValue(key, salt, frame, p);
    std::copy(icv.begin(), icv.end(), frame.begin() + (long)p.icv_at);
    return true;
}

void DulmeIpsec::Protect(Frame &frame, u32 index) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!registers_ || !(registers_->Peek(kTxIndex) & kIpsecTxEnable))
        return;
    // A transmit entry holds the salt, then the key words.
    const Entry sa = Get(0, index & 0x3FF);
    Seal(frame, {sa[1], sa[2], sa[3], sa[4]}, sa[0]);
}

// Looks up the destination address, then an SPI entry pointing to that address entry, then the key
// entry with the SPI entry's index. Empty marks mean that no association fits.
DulmeIpsec::Marks DulmeIpsec::Match(const Frame &frame) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!registers_ || !(registers_->Peek(kRxIndex) & kIpsecRxEnable))
        return {};
    const IpsecLocated p = IpsecLocate(frame);
    if (!p.secured)
        return {};
    for (u32 n = 0; n < 128; n++) {
        const Entry ip_entry = Get(1, n);
        if (!std::equal(p.address.begin(), p.address.end(), ip_entry.begin()))
            continue;
        for (const auto &[key, spi_entry] : tables_) {
            // SPI 0 never matches, which keeps entries that a read created as zeros out of the
            // search.
            if (key.first != 2 || spi_entry[0] != p.spi || spi_entry[1] != n || p.spi == 0)
                continue;
            // A key entry holds the key words, the salt and the mode.
            const Entry sa = Get(3, key.second);
            const u32 mode = sa[5];
            // Bit 0 marks the entry valid, bit 2 ESP and bit 4 IPv6: ESP over IPv4 needs 0x5 in
            // these bits, AH over IPv6 0x11. A mismatch moves on to the next SPI entry.
            if (!(mode & 1u) || ((mode >> 2) & 1u) != (p.esp ? 1u : 0u) || ((mode >> 4) & 1u) != (p.ipv6 ? 1u : 0u))
                continue;
            Marks marks{p.esp ? kEsp : kAh, kProcessed};
            // A frame without room for an ICV counts as failed, but is still marked as processed.
            bool authentic = p.icv_at != 0;
            if (authentic) {
                const std::array<u8, 16> icv = IpsecIntegrityValue({sa[0], sa[1], sa[2], sa[3]}, sa[4], frame, p);
                authentic = std::equal(icv.begin(), icv.end(), frame.begin() + (long)p.icv_at);
            }
            if (!authentic)
                marks.status |= kAuthenticationFailed;
            return marks;
        }
    }
    return {};
}

// Returns a copy, zeros for an absent entry, and unlike a register read does not create it.
DulmeIpsec::Entry DulmeIpsec::Get(u32 table, u32 index) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = tables_.find({table, index});
    return found == tables_.end() ? Entry{} : found->second;
}

// Replaces the entry directly, without the registers, the delay or the command count.
void DulmeIpsec::Set(u32 table, u32 index, const Entry &entry)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    tables_[{table, index}] = entry;
}

} // namespace zkt::sim
