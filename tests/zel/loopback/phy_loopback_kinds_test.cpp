// PHY loopback per PHY kind on the host with one adapter of each older
// family: the integrated M88 form (ZQ66), the ZGQ form (ZQ61, ZV11), the
// Hesrak form (tv3lan) put their PHY into loopback at the forced speed with
// the MAC forced to match; speeds a form does not know are refused with the
// stopped byte left as it was; the ZQ63 on fibre refuses without touching the
// PHY; a transceiver request on codes 6-8 becomes a PHY loopback; line
// loopback on the tv3lan's PHY and its refusals.
#include "../oldmac/oldmac_test_support.h"
#include "loopback_calls.h"

namespace zkt::test {
namespace {

class PhyLoopbackKindsTest : public OldMacTest {
protected:
    ADAPTER_STRUCTURE *adapter(Port port) { return _ZelHandleToStructurePtr(handle(port)); }
    u16 PhyControl(Port port) { return model(port).phy().Peek(0); }
};

TEST_F(PhyLoopbackKindsTest, EachFormLoopsThePhyAtTheForcedSpeed)
{
    struct Case {
        Port port;
        u32 forced;
        u16 control;   // PHY control after the set-up, reset bit aside
        u32 ctrl_bits; // MAC control bits the form forces (speed, duplex, link up)
    };
    const Case cases[] = {
        {Port::Zq66, 0x20, 0x4140, 0x1A81}, {Port::Zq66, 0x8, 0x6100, 0x19C1}, {Port::Zq66, 0x2, 0x4100, 0x18C1},
        {Port::Zq61, 0x20, 0x4140, 0x1A01}, {Port::Zq61, 0x8, 0x6100, 0x1901}, {Port::Zq61, 0x2, 0x4100, 0x1801},
        {Port::Zv11Copper, 0x20, 0x4140, 0x1A01}, {Port::Tv3lan, 0x20, 0x4140, 0},
        {Port::Tv3lan, 0x8, 0x6100, 0},           {Port::Tv3lan, 0x2, 0x4100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << AddressOf(c.port) << " forced 0x" << std::hex << c.forced);
        if (!handles_.count(c.port)) {
            ASSERT_EQ(Open(c.port), ZEL_SUCCESS);
            Wait(3 * kSecond);
        }
        model(c.port).phy().SetLink(false); // a loopback needs no partner
        const STATUS_CODE status = ResetWithLoopback(handle(c.port), ZEL_LOOPBACK_MODE_PHY, c.forced);
        EXPECT_EQ(status, ZEL_SUCCESS);
        EXPECT_EQ(PhyControl(c.port) & 0x7FFF, c.control);
        EXPECT_TRUE(model(c.port).phy().link_up());
        EXPECT_EQ(regs(c.port).Peek(TAVO_CTRL) & c.ctrl_bits, c.ctrl_bits);
        EXPECT_EQ(ModeInForce(handle(c.port)), ZEL_LOOPBACK_MODE_PHY);
        EXPECT_FALSE(hw(c.port).mac.autoneg) << "the forms leave autonegotiation off";
    }
    // The M88 form ends with the receiver off (registers 30 of pages 0x1F and 0x1A).
    EXPECT_EQ(model(Port::Zq66).phy().PeekPage(0x1F, 30), 0x8FFC);
    EXPECT_EQ(model(Port::Zq66).phy().PeekPage(0x1A, 30), 0x8FF0);
    // The ZGQ form at 10 Mb/s sets bit 14 of register 16.
    EXPECT_NE(model(Port::Zq61).phy().Peek(16) & 0x4000, 0);
}

TEST_F(PhyLoopbackKindsTest, UnknownSpeedsAreRefusedAndTheStoppedByteKept)
{
    for (Port port : {Port::Zq66, Port::Zq61, Port::Tv3lan}) {
        SCOPED_TRACE(AddressOf(port));
        ASSERT_EQ(Open(port), ZEL_SUCCESS);
        for (u8 stopped : {0, 1}) {
            adapter(port)->FamilyOperationsInstalled = stopped;
            const u16 before = PhyControl(port);
            EXPECT_EQ(_ZelKzq6xSetPhyLoopback(adapter(port), 2500), 0);
            EXPECT_EQ(_ZelKzq6xSetPhyLoopback(adapter(port), 1500), 0);
            EXPECT_EQ(adapter(port)->FamilyOperationsInstalled, stopped);
            EXPECT_EQ(PhyControl(port) & 0x4000, before & 0x4000) << "no loopback";
            EXPECT_EQ(zel::module0::PrivateOf(adapter(port))->LoopbackMode, 0u);
        }
    }
}

TEST_F(PhyLoopbackKindsTest, FibreZq63RefusesWithoutWritingAnything)
{
    ASSERT_EQ(Open(Port::Zq63Fiber), ZEL_SUCCESS);
    const u32 ctrl = regs(Port::Zq63Fiber).Peek(TAVO_CTRL);
    const u32 transactions = model(Port::Zq63Fiber).phy().transactions();
    model(Port::Zq63Fiber).oldmac().mdio().ClearFrames();
    EXPECT_EQ(_ZelKzq6xSetPhyLoopback(adapter(Port::Zq63Fiber), 1000), 0);
    EXPECT_EQ(regs(Port::Zq63Fiber).Peek(TAVO_CTRL), ctrl);
    EXPECT_EQ(model(Port::Zq63Fiber).phy().transactions(), transactions);
    EXPECT_TRUE(model(Port::Zq63Fiber).oldmac().mdio().frames().empty());
}

TEST_F(PhyLoopbackKindsTest, TransceiverOnCodes6To8BecomesPhyLoopback)
{
    ASSERT_EQ(Open(Port::Zq66), ZEL_SUCCESS);
    LINK_SETTINGS left = {};
    EXPECT_EQ(ResetWithLoopback(handle(Port::Zq66), ZEL_LOOPBACK_MODE_TRANSCEIVER, 0x20, &left), ZEL_SUCCESS);
    EXPECT_EQ(left.LoopbackMode, ZEL_LOOPBACK_MODE_PHY) << "the caller's record says PHY loopback";
    EXPECT_EQ(PhyControl(Port::Zq66) & 0x4000, 0x4000);
    EXPECT_EQ(regs(Port::Zq66).Peek(0x0100) & 0xC0, 0u) << "no transceiver loopback";
    EXPECT_EQ(ModeInForce(handle(Port::Zq66)), ZEL_LOOPBACK_MODE_PHY);
    // A copper part outside 6-8 refuses the transceiver request.
    ASSERT_EQ(Open(Port::Zq61), ZEL_SUCCESS);
    EXPECT_EQ(ResetWithLoopback(handle(Port::Zq61), ZEL_LOOPBACK_MODE_TRANSCEIVER, 0x20), 0xC86A2001u);
    EXPECT_EQ(regs(Port::Zq61).Peek(0x0100) & 0xC0, 0u);
}

TEST_F(PhyLoopbackKindsTest, TransceiverLoopbackOnTheSerdesZv11)
{
    ASSERT_EQ(Open(Port::Zv11Serdes), ZEL_SUCCESS);
    ResetWithLoopback(handle(Port::Zv11Serdes), ZEL_LOOPBACK_MODE_TRANSCEIVER, 0x20);
    EXPECT_EQ(regs(Port::Zv11Serdes).Peek(TAVO_TXCW) & TAVO_TXCW_ANE, 0u);
    EXPECT_EQ(regs(Port::Zv11Serdes).Peek(KZQ6X_SERDES_CONTROL), 0x410u);
    EXPECT_EQ(zel::module0::PrivateOf(adapter(Port::Zv11Serdes))->LoopbackMode, ZEL_LOOPBACK_MODE_TRANSCEIVER);
    ResetWithLoopback(handle(Port::Zv11Serdes), ZEL_LOOPBACK_MODE_NONE, 0xFFFF);
    EXPECT_EQ(regs(Port::Zv11Serdes).Peek(KZQ6X_SERDES_CONTROL), 0x400u);
    EXPECT_EQ(zel::module0::PrivateOf(adapter(Port::Zv11Serdes))->LoopbackMode, 0u);
}

TEST_F(PhyLoopbackKindsTest, LineLoopbackOnTheZq83Phy)
{
    ASSERT_EQ(Open(Port::Tv3lan), ZEL_SUCCESS);
    auto line_bit = [&] {
        u16 value = 0;
        EXPECT_EQ(ZelReadPhyRegister16Ex(handle(Port::Tv3lan), 2, 21, &value), ZEL_SUCCESS);
        return value & 0x4000;
    };
    EXPECT_EQ(ZelSetLineLoopback(handle(Port::Tv3lan), 1), ZEL_SUCCESS);
    EXPECT_EQ(line_bit(), 0x4000);
    EXPECT_EQ(ZelSetLineLoopback(handle(Port::Tv3lan), 0), ZEL_SUCCESS);
    EXPECT_EQ(line_bit(), 0);
    // Not while another loopback is in force; switching it off still works.
    ASSERT_EQ(ResetWithLoopback(handle(Port::Tv3lan), ZEL_LOOPBACK_MODE_MAC, 0x20), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetLineLoopback(handle(Port::Tv3lan), 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(line_bit(), 0);
    EXPECT_EQ(ZelSetLineLoopback(handle(Port::Tv3lan), 0), ZEL_SUCCESS);
    // Fibre, and PHYs without a line loopback register, refuse.
    ASSERT_EQ(Open(Port::Zq63Fiber), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetLineLoopback(handle(Port::Zq63Fiber), 1), ZEL_NOT_IMPLEMENTED);
    ASSERT_EQ(Open(Port::Zq61), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetLineLoopback(handle(Port::Zq61), 1), ZEL_NOT_IMPLEMENTED);
}

} // namespace
} // namespace zkt::test
