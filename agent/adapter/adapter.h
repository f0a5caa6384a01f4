// CAdapter: the agent's interface to one opened adapter. A virtual destructor
// and the 399 operations of adapter_operations.h in their fixed slot order,
// most answering "not implemented" (0xC86A0003) until a derived class
// overrides them; the state every family shares; the PHY, MAC and JSON object
// lists; configuration-space access to the upstream bridge.
#ifndef AGENT_ADAPTER_ADAPTER_H
#define AGENT_ADAPTER_ADAPTER_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adapter_operations.h"
#include "adapter_types.h"
#include "dorv.h"
#include "zel_status.h"

class CAdapter {
public:
    CAdapter();
    CAdapter(const CAdapter &) = delete;
    CAdapter &operator=(const CAdapter &) = delete;
    virtual ~CAdapter();

    // The defaults take their parameters without using them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define CADAPTER_DECLARE_OP(name, params)                                                                              \
    virtual u32 name params { return ZEL_NOT_IMPLEMENTED; }
#define CADAPTER_DECLARE_OPX(result, name, params) virtual result name params;
    CADAPTER_OPERATIONS(CADAPTER_DECLARE_OP, CADAPTER_DECLARE_OPX)
#undef CADAPTER_DECLARE_OP
#undef CADAPTER_DECLARE_OPX
#pragma GCC diagnostic pop

    // AQ_API_MDIO_Read with the status of the read beside the value; this
    // default cannot tell a failure and answers 0.
    virtual u32 AQ_API_MDIO_ReadStatus(u32 port, u32 mmd, u32 reg, u16 *value)
    {
        *value = AQ_API_MDIO_Read(port, mmd, reg);
        return 0;
    }
    // AQ_API_MDIO_Write with the status of the write; this default cannot
    // tell a failure and answers 0.
    virtual u32 AQ_API_MDIO_WriteStatus(u32 port, u32 mmd, u32 reg, u16 value)
    {
        AQ_API_MDIO_Write(port, mmd, reg, value);
        return 0;
    }

    // Packet and IEEE-test settings: one field of ieeeSettings each; 0.
    u32 getPacketSize(u32 *size);
    u32 setPacketSize(u32 size);  // 0 draws a size from 64 to 1581
    u32 getPacketsCount(u32 *count);
    u32 setPacketsCount(u32 count);
    u32 getPacketHeader(_DORV_PACKET_HEADER *kind);
    u32 setPacketHeader(_DORV_PACKET_HEADER kind);
    u32 getPacketData(_DORV_PACKET_DATA *kind);
    u32 setPacketData(_DORV_PACKET_DATA kind);
    u32 getPatternSize(u16 *size);
    u32 setPatternSize(u16 size);
    u32 getPattern(u8 *buffer);
    u32 getTxRxState(_IEEE_TXRX_STATE *state);
    u32 setTxRxState(_IEEE_TXRX_STATE state);
    u32 getTestMode(_DORV_IEEE_CONFORMANCE_TEST_SETTING *mode);
    u32 setTestMode(_DORV_IEEE_CONFORMANCE_TEST_SETTING mode);
    u32 getFifoPattern(u32 *first, u32 *second);
    u32 setFifoPattern(u32 first, u32 second);

    // Admin-queue stubs.
    u32 ResetAdapter();
    u32 showAdminQ();
    u32 initAdminQ(u32 entries);
    u32 AdminQCommand(char *command);
    u32 AQDevID();
    u32 AQDebugMode(u8 mode);
    u32 AQReadReg(u32 address);
    u32 AQWriteReg(u32 address, u64 value);
    u32 AQDmpPhy(u32 address, u32 count);
    u32 AQModInternal(u8 a, u16 b, u16 c);
    u32 AQGetLinkStatus(CFunctionInfo *record);
    void AQPhyAbility(CFunctionInfo *record);

    // PHY list and selection.
    u32 addPhy(Phy *phy);
    Phy *selectPhy(unsigned index);
    Phy *selectPhy(const std::string &tag);
    u32 setCurrentPhy(unsigned index);
    u32 setCurrentPhy(const std::string &tag);
    Phy *getCurrentPhy();
    u32 getCurrentPhyType();
    std::string determineInternalExternalPhyByTag(const std::string &tag);
    u32 showPhyList();
    u32 GetExternalPhyType(std::string &name);
    // The external part's identity (adapter_external_phy.cpp).
    u32 GetExternalPhySummary(JSONWriter &out);
    u32 GetExternalPhyFWRevision(std::string &text);
    u32 GetExternalPhyNVMRevision(std::string &text);
    u32 GetPhyTemperature(std::string &text);
    u32 getSystemType();
    u32 SetMaxLanes();
    u32 GetPhyLaneCount();
    // HSS selection.
    u32 setHSSPhyType(CurrentHssPhyDef kind);
    // The adapter keeps the HSS object for as long as it exists; returns it.
    HSS_Base *KeepHss(HSS_Base *hss);
    CurrentHssPhyDef getcurrentHSSPhyType();
    // MAC list.
    u32 addMac(Mac *mac);
    Mac *selectMac(unsigned index);
    Mac *selectMac(const std::string &tag);
    u32 showMacList();
    // JSON object list.
    u32 addJsonObj(JSONWriter *writer);
    JSONWriter *selectJsonObj(unsigned index);
    JSONWriter *selectJsonObj(const std::string &tag);
    u32 getIndexOfSelectJsonObj(JSONWriter *writer);
    u32 deleteJSonObjectListByIndex(unsigned index);
    u32 deleteByObjectReference(JSONWriter *writer);
    u32 deleteByKey(const std::string &tag);
    u32 showJsonObjList();
    std::vector<JSONWriter *> getJsonObjectList();
    // Test matrix (the adapter owns it).
    u32 AddMatrix(HAL_Matrix *matrix);

    // Upstream bridge and configuration space (dword indices).
    u32 ReadPCIeConfigSpaceParent(u32 capId, u32 offset, u32 &value);
    u32 WritePCIeConfigSpaceParent(u32 capId, u32 offset, u32 value);
    u32 GetPCIeParentBDF(std::string &text);
    u32 AccessPCIeConfigSpace(const std::string &capName, u32 first, u32 last, std::string &io, bool write,
                              bool downstream);

    // The PHY type number of a tag.
    static u32 PhyTypeOfTag(const std::string &tag);

    // Shared state, in declaration order.
    IEEE_ADAPTER_SETTINGS ieeeSettings = {};
    _ADAPTER_NODE adapterNode = {};
    _ADAPTER_NODE *nodeInUse = nullptr;
    u8 macAddress[6] = {};
    u32 mseValue = 0;
    char brandingString[80] = {};
    u32 deviceId = 0;
    u32 slotNumber = 0;
    u32 functionNumber = 0;
    u32 phyAddress = 0;
    u32 phyDevice = 0;
    u32 initType = 0;
    std::string initTypeName = "NONE";
    u64 macType = 0;
    u8 destAddress[6] = {};
    u32 phyId = 0;
    u32 teskPort = 0;
    std::string phyName = "N/A";
    u32 mediaType = 0xFFFF;
    u32 eTrackId = 0;
    u8 phySide = 0;
    bool adminqLinkStatus = false;
    bool txThreadRunning = false;
    u8 initialTxffe[3] = {};
    u32 lanesPrimaryPhyLine = 0;
    u32 lanesPrimaryPhyHost = 0;
    u32 lanesCompanionPhyLine = 0;
    u32 lanesCompanionPhyHost = 0;
    std::vector<portMapping> portMappings;
    portMapping ownPortMapping;
    _DORV_EVENT txStopEvent = 0;  // read and written atomically (std::atomic_ref)
    bool packetsCountSet = false;
    u32 txBurstCount = 0;
    bool linkUp = false;
    u32 linkSpeedCode = 0;  // the access layer's speed and duplex code the MAC status last read
    bool msFault = false;
    bool localReceiverOk = false;
    bool remoteReceiverOk = false;
    bool pairPolarity[4] = {};
    bool tenBaseTe = false;
    bool eeeEnabled = false;
    bool smartSpeedDownshift = false;
    bool remoteFault = false;
    bool localFault = false;
    i32 thermalData = 0;
    bool aqLinkFwManaged = false;
    CurrentHssPhyDef hssPhyType = HSS_PHY_NONE;
    HSS_Base *currentHss = nullptr;
    HSS_Base *internalHss = nullptr;
    HSS_Base *externalHss = nullptr;
    u8 useHss = 0;
    bool isJtag = false;
    bool isSwitch = false;
    bool isSwitchPort = false;
    u32 phyPort = 0;
    u32 selectedLane = 0;
    HAL_Matrix *testMatrix = nullptr;
    std::vector<std::string> linkSpeedNames;
    std::vector<std::string> phyTypeNamesLow;
    std::vector<std::string> phyTypeNamesHigh;
    u32 internalPhyType = 0;
    u32 externalPhyType = 0;
    u8 retimerI2cAddress = 0;
    std::string laneArgument;
    Phy *lastAddedPhy = nullptr;
    u32 currentPhy = 0;
    std::vector<Phy *> phyList;
    Mac *lastAddedMac = nullptr;
    std::vector<Mac *> macList;
    std::vector<JSONWriter *> jsonObjList;

private:
    // "SERDES-FIRMWARE-REVISION" of the Quillon PHY with this tag.
    u32 ExternalSerdesFirmwareRevision(const std::string &tag, JSONWriter &out);

    // The adapter owns every PHY, MAC and result object handed to it; it
    // frees them in that order (components write into the result objects),
    // also those a delete-from-list operation took out of the list.
    std::vector<std::unique_ptr<Phy>> ownedPhys_;
    std::vector<std::unique_ptr<Mac>> ownedMacs_;
    std::vector<std::unique_ptr<JSONWriter>> ownedJson_;
    std::vector<std::unique_ptr<HSS_Base>> ownedHss_;
};

// Number of operations in the interface's list.
constexpr int CountAdapterOperations()
{
    int count = 0;
#define CADAPTER_COUNT_OP(name, params) count++;
#define CADAPTER_COUNT_OPX(result, name, params) count++;
    CADAPTER_OPERATIONS(CADAPTER_COUNT_OP, CADAPTER_COUNT_OPX)
#undef CADAPTER_COUNT_OP
#undef CADAPTER_COUNT_OPX
    return count;
}
static_assert(CountAdapterOperations() == 399, "the adapter interface has 399 operations after its destructor");

// Fields of length bits (1 to 31) from msb down to lsb, read as a signed number.
namespace bitOperations {
i32 twosComplement(u32 value, u16 msb, u16 lsb);
}

#endif
