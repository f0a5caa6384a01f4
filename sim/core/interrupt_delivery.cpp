// MSI-X, MSI and legacy interrupt signalling of a simulated function.
#include "sim/core/interrupt_delivery.h"

#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

constexpr u16 kMsixEnable = 0x8000;
constexpr u16 kMsixFunctionMask = 0x4000;
constexpr u32 kMsixVectorMasked = 0x1;
constexpr u16 kMsiEnable = 0x0001;
constexpr u16 kMsi64Bit = 0x0080;
constexpr u16 kCommandBusMaster = 0x0004;
constexpr u16 kCommandInterruptDisable = 0x0400;

// Comparing the distance from the base keeps the upper bound exclusive: 0xFEE01000 lies 0x1000 in
// and is inside, 0xFEF00000 lies 0x100000 in and is outside.
bool InProcessorWindow(u64 address)
{
    return address >= kInterruptMessageBase && address - kInterruptMessageBase < kInterruptMessageSize;
}

// A bus-master write of a message: into DMA memory, or to the processor.
void SendMessage(SimFunction &function, PhysicalMemory &memory, InterruptSignal &signal)
{
    if ((function.config().Get(0x04, 2) & kCommandBusMaster) == 0)
        return; // without bus mastering the function cannot write its message
    if (InProcessorWindow(signal.address)) {
        signal.to_processor = true;
        return;
    }
    signal.written = memory.Write(signal.address, &signal.data, sizeof(signal.data));
}

// The table and the pending bits are read through the device model, as software would reach them.
// Without a model the read gives all ones, which makes a vector look masked.
u32 ReadBar(SimFunction &function, int bar, u64 offset)
{
    DeviceModel *model = function.model();
    return model ? (u32)model->Read(bar, offset, 4) : 0xFFFFFFFFu;
}

void WriteBar(SimFunction &function, int bar, u64 offset, u32 value)
{
    if (DeviceModel *model = function.model())
        model->Write(bar, offset, 4, value);
}

// Each dword of the pending array holds 32 vectors, so vector 37 is bit 5 of the dword at
// pba_offset + 4. The dword is read first so that the other 31 bits keep their state.
void SetPending(SimFunction &function, const MsixLayout &msix, unsigned vector, bool pending)
{
    const u64 at = msix.pba_offset + (vector / 32) * 4;
    const u32 bit = 1u << (vector % 32);
    const u32 value = ReadBar(function, msix.pba_bar, at);
    WriteBar(function, msix.pba_bar, at, pending ? value | bit : value & ~bit);
}

// A table entry takes 16 bytes: address low, address high, data, vector control. Vector 3 thus
// starts 48 bytes into the table. The caller has already checked the range and the masks.
void SendMsixVector(SimFunction &function, PhysicalMemory &memory, const MsixLayout &msix, unsigned vector,
                    InterruptSignal &signal)
{
    const u64 entry = msix.table_offset + 16ull * vector;
    signal.address = (u64)ReadBar(function, msix.table_bar, entry + 4) << 32 | ReadBar(function, msix.table_bar, entry);
    signal.data = ReadBar(function, msix.table_bar, entry + 8);
    SendMessage(function, memory, signal);
}

} // namespace

MsixLayout MsixLayoutOf(SimFunction &function)
{
    MsixLayout layout;
    ConfigSpace &config = function.config();
    layout.capability = config.FindCapability(kCapMsiX);
    if (!layout.capability)
        return layout;
    const u32 table = config.Get(layout.capability + 4, 4);
    const u32 pba = config.Get(layout.capability + 8, 4);
    // The field holds the size less one, so 0 means one vector and 0x7FF means 2048.
    layout.table_size = (config.Get(layout.capability + 2, 2) & 0x7FF) + 1;
    // The low three bits name the BAR and the rest is the offset, which is 8-byte aligned: 0x2003
    // means BAR 3, offset 0x2000.
    layout.table_bar = (int)(table & 7);
    layout.table_offset = table & ~7u;
    layout.pba_bar = (int)(pba & 7);
    layout.pba_offset = pba & ~7u;
    return layout;
}

// Tries MSI-X, then MSI, then the legacy line; the first one enabled decides. The route is filled
// in even when nothing is sent, so a caller must look at `pending`, `written` and `to_processor`
// to learn what happened.
InterruptSignal SignalInterrupt(SimFunction &function, PhysicalMemory &memory, unsigned vector)
{
    InterruptSignal signal;
    signal.vector = vector;
    ConfigSpace &config = function.config();
    const MsixLayout msix = MsixLayoutOf(function);
    if (msix.capability) {
        const u16 control = (u16)config.Get(msix.capability + 2, 2);
        if (control & kMsixEnable) {
            signal.route = InterruptSignal::Route::MsiX;
            if (vector >= msix.table_size)
                return signal;
            const u32 vector_control = ReadBar(function, msix.table_bar, msix.table_offset + 16ull * vector + 12);
            // Either mask holds the message back. The pending bit remembers it until
            // SendPendingMsix finds both masks lifted.
            if ((control & kMsixFunctionMask) || (vector_control & kMsixVectorMasked)) {
                SetPending(function, msix, vector, true);
                signal.pending = true;
                return signal;
            }
            SendMsixVector(function, memory, msix, vector, signal);
            return signal;
        }
    }
    if (const u8 msi = config.FindCapability(kCapMsi)) {
        const u16 control = (u16)config.Get(msi + 2, 2);
        if (control & kMsiEnable) {
            signal.route = InterruptSignal::Route::Msi;
            const bool wide = (control & kMsi64Bit) != 0;
            // The field is a power of two: 2 means four vectors. With data 0x40, vector 6 then
            // sends 0x42, because only its low two bits are used.
            const unsigned enabled = 1u << ((control >> 4) & 7);
            signal.address = config.Get(msi + 4, 4);
            if (wide)
                signal.address |= (u64)config.Get(msi + 8, 4) << 32;
            // The 64-bit form has an upper address dword at 8, which moves the data from 8 to 12.
            const u32 data = config.Get(msi + (wide ? 12 : 8), 2);
            // The low bits of the data carry the vector among the enabled ones.
            signal.data = (data & ~(enabled - 1)) | (vector & (enabled - 1));
            SendMessage(function, memory, signal);
            return signal;
        }
    }
    signal.route = InterruptSignal::Route::Legacy;
    // An interrupt pin of 0 means the function has no legacy line to raise.
    if (function.ConfigRead(0x3D, 1) == 0 || (config.Get(0x04, 2) & kCommandInterruptDisable))
        return signal;
    signal.to_processor = true;
    return signal;
}

std::vector<InterruptSignal> SendPendingMsix(SimFunction &function, PhysicalMemory &memory)
{
    std::vector<InterruptSignal> sent;
    const MsixLayout msix = MsixLayoutOf(function);
    if (!msix.capability)
        return sent;
    const u16 control = (u16)function.config().Get(msix.capability + 2, 2);
    // While the whole function is masked or MSI-X is off, the pending bits stay as they are for a
    // later call.
    if (!(control & kMsixEnable) || (control & kMsixFunctionMask))
        return sent;
    for (unsigned vector = 0; vector < msix.table_size; vector++) {
        const u32 pending = ReadBar(function, msix.pba_bar, msix.pba_offset + (vector / 32) * 4);
        if (!(pending & (1u << (vector % 32))))
            continue;
        if (ReadBar(function, msix.table_bar, msix.table_offset + 16ull * vector + 12) & kMsixVectorMasked)
            continue;
        // Clearing the bit keeps the next call from sending this vector again; vectors skipped
        // above keep theirs.
        SetPending(function, msix, vector, false);
        InterruptSignal signal;
        signal.route = InterruptSignal::Route::MsiX;
        signal.vector = vector;
        SendMsixVector(function, memory, msix, vector, signal);
        sent.push_back(signal);
    }
    return sent;
}

} // namespace zkt::sim
