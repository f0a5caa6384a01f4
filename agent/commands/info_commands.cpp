// Information and output commands: PCI (a device's configuration header),
// INFOLIST (the device list's information fields), IOSTATUS/IOINFO (the
// output channels), DI (a short adapter summary), VER, SETOUTPUT (switching
// channels), SLEEP and HAL (INFOLIST or help under a combined name).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "agent_startup.h"
#include "command_checks.h"
#include "io_controller.h"
#include "link_status.h"
#include "number_word.h"
#include "online_help.h"
#include "vtcl_stop.h"
#include "orvu.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zkt_adapter.h"

namespace {

// The parameters after the command word.
std::list<std::string> ParamsOf(int argc, char **argv)
{
    std::list<std::string> words;
    for (int i = 1; i < argc; i++)
        words.emplace_back(argv[i]);
    return words;
}

void SendFormatted(const char *format, u32 value, const char *text = "")
{
    char line[128];
    std::snprintf(line, sizeof(line), format, value, text);
    vexasend(line, PRI_SILENT);
}

// One line of the PCI header report: its format and the field it shows.
struct PciLine {
    const char *format;
    u32 (*field)(const PCI_DEVICE &);
};

#define PCI_FIELD(expr) [](const PCI_DEVICE &h) -> u32 { return static_cast<u32>(expr); }
#define PCI_BAR(n) {"Bar " #n "               = 0x%08X\r\n", PCI_FIELD(h.BaseAddresses[n])}

const PciLine kPciLines[] = {
    {"Vendor ID           = %04X\r\n", PCI_FIELD(h.VendorId)},
    {"Device ID           = %04X\r\n", PCI_FIELD(h.DeviceId)},
    {"Revision ID         = %02X\r\n", PCI_FIELD(h.RevisionId)},
    {"Subsystem ID        = %04X\r\n", PCI_FIELD(h.SubsystemId)},
    {"Subsystem Vendor ID = %04X\r\n", PCI_FIELD(h.SubsystemVendorId)},
    {"Header              = %02X (%s)\r\n", PCI_FIELD(h.HeaderType)},
    {"Command Reg         = %04X\r\n", PCI_FIELD(h.Command)},
    {"Status  Reg         = %04X\r\n", PCI_FIELD(h.Status)},
    {"Class Code          = %06X\r\n", PCI_FIELD(h.BaseClass)},
    {"Subclass Code       = %04X\r\n", PCI_FIELD(h.SubClass)},
    {"Cache Line Size     = %02X\r\n", PCI_FIELD(h.CacheLineSize)},
    {"Latency Timer       = %02X\r\n", PCI_FIELD(h.LatencyTimer)},
    {"Bist                = %02X\r\n", PCI_FIELD(h.Bist)},
    {"CardBus Cis Pointer = %08X\r\n", PCI_FIELD(h.CardbusCisPointer)},
    {"Interrupt Line      = %02X\r\n", PCI_FIELD(h.InterruptLine)},
    {"Interrupt Pin       = %02X\r\n", PCI_FIELD(h.InterruptPin)},
    {"Min Grant           = %02X\r\n", PCI_FIELD(h.MinimumGrant)},
    {"Max Latency         = %02X\r\n", PCI_FIELD(h.MaximumLatency)},
    {"Capabilities Ptr    = %04X\r\n", PCI_FIELD(h.CapabilitiesPointer)},
    PCI_BAR(0), PCI_BAR(1), PCI_BAR(2), PCI_BAR(3), PCI_BAR(4), PCI_BAR(5),
    {"Expansion Bar       = 0x%08X\r\n", PCI_FIELD(h.ExpansionRomAddress)},
};

#undef PCI_BAR
#undef PCI_FIELD

const std::list<std::string> kInfoFields = {
    "ALL",          "BRANDING_STRING", "CODENAME",     "ADAPTER_CODENAME", "VENDOR_ID",    "DEVICE_ID",
    "REVISION_ID",  "SUBSYSTEM_ID",    "SUBSYSTEM_VENDOR_ID", "BUS",       "DEVICE",       "FUNCTION",
    "INITIALIZED",  "PCI_CLASS",       "PCI_SUBCLASS", "CONNECTION_CLASS", "INIT_TYPE",
};
const std::list<std::string> kChannelNames = {"ALL", "SERIAL", "TCP", "CONSOLE", "FILE"};
const std::list<std::string> kDebugInfoWords = {"ALL", "OPCODE"};

constexpr int kAgentVersion[3] = {2020, 5, 12};

} // namespace

int vexaCommandPCI(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    if (FoundMinArgcError(argv, argc))
        return 0;
    for (int i = 1; i < argc; i++) {
        if (HasPrefix(argv[i], "ALIGN")) {
            vexasend("PCI ALIGN\r\n", PRI_SILENT);
            return 0;
        }
    }
    if (handle == 0 || handle > 0xFFFF || !adapterList || !IsHandleInDeviceList(handle))
        return 0;
    const ZEL_DEVICE *device = adapterList->GetDevice(handle);
    if (!device)
        return 0;
    PCI_DEVICE header = {};
    // A header that could not be read is no configuration data: the
    // failure is shown instead of the fields it left.
    if (ShowStatusErr(ZelGetPciDeviceFromZelDevice(device, &header)))
        return 0;
    vexasend("PCI Configuration Space Data:\r\n", PRI_SILENT);
    const char *kind = (header.HeaderType & 0x80) ? "Multi-Function" : "Single Function";
    for (const PciLine &line : kPciLines)
        SendFormatted(line.format, line.field(header), kind);
    return 0;
}

int vexaCommandInfoList(vtclInterp *, int argc, char **argv, void *selector)
{
    const AdapterSelector selected = ParseAdapterSelector(selector);
    if (argc - 1 > 17) {
        PrintCommandError("Error: INFOLIST cannot have more than 17 parameters\r\n");
        return 0;
    }
    // A slot the selector cannot hold names no device: cut to its low bits
    // it would pass for another one's number.
    const u32 slot = selected.kind == AdapterSelectorKind::Number ? selected.number : 0;
    if (selected.kind == AdapterSelectorKind::Invalid || (slot != 0 && !IsHandleInDeviceList(slot))) {
        PrintCommandError("Error: Adapter is not in Device List.\r\n");
        return 0;
    }
    const std::list<std::string> params = ParamsOf(argc, argv);
    if (!IsParamListValid(kInfoFields, params))
        return 0;
    std::string mode = "DEFAULT";
    if (slot != 0)
        mode = "DETAIL";
    if (!params.empty())
        mode = "ITEMIZE";
    if (params.size() == 1 && params.front() == "ALL")
        mode = "ALL";
    if (adapterList && slot <= 0xFFFF)
        adapterList->PrintInfoList(slot, mode, params);
    return 0;
}

int vexaCommandIoStatus(vtclInterp *, int argc, char **argv, void *)
{
    if (argc - 1 > 4) {
        PrintCommandError("Error: IOSTATUS cannot have more than 4 parameters\r\n");
        return 0;
    }
    const std::list<std::string> params = ParamsOf(argc, argv);
    if (!IsParamListValid(kChannelNames, params))
        return 0;
    std::vector<std::string> selection(params.begin(), params.end());
    bool all = selection.empty();
    for (const std::string &word : selection)
        all = all || word == "ALL";
    if (all)
        selection.assign(kChannelNames.begin(), kChannelNames.end());
    if (interfaces)
        interfaces->PrintIO_Status(selection);
    return 0;
}

int vexaCommandDebugInfo(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return 0;
    if (argc - 1 > 16) {
        PrintCommandError("Error: DI cannot have more than 16 parameters\r\n");
        return 0;
    }
    if (!IsParamListValid(kDebugInfoWords, ParamsOf(argc, argv)))
        return 0;
    CAdapter *adapter = node->adapter;
    if (SendStationAddress(adapter))
        vexasend("\r\n", PRI_SILENT);
    SendFormatted("PHY ID: %X\r\n", adapter->phyId);
    auto *common = dynamic_cast<CZKTAdapter *>(adapter);
    const std::string className = common ? common->GetClassName() : "CAdapter";
    vexasend(("Class Name: " + className + "\r\n").c_str(), PRI_SILENT);
    // The current PHY's link-status report; a missing PHY or component ends
    // the summary.
    Phy *phy = adapter->getCurrentPhy();
    LinkStatus *status = phy ? phy->getLinkStatusObj() : nullptr;
    if (status) {
        status->getANCapabilities();
        status->getForcedSpeed();
        status->print("LINKSTATUS");
    }
    return 0;
}

int vexaCommandVer(vtclInterp *, int, char **, void *)
{
    char line[128];
    std::snprintf(line, sizeof(line), "%s %d.%d.%d\r\n", "Skerro Version", kAgentVersion[0], kAgentVersion[1],
                  kAgentVersion[2]);
    vexasend(line, PRI_SILENT);
    std::snprintf(line, sizeof(line), "ZKT Version %d.%d.%d.%d\r\n", static_cast<int>(zelZKTVersion.Major),
                  static_cast<int>(zelZKTVersion.Minor), static_cast<int>(zelZKTVersion.Build),
                  static_cast<int>(zelZKTVersion.Fix));
    vexasend(line, PRI_SILENT);
    return 0;
}

int vexaCommandSetOutput(vtclInterp *in, int argc, char **argv, void *selector)
{
    if (argc - 1 < 2)
        return vexaCommandIoStatus(in, argc, argv, selector);
    if (argc - 1 > 2) {
        PrintCommandError("Error: DISABLEIO can not have more than 1 parameters\r\n");
        return 0;
    }
    static const std::map<std::string, u32> kChannelTypes = {
        {"NOTYPE", INTERFACE_NOTYPE}, {"CONSOLE", INTERFACE_CONSOLE}, {"SERIAL", INTERFACE_SERIAL},
        {"TCP", INTERFACE_TCP},       {"SSL", INTERFACE_SSL},         {"FILE", INTERFACE_FILE},
    };
    const auto found = kChannelTypes.find(argv[1]);
    if (found == kChannelTypes.end() || !interfaces)
        return 0;
    if (HasPrefix(argv[2], "DI"))
        interfaces->DisableInterface(found->second);
    else
        interfaces->EnableInterface(found->second);
    return 0;
}

// The count is read as the C library reads decimal (blanks, a sign, digits
// up to the first other character, none: 0), then must be a wait the delay
// can take, 0 to 4294967295 ms: a negative count would otherwise wrap to
// weeks of a locked agent. The console's break key (Ctrl-C) ends the wait
// early, and the loop or procedure the sleep runs in; a break pressed before
// the command does not end it.
int vexaCommandSleep(vtclInterp *in, int argc, char **argv, void *)
{
    if (FoundMinArgcError(argv, argc))
        return 0;
    s64 milliseconds = 0;
    if (!ReadNumber(argv[1], NumberForm::Lenient(), 0, 0xFFFFFFFFll, &milliseconds)) {
        ReportInvalidParameter(argv[1]);
        return 0;
    }
    OrvuResetCtrlBreak();
    ZelDelayMillisecondsUnless(static_cast<u32>(milliseconds), OrvuWasCtrlBreakPressed);
    if (OrvuWasCtrlBreakPressed() && in)
        vtclNoteBreak(in);
    OrvuResetCtrlBreak();  // a break during the sleep was the sleep's
    return 0;
}

int vexaCommandHAL(vtclInterp *in, int argc, char **argv, void *)
{
    const std::string word = argc > 1 ? argv[1] : "";
    std::string name = word, selectorText = word;
    const size_t last = word.rfind(':');
    if (last != std::string::npos) {
        const size_t before = last == 0 ? std::string::npos : word.rfind(':', last - 1);
        const size_t start = before == std::string::npos ? 0 : before + 1;
        name = word.substr(start, last - start);
        selectorText = word.substr(last + 1);
    }
    char selector[1024] = {};
    std::snprintf(selector, sizeof(selector), "%s", selectorText.c_str());
    const char *function = name == "INFOLIST" ? "vexaCommandInfoList" : name == "H" ? "vexaCommandH" : nullptr;
    if (function && argc > 1)
        lookupAndCall(function, in, argc - 1, argv + 1, selector);
    return 0;
}
