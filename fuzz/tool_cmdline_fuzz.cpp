// Fuzzing harness of the tool's command line: the input is cut into words at
// NUL bytes and blanks (more words and longer words than the table holds
// included), or, when its first byte is 0xFE, built from the option table
// (three bytes a word: option, form and value, the values those that break
// readers: grammar_shapes.h); the parser takes them as the program's
// arguments, and every
// reader the tool uses asks for every option it knows: values, next words,
// indexes, the file name, the first unused word, the speed and duplex
// options, the test selection and the bypass words.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/grammar_shapes.h"
#include "tova_bypass.h"
#include "tova_cmdparse.h"
#include "tova_selection.h"

namespace {

const char *const kOptions[] = {
    "?", "AUTONEGSPEED", "BYPASS_DEVICES", "BYPASS_DISABLE_WD", "BYPASS_ENABLE_WD", "BYPASS_RESTORE",
    "BYPASS_STATUS", "BYPASS_TIMEOUT_VALUE", "DEBUGLOG", "DEVICES", "DIAGS", "ERRORLOG", "EXTLB", "FORCEDSPEED",
    "LOOP", "MACADDR", "MAXSPEED", "NETWORK", "ONVMTEST", "ONVMVERIFY", "PRINT_STATS", "REBOOT", "SENDRESP",
    "SHOWLINKINFO", "SILENT", "STOPFAIL", "TIMEOUT", "VERBOSE", "VERSION", "NIC", "FILE", "HELP", "LOGFILE",
    "ADAPTER", "SPEED", "DUPLEX", "BYPASS_FORCE", "PACKETS"};

std::vector<std::string> Words(const uint8_t *data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= 60; i++) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0' || c == ' ') {
            if (!words.back().empty())
                words.emplace_back();
        } else if (words.back().size() < 300) {
            words.back().push_back(c);
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

// The test-selection words and the speed words, for the option-table
// inputs beside the options the readers ask for.
const char *const kSelectionWords[] = {"EEPROM", "FIFOS", "FLASH", "IRQ", "REGS", "RESPONDER", "LINK", "NWTEST",
                                       "PHYLB", "MACLB", "FAN", "LB", "TDR", "BREAKER", "EEPROMVER", "ONVMVERSION",
                                       "TTL", "ONVMISLOCKED", "NVMSECURITY", "RDMA", "QDMX", "CARD", "ALL"};
const char *const kSpeedWords[] = {"10H", "10F", "100H", "100F", "1000", "2.5G", "5G", "10G",
                                   "20G", "25G", "40G", "50G", "100G", "HALF", "FULL"};

// The words of an option-table input: "-OPTION=VALUE" in its well-formed
// and malformed forms.
std::vector<std::string> OptionWords(const uint8_t *data, size_t size)
{
    std::vector<std::string> words;
    const std::vector<std::string> &values = fuzz::GrammarBreakingValues();
    for (size_t at = 0; at + 3 <= size && words.size() < 60; at += 3) {
        const size_t pick = data[at] % (std::size(kOptions) + std::size(kSelectionWords));
        const std::string option =
            pick < std::size(kOptions) ? kOptions[pick] : kSelectionWords[pick - std::size(kOptions)];
        const size_t choice = data[at + 2] % (values.size() + std::size(kSpeedWords));
        const std::string value = choice < values.size() ? values[choice] : kSpeedWords[choice - values.size()];
        switch (data[at + 1] % 10) {
        case 0: words.push_back("-" + option); break;
        case 1: words.push_back("-" + option + "=" + value); break;
        case 2: words.push_back("-" + option + "="); break;
        case 3: words.push_back(option + "=" + value); break;
        case 4: words.push_back("-" + option + "==" + value); break;
        case 5: words.push_back("-=" + value); break;
        case 6: words.push_back("--" + option + "=" + value); break;
        case 7: words.push_back("-" + option + "=" + value + "=" + value); break;
        case 8: words.push_back(value.empty() ? "-" : value); break;
        default: words.push_back("-" + option + ":" + value); break;
        }
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The tool never gets a path it did not name itself here: words with a
    // path separator are left out, so no reader is pointed at a real file.
    if (size == 0)
        return 0;
    std::vector<std::string> words = data[0] == 0xFE ? OptionWords(data + 1, size - 1) : Words(data, size);
    for (const std::string &word : words)
        if (word.find_first_of("/\\") != std::string::npos)
            return 0;
    std::vector<const char *> argv = {"tova64e"};
    for (const std::string &word : words)
        argv.push_back(word.c_str());
    CmdParseInitialize(static_cast<int>(argv.size()), argv.data());

    char value[CMDPARSE_WORD_SIZE];
    u32 number = 0;
    for (const char *option : kOptions) {
        CmdParseFindParameter(option);
        CmdParseGetValueString(option, value);
        CmdParseGetValueInt(option, &number);
        CmdParseGetValueHex(option, &number);
        CmdParseGetNextParameter(option, value);
    }
    for (s32 index = -2; index < static_cast<s32>(CMDPARSE_MAX_WORDS) + 2; index++) {
        CmdParseGetIntValueByIndex(index, &number);
        CmdParseGetHexValueByIndex(index, &number);
        _CmdParseGetParameterByNumber(index, value, sizeof value);
        CmdParseCheckForDelimiter(index);
        CmdParseGetWord(index);
    }
    CmdParseGetParameterCount();
    CmdParseGetFileName(value);
    TovaGetForcedSpeedDuplexParameters();
    TovaGetAutoNegSpeedDuplexParameters();
    TOVA_TEST_SELECTION selection = {};
    TovaFindTestsToRun(&selection);
    TovaGetExtraExternalLoopbackParameters(&selection);
    CmdParseCheckForBadParameters(value);

    for (std::string word : words) {
        word.push_back('\0');
        u32 out = 0;
        std::string copy = word;
        TovaBypassGetEventFromStr(copy.data(), &out);
        copy = word;
        TovaParseBypassPowerAction(copy.data(), &out);
        copy = word;
        TovaParseBypassTimeoutValue(copy.data(), &out);
    }
    char mode[32];
    TovaBypassModeToStr(data[0] % 8, mode, static_cast<u32>(size % sizeof mode));
    return 0;
}
