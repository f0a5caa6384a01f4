// Adapter_Oskaland: construction, start-up, port mapping and the access
// primitives.
#include "adapter_oskaland.h"
#include "okl_name_tables.h"

#include "admin_queue_ctrl_status_okl.h"
#include "phy_builder.h"
#include "orvu.h"
#include "okl_config.h"
#include "phy_ctrl_status.h"
#include "register_explorer.h"
#include "sideband_message.h"
#include "zel_adapter.h"
#include "zel_firmware_calls.h"

namespace {

constexpr u32 kPortNumberBase = 0x1D2400, kMuxRegister = 0xB81E0, kDebugModeRegister = 0x75750,
              kNvmSecurityRegister = 0xB6138, kLcbControl = 0x9E944, kLcbData = 0x9E940;
constexpr u32 kLcbBusy = 0x80000000, kLcbWindowLow = 0x7E00000, kLcbWindowHigh = 0x7F00000;
constexpr u32 kLcbLastLowAddress = 0x2AFF;
constexpr int kLcbAttempts = 5;
constexpr u16 kNotFound = portMapping::kNotFound;
constexpr u16 kTopologyOutOfRange = 18;
constexpr u8 kEthernetSerdes = 0x02, kPcieSerdes = 0x07;

using okl_names::kLinkSpeedNames;
using okl_names::kPhyTypeNames;
using okl_names::kPhyTypeNamesHigh;

// The eight-SerDes variant's rows by MAC port: quad, PCS port, SerDes
// (muxed and not).
struct PortRow {
    u16 quad, pcsPort, serdes, serdesMuxed;
};
const PortRow kPortRows[] = {{0, 0, 0, 0}, {1, 0, 4, 2}, {0, 1, 1, 1}, {1, 1, 5, 3},
                             {0, 2, 2, 2}, {1, 2, 6, 6}, {0, 3, 3, 3}, {1, 3, 7, 7}};

// Fixed layouts by port count: (MAC port, quad × 10 + PCS port, SerDes).
struct FixedRow {
    u16 macPort, pcsField, serdes;
};

template <size_t N> void Fill(std::vector<std::string> &names, const char *const (&table)[N])
{
    names.assign(std::begin(table), std::end(table));
}

bool IsSfpCage(u16 type) { return type == 17 || type == 18; }

u32 StatusBit(CAdapter &adapter, u32 reg, std::string &text)
{
    u32 value = 0;
    if (adapter.ReadMac(reg, &value) != 0)
        return 1;
    text = value & 1 ? "Enabled" : "Disabled";
    return 0;
}

} // namespace

Adapter_Oskaland::Adapter_Oskaland(unsigned slot, ZEL_DEVICE *record, unsigned initFlags)
    : CZKTAdapter(slot, record, initFlags)
{
    phy = PhyBuilder().createPhy(this, PHY_TYPE_OKL, "OKL");
    internalPhyType = 12;
    addPhy(phy);
    setCurrentPhy("OKL");
    externalPhyType = 0;
    init();
}

// A capture still running is stopped first: its thread uses this adapter.
Adapter_Oskaland::~Adapter_Oskaland()
{
    if (fwEventThread)
        StopFwEventThread();
}

AdminQueueCtrlStatusOKL *Adapter_Oskaland::AdminQueue()
{
    Phy *current = getCurrentPhy();
    return current ? dynamic_cast<AdminQueueCtrlStatusOKL *>(current->getAdminQueueObj()) : nullptr;
}

void Adapter_Oskaland::init()
{
    Phy *current = getCurrentPhy();
    // The SerDes control and status component comes with its own issue;
    // without it there is no library to start.
    if (PhyCtrlStatus *serdes = current ? current->getPhyCtrlStatusObj() : nullptr) {
        if (serdes->initSDAL() != 0)
            OrvuPrintText("Warning: Failed to init PHY API.\r\n");
    }
    Fill(linkSpeedNames, kLinkSpeedNames);
    Fill(phyTypeNamesLow, kPhyTypeNames);
    Fill(phyTypeNamesHigh, kPhyTypeNamesHigh);
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue || queue->AQEnableLinkManagement(true, false) != 0)
        OrvuPrintText("Warning: Failed to enable link management.\r\n");
    GetPortNumberMappingByPF((int)functionNumber);
}

u32 Adapter_Oskaland::GetPortNumberMappingByPF(int pf)
{
    portMapping &map = ownPortMapping;
    u32 value = 0;
    map.macPort = ReadMac(kPortNumberBase + 4 * (u32)pf, &value) == 0 ? (u16)(value & 7) : kNotFound;

    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    u16 handle = 0, part = 0;
    map.breakout = false;
    map.sharedCagePorts.clear();
    if (!queue || queue->GetPortHandleUsingTopologyAQ(2, 6, handle, part, true, 0) != 0) {
        map.cageType = map.cageNodeHandle = kNotFound;
    } else {
        map.cageNodeHandle = handle;
        map.cageType = part;
        if (handle != kNotFound && part != kNotFound) {
            for (u16 j = 0; j < 8; j++) {
                u16 otherHandle = 0, otherPart = 0;
                const u32 status = queue->GetPortHandleUsingTopologyAQ(2, 6, otherHandle, otherPart, false, j);
                if (status == kTopologyOutOfRange)
                    break;
                // A later port that cannot be asked leaves what earlier ports showed.
                if (status != 0 || otherHandle != map.cageNodeHandle || j == map.macPort)
                    continue;
                map.sharedCagePorts.push_back(j);
                map.breakout = true;
            }
        }
    }

    map.muxed = ReadMac(kMuxRegister, &value) == 0 && (value & 0x4);
    auto none = [&] { map.pcsQuad = map.pcsPort = map.pmdSerdesNumber = kNotFound; };
    if (deviceId <= okl_config::kEightSerdesLastDeviceId) {
        map.serdesAddresses = {8, 7, 6, 5, 4, 3, 2, 1};
        map.sensorAddress = 9;
        const bool sfp = IsSfpCage(map.cageType);
        const bool qsfp = map.cageType == 19 || map.cageType == 20 || map.cageType == kNotFound;
        lanesPrimaryPhyLine = sfp ? 1 : qsfp ? 4 : 0;
        if ((sfp && map.macPort < 4) || (qsfp && map.macPort < 8)) {
            const PortRow &row = kPortRows[map.macPort];
            map.pcsQuad = row.quad;
            map.pcsPort = row.pcsPort;
            map.pmdSerdesNumber = map.muxed ? row.serdesMuxed : row.serdes;
        } else {
            none();
        }
    } else {
        map.serdesAddresses = {2, 1};
        map.sensorAddress = 3;
        lanesPrimaryPhyLine = 1;
        if (map.macPort < 2) {
            map.pcsQuad = map.macPort;
            map.pcsPort = 0;
            map.pmdSerdesNumber = map.macPort;
        } else {
            none();
        }
    }
    return 0;
}

u32 Adapter_Oskaland::GetPortNumberMapping(i32 portCount, bool muxed)
{
    static const FixedRow kTwo[] = {{0, 0, 0}, {1, 10, 4}};
    static const FixedRow kTwoMuxed[] = {{0, 0, 0}, {1, 10, 2}};
    static const FixedRow kFourMuxed[] = {{0, 0, 0}, {2, 1, 1}, {1, 10, 2}, {3, 11, 3}};
    static const FixedRow kEight[] = {{0, 0, 0}, {1, 10, 4}, {2, 1, 1},  {3, 11, 5},
                                      {4, 2, 2}, {5, 12, 6}, {6, 3, 3}, {7, 13, 7}};
    lanesPrimaryPhyHost = 0;
    const FixedRow *rows = nullptr;
    size_t count = 0;
    u32 lanes = 1;
    if (portCount == 2) {
        rows = muxed ? kTwoMuxed : kTwo;
        count = 2;
        lanes = muxed ? 1 : 4;
    } else if (portCount == 4) {
        if (!muxed)
            return 1;
        rows = kFourMuxed;
        count = 4;
    } else if (portCount == 8) {
        rows = kEight;
        count = 8;
    } else {
        return 0;
    }
    portMappings.clear();
    for (size_t i = 0; i < count; i++) {
        portMapping record;
        record.macPort = rows[i].macPort;
        record.pcsPort = rows[i].pcsField;
        record.pmdSerdesNumber = rows[i].serdes;
        portMappings.push_back(record);
    }
    lanesPrimaryPhyLine = lanes;
    return 0;
}

u32 Adapter_Oskaland::ReadMac(u32 reg, u32 *value)
{
    return ZelReadMacRegister32(Handle(), reg, value);
}

u32 Adapter_Oskaland::WriteMac(u32 reg, u32 value)
{
    return ZelWriteMacRegister32(Handle(), reg, value);
}

u32 Adapter_Oskaland::ReadI2C(u8 offset, u8 deviceAddress, u8 *value)
{
    Phy *current = getCurrentPhy();
    RegisterExplorer *explorer = current ? current->getRegisterExplorer() : nullptr;
    if (!explorer || !value)
        return explorer ? ZEL_INVALID_PARAMETER : ZEL_NOT_IMPLEMENTED;
    return explorer->ReadI2CByte(offset, deviceAddress, *value);
}

u32 Adapter_Oskaland::WriteI2C(u8 offset, u8 deviceAddress, u8 value)
{
    Phy *current = getCurrentPhy();
    RegisterExplorer *explorer = current ? current->getRegisterExplorer() : nullptr;
    return explorer ? explorer->WriteI2CByte(offset, deviceAddress, value) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::GetDebugMode(std::string &text) { return StatusBit(*this, kDebugModeRegister, text); }

u32 Adapter_Oskaland::GetNvmSecurityStatus(std::string &text) { return StatusBit(*this, kNvmSecurityRegister, text); }

void *Adapter_Oskaland::GetRegObj() { return regObj; }

bool Adapter_Oskaland::IsSimulation() { return simulation; }

u32 Adapter_Oskaland::ExecutePCIeLCB(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode)
{
    return ExecutePCIeLCB(address, data, mode, static_cast<E_REGISTER_SPACE_PCIE_LCB>(2));
}

u32 Adapter_Oskaland::ExecutePCIeLCB(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode,
                                     E_REGISTER_SPACE_PCIE_LCB space)
{
    u32 window = kLcbWindowLow;
    if (space == 1 || (space == 2 && address > kLcbLastLowAddress))
        window = kLcbWindowHigh;
    // Five busy reads end with a time-out: a status of 0 would say the
    // register was reached.
    u32 status = ZEL_TIMEOUT_ERROR;
    for (int attempt = 0; attempt < kLcbAttempts; attempt++) {
        u32 control = 0;
        status = ReadMac(kLcbControl, &control);
        if (status != 0)
            continue;
        if (control & kLcbBusy) {
            status = ZEL_TIMEOUT_ERROR;
            continue;
        }
        status = WriteMac(kLcbControl, address | window);
        if (status != 0)
            continue;
        return mode == PCIE_LCB_READ ? ReadMac(kLcbData, &data) : WriteMac(kLcbData, data);
    }
    return status;
}

u32 Adapter_Oskaland::Sideband(u8 destination, bool write, u32 busAddress, u32 reg, u32 *value)
{
    return SendSidebandMessage(Handle(), destination, write, busAddress << 20 | reg << 2, value);
}

u32 Adapter_Oskaland::ReadEthW32(u32 busAddress, u32 reg, u32 *value)
{
    return Sideband(kEthernetSerdes, false, busAddress, reg, value);
}

u32 Adapter_Oskaland::WriteEthW32(u32 busAddress, u32 reg, u32 value)
{
    return Sideband(kEthernetSerdes, true, busAddress, reg, &value);
}

u32 Adapter_Oskaland::ReadPCIeSBus(u32 busAddress, u32 reg, u32 *value)
{
    return Sideband(kPcieSerdes, false, busAddress, reg, value);
}

u32 Adapter_Oskaland::WritePCIeSBus(u32 busAddress, u32 reg, u32 value)
{
    return Sideband(kPcieSerdes, true, busAddress, reg, &value);
}
