// Adapter management: ADD with its class cascade, DEL, CHANGE, SHOW, BLINK,
// RESET, PHY, LISTPHY and SETPHY.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter_commands.h"
#include "adapter_brenmoor.h"
#include "adapter_drummet.h"
#include "adapter_kestrolm_de.h"
#include "adapter_list.h"
#include "adapter_marlowen.h"
#include "adapter_orvenhal.h"
#include "adapter_oskaland.h"
#include "adapter_palmgate.h"
#include "adapter_quenwick.h"
#include "adapter_thin_copper.h"
#include "adapter_tirhaven.h"
#include "adapter_yardmoss.h"
#include "adapter_selection.h"
#include "command_checks.h"
#include "device_roles.h"
#include "io_controller.h"
#include "traffic_library.h"
#include "vtcl.h"
#include "zel_os.h"
#include "zkt_adapter.h"

namespace {

constexpr u64 kFortyGigabitMac = 0x50001;
constexpr u64 kTirhavenMac = 0x30004;
constexpr u64 kKestrolmMac = 0x30005;
constexpr u64 kOrvenhalMac = 0x30003;
constexpr u64 kMarlowenMac = 0x30006;
constexpr u64 kDrummetMac = 0x50003;
constexpr u64 kYardmossMac = 0x46;
constexpr u64 kStavenorMac = 0x41;

void Send(const char *text)
{
    vexasend(text, PRI_SILENT);
}

template <typename... Args> void SendFormatted(const char *format, Args... args)
{
    char line[512];
    std::snprintf(line, sizeof(line), format, args...);
    Send(line);
}

struct InitWord {
    const char *word;
    size_t letters;
    u32 bits;
};

// In the order the words are tested.
const InitWord kInitWords[] = {
    {"ZERO", 4, 0},           {"EEP", 3, 0x20000000}, {"FLASH", 3, 0x40000000}, {"BUS", 3, 0x08000000},
    {"UNLOAD", 3, 0x10000000}, {"TXRX", 4, 0x80000000}, {"LITE", 4, 0x68000000},
};

bool AdapterInitSucceeded()
{
    vtclVarEntry *entry = interp ? vtclGetVar2(interp, "ADAPTERINIT", 1) : nullptr;
    const std::string *value = entry ? vtclVarValue(interp, entry) : nullptr;
    return value && std::strtol(value->c_str(), nullptr, 10) == 1;
}

// A 40-gigabit function of the copper family: its PHY identifier is the
// family's external PHY, or its device ID is one of the family's.
bool CopperFamily(u64 macType, u32 phyId, const ZEL_DEVICE *record)
{
    return macType == kFortyGigabitMac &&
           (IsPhyRole(phyId, PhyRole::CopperFamilyExternalPhy) ||
            (record && IsDeviceRole(record->DeviceId, DeviceRole::CopperFamilyController)));
}

// Builds an adapter of the family class of the MAC type (the common class
// for a family without one) and tells whether it opened.
CZKTAdapter *Construct(u32 slot, ZEL_DEVICE *record, u32 flags, bool *opened, u64 macType = 0, u32 phyId = 0)
{
    SetAdapterInitVariable("0");
    CZKTAdapter *adapter = CopperFamily(macType, phyId, record) ? new Adapter_Quenwick(slot, record, flags)
                           : macType == kFortyGigabitMac ? new Adapter_Brenmoor(slot, record, flags)
                           : macType == kTirhavenMac   ? new Adapter_Tirhaven(slot, record, flags)
                           : macType == kKestrolmMac   ? new Adapter_KestrolmDE(slot, record, flags)
                           : macType == kOrvenhalMac   ? new Adapter_Orvenhal(slot, record, flags)
                           : macType == kMarlowenMac   ? new Adapter_Marlowen(slot, record, flags)
                           : macType == kDrummetMac    ? new Adapter_Drummet(slot, record, flags)
                           : macType == kYardmossMac   ? new Adapter_Yardmoss(slot, record, flags)
                           : macType == kStavenorMac || IsPhyRole(phyId, PhyRole::StavenorPhy)
                               ? new Adapter_Stavenor(slot, record, flags)
                           : IsPhyRole(phyId, PhyRole::CalderwynPhy) ? new Adapter_Calderwyn(slot, record, flags)
                           : IsPhyRole(phyId, PhyRole::HesrakPhy)    ? new Adapter_Hesrak(slot, record, flags)
                                                       : new CZKTAdapter(slot, record, flags);
    *opened = AdapterInitSucceeded();
    return adapter;
}

// The 100-gigabit family's own adapter.
CZKTAdapter *ConstructOskaland(u32 slot, ZEL_DEVICE *record, u32 flags, bool *opened)
{
    SetAdapterInitVariable("0");
    auto *adapter = new Adapter_Oskaland(slot, record, flags);
    *opened = AdapterInitSucceeded();
    return adapter;
}

// The system-on-chip family's own adapter.
CZKTAdapter *ConstructPalmgate(u32 slot, ZEL_DEVICE *record, u32 flags, bool *opened)
{
    SetAdapterInitVariable("0");
    auto *adapter = new Adapter_PalmgateNS(slot, record, flags);
    *opened = AdapterInitSucceeded();
    return adapter;
}

// The class by the probe's PHY identifier: the MAC type of the family whose
// PHY it is (the second PCIe-LTSSM family's), else the probe's own. The
// other family classes of the table are built later; until then the common
// adapter serves them.
u64 ChooseByPhy(u32 phyId, u64 macType)
{
    if (IsPhyRole(phyId, PhyRole::TirhavenPhy))
        return kTirhavenMac;
    if (IsPhyRole(phyId, PhyRole::KestrolmDEPhy))
        return kKestrolmMac;
    if (IsPhyRole(phyId, PhyRole::OrvenhalPhy))
        return kOrvenhalMac;
    const PhyRole familyPhys[] = {PhyRole::FortyGigFamilyPhy, PhyRole::ChipsetFamilyPhy, PhyRole::CalderwynPhy,
                                  PhyRole::HesrakPhy,         PhyRole::StavenorPhy,      PhyRole::OrvenhalPhy,
                                  PhyRole::TirhavenPhy,       PhyRole::KestrolmDEPhy};
    for (PhyRole role : familyPhys) {
        if (IsPhyRole(phyId, role))
            return macType;
    }
    Send("Warning: Failed to identify PHY. Initializing generic adapter.\r\n");
    return macType;
}

const char *TxRxStateWord(u32 state)
{
    switch (state) {
    case 1: return "Stopped";
    case 3: return "Sending";
    case 4: return "Receiving";
    case 5: return "Sending/Receiving";
    default: return "Not Initialized";
    }
}

const char *SpeedClass(CAdapter *adapter)
{
    auto *common = dynamic_cast<CZKTAdapter *>(adapter);
    const u64 family = common ? common->deviceFamily : 0xFFFFFFFFu;
    switch (family) {
    case 0: return "(1G)";
    case 1: return "(10/100)";
    case 2:
    case 3: return (adapter->macType == 0x30001 || adapter->macType == 0x30002) && adapter->phyId == 0 ? "(10GHSS)" : "(10G)";
    default: return "(Unknown)";
    }
}

// The slot of DEL, CHANGE and SHOW: the selector's (or the active
// adapter's), or the one parameter.
u32 SlotOf(int argc, char **argv, void *selector)
{
    u32 slot = GetAdapterHandle(selector);
    if (argc == 2)
        slot = LenientDecimal(argv[1]);
    return slot;
}

void SendSetting(const char *label, const std::string &value)
{
    SendFormatted("%-18s%s\r\n", label, value.c_str());
}

std::string Choice(u32 value, std::initializer_list<std::pair<u32, const char *>> names)
{
    for (const auto &name : names) {
        if (name.first == value)
            return name.second;
    }
    return "NA";
}

std::string Counter(u64 value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%llx(h) %lld(d)", static_cast<unsigned long long>(value),
                  static_cast<long long>(value));
    return text;
}

void SendAddress(const u8 *bytes)
{
    for (int i = 0; i < 6; i++)
        SendFormatted("%02X", bytes[i]);
}

void ShowDetail(CAdapter *adapter)
{
    auto *common = dynamic_cast<CZKTAdapter *>(adapter);
    if (common) {
        common->getDuplex();
        common->getSpeed();
    }
    const IEEE_ADAPTER_SETTINGS &settings = adapter->ieeeSettings;
    SendFormatted("Current Handle: %d\r\n", adapterList->activeNode ? adapterList->activeNode->slot : 0);
    SendFormatted("Description: %s %s\r\n", adapter->brandingString, TxRxStateWord(settings.TxRxState));
    // The station address as the adapter reads it now: ADD read it on its
    // probe object only, so the kept adapter would show zeros. A failed read
    // ends its line with the error, and the destination starts a line.
    if (SendStationAddress(adapter))
        Send(" ");
    Send("Destination Address: ");
    SendAddress(adapter->destAddress);
    Send("\r\n");
    Send("Current Settings\r\n");
    SendSetting("Speed:", std::to_string(common ? common->currentSpeed : 0));
    SendSetting("Mode:", Choice(common ? common->duplexMode : 2, {{0, "Half Duplex"}, {1, "Full Duplex"}}));
    SendSetting("Packet Size:", std::to_string(settings.PacketSize) + " +4CRC");
    SendSetting("Packets to Send:", std::to_string(settings.PacketsCount));
    SendSetting("AutoNegotiate:", Choice(settings.Ane, {{1, "OFF"}, {2, "ON"}, {0, "SKIP"}}));
    SendSetting("ForceLink:", Choice(settings.ForceLink, {{1, "ON"}, {2, "OFF"}, {0, "SKIP"}}));
    SendSetting("Scrambler:", Choice(settings.DisableScrambler, {{1, "OFF"}, {2, "ON"}, {0, "SKIP"}}));
    SendSetting("4b-5b encoding:", Choice(settings.Disable4B5B, {{1, "OFF"}, {2, "ON"}, {0, "SKIP"}}));
    SendSetting("Force 34 pattern:", Choice(settings.Force34, {{1, "ON"}, {2, "OFF"}, {0, "SKIP"}}));
    SendSetting("MDI Mode:", Choice(settings.MdiType, {{1, "MDIX"}, {2, "AUTO"}, {3, "MDI"}}));
    SendSetting("SmartSpeed:", Choice(settings.SmartSpeed, {{1, "OFF"}, {2, "ON"}, {0, "SKIP"}}));
    SendSetting("Master/Slave:",
                Choice(settings.MasterSlave, {{0, "SKIP"}, {1, "MASTER"}, {2, "SLAVE"}, {3, "MULTI"}, {4, "SINGLE"}}));
    SendSetting("TX Counter:", Counter(common ? common->txCount : 0));
    SendSetting("TX Retries:", Counter(common ? common->txRetries : 0));
    SendSetting("RX Counter:", Counter(common ? common->rxCount : 0));
    static const char *const kPatterns[] = {"SEQUENTIAL", "RANDOM", nullptr, "USER", "00", "FF", "AA", "5A",
                                            "ACE53", "PACKETSIZE", "0_8_80", "55", "K28.7", "K28.5", "BROADCAST WUP"};
    if (settings.PacketData < std::size(kPatterns) && kPatterns[settings.PacketData])
        SendSetting("Pattern:", std::string(kPatterns[settings.PacketData]) + " Pattern");
    SendSetting("State:", TxRxStateWord(settings.TxRxState));
}

} // namespace

bool SendStationAddress(CAdapter *adapter)
{
    const u32 status = adapter->getMacAddress();
    Send("Ethernet Address: ");
    if (ShowStatusErr(status))
        return false;
    SendAddress(adapter->macAddress);
    return true;
}

void PrintAdapterIdentity(CAdapter *adapter)
{
    SendFormatted("PhyID: 0x%08X\r\n", adapter->phyId);
    SendFormatted("MacType: 0x%08X\r\n", static_cast<u32>(adapter->macType));
    if (SendStationAddress(adapter))
        Send("\r\n");
}

int vexaCommandAdd(vtclInterp *in, int argc, char **argv, void *selector)
{
    if (FoundMinArgcError(argv, argc + 1) || !adapterList)
        return 0;
    bool haveSlot = selector != nullptr;
    u32 slot = haveSlot ? GetAdapterHandle(selector) : 0;
    u32 flags = 0;
    bool initWord = false;
    for (int i = 1; i < argc; i++) {
        const InitWord *match = nullptr;
        for (const InitWord &word : kInitWords) {
            if (std::strlen(argv[i]) >= word.letters && HasPrefix(argv[i], std::string(word.word, word.letters).c_str())) {
                match = &word;
                break;
            }
        }
        if (match) {
            flags |= match->bits;
            initWord = true;
        } else if (!haveSlot && argv[i][0] >= '0' && argv[i][0] <= '9') {
            slot = LenientDecimal(argv[i]);
            haveSlot = true;
        } else {
            Send((std::string("Warning!! Parameter ") + argv[i] + " not recognized\r\n").c_str());
        }
    }
    if (!initWord)
        flags = CZKTAdapter::kInitDefault;
    if (!haveSlot) {
        PrintCommandError("Error: Adapter not specified.\r\n");
        return 0;
    }
    if (!IsHandleInDeviceList(slot)) {
        PrintCommandError("Error: Adapter is not in Device List.\r\n");
        return 0;
    }
    if (adapterList->FindAdapter(slot)) {
        SendFormatted("Warning: Adapter %d is already initialized.\r\n", slot);
        return 0;
    }
    ZEL_DEVICE *record = adapterList->GetDevice(slot);
    const u32 deviceId = record ? record->DeviceId : 0;
    bool opened = false;

    // Families recognised by device ID: the 100-gigabit family and the
    // system-on-chip family that shares its admin queue, each with its class.
    const bool hundredGig = IsDeviceRole(deviceId, DeviceRole::HundredGigController);
    if (record && (hundredGig || IsDeviceRole(deviceId, DeviceRole::SocAdminQueueController))) {
        CZKTAdapter *adapter = hundredGig ? ConstructOskaland(slot, record, flags, &opened)
                                          : ConstructPalmgate(slot, record, flags, &opened);
        if (!opened) {
            Send(hundredGig ? "ERROR: OKL adapter failed to initialize.\r\n" : "ERROR: PQG adapter failed to initialize.\r\n");
            delete adapter;
            return 0;
        }
        PrintAdapterIdentity(adapter);
        if (hundredGig)
            Send("Oskaland identified using Device ID.\r\n");
        adapterList->AddAdapter(adapter);
        return 0;
    }

    if (record && adapterList->IsPCIAdapter(slot)) {
        CZKTAdapter *probe = Construct(slot, record, flags, &opened);
        if (!opened) {
            Send("ERROR: CZKTAdapter failed to initilize.\r\n");
            delete probe;
            return 0;
        }
        PrintAdapterIdentity(probe);
        const u64 macType = probe->macType;
        const u32 phyId = probe->phyId;
        // Closing the node releases the handle once; the destructor then
        // finds nothing left to release.
        DorvReleaseAdapter(&probe->adapterNode);
        delete probe;
        ZelDelayMilliseconds(1000);
        Send("1s sleep as part of init.\r\n");

        bool phyDeviceOne = false;
        u64 familyMac = macType;
        switch (macType) {
        case 0x41: case 0x43: case 0x45: case 0x46: case 0x30002: case 0x30003: case 0x30004: case 0x30005:
        case 0x30006: case 0x50001: case 0x50003:
            break;
        case 0x30001:
            phyDeviceOne = true;
            break;
        case 0x70001:
            Send("Warning: MarrowFen MAC identified. No adapter class created.\r\n");
            familyMac = ChooseByPhy(phyId, macType);
            break;
        case 0x70002:
            ZelDelayMilliseconds(1000);
            break;
        default:
            Send("Warning: Failed to identify MAC. Attempting to identify PHY.\r\n");
            familyMac = ChooseByPhy(phyId, macType);
            break;
        }
        CZKTAdapter *adapter = Construct(slot, record, flags, &opened, familyMac, phyId);
        if (!opened) {
            Send("ERROR: ADD ADAPTER FAILED. NO ADAPTER INITIALIZED.\r\n");
            delete adapter;
            return 0;
        }
        if (phyDeviceOne)
            adapter->phyDevice = 1;
        adapterList->AddAdapter(adapter);
        return 0;
    }

    // A listed slot that is no PCI function, switch or switch port: a board
    // on a USB-JTAG cable.
    if (!adapterList->IsPCIAdapter(slot) && !adapterList->IsSwitch(slot) && !adapterList->IsSwitchPort(slot)) {
        adapterList->AddJTAGAdapter(slot);
        return 0;
    }
    if (adapterList->IsSwitch(slot) || adapterList->IsSwitchPort(slot)) {
        if (slot == 0) {
            Send("ERROR: ADD command failed. This is a switch device located at slot 0. Slot 0 is invalid.\r\n");
        } else {
            Send("ERROR: ADD command failed. Cannot add switch or switch port.\r\n");
            vtclSetResult(in, "0");
        }
    }
    return 0;
}

int vexaCommandDel(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 slot = SlotOf(argc, argv, selector);
    ActiveAdapterNode *node = adapterList ? adapterList->FindAdapter(slot) : nullptr;
    if (!node) {
        Send("Error: No valid adapter in the list!\r\n");
        return 0;
    }
    node->adapter->KillTxThread();
    node->adapter->txThreadRunning = false;
    adapterList->RemoveAdapter(slot);
    return 0;
}

int vexaCommandChange(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 slot = SlotOf(argc, argv, selector);
    if (slot != kAllOnesHandle && adapterList && adapterList->openCount > 0) {
        adapterList->SetActiveAdapter(slot);
        SendFormatted("Current Handle: %d\r\n", adapterList->activeNode ? adapterList->activeNode->slot : 0);
    } else {
        Send("Error: Adapter Handle not found. Please use SHOW to check the adapter list.\r\n");
    }
    return 0;
}

int vexaCommandShow(vtclInterp *in, int argc, char **argv, void *selector)
{
    const u32 slot = SlotOf(argc, argv, selector);
    if (!IsHandleInDeviceList(slot)) {
        PrintCommandError("Error: Adapter is not in Device List.\r\n");
        return 0;
    }
    ActiveAdapterNode *node = adapterList->FindAdapter(slot);
    if (!node) {
        PrintCommandError("Error: No Adapter Initialized. Please use the ADD command!\r\n");
        return 0;
    }
    if (!selector && argc == 1) {
        const u32 active = adapterList->activeNode ? adapterList->activeNode->slot : 0;
        SendFormatted("Current Handle: %d\r\n", active);
        vtclSetGlobalIntVar(in, "CURRENTHANDLE", static_cast<int>(active));
        for (ActiveAdapterNode *each = adapterList->openList; each; each = each->next) {
            CAdapter *adapter = each->adapter;
            SendFormatted("Node:Slot %d; Adapter: %s %s; State: %s", each->slot, adapter->brandingString,
                          SpeedClass(adapter), TxRxStateWord(adapter->ieeeSettings.TxRxState));
            Send("\r\n");
            vtclSetVar2(in, "BRANDINGSTRING", adapter->brandingString, 1);
        }
        return 0;
    }
    ShowDetail(node->adapter);
    return 0;
}

int vexaCommandBlink(vtclInterp *, int, char **, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    if (handle == kAllOnesHandle) {
        Send("Error: No valid adapter in the list!\r\n");
        return 0;
    }
    // A blink the adapter refused is said so, as a write command says its failure.
    if (ActiveAdapterNode *node = GetAdapterNode(handle))
        ShowStatusErr(node->adapter->BlinkLED());
    return 0;
}

int vexaCommandReset(vtclInterp *, int, char **, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    if (handle == 0) {
        Send("Error: No valid adapter in the list!\r\n");
        return 0;
    }
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (!node) {
        Send("Adapter Reset Failed.\r\n");
        return 0;
    }
    CAdapter *adapter = node->adapter;
    // A running transmit worker is stopped and waited for before the reset,
    // and the PHY leaves any IEEE test mode it was put in (its status is not
    // looked at: a family without test modes answers "not implemented").
    adapter->KillTxThread();
    adapter->setTxRxState(static_cast<_IEEE_TXRX_STATE>(1));
    Traffic().ieeeStopTest(&adapter->adapterNode);
    const STATUS_CODE status = ZelResetAdapter(adapter->adapterNode.AdapterHandle);
    adapter->txThreadRunning = false;
    Send(status == ZEL_SUCCESS ? "Adapter Reset Successfully.\r\n" : "Adapter Reset Failed.\r\n");
    return 0;
}

int vexaCommandPhy(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    if (handle == 0) {
        Send("Error: No valid adapter in the list!\r\n");
        return 0;
    }
    ActiveAdapterNode *node = GetAdapterNode(handle);
    auto *adapter = node ? dynamic_cast<CZKTAdapter *>(node->adapter) : nullptr;
    if (!adapter)
        return 0;
    for (int i = 1; i < argc; i++) {
        if (HasPrefix(argv[i], "D:"))
            adapter->setPhyDevice(LenientHex(argv[i] + 2));
        else
            adapter->setPhyAddress(LenientHex(argv[i]) & 0xFF);
    }
    SendFormatted("Phy settings for device handle: %d\r\n", adapter->slotNumber);
    SendFormatted("Logical PHY: %d\r\n", adapter->phyAddress);
    SendFormatted("PHY Device Block: %X\r\n", adapter->phyDevice);
    return 0;
}

int vexaCommandListPhy(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return 0;
    node->adapter->showPhyList();
    return 0;
}

int vexaCommandSetPhy(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return 0;
    if (argc == 2)
        node->adapter->setCurrentPhy(std::string(argv[1]));
    return 0;
}
