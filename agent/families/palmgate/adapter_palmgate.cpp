// Adapter_PalmgateNS: construction, the port mapping of its PCI function
// (MAC port, SerDes lane, cage, sharing ports, line lanes) and the active
// port option.
#include "adapter_palmgate.h"

#include <array>
#include <iterator>

#include "admin_queue_ctrl_status.h"
#include "command_checks.h"
#include "json_writer.h"
#include "number_word.h"
#include "okl_name_tables.h"
#include "orvu.h"
#include "palmgate_words.h"
#include "phy_builder.h"
#include "zel_firmware_calls.h"

namespace {

constexpr u32 kPalmgatePortNumberBase = 0x1D2400, kPalmgateMuxRegister = 0xB81E0, kMuxBit = 0x4;
constexpr u16 kContextPort = 2, kCageNode = 6, kPhyNode = 0;
constexpr u16 kPalmgateTopologyOutOfRange = 18;
constexpr u16 kPorts = 8;
constexpr int kLaneSpeedCodeFourLanes = 7;

// A MAC port's PCS port, SerDes lane and PCS quad.
struct PortLanes {
    u16 pcsPort, serdes, quad;
};
constexpr PortLanes kPalmgateDirect[] = {{0, 0, 0}, {1, 7, 1}, {2, 1, 0}, {3, 6, 3},
                                 {4, 2, 0}, {5, 5, 5}, {6, 3, 0}, {7, 4, 7}};
constexpr PortLanes kMuxed[] = {{0, 0, 0}, {1, 2, 0}, {4, 1, 0}, {6, 3, 0}};
constexpr PortLanes kNoLanes = {Adapter_PalmgateNS::kNotFound, Adapter_PalmgateNS::kNotFound,
                                Adapter_PalmgateNS::kNotFound};
constexpr u16 kLaneOrder[] = {0, 2, 4, 6, 7, 5, 3, 1};

template <size_t N> PortLanes LanesOf(const PortLanes (&table)[N], u16 macPort)
{
    return macPort < N ? table[macPort] : kNoLanes;
}

bool IsSfp(u16 cage) { return cage == 17 || cage == 18; }
bool IsQsfpOrUnknown(u16 cage) { return cage == 19 || cage == 20 || cage == Adapter_PalmgateNS::kNotFound; }

// Port options: 32-byte descriptor, a 72-byte answer of 6-byte entries.
constexpr u16 kPortOptionsOpcode = 0x06EA, kBufferFlag = 0x1000;
constexpr size_t kOptionsBuffer = 72, kOptionEntry = 6, kMaxOptions = 12;

} // namespace

Adapter_PalmgateNS::Adapter_PalmgateNS(unsigned slot, ZEL_DEVICE *record, unsigned initFlags)
    : CZKTAdapter(slot, record, initFlags)
{
    phyBuilder = new PhyBuilder();
    internalPhy = phyBuilder->createPhy(this, PHY_TYPE_PALMGATE_NS, "JASTRO");
    internalPhyType = PHY_TYPE_PALMGATE_NS;
    addPhy(internalPhy);
    setCurrentPhy("JASTRO");
    linkSpeedNames.assign(std::begin(okl_names::kLinkSpeedNames), std::end(okl_names::kLinkSpeedNames));
    phyTypeNamesLow.assign(std::begin(okl_names::kPhyTypeNames), std::end(okl_names::kPhyTypeNames));
    phyTypeNamesHigh.assign(std::begin(okl_names::kPhyTypeNamesHigh), std::end(okl_names::kPhyTypeNamesHigh));
    phyPort = functionNumber;
    GetPortNumberMappingByPF((int)functionNumber);
    if (phyNodeHandle == 0)
        return;
    const struct {
        u16 part;
        PHY_TYPE type;
        const char *tag;
    } kExternal[] = {{kLdrvPart, PHY_TYPE_LDRV, "LDRV"}, {kQuillonPart, PHY_TYPE_QLLN, "QLLN"}};
    for (const auto &external : kExternal) {
        if (external.part != phyNodePartNumber)
            continue;
        externalPhy = phyBuilder->createExternalPhy(this, external.type, external.tag);
        externalPhyType = external.type;
        addPhy(externalPhy);
    }
    // The LDRV PHY's lane report writes into an object its components do not
    // register themselves.
    if (externalPhyType == PHY_TYPE_LDRV && !selectJsonObj(std::string("LANE-STATUS")))
        addJsonObj(new JSONWriter("LANE-STATUS"));
}

// The adapter owns its PHY objects (CAdapter); only the builder is ours.
Adapter_PalmgateNS::~Adapter_PalmgateNS()
{
    delete phyBuilder;
}

AdminQueueCtrlStatus *Adapter_PalmgateNS::JastroQueue()
{
    Phy *jastro = selectPhy("JASTRO");
    return jastro ? jastro->getAdminQueueObj() : nullptr;
}

AdminQueueCtrlStatus *Adapter_PalmgateNS::CurrentQueue()
{
    Phy *current = getCurrentPhy();
    return current ? current->getAdminQueueObj() : nullptr;
}

u32 Adapter_PalmgateNS::TakeResult(const char *tag, std::string &out, bool clear)
{
    JSONWriter *result = selectJsonObj(std::string(tag));
    if (!result)
        return ZEL_NOT_IMPLEMENTED;
    out = result->GetJsonString();
    if (clear && out != "{\r\n}")
        result->clear();
    return 0;
}

u32 Adapter_PalmgateNS::LineLane(const std::string &text, bool allowAll, u16 &lane) const
{
    if (allowAll && text == "ALL") {
        lane = 0xFFFF;
        return 0;
    }
    if (!PalmgateWords::IsU16Number(text) || CheckedDecimal(text) >= lanesPrimaryPhyLine)
        return 1;
    lane = static_cast<u16>(CheckedDecimal(text));
    return 0;
}

u32 Adapter_PalmgateNS::StatusLaneWords(const std::list<std::string> &words, bool refuseOthers, std::string &side,
                                         u16 &lane)
{
    bool laneGiven = false;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::Store(side)},
                              {"L:",
                               [&](const std::string &text) -> u32 {
                                   laneGiven = true;
                                   return LineLane(text, false, lane);
                               }}},
                             PalmgateWords::Others::kIgnore, [&](const std::string &word) -> u32 {
                                 if (!IsNumber(word))
                                     return refuseOthers ? 1 : 0;
                                 if (!PalmgateWords::IsU16Number(word))
                                     return 1;
                                 lane = static_cast<u16>(CheckedDecimal(word));
                                 laneGiven = true;
                                 return 0;
                             });
    if (const u32 status = read.Read(words))
        return status;
    return laneGiven ? 0 : 1;
}

u32 Adapter_PalmgateNS::QuillonSide(const std::string &side)
{
    if (side != "HOST" && side != "LINE")
        return 1;
    phySide = side == "HOST" ? 1 : 0;
    return 0;
}

u32 Adapter_PalmgateNS::GetPortAsLane(u32)
{
    return ownPortMapping.pmdSerdesNumber;
}

int Adapter_PalmgateNS::GetPortNumberMappingByPF(int f)
{
    portMapping &map = ownPortMapping;
    u32 value = 0;
    map.macPort = ReadMac(kPalmgatePortNumberBase + 4 * (u32)f, &value) == 0 ? (u16)(value & 7) : kNotFound;

    AdminQueueCtrlStatus *queue = JastroQueue();
    u16 handle = 0, part = 0;
    if (queue && queue->GetPortHandleUsingTopologyAQ(kContextPort, kCageNode, handle, part, true, 0) == 0) {
        map.cageNodeHandle = handle;
        map.cageType = part;
    } else {
        map.cageNodeHandle = map.cageType = kNotFound;
    }
    handle = part = 0;
    if (queue && queue->GetPortHandleUsingTopologyAQ(kContextPort, kPhyNode, handle, part, true, 0) == 0) {
        phyNodeHandle = handle;
        phyNodePartNumber = part;
    } else {
        phyNodeHandle = phyNodePartNumber = 0;
    }

    map.sharedCagePorts.clear();
    map.breakout = false;
    if (queue && map.cageType != kNotFound && map.cageNodeHandle != kNotFound) {
        for (u16 p = 0; p < kPorts; p++) {
            u16 other = 0, otherPart = 0;
            const u32 status = queue->GetPortHandleUsingTopologyAQ(kContextPort, kCageNode, other, otherPart, false, p);
            if (status == kPalmgateTopologyOutOfRange)
                break;
            if (status != 0) {
                map.breakout = false;
                continue;
            }
            if (p != map.macPort && other == map.cageNodeHandle) {
                map.sharedCagePorts.push_back(p);
                map.breakout = true;
            }
        }
    }

    map.muxed = ReadMac(kPalmgateMuxRegister, &value) == 0 && (value & kMuxBit) != 0;
    const int maxLaneSpeed = GetActivePortOptionMaxSpeed();
    laneOrder.assign(std::begin(kLaneOrder), std::end(kLaneOrder));
    laneArgument = std::to_string(functionNumber);

    PortLanes lanes = kNoLanes;
    if (IsSfp(map.cageType)) {
        lanesPrimaryPhyLine = 1;
        lanes = LanesOf(kPalmgateDirect, map.macPort);
    } else if (IsQsfpOrUnknown(map.cageType)) {
        const size_t sharing = map.sharedCagePorts.size();
        lanesPrimaryPhyLine = sharing >= 3 ? 1 : sharing >= 1 ? 4 : maxLaneSpeed == kLaneSpeedCodeFourLanes ? 4 : 1;
        lanes = map.muxed ? LanesOf(kMuxed, map.macPort) : LanesOf(kPalmgateDirect, map.macPort);
    } else {
        lanesPrimaryPhyLine = 0;
    }
    map.pcsPort = lanes.pcsPort;
    map.pmdSerdesNumber = lanes.serdes;
    map.pcsQuad = lanes.quad;
    return 0;
}

int Adapter_PalmgateNS::GetActivePortOptionMaxSpeed()
{
    std::array<u8, 32> desc{};
    desc[0] = (u8)kBufferFlag;
    desc[1] = (u8)(kBufferFlag >> 8);
    desc[2] = (u8)kPortOptionsOpcode;
    desc[3] = (u8)(kPortOptionsOpcode >> 8);
    std::array<u8, kOptionsBuffer> options{};
    if (ZelSendAdminQCmd(Handle(), desc.data(), 32, options.data(), kOptionsBuffer, 0) != 0) {
        OrvuPrintText("AQ command GetPortOptions failed.\r\n");
        return 0;
    }
    const size_t count = std::min<size_t>(desc[18] & 0xF, kMaxOptions);
    const size_t active = desc[20] & 0xF;
    // An active option the firmware did not list has no speed to give.
    if (active >= count)
        return 0;
    return options[active * kOptionEntry + 1] & 0xF;
}
