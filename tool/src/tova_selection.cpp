// Turning the test options into the test-selection record, with the extra
// words of EXTLB and SENDRESP, the time-out and the speed words.
#include "tova_selection.h"

#include <stddef.h>
#include <string.h>

#include <string>

#include "murlio.h"
#include "tova_cmdparse.h"
#include "tova_devices.h"
#include "tova_print.h"
#include "tova_state.h"

namespace {

constexpr u32 kMacPrefixWords = 5;
constexpr u32 kTimeoutMaximum = 60;

// Options that set one flag of the record and name a test.
struct TestOption {
    const char *option;
    size_t flag;
};

#define TOVA_FLAG(field) offsetof(TOVA_TEST_SELECTION, field)

const TestOption kPlainTests[] = {
    {"EEPROM", TOVA_FLAG(EepromTest)}, {"FIFOS", TOVA_FLAG(FifoTest)},   {"FLASH", TOVA_FLAG(FlashTest)},
    {"IRQ", TOVA_FLAG(InterruptTest)}, {"REGS", TOVA_FLAG(RegisterTest)},
};
const TestOption kLinkTests[] = {
    {"RESPONDER", TOVA_FLAG(Responder)}, {"LINK", TOVA_FLAG(LinkTest)},          {"NWTEST", TOVA_FLAG(NetworkTest)},
    {"PHYLB", TOVA_FLAG(PhyLoopbackTest)}, {"MACLB", TOVA_FLAG(MacLoopbackTest)}, {"FAN", TOVA_FLAG(FanTest)},
    {"LB", TOVA_FLAG(InternalLoopbackTest)}, {"TDR", TOVA_FLAG(TdrTest)},
};
const TestOption kDisplayTests[] = {
    {"BREAKER", TOVA_FLAG(CircuitBreakerTest)},
    {"EEPROMVER", TOVA_FLAG(ShowEepromVersion)},
    {"ONVMVERSION", TOVA_FLAG(ShowOtpVersion)},
    {"TTL", TOVA_FLAG(TimeToLinkTest)},
};
const TestOption kOnvmTests[] = {
    {"ONVMISLOCKED", TOVA_FLAG(OnvmProtectionTest)},
    {"NVMSECURITY", TOVA_FLAG(NvmSecurityTest)},
    {"RDMA", TOVA_FLAG(RdmaTest)},
    {"QDMX", TOVA_FLAG(QdmxTest)},
};

#undef TOVA_FLAG

// Sets the flags of the options present; true when one was.
template <size_t N> bool SetFlags(TOVA_TEST_SELECTION *selection, const TestOption (&options)[N])
{
    bool named = false;
    for (const TestOption &option : options) {
        if (CmdParseFindParameter(option.option) >= 0) {
            reinterpret_cast<u8 *>(selection)[option.flag] = 1;
            named = true;
        }
    }
    return named;
}

const u32 kExtlbDefaults[TOVA_EXTLB_SPEEDS] = {500, 500, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
const u32 kExtlbSpeeds[TOVA_EXTLB_SPEEDS] = {10, 100, 1000, 2500, 10000, 20000, 25000, 40000, 50000, 100000};

void PrintExtlbSyntax()
{
    TovaSilentAwarePrintf("\nSyntax Error: /EXTLB [A B C D E F G H I J] - Test External Loopback with an external "
                          "dongle where\n");
    for (u32 i = 0; i < TOVA_EXTLB_SPEEDS; i++) {
        TovaSilentAwarePrintf("%34s%c = <%dMbps Tx Count - default: %d>,\n", "", 'A' + i, kExtlbSpeeds[i],
                              kExtlbDefaults[i]);
    }
    TovaSilentAwarePrintf("Example of running tests for 1000Mbs and 10000Mbs: /EXTLB 0 0 1 0 1 0 0 0 0 0 \n");
}

// MACADDR takes up to five following words until an option word.
void ConsumeMacPrefixes(s16 position)
{
    for (u32 k = 1; k <= kMacPrefixWords; k++) {
        const s32 index = position + static_cast<s32>(k);
        if (!CmdParseGetWord(index) || CmdParseCheckForDelimiter(index))
            break;
        CmdParseMarkParameterUsed(index);
    }
}

void ReadTimeout()
{
    const s16 position = CmdParseFindParameter("TIMEOUT");
    if (position < 0)
        return;
    u32 seconds = 0;
    if (CmdParseGetIntValueByIndex(position + 1, &seconds) < 0 && CmdParseGetValueInt("TIMEOUT", &seconds) < 0)
        seconds = 0;
    Global_TimeoutCmdLineValue = seconds;
    if (seconds == 0) {
        TovaSilentAwarePrintf("Timeout value of 0 entered, timeout disabled\n");
    } else if (seconds <= kTimeoutMaximum) {
        TovaSilentAwarePrintf("Using timeout value of %d seconds for tests that support timeout.\n", seconds);
    } else {
        Global_TimeoutCmdLineValue = kTimeoutMaximum;
        TovaSilentAwarePrintf("Timeout value greater than maximum entered, using 60 seconds timeout.\n");
    }
}

struct SpeedWord {
    const char *word;
    u32 value;
    bool full_suffix; // may also carry a trailing F
};

const SpeedWord kForcedSpeeds[] = {{"10H", 0x1, false}, {"10F", 0x2, false}, {"100H", 0x4, false},
                                   {"100F", 0x8, false}};
const SpeedWord kAutoNegSpeeds[] = {
    {"10H", 0x1, false},   {"10F", 0x2, false},     {"100H", 0x4, false},   {"100F", 0x8, false},
    {"1000", 0x20, true},  {"2.5G", 0x400, true},   {"5G", 0x800, true},    {"10G", 0x80, true},
    {"20G", 0x100, true},  {"25G", 0x1000, true},   {"40G", 0x200, true},   {"50G", 0x2000, true},
    {"100G", 0x4000, true},
};

std::string Lower(std::string text)
{
    for (char &c : text)
        c = MurlCharToLower(c);
    return text;
}

// The word as listed, all upper-case or all lower-case.
bool MatchesSpeed(const char *word, const SpeedWord &speed)
{
    std::string upper = speed.word;
    if (word == upper || word == Lower(upper))
        return true;
    if (!speed.full_suffix)
        return false;
    upper += 'F';
    return word == upper || word == Lower(upper);
}

template <size_t N> u8 ReadSpeedWord(const char *option, const SpeedWord (&speeds)[N])
{
    const s16 position = CmdParseFindParameter(option);
    char word[CMDPARSE_WORD_SIZE] = "";
    if (position >= 0 && !CmdParseCheckForDelimiter(position + 1) &&
        _CmdParseGetParameterByNumber(position + 1, word, sizeof(word)) >= 0) {
        for (const SpeedWord &speed : speeds) {
            if (MatchesSpeed(word, speed)) {
                Global_SpeedDuplex = speed.value;
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

u8 TovaGetForcedSpeedDuplexParameters(void)
{
    if (ReadSpeedWord("FORCEDSPEED", kForcedSpeeds))
        return 1;
    TovaSilentAwarePrintf("Invalid command line usage for FORCEDSPEED -\n");
    TovaSilentAwarePrintf("must be followed by one of: 10H, 10F, 100H, 100F \n");
    return 0;
}

u8 TovaGetAutoNegSpeedDuplexParameters(void)
{
    if (ReadSpeedWord("AUTONEGSPEED", kAutoNegSpeeds))
        return 1;
    TovaSilentAwarePrintf("Invalid command line usage for AUTONEG -\n");
    TovaSilentAwarePrintf("must be followed by one of: 10H, 10F, 100H, 100F, 1000, 2.5G, 5G, 10G, 20G, 25G, 40G, "
                          "50G, 100G\n");
    return 0;
}

u8 TovaGetExtraExternalLoopbackParameters(TOVA_TEST_SELECTION *selection)
{
    const s16 position = CmdParseFindParameter("EXTLB");
    u32 counts[TOVA_EXTLB_SPEEDS];
    if (CmdParseGetIntValueByIndex(position + 1, &counts[0]) < 0) {
        memcpy(selection->ExternalLoopbackCounts, kExtlbDefaults, sizeof(kExtlbDefaults));
        return 1;
    }
    u32 total = counts[0];
    for (u32 i = 1; i < TOVA_EXTLB_SPEEDS; i++) {
        if (CmdParseGetIntValueByIndex(position + 1 + static_cast<s32>(i), &counts[i]) < 0) {
            PrintExtlbSyntax();
            return 0;
        }
        total |= counts[i];
    }
    if (total == 0) {
        TovaSilentAwarePrintf("\nInvalid command line usage for EXTLB -\n");
        TovaSilentAwarePrintf("at least one packet must be transmitted at each speed.\n");
        return 0;
    }
    memcpy(selection->ExternalLoopbackCounts, counts, sizeof(counts));
    return 1;
}

u8 TovaGetExtraPeerSenderResponderParameters(TOVA_TEST_SELECTION *selection)
{
    selection->SenderAdapter = nullptr;
    selection->ResponderAdapter = nullptr;
    selection->PairChosen = 0;
    selection->SenderIndex = 0;
    selection->ResponderIndex = 0;
    const s16 position = CmdParseFindParameter("SENDRESP");
    u32 x = 0;
    u32 y = 0;
    if (CmdParseGetIntValueByIndex(position + 1, &x) < 0 || CmdParseGetIntValueByIndex(position + 2, &y) < 0) {
        TovaSilentAwarePrintf("\nSyntax Error:   /SENDRESP [X Y]  - Peer Sender Responder Test Where\n");
        TovaSilentAwarePrintf("                                     X = First Adapter to test\n");
        TovaSilentAwarePrintf("                                     Y = Second Adapter to test\n");
        return 0;
    }
    if (TovaRefuseAdapterNumbers())
        return 0;
    if (x < 1 || x > Global_DeviceListCount) {
        TovaSilentAwarePrintf("\nSyntax Error:   /SENDRESP [X Y]  - X value out of range\n");
        return 0;
    }
    if (y < 1 || y > Global_DeviceListCount) {
        TovaSilentAwarePrintf("\nSyntax Error:   /SENDRESP [X Y]  - Y value out of range\n");
        return 0;
    }
    if (x == y) {
        TovaSilentAwarePrintf("\nSyntax Error:   /SENDRESP [X Y]  - X and Y must be different\n");
        return 0;
    }
    selection->SenderAdapter = DorvGetNthAdapter(Global_DeviceList, x - 1);
    selection->ResponderAdapter = DorvGetNthAdapter(Global_DeviceList, y - 1);
    selection->PairChosen = 1;
    selection->SenderIndex = x - 1;
    selection->ResponderIndex = y - 1;
    return 1;
}

u32 TovaFindTestsToRun(TOVA_TEST_SELECTION *selection)
{
    memset(selection, 0, sizeof(*selection));
    u32 result = 0;
    bool named = false;

    ReadTimeout();
    if (CmdParseFindParameter("STOPFAIL") >= 0)
        selection->StopOnFailure = 1;

    named |= SetFlags(selection, kPlainTests);
    const s16 macaddr = CmdParseFindParameter("MACADDR");
    if (macaddr >= 0) {
        selection->MacAddressTest = 1;
        ConsumeMacPrefixes(macaddr);
        named = true;
    }
    if (CmdParseFindParameter("NETWORK") >= 0) {
        selection->LinkTest = 1;
        selection->NetworkTest = 1;
        named = true;
    }
    named |= SetFlags(selection, kLinkTests);

    if (CmdParseFindParameter("EXTLB") >= 0) {
        named = true;
        if (TovaGetExtraExternalLoopbackParameters(selection)) {
            selection->ExternalLoopbackTest = 1;
        } else {
            Global_StopTesting = 1;
            result = 18;
        }
    }
    if (CmdParseFindParameter("SENDRESP") >= 0) {
        named = true;
        if (TovaGetExtraPeerSenderResponderParameters(selection)) {
            selection->SenderResponderTest = 1;
        } else {
            Global_StopTesting = 1;
            result = 18;
        }
    }

    CmdParseFindParameter("MAXSPEED");
    if (CmdParseFindParameter("SHOWLINKINFO") >= 0)
        Global_ShowLink = 1;

    named |= SetFlags(selection, kDisplayTests);

    const s16 verify = CmdParseFindParameter("ONVMVERIFY");
    if (verify >= 0) {
        named = true;
        const char *next = CmdParseGetWord(verify + 1);
        if (next && CmdParseCompareParameters(next, "FILE") && CmdParseCheckForDelimiter(verify + 1))
            selection->OnvmVerificationTest = 1;
    }

    if (CmdParseFindParameter("ONVMTEST") >= 0) {
        named = true;
        if (CmdParseGetValueInt("ONVMTEST", &Global_OnvmTestValue) >= 0) {
            selection->OnvmFreeLocationsTest = 1;
        } else {
            Global_StopTesting = 1;
            TovaSilentAwarePrintf("\nONVMTEST defined without parameter\n");
            result = 18;
        }
    }

    named |= SetFlags(selection, kOnvmTests);

    if (CmdParseFindParameter("DIAGS") >= 0 || !named) {
        selection->RegisterTest = 1;
        selection->FifoTest = 1;
        selection->EepromTest = 1;
        selection->InternalLoopbackTest = 1;
    }
    return result;
}
