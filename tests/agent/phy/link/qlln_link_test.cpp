// The QLLN link control and status over a simulated Quillon PHY: registers
// of the selected lane and side, the lane checks, the fixed port modes, the
// packet blocks placed by the lane's speed code, and the reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "json_writer.h"
#include "link_ctrl_qlln.h"
#include "link_status_qlln.h"
#include "phy_quillon.h"
#include "quillon_test_support.h"

namespace {

using Access = zkt::sim::QuillonPhyModel::Access;
using zkt::test::MdioWrites;
using zkt::test::W;

class QllnTest : public zkt::test::QllnPhyTest {
protected:
    void Poke(unsigned mmd, unsigned reg, u16 value) { adapter_.quillon.Poke(mmd, reg, value); }
    u16 Peek(unsigned mmd, unsigned reg) { return adapter_.quillon.Peek(mmd, reg); }
    // Lane 0-3 of a side at a speed code, autonegotiation off.
    void Speed(unsigned lane, bool host, u16 code)
    {
        Poke(7, lane * 0x200 + (host ? 0x1000 : 0), 0);
        Poke(host ? 4 : 3, 0xF000 + lane, code);
    }
    // The registers an operation read, in order.
    std::vector<std::uint32_t> Reads() const
    {
        std::vector<std::uint32_t> keys;
        for (const Access &a : adapter_.quillon.Log())
            if (!a.write)
                keys.push_back(a.mmd << 16 | a.reg);
        return keys;
    }
    std::string Text(const char *tag = "LINK-STATUS") { return QllnPhyTest::Text(tag); }
    LinkCtrlQLLN ctrl_{&adapter_};
    LinkStatusQLLN status_{&adapter_};
};

TEST_F(QllnTest, ControlAddressesTheSelectedLaneAndSide)
{
    struct Case {
        const char *name;
        const char *lane;
        bool host;
        MdioWrites before;
        std::function<u32(LinkCtrlQLLN &)> op;
        MdioWrites writes;
    };
    const Case cases[] = {
        {"AN enable, host lane 2", "2", true, {W(7, 0x1400, 0x0040)}, [](LinkCtrlQLLN &c) { return c.SetANEnable(true); },
         {W(7, 0x1400, 0x1040)}},
        {"FEC ability, host lane 2", "2", true, {W(7, 0x1412, 0)},
         [](LinkCtrlQLLN &c) { return c.SetFECRequested("10G-BASE-R-FEC-ABILITY", true); }, {W(7, 0x1412, 0x4000)}},
        {"consortium FEC off, host lane 2", "2", true, {W(7, 0x9415, 0x0F00)},
         [](LinkCtrlQLLN &c) { return c.SetFECRequested("25G-CONSORTIUM-RS-FEC-ABILITY", false); },
         {W(7, 0x9415, 0x0E00)}},
        {"restart with AN off, line lane 1", "1", false, {W(7, 0x0200, 0), W(3, 0xF001, 0x0044)},
         [](LinkCtrlQLLN &c) { return c.SetANRestart(true); }, {W(3, 0xF001, 0x8044)}},
        {"restart with AN on, host lane 3", "3", true, {W(7, 0x1600, 0x1000)},
         [](LinkCtrlQLLN &c) { return c.restartAn(); }, {W(7, 0x1600, 0x1200)}},
        {"10GBASE-KX4 is a QLLN ability", "0", false, {W(7, 0x0011, 0x00C0)},
         [](LinkCtrlQLLN &c) { return c.ResetANCapabilities("10GBASE-KX4"); }, {W(7, 0x0011, 0x0080)}},
        {"consortium ability, line lane 1", "1", false, {W(7, 0x8214, 0)},
         [](LinkCtrlQLLN &c) { return c.SetANCapabilities("50G-CR2-CONSORTIUM"); }, {W(7, 0x8214, 0x0200)}},
    };
    for (const Case &c : cases) {
        At(c.lane, c.host);
        for (const auto &[key, value] : c.before)
            Poke(key >> 16, key & 0xFFFF, value);
        adapter_.quillon.ClearLog();
        EXPECT_EQ(c.op(ctrl_), 0u) << c.name;
        EXPECT_EQ(adapter_.quillon.Writes(), c.writes) << c.name;
    }
}

TEST_F(QllnTest, RefusedLanesAndNamesTouchNothing)
{
    const std::function<u32(LinkCtrlQLLN &)> ops[] = {
        [](LinkCtrlQLLN &c) { return c.SetANEnable(true); },
        [](LinkCtrlQLLN &c) { return c.SetANRestart(true); },
        [](LinkCtrlQLLN &c) { return c.SetANCapabilities("10GBASE-KR"); },
        [](LinkCtrlQLLN &c) { return c.SetFECRequested("25G-RS-FEC-REQUESTED", true); },
        [](LinkCtrlQLLN &c) { return c.SetPMD("P25LR-P25LR"); },
    };
    for (const char *lane : {"", "1a", "4", "-1", "65536"})
        for (const auto &op : ops) {
            At(lane, false);
            adapter_.quillon.ClearLog();
            EXPECT_EQ(op(ctrl_), 1u) << lane;
            EXPECT_TRUE(adapter_.quillon.Log().empty()) << lane;
        }
    At("0", false);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(ctrl_.SetANCapabilities("10gbase-kr"), 1u);
    EXPECT_EQ(ctrl_.SetFECRequested("10G", true), 1u);
    EXPECT_EQ(ctrl_.SetPMD("25G"), 1u);  // not a QLLN PMD name
    EXPECT_EQ(ctrl_.SetPMD("10G"), 1u);
    EXPECT_TRUE(adapter_.quillon.Log().empty());
    // The inherited boolean FEC request is not offered.
    EXPECT_EQ(ctrl_.SetFECRequested(true), 0xC86A0003u);
}

TEST_F(QllnTest, PmdNamesSelectTheLanesFixedPortMode)
{
    auto *qlln = dynamic_cast<PhyQuillonDriven *>(adapter_.selectPhy(std::string("QLLN")));
    ASSERT_NE(qlln, nullptr);
    At("1", false);
    EXPECT_EQ(ctrl_.SetPMD("P25LR-P25LR"), 0u);
    EXPECT_EQ(qlln->qxdDev.portModeSel[1], 39u);
    At("0", false);
    EXPECT_EQ(ctrl_.SetPMD("P10LN-P10LN"), 0u);
    EXPECT_EQ(qlln->qxdDev.portModeSel[0], 4u);
    // Whatever the external type, the PHY tagged "QLLN" is used.
    adapter_.externalPhyType = 6;
    EXPECT_EQ(ctrl_.SetPMD("P100CR-P100CR"), 0u);
    EXPECT_EQ(qlln->qxdDev.portModeSel[0], 125u);
}

TEST_F(QllnTest, TheLinkFollowsThePortModeSelected)
{
    // A fixed port mode selected on a lane brings that lane up at the mode's
    // speed on both sides: the status reads the link, speed, mode and FEC
    // the selection wrote, without a test setting them by hand.
    const struct {
        const char *pmd, *lane;
        bool host;
        const char *speed, *mode, *fec;
        u32 code;
    } cases[] = {
        {"P25LR-P25LR", "1", false, "25G", "25G-AUI", "RS", 4},
        {"P10KN-P10KN", "0", false, "10G", "10GBASE-KR", "OFF", 3},
        {"P10LN-P10LN", "2", true, "10G", "10G-SFI", "OFF", 3},
        {"P40KN-P25CN", "0", false, "25G", "25GBASE-KR-CR", "OFF", 4},
        {"P40KN-P25CN", "0", true, "40G", "40GBASE-KR4", "OFF", 5},
        {"P100CR-P100CR", "0", true, "100G", "100GBASE-CR4", "RS", 7},
        {"P1X-P1P", "3", false, "1G", "SGMII-PHY", "OFF", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pmd) + (c.host ? " host lane " : " line lane ") + c.lane);
        At(c.lane, c.host);
        EXPECT_EQ(status_.getPhyLinkUpStatus(), 0u) << "down before the selection";
        ASSERT_EQ(ctrl_.SetPMD(c.pmd), 0u);
        EXPECT_EQ(status_.getPhyLinkUpStatus(), 1u);
        std::string speed, mode, fec;
        EXPECT_EQ(status_.GetLinkMode(speed, mode, fec), 0u);
        EXPECT_EQ(speed + " " + mode + " " + fec, std::string(c.speed) + " " + c.mode + " " + c.fec);
        EXPECT_EQ(status_.GetCurrentPhySpeed((u16)std::stoi(c.lane)), c.code);
        // The next selection powers the port down first: every lane drops.
        adapter_.quillon.Write(0, 31, 0xF003, 0x4040);
    }
    // Another lane than the one selected stays down.
    At("1", false);
    ASSERT_EQ(ctrl_.SetPMD("P25LR-P25LR"), 0u);
    At("2", false);
    EXPECT_EQ(status_.getPhyLinkUpStatus(), 0u);
    // Nothing at the far end: the selection succeeds, the link stays down.
    std::string error;
    ASSERT_TRUE(adapter_.quillon.Configure("link-partner", "no", &error)) << error;
    At("1", false);
    ASSERT_EQ(ctrl_.SetPMD("P25LR-P25LR"), 0u);
    EXPECT_EQ(status_.GetPcsLinkState(), 0u);
    EXPECT_NE(Text().find("\"PHY-LINK-UP\":false"), std::string::npos) << Text();
}

TEST_F(QllnTest, PacketGeneratorAndCheckerUseTheLanesBlock)
{
    // Host lane 0 at speed code 3: the block at 0x1F10.
    Speed(0, true, 3);
    At("0", true);
    Poke(4, 0xA011, 0xAB07);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(ctrl_.EnablePacketGenerator("0", true), 0u);
    EXPECT_EQ(adapter_.quillon.Writes(),
              (MdioWrites{W(4, 0xA011, 0xABB7), W(4, 0xA017, 0xFFFF), W(4, 0xA04D, 0x8000), W(4, 0xA010, 0x0002)}));
    adapter_.quillon.ClearLog();
    EXPECT_EQ(ctrl_.EnablePacketGenerator("0", false), 0u);
    EXPECT_EQ(Peek(4, 0xA010), 0u);
    EXPECT_EQ(Peek(4, 0xA04D), 0u);
    // Line lane 1 at speed code 0: the block at 0x3110.
    Speed(1, false, 0);
    At("1", false);
    Poke(3, 0xB210, 0x0003);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(ctrl_.EnablePacketChecker("1", false), 0u);
    EXPECT_EQ(adapter_.quillon.Writes(), (MdioWrites{W(3, 0xB211, 0x00B0), W(3, 0xB217, 0xFFFF), W(3, 0xB210, 0x0002)}));
    // The counter reset pulses bit 6.
    adapter_.quillon.ClearLog();
    EXPECT_EQ(ctrl_.PacketResetCounters("1"), 0u);
    EXPECT_EQ(adapter_.quillon.Writes(), (MdioWrites{W(3, 0xB210, 0x0042), W(3, 0xB210, 0x0002)}));
    // Lanes at speed codes 5 and 6 share 0x0F10; 7 uses the base block.
    Speed(2, false, 5);
    EXPECT_EQ(status_.GetPacketRegisterOffsets(2), 0x0F10u);
    Speed(2, false, 6);
    EXPECT_EQ(status_.GetPacketRegisterOffsets(2), 0x0F10u);
    Speed(2, false, 7);
    EXPECT_EQ(status_.GetPacketRegisterOffsets(2), 0u);
    EXPECT_EQ(status_.GetPacketRegisterOffsets(4), 1u);
    EXPECT_EQ(ctrl_.PacketResetCounters("5"), 1u);
}

// A lane without a resolved speed has no packet block: the offset 1 would
// address the configuration, mode and control registers 0x8101 to 0x8108
// of the side instead. Such a lane is refused with nothing written.
TEST_F(QllnTest, LaneWithoutASpeedIsRefusedByThePacketOperations)
{
    Poke(7, 0x0000, 0x1000);  // AN on, nothing resolved: speed code 8
    Poke(7, 0x0030, 0);
    At("0", false);
    EXPECT_EQ(status_.GetCurrentPhySpeed(0), 8u);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(ctrl_.ConfigurePackets(0), 1u);
    EXPECT_EQ(ctrl_.EnablePacketGenerator("0", true), 1u);
    EXPECT_EQ(ctrl_.EnablePacketChecker("0", true), 1u);
    EXPECT_EQ(ctrl_.PacketResetCounters("0"), 1u);
    EXPECT_EQ(status_.GetPacketStatus("0"), 1u);
    EXPECT_EQ(status_.GetLinkBandwidth("0"), 1u);
    EXPECT_TRUE(adapter_.quillon.Writes().empty());
}

TEST_F(QllnTest, StatusReadsTheSelectedLaneAndSide)
{
    At("2", true);
    Poke(7, 0x1400, 0);       // AN off
    Poke(4, 0xF002, 0x0314);  // 25G KR consortium
    Poke(4, 0x2420, 1);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(status_.GetANEnable(), 0u);
    std::string speed, mode, fec;
    EXPECT_EQ(status_.GetLinkMode(speed, mode, fec), 0u);
    EXPECT_EQ(status_.GetPCSBlockLock(), 0u);
    const std::vector<std::uint32_t> expected = {7u << 16 | 0x1400, 7u << 16 | 0x1400, 4u << 16 | 0xF002,
                                                 4u << 16 | 0x2420};
    EXPECT_EQ(Reads(), expected);
    EXPECT_EQ(mode, "25GBASE-KR-CONSORTIUM");
    EXPECT_EQ(speed, "25G");
    EXPECT_EQ(fec, "OFF");
    EXPECT_NE(Text().find("\"10G-PCS-BLOCK-LOCK\":true"), std::string::npos) << Text();
    EXPECT_EQ(Text().find("100G-PCS-BLOCK-LOCK"), std::string::npos);
    // Lane 0 adds the 100G lock; AN on with 0x0018 is 10GBASE-KR over BASE-R.
    adapter_.selectJsonObj(std::string("LINK-STATUS"))->clear();
    At("0", false);
    Poke(7, 0x0000, 0x1000);
    Poke(7, 0x0030, 0x0018);
    EXPECT_EQ(status_.GetPCSBlockLock(), 0u);
    EXPECT_NE(Text().find("100G-PCS-BLOCK-LOCK"), std::string::npos);
    EXPECT_EQ(status_.GetLinkMode(speed, mode, fec), 0u);
    EXPECT_EQ(speed + " " + mode + " " + fec, "10G 10GBASE-KR BASE-R");
    EXPECT_EQ(status_.GetCurrentPhySpeed(0), 3u);
    // Nothing resolved is "NA" here: no MAC to ask.
    Poke(7, 0x0030, 0);
    EXPECT_EQ(status_.GetLinkMode(speed, mode, fec), 0u);
    EXPECT_EQ(speed + mode, "NANA");
    // The reserved speed field stays a code of its own on this PHY.
    Speed(1, false, 0x0006);
    EXPECT_EQ(status_.GetCurrentPhySpeed(1), 6u);
    EXPECT_EQ(status_.GetCurrentPhySpeed(4), 8u);
}

TEST_F(QllnTest, RefusedLanesAnswerOneAndTheLinkIsDown)
{
    for (const char *lane : {"", "x", "4"}) {
        At(lane, false);
        adapter_.quillon.ClearLog();
        for (u32 answer : {status_.GetANEnable(), status_.GetRemoteFault(), status_.GetPcsLinkState(),
                           status_.GetFECRequested(), status_.GetFECAbility(), status_.GetANCapabilities(),
                           status_.GetLinkPartnerAbilities(), status_.GetLinkSpeed(), status_.GetPCSBlockLock(),
                           status_.GetPacketStatus(lane), status_.GetLinkBandwidth(lane)})
            EXPECT_EQ(answer, 1u) << lane;
        EXPECT_EQ(status_.getPhyLinkUpStatus(), 0u) << lane;
        EXPECT_TRUE(adapter_.quillon.Log().empty()) << lane;
    }
    EXPECT_EQ(Text(), "{\r\n}");
    // A failed status read is no link seen either.
    At("1", false);
    Poke(7, 0x0201, 0x0004);
    EXPECT_EQ(status_.getPhyLinkUpStatus(), 1u);
    adapter_.quillon.FailRead(7, 0x0201);
    EXPECT_EQ(status_.getPhyLinkUpStatus(), 0u);
    for (u32 answer : {status_.GetLinkState(), status_.GetLocalFault(), status_.GetMacReadyState(),
                       status_.GetPcsReadyState(), status_.GetMacLinkSpeed(), status_.GetLaneStatus(),
                       status_.GetFECCounters(0, "LINE", 0)})
        EXPECT_EQ(answer, 0xC86A0003u);
}

TEST_F(QllnTest, PacketCountersAreFortyEightBitsAndTheEnablesComeFromTheBlock)
{
    Speed(1, true, 4);  // host lane 1: block 0x1F10 + 0x200
    At("0", true);
    const u32 block = 0x2110;
    const u16 words[9] = {0x0001, 0x0002, 0x0003, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 1};
    const u32 regs[9] = {0x810B, 0x810C, 0x810D, 0x8111, 0x8112, 0x8113, 0x8117, 0x8118, 0x8119};
    for (int i = 0; i < 9; ++i)
        Poke(4, regs[i] + block, words[i]);
    Poke(4, 0x8100 + block, 0x0002);
    EXPECT_EQ(status_.GetLinkBandwidth("1"), 0u);
    EXPECT_EQ(status_.GetPacketStatus("1"), 0u);
    const std::string text = Text("PACKET-STATUS");
    EXPECT_NE(text.find("\"TX-PACKET-COUNT\":12885032961"), std::string::npos) << text;
    EXPECT_NE(text.find("\"RX-PACKET-COUNT\":281474976710655"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ERROR-PACKET-COUNT\":4294967296"), std::string::npos) << text;
    EXPECT_NE(text.find("\"GENERATOR-ENABLED\":true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"CHECKER-ENABLED\":false"), std::string::npos) << text;
    // The first failing counter read ends it with nothing written.
    adapter_.selectJsonObj(std::string("PACKET-STATUS"))->clear();
    adapter_.quillon.FailRead(4, 0x8118 + block);
    EXPECT_EQ(status_.GetLinkBandwidth("1"), zkt::test::kFailStatus);
    EXPECT_EQ(Text("PACKET-STATUS"), "{\r\n}");
    // An unreadable control register: no enables, rather than both off.
    adapter_.quillon.FailRead(4, 0x8100 + block);
    EXPECT_EQ(status_.GetPacketStatus("1"), zkt::test::kFailStatus);
    EXPECT_EQ(Text("PACKET-STATUS"), "{\r\n}");
}

TEST_F(QllnTest, PartnerListsTheFourConsortiumTechnologiesInTheirOrder)
{
    At("3", false);
    Poke(7, 0x0614, 1u << 15);
    Poke(7, 0x861A, 0x0330);
    EXPECT_EQ(status_.GetLinkPartnerAbilities(), 0u);
    const std::string text = Text();
    size_t at = 0;
    for (const char *name : {"25GBASE-KRCR", "50GBASE-CR2-CONSORTIUM", "50GBASE-KR2-CONSORTIUM",
                             "25GBASE-CR1-CONSORTIUM", "25GBASE-KR1-CONSORTIUM"}) {
        const size_t found = text.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << text;
        at = found;
    }
}

} // namespace
