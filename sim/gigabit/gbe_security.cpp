// The simulated gigabit port's IPsec security-association tables.
#include "sim/gigabit/gbe_security.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Write hooks on the register file move data between a small window of registers and two tables
// held here. Writing an index loads the window from a table; transmit data writes go straight back
// to the selected entry, while receive data waits in the window until the control register is
// written. Attach must come first, since the hooks and load helpers use the register file
// unchecked. One recursive mutex guards the tables, the selection and the busy time for hooks and
// public methods alike.
constexpr u32 kRxIndex = 0xB400;
constexpr u32 kRxSalt = 0xB404;
constexpr u32 kRxControl = 0xB408;
constexpr u32 kRxSpi = 0xB40C;
constexpr u32 kRxKey = 0xB410;
constexpr u32 kRxAddress = 0xB420;
constexpr u32 kTxIndex = 0xB450;
constexpr u32 kTxSalt = 0xB454;
constexpr u32 kTxKey = 0xB460;
constexpr u32 kBusy = 1u << 31;
constexpr u32 kValid = 1u << 30;
constexpr u32 kSelect = 1u << 31;
constexpr u32 kModeBits = 0x1Cu;

} // namespace

void GbeSecurity::Attach(RegisterFile *registers, VirtualClock *clock)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    registers_ = registers;
    clock_ = clock;
    // InstallHooks dereferences registers_, so the pointer must be stored before this call.
    InstallHooks();
    Reset();
}

// Forgets both tables, the selection and the busy time, but leaves the window registers and the
// stuck-busy setting as they are.
void GbeSecurity::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    transmit_.fill(Association());
    receive_.clear();
    selected_ = -1;
    busy_until_ = 0;
}

u64 GbeSecurity::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

void GbeSecurity::SetBusyStuck(bool stuck)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    stuck_ = stuck;
}

std::vector<GbeSecurity::Association> GbeSecurity::ReceiveTable()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return receive_;
}

GbeSecurity::Association GbeSecurity::TransmitEntry(u32 index)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return transmit_[index % kEntries];
}

void GbeSecurity::LoadTransmit()
{
    // The mask keeps the index within the 256 entries, whatever the upper register bits hold.
    const Association &entry = transmit_[registers_->Peek(kTxIndex) & 0xFFu];
    registers_->Poke(kTxSalt, entry.salt);
    for (u32 i = 0; i < 4; i++)
        registers_->Poke(kTxKey + 4 * i, entry.key[i]);
}

void GbeSecurity::LoadReceiveWindow(const Association &entry)
{
    registers_->Poke(kRxSalt, entry.salt);
    registers_->Poke(kRxSpi, entry.spi);
    for (u32 i = 0; i < 4; i++) {
        registers_->Poke(kRxKey + 4 * i, entry.key[i]);
        registers_->Poke(kRxAddress + 4 * i, entry.address[i]);
    }
}

// The control field stays 0 here; ControlWritten fills it from the value being written.
GbeSecurity::Association GbeSecurity::ReceiveWindow() const
{
    Association entry;
    entry.salt = registers_->Peek(kRxSalt);
    entry.spi = registers_->Peek(kRxSpi);
    for (u32 i = 0; i < 4; i++) {
        entry.key[i] = registers_->Peek(kRxKey + 4 * i);
        entry.address[i] = registers_->Peek(kRxAddress + 4 * i);
    }
    return entry;
}

void GbeSecurity::ControlWritten(u32 after)
{
    if (after & kValid) {
        // A full table drops the new entry, yet the write still ends the selection and starts the
        // busy time.
        if (receive_.size() < kEntries) {
            Association entry = ReceiveWindow();
            entry.control = after & kModeBits;
            receive_.push_back(entry);
        }
    } else if (selected_ >= 0 && (size_t)selected_ < receive_.size()) {
        // Later entries move down to keep the table packed: deleting entry 2 of 5 makes the old
        // entry 3 the new entry 2. A kept selection would then name another association, so it is
        // dropped below.
        receive_.erase(receive_.begin() + selected_);
    }
    selected_ = -1;
    busy_until_ = Now() + kBusyNs;
}

void GbeSecurity::InstallHooks()
{
    RegisterFile &r = *registers_;
    r.OnWrite(kTxIndex, [this](u64, u32, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        LoadTransmit();
    });
    // Any salt or key write copies the whole window into the entry. The words not yet written are
    // still right because selecting the entry loaded them.
    auto store_transmit = [this](u64, u32, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Association &entry = transmit_[registers_->Peek(kTxIndex) & 0xFFu];
        entry.salt = registers_->Peek(kTxSalt);
        for (u32 i = 0; i < 4; i++)
            entry.key[i] = registers_->Peek(kTxKey + 4 * i);
    };
    r.OnWrite(kTxSalt, store_transmit);
    for (u32 i = 0; i < 4; i++)
        r.OnWrite(kTxKey + 4 * i, store_transmit);
    r.OnWrite(kRxIndex, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!(after & kSelect))
            return;
        const u32 index = after & 0xFFu;
        // An index past the last entry selects nothing and loads a zeroed window: with three
        // entries, index 3 does so, and control then reads without its valid bit.
        selected_ = index < receive_.size() ? (int)index : -1;
        LoadReceiveWindow(selected_ >= 0 ? receive_[(size_t)selected_] : Association());
    });
    r.OnWrite(kRxControl, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ControlWritten(after);
    });
    r.OnRead(kRxControl, [this](u64, u32 value) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The count needs nine bits because a full table holds 256 entries, which reads as
        // 0x10000.
        value &= ~(kBusy | kValid | (0x1FFu << 8));
        value |= (u32)receive_.size() << 8;
        if (selected_ >= 0)
            value |= kValid;
        if (stuck_ || Now() < busy_until_)
            value |= kBusy;
        return value;
    });
}

} // namespace zkt::sim
