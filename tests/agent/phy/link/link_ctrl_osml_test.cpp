// The OSML link control over a simulated Quillon PHY: the register
// operations by their exact writes, the name tables, the firmware-managed
// restart, the PHY selection by external type and the fixed port modes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link_ctrl_osml.h"
#include "phy_quillon.h"
#include "quillon_test_support.h"

namespace {

using zkt::test::BindingAdapter;
using zkt::test::MdioWrites;
using zkt::test::W;

// Each Run builds its own control over the shared adapter, so a control carries no state between
// cases, while the simulated registers keep theirs.
class LinkCtrlOsmlTest : public zkt::test::QuillonPhyTest {
protected:
    // Runs one operation on a fresh log and answers its status.
    u32 Run(const std::function<u32(LinkCtrlOSML &)> &op)
    {
        LinkCtrlOSML ctrl(&adapter_);
        // Cleared after construction, so the log holds just what the operation itself does.
        adapter_.quillon.ClearLog();
        return op(ctrl);
    }
    // Writes alone. Tests that must rule out reads as well look at the full log instead.
    MdioWrites Written() const { return adapter_.quillon.Writes(); }
};

// Each row compares the complete write list, so an extra write to another register fails it. A
// refused name must give status 1 and an empty list.
TEST_F(LinkCtrlOsmlTest, RegisterOperationsWriteExactlyTheNamedBits)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> before;  // (mmd << 16 | reg, value)
        u32 port;
        std::function<u32(LinkCtrlOSML &)> op;
        u32 status;
        MdioWrites writes;
    };
    // The values show which bits move. SetSpeed replaces the low three bits of 3.F000: 0x4A05
    // becomes 0x4A01 for 2.5G. A restart adds 0x0200 to 7.0 while bit 12 there is on; with it off,
    // bit 15 of 3.F000 is set instead, 0x0003 becoming 0x8003. Clearing 10GBASE-KR takes bit 7 out
    // of 0x0180 and leaves 0x0100.
    const Case cases[] = {
        {"speed 2.5G keeps bits 15:3", {W(3, 0xF000, 0x4A05)}, 0,
         [](LinkCtrlOSML &c) { return c.SetSpeed("2.5G"); }, 0, {W(3, 0xF000, 0x4A01)}},
        {"speed 100G", {W(3, 0xF000, 0x0000)}, 0, [](LinkCtrlOSML &c) { return c.SetSpeed("100G"); }, 0,
         {W(3, 0xF000, 0x0007)}},
        {"speed name is case-sensitive", {}, 0, [](LinkCtrlOSML &c) { return c.SetSpeed("2.5g"); }, 1, {}},
        {"AN enable", {W(7, 0, 0x0040)}, 0, [](LinkCtrlOSML &c) { return c.SetANEnable(true); }, 0,
         {W(7, 0, 0x1040)}},
        {"AN disable", {W(7, 0, 0x1240)}, 0, [](LinkCtrlOSML &c) { return c.SetANEnable(false); }, 0,
         {W(7, 0, 0x0240)}},
        {"restart with AN on", {W(7, 0, 0x1000)}, 0, [](LinkCtrlOSML &c) { return c.SetANRestart(true); }, 0,
         {W(7, 0, 0x1200)}},
        {"restart(false) restarts too", {W(7, 0, 0x1000)}, 0,
         [](LinkCtrlOSML &c) { return c.SetANRestart(false); }, 0, {W(7, 0, 0x1200)}},
        {"restart with AN off restarts the port", {W(7, 0, 0x0000), W(3, 0xF000, 0x0003)}, 0,
         [](LinkCtrlOSML &c) { return c.restartAn(); }, 0, {W(3, 0xF000, 0x8003)}},
        {"reset 10GBASE-KR writes only 7.0011", {W(7, 0x0011, 0x0180), W(7, 0x8014, 0x0330)}, 0,
         [](LinkCtrlOSML &c) { return c.ResetANCapabilities("10GBASE-KR"); }, 0, {W(7, 0x0011, 0x0100)}},
        {"set consortium 25G KR1", {W(7, 0x0011, 0x0180), W(7, 0x8014, 0x0000)}, 0,
         [](LinkCtrlOSML &c) { return c.SetANCapabilities("25G-KR1-CONSORTIUM"); }, 0, {W(7, 0x8014, 0x0010)}},
        {"unknown ability", {}, 0, [](LinkCtrlOSML &c) { return c.SetANCapabilities("10GBASE-kr"); }, 1, {}},
        {"FEC RS requested", {W(7, 0x0012, 0x0000)}, 0,
         [](LinkCtrlOSML &c) { return c.SetFECRequested("25G-RS-FEC-REQUESTED", true); }, 0,
         {W(7, 0x0012, 0x1000)}},
        {"consortium FEC cleared", {W(7, 0x8015, 0x0F00)}, 0,
         [](LinkCtrlOSML &c) { return c.SetFECRequested("25G-CONSORTIUM-RS-FEC-ABILITY", false); }, 0,
         {W(7, 0x8015, 0x0E00)}},
        {"unknown FEC", {}, 0, [](LinkCtrlOSML &c) { return c.SetFECRequested("RS", true); }, 1, {}},
        {"PCS reset of port 2", {W(1, 0x5000, 0x0001)}, 2, [](LinkCtrlOSML &c) { return c.ResetPCS(); }, 0,
         {W(1, 0x5000, 0x8001)}},
        {"PCS reset of port 4 refused", {}, 4, [](LinkCtrlOSML &c) { return c.ResetPCS(); }, 1, {}},
        {"FEC bool is not here", {}, 0, [](LinkCtrlOSML &c) { return c.SetFECRequested(true); },
         ZEL_NOT_IMPLEMENTED, {}},
    };
    for (const Case &c : cases) {
        // The key packs the device above the 16-bit register: 7.8014 is 0x78014 and splits back
        // into 7 and 0x8014. Registers a row does not list keep what earlier rows left, so a row
        // has to name the ones its result depends on.
        for (const auto &[key, value] : c.before)
            adapter_.quillon.Poke(key >> 16, key & 0xFFFF, value);
        // Set before Run, which builds the control from this adapter.
        adapter_.phyPort = c.port;
        EXPECT_EQ(Run(c.op), c.status) << c.name;
        EXPECT_EQ(Written(), c.writes) << c.name;
    }
}

// With firmware in charge of the link, the restart is handed over and the queue's status comes
// back unchanged. Passing false still requests a restart, recorded as 1. The full log must stay
// empty, so not even 7.0 is read to see whether autonegotiation is on.
TEST_F(LinkCtrlOsmlTest, FirmwareManagedRestartGoesThroughTheAdminQueueOnly)
{
    adapter_.aqLinkFwManaged = true;
    adapter_.aqStatus = 0x55;
    EXPECT_EQ(Run([](LinkCtrlOSML &c) { return c.SetANRestart(false); }), 0x55u);
    EXPECT_EQ(adapter_.aqRestarts, std::vector<u8>{1});
    EXPECT_TRUE(adapter_.quillon.Log().empty());
}

TEST_F(LinkCtrlOsmlTest, FailedReadEndsTheOperationWithItsStatus)
{
    // 10GBASE-KR changes 7.0011, yet the failing register is 7.8014. The operation must read that
    // one too before it writes, so a failure there leaves both registers untouched.
    adapter_.quillon.FailRead(7, 0x8014);
    EXPECT_EQ(Run([](LinkCtrlOSML &c) { return c.SetANCapabilities("10GBASE-KR"); }), zkt::test::kFailStatus);
    EXPECT_TRUE(Written().empty());
    // SetSpeed needs this read to keep bits 15:3. Writing without it would replace them with
    // made-up values.
    adapter_.quillon.FailRead(3, 0xF000);
    EXPECT_EQ(Run([](LinkCtrlOSML &c) { return c.SetSpeed("10G"); }), zkt::test::kFailStatus);
    EXPECT_TRUE(Written().empty());
}

TEST_F(LinkCtrlOsmlTest, PhySelectionByExternalType)
{
    // Another external type: not supported, nothing touched.
    adapter_.externalPhyType = 3;
    EXPECT_EQ(Run([](LinkCtrlOSML &c) { return c.ResetSW(); }), ZEL_NOT_IMPLEMENTED);
    // OSML type without an OSML PHY object.
    adapter_.externalPhyType = 6;
    // The status differs from the unsupported type above: the type is right, but no matching PHY
    // is registered yet.
    EXPECT_EQ(Run([](LinkCtrlOSML &c) { return c.SetPMD("10G"); }), 1u);
    EXPECT_TRUE(adapter_.quillon.Log().empty());

    auto *osml = new PhyOSML(&adapter_);
    osml->setTag("OSML");
    adapter_.addPhy(osml);
    // From here one control is used directly instead of through Run, so the log has to be cleared
    // by hand before each check.
    LinkCtrlOSML ctrl(&adapter_);
    EXPECT_EQ(ctrl.SetPMD("P99"), 1u);
    // The same object by address, not a copy: the lane modes set below through osml are the ones
    // the control sees.
    EXPECT_EQ(ctrl.quillonDevice(), &osml->qxdDev);

    // Lane 0 already holds the 10G pair: no driver call.
    osml->qxdDev.hostLane[0].opMode = 11;
    osml->qxdDev.lineLane[0].opMode = 10;
    adapter_.quillon.ClearLog();
    EXPECT_EQ(ctrl.SetPMD("10G"), 0u);
    EXPECT_TRUE(adapter_.quillon.Log().empty());

    // The software and hardware chip resets reach the chip reset register.
    for (auto [reset, action] : {std::pair{&LinkCtrlOSML::ResetSW, 0x8000}, {&LinkCtrlOSML::ResetHW, 0x4000}}) {
        adapter_.quillon.ClearLog();
        EXPECT_EQ((ctrl.*reset)(), 0u) << action;
        // Looks for the action bit in any write to 31.F404. Other writes made during the reset are
        // allowed and not checked.
        bool seen = false;
        for (const auto &[key, value] : Written())
            seen |= key == (31u << 16 | 0xF404) && (value & action) == action;
        EXPECT_TRUE(seen) << action;
    }
}

TEST_F(LinkCtrlOsmlTest, InternalVariantHasTheLargerPmdTable)
{
    adapter_.externalPhyType = 6;
    auto *osml = new PhyOSML(&adapter_);
    osml->setTag("OSML");
    adapter_.addPhy(osml);
    // Both controls share one adapter and one PHY object, so the lane modes set once below serve
    // both.
    LinkCtrlOSML plain(&adapter_);
    LinkCtrlOSMLInt internal(&adapter_);
    // Modes 44 and 18 are the pair for "25G", so the two calls below return 0 without
    // reprogramming the lanes.
    osml->qxdDev.hostLane[0].opMode = 44;
    osml->qxdDev.lineLane[0].opMode = 18;
    // "25G" skips in both; "P100KR-P100KR" is only known to the internal one.
    EXPECT_EQ(plain.SetPMD("25G"), 0u);
    EXPECT_EQ(internal.SetPMD("25G"), 0u);
    EXPECT_EQ(plain.SetPMD("P100KR-P100KR"), 1u);
    // Drops whatever the earlier calls logged, so the accesses found below belong to the internal
    // variant's call.
    adapter_.quillon.ClearLog();
    internal.SetPMD("P100KR-P100KR");
    // Register traffic shows that the name was found in the larger table, since a name missing
    // from it would be refused. The status of the mode change itself is not examined.
    EXPECT_FALSE(adapter_.quillon.Log().empty());
}

} // namespace
