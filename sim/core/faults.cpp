/*
 * Keeps lists and counters of armed faults and spends them one matching request at a time. The
 * arming calls append entries or add to counters, and the Take calls look for the first entry that
 * fits a request, use up its spared requests and then its count, and drop it at zero. Configure
 * parses topology text into the same state, in part through the arming calls. Times given there
 * are relative to the host's start, so they stay pending until Start shifts them to absolute
 * virtual time. One non-recursive mutex guards the state, and an atomic copy of the register
 * list's size lets TakeRegister return early without it.
 */
#include "sim/core/faults.h"

#include <algorithm>

#include "sim/core/model_settings.h"
#include "sim/core/operation_faults.h"

namespace zkt::sim {

namespace {

// The status a command failed by OperationFaults answers on every queue:
// the queues' I/O error code (EIO).
constexpr u32 kSweptCommandStatus = 5;

// A topology's link drop lasts at most an hour of virtual time.
constexpr std::uint64_t kLongestLinkDropMs = 3600000;

} // namespace

// Entries stack in the order they are armed, even when their ranges overlap. Both ends of the
// range are inclusive, and a last below first shrinks it to the single offset first.
void Faults::FailRegisters(int bar, u64 first, u64 last, Access access, u32 count, u32 skip)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A zero count must not be stored: TakeRegister decrements before it tests for zero, so the
    // unsigned count would wrap and go on catching accesses.
    if (count) {
        registers_.push_back({bar, first, last < first ? first : last, access, count, skip});
        // The atomic has to follow each change of the list while the lock is held, because
        // TakeRegister trusts it to decide whether to look at the list at all.
        register_faults_ = registers_.size();
    }
}

void Faults::AnswerCommand(const std::string &queue, u32 opcode, u32 status, u32 count, u32 spared)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count)
        commands_.push_back({queue, opcode, status, count, spared});
}

void Faults::SetCommandAnswer(const std::string &queue, u32 opcode, u32 status, u32 count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Removal and the new entry share one hold of the lock, so a concurrent TakeCommand sees
    // either the old answers or the new one, never the gap between them.
    std::erase_if(commands_,
                  [&](const CommandFault &fault) { return fault.queue == queue && fault.opcode == opcode; });
    if (count)
        commands_.push_back({queue, opcode, status, count, 0});
}

// Withheld events reuse the command fault record; the status is stored as 0 and TakeEvent discards
// it.
void Faults::WithholdEvents(const std::string &queue, u32 opcode, u32 count, u32 spared)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count)
        events_.push_back({queue, opcode, 0, count, spared});
}

void Faults::RefuseAllocations(u32 count, u32 spared)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Allocation faults are plain totals and not separate entries, so calls merge: count 1 spared
    // 2, then count 3 spared 1, lets three allocations through and then refuses four.
    allocations_ += count;
    allocations_spared_ += spared;
}

void Faults::RefuseMappings(u32 count, int bar, u32 spared)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count)
        mappings_.push_back({bar, count, spared});
}

void Faults::RefuseConnections(u32 count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connections_ += count;
}

// Takes absolute virtual time, unlike the topology's fault-link, which goes through the pending
// list. The drop covers from_ns up to but not including from_ns + duration_ns.
void Faults::DropLink(int port, u64 from_ns, u64 duration_ns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (duration_ns)
        drops_.push_back({port, from_ns, from_ns + duration_ns});
}

// Turns relative times into absolute ones. With a start of 2000000 ns, a drop pending from
// 100000000 to 150000000 becomes 102000000 to 152000000. The pending marks are cleared as the
// times are shifted, so a second call does not shift the same fault twice.
void Faults::Start(u64 start_ns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const LinkDrop &drop : pending_drops_)
        drops_.push_back({drop.port, start_ns + drop.from, start_ns + drop.until});
    pending_drops_.clear();
    for (RegisterFault &fault : registers_) {
        if (fault.pending)
            fault.from += start_ns;
        fault.pending = false;
    }
    if (allocations_pending_)
        allocations_from_ += start_ns;
    allocations_pending_ = false;
}

void Faults::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    registers_.clear();
    register_faults_ = 0;
    commands_.clear();
    events_.clear();
    mappings_.clear();
    allocations_ = allocations_spared_ = connections_ = 0;
    allocations_from_ = 0;
    allocations_pending_ = false;
    drops_.clear();
    pending_drops_.clear();
}

bool Faults::TakeRegister(int bar, u64 offset, bool write, u64 now_ns)
{
    // Tested before the lock is taken, so the common case of no armed fault stays cheap on each
    // register access.
    if (!RegisterFaultsArmed())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto fault = registers_.begin(); fault != registers_.end(); ++fault) {
        if (fault->bar != bar || offset < fault->first || offset > fault->last)
            continue;
        // A fault whose time has not come is passed over before its skip is touched, so early
        // accesses do not use up the skip. A caller passing kAnyTime bypasses both the pending
        // mark and the start time.
        if (now_ns != kAnyTime && (fault->pending || now_ns < fault->from))
            continue;
        if ((fault->access == Access::Read && write) || (fault->access == Access::Write && !write))
            continue;
        // A skipped access goes on to the later entries, so another fault over the same register
        // can still catch it. The command, event and mapping faults differ: there a spared request
        // is let through at once.
        if (fault->skip) {
            fault->skip--;
            continue;
        }
        if (--fault->remaining == 0) {
            // Erasing invalidates the iterator, which is fine here because the loop is left
            // straight after.
            registers_.erase(fault);
            register_faults_ = registers_.size();
        }
        return true;
    }
    return false;
}

// Adds up the remaining counts of the entries covering the offset, whatever their access kind,
// skip or start time: two overlapping faults with 2 and 3 left give 5.
u32 Faults::RegisterFaultsLeft(int bar, u64 offset)
{
    std::lock_guard<std::mutex> lock(mutex_);
    u32 left = 0;
    for (const RegisterFault &fault : registers_)
        if (fault.bar == bar && offset >= fault.first && offset <= fault.last)
            left += fault.remaining;
    return left;
}

// The caller must hold the mutex. The first entry for the queue and opcode decides alone, so a
// second one starts counting its spared commands once the first is used up. With spared 1 and
// count 2, the first command passes, the next two are caught and the entry is gone.
bool Faults::TakeQueueFault(std::vector<CommandFault> &faults, const std::string &queue, u32 opcode, u32 *status)
{
    for (auto fault = faults.begin(); fault != faults.end(); ++fault) {
        if (fault->queue != queue || fault->opcode != opcode)
            continue;
        if (fault->spared) {
            fault->spared--;
            return false;
        }
        *status = fault->status;
        // An entry armed with kEvery is never decremented, so it stays until SetCommandAnswer or
        // Clear removes it.
        if (fault->remaining != kEvery && --fault->remaining == 0)
            faults.erase(fault);
        return true;
    }
    return false;
}

bool Faults::TakeCommand(const std::string &queue, u32 opcode, u32 *status)
{
    // Asked ahead of the armed list, so a command failed here leaves the armed faults unspent.
    if (OperationFaults::Fails(OperationKind::Command)) {
        *status = kSweptCommandStatus;
        return true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return TakeQueueFault(commands_, queue, opcode, status);
}

bool Faults::TakeEvent(const std::string &queue, u32 opcode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    u32 unused = 0;
    return TakeQueueFault(events_, queue, opcode, &unused);
}

static bool TakeCount(std::mutex &mutex, u32 &count)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!count)
        return false;
    count--;
    return true;
}

bool Faults::TakeAllocation(u64 now_ns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The time is checked before the spared count, so allocations made before the start time do
    // not use up the spared ones.
    if (!allocations_ || (now_ns != kAnyTime && (allocations_pending_ || now_ns < allocations_from_)))
        return false;
    if (allocations_spared_) {
        allocations_spared_--;
        return false;
    }
    allocations_--;
    return true;
}

bool Faults::TakeMapping(int bar)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto fault = mappings_.begin(); fault != mappings_.end(); ++fault) {
        // An entry for bar -1 fits each request, while an entry for a numbered BAR does not fit a
        // request for memory that is no BAR (bar -1).
        if (fault->bar != -1 && fault->bar != bar)
            continue;
        if (fault->spared) {
            fault->spared--;
            return false;
        }
        if (--fault->remaining == 0)
            mappings_.erase(fault);
        return true;
    }
    return false;
}

bool Faults::TakeConnection() { return TakeCount(mutex_, connections_); }

bool Faults::LinkDropped(int port, u64 now_ns, u64 retrain_ns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops of this port that are over, retraining included, are removed first, so the test below
    // needs to compare only the start time. With from 100, until 150 and retrain_ns 20, the link
    // is down from 100 to 169 and up at 170. As the query itself removes the drop, asking again
    // with an earlier time no longer finds it.
    std::erase_if(drops_, [port, now_ns, retrain_ns](const LinkDrop &drop) {
        return drop.port == port && now_ns >= drop.until + retrain_ns;
    });
    return std::any_of(drops_.begin(), drops_.end(),
                       [port, now_ns](const LinkDrop &drop) { return drop.port == port && now_ns >= drop.from; });
}

bool Faults::Configure(const std::string &key, const std::string &value, std::string *error)
{
    // Accepts 1 to 4294967295. Zero is refused because a fault with no count would arm nothing.
    const auto count_of = [](const std::string &text, u32 *count) {
        std::uint64_t number = 0;
        if (!ParseSettingU64(text, &number) || !number || number > 0xFFFFFFFFull)
            return false;
        *count = (u32)number;
        return true;
    };
    if (key == "fault-read" || key == "fault-write" || key == "fault-access") {
        const Access access = key == "fault-read" ? Access::Read : key == "fault-write" ? Access::Write : Access::Any;
        // bar:first[-last][:count][@after], bar "config" for the configuration
        // space, after in milliseconds of virtual time from the host's start
        const std::string form = key + " is bar:first[-last][:count][@after] (bar 0-5 or config, after in ms)";
        const size_t at = value.find('@');
        std::uint64_t after_ms = 0;
        if (at != std::string::npos && (!ParseSettingU64(value.substr(at + 1), &after_ms) || after_ms > kLongestLinkDropMs))
            return RefuseSetting(error, form);
        const std::string where = value.substr(0, at);
        const size_t colon = where.find(':');
        // Without a first colon the search is skipped, since adding 1 to npos would wrap to 0 and
        // search from the start.
        const size_t second = colon == std::string::npos ? colon : where.find(':', colon + 1);
        std::uint64_t bar = 0, first = 0, last = 0;
        u32 count = 1;
        const std::string bar_word = where.substr(0, colon);
        if (bar_word == "config")
            bar = kConfigSpace;
        // The configuration space can be named only by the word config; the number 6 is refused
        // although it equals kConfigSpace.
        bool good = colon != std::string::npos &&
                    (bar == kConfigSpace || (ParseSettingU64(bar_word, &bar) && bar < (std::uint64_t)kConfigSpace));
        if (good) {
            const std::string range = where.substr(colon + 1, second == std::string::npos ? second : second - colon - 1);
            const size_t dash = range.find('-');
            // A range without a dash covers one offset. For example, 2:16-31:3@5 gives bar 2,
            // offsets 16 to 31, three accesses, from 5 ms after the start.
            good = ParseSettingU64(range.substr(0, dash), &first) &&
                   (dash == std::string::npos ? (last = first, true) : ParseSettingU64(range.substr(dash + 1), &last)) &&
                   last >= first && (second == std::string::npos || count_of(where.substr(second + 1), &count));
        }
        if (!good)
            return RefuseSetting(error, form);
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored directly because FailRegisters has no start time to pass on. Without @after, or
        // with @0, the fault is not pending and catches from the moment it is armed.
        registers_.push_back({(int)bar, first, last, access, count, 0, after_ms * 1000000ull, after_ms != 0});
        register_faults_ = registers_.size();
        return true;
    }
    if (key == "fault-command") {
        // queue:opcode:status[:count[:spared]]
        const size_t colon = value.find(':');
        // Opcode, status, count and spared, holding the defaults for the optional last two:
        // admin:6:2 answers one command of opcode 6 with status 2 and spares none.
        std::uint64_t numbers[4] = {0, 0, 1, 0};
        const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
        const auto fields = (size_t)std::count(rest.begin(), rest.end(), ':') + 1;
        const std::string queue = value.substr(0, colon);
        if ((queue != "admin" && queue != "firmware" && queue != "control") || fields < 2 || fields > 4 ||
            !SplitSettingNumbers(rest, numbers, fields) || numbers[0] > 0xFFFFFFFFull || numbers[1] > 0xFFFFFFFFull ||
            !numbers[2] || numbers[2] > 0xFFFFFFFFull || numbers[3] > 0xFFFFFFFFull)
            return RefuseSetting(error, "fault-command is queue:opcode:status[:count[:spared]] (queue admin, firmware or control)");
        // AnswerCommand takes the mutex itself, so it must not be held here.
        AnswerCommand(queue, (u32)numbers[0], (u32)numbers[1], (u32)numbers[2], (u32)numbers[3]);
        return true;
    }
    if (key == "fault-event") {
        // queue:opcode[:count]; only the firmware peer posts completion events
        const size_t colon = value.find(':');
        std::uint64_t numbers[2] = {0, 1};
        const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
        const bool counted = std::count(rest.begin(), rest.end(), ':') == 1;
        if (value.substr(0, colon) != "firmware" || !SplitSettingNumbers(rest, numbers, counted ? 2 : 1) ||
            numbers[0] > 0xFFFFull || !numbers[1] || numbers[1] > 0xFFFFFFFFull)
            return RefuseSetting(error, "fault-event is queue:opcode[:count] (queue firmware)");
        WithholdEvents("firmware", (u32)numbers[0], (u32)numbers[1]);
        return true;
    }
    if (key == "fault-allocation") {
        // count[@after], after in milliseconds of virtual time from the host's start
        const size_t at = value.find('@');
        std::uint64_t after_ms = 0;
        u32 count = 0;
        if (!count_of(value.substr(0, at), &count) ||
            (at != std::string::npos && (!ParseSettingU64(value.substr(at + 1), &after_ms) || after_ms > kLongestLinkDropMs)))
            return RefuseSetting(error, "fault-allocation is count[@after] (after in ms)");
        RefuseAllocations(count);
        if (after_ms) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The time is assigned, not added, and holds for the whole allocation total: 2@5
            // followed by 3@10 refuses five allocations, all from 10 ms on.
            allocations_from_ = after_ms * 1000000ull;
            allocations_pending_ = true;
        }
        return true;
    }
    if (key == "fault-connection") {
        u32 count = 0;
        if (!count_of(value, &count))
            return RefuseSetting(error, key + " is a count");
        RefuseConnections(count);
        return true;
    }
    if (key == "fault-mapping") {
        // [bar:]count
        const size_t colon = value.find(':');
        std::uint64_t bar = 0;
        u32 count = 0;
        if ((colon != std::string::npos && (!ParseSettingU64(value.substr(0, colon), &bar) || bar > 5)) ||
            !count_of(colon == std::string::npos ? value : value.substr(colon + 1), &count))
            return RefuseSetting(error, "fault-mapping is [bar:]count");
        // Without a bar prefix the fault applies to mappings of whatever memory the function has.
        RefuseMappings(count, colon == std::string::npos ? -1 : (int)bar);
        return true;
    }
    if (key == "fault-link") {
        // port:after:duration, milliseconds of virtual time from the host's start
        std::uint64_t numbers[3] = {};
        if (!SplitSettingNumbers(value, numbers, 3) || numbers[0] > 0xFF || !numbers[2] ||
            numbers[1] > kLongestLinkDropMs || numbers[2] > kLongestLinkDropMs)
            return RefuseSetting(error, "fault-link is port:after:duration (milliseconds, duration 1 to " +
                                            std::to_string(kLongestLinkDropMs) + ")");
        std::lock_guard<std::mutex> lock(mutex_);
        // Port 1:100:50 is kept as 100000000 to 150000000 ns, and LinkDropped does not see it
        // until Start moves it to the active list.
        pending_drops_.push_back({(int)numbers[0], numbers[1] * 1000000ull, (numbers[1] + numbers[2]) * 1000000ull});
        return true;
    }
    return RefuseSetting(error, "no fault setting \"" + key +
                                    "\" (known: fault-read, fault-write, fault-access, fault-command, "
                                    "fault-event, fault-allocation, fault-mapping, fault-connection, fault-link)");
}

} // namespace zkt::sim
