// The IPsec security-association tables behind their index registers.
#include "sim/dulme/dulme_ipsec.h"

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

DulmeIpsec::Entry DulmeIpsec::Get(u32 table, u32 index) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = tables_.find({table, index});
    return found == tables_.end() ? Entry{} : found->second;
}

} // namespace zkt::sim
