// The adapter interface's defaults and shared state, and the PHY, MAC and
// JSON object lists with the numbers derived from them.
#include <gtest/gtest.h>

#include <cstring>
#include <list>

#include "../shell/function_info_capture.h"
#include "adapter.h"
#include "json_writer.h"
#include "zkt_adapter.h"

namespace {

TEST(AdapterInterfaceTest, DefaultsAnswerNotImplementedAndLeaveOutParameters)
{
    CAdapter adapter;
    u32 value = 0x1234;
    u16 word = 0x55;
    std::string text = "kept";
    EXPECT_EQ(adapter.ReadMac(8, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.ReadPhy(0, 2, &word), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.GetNVMVersion(text), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.ReadOXBR(0, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.GetLaneSummary(text), ZEL_NOT_IMPLEMENTED);
    u32 lcb = 7;
    EXPECT_EQ(adapter.ExecutePCIeLCB(0, lcb, PCIE_LCB_READ), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(word, 0x55);
    EXPECT_EQ(lcb, 7u);
    EXPECT_EQ(text, "kept");

    // The exceptions.
    EXPECT_FALSE(adapter.getAdminqStatus());
    EXPECT_EQ(adapter.AQ_API_MDIO_Read(0, 0, 0), 0);
    EXPECT_TRUE(adapter.IsSimulation());
    EXPECT_EQ(adapter.GetRegObj(), nullptr);
    EXPECT_EQ(adapter.GetPortAsLane(3), 0xFFFFFFFFu);
    EXPECT_EQ(adapter.GetBERTestStatus(&value), 0u);
    EXPECT_EQ(adapter.processMatrix(), 0u);
    EXPECT_TRUE(adapter.getMatrix().empty());
    // No access-layer handle in the node: the access layer's invalid-handle status.
    EXPECT_EQ(adapter.EMPReset(), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(adapter.GlobalReset(), ZEL_INVALID_ADAPTER_HANDLE);

    ::testing::internal::CaptureStdout();
    OutputCapture output;
    EXPECT_EQ(adapter.AQVer(), "Zel_Not_Implemented");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CAdapter Class\r\n");
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(adapter.showPacket(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(output.Text(), "showPacket() is not supported.\r\n");
}

TEST(AdapterInterfaceTest, NewAdapterState)
{
    CAdapter adapter;
    EXPECT_EQ(adapter.mediaType, 0xFFFFu);
    EXPECT_EQ(adapter.initTypeName, "NONE");
    EXPECT_EQ(adapter.phyName, "N/A");
    ASSERT_EQ(adapter.jsonObjList.size(), 1u);
    EXPECT_EQ(adapter.jsonObjList[0]->getTag(), "DEFAULT");
    OutputCapture output;
    adapter.showJsonObjList();
    EXPECT_EQ(output.Text(), "SIZE:1\r\nTAG:DEFAULT\r\n");
}

TEST(AdapterInterfaceTest, PacketSettings)
{
    CAdapter adapter;
    for (int i = 0; i < 200; i++) {
        adapter.setPacketSize(0);
        u32 size = 0;
        adapter.getPacketSize(&size);
        ASSERT_GE(size, 64u);
        ASSERT_LE(size, 1581u);
    }
    adapter.setPacketSize(1514);
    EXPECT_EQ(adapter.ieeeSettings.PacketSize, 1514u);
    adapter.setPacketsCount(0);
    EXPECT_TRUE(adapter.packetsCountSet);
    u8 pattern[4] = {9, 9, 9, 9};
    EXPECT_EQ(adapter.getPattern(pattern), 0u);
    EXPECT_EQ(pattern[0], 9);
}

TEST(AdapterInterfaceTest, SignedFields)
{
    CAdapter adapter;
    for (u32 v : {0u, 0x10u, 0xFFFFFFFFu})
        EXPECT_EQ(adapter.TwosComplement(v, 5, 3), 0);
    EXPECT_EQ(adapter.TwosComplement(0x10, 4, 5), 1);
    EXPECT_LT(adapter.TwosComplement(0x30, 4, 5), 0);
    EXPECT_EQ(bitOperations::twosComplement(0x1FF, 8, 0), -1);
    EXPECT_EQ(bitOperations::twosComplement(0x0FF, 8, 0), 255);
    EXPECT_EQ(bitOperations::twosComplement(0x300, 9, 8), -1);
}

TEST(AdapterInterfaceTest, PhyListSelectionAndSide)
{
    CAdapter adapter;
    EXPECT_EQ(adapter.setCurrentPhy(std::string("RAVESK")), 1u);
    EXPECT_EQ(adapter.currentPhy, 0u);
    EXPECT_EQ(adapter.getCurrentPhyType(), 0u);
    // The adapters own the PHYs added to them.
    Phy *first = new Phy("LDRV");
    adapter.addPhy(first);
    adapter.addPhy(new Phy("LDRV"));
    EXPECT_EQ(adapter.selectPhy(std::string("LDRV")), first);
    EXPECT_EQ(adapter.setCurrentPhy(std::string("LDRV")), 0u);
    EXPECT_EQ(adapter.currentPhy, 1u);
    EXPECT_EQ(adapter.selectPhy(2u), nullptr);

    struct SideCase {
        const char *tag;
        const char *side;
        u32 result;
        u8 phySide;
        u32 lanes;
    };
    const SideCase cases[] = {
        {"RAVESK73", "HOST", 1, 0, 1}, {"LDRV", "HOST", 0, 1, 1},   {"QLLN", "HOST", 0, 1, 4},
        {"MEROPHY", "LINE", 1, 0, 0},  {"JASTRO", "LINE", 1, 0, 0}, {"OSML", "LINE", 0, 0, 1},
        {"OSML", "OTHER", 0, 0, 1},
    };
    for (const SideCase &c : cases) {
        CAdapter one;
        one.addPhy(new Phy(c.tag));
        EXPECT_EQ(one.setPhySide(c.side), c.result) << c.tag << " " << c.side;
        EXPECT_EQ(one.phySide, c.phySide) << c.tag;
        EXPECT_EQ(one.GetPhyLaneCount(), c.lanes) << c.tag;
    }

    CAdapter listed;
    listed.addPhy(new Phy("ONDEL_BNQ"));
    listed.addPhy(new Phy("YSKA"));
    OutputCapture output;
    listed.showPhyList();
    EXPECT_EQ(output.Text(), "SIZE:2\r\nPRIMARY : ONDEL_BNQ\r\nPRIMARY : YSKA\r\n");
}

TEST(AdapterInterfaceTest, SystemTypeAndLaneCounts)
{
    struct Case {
        u32 internal, external, deviceId, systemType, primaryLine, companionLine, companionHost;
    };
    const Case cases[] = {
        {4, 13, 0x1000, 17, 4, 4, 0}, {4, 0, 0x1570, 17, 1, 0, 0}, {4, 10, 0x1570, 15, 1, 4, 4},
        {1, 7, 0, 5, 1, 1, 0},        {3, 5, 0, 8, 1, 1, 0},        {8, 11, 0, 13, 1, 0, 0},
        {9, 0, 0, 14, 4, 0, 0},       {15, 0, 0, 19, 0, 0, 0},      {2, 0, 0, 0, 0, 0, 0},
        // A copper board's device ID gives 17 too, with or without its external
        // PHY identified: the copper family's command set is that of type 17.
        {4, 0, 0x4E0D, 17, 4, 0, 0},  {4, 0, 0x1578, 17, 4, 0, 0},
    };
    for (const Case &c : cases) {
        CAdapter adapter;
        adapter.internalPhyType = c.internal;
        adapter.externalPhyType = c.external;
        adapter.deviceId = c.deviceId;
        EXPECT_EQ(adapter.getSystemType(), c.systemType) << c.internal << "/" << c.external;
        adapter.SetMaxLanes();
        EXPECT_EQ(adapter.lanesPrimaryPhyLine, c.primaryLine) << c.internal;
        EXPECT_EQ(adapter.lanesCompanionPhyLine, c.companionLine) << c.external;
        EXPECT_EQ(adapter.lanesCompanionPhyHost, c.companionHost) << c.external;
    }
}

TEST(AdapterInterfaceTest, JsonObjectList)
{
    CAdapter adapter;
    // The adapter owns what is added to it, also after it left the list.
    JSONWriter *link = new JSONWriter("LINK-STATUS");
    JSONWriter other("OTHER");
    adapter.addJsonObj(link);
    EXPECT_EQ(adapter.selectJsonObj(std::string("LINK-STATUS")), link);
    EXPECT_EQ(adapter.getIndexOfSelectJsonObj(link), 1u);
    EXPECT_EQ(adapter.getIndexOfSelectJsonObj(&other), 0xFFFFFFFFu);
    adapter.deleteByObjectReference(&other);
    EXPECT_EQ(adapter.jsonObjList.size(), 2u);
    adapter.deleteByKey("LINK-STATUS");
    EXPECT_EQ(adapter.jsonObjList.size(), 1u);
    adapter.deleteJSonObjectListByIndex(5);
    EXPECT_EQ(adapter.jsonObjList.size(), 1u);
}

TEST(AdapterInterfaceTest, InitTypeNames)
{
    const std::pair<u32, const char *> cases[] = {
        {0xFF000000u, "DEFAULT"}, {0, "ZERO"}, {0x80000000u, "TXRX"}, {0x78000000u, "LITE+UNLOAD"},
        {0x01000000u, "NONE"},    {0x48000000u, "FLASH+BUS"}, {0xE8000000u, "LITE+TXRX"}, {0x20000000u, "EEP"},
    };
    CZKTAdapter adapter;
    for (const auto &c : cases) {
        adapter.SetInitType(c.first);
        EXPECT_EQ(adapter.initTypeName, c.second) << std::hex << c.first;
    }
    EXPECT_EQ(adapter.GetClassName(), "CZKTAdapter");
}

TEST(AdapterInterfaceTest, PhyNames)
{
    CZKTAdapter adapter;
    const std::pair<u32, const char *> cases[] = {
        {0x01410EA2, "Q88E1543"}, {0x14100DD0, "Q88E1512"}, {0x14100DD1, "Q88E1514"}, {0x12345678, "Not support"}};
    for (const auto &c : cases) {
        adapter.SetPhyIdString(c.first);
        EXPECT_EQ(adapter.phyName, c.second);
    }
}

} // namespace
