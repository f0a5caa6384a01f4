// The 100-gigabit firmware peer's link commands per logical port, its
// alternate RAM, managed MAC addresses and RSS tables.
#include "sim/ozuk/ozuk_link.h"

#include "sim/blocks/link_retrain.h"

#include <stdio.h>

#include <algorithm>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Answers the link, MAC, alternate RAM and RSS commands from state kept in OzukLinkPeer. Answer
// picks the handler by opcode. A configuration set with 0x0601 is only stored; the link changes
// when Settle runs, which 0x0605 triggers directly or through a timer. Settle matches the
// configuration with the port's PHY types, updates the link and calls on_link and on_event, and
// LinkStatus later reports the result. Port numbers from descriptors are taken modulo kPorts, so
// they stay inside the arrays.
constexpr u8 kLinkRcOk = 0, kLinkRcNoEntry = 2, kLinkRcInvalid = 14;
constexpr u16 kLinkUnknownSpeed = 0x8000;

// Speed groups of the PHY-type bits (word 0 low, 1 high) as firmware speeds.
struct LinkSpeedGroup {
    u8 word, first, last;
    u16 speed;
};
// Bit ranges are inclusive. The default low word has bits 51 and 52 set, which both fall in the
// 51-63 group and give 0x400. A high-word bit above 4 matches no group and reads as unknown speed.
constexpr LinkSpeedGroup kLinkSpeedGroups[] = {{0, 0, 1, 0x2},    {0, 2, 6, 0x4},     {0, 7, 9, 0x8},
                             {0, 10, 11, 0x10}, {0, 12, 18, 0x20},  {0, 19, 29, 0x80},
                             {0, 30, 35, 0x100}, {0, 36, 50, 0x200}, {0, 51, 63, 0x400},
                             {1, 0, 4, 0x400}};

u64 LinkGet64(const std::vector<u8> &b, size_t at)
{
    u64 v = 0;
    // Bytes are little-endian, so the loop starts at the top one. The caller must make sure that
    // at + 7 is inside the vector.
    for (int i = 7; i >= 0; i--)
        v = v << 8 | b[at + i];
    return v;
}

void LinkPut64(std::vector<u8> &b, size_t at, u64 v)
{
    for (int i = 0; i < 8; i++)
        b[at + i] = (u8)(v >> (8 * i));
}

void LinkPut16(std::vector<u8> &b, size_t at, u16 v)
{
    b[at] = (u8)v;
    b[at + 1] = (u8)(v >> 8);
}

u64 LinkHighestBit(u64 v)
{
    // Zero is handled apart because __builtin_clzll is undefined for it. For the default low word
    // it counts 11 leading zeros, so bit 52 is kept.
    return v ? 1ull << (63 - __builtin_clzll(v)) : 0;
}

} // namespace

OzukLinkPeer::OzukLinkPeer()
{
    for (u32 i = 0; i < kPorts; i++)
        macs[i] = {0x00, 0x1B, 0x21, 0xA0, 0x00, (u8)(0x10 + i)};
    // Has to follow the loop, since it copies the addresses just filled in.
    SeedAlternateMacs();
}

void OzukLinkPeer::SeedAlternateMacs()
{
    for (u32 i = 0; i < kPorts; i++) {
        const std::array<u8, 6> &m = macs[i];
        // The first four MAC bytes go into one word, lowest byte first, and the last two into the
        // next word with bit 31 set. PF 3 uses words 192 and 193. alt_written is left alone, so
        // seeding does not count as a write for 0x0904.
        alt_ram[64 * i] = (u32)m[0] | (u32)m[1] << 8 | (u32)m[2] << 16 | (u32)m[3] << 24;
        alt_ram[64 * i + 1] = (u32)m[4] | (u32)m[5] << 8 | 0x80000000u;
    }
}

u64 OzukLinkPeer::NowMs() const
{
    return clock_ ? clock_->Peek() / 1000000 : 0;
}

// Has to list the same opcodes as Answer, whose default branch passes whatever it does not name to
// Rss.
bool OzukLinkPeer::Handles(u16 opcode)
{
    switch (opcode) {
    case 0x0107: case 0x0108: case 0x0203: case 0x0600: case 0x0601: case 0x0603: case 0x0605: case 0x0607:
    case 0x0613: case 0x0620: case 0x0622: case 0x06E0: case 0x06E9: case 0x0900: case 0x0902: case 0x0904:
    case 0x0906: case 0x0B02: case 0x0B03: case 0x0B04: case 0x0B05:
        return true;
    default:
        return false;
    }
}

u16 OzukLinkPeer::SpeedOfType(u64 low, u64 high)
{
    const u8 word = low ? 0 : 1;
    const u64 value = low ? low : high;
    // Exactly one of the two words may be set; none or both gives the unknown speed.
    if (!value || (low && high))
        return kLinkUnknownSpeed;
    // This finds the lowest set bit, so a caller with several types must first isolate the one it
    // means, as Settle does with LinkHighestBit.
    const int bit = __builtin_ctzll(value);
    for (const LinkSpeedGroup &g : kLinkSpeedGroups) {
        if (g.word == word && bit >= g.first && bit <= g.last)
            return g.speed;
    }
    return kLinkUnknownSpeed;
}

std::pair<u64, u64> OzukLinkPeer::Reported(const Port &port, u8 mode) const
{
    // Until a configuration is set, mode 4 falls through to its own mode_types entry or the
    // default types.
    if (mode == 4 && port.configured)
        return {LinkGet64(std::vector<u8>(port.cfg.begin(), port.cfg.end()), 0),
                LinkGet64(std::vector<u8>(port.cfg.begin(), port.cfg.end()), 8)};
    auto it = port.mode_types.find(mode);
    return it != port.mode_types.end() ? it->second : std::make_pair(port.phy_low, port.phy_high);
}

void OzukLinkPeer::Settle(u32 lport)
{
    Port &port = ports[lport % kPorts];
    // The old state is saved before it is overwritten, because the event below is sent only on a
    // change.
    const bool was_up = port.up;
    const u16 was_speed = port.speed;
    u64 low = port.phy_low, high = port.phy_high;
    if (port.configured) {
        // A configuration can only narrow the types. If it allows just bit 51 of the default 51
        // and 52, the link runs on bit 51; if nothing is left in common, the link stays down with
        // speed 0.
        const std::vector<u8> cfg(port.cfg.begin(), port.cfg.end());
        low &= LinkGet64(cfg, 0);
        high &= LinkGet64(cfg, 8);
    }
    // The fastest type both ends allow; a high-word type counts above any low one.
    port.active_high = LinkHighestBit(high);
    port.active_low = port.active_high ? 0 : LinkHighestBit(low);
    port.up = port.media && port.link_allowed && (port.active_low || port.active_high);
    port.speed = port.up ? SpeedOfType(port.active_low, port.active_high) : 0;
    if (!port.up)
        port.active_low = port.active_high = 0;
    // Called on every settle, changed or not, unlike the event below, which also needs lse to be
    // set.
    if (on_link)
        on_link(lport % kPorts, port);
    if ((was_up != port.up || was_speed != port.speed) && port.lse && on_event) {
        QueueDescriptor event{};
        DescPut16(event, 2, 0x0607);
        event[16] = (u8)(lport % kPorts);
        on_event(event);
    }
}

// A restart retrains the link for the time the SerDes media takes at the
// port's speed.
u64 OzukLinkPeer::RestartDownMs(const Port &port) const
{
    // A delay set to 0 means no down time and differs from an unset one, which falls through to
    // the media's retrain time.
    if (link_up_delay_ms)
        return *link_up_delay_ms;
    // Firmware speed bits, slowest first, in Mb/s.
    static constexpr u32 kMbps[] = {10, 100, 1000, 2500, 5000, 10000, 20000, 25000, 40000, 50000, 100000, 200000};
    u32 mbps = 0;
    for (u32 bit = 0; bit < sizeof(kMbps) / sizeof(kMbps[0]); bit++) {
        // Later matches overwrite earlier ones, so the fastest set bit wins: speed 0x400 is bit
        // 10, which is 100000 Mb/s.
        if (port.speed & (1u << bit))
            mbps = kMbps[bit];
    }
    return LinkRetrainMs(LinkMedia::Serdes, mbps);
}

u8 OzukLinkPeer::Answer(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    switch (opcode) {
    case 0x0600:
        return PhyCaps(desc, buffer);
    case 0x0601: {
        // Checked before anything is copied, so a short buffer leaves the earlier configuration in
        // force.
        if (buffer.size() < 24)
            return kLinkRcInvalid;
        Port &port = PortOf(desc);
        std::copy(buffer.begin(), buffer.begin() + 24, port.cfg.begin());
        port.configured = true;
        return kLinkRcOk;
    }
    case 0x0603:
        max_frame_size = DescGet16(desc, 16);
        return kLinkRcOk;
    case 0x0605: {
        Port &port = PortOf(desc);
        if (!(desc[18] & 0x4)) {
            const bool was = port.link_allowed;
            // Lowered only for this Settle call. The port then stays down until another Settle,
            // and a port that was already barred remains barred.
            port.link_allowed = false;
            Settle(desc[16]);
            port.link_allowed = was;
        } else if (const u64 down_ms = RestartDownMs(port); down_ms && clock_ && port.up) {
            // A restart takes the link down; it comes back after the delay.
            const u32 lport = desc[16];
            // The down time was computed before this point because it depends on port.speed, which
            // Settle sets to 0 when the link drops.
            const bool was = port.link_allowed;
            port.link_allowed = false;
            Settle(lport);
            port.link_allowed = was;
            // Captures the port number by value, since the descriptor may be gone by then. The
            // link comes back with the configuration and media of that later moment.
            clock_->ScheduleAfter(down_ms * 1000000ull, [this, lport] { Settle(lport); });
        } else {
            Settle(desc[16]);
        }
        return kLinkRcOk;
    }
    case 0x0607:
        return LinkStatus(desc, buffer);
    case 0x0613:
        PortOf(desc).event_mask = DescGet16(desc, 24);
        return kLinkRcOk;
    case 0x0203: {
        Port &port = ports[0];
        port.port_params = DescGet16(desc, 16);
        port.port_vsi = DescGet16(desc, 18);
        return kLinkRcOk;
    }
    case 0x0620:
        mac_loopback = desc[16] & 1;
        return kLinkRcOk;
    case 0x0622:
        std::copy(desc.begin() + 16, desc.begin() + 20, phy_debug.begin());
        return kLinkRcOk;
    case 0x06E0:
        return PortOf(desc).cage ? kLinkRcOk : kLinkRcNoEntry;
    case 0x06E9: {
        // Byte 16 names the port only if byte 17 is nonzero; otherwise port 0 is meant.
        Port &port = ports[desc[17] ? desc[16] % kPorts : 0];
        port.identify_led = desc[18] == 1;
        port.led_history.emplace_back(NowMs(), port.identify_led);
        if (trace) {
            char line[64];
            snprintf(line, sizeof(line), "identify-led %s %llu ms", port.identify_led ? "on" : "off",
                     (unsigned long long)NowMs());
            trace(line);
        }
        return kLinkRcOk;
    }
    case 0x0107:
    case 0x0108:
        return ManageMac(desc, buffer);
    case 0x0900:
    case 0x0902:
    case 0x0904:
    case 0x0906:
        return Alternate(desc);
    default:
        return Rss(desc, buffer);
    }
}

u8 OzukLinkPeer::PhyCaps(QueueDescriptor &desc, std::vector<u8> &answer)
{
    // A shorter buffer takes the record's first bytes (the module fields
    // end at byte 40).
    if (answer.size() < 40)
        return kLinkRcInvalid;
    const Port &port = PortOf(desc);
    const u8 mode = DescGet16(desc, 18) & 0x6;
    // Built in a scratch buffer of at least 560 bytes so the fixed offsets stay in range. A
    // 40-byte answer gets bytes 0-39 and so misses the qualified-modules byte at 40.
    std::vector<u8> buffer(std::max<size_t>(answer.size(), 560));
    const auto [low, high] = Reported(port, mode);
    LinkPut64(buffer, 0, low);
    LinkPut64(buffer, 8, high);
    buffer[16] = mode == 4 && port.configured ? port.cfg[16] : port.caps;
    buffer[17] = port.low_power;
    LinkPut16(buffer, 18, port.eee_cap);
    LinkPut16(buffer, 20, port.eeer);
    for (int i = 0; i < 4; i++)
        buffer[22 + i] = (u8)(port.phy_oui >> (8 * i));
    buffer[34] = mode == 4 && port.configured ? port.cfg[22] : port.fec_options;
    buffer[35] = port.byte35;
    buffer[36] = port.extended_compliance;
    std::copy(port.module_type.begin(), port.module_type.end(), buffer.begin() + 37);
    buffer[40] = port.qualified_modules;
    std::copy(buffer.begin(), buffer.begin() + answer.size(), answer.begin());
    return kLinkRcOk;
}

bool OzukLinkPeer::HeldDown(u32 lport)
{
    lport %= kPorts;
    // Nothing is held down without both a fault source and a clock. The retrain time is passed in
    // nanoseconds, like the clock's time.
    return faults && clock_ && faults->LinkDropped((int)lport, clock_->Peek(), RestartDownMs(ports[lport]) * 1000000ull);
}

u8 OzukLinkPeer::LinkStatus(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (buffer.size() < 32)
        return kLinkRcInvalid;
    Port &port = PortOf(desc);
    // This query also arms or disarms the port's link events, as Settle checks lse before sending
    // one.
    port.lse = DescGet16(desc, 18) & 1;
    std::fill(buffer.begin(), buffer.end(), 0);
    // A dropped link is masked in this answer only; port.up keeps its value, so the link reads up
    // again without a Settle. Up with media gives 0xC1 in byte 2, down with media 0x40.
    const bool up = port.up && !HeldDown(desc[16]);
    // A link that is up has its signal detected (bit 7) as well.
    buffer[2] = (u8)((up ? 0x81 : 0) | (port.media ? 0x40 : 0));
    const u8 caps = port.configured ? port.cfg[16] : port.caps;
    if (port.up)
        buffer[3] = (u8)((caps & 1 ? 0x20 : 0) | (caps & 2 ? 0x40 : 0));
    LinkPut16(buffer, 6, max_frame_size ? max_frame_size : 9728);
    LinkPut16(buffer, 10, port.speed);
    LinkPut64(buffer, 16, port.active_low);
    LinkPut64(buffer, 24, port.active_high);
    // Runs after the computed fields so that held values win. The size check above covers all 32
    // bytes.
    for (size_t i = 0; i < port.status_bytes.size(); i++) {
        if (port.status_bytes[i] >= 0)
            buffer[i] = (u8)port.status_bytes[i];
    }
    DescPut16(desc, 18, port.lse ? 1 : 0);
    return kLinkRcOk;
}

u8 OzukLinkPeer::Alternate(QueueDescriptor &desc)
{
    const u16 opcode = DescGet16(desc, 2);
    const u32 a0 = DescGet32(desc, 16), a1 = DescGet32(desc, 24);
    switch (opcode) {
    case 0x0900:
        // Both addresses are checked before either word is written, so a refused command changes
        // nothing.
        if (a0 >= kAltRamWords || a1 >= kAltRamWords)
            return kLinkRcInvalid;
        alt_ram[a0] = DescGet32(desc, 20);
        alt_ram[a1] = DescGet32(desc, 28);
        alt_written = true;
        return kLinkRcOk;
    case 0x0902:
        if (a0 >= kAltRamWords || a1 >= kAltRamWords)
            return kLinkRcInvalid;
        DescPut32(desc, 20, alt_ram[a0]);
        DescPut32(desc, 28, alt_ram[a1]);
        return kLinkRcOk;
    case 0x0904:
        desc[16] = alt_written ? 0x2 : 0;
        return kLinkRcOk;
    default:
        // Clears the seeded MAC words too; they return only when SeedAlternateMacs is called
        // again.
        std::fill(alt_ram.begin(), alt_ram.end(), 0);
        alt_written = false;
        return kLinkRcOk;
    }
}

u8 OzukLinkPeer::ManageMac(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (DescGet16(desc, 2) == 0x0108) {
        const u32 target = (desc[17] & 0x04) ? desc[16] % kPorts : pf % kPorts;
        // The first two MAC bytes come from descriptor bytes 19 and 18, the other four from 23
        // down to 20. The alternate RAM keeps its old copy.
        macs[target] = {desc[19], desc[18], desc[23], desc[22], desc[21], desc[20]};
        return kLinkRcOk;
    }
    const bool all = desc[19] == 1;
    const u32 count = all ? kPorts : 1;
    // Each record takes 8 bytes, so asking for all ports needs 64 and a single one needs 8.
    if (buffer.size() < 8 * count)
        return kLinkRcInvalid;
    std::fill(buffer.begin(), buffer.end(), 0);
    for (u32 i = 0; i < count; i++) {
        const u32 port = all ? i : pf % kPorts;
        buffer[8 * i] = (u8)(all ? i : 0);
        buffer[8 * i + 1] = 0;
        // The MAC follows the record's two leading bytes: port 2 of a full list starts at byte 16
        // and has its MAC in 18-23.
        std::copy(macs[port].begin(), macs[port].end(), buffer.begin() + 8 * i + 2);
    }
    desc[16] = 0x10;
    desc[20] = (u8)count;
    return kLinkRcOk;
}

u8 OzukLinkPeer::Rss(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    const u16 vsi = DescGet16(desc, 16) & 0x3FF;
    switch (opcode) {
    case 0x0B02:
        rss_keys[vsi] = buffer;
        return kLinkRcOk;
    case 0x0B04: {
        auto it = rss_keys.find(vsi);
        if (it == rss_keys.end())
            return kLinkRcNoEntry;
        // Copies the shorter of the two lengths: a 40-byte key read into a 52-byte buffer leaves
        // the last 12 bytes as they came in.
        std::copy(it->second.begin(), it->second.begin() + std::min(it->second.size(), buffer.size()), buffer.begin());
        return kLinkRcOk;
    }
    case 0x0B03:
        // The table type is part of the key, so one VSI can hold up to four tables, and a new
        // write replaces only the one of its type.
        rss_luts[{(u16)(vsi & 0x1FF), (u8)(desc[18] & 3)}] = buffer;
        return kLinkRcOk;
    case 0x0B05: {
        auto it = rss_luts.find({(u16)(vsi & 0x1FF), (u8)(desc[18] & 3)});
        if (it == rss_luts.end())
            return kLinkRcNoEntry;
        std::copy(it->second.begin(), it->second.begin() + std::min(it->second.size(), buffer.size()), buffer.begin());
        return kLinkRcOk;
    }
    default:
        return 3;
    }
}

} // namespace zkt::sim
