// Semaphores of the embedded WQ72 variants against the models: the WQ72EM_x
// I2C multiplexer switched with the I2C bits (LAN 1 only) and its set-up, the
// WQ72EM_a PHY token: requests without it never reach the firmware, retry
// answers are retried, a held token gives up after the attempts, other
// answers and failed commands give the hardware bits back.
#include "dulme_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kEsdp = 0x20, kToken = 0x40000000u;

class DulmeWq72SyncTest : public DulmeHostTest {
protected:
    zkt::sim::DulmeFirmware &Firmware(u8 device) { return Model(device).firmware(); }
    u32 Esdp(u8 device) { return Model(device).registers().Peek(kEsdp); }
};

TEST_F(DulmeWq72SyncTest, MultiplexerFollowsTheI2cBitsOnLan1)
{
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    struct Case {
        u8 lan;
        u32 mask;
        u32 held_pin; // SDP pin 1 data while held
    } cases[] = {{1, 0x800, 0x2}, {1, 0x1000, 0x2}, {1, 0x2, 0}, {0, 0x1800, 0}};
    for (const Case &c : cases) {
        hw().bus.lan_id = c.lan;
        // Pin 1 an output; pin 0 held high, as the model's shared-bus grant
        // clears pin 1 whenever pin 0 is low.
        Model(kWq72EmXDevice).registers().Poke(kEsdp, 0x201);
        ASSERT_EQ(dulme_acquire_swfw_semaphore(&hw(), c.mask), DULME_OK) << c.mask;
        EXPECT_EQ(Esdp(kWq72EmXDevice) & 0x2, c.held_pin) << c.lan << " " << c.mask;
        dulme_release_swfw_semaphore(&hw(), c.mask);
        EXPECT_EQ(Esdp(kWq72EmXDevice) & 0x2, 0u) << c.lan << " " << c.mask;
        EXPECT_EQ(Firmware(kWq72EmXDevice).sync_value() & c.mask, 0u);
    }

    // The set-up: LAN 1 drives pin 1 low as an output; both LANs make pin 0
    // a non-native input; other bits stay.
    struct Setup {
        u8 lan;
        u32 before, after;
    } setups[] = {{1, 0x000F0303, 0x000C0201}, {0, 0x000F0303, 0x000E0203}};
    for (const Setup &s : setups) {
        hw().bus.lan_id = s.lan;
        Model(kWq72EmXDevice).registers().Poke(kEsdp, s.before);
        dulme_setup_mux_ctl(&hw());
        EXPECT_EQ(Esdp(kWq72EmXDevice), s.after) << s.lan;
    }
    // A pin word that could not be read is not written: the other pins
    // (lasers, rate selects) would be cleared with it.
    hw().bus.lan_id = 1;
    Model(kWq72EmXDevice).registers().Poke(kEsdp, 0x000F0303);
    auto &faults = Model(kWq72EmXDevice).injected_faults();
    faults.FailRegisters(0, kEsdp, kEsdp + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    dulme_setup_mux_ctl(&hw());
    dulme_set_mux(&hw(), 0);
    faults.Clear();
    EXPECT_EQ(Esdp(kWq72EmXDevice), 0x000F0303u);
    hw().bus.lan_id = 0;
}

TEST_F(DulmeWq72SyncTest, PhyTokenRequestsRetriesAndRelease)
{
    ASSERT_EQ(Open(kWq72EmADevice), ZEL_SUCCESS);
    zkt::sim::DulmePhyToken &token = Model(kWq72EmADevice).phy_token();
    // The open's own PHY accesses (its external PHY is read) count too.
    const u32 requested = token.requests(), released = token.releases();

    // Without the token bit the firmware hears nothing.
    const size_t logged = Firmware(kWq72EmADevice).log().size();
    ASSERT_EQ(dulme_acquire_swfw_semaphore(&hw(), 0x2), DULME_OK);
    dulme_release_swfw_semaphore(&hw(), 0x2);
    EXPECT_EQ(Firmware(kWq72EmADevice).log().size(), logged);

    // Retry twice, then granted: three requests, the hardware bit held with it.
    token.RetryNext(2);
    ASSERT_EQ(dulme_acquire_swfw_semaphore(&hw(), kToken | 0x2), DULME_OK);
    EXPECT_EQ(token.requests() - requested, 3u);
    EXPECT_TRUE(token.held());
    EXPECT_EQ(Firmware(kWq72EmADevice).sync_value() & 0x2, 0x2u);
    const std::vector<u8> request = Firmware(kWq72EmADevice).log().back().bytes;
    EXPECT_EQ(request, (std::vector<u8>{0x0A, 2, 0, 0xFF, 0, 0}));
    dulme_release_swfw_semaphore(&hw(), kToken | 0x2);
    EXPECT_FALSE(token.held());
    EXPECT_EQ(token.releases() - released, 1u);
    EXPECT_EQ(Firmware(kWq72EmADevice).sync_value() & 0x2, 0u);

    // The token alone.
    ASSERT_EQ(dulme_acquire_swfw_semaphore(&hw(), kToken), DULME_OK);
    dulme_release_swfw_semaphore(&hw(), kToken);
    EXPECT_EQ(token.releases() - released, 2u);
}

TEST_F(DulmeWq72SyncTest, PhyTokenFailuresGiveTheHardwareBitsBack)
{
    ASSERT_EQ(Open(kWq72EmADevice), ZEL_SUCCESS);
    zkt::sim::DulmePhyToken &token = Model(kWq72EmADevice).phy_token();

    // The firmware keeps it: -40 after 999 requests.
    const u32 requested = token.requests();
    token.SetHeldByFirmware(true);
    EXPECT_EQ(dulme_acquire_swfw_semaphore(&hw(), kToken | 0x4), DULME_ERR_TOKEN_RETRY);
    EXPECT_EQ(token.requests() - requested, 999u);
    EXPECT_EQ(Firmware(kWq72EmADevice).sync_value() & 0x4, 0u);
    token.SetHeldByFirmware(false);

    // An answer that is neither granted nor retry: -39 at once.
    Firmware(kWq72EmADevice).SetCommandStatus(0x0A, 0x7);
    const size_t before = Firmware(kWq72EmADevice).log().size();
    EXPECT_EQ(dulme_acquire_swfw_semaphore(&hw(), kToken | 0x4), DULME_ERR_FW_RESP_INVALID);
    EXPECT_EQ(Firmware(kWq72EmADevice).log().size(), before + 1);
    EXPECT_EQ(Firmware(kWq72EmADevice).sync_value() & 0x4, 0u);
    EXPECT_EQ(dulme_put_phy_token(&hw()), DULME_ERR_FW_RESP_INVALID);
    Firmware(kWq72EmADevice).SetCommandStatus(0x0A, 1);

    // No firmware: the command's failure, bits given back.
    Firmware(kWq72EmADevice).SetHostInterfaceEnabled(false);
    EXPECT_EQ(dulme_acquire_swfw_semaphore(&hw(), kToken | 0x4), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(Firmware(kWq72EmADevice).sync_value() & 0x4, 0u);
}

} // namespace
} // namespace zkt::test
