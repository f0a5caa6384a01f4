// The IPsec security-association tables behind their index registers.
#include "sim/dulme/dulme_ipsec.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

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
            if ((after & (kRead | kWrite)) && !(before & (kRead | kWrite)))
                Command(index_register, after);
        });
}

void DulmeIpsec::Command(u32 index_register, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_++;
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
    if (table == 0 && index_register != kTxIndex)
        return;
    const u32 entry = (value >> 3) & 0x3FF;
    if (table == 1 && entry >= 128) {
        registers_->Poke(index_register, registers_->Peek(index_register) & ~(kRead | kWrite));
        return;
    }
    const Layout &layout = kLayouts[table];
    Entry &stored = tables_[{table, entry}];
    for (u32 i = 0; i < layout.count; i++) {
        if (value & kWrite)
            stored[i] = registers_->Peek(layout.first + 4 * i);
        else
            registers_->Poke(layout.first + 4 * i, stored[i]);
    }
    registers_->Poke(index_register, registers_->Peek(index_register) & ~(kRead | kWrite));
}

namespace {

u32 AddressWord(const u8 *p)
{
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

} // namespace

u32 DulmeIpsec::Match(const Frame &frame) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!registers_ || !(registers_->Peek(kRxIndex) & 1u))
        return 0;
    size_t at = 12;
    if (frame.size() >= 18 && frame[12] == 0x81 && frame[13] == 0x00)
        at = 16;
    if (frame.size() < at + 2)
        return 0;
    const u16 ether_type = (u16)(frame[at] << 8 | frame[at + 1]);
    const u8 *ip = frame.data() + at + 2;
    const size_t left = frame.size() - at - 2;
    std::array<u32, 4> address = {};
    u8 protocol = 0;
    size_t header = 0;
    const bool ipv6 = ether_type == 0x86DD;
    if (ether_type == 0x0800 && left >= 20 && (ip[0] >> 4) == 4) {
        protocol = ip[9];
        header = (ip[0] & 0xFu) * 4;
        address[0] = AddressWord(ip + 16);
    } else if (ipv6 && left >= 40 && (ip[0] >> 4) == 6) {
        protocol = ip[6];
        header = 40;
        for (u32 i = 0; i < 4; i++)
            address[i] = AddressWord(ip + 24 + 4 * i);
    } else {
        return 0;
    }
    const bool esp = protocol == 50;
    if ((!esp && protocol != 51) || left < header + 8)
        return 0;
    const u32 spi = AddressWord(ip + header + (esp ? 0 : 4));
    for (u32 n = 0; n < 128; n++) {
        const Entry ip_entry = Get(1, n);
        if (!std::equal(address.begin(), address.end(), ip_entry.begin()))
            continue;
        for (const auto &[key, spi_entry] : tables_) {
            if (key.first != 2 || spi_entry[0] != spi || spi_entry[1] != n || spi == 0)
                continue;
            const u32 mode = Get(3, key.second)[5];
            if ((mode & 1u) && ((mode >> 2) & 1u) == (esp ? 1u : 0u) && ((mode >> 4) & 1u) == (ipv6 ? 1u : 0u))
                return esp ? kEsp : kAh;
        }
    }
    return 0;
}

DulmeIpsec::Entry DulmeIpsec::Get(u32 table, u32 index) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = tables_.find({table, index});
    return found == tables_.end() ? Entry{} : found->second;
}

void DulmeIpsec::Set(u32 table, u32 index, const Entry &entry)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    tables_[{table, index}] = entry;
}

} // namespace zkt::sim
