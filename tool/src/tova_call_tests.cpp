// One adapter's testing: identity lines, log header, the selected tests in
// their fixed order with the stop rules, the link speed of the link tests,
// and the three endings.
#include <string.h>
#include <time.h>

#include "tova_devices.h"
#include "tova_log.h"
#include "tova_print.h"
#include "tova_runners.h"
#include "tova_state.h"
#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"

namespace {

constexpr u32 kAbortCode = 1;
constexpr u32 kInvalidParameterCode = 18;
constexpr u32 kPciInterruptLine = 0x3C;

// Capability bits in the order the fastest speed is chosen.
const u32 kSpeedPreference[] = {0x4000, 0x2000, 0x1000, 0x200, 0x100, 0x80, 0x800,
                                0x400,  0x20,   0x8,    0x4,   0x2,   0x1};

struct AdapterRun {
    _ADAPTER_NODE *node;
    u32 card;
    const TOVA_TEST_SELECTION *selection;
    LINK_SETTINGS settings;
    u32 result = 0;
    bool ended = false; // an abort or a stop on failure ends the tests
};

// Runs the selected tests of one stage; false once the tests are to end.
bool RunStage(AdapterRun &run, TOVA_STAGE stage)
{
    for (TOVA_RUNNER_ENTRY &entry : Global_TovaRunners) {
        if (entry.Stage != stage || !TovaRunnerSelected(&entry, run.selection))
            continue;
        const u32 code = entry.Run(run.node, run.card, run.selection, &run.settings);
        if (run.result == 0)
            run.result = code;
        if (run.result != 0 && (run.result == kAbortCode || run.selection->StopOnFailure)) {
            run.ended = true;
            return false;
        }
    }
    return true;
}

bool AnySelected(const TOVA_TEST_SELECTION *selection, TOVA_STAGE stage)
{
    for (const TOVA_RUNNER_ENTRY &entry : Global_TovaRunners) {
        if (entry.Stage == stage && TovaRunnerSelected(&entry, selection))
            return true;
    }
    return false;
}

// Fills the link settings of the link stage; false when the chosen speed is
// not one the adapter can do. *chosen tells that the speed was picked here.
bool PrepareLinkSettings(AdapterRun &run, bool *chosen)
{
    const ADAPTER_HANDLE handle = DorvGetAdapterHandle(run.node);
    memset(&run.settings, 0, sizeof(run.settings));
    run.settings.Size = sizeof(run.settings);
    if (ZelGetLinkSettings(handle, &run.settings) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x18, "Warning: Obtaining of link settings was unsuccessful.\n");
    u32 capabilities = 0;
    if (ZelGetLinkCapabilities(handle, &capabilities) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x18, "Warning: Obtaining of link capabilities was unsuccessful.\n");
    if (Global_ForcedSpeed) {
        run.settings.ForcedSpeedDuplex = Global_SpeedDuplex;
        run.settings.AutoNegEnabled = 0;
    } else if (Global_AutoNegSpeed) {
        run.settings.AutoNegAdvertisedSpeedDuplex = Global_SpeedDuplex;
        run.settings.AutoNegEnabled = 1;
    } else {
        Global_AutoNegSpeed = 1;
        u32 speed = TOVA_NO_SPEED;
        for (u32 bit : kSpeedPreference) {
            if (capabilities & bit) {
                speed = bit;
                break;
            }
        }
        Global_SpeedDuplex = speed;
        run.settings.AutoNegAdvertisedSpeedDuplex = speed;
        run.settings.AutoNegEnabled = 1;
        *chosen = true;
    }
    if ((Global_SpeedDuplex & capabilities) != 0)
        return true;
    if (Global_AutoNegSpeed)
        TovaSilentAwarePrintf("Selected auto negotiated speed is not supported.\nTest aborted. \n");
    else
        TovaSilentAwarePrintf("Selected forced speed is not supported.\nTest aborted.\n");
    return false;
}

void WriteLogHeader(const char *branding, const u8 *mac, u32 card, const TOVA_PCI_ADDRESS &address,
                    const char *time_text)
{
    TovaLogPrintf("\n%s v%d.%.2d.%.2d.%.2d\n", TOVA_TITLE, TOVA_VERSION_MAJOR, TOVA_VERSION_MINOR, TOVA_VERSION_BUILD,
                  TOVA_VERSION_FIX);
    TovaLogPrintf("%s, Network Addr=%02X%02X%02X%02X%02X%02X\n", branding, mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    TovaLogPrintf("Card %d: Bus=%d Dev=%d Function=%d\n", card, address.Bus, address.Device, address.Function);
    TovaLogPrintf("%s", time_text);
}

} // namespace

u32 TovaCallTests(_ADAPTER_NODE *node, u32 index, TOVA_TEST_SELECTION *selection, FILE *)
{
    AdapterRun run{node, index + 1, selection, {}};
    const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
    const TOVA_PCI_ADDRESS address = TovaNodeAddress(node);
    const u8 *header = static_cast<const u8 *>(DorvGetDeviceInfoStruct(node));
    const time_t now = time(nullptr);
    char time_text[64] = "\n";
    struct tm local;
    if (localtime_r(&now, &local))
        asctime_r(&local, time_text);
    char branding[75] = "";
    u32 size = sizeof(branding);
    ZelGetAdapterBrandingString(handle, branding, &size);
    branding[sizeof(branding) - 1] = 0;
    u8 mac[6] = {};
    ZelReadAdapterMacAddress(handle, mac);

    TovaSilentAwarePrintf("\nFound %s\n", branding);
    TovaSilentAwarePrintf("Card %d: Bus=%d Dev=%d Function=%d MAC Address=%02X%02X%02X%02X%02X%02X IRQ=%d\n",
                          run.card, address.Bus, address.Device, address.Function, mac[0], mac[1], mac[2], mac[3],
                          mac[4], mac[5], header ? header[kPciInterruptLine] : 0);
    TovaPrintLinkState(node);
    TovaDisplayEeepromVersion(handle, selection);
    TovaDisplayOtpVersion(handle, selection);
    TovaSilentAwarePrintf("\nTesting adapter...hit <ESC> to abort.\n");
    if (Global_LogFileFlag)
        WriteLogHeader(branding, mac, run.card, address, time_text);

    bool speed_chosen = false;
    if (RunStage(run, TOVA_STAGE_ADAPTER) && AnySelected(selection, TOVA_STAGE_LINK)) {
        if (!PrepareLinkSettings(run, &speed_chosen)) {
            run.result = kInvalidParameterCode;
            run.ended = true;
        }
    }
    if (!run.ended && RunStage(run, TOVA_STAGE_LINK)) {
        bool otp_present = true;
        if (AnySelected(selection, TOVA_STAGE_ONVM)) {
            u8 available = 0;
            otp_present = ZelIsOtpAvailable(handle, &available) == ZEL_SUCCESS && available;
            if (!otp_present)
                TovaSilentAwarePrintf("ONVM memory is not present on this adapter. ONVM test can't be executed.\n");
            else
                RunStage(run, TOVA_STAGE_ONVM);
        }
        if (otp_present && !run.ended)
            RunStage(run, TOVA_STAGE_RESPONDER);
    }

    if (speed_chosen) {
        Global_AutoNegSpeed = 0;
        Global_SpeedDuplex = TOVA_NO_SPEED;
    }
    if (run.result == kInvalidParameterCode) {
        TovaSilentAwarePrintf("Test aborted due to Invalid command line parameters\n");
        return kInvalidParameterCode;
    }
    if (run.result == kAbortCode) {
        TovaSilentAwarePrintf("Tests stopped: user manually aborted testing.\nTesting aborted.\n");
        return kAbortCode;
    }
    TovaSilentAwarePrintf("Testing completed.\n");
    return run.result;
}
