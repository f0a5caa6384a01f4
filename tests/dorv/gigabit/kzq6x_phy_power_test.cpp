// The Yorskman PHY's power tests on a simulated integrated LAN carrying
// that PHY: the power-down through device control bit 24 and the adapter
// reset that brings the PHY back, a power-down line that does not reach the
// PHY, and the link-disconnect preparation and check against the cable's
// energy; other PHYs have neither test.
#include <gtest/gtest.h>

#include "dorv.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "zel_phy_calls.h"

namespace {

using zkt::test::RunTest;

constexpr u64 kSecondNs = 1000000000ull;

class Kzq6xPhyPowerTest : public zkt::test::Kzq6xPortFixture {
protected:
    // A YKH8 integrated LAN with the Yorskman PHY.
    _ADAPTER_NODE *OpenYorskman()
    {
        StartHost(zkt::sim::ChipsetLanTopology(0x1230, "0x01410d50"));
        return OpenNode(Location(0, 0x19, 0), DORV_INIT_TXRX);
    }
    static zkt::sim::GbePhy &Phy() { return PortModel("00:19.0").phy(); }
    static u16 Register(_ADAPTER_NODE *node, u32 reg)
    {
        u16 value = 0;
        ZelReadPhyRegister16(node->AdapterHandle, reg, &value);
        return value;
    }
};

TEST_F(Kzq6xPhyPowerTest, PowerDownAndBackOnTheYorskmanPhy)
{
    _ADAPTER_NODE *node = OpenYorskman();
    ASSERT_TRUE(DorvIsTestSupported(node, 42));
    ASSERT_TRUE(DorvIsTestSupported(node, 43));
    EXPECT_EQ(Register(node, 2), 0x0141);
    EXPECT_EQ(RunTest(node, 42), ZEL_SUCCESS);
    EXPECT_FALSE(Phy().mac_powered_down());
    EXPECT_EQ(Register(node, 2), 0x0141) << "powered again at the end";

    // A power-down line that does not reach the PHY: it stays readable. The
    // test fails, and the adapter reset takes the line down again.
    Phy().SetPowerDownIgnored(true);
    EXPECT_EQ(RunTest(node, 42), DORV_PHY_REGISTER_TEST_FAILED);
    EXPECT_EQ(_DorvKzq6xReadRegister(node, 0) & (1u << 24), 0u) << "device control bit 24 left set";
}

// The preparation needs the link; the check needs the cable's energy gone
// first and back within the 2 s wait and the 30 reads 500 ms apart after the
// soft reset.
TEST_F(Kzq6xPhyPowerTest, LinkDisconnectAgainstTheCablesEnergy)
{
    const struct {
        const char *name;
        bool cable_at_start;
        u64 replugged_after_s; // 0: never
        STATUS_CODE result;
    } cases[] = {
        {"cable still in", true, 0, DORV_PHY_REGISTER_TEST_FAILED},
        {"replugged during the reads", false, 10, ZEL_SUCCESS},
        {"replugged before the last read", false, 18, ZEL_SUCCESS},
        {"never replugged", false, 0, DORV_PHY_REGISTER_TEST_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenYorskman();
        EXPECT_EQ(DorvTestLinkDisconnect(node, 1), ZEL_SUCCESS);
        EXPECT_EQ(Register(node, 16) & 0x0300, 0) << "EDPD off after the preparation";
        Phy().SetLink(c.cable_at_start);
        if (c.replugged_after_s)
            Clock().ScheduleAfter(c.replugged_after_s * kSecondNs, [] { Phy().SetLink(true); });
        const u64 start = Clock().Peek();
        EXPECT_EQ(DorvTestLinkDisconnect(node, 0), c.result);
        if (c.cable_at_start)
            EXPECT_EQ(MsSince(start), 2000u) << "stops at the first read";
        else
            EXPECT_EQ(Register(node, 16) & 0x0300, 0x0300) << "EDPD on for the check";
        TearDown();
    }
}

// A PHY read whose MDI command did not go out answers its failure and no
// value. The check's first status read taken as 0 showed the energy gone
// with the cable still in, and the check went on to pass on the energy it
// then saw; the EDPD and soft-reset bits set in a register that could not be
// read were written over its other bits. Either read now fails the check,
// and the register is left as it was.
TEST_F(Kzq6xPhyPowerTest, LinkDisconnectCheckFailsOnAPhyRegisterItCannotRead)
{
    constexpr u64 kMdic = 0x20;
    const struct {
        const char *name;
        bool cable_at_start;
        u32 spared_reads; // PHY reads of the check before the one that fails
        u32 reg;          // the register it would have written
    } cases[] = {
        {"energy status", true, 0, 17},
        {"PHY-specific control", false, 1, 16},
        {"PHY control", false, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenYorskman();
        ASSERT_EQ(DorvTestLinkDisconnect(node, 1), ZEL_SUCCESS);
        Phy().SetLink(c.cable_at_start);
        Clock().ScheduleAfter(10 * kSecondNs, [] { Phy().SetLink(true); });
        const u16 before = Register(node, c.reg);
        zkt::sim::Faults &faults = PortModel("00:19.0").injected_faults();
        faults.FailRegisters(0, kMdic, kMdic, zkt::sim::Faults::Access::Write, 1, c.spared_reads);
        EXPECT_EQ(DorvTestLinkDisconnect(node, 0), DORV_PHY_REGISTER_TEST_FAILED);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kMdic), 0u) << "the fault was not reached";
        if (c.reg != 17) {
            EXPECT_EQ(Register(node, c.reg), before);
        }
        TearDown();
    }
}

TEST_F(Kzq6xPhyPowerTest, PreparationWithoutLinkAndOtherPhys)
{
    _ADAPTER_NODE *node = OpenYorskman();
    Phy().SetLink(false);
    EXPECT_EQ(DorvTestLinkDisconnect(node, 1), DORV_NO_LINK);
    TearDown();

    // The JQ40's own PHY: neither test is installed, and called directly
    // both answer "not implemented".
    StartHost();
    node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    EXPECT_FALSE(DorvIsTestSupported(node, 42));
    EXPECT_EQ(RunTest(node, 42), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_DorvKzq6xTestPhyPowerDown(node), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_DorvKzq6xTestLinkDisconnect(node, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_DorvKzq6xTestLinkDisconnect(node, 0), ZEL_NOT_IMPLEMENTED);
}

} // namespace
