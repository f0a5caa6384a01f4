// The 100-gigabit PHY's LTSSM logger: the trigger, log-control and
// log-record words in LCB space 0, and the conversions between codes and
// names over the PCIe Gen4 LTSSM dictionary.
#include "ltssm_logger.h"

// The JSON reader pulls in the old bind header; keep its placeholders quiet.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS

#include <cstdio>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "adapter.h"
#include "number_word.h"
#include "pcie_gen4_dictionary.h"

namespace {

// Four start words at 0xB08 to 0xB14 are followed directly by four stop words at 0xB18 to 0xB24.
// ReadTrigger() relies on this order to tell them apart by address.
constexpr u32 kStartTriggerBase = 0xB08;
constexpr u32 kStopTriggerBase = 0xB18;
constexpr u32 kLogControl = 0xB40;
constexpr u32 kLogRecord = 0xB44;
constexpr u32 kEmptyRecord = 0xFFFFFFFFu;
constexpr u16 kLastTrigger = 3;

// Where a trigger word keeps its codes and "any" masks.
struct TriggerLayout {
    unsigned subShift, mainShift, arcShift;
    u32 anySub, anyMain, anyArc;
};
// Codes are four bits wide and the masks lie above them: sub-state 4-7, main state 8-11 and arc
// 14-17 here, against 1-4, 5-8 and 11-14 in a stop word. Neither layout touches the flag bits its
// getter and setter handle themselves.
constexpr TriggerLayout kStartLayout{4, 8, 14, 0x3C0000u, 0x3C00000u, 0xF0000000u};
constexpr TriggerLayout kStopLayout{1, 5, 11, 0x78000u, 0x780000u, 0x1E000000u};

// A dictionary key read as the code it names: decimal digits of a 16-bit
// signed value; any other key names no code.
bool DictionaryCode(const std::string &key, s16 *code)
{
    // On failure the code is left alone, so callers that preset -1 keep it. This is also how the
    // "name" key among the numeric ones gets skipped.
    u64 value = 0;
    if (!ReadDecimal(key, 0x7FFF, &value))
        return false;
    *code = static_cast<s16>(value);
    return true;
}

// The result is 0 to 15 and never -1, so a decoded state always has all three parts.
s16 Field(u32 word, unsigned shift) { return static_cast<s16>(word >> shift & 0xF); }

void DecodeTrigger(u32 word, const TriggerLayout &layout, LTSSM_STATUS &status)
{
    status.state.subStateValue = Field(word, layout.subShift);
    status.state.mainStateValue = Field(word, layout.mainShift);
    status.state.exitArcValue = Field(word, layout.arcShift);
    // One set bit of a mask is enough to read as "any", while EncodeTrigger() writes the whole
    // mask.
    status.anySubState = (word & layout.anySub) != 0;
    status.anyMainState = (word & layout.anyMain) != 0;
    status.anyExitArc = (word & layout.anyArc) != 0;
}

// The names of the "any" parts read as "NONE"; their codes stay as read.
void BlankUncompared(LTSSM_STATUS &status)
{
    if (status.anySubState)
        status.state.subStateName = "NONE";
    if (status.anyMainState)
        status.state.mainStateName = "NONE";
    if (status.anyExitArc)
        status.state.exitArcName = "NONE";
}

// Codes must be -1 or 0 to 15, since they are shifted in without masking. A part of -1 leaves its
// field 0, the same bits as code 0. For example, main state 3 and sub-state 2 with any exit arc
// give 0xF0000320 in the start layout.
u32 EncodeTrigger(const LTSSM_STATUS &status, const TriggerLayout &layout)
{
    u32 word = 0;
    if (status.state.subStateValue != -1)
        word |= static_cast<u32>(status.state.subStateValue) << layout.subShift;
    if (status.state.mainStateValue != -1)
        word |= static_cast<u32>(status.state.mainStateValue) << layout.mainShift;
    if (status.state.exitArcValue != -1)
        word |= static_cast<u32>(status.state.exitArcValue) << layout.arcShift;
    if (status.anySubState)
        word |= layout.anySub;
    if (status.anyMainState)
        word |= layout.anyMain;
    if (status.anyExitArc)
        word |= layout.anyArc;
    return word;
}

// Sub-states whose exit arc names the speed the link leaves at.
bool IsSpeedChangeState(const std::string &sub)
{
    for (const char *name : {"POL_COMP_G2_ENTRY", "POL_COMP_G2_IDLE_WAIT", "REC_COMPLETE", "REC_WAIT_FOR_GEN_TRANS",
                             "LB_SPEED_CHANGE"})
        if (sub == name)
            return true;
    return false;
}

bool EndsWith(const std::string &text, const std::string &end)
{
    // The size test must come first: without it the unsigned subtraction would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

u32 LTSSMLoggerOKL::Read(u32 address, u32 &value)
{
    return GetCurrentAdapter()->ExecutePCIeLCB(address, value, PCIE_LCB_READ, E_REGISTER_SPACE_PCIE_LCB(0));
}

u32 LTSSMLoggerOKL::Write(u32 address, u32 value)
{
    return GetCurrentAdapter()->ExecutePCIeLCB(address, value, PCIE_LCB_WRITE, E_REGISTER_SPACE_PCIE_LCB(0));
}

void LTSSMLoggerOKL::LoadDictionary()
{
    // Parsing happens once per logger, on the first conversion; later calls reuse the tree.
    if (!dictionary_.empty())
        return;
    // The pieces are joined before parsing because the reader takes them as one JSON document.
    std::istringstream text(pcie_4_detect + pcie_4_polling + pcie_4_config + pcie_4_up + pcie_4_recovery +
                            pcie_4_loopback + pcie_4_hotreset + pcie_4_disabled + pcie_4_recequal + pcie_4_upl1);
    boost::property_tree::read_json(text, dictionary_);
}

// Walks down the dictionary by code. Main state 3, sub-state 2 and arc 5 look up "3.name",
// "3.2.name" and "3.2.5". An unknown state reads "FAILED", an unknown arc reads as its own number,
// and a part of -1 makes itself and the parts below it "NONE".
void LTSSMLoggerOKL::LTSSMBinarytoString(LTSSM_STATE &state)
{
    LoadDictionary();
    if (state.mainStateValue == -1) {
        state.mainStateName = state.subStateName = state.exitArcName = "NONE";
        return;
    }
    std::string path = std::to_string(state.mainStateValue);
    state.mainStateName = dictionary_.get<std::string>(path + ".name", "FAILED");
    if (state.subStateValue == -1) {
        state.subStateName = state.exitArcName = "NONE";
        return;
    }
    path += "." + std::to_string(state.subStateValue);
    state.subStateName = dictionary_.get<std::string>(path + ".name", "FAILED");
    if (state.exitArcValue == -1) {
        state.exitArcName = "NONE";
        return;
    }
    const std::string arc = std::to_string(state.exitArcValue);
    state.exitArcName = dictionary_.get<std::string>(path + "." + arc, arc);
}

void LTSSMLoggerOKL::LTSSMStringtoBinary(LTSSM_STATE &state)
{
    LoadDictionary();
    // Everything starts at -1, so a name that is not found leaves its own part and the parts below
    // it at -1. No error is returned; callers have to look at the codes.
    state.mainStateValue = state.subStateValue = state.exitArcValue = -1;
    if (state.mainStateName == "NONE")
        return;
    const boost::property_tree::ptree *main = nullptr;
    // The name is compared before the key is converted, so the code is written only for the
    // matching entry.
    for (const auto &[key, entry] : dictionary_)
        if (entry.get<std::string>("name", "") == state.mainStateName && DictionaryCode(key, &state.mainStateValue)) {
            main = &entry;
            break;
        }
    if (!main || state.subStateName == "NONE")
        return;
    const boost::property_tree::ptree *sub = nullptr;
    // Sub-states are searched only inside the main state found, as the same code can occur under
    // several main states. The empty() test skips leaves such as the main state's own "name".
    for (const auto &[key, entry] : *main)
        if (!entry.empty() && entry.get<std::string>("name", "") == state.subStateName &&
            DictionaryCode(key, &state.subStateValue)) {
            sub = &entry;
            break;
        }
    if (!sub || state.exitArcName == "NONE")
        return;
    // The arc is matched by its key, so the text has to be the code's digits, such as "5".
    for (const auto &[key, entry] : *sub)
        if (key != "name" && key == state.exitArcName && DictionaryCode(key, &state.exitArcValue))
            return;
}

u32 LTSSMLoggerOKL::ReadTrigger(u32 address, u32 &word, LTSSM_STATUS &status)
{
    if (const u32 rc = Read(address, word))
        return rc;
    // The highest start address is 0xB08 + 4 x 3 = 0xB14, so any address from 0xB18 on takes the
    // stop layout.
    DecodeTrigger(word, address >= kStopTriggerBase ? kStopLayout : kStartLayout, status);
    LTSSMBinarytoString(status.state);
    // Has to follow the conversion, which would otherwise overwrite "NONE" with the names of the
    // codes.
    BlankUncompared(status);
    return 0;
}

u32 LTSSMLoggerOKL::GetStartTrigger(LTSSM_STATUS &status, u16 trigger)
{
    // An out-of-range trigger answers 1 without touching a register; other nonzero results come
    // from the register access.
    if (trigger > kLastTrigger)
        return 1;
    u32 word = 0;
    if (const u32 rc = ReadTrigger(kStartTriggerBase + 4u * trigger, word, status))
        return rc;
    // Shifts bind tighter than the mask, so each line takes a single bit; a word ending in 0xD has
    // all three flags set.
    status.logEnabled = word & 1u;
    status.triggered = word >> 2 & 1u;
    status.triggerEnabled = word >> 3 & 1u;
    return 0;
}

u32 LTSSMLoggerOKL::GetStopTrigger(LTSSM_STATUS &status, u16 trigger, bool &bit29, bool &bit30)
{
    if (trigger > kLastTrigger)
        return 1;
    u32 word = 0;
    if (const u32 rc = ReadTrigger(kStopTriggerBase + 4u * trigger, word, status))
        return rc;
    // The flags sit elsewhere than in a start word: enabled is bit 0 and triggered is bit 31. A
    // stop word has no log-enable flag here, so status.logEnabled keeps the caller's value.
    status.triggerEnabled = word & 1u;
    bit29 = word >> 29 & 1u;
    bit30 = word >> 30 & 1u;
    status.triggered = word >> 31 & 1u;
    return 0;
}

u32 LTSSMLoggerOKL::SetStartTrigger(LTSSM_STATUS status, u16 trigger)
{
    if (trigger > kLastTrigger)
        return 1;
    // The word is built from nothing, not merged with the register, so the caller's status must
    // hold all parts to keep. Only codes and flags count; the names are ignored.
    u32 word = EncodeTrigger(status, kStartLayout);
    if (status.logEnabled)
        word |= 1u;
    if (status.triggered)
        word |= 1u << 2;
    if (status.triggerEnabled)
        word |= 1u << 3;
    if (const u32 rc = Write(kStartTriggerBase + 4u * trigger, word))
        return rc;
    // Sets bit 31, the triggered flag, in the stop word of the same number and keeps its other
    // bits. The start word is already written by then, so a failure here leaves the new start
    // trigger in place.
    u32 stop = 0;
    if (const u32 rc = Read(kStopTriggerBase + 4u * trigger, stop))
        return rc;
    return Write(kStopTriggerBase + 4u * trigger, stop | 1u << 31);
}

u32 LTSSMLoggerOKL::SetStopTrigger(LTSSM_STATUS status, u16 trigger, bool bit29)
{
    if (trigger > kLastTrigger)
        return 1;
    // This also replaces the whole word: bit 30, which GetStopTrigger() hands back, is written as
    // 0, and status.logEnabled is not used.
    u32 word = EncodeTrigger(status, kStopLayout);
    if (status.triggered)
        word |= 1u << 31;
    if (bit29)
        word |= 1u << 29;
    if (status.triggerEnabled)
        word |= 1u;
    return Write(kStopTriggerBase + 4u * trigger, word);
}

u32 LTSSMLoggerOKL::SetLog(bool enable, s16 record, s16 selector)
{
    // The unsigned casts turn negative arguments into large numbers (-1 becomes 65535), so one
    // upper limit rejects both ends.
    const u16 sel = static_cast<u16>(selector);
    const u16 rec = static_cast<u16>(record);
    if (sel > 3 || rec > 63)
        return 1;
    // For example selector 2, enabled, record 5 gives 0x28005.
    return Write(kLogControl, static_cast<u32>(sel) << 16 | (enable ? 0x8000u : 0u) | rec);
}

u32 LTSSMLoggerOKL::GetLog(std::list<std::string> &texts, float &speed)
{
    u32 start = 0;
    if (const u32 rc = Read(kStartTriggerBase, start))
        return rc;
    // Logging is switched off in start trigger 0 before the record is read, and this method does
    // not switch it on again.
    if (start & 1u) {
        if (const u32 rc = Write(kStartTriggerBase, start & ~1u))
            return rc;
    }
    u32 record = 0;
    if (const u32 rc = Read(kLogRecord, record))
        return rc;
    // An all-ones word means no record. The answer is still 0 and the list is unchanged, so a
    // caller recognises the end by the list not growing.
    if (record == kEmptyRecord)
        return 0;

    LTSSM_STATE state;
    // The record has its own field order, sub-state lowest, and matches neither trigger layout.
    state.subStateValue = static_cast<s16>(record & 0xF);
    state.mainStateValue = static_cast<s16>(record >> 4 & 0xF);
    state.exitArcValue = static_cast<s16>(record >> 10 & 0xF);
    LTSSMBinarytoString(state);
    texts.push_back(state.mainStateName);
    texts.push_back(state.subStateName);
    texts.push_back(state.exitArcName);

    // The speed is both input and output: it comes in as the rate known so far and scales the
    // count. Anything but 16 GT/s, including 0 for unknown, takes the factor 0.5.
    double factor = speed == 16.0f ? 1.0 : 0.5;
    if (IsSpeedChangeState(state.subStateName)) {
        static const struct {
            const char *suffix;
            float speed;
            double factor;
        } kGenerations[] = {{"G1", 2.5f, 0.5}, {"G2", 5.0f, 0.5}, {"G3", 8.0f, 0.5}, {"G4", 16.0f, 1.0}};
        // An arc name ending in G1 to G4 replaces the speed for this record's duration as well as
        // for the caller's next call. With no such ending the incoming speed stays.
        for (const auto &g : kGenerations)
            if (EndsWith(state.exitArcName, g.suffix)) {
                speed = g.speed;
                factor = g.factor;
                break;
            }
    }
    // The count has 17 bits and bit 31 selects its unit. For example a count of 1000 with bit 31
    // set at 8 GT/s is 0.5 x 512 x 1000 = 256000 ns, printed as "256.000us".
    const u64 count = record >> 14 & 0x1FFFFu;
    const u64 unit = (record >> 31) ? 512u : 2u;
    double duration = factor * static_cast<double>(unit * count);
    const char *unitText = "ns";
    // The larger limit is tested first, as a duration above it would also pass the second test.
    // Exactly 1000 ns prints as "1.000us".
    if (duration >= 1000000.0) {
        duration /= 1000000.0;
        unitText = "ms";
    } else if (duration >= 1000.0) {
        duration /= 1000.0;
        unitText = "us";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f%s", duration, unitText);
    texts.push_back(text);
    if (speed != 0.0f) {
        // %.9g drops trailing zeros, giving "2.5 GT/S" and "16 GT/S". The buffer can be reused
        // because the list already holds its own copy of the duration.
        std::snprintf(text, sizeof text, "%.9g GT/S", static_cast<double>(speed));
        texts.push_back(text);
    } else {
        texts.push_back("UNKNOWN ");
    }
    return 0;
}
