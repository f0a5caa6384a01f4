// How a simulated function signals an interrupt, as its configuration space
// says: an MSI-X message from the vector's entry of the table in a BAR (a
// masked vector sets its pending bit instead), an MSI message from the MSI
// capability, or its legacy line unless the command register disables it.
// Messages are bus-master writes: they land in DMA memory, or, at the
// processor's interrupt address range, reach the kernel driver's handler.
#ifndef ZKT_SIM_INTERRUPT_DELIVERY_H
#define ZKT_SIM_INTERRUPT_DELIVERY_H

#include <vector>

#include "sim/core/machine.h"
#include "zel_types.h"

namespace zkt::sim {

class PhysicalMemory;

// The processor's message-signalled interrupt window.
constexpr u64 kInterruptMessageBase = 0xFEE00000ull;
constexpr u64 kInterruptMessageSize = 0x100000ull;

struct InterruptSignal {
    enum class Route { None, Legacy, Msi, MsiX };
    Route route = Route::None;
    unsigned vector = 0;
    bool pending = false;    // MSI-X: the vector is masked, its pending bit is set
    bool to_processor = false; // the message went to the processor's window (or the line was raised)
    bool written = false;    // the message landed in DMA memory
    u64 address = 0;
    u32 data = 0;
};

// The MSI-X table of a function as its capability places it.
struct MsixLayout {
    u8 capability = 0; // 0: none
    unsigned table_size = 0;
    int table_bar = 0;
    u32 table_offset = 0;
    int pba_bar = 0;
    u32 pba_offset = 0;
};
MsixLayout MsixLayoutOf(SimFunction &function);

// Signals vector `vector` of the function.
InterruptSignal SignalInterrupt(SimFunction &function, PhysicalMemory &memory, unsigned vector);

// Sends the pending vectors of an MSI-X function whose masks were lifted;
// what each of them did.
std::vector<InterruptSignal> SendPendingMsix(SimFunction &function, PhysicalMemory &memory);

} // namespace zkt::sim

#endif
