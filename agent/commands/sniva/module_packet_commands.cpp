// The MODULE-INFO node (GET-ALL through the adapter's module decoder, and
// the older decoder over the RI2C command that nothing reaches), the PACKET
// node with its message table, and the stored-JSON node.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter.h"
#include "adapter_commands.h"
#include "function_info.h"
#include "json_writer.h"
#include "system_module_commands.h"
#include "vtcl.h"
#include "zel_phy_calls.h"
#include "zel_status.h"

// Splits text at white space in place: the words' starts go to argv (when
// given) and each word is ended with a NUL. Returns the number of words;
// called without argv it only counts and leaves text alone.
int setargs(char *text, char **argv)
{
    int count = 0;
    char *at = text;
    while (*at) {
        while (std::isspace(static_cast<unsigned char>(*at)))
            at++;
        if (!*at)
            break;
        if (argv)
            argv[count] = at;
        count++;
        while (*at && !std::isspace(static_cast<unsigned char>(*at)))
            at++;
        if (*at && argv)
            *at++ = '\0';
    }
    return count;
}

// The words of text in a new array (ended by a null entry) over a copy of
// the text; release it with freeparsedargs.
char **parsedargs(const char *text, int *argc)
{
    char *copy = strdup(text);
    if (!copy)
        return nullptr;
    const int count = setargs(copy, nullptr);
    // The words, the null entry, then the copy they point into.
    auto **argv = static_cast<char **>(std::calloc(static_cast<size_t>(count) + 2, sizeof(char *)));
    if (!argv) {
        std::free(copy);
        return nullptr;
    }
    setargs(copy, argv);
    argv[count + 1] = copy;
    if (argc)
        *argc = count;
    return argv;
}

void freeparsedargs(char **argv)
{
    if (!argv)
        return;
    int count = 0;
    while (argv[count])
        count++;
    std::free(argv[count + 1]);
    std::free(argv);
}

namespace {

constexpr u32 kPacketSystemType = 15;

bool PacketAccepts(u32 type)
{
    return type == kPacketSystemType;
}

// One compliance code of the older decoder.
struct Compliance {
    u8 value;
    const char *name;
};

const Compliance kTenGigCodes[] = {{0x10, "10GBASE-SR"}, {0x20, "10GBASE-LR"}, {0x40, "10GBASE-LRM"}};
const Compliance kFortyGigCodes[] = {{0x01, "40G-XLPPI"}, {0x02, "40GBASE-LR4"}, {0x04, "40GBASE-SR4"},
                                     {0x08, "40GBASE-CR4"}};
const Compliance kSfpCodes[] = {{0x80, "10GBASE-ER"}};

template <size_t N> const char *Lookup(const Compliance (&codes)[N], u8 value)
{
    for (const Compliance &code : codes) {
        if (code.value == value)
            return code.name;
    }
    return nullptr;
}

const char *ComplianceName(u8 value, bool forty, bool sfp)
{
    const char *name = Lookup(kTenGigCodes, value);
    if (!name && forty)
        name = Lookup(kFortyGigCodes, value);
    if (!name && sfp)
        name = Lookup(kSfpCodes, value);
    return name ? name : "None";
}

constexpr u8 kQsfp = 0x0C;
constexpr u8 kQsfpPlus = 0x0D;
constexpr u8 kSfp = 0x03;

} // namespace

void ModuleInfoCommand::LoadFunctors()
{
    Register("GET-ALL", &ModuleInfoCommand::OperationGetAll);
}

void ModuleInfoCommand::OperationGetAll(CommandWords &)
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("Unsupported Adapter. GET-MODULE-INFO command not implemented.");
        return;
    }
    // A fresh record each call: nothing of an earlier call carries over.
    CFunctionInfo temporary;
    adapter->GetModuleInfo(&temporary);
    AddResult(temporary.json.GetJsonString());
}

std::string ModuleInfoCommand::GetModuleData(u32 offset, u32 count, bool asText)
{
    std::string data;
    const u8 savedOutput = printOutput;
    printOutput = 0;
    for (u32 i = 0; i < count; i++) {
        char line[32];
        std::snprintf(line, sizeof(line), "RI2C 0xA0 %x", offset + i);
        int argc = 0;
        char **argv = parsedargs(line, &argc);
        if (!argv)
            break;
        const u32 value = vexaReadRegister(argv, argc, GetSelector(), REGISTER_I2C);
        freeparsedargs(argv);
        if (asText) {
            data += static_cast<char>(value & 0xFF);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%x", value);
            data += hex;
        }
    }
    printOutput = savedOutput;
    return data;
}

void ModuleInfoCommand::GetModuleInfo()
{
    CAdapter *adapter = ResolveAdapter();
    CFunctionInfo *result = GetResult();
    if (!adapter || !result)
        return;
    auto report = [&](const std::string &type, const std::string &vendor, const std::string &part,
                      const std::string &compliance) {
        result->AddResult("module_type", type);
        result->AddResult("module_vendor", vendor);
        result->AddResult("module_part_number", part);
        result->AddResult("module_compliance_code", compliance);
    };
    u32 phyId = 0;
    ZelGetPhyId(adapter->nodeInUse ? adapter->nodeInUse->AdapterHandle : adapter->adapterNode.AdapterHandle, &phyId);
    const std::string unspecified = "Unspecified";
    if (phyId != 0) {
        report(unspecified, unspecified, unspecified, unspecified);
        return;
    }
    auto byteAt = [&](u32 offset) { return static_cast<u8>(std::strtoul(GetModuleData(offset, 1, false).c_str(), nullptr, 16)); };
    const u8 identifier = byteAt(0);
    if (identifier == kQsfp || identifier == kQsfpPlus) {
        report(identifier == kQsfp ? "QSFP" : "QSFP_PLUS", GetModuleData(148, 16, true), GetModuleData(168, 16, true),
               ComplianceName(byteAt(131), identifier == kQsfpPlus, false));
    } else if (identifier == kSfp) {
        const u8 cable = byteAt(8);
        std::string compliance;
        if (cable & 0x08)
            compliance = "DA Active [" + GetModuleData(18, 1, false) + " m]";
        else if (cable & 0x04)
            compliance = "DA Passive [" + GetModuleData(18, 1, false) + " m]";
        else
            compliance = ComplianceName(byteAt(3), false, true);
        report("SFP_OR_SFP_PLUS", GetModuleData(20, 16, true), GetModuleData(40, 20, true), compliance);
    } else {
        report(unspecified, unspecified, unspecified, unspecified);
    }
}

void PacketCommand::LoadFunctors()
{
    if (AcceptedSystemType(PacketAccepts) == 0)
        return;
    Register("GET-STATUS", &PacketCommand::OperationGetStatus);
    Register("ENABLE-GENERATOR", &PacketCommand::OperationEnableGenerator);
    Register("ENABLE-CHECKER", &PacketCommand::OperationEnableChecker);
    Register("RESET-COUNTERS", &PacketCommand::OperationResetCounters);
}

void PacketCommand::RunLaneOperation(const std::string &operation, CommandWords &words,
                                     const std::function<u32(CAdapter &, const std::string &, std::string &)> &call,
                                     bool reading)
{
    const std::string op = "PACKET " + operation;
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("Unsupported Adapter. " + op + " command not implemented.");
        return;
    }
    if (words.empty()) {
        AddError(op + " command is missing input parameters.");
        return;
    }
    const std::string lane = words.front();
    words.pop_front();
    std::string text;
    const u32 status = call(*adapter, lane, text);
    if (status == 0) {
        if (reading)
            AddResult(text);
    } else if (status == ZEL_INVALID_PARAMETER) {
        AddError(op + " failed. Missing or invalid LANE input.");
    } else if (status == ZEL_NOT_IMPLEMENTED) {
        AddError(op + " command not implemented.");
    } else {
        AddError(op + " failed.");
    }
}

void PacketCommand::RunSwitch(const std::string &operation, CommandWords &words,
                              const std::function<u32(CAdapter &, const std::string &, bool)> &call)
{
    const std::string op = "PACKET " + operation;
    if (words.size() < 2) {
        AddError(op + " command requires at least 2 parameters.");
        return;
    }
    const std::string lane = words.front();
    words.pop_front();
    const std::string word = words.front();
    words.pop_front();
    if (word != "TRUE" && word != "FALSE") {
        AddError(op + " failed. Invalid input parameters.");
        return;
    }
    // The tree is built only for an adapter; a node made without one
    // answers as the lane operations do instead of calling through null.
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("Unsupported Adapter. " + op + " command not implemented.");
        return;
    }
    const u32 status = call(*adapter, lane, word == "TRUE");
    if (status == ZEL_INVALID_PARAMETER)
        AddError(op + " failed. Invalid input parameters.");
    else if (status == ZEL_NOT_IMPLEMENTED)
        AddError(op + " command not implemented.");
    else if (status != 0)
        AddError(op + " failed.");
}

void PacketCommand::OperationGetStatus(CommandWords &words)
{
    RunLaneOperation("GET-STATUS", words,
                     [](CAdapter &adapter, const std::string &lane, std::string &text) {
                         return adapter.PacketGetStatus(lane, text);
                     },
                     true);
}

void PacketCommand::OperationResetCounters(CommandWords &words)
{
    RunLaneOperation("RESET-COUNTERS", words,
                     [](CAdapter &adapter, const std::string &lane, std::string &) {
                         return adapter.PacketResetCounters(lane);
                     },
                     false);
}

void PacketCommand::OperationEnableGenerator(CommandWords &words)
{
    RunSwitch("ENABLE-GENERATOR", words, [](CAdapter &adapter, const std::string &lane, bool on) {
        return adapter.EnablePacketGenerator(lane, on);
    });
}

void PacketCommand::OperationEnableChecker(CommandWords &words)
{
    RunSwitch("ENABLE-CHECKER", words, [](CAdapter &adapter, const std::string &lane, bool on) {
        return adapter.EnablePacketChecker(lane, on);
    });
}

void GetJsonCommand::LoadFunctors()
{
    Register("JSON-POS", &GetJsonCommand::OperationGetResultsByPosition);
    Register("JSON-TAG", &GetJsonCommand::OperationGetResultsByTag);
    Register("JSON-LIST", &GetJsonCommand::OperationListJsonObjects);
    Register("CLEAR-POS", &GetJsonCommand::OperationClearResultsByPosition);
    Register("CLEAR-TAG", &GetJsonCommand::OperationClearResultsByTag);
    Register("REMOVE-POS", &GetJsonCommand::OperationRemoveJsonObjectByPosition);
}

CAdapter *GetJsonCommand::CheckedAdapter(const CommandWords &words, bool needsWord)
{
    CAdapter *adapter = ResolveAdapter();
    if (!CheckAdapter(adapter, GetName()))
        return nullptr;
    if (needsWord && !CheckCmdQueue(words, GetName()))
        return nullptr;
    return adapter;
}

JSONWriter *GetJsonCommand::ObjectAt(CAdapter *adapter, const CommandWords &words, unsigned *position)
{
    *position = static_cast<unsigned>(std::strtoul(words.front().c_str(), nullptr, 10));
    if (*position >= adapter->jsonObjList.size()) {
        AddError("Position is out of range.");
        return nullptr;
    }
    return adapter->jsonObjList[*position];
}

void GetJsonCommand::OperationGetResultsByPosition(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    unsigned position = 0;
    JSONWriter *object = adapter ? ObjectAt(adapter, words, &position) : nullptr;
    if (object)
        AddResult(object->GetJsonString());
}

void GetJsonCommand::OperationGetResultsByTag(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    if (!adapter)
        return;
    JSONWriter *object = adapter->selectJsonObj(words.front());
    if (object)
        AddResult(object->GetJsonString());
    else
        AddError("Tag not found.");
}

void GetJsonCommand::OperationListJsonObjects(CommandWords &words)
{
    if (CAdapter *adapter = CheckedAdapter(words, false))
        adapter->showJsonObjList();
}

void GetJsonCommand::OperationClearResultsByPosition(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    unsigned position = 0;
    JSONWriter *object = adapter ? ObjectAt(adapter, words, &position) : nullptr;
    if (object)
        object->clear();
}

void GetJsonCommand::OperationClearResultsByTag(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    if (!adapter)
        return;
    JSONWriter *object = adapter->selectJsonObj(words.front());
    if (object)
        object->clear();
    else
        AddError("Tag not found.");
}

void GetJsonCommand::OperationRemoveJsonObjectByPosition(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    unsigned position = 0;
    if (adapter && ObjectAt(adapter, words, &position))
        adapter->deleteJSonObjectListByIndex(position);
}
