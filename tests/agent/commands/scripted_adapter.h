// Test stand-in of the command-node tests: an adapter built on a simulated
// function as ADD builds the common adapter, whose PHY types, device ID and
// MAC type a test sets (so any system type 1 to 19), whose operations answer
// a scripted status and output text, and which logs every call with its
// words. Operations without a script run the common adapter's code. Also a
// SerDes object that does the same for its operations.
#ifndef TESTS_AGENT_COMMANDS_SCRIPTED_ADAPTER_H
#define TESTS_AGENT_COMMANDS_SCRIPTED_ADAPTER_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hss_base.h"
#include "zkt_adapter.h"

namespace zkt::test {

// One logged call: the operation's name and its text arguments.
struct ScriptedCall {
    std::string operation;
    std::vector<std::string> words;
    bool operator==(const ScriptedCall &other) const = default;
};

// The scripts and the call log shared by the adapter and its SerDes object.
class CallScript {
public:
    struct Reply {
        u32 status;
        std::string text;
    };
    void Script(const std::string &operation, u32 status, const std::string &text = "")
    {
        answers_[operation] = {status, text};
    }
    // Logs the call; a scripted operation fills text (when given) and
    // answers its status, any other runs fallback.
    template <typename Fallback>
    u32 Answer(const std::string &operation, std::vector<std::string> words, std::string *text, Fallback fallback)
    {
        calls.push_back({operation, std::move(words)});
        auto answer = answers_.find(operation);
        if (answer == answers_.end())
            return fallback();
        if (text)
            *text = answer->second.text;
        return answer->second.status;
    }
    size_t Count(const std::string &operation) const
    {
        size_t count = 0;
        for (const ScriptedCall &call : calls)
            count += call.operation == operation;
        return count;
    }

    std::vector<ScriptedCall> calls;

private:
    std::map<std::string, Reply> answers_;
};

class ScriptedHss : public HSS_Base {
public:
    explicit ScriptedHss(CallScript &script) : script_(script) {}
    u32 GetLaneSummary(std::string &text) override
    {
        return script_.Answer("HSS::GetLaneSummary", {}, &text, [&] { return HSS_Base::GetLaneSummary(text); });
    }

private:
    CallScript &script_;
};

class ScriptedAdapter : public CZKTAdapter, public CallScript {
public:
    ScriptedAdapter(u32 slot, ZEL_DEVICE *record) : CZKTAdapter(slot, record, kInitDefault) {}
    ~ScriptedAdapter() override
    {
        for (Phy *phy : ownedPhys_)
            delete phy;
        phyList.clear();
        currentHss = internalHss = externalHss = nullptr;
    }

    // PHY types and device ID that give the system type (1 to 19; 0 for a
    // type without structured commands).
    void SetSystemType(u32 type)
    {
        struct Types {
            u32 internal, external;
        };
        static const Types kTypes[20] = {
            {2, 0},  {4, 0}, {4, 7},  {4, 6},  {1, 0},  {1, 7},  {3, 0},
            {3, 7},  {3, 5}, {3, 11}, {8, 0},  {8, 7},  {8, 5},  {8, 11},
            {9, 0},  {4, 10}, {12, 0}, {4, 13}, {14, 0}, {15, 0},
        };
        const Types &types = kTypes[type < 20 ? type : 0];
        internalPhyType = types.internal;
        externalPhyType = types.external;
    }
    // A PHY object with that tag, owned by the test adapter.
    void AddTaggedPhy(const std::string &tag)
    {
        ownedPhys_.push_back(new Phy(tag));
        addPhy(ownedPhys_.back());
    }
    // A scripted SerDes object as the current one (null: none).
    void UseScriptedHss(bool present)
    {
        hss_ = present ? std::make_unique<ScriptedHss>(*this) : nullptr;
        currentHss = internalHss = externalHss = hss_.get();
    }

    // The PCIe LTSSM logger, receive and transmit operations; the list
    // forms are logged as "<name>(list)" with the words they were given.
    using CZKTAdapter::PCIeRxGetVOM;  // its JSON-writer form stays
    static const char *Flag(bool value) { return value ? "true" : "false"; }
    u32 LTSSMLoggerGetStatus(std::string &text) override
    {
        return Answer("LTSSMLoggerGetStatus", {}, &text, [&] { return CZKTAdapter::LTSSMLoggerGetStatus(text); });
    }
    u32 SetPCIeLTSSMLoggerEnabled(bool on) override
    {
        return Answer("SetPCIeLTSSMLoggerEnabled", {Flag(on)}, nullptr,
                      [&] { return CZKTAdapter::SetPCIeLTSSMLoggerEnabled(on); });
    }
    u32 StartPCIeLTSSMLoggerTrigger(bool internal) override
    {
        return Answer("StartPCIeLTSSMLoggerTrigger", {Flag(internal)}, nullptr,
                      [&] { return CZKTAdapter::StartPCIeLTSSMLoggerTrigger(internal); });
    }
    u32 StopPCIeLTSSMLoggerTrigger(bool internal) override
    {
        return Answer("StopPCIeLTSSMLoggerTrigger", {Flag(internal)}, nullptr,
                      [&] { return CZKTAdapter::StopPCIeLTSSMLoggerTrigger(internal); });
    }
    u32 ClearPCIeLTSSMLogger() override
    {
        return Answer("ClearPCIeLTSSMLogger", {}, nullptr, [&] { return CZKTAdapter::ClearPCIeLTSSMLogger(); });
    }
    u32 GetPCIeLTSSMLogRecord(std::string &text) override
    {
        return Answer("GetPCIeLTSSMLogRecord", {}, &text, [&] { return CZKTAdapter::GetPCIeLTSSMLogRecord(text); });
    }
    u32 SetPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third) override
    {
        return Answer("SetPCIeLTSSMInternalTrigger", {first, second, third}, nullptr,
                      [&] { return CZKTAdapter::SetPCIeLTSSMInternalTrigger(first, second, third); });
    }
    u32 StopPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third) override
    {
        return Answer("StopPCIeLTSSMInternalTrigger", {first, second, third}, nullptr,
                      [&] { return CZKTAdapter::StopPCIeLTSSMInternalTrigger(first, second, third); });
    }
    u32 PcieRxGetStatus(std::string lane, std::string &text) override
    {
        return Answer("PcieRxGetStatus", {lane}, &text, [&] { return CZKTAdapter::PcieRxGetStatus(lane, text); });
    }
    u32 PcieRxGetVOM(std::string lane, std::string &text) override
    {
        return Answer("PcieRxGetVOM", {lane}, &text, [&] { return CZKTAdapter::PcieRxGetVOM(lane, text); });
    }
    u32 PCIeTxGetStatus(std::string lane, std::string &text) override
    {
        return Answer("PCIeTxGetStatus", {lane}, &text, [&] { return CZKTAdapter::PCIeTxGetStatus(lane, text); });
    }
    u32 SetPCIeTXFFEForce(std::string lane, std::string second, std::string third, std::string fourth) override
    {
        return Answer("SetPCIeTXFFEForce", {lane, second, third, fourth}, nullptr,
                      [&] { return CZKTAdapter::SetPCIeTXFFEForce(lane, second, third, fourth); });
    }
    u32 PCIeEnableForcedTXFFE(std::string lane, bool on) override
    {
        return Answer("PCIeEnableForcedTXFFE", {lane, Flag(on)}, nullptr,
                      [&] { return CZKTAdapter::PCIeEnableForcedTXFFE(lane, on); });
    }
    u32 LTSSMLoggerGetStatus(std::list<std::string> &words, std::string &text) override
    {
        return Answer("LTSSMLoggerGetStatus(list)", {words.begin(), words.end()}, &text,
                      [&] { return CZKTAdapter::LTSSMLoggerGetStatus(words, text); });
    }
    u32 LTSSMLoggerGetLog(std::list<std::string> &words, std::string &text) override
    {
        return Answer("LTSSMLoggerGetLog(list)", {words.begin(), words.end()}, &text,
                      [&] { return CZKTAdapter::LTSSMLoggerGetLog(words, text); });
    }
    u32 LTSSMLoggerSetTrigger(std::list<std::string> &words) override
    {
        return Answer("LTSSMLoggerSetTrigger(list)", {words.begin(), words.end()}, nullptr,
                      [&] { return CZKTAdapter::LTSSMLoggerSetTrigger(words); });
    }
    u32 LTSSMLoggerClearLog(std::list<std::string> &words) override
    {
        return Answer("LTSSMLoggerClearLog(list)", {words.begin(), words.end()}, nullptr,
                      [&] { return CZKTAdapter::LTSSMLoggerClearLog(words); });
    }
    u32 PCIeRxGetStatus(std::list<std::string> words, std::string &text) override
    {
        return Answer("PCIeRxGetStatus(list)", {words.begin(), words.end()}, &text,
                      [&] { return CZKTAdapter::PCIeRxGetStatus(words, text); });
    }
    u32 PCIeRxGetVOM(std::list<std::string> words, std::string &text) override
    {
        return Answer("PCIeRxGetVOM(list)", {words.begin(), words.end()}, &text,
                      [&] { return CZKTAdapter::PCIeRxGetVOM(words, text); });
    }
    u32 PCIeRxGetEye(std::list<std::string> &words, std::string &text) override
    {
        return Answer("PCIeRxGetEye(list)", {words.begin(), words.end()}, &text,
                      [&] { return CZKTAdapter::PCIeRxGetEye(words, text); });
    }
    u32 PCIeTxGetStatus(std::list<std::string> words, std::string &text) override
    {
        return Answer("PCIeTxGetStatus(list)", {words.begin(), words.end()}, &text,
                      [&] { return CZKTAdapter::PCIeTxGetStatus(words, text); });
    }

    // The operations the command nodes call.
    u32 getHelp(std::string key, std::string &text) override
    {
        return Answer("getHelp", {key}, &text, [&] { return CZKTAdapter::getHelp(key, text); });
    }
    u32 setPhySide(std::string side) override
    {
        return Answer("setPhySide", {side}, nullptr, [&] { return CZKTAdapter::setPhySide(side); });
    }
    u32 GetSummaryStatus(std::string &text) override
    {
        return Answer("GetSummaryStatus", {}, &text, [&] { return CZKTAdapter::GetSummaryStatus(text); });
    }
    u32 GetLaneSummary(std::string &text) override
    {
        return Answer("GetLaneSummary", {}, &text, [&] { return CZKTAdapter::GetLaneSummary(text); });
    }

private:
    std::vector<Phy *> ownedPhys_;
    std::unique_ptr<ScriptedHss> hss_;
};

} // namespace zkt::test

#endif
