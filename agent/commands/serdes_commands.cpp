// The SerDes and link measurement commands: HSS (mode, pattern,
// coefficients, lanes, capacitor), TXFFE, SNR, PCIVOM, GETRXSTATUS, TTL and
// EHM. They parse the words into the records the adapter's SerDes object and
// PHY components take, call them and print their result records.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "command_checks.h"
#include "device_roles.h"
#include "function_info.h"
#include "hss_base.h"
#include "io_controller.h"
#include "rx_eye_ctrl.h"
#include "zel_link_mode.h"

namespace {

constexpr u64 kWendrakMacType = 0x30002;
constexpr u64 kSerdesFortyGigMacType = 0x50001;
constexpr const char *kNotSupported = "Error: HSS Command Not Supported\r\n";
constexpr const char *kBadLane = "Error Lane must be 0,1,2,3 or ALL\r\n";

void Send(const std::string &text)
{
    vexasend(text.c_str(), PRI_SILENT);
}

// The text after the first colon of a word ("" without one).
const char *ValueOf(const char *word)
{
    const char *colon = std::strchr(word, ':');
    return colon ? colon + 1 : "";
}

// The adapter's SerDes object; without one the refusal is printed.
HSS_Base *SerdesOf(CAdapter *adapter)
{
    if (!adapter->currentHss)
        Send(kNotSupported);
    return adapter->currentHss;
}

// The SerDes object of the command's adapter after the common check; null
// when something was reported.
HSS_Base *CheckedSerdes(int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    return adapter ? SerdesOf(adapter) : nullptr;
}

void PrintRecord(CFunctionInfo &info)
{
    info.PrintError();
    info.PrintResults(10);
}

// HSS modes, tried in this order by prefix: the link mode the word makes
// (code 0: none) and the HSS mode (0: refused).
struct ModeRow {
    const char *word;
    u32 linkCode;
    const char *linkName;
    u32 hssMode;
};
const ModeRow kModes[] = {
    {"KX4_KX_KR_SGMII", 21, "KR/KX4/KX/SGMII 100mb/1gb/10gb", 0},
    {"KX4_KX_KR_AN", 9, "KX/KX4 1g/10g with Clause 37 1gb AN ", 0},
    {"KX4_KX_KR", 19, "KR/KX4/KX 1gb/10gb No 1gb AN", 0},
    {"SGMIIKXBX", 22, "SGMII KX 100mb/1gb", 0},
    {"SGMIISFI", 23, "SGMII SFI 100mb/1gb", 0},
    {"SFI1GAN", 15, "SFI 1gb with Clause 37 AN", 0},
    {"KXBXAN", 25, "KX/BX 1gb with Clause 37 AN", 0},
    {"SFI10G", 16, "SFI 10gb Serial No Backplane AN", 10},
    {"KX4AN", 9, "KX/KX4 1g/10g with Clause 37 1gb AN ", 0},
    {"SFI1G", 14, "SFI 1gb", 8},
    {"XLPPI", 30, "XLPPI", 24},
    {"XLAUI", 29, "XLAUI", 23},
    {"CR1CU", 0, nullptr, 29},
    {"XAUI", 6, "XAUI 10gb No AN", 1},
    {"BXAN", 11, "BX 1gb with Clause 37 AN", 0},
    {"KXBX", 24, "KX/BX 1gb", 0},
    {"CX4", 7, "CX4 10gb No AN", 2},
    {"KX4", 12, "KX4 10gb No AN", 4},
    {"BX", 10, "BX 1gb", 0},
    {"XFI", 18, "XFI 10gb Serial No Backplane AN", 12},
    {"KR4", 28, "KR4 40gb Serial No Backplane AN", 22},
    {"CR4", 32, "CR4 40gb", 21},
    {"CR1", 0, nullptr, 27},
    {"KR", 17, "KR 10gb Serial No Backplane AN", 11},
    {"KX", 13, "KX 1gb", 3},
};

// HSS patterns, tried in this order by prefix: the test setting and the
// pattern they write.
constexpr u32 kKeepSetting = 0xFFFFFFFFu;
struct PatternRow {
    const char *word;
    u32 testSetting;
    u32 pattern;
};
const PatternRow kPatterns[] = {
    {"OFF", 0, 21},      {"LF", 55, 8},         {"HF", 56, 7},       {"CJPAT", 53, 2},     {"CRPAT", 54, 5},
    {"IDLE", 15, 21},    {"PRBS7", 58, 11},     {"PRBS9", 59, 12},   {"PRBS11", 60, 13},   {"PRBS23", 61, 14},
    {"PRBS31", 62, 15},  {"PRBS58", 63, 16},    {"SQUARE128", 73, 20}, {"SQUARE1", 0, 17}, {"SQUARE8", 57, 18},
    {"8180", 57, 18},    {"SQUARE64", 72, 19},  {"ZEROES", 65, 9},   {"ONES", 64, 10},     {"COMMA", 67, 4},
    {"CMM", 66, 3},      {"RESET", kKeepSetting, 22}, {"FIFO:", 68, 6},
};

template <typename Row, size_t N> const Row *FindByPrefix(const Row (&rows)[N], const char *value)
{
    for (const Row &row : rows) {
        if (HasPrefix(value, row.word))
            return &row;
    }
    return nullptr;
}

void ParseMode(const char *value, HSS_SETTING &setting, u32 &mask)
{
    mask |= HSS_SET_MODE;
    setting.hssMode = HSS_MODE_UNDEFINED;
    if (const ModeRow *row = FindByPrefix(kModes, value)) {
        if (row->linkName)
            setting.linkMode = _ZelMakeLinkMode(row->linkCode, row->linkName);
        setting.hssMode = static_cast<_tdHSSMode>(row->hssMode);
    }
    if (setting.hssMode == 0) {
        Send("Incorrect HSS Mode setting\r\n");
        mask &= ~u32{HSS_SET_MODE};
    }
}

void ParsePattern(const char *value, HSS_SETTING &setting, u32 &mask)
{
    mask |= HSS_SET_PATTERN;
    setting.pattern = {};
    const PatternRow *row = FindByPrefix(kPatterns, value);
    if (!row) {
        Send("Pattern not recognized\r\n");
        mask &= ~u32{HSS_SET_PATTERN};
        return;
    }
    if (row->testSetting != kKeepSetting)
        setting.ieeeTest = static_cast<_DORV_IEEE_CONFORMANCE_TEST_SETTING>(row->testSetting);
    setting.pattern = static_cast<_tdHSS_Patterns>(row->pattern);
    if (std::strcmp(row->word, "FIFO:") != 0)
        return;
    setting.userPattern.clear();
    std::string fields = value + std::strlen(row->word);
    size_t start = 0;
    while (start <= fields.size()) {
        const size_t colon = fields.find(':', start);
        const std::string field = fields.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        setting.userPattern.push_back(LenientHex(field.c_str())); // past 32 bits all ones, not its low bits
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
}

// The lanes a LANE: value chooses as bits (lane n: bit n; ALL and 8: all
// four); false for another lane number.
bool LaneBits(const char *value, u8 *bits)
{
    const u32 lane = HasPrefix(value, "ALL") ? 8 : LenientDecimal(value);
    if (lane == 8)
        *bits = 0x0F;
    else if (lane <= 3)
        *bits = static_cast<u8>(1u << lane);
    else
        return false;
    return true;
}

void ParsePhyWord(CAdapter *adapter, const char *value)
{
    static const struct {
        const char *word;
        CurrentHssPhyDef kind;
    } kKinds[] = {{"INTERNAL", HSS_PHY_INTERNAL}, {"EXTERNAL", HSS_PHY_EXTERNAL}, {"NONE", HSS_PHY_NONE}};
    for (const auto &row : kKinds) {
        if (HasPrefix(value, row.word)) {
            adapter->setHSSPhyType(row.kind);
            return;
        }
    }
    Send("Warning! Bad argument to PHY parameter\r\n");
}

} // namespace

int vexaCommandHss(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    HSS_Base *startHss = SerdesOf(adapter);
    if (!startHss)
        return 0;
    HSS_SETTING setting;
    u32 mask = 0;
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        const char *value = ValueOf(word);
        if (HasPrefix(word, "MODE:")) {
            ParseMode(value, setting, mask);
        } else if (HasPrefix(word, "PATTERN:")) {
            ParsePattern(value, setting, mask);
        } else if (HasPrefix(word, "CM1:")) {
            setting.cm1 = static_cast<u8>(LenientDecimal(value));
            mask |= HSS_SET_CM1;
        } else if (HasPrefix(word, "C0:")) {
            setting.c0 = static_cast<u8>(LenientDecimal(value));
            mask |= HSS_SET_C0;
        } else if (HasPrefix(word, "C1:")) {
            setting.c1 = static_cast<u8>(LenientDecimal(value));
            mask |= HSS_SET_C1;
        } else if (HasPrefix(word, "LANE:")) {
            mask |= HSS_SET_LANES;
            u8 bits = 0;
            if (LaneBits(value, &bits)) {
                for (int lane = 0; lane < 4; lane++)
                    setting.laneOn[lane] |= (bits >> lane) & 1;
            } else {
                Send(kBadLane);
                mask &= ~u32{HSS_SET_LANES};
            }
        } else if (HasPrefix(word, "CAP:")) {
            mask |= HSS_SET_CAP;
            setting.cap = HasPrefix(value, "OFF") ? 0xFF : static_cast<u8>(LenientDecimal(value));
        } else if (HasPrefix(word, "PHY:")) {
            ParsePhyWord(adapter, value);
        } else {
            // The word is an argument of the message, never its format.
            Send(std::string("Warning! Unknown HSS argument ") + word + "\r\n");
        }
    }
    for (int lane = 0; lane < 4; lane++) {
        if (setting.laneOn[lane])
            setting.laneMask |= static_cast<u8>(1u << lane);
    }
    if (adapter->macType == kWendrakMacType) {
        if (mask & HSS_SET_MODE)
            startHss->SetLinkMode(setting.linkMode);
        if (mask & HSS_SET_PATTERN)
            startHss->SetPattern(static_cast<_DORV_IEEE_CONFORMANCE_TEST_SETTING>(setting.ieeeTest));
        return 0;
    }
    if (HSS_Base *hss = SerdesOf(adapter))
        hss->SetHSS(setting, static_cast<HSS_SET_CHK>(mask));
    return 0;
}

int vexaCommandTXFFE(vtclInterp *, int argc, char **argv, void *selector)
{
    HSS_Base *hss = CheckedSerdes(argc, argv, selector);
    if (!hss)
        return 0;
    if (argc == 1) {
        CFunctionInfo info;
        hss->GetTXFFE(&info, 1);
        PrintRecord(info);
    } else if (argc == 4) {
        Send("Setting TXFFE\r\n");
        hss->SetTXFFE(LenientDecimal(argv[1]), LenientDecimal(argv[2]), LenientDecimal(argv[3]));
    } else {
        Send("Not Enough Args to TXFFE\r\n");
    }
    return 0;
}

int vexaCommandSNR(vtclInterp *, int argc, char **argv, void *selector)
{
    HSS_Base *hss = CheckedSerdes(argc, argv, selector);
    if (!hss)
        return 0;
    CFunctionInfo info;
    hss->GetSNR(&info);
    PrintRecord(info);
    return 0;
}

int vexaCommandPCIVOM(vtclInterp *, int argc, char **argv, void *selector)
{
    HSS_Base *hss = CheckedSerdes(argc, argv, selector);
    if (!hss)
        return 0;
    u32 lane = 0;
    for (int i = 1; i < argc; i++) {
        if (HasPrefix(argv[i], "LANE:"))
            lane = LenientDecimal(ValueOf(argv[i]));
    }
    char line[32];
    std::snprintf(line, sizeof(line), "LANE:%d\r\n", static_cast<int>(lane));
    Send(line);
    CFunctionInfo info;
    hss->GetPCIVOM(static_cast<u8>(lane), &info);
    PrintRecord(info);
    return 0;
}

int vexaCommandGetRXStatus(vtclInterp *interp, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    adapter->getLinkStatus();
    if (!adapter->linkUp) {
        Send("Error: No Link Found!\r\n");
        return 0;
    }
    HSS_Base *hss = SerdesOf(adapter);
    if (!hss)
        return 0;
    _td_RX_STATUS_SETTING setting;
    if (argc == 1)
        setting.laneMask = 0xFF;
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        const char *value = ValueOf(word);
        if (HasPrefix(word, "LANE:")) {
            u8 bits = 0;
            if (!LaneBits(value, &bits))
                Send(kBadLane);
            else if (bits == 0x0F)
                setting.laneMask = 0xFF;  // all lanes of the port
            else
                setting.laneMask |= bits;
        } else if (HasPrefix(word, "VOMSYM1:")) {
            setting.vomSymbol1 = static_cast<u8>(LenientDecimal(value));
        } else if (HasPrefix(word, "VOMSYM2:")) {
            setting.vomSymbol2 = static_cast<u8>(LenientDecimal(value));
        } else if (HasPrefix(word, "VOMTIME:")) {
            setting.vomTime = LenientDecimal(value);
        } else if (HasPrefix(word, "VOM:")) {
            setting.vomValue = LenientDecimal(value);
            setting.reportFlags |= kRxStatusVom;
        } else if (HasPrefix(word, "VOM")) {
            setting.reportFlags |= kRxStatusVom;
        } else if (HasPrefix(word, "DSPSTATE")) {
            setting.reportFlags |= kRxStatusDspState;
        } else if (HasPrefix(word, "PPM")) {
            setting.reportFlags |= kRxStatusPpm;
        } else if (HasPrefix(word, "REMOTETXFFE")) {
            setting.reportFlags |= kRxStatusRemoteTxffe;
        }
    }
    if (setting.laneMask == 0)
        setting.laneMask = 0xFF;
    CFunctionInfo info(interp);
    hss->GetRXStatus(setting, &info);
    info.PrintResults(10);
    info.SetToVtcl();
    return 0;
}

int vexaCommandTTL(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    u64 timeout = 5000;
    u64 stable = 1000;
    for (int i = 1; i < argc; i++) {
        if (HasPrefix(argv[i], "TIMEOUT:"))
            timeout = std::strtoull(ValueOf(argv[i]), nullptr, 10);
        else if (HasPrefix(argv[i], "STABLE:"))
            stable = std::strtoull(ValueOf(argv[i]), nullptr, 10);
    }
    if (adapter->macType == kSerdesFortyGigMacType || adapter->useHss) {
        if (HSS_Base *hss = SerdesOf(adapter))
            hss->GetTTL(timeout, stable);
        return 0;
    }
    Send("TTL(4)\r\n");
    adapter->getTTL(timeout, stable);
    return 0;
}

int vexaCommandEyeHeightMargining(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    if (argc - 1 > 16) {
        PrintCommandError("Error: EHM takes at most 16 parameters.\r\n");
        return 0;
    }
    const std::vector<u32> devices = DeviceRoleIds(DeviceRole::EyeMarginingController);
    if (!IsDeviceRole(adapter->deviceId, DeviceRole::EyeMarginingController)) {
        std::string text = "Warning: EHM can only run on device ID ";
        for (size_t i = 0; i < 3 && i < devices.size(); i++) {
            char id[16];
            std::snprintf(id, sizeof(id), "%s0x%04X", i ? "/" : "", devices[i]);
            text += id;
        }
        Send(text + "\r\n");
        return 0;
    }
    _EHM_PARAMS params{"NONE", "NONE", "JSON", 7, false, 50, 150, 13, 20, 100};
    struct NumberKey {
        const char *key;
        u32 _EHM_PARAMS::*field;
    };
    static const NumberKey kNumbers[] = {{"INTERVAL:", &_EHM_PARAMS::polls}, {"START:", &_EHM_PARAMS::start},
                                         {"END:", &_EHM_PARAMS::end},        {"MIN:", &_EHM_PARAMS::min},
                                         {"MAX:", &_EHM_PARAMS::max},        {"ERR:", &_EHM_PARAMS::error}};
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        const char *value = ValueOf(word);
        if (HasPrefix(word, "RESET:") && HasPrefix(value, "MONCAL"))
            params.mode = "MONCAL";
        for (const NumberKey &number : kNumbers) {
            if (HasPrefix(word, number.key))
                params.*number.field = LenientDecimal(value);
        }
        if (HasPrefix(word, "RESULTS:")) {
            static const char *const kResults[] = {"NEG-E", "NEG", "POS-CF", "POS-E", "POS"};
            if (std::strcmp(value, "NEG-CF") == 0) {
                params.results = "NEG-CF";
            } else {
                for (const char *result : kResults) {
                    if (HasPrefix(value, result)) {
                        params.results = result;
                        break;
                    }
                }
            }
        }
        if (HasPrefix(word, "FORMAT:")) {
            if (HasPrefix(value, "JSON"))
                params.format = "JSON";
            else if (HasPrefix(value, "HUMAN"))
                params.format = "HUMAN";
        }
        if (HasPrefix(word, "DEBUG:"))
            params.verbose = HasPrefix(value, "ON");
    }
    Phy *phy = adapter->selectPhy(0u);
    RxEyeCtrl *eye = phy ? phy->getRxEyeCtrlObj() : nullptr;
    if (!eye) {
        Send("Error: EHM is not supported on this adapter\r\n");
        return 0;
    }
    eye->runEhm(params);
    return 0;
}
