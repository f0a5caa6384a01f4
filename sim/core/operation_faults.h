// The N-th lower operation fails: the simulated host counts, by kind, the
// operations the program below it asks for (register reads and writes of
// memory, I/O and configuration space, firmware and admin commands on every
// queue and peer, NVM requests through the network driver, DMA allocations
// and mappings, the access layer's heap allocations) and fails one of them
// on demand. The failing one is answered as its kind fails on its own fault
// road (the register request fails with EIO, the command answers the
// queue's error status, the NVM request answers EIO, the block or mapping is
// refused, the heap allocation is null). One setting for the whole host;
// while nothing counts, each operation costs one relaxed atomic load.
//
// A sweep runs a call once with Count() to learn how many operations it
// makes (and, with sites kept, the stack of each), then again with
// FailNth(k) for each k. Stop() ends counting and failing. A call of more
// operations than the sites kept has its later steps reached by keeping
// sites from a later operation on (Count's `keep_from`).
#ifndef ZKT_SIM_CORE_OPERATION_FAULTS_H
#define ZKT_SIM_CORE_OPERATION_FAULTS_H

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

enum class OperationKind : u8 {
    RegisterRead,  // memory, I/O or configuration-space read
    RegisterWrite, // memory, I/O or configuration-space write
    Command,       // a firmware, admin or control queue command
    Nvm,           // an NVM or flash request through the network driver
    DmaAllocation, // a DMA block from the kernel driver
    Mapping,       // a mapping of device or DMA memory
    Heap,          // an allocation from the access layer's heap
};
inline constexpr int kOperationKinds = 7;
const char *OperationKindName(OperationKind kind);
// The kind of a name of OperationKindName; false for any other text.
bool OperationKindFromName(const std::string &name, OperationKind *kind);

// One operation made while counting with sites kept: its kind and the stack
// it was made from (innermost first), for the caller to name its site.
struct OperationSite {
    static constexpr int kDepth = 32;
    OperationKind kind;
    int depth = 0;
    std::array<void *, kDepth> frames{};
};

class OperationFaults {
public:
    // Counts from zero from now on; with `keep_sites` each operation's stack
    // is kept too (at most kMaxSites), from operation number `keep_from` on
    // (1, the first): Sites()[i] is then operation keep_from + i.
    static void Count(bool keep_sites = false, u64 keep_from = 1);
    // Counts from zero and fails the nth operation (1 = the next one) of that
    // kind; the stack of the failed one is kept.
    static void FailNth(u64 nth, OperationKind kind, bool keep_sites = false);
    // The same for the nth operation of any kind.
    static void FailNthOfAny(u64 nth, bool keep_sites = false);
    // Ends counting and failing; the counts and sites stay for reading.
    static void Stop();

    static u64 Counted(OperationKind kind);
    static u64 CountedOfAll();
    // Whether the armed operation was reached (and failed), and of what kind.
    static bool Failed(OperationKind *kind = nullptr);
    static std::vector<OperationSite> Sites();
    // The heap the kept sites' storage holds (it grows as a count keeps more
    // sites than any before), for a caller measuring the heap around a count.
    static size_t SitesStorageBytes();
    // The failed operation's stack (depth 0 before one failed).
    static OperationSite FailedSite();
    static constexpr size_t kMaxSites = 1u << 18;

    // What the simulated host asks as it makes an operation: true when this
    // one is to fail. One relaxed load while nothing counts.
    static bool Fails(OperationKind kind)
    {
        return active_.load(std::memory_order_relaxed) && Take(kind);
    }

private:
    static bool Take(OperationKind kind);
    static std::atomic<bool> active_;
};

} // namespace zkt::sim

#endif
