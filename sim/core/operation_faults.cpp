#include "sim/core/operation_faults.h"

#include <mutex>

#include "os_platform.h"
#include "sim/core/heap_shortage.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ZKT_SIM_HAS_BACKTRACE 1
#endif

namespace zkt::sim {
namespace {

constexpr const char *kKindNames[kOperationKinds] = {"register-read", "register-write", "command", "nvm",
                                                     "dma-allocation", "mapping", "heap"};

// What the counting run holds; guarded by the mutex (an operation may come
// from a timer's thread).
struct State {
    std::mutex mutex;
    std::array<u64, kOperationKinds> counted{};
    u64 counted_all = 0;
    bool armed = false;
    bool any_kind = false;
    OperationKind armed_kind = OperationKind::RegisterRead;
    u64 nth = 0;
    bool failed = false;
    OperationKind failed_kind = OperationKind::RegisterRead;
    bool keep_sites = false;
    u64 keep_from = 1; // the first operation whose site is kept
    std::vector<OperationSite> sites;
    OperationSite failed_site;
};

State &TheState()
{
    static State state;
    return state;
}

void CaptureStack(OperationSite *site)
{
#ifdef ZKT_SIM_HAS_BACKTRACE
    site->depth = backtrace(site->frames.data(), OperationSite::kDepth);
#else
    site->depth = 0;
#endif
}

// The heap hook while counting: a heap shortage in place keeps its say.
bool HeapHook(u32 size)
{
    return HeapShortage::Refuses(size) || OperationFaults::Fails(OperationKind::Heap);
}

bool ShortageHook(u32 size)
{
    return HeapShortage::Refuses(size);
}

} // namespace

std::atomic<bool> OperationFaults::active_{false};

const char *OperationKindName(OperationKind kind)
{
    return kKindNames[(int)kind];
}

bool OperationKindFromName(const std::string &name, OperationKind *kind)
{
    for (int k = 0; k < kOperationKinds; k++) {
        if (name == kKindNames[k]) {
            *kind = (OperationKind)k;
            return true;
        }
    }
    return false;
}

static void Begin(bool armed, bool any_kind, OperationKind kind, u64 nth, bool keep_sites, u64 keep_from = 1)
{
    State &state = TheState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.counted.fill(0);
        state.counted_all = 0;
        state.armed = armed && nth > 0;
        state.any_kind = any_kind;
        state.armed_kind = kind;
        state.nth = nth;
        state.failed = false;
        state.keep_sites = keep_sites;
        state.keep_from = keep_from;
        state.sites.clear();
        state.failed_site = OperationSite{};
    }
    zel::os::SetHeapRefusal(&HeapHook);
}

void OperationFaults::Count(bool keep_sites, u64 keep_from)
{
    Begin(false, true, OperationKind::RegisterRead, 0, keep_sites, keep_from);
    active_.store(true);
}

void OperationFaults::FailNth(u64 nth, OperationKind kind, bool keep_sites)
{
    Begin(true, false, kind, nth, keep_sites);
    active_.store(true);
}

void OperationFaults::FailNthOfAny(u64 nth, bool keep_sites)
{
    Begin(true, true, OperationKind::RegisterRead, nth, keep_sites);
    active_.store(true);
}

void OperationFaults::Stop()
{
    active_.store(false);
    zel::os::SetHeapRefusal(HeapShortage::InPlace() ? &ShortageHook : nullptr);
    std::lock_guard<std::mutex> lock(TheState().mutex);
    TheState().armed = false;
}

u64 OperationFaults::Counted(OperationKind kind)
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    return TheState().counted[(int)kind];
}

u64 OperationFaults::CountedOfAll()
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    return TheState().counted_all;
}

bool OperationFaults::Failed(OperationKind *kind)
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    if (kind && TheState().failed)
        *kind = TheState().failed_kind;
    return TheState().failed;
}

std::vector<OperationSite> OperationFaults::Sites()
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    return TheState().sites;
}

size_t OperationFaults::SitesStorageBytes()
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    return TheState().sites.capacity() * sizeof(OperationSite);
}

OperationSite OperationFaults::FailedSite()
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    return TheState().failed_site;
}

bool OperationFaults::Take(OperationKind kind)
{
    State &state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!active_.load(std::memory_order_relaxed))
        return false;
    const u64 of_kind = ++state.counted[(int)kind];
    const u64 of_all = ++state.counted_all;
    OperationSite site{kind};
    const bool keep = state.keep_sites && of_all >= state.keep_from && state.sites.size() < kMaxSites;
    if (keep) {
        CaptureStack(&site);
        state.sites.push_back(site);
    }
    if (!state.armed)
        return false;
    const bool hit = state.any_kind ? of_all == state.nth : kind == state.armed_kind && of_kind == state.nth;
    if (!hit)
        return false;
    if (!keep)
        CaptureStack(&site);
    state.armed = false;
    state.failed = true;
    state.failed_kind = kind;
    state.failed_site = site;
    return true;
}

} // namespace zkt::sim
