// STATUS and STATUSBASET: the link state of the selected adapter. Adapters
// of MAC type 0x30002 get the long report, a table of items chosen by
// display words (the SerDes report from the adapter's SerDes object, or the
// PHY report from the adapter's PHY operations); every other adapter hands
// the words to the status component of its first MAC.
#include <cstdio>
#include <cstring>
#include <list>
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
#include "mac_status.h"
#include "vtcl.h"

namespace {

constexpr u64 kLongReportMacType = 0x30002;
constexpr int kMaxDisplayWords = 16;

// What one item works with.
struct ReportContext {
    CAdapter *adapter;
    HSS_Base *hss;  // may be null: the SerDes items then add nothing
    CFunctionInfo &record;

    void Line(const char *key, const std::string &value) { record.AddResult(key, value + "\r\n"); }
    void Flag(const char *key, u32 flag, const char *set, const char *clear) { Line(key, flag ? set : clear); }
};

using ItemFunction = void (*)(ReportContext &);

// One row of a report: the keyword that selects it, whether the all-items
// pass takes it, whether the keyword must be the whole word, and the item.
struct ReportItem {
    const char *keyword;
    bool all;
    bool wholeWord;
    ItemFunction item;
};

bool Matches(const ReportItem &row, const char *word)
{
    if (row.wholeWord)
        return strcasecmp(word, row.keyword) == 0;
    return strncasecmp(word, row.keyword, std::strlen(row.keyword)) == 0;
}

// Texts of a value; "" adds no line.
struct ValueText {
    u32 value;
    const char *text;
};
template <size_t N> const char *TextOf(const ValueText (&table)[N], u32 value, const char *otherwise)
{
    for (const ValueText &row : table) {
        if (row.value == value)
            return row.text;
    }
    return otherwise;
}

const char *SpeedText(u32 code)
{
    static const ValueText kSpeeds[] = {{1, "10"},      {2, "10"},       {4, "100"},      {8, "100"},
                                        {16, "1000"},   {32, "1000"},    {64, "10000"},   {128, "10000"},
                                        {256, "20000"}, {512, "40000"}};
    return TextOf(kSpeeds, code, "NA");
}

const char *DuplexText(u32 code)
{
    static const ValueText kModes[] = {{1, "HALF"},  {4, "HALF"},   {16, "HALF"},  {64, "HALF"},  {2, "FULL"},
                                       {8, "FULL"},  {32, "FULL"},  {128, "FULL"}, {256, "FULL"}, {512, "FULL"}};
    return TextOf(kModes, code, "NA");
}

const ValueText kLinkModes[] = {
    {6, "XAUI"},
    {7, "CX4"},
    {13, "KX"},
    {12, "KX4"},
    {9, "KX4/KX w/ Clause 37 AN"},
    {10, "BX"},
    {11, "BX w/ Clause 37 AN"},
    {14, "SFI 1G"},
    {15, "SFI 1G w/ Clause 37 AN"},
    {16, "SFI 10G"},
    {17, "KR"},
    {18, "XFI"},
    {19, "KX4/KX/KR w/ Backplane AN"},
    {20, "KX4/KX/KR w/ Backplane AN & Clause 37 AN"},
    {21, "KX4/KX/KR w/ Backplane AN & SGMII"},
    {22, "SGMII KX/BX"},
    {23, "SGMII SFI"},
    {24, "KX/BX"},
    {25, "KX/BX w/ Clause 37 AN"},
    {4, "SERDES"},
    {1, "FIBER"},
};

const ValueText kLinkModeSelects[] = {
    {0, "1G Link(No BP ANEG)"},
    {1, "10G Parallel Link(KX4 - No BP ANEG)"},
    {2, "1G Link(BX - C37 ANEG)"},
    {3, "10G Serial Link(KR/XFI/SFI - No BP ANEG)"},
    {4, "KX/KX4/KR - BP ANEG - No C37 ANEG"},
    {5, "SGMII 100M/1G Link"},
    {6, "KX/KX4/KR - BP ANEG - C37 ANEG"},
    {7, "KX/KX4/KR - BP ANEG - SGMII Enabled"},
};

const ValueText k10GPmds[] = {{1, "XAUI PMA/PMD"},   {2, "CX4 PMA/PMD"}, {4, "KX4 PMA/PMD"},
                              {10, "SFI10G PMA/PMD"}, {11, "KR PMA/PMD"}, {12, "XFI PMA/PMD"}};
const ValueText k1GPmds[] = {{6, "BX PMA/PMD"}, {8, "SFI1G PMA/PMD"}, {3, "KX PMA/PMD"}};

// The ability texts of the KR, KX and KX4 flags, in this order.
std::string Abilities(u32 kr, u32 kx, u32 kx4)
{
    std::string text;
    if (kr)
        text += "10GBS_KR_FD(10GS) ";
    if (kx)
        text += "1GBS_KX_FD(1GS) ";
    if (kx4)
        text += "10GBS_KX4_FD(10GP) ";
    return text;
}

// A SerDes item: refresh through one HSS getter, then add the line(s).
#define HSS_ITEM(getter, body)                                                                                         \
    [](ReportContext &c) {                                                                                             \
        if (!c.hss)                                                                                                    \
            return;                                                                                                    \
        c.hss->getter;                                                                                                 \
        HSS_Base &h = *c.hss;                                                                                          \
        (void)h;                                                                                                       \
        body;                                                                                                          \
    }

void PrintAndClear(CFunctionInfo &record, u8 radix)
{
    if (record.errorFlag)
        record.PrintError();
    record.PrintResults(radix);
    record.Cleardata();
}

const ReportItem kSerdesReport[] = {
    {"TYPE", true, false,
     [](ReportContext &c) {
         bool soc = false;
         c.adapter->isSOC(soc);
         c.Line("TYPE", soc ? "SOC" : "DISCRETE");
     }},
    {"LINK", true, false,
     [](ReportContext &c) {
         c.adapter->getLinkStatus();
         c.Line("LINK", c.adapter->linkUp ? "UP" : "DOWN");
     }},
    {"ANE", true, false, HSS_ITEM(GetAne(), c.Line("ANE", h.anEnabled ? "ON" : "OFF"))},
    {"REMOTEFAULT", true, false, [](ReportContext &c) { c.adapter->getRemoteFault(&c.record); }},
    {"LOCALFAULT", true, false, [](ReportContext &c) { c.adapter->getLocalFault(&c.record); }},
    {"SPEED", true, false,
     [](ReportContext &c) {
         c.adapter->getSpeedDuplex();
         c.Line("SPEED", SpeedText(c.adapter->ieeeSettings.SpeedDuplex));
     }},
    {"LINK MODE", true, false, HSS_ITEM(GetLinkMode(), c.Line("LINK MODE", TextOf(kLinkModes, h.linkMode, "Undefined")))},
    {"LMS", true, false, HSS_ITEM(GetLinkMode(), c.Line("LMS", TextOf(kLinkModeSelects, h.linkModeSelect, "UNKNOWN")))},
    {"10GPMD", true, false, HSS_ITEM(GetLinkMode(), c.Line("10GB PMD", TextOf(k10GPmds, h.tenGigPmd, "UNKNOWN")))},
    {"1GPMD", true, false, HSS_ITEM(GetLinkMode(), c.Line("1GB PMD", TextOf(k1GPmds, h.oneGigPmd, "UNKNOWN")))},
    {"KRSUPPORT", true, false, HSS_ITEM(GetDUTLPAbilities(), c.Flag("KR_SUPPORT", h.dutKr, "TRUE", "FALSE"))},
    {"1GANE", true, false, HSS_ITEM(Get1GbAne(), c.Flag("1G_ANE", h.oneGigAnEnabled, "TRUE", "FALSE"))},
    {"1GANE", true, false, HSS_ITEM(GetLPAne(), c.Flag("LP_ANE", h.partnerAnEnabled, "TRUE", "FALSE"))},
    {"HSSABILITY", true, false,
     HSS_ITEM(GetDUTLPAbilities(), c.Line("HSSABILITY", Abilities(h.dutKr, h.dutKx, h.dutKx4)))},
    {"HSSLPABILITY", true, false,
     HSS_ITEM(GetDUTLPAbilities(), c.Line("HSSLP_ABILITY", Abilities(h.partnerKr, h.partnerKx, h.partnerKx4)))},
    {"PDD", true, false, HSS_ITEM(GetPDD(), c.Flag("PDD", h.pdd, "ON", "OFF"))},
    // The request line reads the other way round from the two below.
    {"FECREQUEST", true, false, HSS_ITEM(GetFECRequest(), c.Flag("FEC REQUEST", h.fecRequested, "FALSE", "TRUE"))},
    {"FECABILITY", true, false, HSS_ITEM(GetFECAbility(), c.Flag("FEC ABILITY", h.fecAbility, "TRUE", "FALSE"))},
    {"FECSTATUS", true, false, HSS_ITEM(GetFECStatus(), c.Flag("FEC STATUS", h.fecActive, "TRUE", "FALSE"))},
    {"10GSDETECT", true, false,
     HSS_ITEM(Get10GSerialDetect(), c.Flag("10G_S Sig Detect", h.serialSignal10G, "TRUE", "FALSE"))},
    {"10GPDETECT", true, false, HSS_ITEM(Get10GParallelDetect(), for (int lane = 0; lane < 4; lane++) {
         const std::string key = "10G_P Sig Detect Lane " + std::to_string(lane);
         c.Flag(key.c_str(), h.parallelSignal10G[lane], "ON", "OFF");
     })},
    {"1GSDETECT", true, true, HSS_ITEM(Get1GSerialDetect(), c.Flag("1G_S Sig Detect", h.serialSignal1G, "TRUE", "FALSE"))},
    {"TXFFE", false, false, HSS_ITEM(GetTXFFE(&c.record, 0), )},
    {"TXFFE:ALL", false, false, HSS_ITEM(GetTXFFE(&c.record, 1), )},
    {"RXFFE", false, false, HSS_ITEM(GetRXFFE(&c.record), )},
    {"RXDFE", false, false, HSS_ITEM(GetRXDFE(&c.record), )},
    {"RXTDFE", false, false, HSS_ITEM(GetRXTDFE(&c.record), )},
    {"AGC", false, false, HSS_ITEM(GetAGC(&c.record), )},
    {"XTX", false, false,
     [](ReportContext &c) {
         if (!c.hss)
             return;
         PrintAndClear(c.record, 10);
         c.hss->GetXTX(&c.record);
         PrintAndClear(c.record, 16);
     }},
    {"MSE", false, false, HSS_ITEM(GetMSE(&c.record), )},
    {"SNR", false, false, HSS_ITEM(GetSNR(&c.record), )},
    {"TTL", false, false, HSS_ITEM(GetTTL(90000, 1000), )},
    {"PPM", false, true, HSS_ITEM(GetPPM(&c.record), )},
};

#undef HSS_ITEM

// A PHY item: an operation that answers not-implemented gives "NA" under
// naKey (when naKey is set); otherwise body adds the line(s).
#define PHY_ITEM(naKey, call, body)                                                                                    \
    [](ReportContext &c) {                                                                                             \
        CAdapter &a = *c.adapter;                                                                                      \
        const u32 status = a.call;                                                                                     \
        if (naKey && status == ZEL_NOT_IMPLEMENTED) {                                                                  \
            c.Line(naKey ? naKey : "", "NA");                                                                          \
            return;                                                                                                    \
        }                                                                                                              \
        body;                                                                                                          \
    }

constexpr const char *kNoNa = nullptr;

const ValueText kMasterSlave[] = {{1, "MASTER"}, {2, "SLAVE"}, {4, "SINGLE"}, {3, "MULTI"}};
const ValueText kMdi[] = {{3, "MDI"}, {1, "MDIX"}};
const ValueText kOnIsTwo[] = {{2, "ON"}, {1, "OFF"}};
const ValueText kOnIsOne[] = {{1, "ON"}, {2, "OFF"}};

// Adds a line unless the table has no text for the value.
void Choice(ReportContext &c, const char *key, const char *text)
{
    if (text)
        c.Line(key, text);
}

const ReportItem kPhyReport[] = {
    {"LINK", true, false, PHY_ITEM(kNoNa, getLinkStatus(), c.Line("LINK", a.linkUp ? "UP" : "DOWN"))},
    {"ANE", true, false, PHY_ITEM(kNoNa, getANE(), c.Line("ANE", TextOf(kOnIsTwo, a.ieeeSettings.Ane, "NA")))},
    {"SPEED", true, false, PHY_ITEM(kNoNa, getSpeedDuplex(), c.Line("SPEED", SpeedText(a.ieeeSettings.SpeedDuplex)))},
    {"MODE", true, false, [](ReportContext &c) { c.Line("MODE", DuplexText(c.adapter->ieeeSettings.SpeedDuplex)); }},
    {"MS", true, false,
     PHY_ITEM("MS", getMasterSlave(), Choice(c, "MS", TextOf(kMasterSlave, a.ieeeSettings.MasterSlave, nullptr)))},
    {"MSFAULT", true, false, PHY_ITEM("MSFAULT", getMSFault(), c.Flag("MSFAULT", a.msFault, "TRUE", "FALSE"))},
    {"MDI", true, false, PHY_ITEM("MDI", getMDI(), Choice(c, "MDI", TextOf(kMdi, a.ieeeSettings.MdiType, nullptr)))},
    {"REMOTEFAULT", true, false, PHY_ITEM("REMOTEFAULT", getRemoteFault(&c.record), )},
    {"LOCALFAULT", true, false, [](ReportContext &c) { c.adapter->getLocalFault(&c.record); }},
    {"LOCALRECEIVER", true, false,
     PHY_ITEM("LOCALRECEIVER", getLocalReceiver(), c.Flag("LOCALRECEIVER", a.localReceiverOk, "GOOD", "BAD"))},
    {"REMOTERECEIVER", true, false,
     PHY_ITEM("REMOTERECEIVER", getRemoteReceiver(), c.Flag("REMOTERECEIVER", a.remoteReceiverOk, "GOOD", "BAD"))},
    {"POLARITY", true, false, PHY_ITEM("POLARITY", getPolarity(), for (int pair = 0; pair < 4; pair++) {
         const std::string key = std::string("POLARITY_") + static_cast<char>('A' + pair);
         c.Flag(key.c_str(), a.pairPolarity[pair], "REVERSED", "NORMAL");
     })},
    {"SMARTSPEED", true, false,
     PHY_ITEM("SMARTSPEED", getSmartSpeed(), Choice(c, "SMARTSPEED", TextOf(kOnIsTwo, a.ieeeSettings.SmartSpeed, nullptr)))},
    {"MSE", true, false, PHY_ITEM("MSE", getMSE(&c.record), c.record.AddResult("MSE", a.mseValue))},
    {"SPD", true, false, PHY_ITEM("SPD", getSPD(), c.Flag("SPD", a.smartSpeedDownshift, "ON", "OFF"))},
    {"FORCELINK", true, false,
     PHY_ITEM("FORCELINK", getForceLink(), Choice(c, "FORCELINK", TextOf(kOnIsOne, a.ieeeSettings.ForceLink, nullptr)))},
    {"SCRAMBLER", true, false,
     PHY_ITEM("SCRAMBLER", getScrambler(),
              Choice(c, "SCRAMBLER", TextOf(kOnIsTwo, a.ieeeSettings.DisableScrambler, nullptr)))},
    {"EEE", true, false, PHY_ITEM("EEE", getEee(), c.Flag("EEE", a.eeeEnabled, "ON", "OFF"))},
    {"10BASETE", true, false, PHY_ITEM("10BASETE", get10BaseTE(), c.Flag("10BASETE", a.tenBaseTe, "ON", "OFF"))},
    {"THMJT", true, false, PHY_ITEM("THMJT", getThermalData(), {
         if (a.thermalData >= 0) {
             char text[32];
             std::snprintf(text, sizeof(text), "%c%d C\r\n", '+', a.thermalData);
             c.record.AddResult("THMJT", std::string(text));
         } else {
             c.record.AddResult("THMJT", static_cast<s32>(a.thermalData));
         }
     })},
};

#undef PHY_ITEM

// Runs every item that the words (or the all-items pass) select.
template <size_t N> void Walk(const ReportItem (&report)[N], ReportContext &context, int argc, char **argv)
{
    const bool allItems = argc == 1;
    for (int i = 0; i < argc; i++) {
        for (const ReportItem &row : report) {
            if (allItems ? row.all : Matches(row, argv[i]))
                row.item(context);
        }
        if (allItems)
            break;
    }
}

// True when the adapter gets the PHY report rather than the SerDes report.
bool UsesPhyReport(const CAdapter *adapter)
{
    if (adapter->isSwitch || adapter->isSwitchPort)
        return true;
    return adapter->phyId != 0 && !IsDeviceRole(adapter->deviceId, DeviceRole::NoPhyAddressController);
}

int StatusCommand(vtclInterp *interp, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return 0;
    const u32 number = selector ? LenientDecimal(static_cast<const char *>(selector)) : 0;
    if (argc - 1 > kMaxDisplayWords) {
        PrintCommandError("Error: STATUS takes at most 16 display words.\r\n");
        return 0;
    }
    if (number != 0 && !IsHandleInDeviceList(number)) {
        PrintCommandError("Error: Adapter is not in Device List.\r\n");
        return 0;
    }
    if (node->adapter->macType == kLongReportMacType) {
        vexaCommandStatusWendrak(interp, argc, argv, selector);
        return 0;
    }
    _STATUS_PARAMS params;
    for (int i = 1; i < argc; i++)
        params.items.emplace_back(argv[i]);
    params.itemize = !params.items.empty();
    // A bare MAC has no status component: nothing to report.
    Mac *mac = node->adapter->selectMac(0u);
    CallPhyRole(mac ? mac->getMacStatusObj() : nullptr,
                [&](MacStatus &status) { return status.getStatus(params); });
    return 0;
}

} // namespace

int vexaCommandStatusWendrak(vtclInterp *, int argc, char **argv, void *selector)
{
    CFunctionInfo record;
    const u32 handle = GetAdapterHandle(selector);
    // Handle 0 (the selector :0) names the active adapter here as everywhere.
    ActiveAdapterNode *node =
        handle == kAllOnesHandle || !adapterList || !adapterList->openList ? nullptr : GetAdapterNode(handle);
    if (!node) {
        vexasend("Error: Adapter Handle not found. Please use SHOW to check the adapter list.\r\n", PRI_SILENT);
        return 0;
    }
    CAdapter *adapter = node->adapter;
    ReportContext context{adapter, adapter->currentHss, record};
    if (UsesPhyReport(adapter))
        Walk(kPhyReport, context, argc, argv);
    else
        Walk(kSerdesReport, context, argc, argv);
    PrintAndClear(record, 10);
    std::list<Linkstatusreq> requests = {{"LOCALFAULT", 4}, {"REMOTEFAULT", 3}};
    adapter->GetMACLinkStatus(&record, requests);
    record.PrintResults(10);
    return 0;
}

int vexaCommandStatusEx(vtclInterp *interp, int argc, char **argv, void *selector)
{
    return StatusCommand(interp, argc, argv, selector);
}

int vexaCommandStatusBaseT(vtclInterp *interp, int argc, char **argv, void *selector)
{
    return StatusCommand(interp, argc, argv, selector);
}
