// The external 10GBASE-T PHY's link alarms on the embedded WQ72 variants
// against the model's ext_t PHY: link changes reported by ZelHasLinkChanged
// and consumed by ZelGetLinkState, over-temperature powering the PHY down,
// and the alarm masks the PHY reset enables.
#include "dulme_test_support.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace dulme_lasi {

constexpr u8 kWq72EmX = 4, kWq72EmA = 5;

class DulmeLasiTest : public DulmeHostTest {
protected:
    void OpenExtT(u8 device)
    {
        std::string error;
        ASSERT_TRUE(Model(device).Configure("phy", "ext_t", &error)) << error;
        // The 10GBASE-T parts of the two variants.
        sim_->Function(Address(device))->config().Set(0x02, 2, device == kWq72EmX ? 0x2A63 : 0x2A74);
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        ASSERT_EQ(hw().phy.type, (u32)dulme_phy_ext_t);
    }
    zkt::sim::DulmePhy &Phy(u8 device) { return Model(device).phy(); }
};

TEST_F(DulmeLasiTest, LinkChangeFollowsTheAlarms)
{
    OpenExtT(kWq72EmX);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0) << "no alarm";
    Phy(kWq72EmX).RaiseAlarms(0, 0x1);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 1);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0) << "the alarm cleared on read";
    // An autonegotiation alarm that is not a link change.
    Phy(kWq72EmX).RaiseAlarms(0, 0x2);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0);
    // The internal-PHY mode (bit 24 of the interface selection) leaves the alarms alone.
    hw().phy.nw_mng_if_sel |= 0x01000000;
    Phy(kWq72EmX).RaiseAlarms(0, 0x1);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0);
    EXPECT_EQ(Phy(kWq72EmX).Peek(7, 0xCC01), 0x1) << "not read";
    hw().phy.nw_mng_if_sel &= ~0x01000000u;

    // A link state without link handles the alarms once more.
    LINK_STATE state = {};
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_EQ(Phy(kWq72EmX).Peek(7, 0xCC01), 0) << "consumed by the alarm handling";
}

TEST_F(DulmeLasiTest, OverTemperaturePowersThePhyDown)
{
    struct Case {
        const char *name;
        u16 global, autoneg, message;
        s32 status;
        bool down;
    } cases[] = {
        {"high-temperature failure", 0x4000, 0x1, 0, DULME_ERR_OVER_TEMPERATURE, true},
        {"device fault: high temperature", 0x10, 0x1, 0x8007, DULME_ERR_OVER_TEMPERATURE, true},
        {"device fault: another", 0x10, 0x1, 0x8001, DULME_OK, false},
        {"link change only", 0, 0x1, 0, DULME_OK, false},
    };
    OpenExtT(kWq72EmX);
    for (const Case &c : cases) {
        Phy(kWq72EmX).Poke(30, 0, 0);
        Phy(kWq72EmX).RaiseAlarms(c.global, c.autoneg, c.message);
        EXPECT_EQ(dulme_handle_lasi(&hw()), c.status) << c.name;
        EXPECT_EQ(Phy(kWq72EmX).powered_down(), c.down) << c.name;
        // Over-temperature ends the handling before the autonegotiation
        // alarm is read: the link change is still pending afterwards.
        bool change = false;
        ASSERT_EQ(dulme_get_lasi_ext_t_wq72em(&hw(), &change), DULME_OK) << c.name;
        EXPECT_EQ(change, c.down) << c.name;
    }
}

TEST_F(DulmeLasiTest, ResetEnablesTheAlarms)
{
    struct Case {
        u8 device;
        u16 an_mask;
    } cases[] = {{kWq72EmX, 0x1}, {kWq72EmA, 0}};
    for (const Case &c : cases) {
        OpenExtT(c.device);
        zkt::sim::DulmePhy &phy = Phy(c.device);
        for (auto [device, reg] : {std::pair{7u, 0xD401u}, {30u, 0xD400u}, {30u, 0xFF01u}, {30u, 0xFF00u}})
            phy.Poke(device, reg, 0x8000);
        phy.RaiseAlarms(0, 0x1);
        ASSERT_EQ(dulme_reset_phy(&hw()), DULME_OK) << (int)c.device;
        sim_->clock.Advance(100000000);
        EXPECT_EQ(phy.Peek(7, 0xCC01), 0) << "the alarms read to clear them";
        EXPECT_EQ(phy.Peek(7, 0xD401), 0x8000 | c.an_mask) << (int)c.device;
        EXPECT_EQ(phy.Peek(30, 0xD400), 0xC010) << (int)c.device;
        EXPECT_EQ(phy.Peek(30, 0xFF01), 0x9004) << (int)c.device;
        EXPECT_EQ(phy.Peek(30, 0xFF00), 0x8001) << (int)c.device;
        Release();
    }
}

} // namespace dulme_lasi
} // namespace zkt::test
