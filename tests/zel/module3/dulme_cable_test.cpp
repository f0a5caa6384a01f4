// Two simulated 10-gigabit ports on one cable: each end's link comes up at
// the best speed both ends' link modes offer, a link reset at one end makes
// the other negotiate anew, an empty cage keeps both down, and flow control
// resolves from what the two ends advertise. Also the NL PHY's link
// registers and its I2C bridge to the module, over the shared code's MDIO.
#include "dulme_test_support.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace dulme_cable {

constexpr u32 kAutoc = 0x42A0, kAutoc2 = 0x42A8;
constexpr u32 kKr = 0x10000, kKx = 0x40000000;
constexpr u64 kMs = 1000000;

// A port's link mode before the open: AN control, AN control 2, the module.
struct End {
    u32 autoc, autoc2;
    const char *module;
    bool backplane; // the device ID of a backplane port
};
constexpr End kSfi = {0x6000, 0x20000, "sr", false};
constexpr End kSfiEmpty = {0x6000, 0x20000, "none", false};
constexpr End k1gFibre = {0x4000, 0x20000, "sx", false};
constexpr End kKrKx = {0x8000 | kKr | kKx, 0, "sr", true};
constexpr End kKxOnly = {0x8000 | kKx, 0, "sr", true};

class DulmeCableTest : public DulmeHostTest {
protected:
    void TearDown() override
    {
        if (peer_)
            ZelReleaseAdapter(peer_);
        DulmeHostTest::TearDown();
    }
    zkt::sim::DulmeModel &Port(int i) { return Model(0, (u8)i); }
    dulme_hw &Hw(int i) { return *zel::dulme::HwOf(_ZelHandleToStructurePtr(i ? peer_ : handle_)); }
    ADAPTER_HANDLE Handle(int i) { return i ? peer_ : handle_; }

    // Both ZV59 ports on cable "c1", each set up as its end says and opened.
    void OpenBoth(const End &a, const End &b)
    {
        const End *ends[] = {&a, &b};
        for (int i = 0; i < 2; i++) {
            std::string error;
            ASSERT_TRUE(Port(i).Configure("cable", "c1", &error)) << error;
            ASSERT_TRUE(Port(i).i2c().SetModule(ends[i]->module, "corvane"));
            Port(i).registers().Poke(kAutoc2, ends[i]->autoc2);
            Port(i).registers().Write32(kAutoc, ends[i]->autoc);
        }
        sim_->clock.Advance(30 * kMs);
        ASSERT_EQ(ZelInitializeAdapter(At(0, 0), nullptr, &handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelInitializeAdapter(At(0, 1), nullptr, &peer_, 0), ZEL_SUCCESS);
        for (int i = 0; i < 2; i++) {
            if (ends[i]->backplane) {
                Hw(i).device_id = 0x2A17;
                dulme_init_mac_link_ops_ZV59(&Hw(i));
            }
        }
    }
    void CloseBoth()
    {
        Release();
        if (peer_) {
            EXPECT_EQ(ZelReleaseAdapter(peer_), ZEL_SUCCESS);
        }
        peer_ = nullptr;
    }
    static LINK_SETTINGS Settings(bool autoneg, u32 speed) { return DulmeLinkSettings(autoneg, speed); }
    // The port writes its AN control again as it is (a restart).
    void Restart(int i)
    {
        u32 autoc = 0;
        ASSERT_EQ(ZelReadMacRegister32(Handle(i), kAutoc, &autoc), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteMacRegister32(Handle(i), kAutoc, autoc), ZEL_SUCCESS);
    }
    LINK_STATE State(int i)
    {
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(Handle(i), &state), ZEL_SUCCESS);
        return state;
    }

    ADAPTER_HANDLE peer_ = nullptr;
};

TEST_F(DulmeCableTest, EachEndLinksAtTheBestSpeedBothOffer)
{
    struct Case {
        const char *name;
        End a, b;
        LINK_SETTINGS sa, sb;
        u32 speed; // 0: no link at either end
    } cases[] = {
        {"SFI to SFI", kSfi, kSfi, Settings(false, 0x80), Settings(false, 0x80), 0x80},
        {"KR/KX to KR/KX", kKrKx, kKrKx, Settings(true, 0xA0), Settings(true, 0xA0), 0x80},
        {"KR/KX to KX only", kKrKx, kKxOnly, Settings(true, 0xA0), Settings(true, 0x20), 0x20},
        {"1G fibre both ends", k1gFibre, k1gFibre, Settings(true, 0x20), Settings(true, 0x20), 0x20},
        {"SFI to an empty cage", kSfi, kSfiEmpty, Settings(false, 0x80), Settings(false, 0x80), 0},
        {"10G SFI to 1G fibre", kSfi, k1gFibre, Settings(false, 0x80), Settings(true, 0x20), 0},
    };
    for (const Case &c : cases) {
        OpenBoth(c.a, c.b);
        EXPECT_EQ(ZelResetLink(handle_, const_cast<LINK_SETTINGS *>(&c.sa), nullptr), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(ZelResetLink(peer_, const_cast<LINK_SETTINGS *>(&c.sb), nullptr), ZEL_SUCCESS) << c.name;
        sim_->clock.Advance(30 * kMs);
        for (int i = 0; i < 2; i++) {
            const LINK_STATE state = State(i);
            EXPECT_EQ(state.LinkEstablished, c.speed ? 1 : 0) << c.name << " end " << i;
            EXPECT_EQ(state.SpeedDuplex, c.speed) << c.name << " end " << i;
        }
        CloseBoth();
    }
}

// A reset at one end drops the other end's link, which comes back after
// the autonegotiation time at the speed the new offer allows; pulling the
// module at one end takes both down at the next negotiation.
TEST_F(DulmeCableTest, OneEndsResetRenegotiatesTheOther)
{
    OpenBoth(kKrKx, kKrKx);
    LINK_SETTINGS both = Settings(true, 0xA0), one_g = Settings(true, 0x20);
    ASSERT_EQ(ZelResetLink(handle_, &both, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetLink(peer_, &both, nullptr), ZEL_SUCCESS);
    sim_->clock.Advance(30 * kMs);
    ASSERT_EQ(State(1).SpeedDuplex, 0x80u);

    const u32 settles = Port(1).link().settles();
    ASSERT_EQ(ZelResetLink(handle_, &one_g, nullptr), ZEL_SUCCESS);
    sim_->clock.Advance(30 * kMs);
    EXPECT_GT(Port(1).link().settles(), settles);
    EXPECT_EQ(State(1).SpeedDuplex, 0x20u) << "the far end follows the near end's 1G-only offer";
    EXPECT_EQ(State(0).SpeedDuplex, 0x20u);
    CloseBoth();

    OpenBoth(kSfi, kSfi);
    LINK_SETTINGS ten_g = Settings(false, 0x80);
    ASSERT_EQ(ZelResetLink(handle_, &ten_g, nullptr), ZEL_SUCCESS);
    sim_->clock.Advance(30 * kMs);
    ASSERT_EQ(State(1).LinkEstablished, 1);
    Port(1).i2c().module().SetPresent(false);
    Restart(0);
    EXPECT_FALSE(Port(1).link().up()) << "the far end negotiates again at once";
    sim_->clock.Advance(30 * kMs);
    EXPECT_EQ(State(0).LinkEstablished, 0) << "the far end's cage is empty";
}

// Flow control over a backplane cable: each end advertises its requested
// mode through AN control and resolves it against the other end's.
TEST_F(DulmeCableTest, FlowControlResolvesBetweenTheEnds)
{
    struct Case {
        u32 requested_a, requested_b;
        u32 mode_a, mode_b;
    } cases[] = {
        {dulme_fc_full, dulme_fc_full, dulme_fc_full, dulme_fc_full},
        {dulme_fc_full, dulme_fc_rx_pause, dulme_fc_full, dulme_fc_rx_pause},
        {dulme_fc_full, dulme_fc_tx_pause, dulme_fc_rx_pause, dulme_fc_tx_pause},
        {dulme_fc_full, dulme_fc_none, dulme_fc_none, dulme_fc_none},
    };
    for (const Case &c : cases) {
        OpenBoth(kKrKx, kKrKx);
        const u32 requested[] = {c.requested_a, c.requested_b}, expected[] = {c.mode_a, c.mode_b};
        for (int i = 0; i < 2; i++) {
            Hw(i).fc.disable_fc_autoneg = 0;
            Hw(i).fc.requested_mode = requested[i];
            Hw(i).fc.pause_time = 0x680;
            ASSERT_EQ(dulme_setup_fc(&Hw(i)), DULME_OK);
        }
        sim_->clock.Advance(30 * kMs);
        for (int i = 0; i < 2; i++) {
            ASSERT_EQ(dulme_fc_enable(&Hw(i)), DULME_OK);
            EXPECT_TRUE(Hw(i).fc.fc_was_autonegged) << i;
            EXPECT_EQ(Hw(i).fc.current_mode, expected[i]) << "requested " << c.requested_a << "/" << c.requested_b
                                                           << ", end " << i;
        }
        CloseBoth();
    }
}

// 1G fibre with autonegotiation completes the 1G PCS's autonegotiation and
// resolves pause from its registers.
TEST_F(DulmeCableTest, OneGigabitFibreResolvesPauseThroughThePcs)
{
    OpenBoth(k1gFibre, k1gFibre);
    const u32 requested[] = {dulme_fc_full, dulme_fc_tx_pause};
    for (int i = 0; i < 2; i++) {
        Hw(i).fc.disable_fc_autoneg = 0;
        Hw(i).fc.requested_mode = requested[i];
        Hw(i).fc.pause_time = 0x680;
        ASSERT_EQ(dulme_setup_fc(&Hw(i)), DULME_OK);
    }
    // The PCS advertisement alone does not renegotiate: a restart does.
    Restart(0);
    sim_->clock.Advance(30 * kMs);
    EXPECT_EQ(Port(0).registers().Peek(0x420C) & 0x10000, 0x10000u) << "PCS autonegotiation complete";
    EXPECT_EQ(Port(0).registers().Peek(0x421C) & 0x180, 0x100u) << "the far end's asymmetric pause";
    const u32 expected[] = {dulme_fc_rx_pause, dulme_fc_tx_pause};
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(dulme_fc_enable(&Hw(i)), DULME_OK);
        EXPECT_TRUE(Hw(i).fc.fc_was_autonegged) << i;
        EXPECT_EQ(Hw(i).fc.current_mode, expected[i]) << i;
    }
}

// The NL PHY: its link registers follow the module's 10G link to the
// partner; its I2C bridge reads module bytes after the bridge time and
// fails with status 2 on an empty cage.
TEST_F(DulmeCableTest, NlPhyLinkRegistersAndI2cBridge)
{
    std::string error;
    zkt::sim::DulmeModel &model = Port(0);
    ASSERT_TRUE(model.Configure("phy", "nl", &error)) << error;
    ASSERT_TRUE(model.i2c().SetModule("lr", "corvane"));
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    auto read = [&](u32 reg) {
        u16 value = 0;
        EXPECT_EQ(hw().phy.ops.read_reg_mdi(&hw(), reg, 1, &value), DULME_OK);
        return value;
    };
    auto bridge = [&](u8 address, u8 offset, u16 *data) {
        EXPECT_EQ(hw().phy.ops.write_reg_mdi(&hw(), 0xC30A, 1, (u16)(address << 8 | 0x100 | offset)), DULME_OK);
        const u16 during = read(0xC30C) & 3;
        sim_->clock.Advance(2 * kMs);
        *data = read(0xC30B);
        return std::make_pair(during, (u16)(read(0xC30C) & 3));
    };

    model.link().SetPartnerSpeeds(false, false);
    EXPECT_EQ(read(0xC79F) & 1, 0);
    EXPECT_EQ(read(0xC00C) & 1, 1);
    model.link().SetPartnerSpeeds(true, false);
    EXPECT_EQ(read(0xC79F) & 1, 1);
    EXPECT_EQ(read(0xC00C) & 1, 0);

    u16 data = 0;
    EXPECT_EQ(bridge(0xA0, 0, &data), std::make_pair((u16)3, (u16)1));
    EXPECT_EQ(data >> 8, 0x03) << "SFP identifier";
    EXPECT_EQ(bridge(0xA0, 3, &data).second, 1);
    EXPECT_EQ(data >> 8, 0x20) << "10GBASE-LR compliance";
    EXPECT_EQ(bridge(0xA0, 37, &data).second, 1);
    EXPECT_EQ(data >> 8, 0x00) << "first OUI byte";

    model.i2c().module().SetPresent(false);
    EXPECT_EQ(bridge(0xA0, 0, &data).second, 2) << "nobody acknowledges";
    EXPECT_EQ(read(0xC79F) & 1, 0) << "no module, no link";
}

} // namespace dulme_cable
} // namespace zkt::test
