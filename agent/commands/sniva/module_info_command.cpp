// The MODULE-INFO node: GET-ALL hands a fresh result record to the
// adapter's module decoder and adds the record's JSON text; the older
// decoder over the RI2C command, which nothing reaches, with the word
// splitting it uses.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter.h"
#include "adapter_commands.h"
#include "function_info.h"
#include "system_module_commands.h"
#include "vtcl.h"
#include "zel_phy_calls.h"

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

// One compliance code of the older decoder.
struct Compliance {
    u8 value;
    const char *name;
};

const Compliance kTenGigCodes[] = {{0x10, "10GBASE-SR"}, {0x20, "10GBASE-LR"}, {0x40, "10GBASE-LRM"}};
const Compliance kFortyGigCodes[] = {{0x01, "40G-XLPPI"}, {0x02, "40GBASE-LR4"}, {0x04, "40GBASE-SR4"},
                                     {0x08, "40GBASE-CR4"}};
const Compliance kSfpCodes[] = {{0x80, "10GBASE-ER"}};

template <size_t N> const char *CodeName(const Compliance (&codes)[N], u8 value)
{
    for (const Compliance &code : codes) {
        if (code.value == value)
            return code.name;
    }
    return nullptr;
}

const char *ComplianceName(u8 value, bool forty, bool sfp)
{
    const char *name = CodeName(kTenGigCodes, value);
    if (!name && forty)
        name = CodeName(kFortyGigCodes, value);
    if (!name && sfp)
        name = CodeName(kSfpCodes, value);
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
