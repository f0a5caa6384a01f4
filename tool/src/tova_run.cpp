// The diagnostics tool's main routine: set-up, the options that end the run
// at once, adapter selection, the passes over the chosen adapters, and the
// closing steps.
#include "tova_main.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "murlio.h"
#include "orvu.h"
#include "tova_bypass.h"
#include "tova_cmdparse.h"
#include "tova_devices.h"
#include "tova_help.h"
#include "tova_log.h"
#include "tova_print.h"
#include "tova_runners.h"
#include "tova_state.h"
#include "tova_callbacks.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kBufferSize = 256;
constexpr u32 kDebugValueSize = 10;
constexpr u32 kMaximumAdapters = 255;
constexpr STATUS_CODE kRecoveryModeStatus = 0xC86A2059u;
constexpr STATUS_CODE kNoMemoryResources = 0xC86A800Eu;
constexpr u32 kRollbackMode = 5;
constexpr u32 kInitFailedCode = 37;

// What the run keeps across its steps.
struct Run {
    char *bad_parameter = nullptr;
    char *loop_value = nullptr;
    TOVA_TEST_SELECTION *selection = nullptr;
    u32 selected = TOVA_ALL_ADAPTERS;
    u32 excluded = TOVA_ALL_ADAPTERS;
    u32 loops_left = 1;
    u32 code = 0;
    u32 failures = 0;
    u32 last_result = 0;
    bool debug_file = false;
};

// Reads the DEBUGLOG value: a mask written 0x..., or a level 0 to 11. A value
// that does not fit its 10-byte field is refused.
bool ApplyDebugLevel()
{
    char value[kBufferSize] = "";
    if (CmdParseGetValueString("DEBUGLOG", value) < 0 || !value[0])
        return true;
    if (strlen(value) >= kDebugValueSize)
        return false;
    if (OrvuCharToUpper(value[1]) == 'X') {
        const u32 mask = static_cast<u32>(strtoul(value + 2, nullptr, 16));
        ZelEnableDebugPrint(mask);
        ZelMaskedDebugPrint(0xFFFFFFFF, "Selected Debug Level: %8.8X\n", mask);
        return true;
    }
    u32 level = static_cast<u32>(strtoul(value, nullptr, 10));
    if (level >= TOVA_MASK_LEVEL_COUNT)
        level = 0;
    ZelEnableDebugPrint(Global_MaskLevels[level]);
    return true;
}

// The bypass options: true when one of them ended the run (with *code).
bool RunBypassOptions(const Run &run, u32 *code)
{
    if (CmdParseFindParameter("BYPASS_STATUS") >= 0) {
        *code = TovaDisplayBypassStatus(run.selected, run.excluded);
        if (*code != 0)
            ZelDebugPrint("\nError: TovaDisplayBypassStatus() failed\n");
        return true;
    }
    bool changed = false;
    auto fail = [code](u32 result, const char *message) {
        ZelDebugPrint("%s", message);
        *code = result;
        return true;
    };
    if (CmdParseFindParameter("BYPASS_RESTORE") >= 0) {
        changed = true;
        const u32 result = TovaSetBypassDefaultState(run.selected, run.excluded);
        if (result != 0)
            return fail(result, "\nError: TovaSetBypassDefaultState() failed\n");
    }
    // The options that set one event's action, in event order.
    for (const char *keyword : TovaBypassEventKeywords) {
        if (CmdParseFindParameter(keyword) < 0)
            continue;
        changed = true;
        const u32 result = TovaBypassChangeSettings(keyword, run.selected, run.excluded);
        if (result != 0)
            return fail(result, "\nError: TovaBypassChangeSettings() failed\n");
    }
    const bool enable = CmdParseFindParameter("BYPASS_ENABLE_WD") >= 0;
    if (enable || CmdParseFindParameter("BYPASS_DISABLE_WD") >= 0) {
        changed = true;
        const u32 result = TovaBypassEnableWatchdog(enable ? 1 : 0, run.selected, run.excluded);
        if (result != 0)
            return fail(result, "\nError: TovaSetBypassWatchdog() failed\n");
    }
    if (CmdParseFindParameter("BYPASS_TIMEOUT_VALUE") >= 0) {
        changed = true;
        const u32 result = TovaSetBypassWatchdogTimeoutValue(run.selected, run.excluded);
        if (result != 0)
            return fail(result, "\nError: TovaSetBypassWatchdogTimeoutValue() failed\n");
    }
    if (!changed)
        return false;
    TovaSilentAwarePrintf("\nBypass configuration changed. \nRun tova without /bypass_ flags to perform tests.\n");
    *code = 0;
    return true;
}

// The message of the first word no step used.
void ReportBadParameter(s16 index, const char *word)
{
    const bool option = CmdParseCheckForDelimiter(index) != 0;
    if (CmdParseCompareParameters(word, "FAILNORESP")) {
        TovaSilentAwarePrintf("\nERROR: The \"/FAILNORESP\" parameter is no longer supported by TOVA. \nThe default "
                              "behavior for TOVA is to fail the nwtest test if no responder\nis found. Please use the "
                              "\"/PHYLB\" parameter to test the adapter's ability\nto send packets to itself.\n");
    } else if (option && (CmdParseCompareParameters(word, "CARD") || CmdParseCompareParameters(word, "NIC"))) {
        TovaSilentAwarePrintf("\nERROR: Cannot select multiple cards.\n");
    } else if (option && CmdParseCompareParameters(word, "EXCLUDE")) {
        TovaSilentAwarePrintf("\nERROR: Cannot exclude multiple cards.\n");
    } else {
        TovaSilentAwarePrintf("\nERROR: Bad command line parameter = %s\n", word);
    }
}

// Opens, tests and releases one adapter (steps 29 to 32).
void TestAdapter(Run &run, u32 index, _ADAPTER_NODE *node)
{
    const u32 flags = ZelIsDriverlessMode() ? TOVA_INIT_FLAGS_DRIVERLESS : TOVA_INIT_FLAGS;
    STATUS_CODE status = DorvInitializeAdapter(flags, node);
    const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
    u32 mode = 0;
    const STATUS_CODE mode_status = ZelGetFirmwareRecoveryMode(handle, &mode);
    const bool recovery = status == kRecoveryModeStatus || (mode_status == ZEL_SUCCESS && mode != 0 && mode != 5);
    const TOVA_PCI_ADDRESS address = TovaNodeAddress(node);
    bool polled = false;
    if (recovery) {
        TovaSilentAwarePrintf("Card %d: Bus=%d Dev=%d Function=%d\n", index + 1, address.Bus, address.Device,
                              address.Function);
        TovaSilentAwarePrintf("Recovery Mode detected. Diagnostics are not available in this mode.\nSkipping adapter "
                              "from tests.\n");
    } else {
        if (status == ZEL_SUCCESS) {
            if (!ZelIsDriverlessMode()) {
                switch (ZelCheckFwApiSupport(handle)) {
                case 0x886A1027u:
                    TovaSilentAwarePrintf("The application for the device stopped because the NVM image is newer "
                                          "than the expected.\nYou must install the most recent version of the "
                                          "network software.\n");
                    break;
                case 0x886A1028u:
                case 0x886A1030u:
                    TovaSilentAwarePrintf("The application for the device detected an older version of the NVM image "
                                          "than expected.\nPlease update the NVM image.\n");
                    break;
                case 0x886A1029u:
                    TovaSilentAwarePrintf("The application for the device detected a newer version of the NVM image "
                                          "than expected.\nPlease install the most recent version of the network "
                                          "software.\n");
                    break;
                default:
                    break;
                }
            }
            status = ZelResetAdapter(handle);
        }
        if (status == ZEL_SUCCESS) {
            if (mode_status == ZEL_SUCCESS && mode == kRollbackMode)
                TovaSilentAwarePrintf("Rollback Mode detected. Some of the diagnostics may not be available in this "
                                      "mode.\n");
            const u32 result = TovaCallTests(node, index, run.selection, Global_LogFile);
            run.last_result = result;
            if (run.code == 0)
                run.code = result;
        } else {
            TovaSilentAwarePrintf("Card %d: FAILED init code %08x\n", index + 1, status);
            TovaSilentAwarePrintf("Card %d: Bus=%d Dev=%d Function=%d\n", index + 1, address.Bus, address.Device,
                                  address.Function);
            TovaSilentAwarePrintf(status == kNoMemoryResources
                                      ? "The memory address for this adapter is invalid.\nThe system may need to be "
                                        "rebooted and/or this adapter\nmay need to be enabled in the system BIOS\n"
                                      : "There was an error initializing this device\nDiagnostic tests cannot be "
                                        "performed at this time\n");
            TovaTestCallBack(node);
            polled = true;
            run.code = kInitFailedCode;
        }
    }
    if (!polled)
        TovaTestCallBack(node);
    if (TovaDetermineToQuitTesting(run.selection->StopOnFailure, run.code))
        Global_StopTesting = 1;
    else if (run.last_result != 0)
        run.failures++;
    DorvReleaseAdapter(node);
}

void RunPass(Run &run)
{
    for (u32 i = 0; i < Global_DeviceListCount; i++) {
        if (Global_StopTesting == 1 || Global_DeviceListCount > kMaximumAdapters)
            return;
        if (i == run.excluded || (run.selected != TOVA_ALL_ADAPTERS && i != run.selected))
            continue;
        _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(Global_DeviceList, i);
        if (!entry)
            continue;
        TestAdapter(run, i, &entry->Node);
    }
}

// Steps 2 to 32; answers the exit code.
u32 RunSteps(Run &run, int argc, char **argv)
{
    OrvuInitializeLibraryEx(0, 0);
    CmdParseInitialize(argc, argv);
    Global_LogFile = TovaCreateLogFile();

    Global_SilentMode = CmdParseFindParameter("SILENT") >= 0 ? 1 : 0;
    if (!Global_SilentMode) {
        OrvuClearScreen();
        MurlPrintToolVersion(TOVA_SDK_TEXT, TOVA_TITLE, TOVA_NOTICE_TEXT, TOVA_VERSION_MAJOR, TOVA_VERSION_MINOR,
                             TOVA_VERSION_BUILD, TOVA_VERSION_FIX);
        if (CmdParseFindParameter("VERSION") >= 0)
            return 0;
    } else {
        // Silent: the word is taken but not acted on, and the tests run.
        CmdParseFindParameter("VERSION");
    }
    if (const char *refused = TovaRefusedLogWord()) {
        TovaSilentAwarePrintf("\nERROR: Bad command line parameter = %s (a control character in the file name)\n",
                              refused);
        return 18;
    }
    if (ZelIsDriverlessMode())
        TovaSilentAwarePrintf("ZKT Driverless Mode\n");
    if (CmdParseFindParameter("DEBUGLOG") >= 0) {
        run.debug_file = ZelDebugPrintOpenFile("TOVADBG.LOG") == ZEL_SUCCESS;
        if (!ApplyDebugLevel()) {
            TovaSilentAwarePrintf("\nERROR: Bad command line parameter = %s\n",
                                  CmdParseGetWord(CmdParseFindParameter("DEBUGLOG")));
            return 18;
        }
    }
    if (CmdParseFindParameter("HELP") >= 0 || CmdParseFindParameter("?") >= 0) {
        TovaDisplayHelpScreen();
        return 0;
    }
    if (CmdParseFindParameter("BYPASS_DEVICES") >= 0) {
        _ADAPTER_NODE_LIST *list = nullptr;
        const STATUS_CODE scanned = DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list);
        if (list)
            TovaReportListHole(scanned);
        const u32 result = TovaPrintBypassAdapters(list);
        DorvFreeAdapterList(&list);
        return result;
    }
    if (CmdParseFindParameter("REBOOT") >= 0) {
        ZelRebootSystem();
        return 0;
    }
    if (CmdParseFindParameter("FORCEDSPEED") >= 0) {
        if (!TovaGetForcedSpeedDuplexParameters())
            return 18;
        Global_ForcedSpeed = 1;
    }
    if (CmdParseFindParameter("AUTONEGSPEED") >= 0) {
        if (Global_ForcedSpeed == 1) {
            TovaSilentAwarePrintf("\nERROR: Speed can either be FORCED or AUTONEG, not both. Please enter either "
                                  "one.\n");
            return 21;
        }
        if (!TovaGetAutoNegSpeedDuplexParameters())
            return 18;
        Global_AutoNegSpeed = 1;
    }
    const s16 verify = CmdParseFindParameter("ONVMVERIFY");
    if (verify >= 0) {
        if (_CmdParseGetParameterByNumber(verify + 1, run.bad_parameter, kBufferSize) < 0 ||
            !CmdParseCheckForDelimiter(verify + 1) || !CmdParseCompareParameters(run.bad_parameter, "FILE")) {
            TovaSilentAwarePrintf("\nERROR: FILE parameter should be defined right next to ONVMVERIFY.\n");
            return 21;
        }
    }

    const u32 count = TovaScanForDevices();
    if (count == 0) {
        Global_DeviceListCount = 0;
        TovaSilentAwarePrintf("\nNo valid Corvane(R) QEL adapters found!\n");
        if (Global_LogFileFlag)
            TovaLogPrintf("\nNo valid Corvane(R) QEL adapters found!\n");
        return 2;
    }
    Global_DeviceListCount = count;
    if (CmdParseFindParameter("DEVICES") >= 0) {
        TovaDisplayDevices();
        return 0;
    }
    TovaLoadErrorCodes(nullptr);
    const u32 selection_result = TovaFindTestsToRun(run.selection);
    if (selection_result != 0)
        return selection_result;

    const s16 loop = CmdParseFindParameter("LOOP");
    if (loop >= 0) {
        if (CmdParseGetValueString("LOOP", run.loop_value) >= 0) {
            TovaSilentAwarePrintf("\nERROR: Invalid 'loop' argument usage.\n");
            return 18;
        }
        Global_LoopFlag = 1;
        u32 passes = 0;
        if (CmdParseGetIntValueByIndex(loop + 1, &passes) >= 0) {
            run.loops_left = passes == 0 ? 1 : passes;
            Global_LoopCountdown = 1;
        } else {
            Global_LoopCountdown = 0;
        }
    }

    u32 result = TovaDeviceSelect(&run.selected);
    if (result == 0)
        result = TovaExcludeDevice(&run.excluded);
    if (result != 0)
        return result;
    if (run.selected != TOVA_ALL_ADAPTERS && run.selected == run.excluded) {
        TovaSilentAwarePrintf("\nERROR: Cannot exclude the same device you select.\n");
        return 21;
    }
    if (run.selection->SenderResponderTest && run.selection->PairChosen)
        run.selected = run.selection->SenderIndex;

    u32 bypass_code = 0;
    if (RunBypassOptions(run, &bypass_code))
        return bypass_code;

    if (CmdParseFindParameter("PRINT_STATS") >= 0) {
        if (!run.selection->InternalLoopbackTest && !run.selection->ExternalLoopbackTest) {
            TovaSilentAwarePrintf("\nERROR: Bad command line parameter = print_stats\n");
            return 18;
        }
        Global_PrintDiagStats = 1;
    }
    if (CmdParseFindParameter("VERBOSE") >= 0)
        Global_Verbose = 1;

    const s16 bad = CmdParseCheckForBadParameters(run.bad_parameter);
    if (bad >= 0) {
        ReportBadParameter(bad, run.bad_parameter);
        return 18;
    }

    u32 pass = 0;
    for (;;) {
        if (Global_LoopFlag)
            TovaSilentAwarePrintf("\nTest Pass %d. Total failures so far: %d\n", pass + 1, run.failures);
        RunPass(run);
        pass++;
        Global_Pass++;
        if (Global_LoopFlag && Global_LoopCountdown)
            run.loops_left--;
        if (Global_StopTesting == 1 || !Global_LoopFlag || (Global_LoopCountdown && run.loops_left == 0))
            break;
    }
    return run.code;
}

} // namespace

u8 TovaDetermineToQuitTesting(u8 stop_on_fail, u32 code)
{
    return code != 0 && (code == 1 || stop_on_fail) ? 1 : 0;
}

u32 ZelMain(int argc, char **argv)
{
    TovaResetRunState();
    u32 os_number = 0;
    if (!ZelIsTargetOperatingSystem(&os_number)) {
        MurlPrintTargetOsError(TOVA_TITLE, os_number);
        return 1;
    }
    Run run;
    run.bad_parameter = static_cast<char *>(ZelAllocateMemory(kBufferSize));
    run.loop_value = static_cast<char *>(ZelAllocateMemory(kBufferSize));
    run.selection = static_cast<TOVA_TEST_SELECTION *>(ZelAllocateMemory(sizeof(TOVA_TEST_SELECTION)));
    u32 code = 0;
    if (run.bad_parameter && run.loop_value && run.selection) {
        memset(run.bad_parameter, 0, kBufferSize);
        memset(run.loop_value, 0, kBufferSize);
        memset(run.selection, 0, sizeof(TOVA_TEST_SELECTION));
        code = RunSteps(run, argc, argv);
        if (Global_LogFile)
            TovaLogPrintf("TOVA exit status = %d\n", code);
        ZelDebugPrint("TOVA exiting with status %d\n.", code);
        if (Global_LogFile)
            fclose(Global_LogFile);
        Global_LogFile = nullptr;
        if (Global_LogfileError)
            TovaSilentAwarePrintf("\nWarning: All or some of the logfiles may not have been saved\n");
        DorvFreeAdapterList(&Global_DeviceList);
        if (run.debug_file)
            ZelDebugPrintCloseFile();
        OrvuExitLibrary(0);
    } else {
        // Nothing was tested: a run that cannot take its start-up buffers
        // ends like one whose OS layer cannot start, not with a pass.
        printf("Error: not enough memory to start the run\n");
        code = 1;
    }
    if (run.bad_parameter)
        ZelFreeMemory(run.bad_parameter);
    if (run.loop_value)
        ZelFreeMemory(run.loop_value);
    if (run.selection)
        ZelFreeMemory(run.selection);
    return code;
}
