// The circuit breaker's registers and filter stage (see the header).
#include "sim/gigabit/gbe_circuit_breaker.h"

#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {
namespace {

constexpr u32 kWindowCommand = 0x5B60, kWindowAddress = 0x5B64, kWindowRead = 0x5B68, kWindowWrite = 0x5B6C;
constexpr u32 kCommandRead = 1, kCommandWrite = 3, kCommandDone = 0x4;
// Marks a table that has no place in the window. Store skips such a table, so in window mode Entry
// reads 0 for it.
constexpr u32 kMissing = 0xFFFFF;

// Per map index: the register in the ZV15's MAC space and in the integrated
// LANs' window, how many entries the table has, the bits a write sets and
// the bits that read one whatever is written.
struct CbTable {
    u32 mac;
    u32 window;
    unsigned entries;
    u32 write_mask;
    u32 fixed;
};
// The position in this array is the map index that Entry and the filter constants below use, so
// rows must not be reordered and a new one must not be put in between.
constexpr CbTable kTables[] = {
    {0xA000, 0x1000, 1, 0x00000003, 0},  {0xA010, 0x1100, 1, 0xFFFFFFFF, 0},  {0xA040, 0x1200, 32, 0x00001003, 0},
    {0xA0C0, 0x1300, 32, 0xFFFFFFFF, 0}, {0xA800, 0x2000, 32, 0x0303037F, 0}, {0xA880, 0x2100, 2, 0xFFFFFFFF, 0},
    {0xA8C0, 0x2200, 32, 0xFFFFFFFF, 0}, {0xA940, 0x2300, 32, 0x8000003F, 0}, {0xA9C0, 0x2400, 32, 0xFFFFFFFF, 0},
    {0xAA40, 0x2500, 32, 0x000000FF, 0}, {0xAAC0, 0x2600, 32, 0x0000003F, 0}, {0xAB40, kMissing, 32, 0x00000FFF, 0},
    {0xAC00, 0x3000, 32, 0x0303037F, 0}, {0xAC80, 0x3100, 2, 0xFFFFFFFF, 0}, {0xACC0, 0x3200, 32, 0xFFFFFFFF, 0},
    {0xAD40, 0x3300, 32, 0x8000003F, 0}, {0xADC0, 0x3400, 32, 0xFFFFFFFF, 0}, {0xAE40, 0x3500, 32, 0x000000FF, 0},
    {0xAEC0, 0x3600, 32, 0x0000003F, 0}, {0xAF40, kMissing, 32, 0x00000FFF, 0},
};
// The ZV15's two status registers in front of the cleared tables.
constexpr CbTable kZv15Extras[] = {{0xA87C, kMissing, 1, 0x0000000E, 1}, {0xAC7C, kMissing, 1, 0x0000000E, 1}};

constexpr unsigned kCircuitBreakerControl = 0, kTxConfig = 4, kTxAddress = 6, kTxPrefix = 7;
constexpr unsigned kRxConfig = 12, kRxAddress = 14, kRxPrefix = 15;
constexpr u32 kFilterOn = 0x4;

} // namespace

// A key of another owner returns true with *mine false, so the result says something about the
// value only when *mine is set.
bool GbeCircuitBreaker::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = key == "cb-ignore-prefix";
    if (!*mine)
        return true;
    if (value != "on" && value != "off")
        return RefuseSetting(error, "cb-ignore-prefix must be on or off");
    ignore_prefix_ = value == "on";
    return true;
}

// Entries are 8 bytes apart in the window and 4 in MAC space: entry 3 of index 6 is at 0x2218 or
// at 0xA8CC.
u32 GbeCircuitBreaker::OffsetOf(unsigned index, unsigned entry) const
{
    const CbTable &table = kTables[index];
    return window_ ? table.window + 8 * entry : table.mac + 4 * entry;
}

void GbeCircuitBreaker::Attach(RegisterFile &registers, u32 mac_type)
{
    // For other MAC types registers_ stays null, which makes Entry read 0 and both filters match
    // nothing.
    if (mac_type < 50 || mac_type > 61)
        return;
    registers_ = &registers;
    window_ = mac_type != 61;
    if (window_) {
        // The command acts at once on the address and write registers, so the host must fill those
        // first. Commands other than read and write change no table, but the done bit is set for
        // them too. The hook keeps this object's pointer, so the object must outlive its use.
        registers.OnWrite(kWindowCommand, [this](u64, u32, u32 after) {
            const u32 offset = registers_->Peek(kWindowAddress);
            if ((after & 3u) == kCommandWrite)
                Store(offset, registers_->Peek(kWindowWrite));
            else if ((after & 3u) == kCommandRead)
                registers_->Poke(kWindowRead, Load(offset));
            registers_->Poke(kWindowCommand, after | kCommandDone);
        });
        return;
    }
    // Without the window each entry becomes a register of its own, and the table's write mask and
    // fixed bits go into its specification instead of being applied by Store.
    auto define = [&registers](const CbTable &table) {
        for (unsigned i = 0; i < table.entries; i++) {
            RegisterSpec spec;
            spec.offset = table.mac + 4 * i;
            spec.reset = table.fixed;
            spec.write_mask = table.write_mask;
            registers.Define(spec, nullptr);
        }
    };
    for (const CbTable &table : kTables)
        define(table);
    for (const CbTable &table : kZv15Extras)
        define(table);
}

// Clears the window's storage only; MAC-space registers live in the register file, and the
// ignore-prefix setting survives.
void GbeCircuitBreaker::Reset()
{
    window_values_.clear();
}

u32 GbeCircuitBreaker::Load(u32 offset)
{
    if (!window_)
        return registers_->Peek(offset);
    const auto found = window_values_.find(offset);
    return found == window_values_.end() ? 0 : found->second;
}

// Finds the table that holds the offset and applies its masks. Offset 0x2008 is entry 1 of the
// table at 0x2000, where 0xFFFFFFFF is kept as 0x0303037F; offset 0x2004 lies between entries and
// is dropped.
void GbeCircuitBreaker::Store(u32 offset, u32 value)
{
    for (const CbTable &table : kTables) {
        if (table.window == kMissing || offset < table.window || offset >= table.window + 8 * table.entries ||
            (offset - table.window) % 8 != 0)
            continue;
        window_values_[offset] = (value & table.write_mask) | table.fixed;
        return;
    }
    // Outside the block's tables the window keeps nothing.
}

u32 GbeCircuitBreaker::Entry(unsigned index, unsigned entry)
{
    return registers_ ? Load(OffsetOf(index, entry)) : 0;
}

bool GbeCircuitBreaker::Matches(unsigned config, unsigned address, unsigned prefix, const Frame &frame,
                                unsigned ip_offset)
{
    if (!registers_ || (Entry(kCircuitBreakerControl, 0) & 3u) != 3u || !(Entry(config, 0) & kFilterOn))
        return false;
    // 34 bytes are the Ethernet header and a 20-byte IPv4 header, which keeps both address offsets
    // in use inside the frame. A VLAN-tagged frame has another type at byte 12 and does not match.
    if (frame.size() < 34 || frame[12] != 0x08 || frame[13] != 0x00)
        return false;
    const u32 ip = (u32)frame[ip_offset] << 24 | (u32)frame[ip_offset + 1] << 16 | (u32)frame[ip_offset + 2] << 8 |
                   frame[ip_offset + 3];
    const u32 bits = ignore_prefix_ ? 0 : Entry(prefix, 0) & 0x3F;
    // A prefix of 24 gives 0xFFFFFF00. Prefix 0 gives an empty mask that matches every address,
    // and 32 or more is handled apart because shifting a 32-bit value by 32 is undefined.
    const u32 mask = bits == 0 ? 0 : bits >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
    return ((ip ^ Entry(address, 0)) & mask) == 0;
}

// Offset 30 is the destination address of an untagged IPv4 frame: 14 bytes of Ethernet header plus
// 16.
bool GbeCircuitBreaker::BlocksTransmit(const Frame &frame)
{
    return Matches(kTxConfig, kTxAddress, kTxPrefix, frame, 30);
}

// Offset 26 is the source address, 12 bytes into the IPv4 header.
bool GbeCircuitBreaker::DivertsReceive(const Frame &frame)
{
    return Matches(kRxConfig, kRxAddress, kRxPrefix, frame, 26);
}

} // namespace zkt::sim
