// Adapter_Brenmoor: the PCIe LTSSM through the LCB window: the current
// position by name, the logger (enable, triggers, clear, status and its
// 32 record slots), the valid-name lists, the name lookups and the
// internal trigger setters.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "adapter_brenmoor.h"
#include "brenmoor_ltssm_tables.h"
#include "json_writer.h"

namespace {

namespace lt = brenmoor_ltssm;

constexpr u32 kLtssmState = 0x7068;
constexpr u32 kStartTrigger = 0x7100, kStopTrigger = 0x7108, kRecordIndex = 0x7110, kRecord = 0x7118;
constexpr u32 kEmptySlot = 0xFFFFFFFFu;
constexpr u32 kSlots = 32;

// Where a trigger register keeps its internal-enable bit and its fields
// (code low bit, mask low bit; four bits each).
struct TriggerLayout {
    u32 reg;
    u32 enableBit;
    u32 subCode, subMask, mainCode, mainMask, arcCode, arcMask;
};
constexpr TriggerLayout kStart = {kStartTrigger, 3, 4, 18, 8, 22, 14, 28};
constexpr TriggerLayout kStop = {kStopTrigger, 0, 1, 15, 5, 19, 11, 25};

// The read-modify-write constants of the internal trigger setters.
struct TriggerSteps {
    u32 reg;
    u32 mainKeep, mainShift, mainSet;
    u32 subKeep, subShift;
    u32 arcKeep, arcShift;
    u32 enable;
};
constexpr TriggerSteps kStartSteps = {kStartTrigger, 0x0003F0FF, 8, 0xFC3C0000, 0xFFC3FF0F, 4, 0x0FFC3FFF, 14, 0x8};
constexpr TriggerSteps kStopSteps = {kStopTrigger, 0x00007E1F, 5, 0x1F878000, 0xFFF87FE1, 1, 0xE1FF87FF, 11, 0x1};

int Field(u32 value, const TriggerLayout &layout, u32 codeLow, u32 maskLow)
{
    const bool set = (value >> layout.enableBit & 1) && ((value >> maskLow) & 0xF) == 0;
    return set ? static_cast<int>((value >> codeLow) & 0xF) : -1;
}

std::string DurationText(u32 record)
{
    const u64 ns = u64{(record >> 14) & 0x1FFFF} * ((record >> 31) ? 512 : 2);
    if (ns < 1000)
        return std::to_string(ns) + " ns";
    if (ns < 1000000)
        return std::to_string(ns / 1000) + " us";
    return std::to_string(ns / 1000000) + " ms";
}

std::string TimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (!localtime_r(&now, &parts))
        return "00:00:00";
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// A whole decimal number 0-15 (leading blanks and a sign as the standard
// conversion takes them), else false.
bool ArcNumber(const std::string &text, u32 *arc)
{
    const char *start = text.c_str();
    char *end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start || *end != '\0' || value < 0 || value > 15)
        return false;
    *arc = static_cast<u32>(value);
    return true;
}

} // namespace

u32 Adapter_Brenmoor::Lcb(u32 address, u32 &value, bool write)
{
    return ExecutePCIeLCB(address, value, write ? PCIE_LCB_WRITE : PCIE_LCB_READ);
}

u32 Adapter_Brenmoor::GetLTSSMMainAndSubStateInternal(i32 mainCode, i32 subCode, std::string &main, std::string &sub)
{
    lt::Decode(mainCode, subCode, main, sub);
    return 0;
}

u32 Adapter_Brenmoor::GetPCIeLTSSMStates(std::string &main, std::string &sub)
{
    main = sub = "Invalid";
    u32 value = 0;
    if (const u32 status = Lcb(kLtssmState, value, false))
        return status;
    return GetLTSSMMainAndSubStateInternal(static_cast<i32>(value >> 28), static_cast<i32>((value >> 24) & 0xF), main,
                                           sub);
}

u32 Adapter_Brenmoor::SetPCIeLTSSMLoggerEnabled(bool enable)
{
    u32 value = 0;
    if (const u32 status = Lcb(kStartTrigger, value, false))
        return status;
    value = enable ? 1 : 0;
    if (const u32 status = Lcb(kStartTrigger, value, true))
        return status;
    if (const u32 status = Lcb(kStopTrigger, value, false))
        return status;
    value &= 0xC0000000u;
    if (const u32 status = Lcb(kStopTrigger, value, true))
        return status;
    if (const u32 status = Lcb(kRecordIndex, value, false))
        return status;
    value = 0x80000000u;
    return Lcb(kRecordIndex, value, true);
}

u32 Adapter_Brenmoor::StartPCIeLTSSMLoggerTrigger(bool internal)
{
    u32 start = 0;
    if (const u32 status = Lcb(kStartTrigger, start, false))
        return status;
    if (internal) {
        start |= 0x8;
        return Lcb(kStartTrigger, start, true);
    }
    start &= ~0x8u;
    u32 stop = 0;
    if (const u32 status = Lcb(kStopTrigger, stop, false))
        return status;
    stop &= ~0x1u;
    if (const u32 status = Lcb(kStopTrigger, stop, true))
        return status;
    return Lcb(kStartTrigger, start, true);
}

u32 Adapter_Brenmoor::StopPCIeLTSSMLoggerTrigger(bool flag)
{
    u32 value = 0;
    if (const u32 status = Lcb(kStopTrigger, value, false))
        return status;
    value = flag ? value & ~(1u << 29) : value | 1u << 29;
    return Lcb(kStopTrigger, value, true);
}

u32 Adapter_Brenmoor::ClearPCIeLTSSMLogger()
{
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
u32 Adapter_Brenmoor::TriggerStatus(bool start, JSONWriter &out)
{
    const TriggerLayout &layout = start ? kStart : kStop;
    u32 first = 0, active = 0, fields = 0;
    if (const u32 status = Lcb(layout.reg, first, false))
        return status;
    if (const u32 status = Lcb(start ? kRecordIndex : layout.reg, active, false))
        return status;
    if (const u32 status = Lcb(layout.reg, fields, false))
        return status;
    const int main = Field(fields, layout, layout.mainCode, layout.mainMask);
    const int sub = Field(fields, layout, layout.subCode, layout.subMask);
    const int arc = Field(fields, layout, layout.arcCode, layout.arcMask);
    std::string mainName, subName;
    GetLTSSMMainAndSubStateInternal(main, sub, mainName, subName);

    out.AddKeyValue("Is-Internal", (first >> layout.enableBit & 1) != 0);
    out.AddKeyValue("Is-Active", (active >> 31) != 0);
    JSONWriter mainObject, subObject, arcObject;
    mainObject.AddKeyValue("Main-State-Value", mainName);
    mainObject.AddKeyValue("Is-Active", main >= 0);
    subObject.AddKeyValue("Sub-State-Value", subName);
    subObject.AddKeyValue("Is-Active", sub >= 0);
    arcObject.AddKeyValue("Exit-Arc-Value", arc >= 0 ? std::to_string(arc) : std::string("Not-set"));
    arcObject.AddKeyValue("Is-Active", arc >= 0);
    out.AddKeyValue("Main-State", mainObject);
    out.AddKeyValue("Sub-State", subObject);
    out.AddKeyValue("Exit-Arc", arcObject);
    return 0;
}

u32 Adapter_Brenmoor::LTSSMLoggerGetStatus(std::string &out)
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
    answer.AddKeyValue("LOGGER-STATUS", (control & 1) != 0);
    answer.AddKeyValue("START-TRIGGER", startObject);
    answer.AddKeyValue("STOP-TRIGGER", stopObject);
    out = answer.GetJsonString();
    return 0;
}

u32 Adapter_Brenmoor::GetPCIeLTSSMLogRecord(std::string &out)
{
    JSONWriter answer;
    for (int slot = kSlots - 1; slot >= 0; slot--) {
        u32 value = 0;
        if (const u32 status = Lcb(kRecordIndex, value, false))
            return status;
        value = static_cast<u32>(slot);
        if (const u32 status = Lcb(kRecordIndex, value, true))
            return status;
        u32 record = 0;
        if (const u32 status = Lcb(kRecord, record, false))
            return status;
        if (record == kEmptySlot)
            continue;
        const std::string stamp = TimeOfDay();
        std::string main, sub;
        GetLTSSMMainAndSubStateInternal(static_cast<i32>((record >> 4) & 0xF), static_cast<i32>(record & 0xF), main,
                                        sub);
        JSONWriter entry;
        entry.AddKeyValue("Main-State", main);
        entry.AddKeyValue("Sub-State", sub);
        entry.AddKeyValue("RxL0s-State", static_cast<u32>((record >> 8) & 0x3));
        entry.AddKeyValue("Exit-Arc", std::to_string((record >> 10) & 0xF));
        entry.AddKeyValue("Duration", DurationText(record));
        entry.AddKeyValue("Time-Stamp", stamp);
        answer.AddKeyValue(std::to_string(slot), entry);
    }
    out = answer.GetJsonString();
    return 0;
}

u32 Adapter_Brenmoor::GetPCIeLTSSMAllMainStates(std::vector<std::string> &names)
{
    for (const lt::MainState &main : lt::MainStates())
        names.push_back(main.name);
    return 0;
}

u32 Adapter_Brenmoor::GetPCIeLTSSMAllSubStates(std::string mainName, std::vector<std::string> &names)
{
    const lt::MainState *main = lt::MainByName(mainName);
    if (!main)
        return 1;
    for (const lt::SubState &sub : main->subStates)
        if (sub.listed)
            names.push_back(sub.name);
    return 0;
}

u32 Adapter_Brenmoor::GetPCIeLTSSMAllExitArcs(std::string subName, std::vector<std::string> &names)
{
    const lt::SubState *sub = lt::SubByName(subName);
    if (!sub || !sub->listed)
        return 1;
    for (u32 arc = 0; arc < 16; arc++)
        names.push_back(std::to_string(arc));
    return 0;
}

u32 Adapter_Brenmoor::GetLTSSMMainStateValue(std::string name, u32 &value)
{
    const lt::MainState *main = lt::MainByName(name);
    value = main ? main->code : 0;
    return 0;
}

u32 Adapter_Brenmoor::GetLTSSMSubStateValue(std::string name, u32 &value)
{
    const lt::SubState *sub = lt::SubByName(name);
    value = sub ? sub->code : 0;
    return 0;
}

// The trigger setters refuse a state name outside the tables and an exit
// arc that is not a whole number from 0 to 15 before anything is written
// (the lookups alone read such names as 0, and a wider arc would spill
// into the companion bits).
u32 Adapter_Brenmoor::ProgramTrigger(bool start, const std::string (&words)[3])
{
    const TriggerSteps &steps = start ? kStartSteps : kStopSteps;
    std::map<std::string, std::string> arguments;
    for (const std::string &word : words) {
        if (word == "NONE")
            continue;
        std::vector<std::string> pieces;
        size_t at = 0;
        while (at <= word.size()) {
            const size_t colon = word.find(':', at);
            const std::string piece = word.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
            if (!piece.empty())
                pieces.push_back(piece);
            if (colon == std::string::npos)
                break;
            at = colon + 1;
        }
        if (!pieces.empty())
            arguments[pieces[0]] = pieces.size() > 1 ? pieces[1] : std::string();
    }
    const auto main = arguments.find("MAIN-STATE");
    const auto sub = arguments.find("SUB-STATE");
    const auto arc = arguments.find("EXIT-ARC");
    u32 arcValue = 0;
    if ((main != arguments.end() && !lt::MainByName(main->second)) || (sub != arguments.end() && !lt::SubByName(sub->second)) ||
        (arc != arguments.end() && !ArcNumber(arc->second, &arcValue)))
        return 1;

    u32 value = 0;
    if (main != arguments.end()) {
        if (const u32 status = Lcb(steps.reg, value, false))
            return status;
        u32 code = 0;
        if (const u32 status = GetLTSSMMainStateValue(main->second, code))
            return status;
        value = (value & steps.mainKeep) | code << steps.mainShift | steps.mainSet;
        if (const u32 status = Lcb(steps.reg, value, true))
            return status;
    }
    if (sub != arguments.end()) {
        u32 code = 0;
        if (const u32 status = GetLTSSMSubStateValue(sub->second, code))
            return status;
        if (const u32 status = Lcb(steps.reg, value, false))
            return status;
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
    value |= steps.enable;
    if (const u32 status = Lcb(steps.reg, value, true))
        return status;
    return 0;
}

u32 Adapter_Brenmoor::SetPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third)
{
    const std::string words[3] = {first, second, third};
    return ProgramTrigger(true, words);
}

u32 Adapter_Brenmoor::StopPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third)
{
    const std::string words[3] = {first, second, third};
    return ProgramTrigger(false, words);
}
