// The shared Ondel PCIe core operations.
#include "ondel_pcie_ops.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "brenmoor_ltssm_tables.h"
#include "function_info.h"
#include "json_writer.h"
#include "number_word.h"
#include "pcie_link_ondel.h"

namespace {

namespace lt = brenmoor_ltssm;

// Runs the link core's LTSSM logger, its error latches and the device's event counters. Logger and
// error registers are reached through Lcb, counter registers through the MAC window at addresses
// from the family's profile. Logger triggers are described by two tables, one to read the fields
// and one to write them, and these must agree on every bit. State names are resolved through the
// adapter's virtual methods, which by default come back to the table lookups at the end.
// Operations stop at the first failing access and return its status, except Lbc, which carries on
// and notes the first failure.
constexpr u32 kLtssmState = 0x7068;
constexpr u32 kStartTrigger = 0x7100, kStopTrigger = 0x7108, kRecordIndex = 0x7110, kRecord = 0x7118;
// A slot that reads as all ones holds no record and is skipped.
constexpr u32 kEmptySlot = 0xFFFFFFFFu;
constexpr u32 kSlots = 32;
constexpr u32 kFramingErrors = 0x71EC, kLtssmErrors = 0x7180, kLtssmErrors2 = 0x7184, kElasticBuffer = 0x7174;
// The same bit is shown as COUNTER-MODE and set by the "W" setting.
constexpr u32 kWideMode = 1u << 28;

// Where a trigger register keeps its internal-enable bit and its fields
// (code low bit, mask low bit; four bits each).
struct TriggerLayout {
    u32 reg;
    // A bit number here, whereas the enable in TriggerSteps is a mask: 3 and 0x8 mean the same
    // bit.
    u32 enableBit;
    // Each number is the field's lowest bit. A mask field of 0 means the code counts; any other
    // value means the code is ignored.
    u32 subCode, subMask, mainCode, mainMask, arcCode, arcMask;
};
// In the start register the codes are at 7:4 (sub), 11:8 (main) and 17:14 (arc), their masks at
// 21:18, 25:22 and 31:28.
constexpr TriggerLayout kStart = {kStartTrigger, 3, 4, 18, 8, 22, 14, 28};
// The stop register has the same fields three bits lower, with the enable at bit 0.
constexpr TriggerLayout kStop = {kStopTrigger, 0, 1, 15, 5, 19, 11, 25};

// The read-modify-write constants of the internal trigger setters.
struct TriggerSteps {
    u32 reg;
    // Writing a main state does more than fill its field: mainSet puts all ones in the sub-state
    // and arc masks, so both are ignored until they are set themselves.
    u32 mainKeep, mainShift, mainSet;
    // The keep masks clear a code together with its mask field, and the cleared mask is what makes
    // the code count.
    u32 subKeep, subShift;
    u32 arcKeep, arcShift;
    u32 enable;
};
// Follows kStart: 0xFFC3FF0F, for example, clears 21:18 and 7:4, the sub-state's mask and code. A
// change to one table needs the same change in the other.
constexpr TriggerSteps kStartSteps = {kStartTrigger, 0x0003F0FF, 8, 0xFC3C0000, 0xFFC3FF0F, 4, 0x0FFC3FFF, 14, 0x8};
constexpr TriggerSteps kStopSteps = {kStopTrigger, 0x00007E1F, 5, 0x1F878000, 0xFFF87FE1, 1, 0xE1FF87FF, 11, 0x1};

struct CounterType {
    u32 code;
    const char *name;
};
// Codes fit in one byte, the width of a counter's field in the type register. Names are both shown
// in the status and matched against the operator's "T" setting.
constexpr CounterType kCounterTypeNames[] = {
    {0, "CYCLES"},        {16, "BAD-REQUEST-TLP"},        {17, "BAD-COMPLETIONS"},
    {18, "COMPLETION-TIMEOUT"}, {19, "POISONED-TLP"},     {20, "ECRC-CHECK"},
    {49, "RETRY-BUFFER-TIMEOUT"}, {50, "RETRY-BUFFER-REPLAY-ROLL-OVER"}, {80, "RECEIVE-ERROR"},
};
// The spelling the help offers for the bad-request type.
constexpr const char *kBadRequestAlias = "BAD-REQUEST-TLPS";

int Field(u32 value, const TriggerLayout &layout, u32 codeLow, u32 maskLow)
{
    // The code is reported only if the trigger's internal enable is on and the mask is 0, since
    // code 0 alone could not be told from an unset field.
    const bool set = (value >> layout.enableBit & 1) && ((value >> maskLow) & 0xF) == 0;
    // The start word 0xFC3C0308 gives main state 3, because bits 25:22 are 0, but -1 for sub-state
    // and arc, whose masks are all ones.
    return set ? static_cast<int>((value >> codeLow) & 0xF) : -1;
}

std::string DurationText(u32 record)
{
    // The count is in bits 30:14 and bit 31 selects steps of 512 ns instead of 2 ns. The product
    // is made in 64 bits.
    const u64 ns = u64{(record >> 14) & 0x1FFFF} * ((record >> 31) ? 512 : 2);
    if (ns < 1000)
        return std::to_string(ns) + " ns";
    // Parts of a unit are cut off, not rounded: a count of 600 in 2 ns steps is 1200 ns and shows
    // as "1 us"; 1000 in 512 ns steps shows as "512 us".
    if (ns < 1000000)
        return std::to_string(ns / 1000) + " us";
    return std::to_string(ns / 1000000) + " ms";
}

// The host's local time of day (the TZ setting applies).
std::string TimeOfDay(const char *noTime)
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local structure, so no static buffer is shared between threads.
    std::tm parts{};
    if (!localtime_r(&now, &parts))
        return noTime;
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// A whole decimal number 0-15 (leading blanks and a sign as the standard
// conversion takes them), else false.
bool ArcNumber(const std::string &text, u32 *arc)
{
    s64 value = 0;
    if (!ReadNumber(text, {NumberForm::Base::Decimal, true, true}, 0, 15, &value))
        return false;
    *arc = static_cast<u32>(value);
    return true;
}

// The names (by bit) of the set bits, highest bit first.
template <size_t N> std::vector<std::string> SetFlags(u32 value, const char *const (&names)[N])
{
    std::vector<std::string> set;
    // Testing before the decrement lets the unsigned index count down through 0 and stop. With
    // three names, the value 5 gives names[2] and then names[0].
    for (size_t bit = N; bit-- > 0;)
        if (value >> bit & 1)
            set.push_back(names[bit]);
    return set;
}

// A non-empty text of decimal digits no larger than the limit.
bool SmallNumber(const std::string &text, u32 limit, u32 *number)
{
    u64 value = 0;
    if (!ReadDecimal(text, limit, &value))
        return false;
    *number = static_cast<u32>(value);
    return true;
}

} // namespace

u32 OndelPcieOps::Lcb(u32 address, u32 &value, bool write)
{
    // The value goes in both directions: it receives the register on a read and supplies it on a
    // write.
    return adapter_.ExecutePCIeLCB(address, value, write ? PCIE_LCB_WRITE : PCIE_LCB_READ);
}

u32 OndelPcieOps::States(std::string &main, std::string &sub)
{
    // Both names are preset, so a caller that shows them after a failed read shows "Invalid" and
    // not old text.
    main = sub = "Invalid";
    u32 value = 0;
    if (const u32 status = Lcb(kLtssmState, value, false))
        return status;
    // The main code is in bits 31:28 and the sub code in 27:24, of the register that also holds
    // the link-up bit.
    return adapter_.GetLTSSMMainAndSubStateInternal(static_cast<i32>(value >> 28), static_cast<i32>((value >> 24) & 0xF),
                                                    main, sub);
}

u32 OndelPcieOps::LoggerEnabled(bool enable)
{
    u32 value = 0;
    if (const u32 status = Lcb(kStartTrigger, value, false))
        return status;
    // The value just read is replaced as a whole, which also drops the trigger fields and the
    // internal enable. The read still matters: if it fails, nothing is written.
    value = enable ? 1 : 0;
    if (const u32 status = Lcb(kStartTrigger, value, true))
        return status;
    if (const u32 status = Lcb(kStopTrigger, value, false))
        return status;
    // Keeps only bits 31:30, so the stop trigger's fields, its enable and bit 29 are all reset.
    value &= 0xC0000000u;
    if (const u32 status = Lcb(kStopTrigger, value, true))
        return status;
    if (const u32 status = Lcb(kRecordIndex, value, false))
        return status;
    // Bit 31 of this register is what TriggerStatus shows as the start trigger's "Is-Active".
    value = 0x80000000u;
    return Lcb(kRecordIndex, value, true);
}

u32 OndelPcieOps::StartTrigger(bool internal)
{
    u32 start = 0;
    if (const u32 status = Lcb(kStartTrigger, start, false))
        return status;
    // Switching to the internal trigger touches the start register alone; leaving it also turns
    // off the stop trigger's internal enable.
    if (internal) {
        start |= 0x8;
        return Lcb(kStartTrigger, start, true);
    }
    start &= ~0x8u;
    u32 stop = 0;
    if (const u32 status = Lcb(kStopTrigger, stop, false))
        return status;
    stop &= ~0x1u;
    // The stop register is written before the start register, so if this write fails the start
    // trigger still has its old setting.
    if (const u32 status = Lcb(kStopTrigger, stop, true))
        return status;
    return Lcb(kStartTrigger, start, true);
}

u32 OndelPcieOps::StopTrigger(bool flag)
{
    u32 value = 0;
    if (const u32 status = Lcb(kStopTrigger, value, false))
        return status;
    // Only bit 29 changes, so a stop condition set by InternalTrigger stays in place.
    value = flag ? value & ~(1u << 29) : value | 1u << 29;
    return Lcb(kStopTrigger, value, true);
}

u32 OndelPcieOps::ClearLogger()
{
    // Two rounds, off and then on, each with its own read so that the triggers' fields survive. If
    // the second round fails, the logger stays off.
    for (const bool on : {false, true}) {
        u32 value = 0;
        if (const u32 status = Lcb(kStartTrigger, value, false))
            return status;
        value = on ? value | 1 : value & ~1u;
        if (const u32 status = Lcb(kStartTrigger, value, true))
            return status;
    }
    return 0;
}

// One trigger object of the logger status; the register is read three
// times (internal bit, active bit, fields) as the status sequence does.
u32 OndelPcieOps::TriggerStatus(bool start, JSONWriter &out)
{
    const TriggerLayout &layout = start ? kStart : kStop;
    u32 first = 0, active = 0, fields = 0;
    if (const u32 status = Lcb(layout.reg, first, false))
        return status;
    // The start trigger's active bit is not in its own register but in bit 31 of the record index;
    // the stop trigger's is bit 31 of its own.
    if (const u32 status = Lcb(start ? kRecordIndex : layout.reg, active, false))
        return status;
    if (const u32 status = Lcb(layout.reg, fields, false))
        return status;
    const int main = Field(fields, layout, layout.mainCode, layout.mainMask);
    const int sub = Field(fields, layout, layout.subCode, layout.subMask);
    const int arc = Field(fields, layout, layout.arcCode, layout.arcMask);
    std::string mainName, subName;
    // The codes may be -1 here. The status is not looked at, so the report goes on with whatever
    // names the lookup leaves.
    adapter_.GetLTSSMMainAndSubStateInternal(main, sub, mainName, subName);

    out.AddKeyValue("Is-Internal", (first >> layout.enableBit & 1) != 0);
    out.AddKeyValue("Is-Active", (active >> 31) != 0);
    JSONWriter mainObject, subObject, arcObject;
    mainObject.AddKeyValue("Main-State-Value", mainName);
    mainObject.AddKeyValue("Is-Active", main >= 0);
    subObject.AddKeyValue("Sub-State-Value", subName);
    subObject.AddKeyValue("Is-Active", sub >= 0);
    // The arc is shown as a number, since the register alone does not carry the path that would
    // name it.
    arcObject.AddKeyValue("Exit-Arc-Value", arc >= 0 ? std::to_string(arc) : std::string("Not-set"));
    arcObject.AddKeyValue("Is-Active", arc >= 0);
    out.AddKeyValue("Main-State", mainObject);
    out.AddKeyValue("Sub-State", subObject);
    out.AddKeyValue("Exit-Arc", arcObject);
    return 0;
}

u32 OndelPcieOps::LoggerStatus(std::string &out)
{
    u32 control = 0;
    if (const u32 status = Lcb(kStartTrigger, control, false))
        return status;
    JSONWriter startObject, stopObject;
    if (const u32 status = TriggerStatus(true, startObject))
        return status;
    if (const u32 status = TriggerStatus(false, stopObject))
        return status;
    JSONWriter answer;
    // The logger's own enable is bit 0 of the start trigger register, apart from the internal
    // enable in bit 3.
    answer.AddKeyValue("LOGGER-STATUS", (control & 1) != 0);
    answer.AddKeyValue("START-TRIGGER", startObject);
    answer.AddKeyValue("STOP-TRIGGER", stopObject);
    out = answer.GetJsonString();
    return 0;
}

u32 OndelPcieOps::LogRecord(std::string &out)
{
    JSONWriter answer;
    // Slots are read from 31 down to 0, and each record is stored under its slot number.
    for (int slot = kSlots - 1; slot >= 0; slot--) {
        u32 value = 0;
        if (const u32 status = Lcb(kRecordIndex, value, false))
            return status;
        // The slot number becomes the whole index word, so bit 31, set by LoggerEnabled, is
        // cleared by reading the log.
        value = static_cast<u32>(slot);
        const u32 indexStatus = Lcb(kRecordIndex, value, true);
        // Only families whose profile asks for it treat a failed index write as an error; for the
        // others the record is read anyway.
        if (indexStatus && profile_.indexWriteChecked)
            return indexStatus;
        u32 record = 0;
        if (const u32 status = Lcb(kRecord, record, false))
            return status;
        if (record == kEmptySlot)
            continue;
        // The time at which the record is read, not the time of the state change; records read in
        // the same second have the same stamp.
        const std::string stamp = TimeOfDay(profile_.noTime);
        std::string main, sub;
        // Record layout: sub-state 3:0, main state 7:4, RxL0s 9:8, exit arc 13:10, duration 30:14
        // and its unit in bit 31.
        adapter_.GetLTSSMMainAndSubStateInternal(static_cast<i32>((record >> 4) & 0xF), static_cast<i32>(record & 0xF),
                                                 main, sub);
        JSONWriter entry;
        entry.AddKeyValue("Main-State", main);
        entry.AddKeyValue("Sub-State", sub);
        entry.AddKeyValue("RxL0s-State", static_cast<u32>((record >> 8) & 0x3));
        entry.AddKeyValue("Exit-Arc", std::to_string((record >> 10) & 0xF));
        entry.AddKeyValue("Duration", DurationText(record));
        entry.AddKeyValue("Time-Stamp", stamp);
        answer.AddKeyValue(std::to_string(slot), entry);
    }
    // Reached only after all slots were read; a failure on the way leaves the caller's text
    // untouched.
    out = answer.GetJsonString();
    return 0;
}

// The trigger setters refuse a known key without a value and an exit arc
// that is not a whole number from 0 to 15 before anything is written (a
// wider arc would spill into the companion bits). A state name outside the
// tables is taken as the lookups read it: number 0.
u32 OndelPcieOps::InternalTrigger(bool start, const std::string &first, const std::string &second,
                                  const std::string &third)
{
    const TriggerSteps &steps = start ? kStartSteps : kStopSteps;
    std::map<std::string, std::string> arguments;
    // Each word has the form KEY:VALUE, in any order. "NONE" stands for no argument.
    for (const std::string &word : {first, second, third}) {
        if (word == "NONE")
            continue;
        std::vector<std::string> pieces;
        size_t at = 0;
        // "<=" admits the position just after a trailing colon, where substr still gives an empty
        // piece. Empty pieces are dropped, so "EXIT-ARC::5" reads as arc 5 and "MAIN-STATE:" as a
        // key without a value.
        while (at <= word.size()) {
            const size_t colon = word.find(':', at);
            const std::string piece = word.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
            if (!piece.empty())
                pieces.push_back(piece);
            if (colon == std::string::npos)
                break;
            at = colon + 1;
        }
        // A repeated key takes the later word's value, pieces after the second are ignored, and
        // unknown keys are stored but not used.
        if (!pieces.empty())
            arguments[pieces[0]] = pieces.size() > 1 ? pieces[1] : std::string();
    }
    const auto main = arguments.find("MAIN-STATE");
    const auto sub = arguments.find("SUB-STATE");
    const auto arc = arguments.find("EXIT-ARC");
    u32 arcValue = 0;
    if ((main != arguments.end() && main->second.empty()) || (sub != arguments.end() && sub->second.empty()) ||
        (arc != arguments.end() && !ArcNumber(arc->second, &arcValue)))
        return 1;

    u32 value = 0;
    // The order main, sub-state, arc must stay: writing the main state marks the other two as
    // ignored, so doing it later would undo them.
    if (main != arguments.end()) {
        if (const u32 status = Lcb(steps.reg, value, false))
            return status;
        u32 code = 0;
        if (const u32 status = adapter_.GetLTSSMMainStateValue(main->second, code))
            return status;
        // For a start trigger with main code 3 and a register of 0: 0x300 | 0xFC3C0000 =
        // 0xFC3C0300. The enable at the end makes it 0xFC3C0308.
        value = (value & steps.mainKeep) | code << steps.mainShift | steps.mainSet;
        if (const u32 status = Lcb(steps.reg, value, true))
            return status;
    }
    if (sub != arguments.end()) {
        u32 code = 0;
        if (const u32 status = adapter_.GetLTSSMSubStateValue(sub->second, code))
            return status;
        if (const u32 status = Lcb(steps.reg, value, false))
            return status;
        // Clears the sub-state's mask to 0, so the code counts beside the main state.
        value = (value & steps.subKeep) | code << steps.subShift;
        if (const u32 status = Lcb(steps.reg, value, true))
            return status;
    }
    if (arc != arguments.end()) {
        if (const u32 status = Lcb(steps.reg, value, false))
            return status;
        value = (value & steps.arcKeep) | arcValue << steps.arcShift;
        if (const u32 status = Lcb(steps.reg, value, true))
            return status;
    }
    if (const u32 status = Lcb(steps.reg, value, false))
        return status;
    // Enabled after the fields have been written. With no usable key this is the only change, and
    // the trigger runs with the fields the register already had.
    value |= steps.enable;
    return Lcb(steps.reg, value, true);
}

u32 OndelPcieOps::FramingErrors(std::string &json)
{
    u32 value = 0;
    if (const u32 status = Lcb(kFramingErrors, value, false))
        return status;
    JSONWriter out;
    // Bits 30:27 point to the first error; the flags below are read from the same word, so both
    // describe one moment.
    out.AddKeyValue("FIRST-FRAMING-ERROR-PTR", (value >> 27) & 0xF);
    out.AddKeyValue("FRAMING-ERROR-LIST", SetFlags(value, kPCIeFramingErrorNames));
    json = out.GetJsonString();
    return 0;
}

u32 OndelPcieOps::LtssmErrors(std::string &json)
{
    u32 first = 0, second = 0;
    if (const u32 status = Lcb(kLtssmErrors, first, false))
        return status;
    std::vector<std::string> names = SetFlags(first, kPCIeLtssmErrorNames);
    if (const u32 status = Lcb(kLtssmErrors2, second, false))
        return status;
    // The limit errors are in the second register, between the counters: bit 7 follows the G3
    // count in 6:4, bit 3 the G2 count in 2:0. They are appended after the names from the first
    // register.
    if (second & 0x80)
        names.push_back("G3FAILLIMERR");
    if (second & 0x08)
        names.push_back("G2FAILLIMERR");
    JSONWriter out;
    out.AddKeyValue("G3FAILCTR", (second >> 4) & 0x7);
    out.AddKeyValue("G2FAILCTR", second & 0x7);
    out.AddKeyValue("FIRST-LTSSM-ERROR-PTR", second >> 27);
    out.AddKeyValue("LTSSM-ERROR-LIST", names);
    json = out.GetJsonString();
    return 0;
}

u32 OndelPcieOps::ElasticBuffer(JSONWriter &json)
{
    u32 value = 0;
    if (const u32 status = Lcb(kElasticBuffer, value, false))
        return status;
    // Bits 23:16 are the full flags and 7:0 the empty flags of lanes 0 to 7: 0x00010004 means lane
    // 0 full and lane 2 empty.
    for (const u32 low : {16u, 0u}) {
        std::vector<std::string> lanes;
        for (u32 lane = 0; lane < 8; lane++)
            if (value >> (low + lane) & 1)
                lanes.push_back(std::to_string(lane));
        json.AddKeyValue(low ? "EB-FULL" : "EB-EMPTY", lanes);
    }
    return 0;
}

u32 OndelPcieOps::ClearFramingErrors()
{
    u32 value = 0;
    if (const u32 status = Lcb(kFramingErrors, value, false))
        return status;
    // The word read is not used; the read only makes sure the register answers before it is
    // written.
    value = 0xFFF;
    return Lcb(kFramingErrors, value, true);
}

u32 OndelPcieOps::ClearLtssmErrors()
{
    u32 value = 0;
    if (const u32 status = Lcb(kLtssmErrors, value, false))
        return status;
    value = 0xCFFFFFFFu;
    if (const u32 status = Lcb(kLtssmErrors, value, true))
        return status;
    if (const u32 status = Lcb(kLtssmErrors2, value, false))
        return status;
    // Clears the two limit error bits and writes the fail counters back as they were read.
    value &= ~0x88u;
    return Lcb(kLtssmErrors2, value, true);
}

u32 OndelPcieOps::ClearElasticBuffer()
{
    u32 value = 0;
    if (const u32 status = Lcb(kElasticBuffer, value, false))
        return status;
    // Covers the sixteen flag bits that ElasticBuffer reports.
    value = 0x00FF00FF;
    return Lcb(kElasticBuffer, value, true);
}

u32 OndelPcieOps::CounterControl(u32 set)
{
    u32 value = 0;
    if (const u32 status = adapter_.ReadMac(profile_.counterControl, &value))
        return status;
    // Bits are only added to the word, so enables, LBC bits and the counter mode stay as they are.
    return adapter_.WriteMac(profile_.counterControl, value | set);
}

u32 OndelPcieOps::DeviceStatus(std::string &json)
{
    u32 control = 0, types = 0;
    if (const u32 status = adapter_.ReadMac(profile_.counterControl, &control))
        return status;
    JSONWriter out;
    out.AddKeyValue("COUNTER-MODE", control & kWideMode ? "64" : "32");
    // Each value of a counter comes from its own read, the two flags of the
    // control word included.
    for (u32 n = 0; n < 4; n++) {
        u32 value = 0, lbc = 0;
        if (const u32 status = adapter_.ReadMac(profile_.counterControl, &value))
            return status;
        if (const u32 status = adapter_.ReadMac(profile_.counterControl, &lbc))
            return status;
        if (const u32 status = adapter_.ReadMac(profile_.counterTypes, &types))
            return status;
        std::string type;
        // The types register has one byte per counter. An unknown code still fills in a name,
        // "INVALID" by default, so its status can be ignored and the report goes on.
        adapter_.DecodePCIeCounterType((types >> (8 * n)) & 0xFF, type);
        u32 threshold = 0, count = 0;
        if (const u32 status = adapter_.ReadMac(profile_.thresholds + 4 * n, &threshold))
            return status;
        if (const u32 status = adapter_.ReadMac(profile_.counts + 4 * n, &count))
            return status;
        JSONWriter counter;
        // Control word layout: counter enables in bits 3:0, LBC enables in 7:4. Counter 2 uses
        // bits 2 and 6.
        counter.AddKeyValue("COUNTER-ENABLE", (value >> n & 1) != 0);
        counter.AddKeyValue("LBC-ENABLE", (lbc >> (4 + n) & 1) != 0);
        counter.AddKeyValue("TYPE", type);
        counter.AddKeyValue("THRESHOLD", threshold & 0xFFFF);
        counter.AddKeyValue("EVENT-COUNTER", count);
        out.AddKeyValue(std::to_string(n), counter);
    }
    json = out.GetJsonString();
    return 0;
}

u32 OndelPcieOps::Lbc(u32 sub, i32 counter, i32 value)
{
    const u32 control_reg = profile_.counterControl;
    // Later accesses are still tried after a failure, so the status worth returning has to be kept
    // aside.
    u32 first = 0;
    // Remembers the first failing access's status.
    const auto note = [&first](u32 status) {
        if (first == 0)
            first = status;
        return status;
    };
    u32 control = 0;
    const bool controlRead = note(adapter_.ReadMac(control_reg, &control)) == 0;
    // A failed read may have left something in the variable; 0 gives the cases below a defined
    // start.
    if (!controlRead)
        control = 0;
    // A family that answers LBC's failures writes no control word built on
    // a control it could not read: the word from 0 would switch off every
    // counter, every LBC enable and the 64-bit mode.
    const auto writeControl = [&](u32 value) {
        // A family that does not report failures still gets the write, built from 0 after a failed
        // read.
        if (controlRead || !profile_.lbcReportsFailure)
            note(adapter_.WriteMac(control_reg, value));
    };
    // The mask keeps the shift count below 32, where it is defined. Counter 2 gives bit 6, and its
    // threshold register is 8 bytes after the first.
    const u32 lbcBit = 1u << ((4 + counter) & 31);
    const u32 thresholdReg = profile_.thresholds + 4 * static_cast<u32>(counter);
    switch (sub) {
    case 0: writeControl(control | kStartAll); break;
    case 1: writeControl(control | kStopAll); break;
    case 2: writeControl(control | kResetAll); break;
    case 3: writeControl(control | lbcBit); break;
    case 4: writeControl(control & ~lbcBit); break;
    case 5: {
        // Bits 31:16 are kept: a register that could not be read is not
        // written, as the word built on the empty read would clear them.
        u32 threshold = 0;
        if (note(adapter_.ReadMac(thresholdReg, &threshold)) == 0)
            note(adapter_.WriteMac(thresholdReg, (threshold & 0xFFFF0000u) | (static_cast<u32>(value) & 0xFFFF)));
        break;
    }
    // Lists all four counters and ignores the counter argument. Enables come from the control word
    // read at the start, thresholds from a read each; one that cannot be read is listed as 0.
    case 6: {
        CFunctionInfo record;
        for (u32 j = 0; j < 4; j++) {
            char name[32];
            std::snprintf(name, sizeof(name), "LBC_%i", static_cast<int>(j));
            record.AddResult(name, std::string(control >> (4 + j) & 1 ? "Enabled" : "Disabled"));
            u32 threshold = 0;
            if (note(adapter_.ReadMac(profile_.thresholds + 4 * j, &threshold)) != 0)
                threshold = 0;
            std::snprintf(name, sizeof(name), "LBC_THRESHOLD_%i", static_cast<int>(j));
            // The profile chooses between the full 32-bit register and its low 16 bits.
            if (profile_.lbcWideThreshold)
                record.AddResult(name, threshold);
            else
                record.AddResult(name, static_cast<u16>(threshold));
        }
        record.PrintResults(16);
        break;
    }
    default:
        break;
    }
    // Families without failure reporting answer 0 even when accesses failed, and an unknown
    // subcommand does nothing beyond the first read.
    return profile_.lbcReportsFailure ? first : 0;
}

// Counter numbers and thresholds are taken whole: a number with other
// characters after it, or one past the range, is refused (the bare modulo
// would wrap 65536 onto counter 0). The help's spelling "BAD-REQUEST-TLPS"
// is taken as "BAD-REQUEST-TLP".
u32 OndelPcieOps::ConfigureCounters(const std::map<std::string, std::string> &settings)
{
    // Stays the answer when neither "W" nor "I" is given, so the caller can tell "nothing asked"
    // from success.
    u32 result = ZEL_NOT_IMPLEMENTED;
    // Replaces one field: bits in clear are dropped and those in set added. The set bits have to
    // lie within clear for the field to end up exact.
    const auto modify = [this](u32 reg, u32 clear, u32 set) -> u32 {
        u32 value = 0;
        if (const u32 status = adapter_.ReadMac(reg, &value))
            return status;
        return adapter_.WriteMac(reg, (value & ~clear) | set);
    };
    const auto width = settings.find("W");
    if (width != settings.end()) {
        if (width->second != "64" && width->second != "32")
            return 1;
        if (const u32 status = modify(profile_.counterControl, kWideMode, width->second == "64" ? kWideMode : 0))
            return status;
        // A width on its own is a complete request; the per-counter settings below need an index.
        result = 0;
    }
    const auto index = settings.find("I");
    if (index == settings.end())
        return result;
    const auto enable = settings.find("E"), type = settings.find("T");
    // With an index, enable and type are both required; LBC and THRES may be left out.
    if (enable == settings.end() || type == settings.end())
        return 1;
    u32 counter = 0;
    if (!SmallNumber(index->second, 3, &counter))
        return 1;
    if (enable->second != "TRUE" && enable->second != "FALSE")
        return 1;
    // Settings are written one by one as they are reached, and a refusal further down does not
    // take back the earlier ones.
    if (const u32 status =
            modify(profile_.counterControl, 1u << counter, enable->second == "TRUE" ? 1u << counter : 0))
        return status;
    const std::string typeName = type->second == kBadRequestAlias ? "BAD-REQUEST-TLP" : type->second;
    const CounterType *found = nullptr;
    for (const CounterType &row : kCounterTypeNames)
        if (typeName == row.name)
            found = &row;
    if (!found)
        return 1;
    // Replaces only this counter's byte: counter 2 with POISONED-TLP (19) clears 0x00FF0000 and
    // sets 0x00130000.
    if (const u32 status = modify(profile_.counterTypes, 0xFFu << (8 * counter), found->code << (8 * counter)))
        return status;
    const auto lbc = settings.find("LBC");
    if (lbc != settings.end()) {
        if (lbc->second != "TRUE" && lbc->second != "FALSE")
            return 1;
        const u32 bit = 1u << (4 + counter);
        if (const u32 status = modify(profile_.counterControl, bit, lbc->second == "TRUE" ? bit : 0))
            return status;
    }
    const auto threshold = settings.find("THRES");
    if (threshold != settings.end()) {
        u32 number = 0;
        // Accepts 0 to 255, though the field cleared below is 16 bits wide; bits 31:16 of the
        // register are kept.
        if (!SmallNumber(threshold->second, 255, &number))
            return 1;
        if (const u32 status = modify(profile_.thresholds + 4 * counter, 0xFFFF, number))
            return status;
    }
    return 0;
}

namespace ondel_pcie {

void AllMainStates(std::vector<std::string> &names)
{
    for (const lt::MainState &main : lt::MainStates())
        names.push_back(main.name);
}

u32 AllSubStates(const std::string &mainName, std::vector<std::string> &names)
{
    const lt::MainState *main = lt::MainByName(mainName);
    if (!main)
        return 1;
    // Some sub-states exist for decoding but are not offered for selection; "listed" tells them
    // apart.
    for (const lt::SubState &sub : main->subStates)
        if (sub.listed)
            names.push_back(sub.name);
    return 0;
}

u32 AllExitArcs(const std::string &subName, std::vector<std::string> &names)
{
    const lt::SubState *sub = lt::SubByName(subName);
    // An unlisted sub-state is refused like an unknown one, in line with AllSubStates.
    if (!sub || !sub->listed)
        return 1;
    // The same sixteen numbers for each sub-state, matching the four-bit arc field; the names come
    // from the family's tree instead.
    for (u32 arc = 0; arc < 16; arc++)
        names.push_back(std::to_string(arc));
    return 0;
}

u32 MainStateValue(const std::string &name)
{
    const lt::MainState *main = lt::MainByName(name);
    // An unknown name gives 0, so callers that must reject bad names have to check them first.
    return main ? main->code : 0;
}

u32 SubStateValue(const std::string &name)
{
    const lt::SubState *sub = lt::SubByName(name);
    return sub ? sub->code : 0;
}

bool CounterTypeName(u32 code, std::string &name)
{
    for (const CounterType &row : kCounterTypeNames) {
        if (row.code == code) {
            name = row.name;
            return true;
        }
    }
    // The name is set on this path too, so callers may use it without looking at the result.
    name = "INVALID";
    return false;
}

} // namespace ondel_pcie
