// The 100-gigabit PHY's DFX lane commands through the access layer's admin
// queue of an opened, simulated 100-gigabit function: the commands reach the
// firmware's DFX peer and its answers come back into the component.
#include "../../zel/module7/ozuk_test_support.h"
#include "adapter.h"
#include "okl_config.h"
#include "phy.h"
#include "phy_ctrl_status_okl.h"

namespace {

class OklDfxEndToEnd : public zkt::test::OzukHostTest {};

TEST_F(OklDfxEndToEnd, CommandsTravelTheAdminQueue)
{
    ASSERT_EQ(Open(0, ZEL_INIT_STOP_BASE_DRIVER), ZEL_SUCCESS); // the admin queue is ours
    CAdapter adapter;
    adapter.adapterNode.AdapterHandle = handle_;
    adapter.lanesPrimaryPhyLine = 4; // a port of four lanes
    adapter.ownPortMapping.pmdSerdesNumber = 4;
    adapter.deviceId = 0x1592;
    PhyCtrlStatusOKL dfx(&adapter);
    zkt::sim::OzukDfxPeer &peer = Model(0).firmware().dfx;
    peer.busyPolls = 2;
    peer.temperature = 0x0123;

    EXPECT_EQ(dfx.SetDfxSpeed(1, 5), 0u);
    s32 degrees = 0;
    EXPECT_EQ(dfx.GetDfxTemperature(degrees), 0u);
    EXPECT_EQ(degrees, -35);
    std::string version;
    EXPECT_EQ(dfx.GetDfxPhyFirmwareVersion(version), 0u);
    EXPECT_EQ(version, "Build:0x1a Sub-Version:0x3");
    ASSERT_EQ(dfx.SetDfxTxffeValues(0, {1, 30, 2, 3, 0}), 0u);
    s32 tap = 0;
    EXPECT_EQ(dfx.GetDfxTxffeData(4, 4, tap), 0u);
    EXPECT_EQ(tap, 30);
    std::vector<u32> words;
    for (const auto &r : peer.received)
        words.push_back(r.word);
    EXPECT_EQ(words, (std::vector<u32>{0x00250005u, 0x01100000u, 0x01100001u, 0x01100001u, 0x00000000u, 0x00000001u,
                                       0x00440001u, 0x0044401Eu, 0x00448002u, 0x0044C003u, 0x01044000u}));
    EXPECT_EQ(SentTo(0, 0x0682).size(), words.size());
}

} // namespace
