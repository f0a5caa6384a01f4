// The FW nodes. The typed one checks its words itself and reports with its
// own texts; the list-style one hands the words to the adapter.
#include "fw_commands.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "adapter.h"
#include "command_checks.h"
#include "function_info.h"
#include "list_operation.h"
#include "number_word.h"
#include "rxtx_operation.h"
#include "zel_status.h"

namespace {

std::string Fw(const std::string &word)
{
    return "SNIVA FW " + word;
}

// The typed shapes: a reading operation, the clear, and setters whose words
// were read (or refused) before the call.
enum class Shape { Reading, Clear, Setter };

// Resolves nothing itself: adapter is the node's adapter or null.
void RunFw(CAdapter *adapter, CFunctionInfo *result, const std::string &word, Shape shape,
           const std::function<bool(std::string *refusal)> &readWords,
           const std::function<u32(CAdapter &, std::string &)> &call)
{
    if (!result)
        return;
    if (!adapter) {
        result->AddError("Unsupported Adapter. " + Fw(word) + " command not implemented.");
        return;
    }
    std::string refusal;
    if (readWords && !readWords(&refusal)) {
        result->AddError(refusal);
        return;
    }
    std::string text;
    const u32 status = call(*adapter, text);
    if (status == 0) {
        if (shape == Shape::Reading)
            result->AddResult(text);
        return;
    }
    if (status == ZEL_NOT_IMPLEMENTED)
        result->AddError(Fw(word) + " command not implemented.");
    else if (shape == Shape::Reading)
        result->AddError(Fw(word) + " command failed.");
    else if (shape == Shape::Setter && status == ZEL_INVALID_PARAMETER)
        result->AddError(Fw(word) + " failed. Invalid input.");
    else
        result->AddError(Fw(word) + " failed.");
}

// The first word as one of two accepted words: onWord gives true.
std::function<bool(std::string *)> OneOfTwo(const CommandWords &words, const std::string &word, const char *onWord,
                                            const char *offWord, bool *flag)
{
    return [&words, word, onWord, offWord, flag](std::string *refusal) {
        const std::string first = words.empty() ? std::string() : words.front();
        if (words.empty() || (first != onWord && first != offWord)) {
            *refusal = Fw(word) + " failed. Invalid input.";
            return false;
        }
        *flag = first == onWord;
        return true;
    };
}

bool FwTypedAccepts(u32 type)
{
    return type == 3 || (type >= 6 && type <= 13);
}

} // namespace

void FWCommand::LoadFunctors()
{
    const u32 type = AcceptedSystemType(FwTypedAccepts);
    if (type == 3) {
        Register("ENABLE-AUTOFEC", &FWCommand::OperationEnableAutoFec);
        Register("ENABLE-LESM", &FWCommand::OperationEnableLesm);
        Register("ENABLE-LESM-STATE", &FWCommand::OperationEnableLesmState);
        Register("SET-LESM-TIMEOUT", &FWCommand::OperationSetLesmTimeout);
        Register("GET-STATUS", &FWCommand::OperationGetFWStatus);
        Register("GET-LESM-LOGGER", &FWCommand::OperationGetLESMLogger);
    } else if (type != 0) {
        Register("GET-ALEF-DATA", &FWCommand::OperationGetALEFData);
        Register("EXECUTION-TRACKER-CLEAR", &FWCommand::OperationClearExecTracker);
        Register("EXECUTION-TRACKER-CAPTURE-MODE", &FWCommand::OperationExecTrackerCaptureMode);
        Register("EXECUTION-TRACKER-ENABLE", &FWCommand::OperationEnableExecTracker);
        Register("EXECUTION-TRACKER-CAPTURE", &FWCommand::OperationCaptureExecTracker);
        Register("EXECUTION-TRACKER-GET-STATUS", &FWCommand::OperationExecTrackerStatus);
    }
}

#define FW_READING(Handler, word, call)                                                                                \
    void FWCommand::Handler(CommandWords &)                                                                            \
    {                                                                                                                  \
        RunFw(ResolveAdapter(), GetResult(), word, Shape::Reading, nullptr,                                            \
              [](CAdapter &adapter, std::string &text) { return adapter.call; });                                     \
    }
FW_READING(OperationGetFWStatus, "GET-STATUS", FWGetStatus(text))
FW_READING(OperationGetLESMLogger, "GET-LESM-LOGGER", GetLesmLog(text))
FW_READING(OperationGetALEFData, "GET-ALEF-DATA", GetALEFData(text))
FW_READING(OperationCaptureExecTracker, "EXECUTION-TRACKER-CAPTURE", ExecTrackerOutput(text))
FW_READING(OperationExecTrackerStatus, "EXECUTION-TRACKER-GET-STATUS", ExecTrackerGetStatus(text))
#undef FW_READING

void FWCommand::OperationClearExecTracker(CommandWords &)
{
    RunFw(ResolveAdapter(), GetResult(), "EXECUTION-TRACKER-CLEAR", Shape::Clear, nullptr,
          [](CAdapter &adapter, std::string &) { return adapter.ClearExecTracker(); });
}

#define FW_SWITCH(Handler, word, onWord, offWord, call)                                                                \
    void FWCommand::Handler(CommandWords &words)                                                                       \
    {                                                                                                                  \
        bool on = false;                                                                                               \
        RunFw(ResolveAdapter(), GetResult(), word, Shape::Setter, OneOfTwo(words, word, onWord, offWord, &on),         \
              [&](CAdapter &adapter, std::string &) { return adapter.call; });                                         \
    }
FW_SWITCH(OperationEnableAutoFec, "ENABLE-AUTOFEC", "TRUE", "FALSE", EnableAutoFec(on))
FW_SWITCH(OperationEnableLesm, "ENABLE-LESM", "TRUE", "FALSE", EnableLESM(on))
FW_SWITCH(OperationEnableExecTracker, "EXECUTION-TRACKER-ENABLE", "TRUE", "FALSE", EnableExecTracker(on))
FW_SWITCH(OperationExecTrackerCaptureMode, "EXECUTION-TRACKER-CAPTURE-MODE", "LOG-UNTIL-FULL", "WRAP-AROUND",
          ExecTrackerSetCaptureMode(on))
#undef FW_SWITCH

void FWCommand::OperationEnableLesmState(CommandWords &words)
{
    bool on = false;
    RunFw(ResolveAdapter(), GetResult(), "ENABLE-LESM-STATE", Shape::Setter,
          [&](std::string *refusal) {
              if (words.size() < 2) {
                  *refusal = Fw("ENABLE-LESM-STATE") + " command is missing parameters. 2 parameters required in "
                                                       "order: lesm-state, true/false";
                  return false;
              }
              if (!ReadFlag(*std::next(words.begin()), &on)) {
                  *refusal = Fw("ENABLE-LESM-STATE") + " failed. Invalid input.";
                  return false;
              }
              return true;
          },
          [&](CAdapter &adapter, std::string &) { return adapter.EnableLESMState(words.front(), on); });
}

// A time-out beyond the signed 32-bit range is refused: it would reach the
// adapter as some other number.
void FWCommand::OperationSetLesmTimeout(CommandWords &words)
{
    i32 timeout = 0;
    RunFw(ResolveAdapter(), GetResult(), "SET-LESM-TIMEOUT", Shape::Setter,
          [&](std::string *refusal) {
              if (words.size() < 2) {
                  *refusal = Fw("SET-LESM-TIMEOUT") + " command is missing parameters. 2 parameters required in "
                                                      "order: lesm-state, timeout value";
                  return false;
              }
              const std::string &value = *std::next(words.begin());
              u64 number = 0;
              if (!ReadDecimal(value, 2147483647u, &number)) {
                  *refusal = Fw("SET-LESM-TIMEOUT") + " failed. Invalid input.";
                  return false;
              }
              timeout = static_cast<i32>(number);
              return true;
          },
          [&](CAdapter &adapter, std::string &) {
              return adapter.SetLesmTimeout(words.front(), timeout);
          });
}

void FwCommandImproved::LoadFunctors()
{
    const u32 type = ListSystemType();
    if (type == 16) {
        Register("GET-STATUS", &FwCommandImproved::OperationGetStatus);
    } else if (type == 19) {
        Register("DNL-RESET", &FwCommandImproved::OperationDNLReset);
        Register("GET-LESM-STATES", &FwCommandImproved::OperationGetLesmStates);
    }
}

#define FW_LIST(Handler, word, shape, call) SNIVA_GROUP_LIST_HANDLER(FwCommandImproved, "FW", Handler, word, shape, call)
FW_LIST(OperationGetStatus, "GET-STATUS", Reading, FwGetStatus(words, text))
FW_LIST(OperationDNLReset, "DNL-RESET", Acting, DNLEngineReset(words))
FW_LIST(OperationGetLesmStates, "GET-LESM-STATES", Reading, FwGetLesmStates(words, text))
FW_LIST(GetLog, "GET-LOG", Reading, FwGetLog(words, text))
FW_LIST(StartLog, "START-LOG", Acting, FwStartLog(words))
FW_LIST(StopLog, "STOP-LOG", Acting, FwStopLog(words))
FW_LIST(OperationSetHealthConfig, "SET-HEALTH-CONFIG", Acting, setHealthConfig(words))
FW_LIST(OperationGetHealthEvents, "GET-HEALTH-EVENTS", Reading, getHealthEvents(words, text))
FW_LIST(OperationClearHealthEvents, "CLEAR-HEALTH-EVENTS", Acting, clearHealthEvents(words))
#undef FW_LIST
