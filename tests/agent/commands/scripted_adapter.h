// Test stand-in of the command-node tests: an adapter built on a simulated
// function as ADD builds the common adapter, whose PHY types, device ID and
// MAC type a test sets (so any system type 1 to 19), whose operations answer
// a scripted status and output text, and which logs every call with its
// words. Operations without a script run the common adapter's code. Also a
// SerDes object that does the same for its operations.
#ifndef TESTS_AGENT_COMMANDS_SCRIPTED_ADAPTER_H
#define TESTS_AGENT_COMMANDS_SCRIPTED_ADAPTER_H

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "function_info.h"
#include "hss_base.h"
#include "scripted_pcie_cores.h"
#include "ttl_ctrl.h"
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

    // The link operations of the LINK node: "HSS::<name>" with the words.
#define SCRIPTED_HSS(name, params, words, call)                                                                        \
    u32 name params override                                                                                           \
    {                                                                                                                  \
        return script_.Answer("HSS::" #name, words, nullptr, [&] { return HSS_Base::call; });                         \
    }
    SCRIPTED_HSS(RestartAN, (), {}, RestartAN())
    SCRIPTED_HSS(resetLink, (), {}, resetLink())
    SCRIPTED_HSS(ForceLinkUp, (bool on), {Flag(on)}, ForceLinkUp(on))
    SCRIPTED_HSS(AutoNeg, (bool on), {Flag(on)}, AutoNeg(on))
    SCRIPTED_HSS(LinkFECRequest, (bool on), {Flag(on)}, LinkFECRequest(on))
    SCRIPTED_HSS(LinkFECAbility, (bool on), {Flag(on)}, LinkFECAbility(on))
    SCRIPTED_HSS(ANClause37, (bool on), {Flag(on)}, ANClause37(on))
    SCRIPTED_HSS(PCSEnabled, (bool on), {Flag(on)}, PCSEnabled(on))
    SCRIPTED_HSS(SetPMD, (std::string word), {word}, SetPMD(word))
    SCRIPTED_HSS(SetSpeed, (std::string word), {word}, SetSpeed(word))
    SCRIPTED_HSS(SetCapability, (std::string word), {word}, SetCapability(word))
    SCRIPTED_HSS(ResetCapability, (std::string word), {word}, ResetCapability(word))
#undef SCRIPTED_HSS
    u32 LinkGetStatus(std::string &text) override
    {
        return script_.Answer("HSS::LinkGetStatus", {}, &text, [&] { return HSS_Base::LinkGetStatus(text); });
    }
    // The scripted text, split at blanks, is the list of modes.
    u32 GetValidLinkModes(std::vector<std::string> &modes) override
    {
        std::string text;
        const u32 status =
            script_.Answer("HSS::GetValidLinkModes", {}, &text, [&] { return HSS_Base::GetValidLinkModes(modes); });
        std::istringstream split(text);
        for (std::string mode; split >> mode;)
            modes.push_back(mode);
        return status;
    }
    static std::string Flag(bool on) { return on ? "TRUE" : "FALSE"; }

private:
    CallScript &script_;
};

class ScriptedAdapter : public CZKTAdapter, public CallScript {
public:
    ScriptedAdapter(u32 slot, ZEL_DEVICE *record) : CZKTAdapter(slot, record, kInitDefault) {}
    ~ScriptedAdapter() override
    {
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
    // A PHY object with that tag (the adapter owns it).
    void AddTaggedPhy(const std::string &tag) { addPhy(new Phy(tag)); }

    // The LCB and analog accesses reach the simulated PCIe cores: the
    // three-argument LCB form and the analog window the Ondel core, the
    // four-argument form the 100-gigabit core's spaces.
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode) override
    {
        return pcieCores.OndelLcb(address, value, mode);
    }
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode,
                       E_REGISTER_SPACE_PCIE_LCB space) override
    {
        return pcieCores.OklLcb(address, value, mode, space);
    }
    u32 ReadAnalogPCIe(u32 address, u32 *value) override { return pcieCores.Analog(address, *value, true); }
    u32 WriteAnalogPCIe(u32 address, u32 value) override { return pcieCores.Analog(address, value, false); }
    ScriptedPcieCores pcieCores;
    // A scripted SerDes object as the current one (null: none).
    void UseScriptedHss(bool present)
    {
        hss_ = present ? std::make_unique<ScriptedHss>(*this) : nullptr;
        currentHss = internalHss = externalHss = hss_.get();
    }

    // The PCIe LTSSM logger, receive and transmit operations; the list
    // forms are logged as "<name>(list)" with the words they were given, a
    // flag as "TRUE" or "FALSE".
    using CZKTAdapter::PCIeRxGetVOM;  // its JSON-writer form stays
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
        return Answer("LTSSMLoggerGetStatus(list)", Listed(words), &text,
                      [&] { return CZKTAdapter::LTSSMLoggerGetStatus(words, text); });
    }
    u32 LTSSMLoggerGetLog(std::list<std::string> &words, std::string &text) override
    {
        return Answer("LTSSMLoggerGetLog(list)", Listed(words), &text,
                      [&] { return CZKTAdapter::LTSSMLoggerGetLog(words, text); });
    }
    u32 LTSSMLoggerSetTrigger(std::list<std::string> &words) override
    {
        return Answer("LTSSMLoggerSetTrigger(list)", Listed(words), nullptr,
                      [&] { return CZKTAdapter::LTSSMLoggerSetTrigger(words); });
    }
    u32 LTSSMLoggerClearLog(std::list<std::string> &words) override
    {
        return Answer("LTSSMLoggerClearLog(list)", Listed(words), nullptr,
                      [&] { return CZKTAdapter::LTSSMLoggerClearLog(words); });
    }
    u32 PCIeRxGetStatus(std::list<std::string> words, std::string &text) override
    {
        return Answer("PCIeRxGetStatus(list)", Listed(words), &text,
                      [&] { return CZKTAdapter::PCIeRxGetStatus(words, text); });
    }
    u32 PCIeRxGetVOM(std::list<std::string> words, std::string &text) override
    {
        return Answer("PCIeRxGetVOM(list)", Listed(words), &text,
                      [&] { return CZKTAdapter::PCIeRxGetVOM(words, text); });
    }
    u32 PCIeRxGetEye(std::list<std::string> &words, std::string &text) override
    {
        return Answer("PCIeRxGetEye(list)", Listed(words), &text,
                      [&] { return CZKTAdapter::PCIeRxGetEye(words, text); });
    }
    u32 PCIeTxGetStatus(std::list<std::string> words, std::string &text) override
    {
        return Answer("PCIeTxGetStatus(list)", Listed(words), &text,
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

    // SYSTEM, REG, MODULE-INFO, PACKET and the PCIe link, summary and device
    // operations. Word lists are logged as given; a mode, flag or switch is
    // logged as the first word.
    static std::vector<std::string> Listed(const std::list<std::string> &words, const char *first = nullptr)
    {
        std::vector<std::string> logged;
        if (first)
            logged.push_back(first);
        logged.insert(logged.end(), words.begin(), words.end());
        return logged;
    }
    static const char *Flag(bool on) { return on ? "TRUE" : "FALSE"; }
    u32 GetInterruptMonitor(std::string &text) override
    {
        return Answer("GetInterruptMonitor", {}, &text, [&] { return CZKTAdapter::GetInterruptMonitor(text); });
    }
    u32 SystemGetStatus(std::list<std::string> &words, std::string &text) override
    {
        return Answer("SystemGetStatus", Listed(words), &text,
                      [&] { return CZKTAdapter::SystemGetStatus(words, text); });
    }
    u32 SystemSet1588Mode(std::list<std::string> &words) override
    {
        return Answer("SystemSet1588Mode", Listed(words), nullptr, [&] { return CZKTAdapter::SystemSet1588Mode(words); });
    }
    u32 RegRead(std::list<std::string> &words, std::string &text, E_REG_ACCESS_MODE mode) override
    {
        const std::string space = std::to_string(static_cast<u32>(mode));
        return Answer("RegRead", Listed(words, space.c_str()), &text,
                      [&] { return CZKTAdapter::RegRead(words, text, mode); });
    }
    u32 AccessPCIe(std::list<std::string> &words, std::string &text, bool write) override
    {
        return Answer("AccessPCIe", Listed(words, Flag(write)), &text,
                      [&] { return CZKTAdapter::AccessPCIe(words, text, write); });
    }
    u32 RegWrite(std::list<std::string> &words, E_REG_ACCESS_MODE mode) override
    {
        const std::string space = std::to_string(static_cast<u32>(mode));
        return Answer("RegWrite", Listed(words, space.c_str()), nullptr,
                      [&] { return CZKTAdapter::RegWrite(words, mode); });
    }
    u32 AccessEEPROM(std::list<std::string> &words, std::string &text, bool write) override
    {
        return Answer("AccessEEPROM", Listed(words, Flag(write)), &text,
                      [&] { return CZKTAdapter::AccessEEPROM(words, text, write); });
    }
    u32 AccessGPIO(std::list<std::string> &words, std::string &text, bool write) override
    {
        return Answer("AccessGPIO", Listed(words, Flag(write)), &text,
                      [&] { return CZKTAdapter::AccessGPIO(words, text, write); });
    }
    u32 ReadDNLpStore(std::list<std::string> &words, std::string &text) override
    {
        return Answer("ReadDNLpStore", Listed(words), &text, [&] { return CZKTAdapter::ReadDNLpStore(words, text); });
    }
    // Bytes of the module EEPROM at I2C device 0xA0, when a test gives them.
    std::vector<u8> moduleImage;
    u32 ReadI2C(u8 offset, u8 device, u8 *value) override
    {
        if (moduleImage.empty() || device != 0xA0)
            return CZKTAdapter::ReadI2C(offset, device, value);
        calls.push_back({"ReadI2C", {std::to_string(offset)}});
        *value = offset < moduleImage.size() ? moduleImage[offset] : 0;
        return 0;
    }
    u32 ReadI2C(std::list<std::string> &words, std::string &text) override
    {
        return Answer("ReadI2C", Listed(words), &text, [&] { return CAdapter::ReadI2C(words, text); });
    }
    // A scripted text of "name=value" lines adds each pair to the record.
    u32 GetModuleInfo(CFunctionInfo *info) override
    {
        std::string fields;
        const u32 status = Answer("GetModuleInfo", {}, &fields, [&] { return CZKTAdapter::GetModuleInfo(info); });
        std::istringstream lines(fields);
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            if (info && equals != std::string::npos)
                info->AddResult(line.substr(0, equals), line.substr(equals + 1));
        }
        return status;
    }
    u32 PacketGetStatus(std::string lane, std::string &text) override
    {
        return Answer("PacketGetStatus", {lane}, &text, [&] { return CZKTAdapter::PacketGetStatus(lane, text); });
    }
    u32 EnablePacketGenerator(std::string lane, bool on) override
    {
        return Answer("EnablePacketGenerator", {lane, Flag(on)}, nullptr,
                      [&] { return CZKTAdapter::EnablePacketGenerator(lane, on); });
    }
    u32 EnablePacketChecker(std::string lane, bool on) override
    {
        return Answer("EnablePacketChecker", {lane, Flag(on)}, nullptr,
                      [&] { return CZKTAdapter::EnablePacketChecker(lane, on); });
    }
    u32 PacketResetCounters(std::string lane) override
    {
        return Answer("PacketResetCounters", {lane}, nullptr, [&] { return CZKTAdapter::PacketResetCounters(lane); });
    }
    // The RX and TX operations, typed and list. A record is logged as its
    // fields and kept whole in lastTxParam or lastEhm; a flag is logged as
    // "TRUE" or "FALSE". The list forms log "<name>(list)" with the words.
    PHY_PARAM lastTxParam;
    _EHM_PARAMS lastEhm;
    u32 RxGetStatus(std::string lane, std::string &text) override
    {
        return Answer("RxGetStatus", {lane}, &text, [&] { return CZKTAdapter::RxGetStatus(lane, text); });
    }
    u32 RxGetVOM(std::string lane, std::string &text) override
    {
        return Answer("RxGetVOM", {lane}, &text, [&] { return CZKTAdapter::RxGetVOM(lane, text); });
    }
    u32 RxGetEyeScore(std::string lane, std::string &text) override
    {
        return Answer("RxGetEyeScore", {lane}, &text, [&] { return CZKTAdapter::RxGetEyeScore(lane, text); });
    }
    u32 GetTrainingCoeffLogs(std::string lane, std::string &text) override
    {
        return Answer("GetTrainingCoeffLogs", {lane}, &text,
                      [&] { return CZKTAdapter::GetTrainingCoeffLogs(lane, text); });
    }
    u32 RxGetEHM(_EHM_PARAMS &record, std::string lane, std::string &text) override
    {
        lastEhm = record;
        return Answer("RxGetEHM", {lane, record.results}, &text,
                      [&] { return CZKTAdapter::RxGetEHM(record, lane, text); });
    }
    u32 SetForceKX(std::string lane, bool on) override
    {
        return Answer("SetForceKX", {lane, Flag(on)}, nullptr, [&] { return CZKTAdapter::SetForceKX(lane, on); });
    }
    u32 SetForceKX4(std::string lane, bool on) override
    {
        return Answer("SetForceKX4", {lane, Flag(on)}, nullptr, [&] { return CZKTAdapter::SetForceKX4(lane, on); });
    }
    u32 SetLoopback(std::string kind, bool on) override
    {
        return Answer("SetLoopback", {kind, Flag(on)}, nullptr, [&] { return CZKTAdapter::SetLoopback(kind, on); });
    }
    u32 SetTxRxPolarity(std::string side, bool normal, i32 lane) override
    {
        return Answer("SetTxRxPolarity", {side, Flag(normal), std::to_string(lane)}, nullptr,
                      [&] { return CZKTAdapter::SetTxRxPolarity(side, normal, lane); });
    }
    u32 TxGetStatus(std::string lane, std::string &text) override
    {
        return Answer("TxGetStatus", {lane}, &text, [&] { return CZKTAdapter::TxGetStatus(lane, text); });
    }
    // Works on its own copy: scribbles on it after logging.
    u32 SetTXFFEForce(PHY_PARAM param) override
    {
        lastTxParam = param;
        const u32 status = Answer("SetTXFFEForce",
                                  {std::to_string(param.lane), std::to_string(param.cm1), std::to_string(param.c0),
                                   std::to_string(param.c1), param.modeText, std::to_string(param.balanceLegCode),
                                   Flag(param.balanceLegEnable)},
                                  nullptr, [&] { return CZKTAdapter::SetTXFFEForce(param); });
        param.lane = 7;
        param.modeText = "CHANGED BY THE CALLEE";
        return status;
    }
    u32 SetTXFFEInitial(std::string first, std::string second, std::string third, std::string fourth) override
    {
        return Answer("SetTXFFEInitial", {first, second, third, fourth}, nullptr,
                      [&] { return CZKTAdapter::SetTXFFEInitial(first, second, third, fourth); });
    }
    u32 EnableForcedTXFFE(std::string lane, bool on) override
    {
        return Answer("EnableForcedTXFFE", {lane, Flag(on)}, nullptr,
                      [&] { return CZKTAdapter::EnableForcedTXFFE(lane, on); });
    }
    u32 TxSetForceMode(std::string lane, bool on, std::string mode) override
    {
        return Answer("TxSetForceMode", {lane, Flag(on), mode}, nullptr,
                      [&] { return CZKTAdapter::TxSetForceMode(lane, on, mode); });
    }
    u32 SetDfxMode(std::string lane, std::string mode) override
    {
        return Answer("SetDfxMode", {lane, mode}, nullptr, [&] { return CZKTAdapter::SetDfxMode(lane, mode); });
    }
    u32 TxSetPattern(std::string lane, std::string pattern) override
    {
        return Answer("TxSetPattern", {lane, pattern}, nullptr,
                      [&] { return CZKTAdapter::TxSetPattern(lane, pattern); });
    }
    u32 TxGetValidPatterns(std::vector<std::string> &names) override
    {
        return ScriptedNames("TxGetValidPatterns", {}, names, [&] { return CZKTAdapter::TxGetValidPatterns(names); });
    }
#define SCRIPTED_RXTX_LIST_TEXT(name)                                                                                  \
    u32 name(std::list<std::string> &words, std::string &text) override                                                \
    {                                                                                                                  \
        return Answer(#name "(list)", Listed(words), &text, [&] { return CZKTAdapter::name(words, text); });           \
    }
#define SCRIPTED_RXTX_LIST(name)                                                                                       \
    u32 name(std::list<std::string> &words) override                                                                   \
    {                                                                                                                  \
        return Answer(#name "(list)", Listed(words), nullptr, [&] { return CZKTAdapter::name(words); });               \
    }
    SCRIPTED_RXTX_LIST_TEXT(RxGetStatus)
    SCRIPTED_RXTX_LIST_TEXT(RxGetSNRMarginStatus)
    SCRIPTED_RXTX_LIST_TEXT(RxGetVOM)
    SCRIPTED_RXTX_LIST_TEXT(RxGetEHM)
    SCRIPTED_RXTX_LIST_TEXT(DFXTestBitErrorRate)
    SCRIPTED_RXTX_LIST_TEXT(DFXMeasureBER)
    SCRIPTED_RXTX_LIST_TEXT(GetRxPPM)
    SCRIPTED_RXTX_LIST_TEXT(TxGetStatus)
    SCRIPTED_RXTX_LIST_TEXT(TxSetPattern)
    SCRIPTED_RXTX_LIST_TEXT(DFXInjectError)
    SCRIPTED_RXTX_LIST(SetRxInvertPolarity)
    SCRIPTED_RXTX_LIST(SetTxffeForce)
    SCRIPTED_RXTX_LIST(TxEnableSerdes)
    SCRIPTED_RXTX_LIST(SetTxInvertPolarity)
    // The list-style LINK and FW operations.
    using CZKTAdapter::GetModuleInfo;
    using CZKTAdapter::LinkGetStats;
    using CZKTAdapter::ClearFecCounters;
    using CZKTAdapter::SetFecRequested;
    using CZKTAdapter::GetTxRxBandwidth;
    SCRIPTED_RXTX_LIST(ClearEEEStat)
    SCRIPTED_RXTX_LIST(ClearFecCounters)
    SCRIPTED_RXTX_LIST(EnableFWManagement)
    SCRIPTED_RXTX_LIST(EnableLinkManagement)
    SCRIPTED_RXTX_LIST_TEXT(SetPausedFrameMode)
    SCRIPTED_RXTX_LIST_TEXT(LinkGetAdvancedStatus)
    SCRIPTED_RXTX_LIST_TEXT(GetModuleInfo)
    SCRIPTED_RXTX_LIST_TEXT(GetPhyAbilities)
    SCRIPTED_RXTX_LIST_TEXT(GetPortOptions)
    SCRIPTED_RXTX_LIST_TEXT(LinkGetStats)
    SCRIPTED_RXTX_LIST_TEXT(LinkGetStatus)
    SCRIPTED_RXTX_LIST_TEXT(LinkGetStatusBar)
    SCRIPTED_RXTX_LIST_TEXT(GetSystemTemperature)
    SCRIPTED_RXTX_LIST_TEXT(LinkGetTTL)
    SCRIPTED_RXTX_LIST_TEXT(GetValidLinkModes)
    SCRIPTED_RXTX_LIST(SoftReset)
    SCRIPTED_RXTX_LIST_TEXT(RestartLink)
    SCRIPTED_RXTX_LIST(RestoreFWDefault)
    SCRIPTED_RXTX_LIST_TEXT(AdvertizedCapability)
    SCRIPTED_RXTX_LIST(SetEEEMode)
    SCRIPTED_RXTX_LIST(SetFecRequested)
    SCRIPTED_RXTX_LIST(SetJumboPkt)
    SCRIPTED_RXTX_LIST(SetMDIX)
    SCRIPTED_RXTX_LIST(SetMSConfig)
    SCRIPTED_RXTX_LIST_TEXT(SetPhyConfig)
    SCRIPTED_RXTX_LIST_TEXT(SetPhyConfigRaw)
    SCRIPTED_RXTX_LIST(SetPhyLoopback)
    SCRIPTED_RXTX_LIST(SetPMD)
    SCRIPTED_RXTX_LIST(SetPortOption)
    SCRIPTED_RXTX_LIST_TEXT(GetPacketConfig)
    SCRIPTED_RXTX_LIST_TEXT(GetSystemVoltage)
    SCRIPTED_RXTX_LIST(HardReset)
    SCRIPTED_RXTX_LIST_TEXT(ReplaceLineFaults)
    SCRIPTED_RXTX_LIST_TEXT(SetFRCapabilities)
    SCRIPTED_RXTX_LIST_TEXT(SetLimitedReachMode)
    SCRIPTED_RXTX_LIST(SetMACLoopback)
    SCRIPTED_RXTX_LIST(SetPCSLoopback)
    SCRIPTED_RXTX_LIST(SetPacketConfig)
    SCRIPTED_RXTX_LIST(SetSubLfRfStatus)
    SCRIPTED_RXTX_LIST(TriggerFastRetrain)
    SCRIPTED_RXTX_LIST_TEXT(FwGetStatus)
    SCRIPTED_RXTX_LIST_TEXT(FwGetLesmStates)
    SCRIPTED_RXTX_LIST(DNLEngineReset)
    SCRIPTED_RXTX_LIST_TEXT(FwGetLog)
    SCRIPTED_RXTX_LIST(FwStartLog)
    SCRIPTED_RXTX_LIST(FwStopLog)
    SCRIPTED_RXTX_LIST(setHealthConfig)
    SCRIPTED_RXTX_LIST_TEXT(getHealthEvents)
    SCRIPTED_RXTX_LIST(clearHealthEvents)
#undef SCRIPTED_RXTX_LIST_TEXT
#undef SCRIPTED_RXTX_LIST
    // The words are a copy: the call logs them after changing its own list.
    u32 ConfigureAqFwLogForDNL(std::list<std::string> words, std::string &text) override
    {
        words.push_back("CHANGED-BY-CALLEE");
        return Answer("ConfigureAqFwLogForDNL(list)", Listed(words), &text,
                      [&] { return CZKTAdapter::ConfigureAqFwLogForDNL(words, text); });
    }
    // The typed PCIe link, summary and device operations: the name, the
    // word argument and the call of the common adapter.
#define SCRIPTED_PCIE_STATUS(name)                                                                                     \
    u32 name() override                                                                                                \
    {                                                                                                                  \
        return Answer(#name, {}, nullptr, [&] { return CZKTAdapter::name(); });                                        \
    }
#define SCRIPTED_PCIE_TEXT(name)                                                                                       \
    u32 name(std::string &text) override                                                                               \
    {                                                                                                                  \
        return Answer(#name, {}, &text, [&] { return CZKTAdapter::name(text); });                                      \
    }
    SCRIPTED_PCIE_STATUS(RetrainPCIELink)
    SCRIPTED_PCIE_STATUS(PcieSecondaryBusReset)
    SCRIPTED_PCIE_STATUS(PciePerformEq)
    SCRIPTED_PCIE_STATUS(ClearFramingErrors)
    SCRIPTED_PCIE_STATUS(ClearLTSSMErrors)
    SCRIPTED_PCIE_STATUS(ClearElasticBuffer)
    SCRIPTED_PCIE_STATUS(PCIeDeviceStartCounters)
    SCRIPTED_PCIE_STATUS(PCIeDeviceStopCounters)
    SCRIPTED_PCIE_STATUS(PCIeDeviceResetCounters)
    SCRIPTED_PCIE_STATUS(PCIeLinkRetrain)
    SCRIPTED_PCIE_STATUS(PCIeClearAERErrors)
    SCRIPTED_PCIE_TEXT(GetPcieSummaryStatus)
    SCRIPTED_PCIE_TEXT(PCIeDeviceGetStatus)
    // The typed LINK and FW operations.
    SCRIPTED_PCIE_STATUS(ResetHW)
    SCRIPTED_PCIE_STATUS(ResetSW)
    SCRIPTED_PCIE_STATUS(ResetPCS)
    SCRIPTED_PCIE_STATUS(EMPReset)
    SCRIPTED_PCIE_STATUS(GlobalReset)
    SCRIPTED_PCIE_STATUS(ClearExecTracker)
    SCRIPTED_PCIE_TEXT(GetTxRxBandwidth)
    SCRIPTED_PCIE_TEXT(LinkGetStats)
    SCRIPTED_PCIE_TEXT(FWGetStatus)
    SCRIPTED_PCIE_TEXT(GetLesmLog)
    SCRIPTED_PCIE_TEXT(GetALEFData)
    SCRIPTED_PCIE_TEXT(ExecTrackerOutput)
    SCRIPTED_PCIE_TEXT(ExecTrackerGetStatus)
#undef SCRIPTED_PCIE_STATUS
#undef SCRIPTED_PCIE_TEXT
#define SCRIPTED_ARGS(name, params, words, call)                                                                       \
    u32 name params override                                                                                           \
    {                                                                                                                  \
        return Answer(#name, words, nullptr, [&] { return CZKTAdapter::call; });                                       \
    }
    SCRIPTED_ARGS(EnableTxRx, (bool on), {Flag(on)}, EnableTxRx(on))
    SCRIPTED_ARGS(EnableAutoFec, (bool on), {Flag(on)}, EnableAutoFec(on))
    SCRIPTED_ARGS(EnableLESM, (bool on), {Flag(on)}, EnableLESM(on))
    SCRIPTED_ARGS(EnableExecTracker, (bool on), {Flag(on)}, EnableExecTracker(on))
    SCRIPTED_ARGS(ExecTrackerSetCaptureMode, (bool on), {Flag(on)}, ExecTrackerSetCaptureMode(on))
    SCRIPTED_ARGS(SetCurrentLinkSpeed, (std::string word), {word}, SetCurrentLinkSpeed(word))
    SCRIPTED_ARGS(SetLinkModeZKT, (std::string word), {word}, SetLinkModeZKT(word))
    SCRIPTED_ARGS(ClearFecCounters, (std::string lane), {lane}, ClearFecCounters(lane))
    SCRIPTED_ARGS(SetFecRequested, (std::string word, bool on), (std::vector<std::string>{word, Flag(on)}), SetFecRequested(word, on))
    SCRIPTED_ARGS(EnableLESMState, (std::string state, bool on), (std::vector<std::string>{state, Flag(on)}), EnableLESMState(state, on))
    SCRIPTED_ARGS(SetLesmTimeout, (std::string state, i32 timeout), (std::vector<std::string>{state, std::to_string(timeout)}),
                  SetLesmTimeout(state, timeout))
    SCRIPTED_ARGS(SetPCSConfig, (std::string a, std::string b, std::string c, std::string d, std::string e),
                  (std::vector<std::string>{a, b, c, d, e}), SetPCSConfig(a, b, c, d, e))
#undef SCRIPTED_ARGS
    u32 GetSupportedLinkSpeeds(std::vector<std::string> &speeds) override
    {
        return ScriptedNames("GetSupportedLinkSpeeds", {}, speeds,
                             [&] { return CZKTAdapter::GetSupportedLinkSpeeds(speeds); });
    }
    // A time-to-link request: logged with its numbers; unscripted, it runs
    // the measurement of the "ONDEL_BNQ" PHY (or of the current one) with
    // the lane text "L1", as the 40-gigabit family does.
    u32 getTTL(_TTL_PARAMS &params, std::string lane, std::string &text) override
    {
        const std::vector<std::string> numbers = {std::to_string(params.timeoutMs),        std::to_string(params.initialWaitMs),
                               std::to_string(params.linkDownMethod),   std::to_string(params.glitchDurationMs),
                               std::to_string(params.glitchSampleIntervalMs), std::to_string(params.pollIntervalMs)};
        return Answer("getTTL", numbers, &text, [&]() -> u32 {
            Phy *phy = selectPhy(std::string("ONDEL_BNQ"));
            if (!phy)
                phy = getCurrentPhy();
            TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr;
            if (!ttl)
                return CZKTAdapter::getTTL(params, lane, text);
            params.laneText = "L1";
            return ttl->runTtl(params);
        });
    }
    u32 getLocalFault(CFunctionInfo *record) override
    {
        return FaultReport("getLocalFault", record);
    }
    u32 getRemoteFault(CFunctionInfo *record) override
    {
        return FaultReport("getRemoteFault", record);
    }
    // The scripted text as the record's one result.
    u32 FaultReport(const std::string &operation, CFunctionInfo *record)
    {
        std::string text;
        const u32 status = Answer(operation, {}, &text, [] { return u32{ZEL_NOT_IMPLEMENTED}; });
        if (record && !text.empty())
            record->AddResult(text);
        return status;
    }
    u32 PCIeLinkGetStatus(std::string &text) override
    {
        return Answer("PCIeLinkGetStatus", {}, &text, [&] { return CZKTAdapter::PCIeLinkGetStatus(text); });
    }
    u32 GetFramingErrors(std::string &text) override
    {
        return Answer("GetFramingErrors", {}, &text, [&] { return CZKTAdapter::GetFramingErrors(text); });
    }
    u32 GetLTSSMErrors(std::string &text) override
    {
        return Answer("GetLTSSMErrors", {}, &text, [&] { return CZKTAdapter::GetLTSSMErrors(text); });
    }
    u32 SetCurrentPCIeLinkSpeed(std::string speed) override
    {
        return Answer("SetCurrentPCIeLinkSpeed", {speed}, nullptr,
                      [&] { return CZKTAdapter::SetCurrentPCIeLinkSpeed(speed); });
    }
    u32 SetAdvertizedCapability(std::string speed, bool set) override
    {
        return Answer("SetAdvertizedCapability", {speed, Flag(set)}, nullptr,
                      [&] { return CZKTAdapter::SetAdvertizedCapability(speed, set); });
    }
    u32 SetPCIeLinkWidth(u32 width) override
    {
        return Answer("SetPCIeLinkWidth", {std::to_string(width)}, nullptr,
                      [&] { return CZKTAdapter::SetPCIeLinkWidth(width); });
    }
    u32 PcieLinkDisable(bool disable) override
    {
        return Answer("PcieLinkDisable", {Flag(disable)}, nullptr, [&] { return CZKTAdapter::PcieLinkDisable(disable); });
    }
    u32 SetASPMState(std::string state) override
    {
        return Answer("SetASPMState", {state}, nullptr, [&] { return CZKTAdapter::SetASPMState(state); });
    }
    u32 PMEnable(bool enable) override
    {
        return Answer("PMEnable", {Flag(enable)}, nullptr, [&] { return CZKTAdapter::PMEnable(enable); });
    }
    // The name lists: the scripted text, split at blanks, is the list.
    u32 ScriptedNames(const std::string &operation, std::vector<std::string> words, std::vector<std::string> &names,
                      const std::function<u32()> &fallback)
    {
        std::string text;
        const u32 status = Answer(operation, std::move(words), &text, fallback);
        std::istringstream split(text);
        for (std::string name; split >> name;)
            names.push_back(name);
        return status;
    }
    u32 GetPCIeLTSSMAllMainStates(std::vector<std::string> &names) override
    {
        return ScriptedNames("GetPCIeLTSSMAllMainStates", {}, names,
                             [&] { return CZKTAdapter::GetPCIeLTSSMAllMainStates(names); });
    }
    u32 GetPCIeLTSSMAllSubStates(std::string state, std::vector<std::string> &names) override
    {
        return ScriptedNames("GetPCIeLTSSMAllSubStates", {state}, names,
                             [&] { return CZKTAdapter::GetPCIeLTSSMAllSubStates(state, names); });
    }
    u32 GetPCIeLTSSMAllExitArcs(std::string state, std::vector<std::string> &names) override
    {
        return ScriptedNames("GetPCIeLTSSMAllExitArcs", {state}, names,
                             [&] { return CZKTAdapter::GetPCIeLTSSMAllExitArcs(state, names); });
    }
    u32 PCIeDeviceConfigureCounters(std::map<std::string, std::string> pairs) override
    {
        std::vector<std::string> logged;
        for (const auto &pair : pairs)
            logged.push_back(pair.first + "=" + pair.second);
        return Answer("PCIeDeviceConfigureCounters", logged, nullptr,
                      [&] { return CZKTAdapter::PCIeDeviceConfigureCounters(pairs); });
    }
    // The list-style PCIe link operations.
    u32 PCIeLinkGetStatus(std::list<std::string> words, std::string &text) override
    {
        return Answer("PCIeLinkGetStatus", Listed(words), &text,
                      [&] { return CZKTAdapter::PCIeLinkGetStatus(words, text); });
    }
#define SCRIPTED_PCIE_LIST(name)                                                                                       \
    u32 name(std::list<std::string> &words) override                                                                   \
    {                                                                                                                  \
        return Answer(#name, Listed(words), nullptr, [&] { return CZKTAdapter::name(words); });                        \
    }
    SCRIPTED_PCIE_LIST(PCIeLinkSetCurrentSpeed)
    SCRIPTED_PCIE_LIST(PCIeDisableLBErrCnt)
    SCRIPTED_PCIE_LIST(PCIeLinkSetCurrentWidth)
    SCRIPTED_PCIE_LIST(PCIeLinkSetCurrentASPMState)
    SCRIPTED_PCIE_LIST(PciePerformEqImproved)
    SCRIPTED_PCIE_LIST(PCIeClear)
    SCRIPTED_PCIE_LIST(SystemSetLowTempWarning)
    SCRIPTED_PCIE_LIST(SystemSetUpperTempWarning)
#undef SCRIPTED_PCIE_LIST
    using CZKTAdapter::WriteI2C;
    u32 WriteI2C(std::list<std::string> &words) override
    {
        return Answer("WriteI2C", Listed(words), nullptr, [&] { return CAdapter::WriteI2C(words); });
    }

private:
    std::unique_ptr<ScriptedHss> hss_;
};

} // namespace zkt::test

#endif
