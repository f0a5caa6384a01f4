// Fuzzing harness of the tool's command line: the input is cut into words at
// NUL bytes and blanks (more words and longer words than the table holds
// included), the parser takes them as the program's arguments, and every
// reader the tool uses asks for every option it knows: values, next words,
// indexes, the file name, the first unused word, the speed and duplex
// options, the test selection and the bypass words.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The tool never gets a path it did not name itself here: words with a
    // path separator are left out, so no reader is pointed at a real file.
    if (size == 0 || std::memchr(data, '/', size) || std::memchr(data, '\\', size))
        return 0;
    std::vector<std::string> words = Words(data, size);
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
