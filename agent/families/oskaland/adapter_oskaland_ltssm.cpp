// Adapter_Oskaland's LTSSM logger commands over trigger 0 of the current
// PHY's logger component: clearing the log, setting a start or stop trigger
// (at once, or on a state named through the LTSSM dictionary), the triggers'
// status and the log's records, newest number first.
#include <functional>
#include <list>
#include <map>
#include <string>

#include "adapter_oskaland.h"
#include "json_writer.h"
#include "ltssm_logger.h"

namespace {

constexpr u16 kTrigger = 0;
// Signed, like the counter in LTSSMLoggerGetLog() that starts from it: that loop runs down while n
// >= 0, which an unsigned counter would never fail.
constexpr s16 kLastRecord = 63;

// A word split at every ':' (adjacent colons kept); true for exactly two
// parts, the second in value.
bool TwoParts(const std::string &word, std::string &value)
{
    // "T:START" gives "START", and "MAIN:" is accepted with an empty value. "HOST" and "A:B:C" are
    // refused, leaving the value untouched.
    const size_t colon = word.find(':');
    if (colon == std::string::npos || word.find(':', colon + 1) != std::string::npos)
        return false;
    value = word.substr(colon + 1);
    return true;
}

// Searching backwards from position 0 can match only at the start of the word, so the rest is not
// scanned.
bool LtssmWordStartsWith(const std::string &word, const char *prefix) { return word.rfind(prefix, 0) == 0; }

// An "A:" word: 0 for HOST, 0xC86A0003 for JTAG, 1 for anything else.
u32 AccessWord(const std::string &word)
{
    std::string value;
    if (!TwoParts(word, value))
        return 1;
    if (value == "HOST")
        return 0;
    return value == "JTAG" ? ZEL_NOT_IMPLEMENTED : 1;
}

// Reads the words: "A:" words are access words, the prefixes (tried in
// order) value words whose last one counts; other words are skipped. 0, or
// the status of the first refused word.
u32 ReadWords(const std::list<std::string> &words, std::initializer_list<const char *> prefixes,
              std::map<std::string, std::string> &values)
{
    for (const std::string &word : words) {
        // Access words are checked but not stored. "ARC:" does not fall in here, since its second
        // character is not a colon.
        if (LtssmWordStartsWith(word, "A:")) {
            if (const u32 status = AccessWord(word))
                return status;
            continue;
        }
        for (const char *prefix : prefixes) {
            if (!LtssmWordStartsWith(word, prefix))
                continue;
            std::string value;
            if (!TwoParts(word, value))
                return 1;
            // Stored under the prefix with its colon, so callers look up "MAIN:" and not "MAIN". A
            // word such as "SUB:X:Y" has already been refused above.
            values[prefix] = value;
            break;
        }
    }
    return 0;
}

// A record with no state: names "NONE", numbers -1, no "any" flag.
LTSSM_STATUS Blank(bool logEnabled, bool triggered, bool triggerEnabled)
{
    // Just the three flags are set here. The names, numbers and "any" flags stay as LTSSM_STATUS
    // starts them, and callers depend on those defaults.
    LTSSM_STATUS status;
    status.logEnabled = logEnabled;
    status.triggered = triggered;
    status.triggerEnabled = triggerEnabled;
    return status;
}

void AddTrigger(JSONWriter &w, const char *prefix, const LTSSM_STATUS &status)
{
    const std::string p = prefix;
    // The "any" flag overrides the name, so a part that matches every state is shown as "NONE"
    // whatever name the record holds.
    w.AddKeyValue(p + "-MAIN-STATE", status.anyMainState ? "NONE" : status.state.mainStateName);
    w.AddKeyValue(p + "-SUB-STATE", status.anySubState ? "NONE" : status.state.subStateName);
    w.AddKeyValue(p + "-EXIT-ARC", status.anyExitArc ? "NONE" : status.state.exitArcName);
}

} // namespace

// The operation gets a reference and need not test for a missing logger. It has finished when this
// returns, which is what lets the lambdas below capture local variables by reference.
u32 Adapter_Oskaland::WithLtssmLogger(const std::function<u32(LTSSMLogger &)> &operation)
{
    Phy *current = getCurrentPhy();
    LTSSMLogger *logger = current ? current->getLTSSMLoggerObj() : nullptr;
    return logger ? operation(*logger) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::LTSSMLoggerClearLog(std::list<std::string> &)
{
    return WithLtssmLogger([](LTSSMLogger &logger) -> u32 {
        // Off, briefly on and off again, with both triggers left triggered.
        const struct {
            bool start, logEnabled;
        } kSteps[] = {{true, false}, {false, false}, {true, true}, {true, false}, {false, false}};
        // The order matters: logging is switched on in the third step alone, and the last two
        // switch it off in the start and then the stop trigger. The first failure ends the
        // sequence with the later steps not done.
        for (const auto &step : kSteps) {
            const LTSSM_STATUS status = Blank(step.logEnabled, true, false);
            const u32 rc = step.start ? logger.SetStartTrigger(status, kTrigger)
                                      : logger.SetStopTrigger(status, kTrigger, false);
            if (rc)
                return rc;
        }
        return 0;
    });
}

// Takes two forms. "MANUAL:TRUE" acts at once and ignores any state words; "MANUAL:FALSE" arms a
// trigger on the state named by "MAIN:", "SUB:" and "ARC:". Both need "T:" to choose start or
// stop.
u32 Adapter_Oskaland::LTSSMLoggerSetTrigger(std::list<std::string> &words)
{
    std::map<std::string, std::string> values;
    for (const std::string &word : words) {
        // "MANUAL:" and "T:" first; other words of M, T or A are tried as
        // state words.
        if (LtssmWordStartsWith(word, "MANUAL:") || LtssmWordStartsWith(word, "T:")) {
            std::string value;
            // Only words beginning with "MANUAL:" or "T:" get here, so the first letter is enough
            // to tell them apart.
            const char *key = word[0] == 'M' ? "MANUAL:" : "T:";
            if (!TwoParts(word, value))
                return 1;
            const bool good = key[0] == 'M' ? (value == "TRUE" || value == "FALSE") : (value == "START" || value == "STOP");
            if (!good)
                return 1;
            values[key] = value;
            continue;
        }
        // Passed one word at a time into the same map, so the values add up over the loop. "MAIN:"
        // shares its first letters with "MANUAL:" but fails the test above and is handled here.
        if (const u32 status = ReadWords({word}, {"MAIN:", "SUB:", "ARC:"}, values))
            return status;
    }
    if (!values.count("MANUAL:") || !values.count("T:"))
        return 1;
    const bool start = values["T:"] == "START";

    if (values["MANUAL:"] == "TRUE") {
        return WithLtssmLogger([start](LTSSMLogger &logger) -> u32 {
            // A manual start needs one write: logging on, already triggered, trigger not armed.
            if (start)
                return logger.SetStartTrigger(Blank(true, true, false), kTrigger);
            // A manual stop writes both triggers with logging off. The start trigger is included
            // because it carries a log-enabled flag of its own, the one LTSSMLoggerGetStatus()
            // reports.
            const LTSSM_STATUS status = Blank(false, true, false);
            if (const u32 rc = logger.SetStartTrigger(status, kTrigger))
                return rc;
            return logger.SetStopTrigger(status, kTrigger, false);
        });
    }

    // A main state is required and may not be empty, but "MAIN:NONE" passes and matches any main
    // state.
    if (!values.count("MAIN:") || values["MAIN:"].empty())
        return 1;
    const bool sub = values.count("SUB:") != 0;
    // An exit arc is accepted only together with a sub-state.
    if (values.count("ARC:") && !sub)
        return 1;
    // Armed but not yet triggered; the log-enabled flag is true for a start trigger and false for
    // a stop trigger.
    LTSSM_STATUS status = Blank(start, false, true);
    status.state.mainStateName = values["MAIN:"];
    status.state.subStateName = sub ? values["SUB:"] : "NONE";
    status.state.exitArcName = sub && values.count("ARC:") ? values["ARC:"] : "NONE";
    return WithLtssmLogger([&status, start](LTSSMLogger &logger) -> u32 {
        LTSSM_STATE &state = status.state;
        // Has to run before the table below is built: the table copies each number as it stands,
        // while names and "any" flags are references into the status.
        logger.LTSSMStringtoBinary(state);
        const struct {
            const std::string &name;
            s16 value;
            bool &any;
        } kParts[] = {{state.mainStateName, state.mainStateValue, status.anyMainState},
                      {state.subStateName, state.subStateValue, status.anySubState},
                      {state.exitArcName, state.exitArcValue, status.anyExitArc}};
        for (const auto &part : kParts) {
            // "NONE" means any state, so its number is not checked. Another name whose number is
            // still -1 was not resolved, and the command returns 1 before a trigger is set. With
            // "MAIN:" alone, sub-state and exit arc both become "any".
            part.any = part.name == "NONE";
            if (!part.any && part.value == -1)
                return 1;
        }
        return start ? logger.SetStartTrigger(status, kTrigger) : logger.SetStopTrigger(status, kTrigger, false);
    });
}

u32 Adapter_Oskaland::LTSSMLoggerGetStatus(std::list<std::string> &words, std::string &result)
{
    std::map<std::string, std::string> values;
    // With no prefixes given, only "A:" words are checked and the rest are skipped.
    if (const u32 status = ReadWords(words, {}, values))
        return status;
    return WithLtssmLogger([&result](LTSSMLogger &logger) -> u32 {
        LTSSM_STATUS start, stop;
        // Both triggers are read before the report is built, so a failure of either leaves the
        // result unchanged.
        if (const u32 rc = logger.GetStartTrigger(start, kTrigger))
            return rc;
        bool bit29 = false, bit30 = false;
        if (const u32 rc = logger.GetStopTrigger(stop, kTrigger, bit29, bit30))
            return rc;
        JSONWriter w;
        w.AddKeyValue("LOG-ENABLED", start.logEnabled);
        w.AddKeyValue("START-TRIGGER-ENABLED", start.triggerEnabled);
        w.AddKeyValue("START-TRIGGERED", start.triggered);
        AddTrigger(w, "START-TRIGGER", start);
        w.AddKeyValue("STOP-TRIGGER-ENABLED", stop.triggerEnabled);
        w.AddKeyValue("STOP-TRIGGERED", stop.triggered);
        AddTrigger(w, "STOP-TRIGGER", stop);
        result = w.GetJsonString();
        return 0;
    });
}

u32 Adapter_Oskaland::LTSSMLoggerGetLog(std::list<std::string> &words, std::string &result)
{
    std::map<std::string, std::string> values;
    if (const u32 status = ReadWords(words, {"INC:"}, values))
        return status;
    // No "INC:" word means "MAN". An "INC:" with nothing after the colon is stored as an empty
    // value and refused below.
    const std::string increment = values.count("INC:") ? values["INC:"] : "MAN";
    if (increment != "AUTO" && increment != "MAN")
        return 1;
    const bool automatic = increment == "AUTO";
    return WithLtssmLogger([&result, automatic](LTSSMLogger &logger) -> u32 {
        // In automatic mode this is the only positioning call, and the loop relies on the logger
        // moving on between reads. In manual mode each record is selected by its own call.
        if (const u32 rc = logger.SetLog(automatic, 0, 0))
            return rc;
        // Kept outside the loop so that its value carries over from one GetLog() call to the next,
        // from record 63 down; declared inside, it would restart at 0 for each record.
        float speed = 0;
        JSONWriter w;
        for (s16 n = kLastRecord; n >= 0; n--) {
            if (!automatic) {
                if (const u32 rc = logger.SetLog(false, n, 0))
                    return rc;
            }
            std::list<std::string> texts;
            if (const u32 rc = logger.GetLog(texts, speed))
                return rc;
            // An empty record gets no key, so the numbers can have gaps: texts in 63 and 61 alone
            // give "RECORD-63" and "RECORD-61". A wholly empty log still returns 0.
            if (!texts.empty())
                w.AddKeyValue("RECORD-" + std::to_string(n), texts);
        }
        result = w.GetJsonString();
        return 0;
    });
}
