#include "sim/core/faults.h"

#include <algorithm>

#include "sim/core/model_settings.h"

namespace zkt::sim {

void Faults::FailRegisters(int bar, u64 first, u64 last, Access access, u32 count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count)
        registers_.push_back({bar, first, last < first ? first : last, access, count});
}

void Faults::AnswerCommand(const std::string &queue, u32 opcode, u32 status, u32 count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count)
        commands_.push_back({queue, opcode, status, count});
}

void Faults::RefuseAllocations(u32 count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    allocations_ += count;
}

void Faults::RefuseConnections(u32 count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connections_ += count;
}

void Faults::DropLink(u64 from_ns, u64 duration_ns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    drop_from_ = from_ns;
    drop_until_ = from_ns + duration_ns;
}

void Faults::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    registers_.clear();
    commands_.clear();
    allocations_ = connections_ = 0;
    drop_from_ = drop_until_ = 0;
}

bool Faults::TakeRegister(int bar, u64 offset, bool write)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto fault = registers_.begin(); fault != registers_.end(); ++fault) {
        if (fault->bar != bar || offset < fault->first || offset > fault->last)
            continue;
        if ((fault->access == Access::Read && write) || (fault->access == Access::Write && !write))
            continue;
        if (--fault->remaining == 0)
            registers_.erase(fault);
        return true;
    }
    return false;
}

bool Faults::TakeCommand(const std::string &queue, u32 opcode, u32 *status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto fault = commands_.begin(); fault != commands_.end(); ++fault) {
        if (fault->queue != queue || fault->opcode != opcode)
            continue;
        *status = fault->status;
        if (--fault->remaining == 0)
            commands_.erase(fault);
        return true;
    }
    return false;
}

static bool TakeCount(std::mutex &mutex, u32 &count)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!count)
        return false;
    count--;
    return true;
}

bool Faults::TakeAllocation() { return TakeCount(mutex_, allocations_); }

bool Faults::TakeConnection() { return TakeCount(mutex_, connections_); }

bool Faults::LinkDropped(u64 now_ns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (drop_until_ && now_ns >= drop_until_)
        drop_from_ = drop_until_ = 0;
    return drop_until_ && now_ns >= drop_from_;
}

bool Faults::Configure(const std::string &key, const std::string &value, std::string *error)
{
    const auto count_of = [](const std::string &text, u32 *count) {
        std::uint64_t number = 0;
        if (!ParseSettingU64(text, &number) || !number || number > 0xFFFFFFFFull)
            return false;
        *count = (u32)number;
        return true;
    };
    if (key == "fault-read" || key == "fault-write" || key == "fault-access") {
        const Access access = key == "fault-read" ? Access::Read : key == "fault-write" ? Access::Write : Access::Any;
        // bar:first[-last][:count]
        const size_t colon = value.find(':');
        const size_t second = colon == std::string::npos ? colon : value.find(':', colon + 1);
        std::uint64_t bar = 0, first = 0, last = 0;
        u32 count = 1;
        bool good = colon != std::string::npos && ParseSettingU64(value.substr(0, colon), &bar) && bar < 6;
        if (good) {
            const std::string range = value.substr(colon + 1, second == std::string::npos ? second : second - colon - 1);
            const size_t dash = range.find('-');
            good = ParseSettingU64(range.substr(0, dash), &first) &&
                   (dash == std::string::npos ? (last = first, true) : ParseSettingU64(range.substr(dash + 1), &last)) &&
                   last >= first && (second == std::string::npos || count_of(value.substr(second + 1), &count));
        }
        if (!good)
            return RefuseSetting(error, key + " is bar:first[-last][:count]");
        FailRegisters((int)bar, first, last, access, count);
        return true;
    }
    if (key == "fault-command") {
        // queue:opcode:status[:count]
        const size_t colon = value.find(':');
        std::uint64_t numbers[3] = {0, 0, 1};
        const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
        const bool counted = std::count(rest.begin(), rest.end(), ':') == 2;
        const std::string queue = value.substr(0, colon);
        if ((queue != "admin" && queue != "firmware" && queue != "control") || !SplitSettingNumbers(rest, numbers, counted ? 3 : 2) ||
            numbers[0] > 0xFFFFFFFFull || numbers[1] > 0xFFFFFFFFull || !numbers[2] || numbers[2] > 0xFFFFFFFFull)
            return RefuseSetting(error, "fault-command is queue:opcode:status[:count] (queue admin, firmware or control)");
        AnswerCommand(queue, (u32)numbers[0], (u32)numbers[1], (u32)numbers[2]);
        return true;
    }
    if (key == "fault-allocation") {
        u32 count = 0;
        if (!count_of(value, &count))
            return RefuseSetting(error, key + " is a count");
        RefuseAllocations(count);
        return true;
    }
    return RefuseSetting(error, "no fault setting \"" + key +
                                    "\" (known: fault-read, fault-write, fault-access, fault-command, "
                                    "fault-allocation)");
}

} // namespace zkt::sim
