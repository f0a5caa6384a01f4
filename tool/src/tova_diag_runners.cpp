// The common diagnostic runner and the table of tests it serves: support
// check, the test's line, the library test with the progress callback every
// 250 ms, the user abort, and the logged outcome.
#include "tova_diag_runners.h"

#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "tova_callbacks.h"
#include "tova_log.h"
#include "tova_print.h"
#include "tova_state.h"

namespace {

constexpr u32 kCallbackIntervalMs = 250;
constexpr u32 kAbortCode = 1;

// What a runner adds to the common steps.
enum Extra : u8 {
    kPlain = 0,
    kVerificationLine = 1, // the data verification count after "FAILED"
    kClearStatistics = 2,  // the adapter's statistics cleared first
    kTdrText = 4,          // the result text to the log and the screen
};

struct CommonTest {
    u32 test;
    const char *text;
    u32 log;
    u32 failure;
    u8 extra;
};

const CommonTest kRegister = {3, "Device Registers...", 3, 3, kPlain};
const CommonTest kEeprom = {1, "EEPROM Test...", 1, 5, kPlain};
const CommonTest kFifo = {2, "FIFO Test...", 2, 4, kPlain};
const CommonTest kInterrupt = {4, "Interrupt Test...", 4, 6, kPlain};
const CommonTest kRvm = {16, "Corvane(R) RVM Test...", 16, 20, kPlain};
const CommonTest kLink = {11, "Link Test...", 11, 9, kPlain};
const CommonTest kMacLoopback = {5, "Mac Loopback Test...", 5, 7, kVerificationLine};
const CommonTest kPhyLoopback = {6, "Phy Loopback Test...", 6, 8, kVerificationLine | kClearStatistics};
const CommonTest kTdr = {13, "TDR Test...", 13, 12, kTdrText};
const CommonTest kExtendedLoopback = {18, "Internal (Extended) Loopback Test...", 17, 19, kVerificationLine};
const CommonTest kInternalLoopback = {17, "Internal Loopback Test...", 17, 19, kVerificationLine};

void PrintVerificationFailures(_ADAPTER_NODE *node)
{
    const _DIAG_STATS *stats = DorvGetDiagsStatsStruct(node);
    if (stats && stats->VerificationErrors != 0)
        TovaSilentAwarePrintf(" Data Verification failures:  %d\n", (int)stats->VerificationErrors);
}

// Steps 2 to 5 of the common runner (the support check is the caller's).
u32 RunSupported(_ADAPTER_NODE *node, u32 card, const CommonTest &test)
{
    TovaSilentAwarePrintf("%s", test.text);
    if (test.extra & kClearStatistics)
        DorvClearAdapterStatistics(node);
    if (test.extra & kTdrText)
        Global_ErrorMessage[0] = '\0';
    char *text = (test.extra & kTdrText) ? Global_ErrorMessage : nullptr;
    const STATUS_CODE status = DorvPerformDiagnosticTest(node, TovaTestCallBack, kCallbackIntervalMs, test.test,
                                                         &Global_TestEvent, nullptr, text);
    if (Global_TestEvent == 1)
        return kAbortCode;
    if (status == ZEL_SUCCESS) {
        TovaLogError(test.log, card, 1);
        TovaSilentAwarePrintf("PASSED\n");
        return 0;
    }
    TovaLogError(test.log, card, 0);
    if ((test.extra & kTdrText) && Global_LogFileFlag && Global_ErrorMessage[0])
        TovaLogPrintf("%s", Global_ErrorMessage);
    TovaSilentAwarePrintf("FAILED\n");
    if (test.extra & kVerificationLine)
        PrintVerificationFailures(node);
    if (test.extra & kTdrText)
        TovaSilentAwarePrintf("%s", Global_ErrorMessage);
    return test.failure;
}

u32 RunCommon(_ADAPTER_NODE *node, u32 card, const CommonTest &test)
{
    if (!TovaIsTestSupported(node, test.test))
        return 0;
    return RunSupported(node, card, test);
}

} // namespace

u8 TovaIsTestSupported(_ADAPTER_NODE *node, u32 test)
{
    if (DorvIsTestSupported(node, test))
        return 1;
    TovaSilentAwarePrintf("%s Test...UNSUPPORTED\n", DorvGetTestNameString(test));
    return 0;
}

// The runners that are the common runner with their table row.
#define TOVA_COMMON_RUNNER(runner, row)                                                                               \
    u32 runner(_ADAPTER_NODE *node, u32 card)                                                                          \
    {                                                                                                                  \
        return RunCommon(node, card, row);                                                                             \
    }
TOVA_COMMON_RUNNER(TovaRunRegisterTest, kRegister)
TOVA_COMMON_RUNNER(TovaRunEepromTest, kEeprom)
TOVA_COMMON_RUNNER(TovaRunFifoTest, kFifo)
TOVA_COMMON_RUNNER(TovaRunInterruptTest, kInterrupt)
TOVA_COMMON_RUNNER(TovaRunRvmTest, kRvm)
TOVA_COMMON_RUNNER(TovaRunLinkTest, kLink)
TOVA_COMMON_RUNNER(TovaRunMacLoopbackTest, kMacLoopback)
TOVA_COMMON_RUNNER(TovaRunPhyLoopbackTest, kPhyLoopback)
TOVA_COMMON_RUNNER(TovaRunTdrTest, kTdr)
#undef TOVA_COMMON_RUNNER

u32 TovaRunLoopbackTest(_ADAPTER_NODE *node, u32 card)
{
    // The extended test where the adapter has it, else the plain one.
    const CommonTest *test = nullptr;
    if (TovaIsTestSupported(node, kExtendedLoopback.test))
        test = &kExtendedLoopback;
    else if (TovaIsTestSupported(node, kInternalLoopback.test))
        test = &kInternalLoopback;
    if (!test)
        return 0;
    const u32 code = RunSupported(node, card, *test);
    if (Global_PrintDiagStats == 1)
        PrintDiagStats(node);
    return code;
}
