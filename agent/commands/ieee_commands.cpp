// The IEEE test-mode commands: one word per conformance test mode (SA to
// 5G7) as one table, and XX, which ends test modes and traffic. On most
// adapters a word hands its setting to the library's IEEE set-up; YSKA-PHY
// adapters and MAC type 0x46 are driven through SNIVA's transmit words, and
// the 1000 Mb/s and 10 Gb/s modes first set the same pattern on an LDRV PHY.
#include <atomic>
#include <string>

#include "adapter.h"
#include "adapter_commands.h"
#include "adapter_selection.h"
#include "command_checks.h"
#include "device_roles.h"
#include "family_test_modes.h"
#include "ieee_test_modes.h"
#include "traffic_library.h"
#include "vtcl.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

constexpr u32 kYska = 1;  // driven through SNIVA on a YSKA-PHY adapter
constexpr u32 kM46 = 2;   // driven through SNIVA on MAC type 0x46
constexpr u32 kLdrv = 4;  // the pattern set on the LDRV PHY first
constexpr u64 kPatternMacType = 0x46;
constexpr u64 kIeeeFortyGigMacType = 0x50001;
constexpr u16 kLdrvPhyCode = 50;

struct TestMode {
    const char *word;
    u32 setting;
    u32 branches;
};

// The mode word of the structured commands: the command word itself, but
// 100M1 to 100M4 for S1 to S4.
std::string ModeWord(const TestMode &mode)
{
    if (mode.setting >= 10 && mode.setting <= 13)
        return "100M" + std::to_string(mode.setting - 9);
    return mode.word;
}

bool HasYskaPhy(const CAdapter &adapter)
{
    return IsPhyRole(adapter.phyId, PhyRole::CopperFamilyExternalPhy);
}

// Evaluates a SNIVA line; it carries the word's selector, so that it acts
// on the adapter the word named.
void EvaluateSniva(vtclInterp *interp, void *selector, const std::string &rest)
{
    std::string line = "SNIVA";
    if (selector)
        line += std::string(":") + static_cast<const char *>(selector);
    line += " " + rest;
    vtclEval2(interp, line.c_str(), 1);
}

int RunTestMode(const TestMode &mode, vtclInterp *interp, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    if ((mode.branches & kYska) && HasYskaPhy(*adapter)) {
        adapter->ieeeSettings.TestMode = mode.setting;
        EvaluateSniva(interp, selector, "TX SET-IEEE-TEST-MODE PHY:YSKA MODE:" + ModeWord(mode));
        return 0;
    }
    if ((mode.branches & kM46) && adapter->macType == kPatternMacType) {
        EvaluateSniva(interp, selector, "TX SET-PATTERN P:" + ModeWord(mode));
        return 0;
    }
    if (mode.branches & kLdrv) {
        adapter->ownPortMapping.externalPhyCode = kLdrvPhyCode;
        EvaluateSniva(interp, selector, "TX SET-PATTERN PHY:LDRV PAT:" + ModeWord(mode));
    }
    Traffic().ieeeSetupTest(&adapter->adapterNode, mode.setting, &adapter->ieeeSettings);
    return 0;
}

} // namespace

#define IEEE_TEST_MODE_COMMAND(suffix, word, setting, branches)                                                        \
    int vexaCommand##suffix(vtclInterp *interp, int argc, char **argv, void *selector)                                 \
    {                                                                                                                  \
        static const TestMode kMode = {word, setting, branches};                                                       \
        return RunTestMode(kMode, interp, argc, argv, selector);                                                       \
    }
IEEE_TEST_MODES(IEEE_TEST_MODE_COMMAND)
#undef IEEE_TEST_MODE_COMMAND

int vexaCommandXx(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    const u32 test = adapter->ieeeSettings.TestMode;
    // The worker is told to stop; it is waited for before the adapter is
    // reset under it.
    std::atomic_ref<u32>(adapter->txStopEvent).store(1);
    adapter->KillTxThread();
    adapter->ieeeSettings.TxRxState = 1;
    if (test == 0) {
        adapter->txThreadRunning = false;
        return 0;
    }
    _ADAPTER_NODE *node = &adapter->adapterNode;
    const std::string name = getRunningTestModeName(test);
    auto *copper = dynamic_cast<CopperFamilyTestModes *>(adapter);
    auto *forty = dynamic_cast<FortyGigFamilyTestBits *>(adapter);
    if (HasYskaPhy(*adapter) && copper && name != "NONE")
        copper->ResetTestModes("PHY:YSKA MODE:" + name + "0");
    else if (!HasYskaPhy(*adapter) && adapter->macType == kIeeeFortyGigMacType && forty)
        forty->DisableTestBits(node);
    else
        Traffic().ieeeStopTest(node);
    adapter->ieeeSettings.TestMode = 0;
    ZelResetAdapter(node->AdapterHandle);
    ZelDelayMilliseconds(1000);
    adapter->txThreadRunning = false;
    return 0;
}
