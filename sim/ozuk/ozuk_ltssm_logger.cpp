// The simulated PCIe LTSSM logger: trigger matching along a scripted path.
#include "sim/ozuk/ozuk_ltssm_logger.h"

#include "sim/blocks/model_log.h"

namespace zkt::sim {

namespace {

// Where a trigger word keeps a code and its "any" mask.
struct TriggerField {
    unsigned codeShift, maskShift;
};
constexpr TriggerField kStartFields[] = {{4, 18}, {8, 22}, {14, 28}};  // sub, main, arc
constexpr TriggerField kStopFields[] = {{1, 15}, {5, 19}, {11, 25}};

// Any nonzero bit in a field's four mask bits makes that field match everything. Record 0xC25
// splits into sub 5, main 2 and arc 3, so an unmasked start trigger needs 0xC250 in its code bits.
bool Matches(u32 trigger, const TriggerField (&fields)[3], u32 record)
{
    const u32 position[] = {record & 0xF, record >> 4 & 0xF, record >> 10 & 0xF};
    for (unsigned i = 0; i < 3; ++i) {
        if (trigger >> fields[i].maskShift & 0xF)
            continue;
        if ((trigger >> fields[i].codeShift & 0xF) != position[i])
            return false;
    }
    return true;
}

} // namespace

bool OzukLtssmLogger::Holds(u32 address)
{
    return (address >= kStartTrigger && address < kStopTrigger + 16 && address % 4 == 0) || address == kLogControl ||
           address == kLogRecord;
}

u32 OzukLtssmLogger::Read(u32 address)
{
    if (address >= kStartTrigger && address < kStopTrigger)
        return start_[(address - kStartTrigger) / 4];
    if (address >= kStopTrigger && address < kStopTrigger + 16)
        return stop_[(address - kStopTrigger) / 4];
    if (address == kLogControl)
        return control_;
    // This read has a side effect: with auto-increment the record number moves on and wraps from
    // 63 to 0, while the other control bits stay. With three records held, number 0 returns
    // log_[2] and number 3 returns kEmpty.
    if (address == kLogRecord) {
        const u32 index = control_ & 0x3F;
        if (control_ & kAutoIncrement)
            control_ = (control_ & ~0x3Fu) | ((index + 1) & 0x3F);
        return index < log_.size() ? log_[log_.size() - 1 - index] : kEmpty;
    }
    return 0;
}

void OzukLtssmLogger::Write(u32 address, u32 value)
{
    if (address >= kStartTrigger && address < kStopTrigger) {
        const u32 n = (address - kStartTrigger) / 4;
        // Switching the log on starts a new log.
        if (n == 0 && (value & 1u) && !(start_[0] & 1u)) {
            log_.clear();
            // An armed start trigger has to match again before the new log takes records.
            started_ = false;
        }
        start_[n] = value;
    } else if (address >= kStopTrigger && address < kStopTrigger + 16) {
        // Bit 31 (fired) is cleared by writing it as 1, as arming a start trigger does.
        u32 &trigger = stop_[(address - kStopTrigger) / 4];
        // Keeps the fired bit when it was set and the write has 0 there; writing 1 clears it and
        // cannot set it.
        const u32 fired = (trigger & ~value) & 1u << 31;
        trigger = (value & ~(1u << 31)) | fired;
    } else if (address == kLogControl) {
        control_ = value;
    }
}

void OzukLtssmLogger::Walk(const std::vector<u32> &path)
{
    for (u32 record : path)
        Step(record);
}

// Start triggers come first, then the append, then stop triggers, so both the record that starts
// the log and the one that ends it are kept.
void OzukLtssmLogger::Step(u32 record)
{
    if (!(start_[0] & 1u))
        return;
    // Bit 3 arms a start trigger and bit 2 marks the one that fired. With none armed, recording
    // begins at once.
    bool armed = false;
    for (u32 &trigger : start_) {
        if (!(trigger & 1u << 3))
            continue;
        armed = true;
        if (!started_ && Matches(trigger, kStartFields, record)) {
            trigger |= 1u << 2;
            started_ = true;
        }
    }
    if (armed && !started_)
        return;
    // A full log drops new records, but stop triggers are still checked.
    if (log_.size() < kRecords)
        AppendToLog(log_, record);
    for (u32 &trigger : stop_)
        if ((trigger & 1u) && Matches(trigger, kStopFields, record)) {
            trigger |= 1u << 31;
            // Takes effect from the next step; the loop goes on, so several stop triggers can fire
            // on one record.
            start_[0] &= ~1u;
        }
}

} // namespace zkt::sim
