// The external PHY over the simulated MDIO master (clause 45 and 22, the
// dispatch by device, time-outs, the PHY address map), the GPIO port LEDs
// and the external PHY's LEDs with their blinking.
#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_phy.h"

namespace zkt::test {
namespace {

constexpr u16 kClause45Device = 0x4E33, kClause22Device = 0x4E34, kCopperDevice = 0x4E0C;

class MdioTest : public BrenmoorTest {
protected:
    void SetUp() override { Rebuild("ext-phy clause45\nphy-address 5", kClause45Device); }
    void Rebuild(const std::string &settings, u16 device)
    {
        Build(settings, device);
        StartAdminQueue();
        hw_->func_caps.mdio_port_num = 0;
        pf_queue().ClearLog();
    }
    zkt::sim::BrenmoorMdio &mdio() { return model().mdio(); }
    u32 Gpio(int pin) { return model().registers().Peek(ULVO_GLGEN_GPIO_CTL(pin)); }
    void SetGpio(int pin, u32 value) { model().registers().Poke(ULVO_GLGEN_GPIO_CTL(pin), value); }
    // The LED registers of the PHY at address 5 as written in order.
    std::vector<u16> LedWrites(u16 reg)
    {
        std::vector<u16> values;
        for (const auto &w : mdio().written())
            if (w.device == 30 && w.reg == reg)
                values.push_back(w.value);
        return values;
    }
};

TEST_F(MdioTest, RegistersGoThroughTheClauseOfTheDeviceList)
{
    ASSERT_EQ(ulvo_write_phy_register(hw_, 1, 0x0020, 5, 0x1234), ULVO_SUCCESS);
    EXPECT_EQ(mdio().Read(1, 0x0020), 0x1234);
    u16 value = 0;
    ASSERT_EQ(ulvo_read_phy_register(hw_, 1, 0x0020, 5, &value), ULVO_SUCCESS);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(ulvo_read_phy_register(hw_, 1, 0x0020, 6, &value), ULVO_SUCCESS);
    EXPECT_EQ(value, 0xFFFF) << "nobody at address 6";

    Rebuild("ext-phy clause22\nphy-address 5", kClause22Device);
    ASSERT_EQ(ulvo_write_phy_register(hw_, 9, 0x11, 5, 0xABCD), ULVO_SUCCESS);
    EXPECT_EQ(mdio().Read(0, 0x11), 0xABCD) << "the page is not used";
    ASSERT_EQ(ulvo_read_phy_register(hw_, 3, 0x11, 5, &value), ULVO_SUCCESS);
    EXPECT_EQ(value, 0xABCD);

    // A device in neither list.
    Rebuild("ext-phy clause45\nphy-address 5", kSecondGeneration);
    EXPECT_EQ(ulvo_read_phy_register(hw_, 1, 0x20, 5, &value), ULVO_ERR_UNKNOWN_PHY);
    EXPECT_EQ(ulvo_write_phy_register(hw_, 1, 0x20, 5, 1), ULVO_ERR_UNKNOWN_PHY);
    EXPECT_EQ(mdio().frames(), 0u);
}

TEST_F(MdioTest, ABusThatNeverFinishesTimesOutAfterTenMilliseconds)
{
    mdio().SetNeverReady(true);
    const struct {
        const char *name;
        std::function<s32(hw_40g *)> call;
    } cases[] = {
        {"c45 read", [](hw_40g *hw) { u16 v; return ulvo_read_phy_register_clause45(hw, 1, 2, 5, &v); }},
        {"c45 write", [](hw_40g *hw) { return ulvo_write_phy_register_clause45(hw, 1, 2, 5, 3); }},
        {"c22 read", [](hw_40g *hw) { u16 v; return ulvo_read_phy_register_clause22(hw, 2, 5, &v); }},
        {"c22 write", [](hw_40g *hw) { return ulvo_write_phy_register_clause22(hw, 2, 5, 3); }},
    };
    for (const auto &c : cases) {
        const u64 before = clock().Peek();
        const std::string text = DebugOutput(0x40, [&] { EXPECT_EQ(c.call(hw_), ULVO_ERR_TIMEOUT) << c.name; });
        EXPECT_NE(text.find("PHY: Can't write command to external PHY.\n"), std::string::npos) << c.name;
        EXPECT_GE(clock().Peek() - before, 10000000ull) << c.name;
        EXPECT_LT(clock().Peek() - before, 40000000ull) << c.name;
    }
}

// A command register that cannot be read is no frame done, and a data
// register that cannot be read is no value: either ends the access with the
// read's status and leaves the caller's word as it was (a failed poll once
// looked "not busy" and a failed data read answered success with 0).
TEST_F(MdioTest, AnUnreadableMdioRegisterEndsTheAccessWithTheReadsStatus)
{
    using Access = zkt::sim::Faults::Access;
    const u32 command = ULVO_GLGEN_MSCA(0), data = ULVO_GLGEN_MSRWD(0);
    mdio().frame_ns = 0; // every frame is done at its first poll
    mdio().Write(1, 2, 0x1234);
    mdio().Write(0, 2, 0x1234);
    const struct {
        const char *name;
        u32 reg;
        u32 spared; // reads of that register let through first
        u32 frames; // frames sent, the last the one that failed
        std::function<s32(hw_40g *, u16 *)> call;
    } cases[] = {
        {"c45 read, address frame", command, 0, 1,
         [](hw_40g *hw, u16 *v) { return ulvo_read_phy_register_clause45(hw, 1, 2, 5, v); }},
        {"c45 read, read frame", command, 1, 2,
         [](hw_40g *hw, u16 *v) { return ulvo_read_phy_register_clause45(hw, 1, 2, 5, v); }},
        {"c45 read, data", data, 0, 2,
         [](hw_40g *hw, u16 *v) { return ulvo_read_phy_register_clause45(hw, 1, 2, 5, v); }},
        {"c22 read, frame", command, 0, 1,
         [](hw_40g *hw, u16 *v) { return ulvo_read_phy_register_clause22(hw, 2, 5, v); }},
        {"c22 read, data", data, 0, 1,
         [](hw_40g *hw, u16 *v) { return ulvo_read_phy_register_clause22(hw, 2, 5, v); }},
        {"c45 write, address frame", command, 0, 1,
         [](hw_40g *hw, u16 *) { return ulvo_write_phy_register_clause45(hw, 1, 2, 5, 7); }},
        {"c22 write", command, 0, 1, [](hw_40g *hw, u16 *) { return ulvo_write_phy_register_clause22(hw, 2, 5, 7); }},
    };
    for (const auto &c : cases) {
        model().injected_faults().Clear();
        model().injected_faults().FailRegisters(0, c.reg, c.reg, Access::Read, 1, c.spared);
        const u32 frames = mdio().frames();
        u16 value = 0xBEEF;
        EXPECT_EQ(c.call(hw_, &value), (s32)ZEL_HARDWARE_FAILURE) << c.name;
        EXPECT_EQ(value, 0xBEEF) << c.name;
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, c.reg), 0u) << c.name;
        EXPECT_EQ(mdio().frames() - frames, c.frames) << c.name << ": no frame after the failed one";
    }
    // Through the dispatch and the LED reads the same.
    model().injected_faults().FailRegisters(0, data, data, Access::Read);
    u16 value = 0xBEEF;
    EXPECT_EQ(ulvo_read_phy_register(hw_, 1, 2, 5, &value), (s32)ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(value, 0xBEEF);
    hw_->flags &= ~ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    model().injected_faults().FailRegisters(0, command, command, Access::Read, zkt::sim::Faults::kEvery);
    u16 reg = 0xC439;
    EXPECT_EQ(ulvo_led_get_phy(hw_, &reg, &value), (s32)ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(reg, 0xC439);
    EXPECT_EQ(value, 0xBEEF);
    model().injected_faults().Clear();
}

TEST_F(MdioTest, PhyAddressOfAPortFromTheAddressMap)
{
    hw_->func_caps.mdio_port_num = 2;
    model().registers().Poke(ULVO_GLGEN_MDIO_I2C_SEL(2), 0x11u << 5 | 0x03u << 10 | 0x1Fu << 20 | 0x1F);
    EXPECT_EQ(ulvo_get_phy_address(hw_, 0), 0x11);
    EXPECT_EQ(ulvo_get_phy_address(hw_, 1), 0x03);
    EXPECT_EQ(ulvo_get_phy_address(hw_, 3), 0x1F);
    EXPECT_EQ(ulvo_get_phy_address(hw_, 2), 0x00);
}

TEST_F(MdioTest, GpioLedsSkipForeignPinsAndIgnoredModes)
{
    for (int pin = 22; pin <= 29; pin++)
        hw_->func_caps.led[pin] = true;
    hw_->port = 1;
    SetGpio(22, 0x8 | 0x1 | 3u << 12);      // no port: never ours
    SetGpio(23, 0x1 | 12u << 12);           // mode 12: skipped
    SetGpio(24, 0x0 | 4u << 12);            // another port
    SetGpio(25, 0x1 | 6u << 12 | 0xF00000); // ours
    SetGpio(26, 0x1 | 7u << 12);
    EXPECT_EQ(ulvo_led_is_mine(hw_, 22), 0u);
    EXPECT_EQ(ulvo_led_get(hw_), 6u);
    ulvo_led_set(hw_, 9, true);
    EXPECT_EQ(Gpio(25), 0x1 | 9u << 12 | 0x800 | 0xF00000);
    EXPECT_EQ(Gpio(22), 0x8 | 0x1 | 3u << 12);
    EXPECT_EQ(Gpio(23), 0x1 | 12u << 12);
    EXPECT_EQ(Gpio(26), 0x1 | 7u << 12);
    const std::string text = DebugOutput(0x40, [&] { ulvo_led_set(hw_, 0x20, false); });
    EXPECT_NE(text.find("invalid mode passed in 20"), std::string::npos);
    EXPECT_EQ(Gpio(25), 0x1 | 9u << 12 | 0x800 | 0xF00000);
    // A pin without the LED capability is not ours.
    hw_->func_caps.led[25] = false;
    EXPECT_EQ(ulvo_led_get(hw_), 7u);
}

TEST_F(MdioTest, ExternalCopperLedsNeedNoCapabilityAndSetBitSeven)
{
    Rebuild("ext-phy clause45", kCopperDevice);
    hw_->port = 0;
    SetGpio(22, 2u << 12 | 0x300);
    ulvo_led_set(hw_, 0x03, false);
    EXPECT_EQ(Gpio(22), 3u << 12 | 0x80);
    ulvo_led_set(hw_, 0x13, false);
    EXPECT_EQ(Gpio(22), 0x13u << 12);
}

TEST_F(MdioTest, PhyLedsGoThroughTheFirmwareToRegisterC430WithFeatureFlag4)
{
    hw_->flags |= ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    mdio().Write(30, 0xC430, 0x0030);
    u16 reg = 0, value = 0;
    ASSERT_EQ(ulvo_led_get_phy(hw_, &reg, &value), ULVO_SUCCESS);
    EXPECT_EQ(reg, 0xC430);
    EXPECT_EQ(value, 0x0030);
    ASSERT_EQ(ulvo_led_set_phy(hw_, true, 0xC432, 0), ULVO_SUCCESS);
    for (const auto &entry : pf_queue().log()) {
        EXPECT_EQ(zkt::sim::DescGet32(entry.written, 20), 0xC430u);
        EXPECT_EQ(entry.written[16], 1);
        EXPECT_EQ(entry.written[17], 30);
        EXPECT_EQ(entry.written[18], 0) << "page change on";
    }
    EXPECT_EQ(mdio().Read(30, 0xC432), 0);
    EXPECT_EQ(mdio().Read(30, 0xC430), 0x100);
}

TEST_F(MdioTest, PhyLedsOverMdioFindTheLinkLedAndSetItOnOrOff)
{
    hw_->flags &= ~ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    model().registers().Poke(ULVO_GLGEN_MDIO_I2C_SEL(0), 5u << 5);
    mdio().Write(30, 0xC431, 0x0040);
    u16 reg = 0, value = 0;
    ASSERT_EQ(ulvo_led_get_phy(hw_, &reg, &value), ULVO_SUCCESS);
    EXPECT_EQ(reg, 0xC431);
    EXPECT_EQ(value, 0x0040);
    const struct {
        bool on;
        u32 mode;
        std::vector<u16> writes;
    } cases[] = {
        {true, 0, {0, 0x100}},
        {false, 0x80000000u | 0x0055, {0, 0, 0x55}},
    };
    for (const auto &c : cases) {
        mdio().Write(30, 0xC431, 0x0040);
        const size_t start = LedWrites(0xC431).size();
        ASSERT_EQ(ulvo_led_set_phy(hw_, c.on, 0xC431, c.mode), ULVO_SUCCESS);
        const auto all = LedWrites(0xC431);
        EXPECT_EQ(std::vector<u16>(all.begin() + start, all.end()), c.writes);
    }
    // The PHY's address comes from the port number and the address map: an
    // unreadable one named address 0, another PHY, whose LED was then
    // written. The read's failure is the answer and no frame is sent.
    for (const u32 unreadable : {(u32)ULVO_PFGEN_PORTNUM, (u32)ULVO_GLGEN_MDIO_I2C_SEL(0)}) {
        SCOPED_TRACE(testing::Message() << std::hex << unreadable);
        const u32 frames = mdio().frames();
        model().injected_faults().FailRegisters(0, unreadable, unreadable, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(ulvo_led_set_phy(hw_, true, 0xC431, 0), (s32)ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(mdio().frames(), frames);
    }
    mdio().SetNeverReady(true);
    EXPECT_EQ(ulvo_led_get_phy(hw_, &reg, &value), ULVO_ERR_TIMEOUT);
}

TEST_F(MdioTest, BlinkingTogglesOnceAnIntervalAndRestoresTheLed)
{
    hw_->flags &= ~ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    model().registers().Poke(ULVO_GLGEN_MDIO_I2C_SEL(0), 5u << 5);
    mdio().Write(30, 0xC430, 0x0000);
    mdio().Write(30, 0xC431, 0x0000);
    mdio().Write(30, 0xC432, 0x00A7);
    const u64 before = clock().Peek();
    ASSERT_EQ(ulvo_blink_phy_link_led(hw_, 2, 500), ULVO_SUCCESS);
    EXPECT_EQ(LedWrites(0xC432), (std::vector<u16>{0, 0x100, 0, 0x100, 0, 0x00A7}));
    EXPECT_GE(clock().Peek() - before, 2000000000ull);
    EXPECT_TRUE(LedWrites(0xC430).empty());
    // No interval: off and back.
    ASSERT_EQ(ulvo_blink_phy_link_led(hw_, 2, 0), ULVO_SUCCESS);
    EXPECT_EQ(LedWrites(0xC432).size(), 8u);
    EXPECT_EQ(mdio().Read(30, 0xC432), 0x00A7);

    // Through the firmware only register 0xC430 blinks.
    hw_->flags |= ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    mdio().Write(30, 0xC430, 0x0050);
    pf_queue().ClearLog();
    ASSERT_EQ(ulvo_blink_phy_link_led(hw_, 1, 500), ULVO_SUCCESS);
    std::vector<u32> written;
    for (const auto &entry : pf_queue().log()) {
        EXPECT_EQ(zkt::sim::DescGet32(entry.written, 20), 0xC430u);
        if (zkt::sim::DescGet16(entry.written, 2) == 0x0628)
            written.push_back(zkt::sim::DescGet32(entry.written, 24));
    }
    EXPECT_EQ(written, (std::vector<u32>{0, 0x100, 0, 0x50}));
    EXPECT_EQ(mdio().Read(30, 0xC432), 0x00A7);
}

TEST_F(MdioTest, BlinkingCountsItsDurationWithoutWrapping)
{
    // A duration past 2^32 milliseconds must neither shrink (the bound taken
    // modulo 2^32) nor run for ever (the elapsed time wrapping below it).
    hw_->flags &= ~ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    model().registers().Poke(ULVO_GLGEN_MDIO_I2C_SEL(0), 5u << 5);
    mdio().Write(30, 0xC430, 0x0030);
    // 4294968 s is 4294968000 ms: steps at 0, 2^31 and 2^32 ms fall inside it.
    ASSERT_EQ(ulvo_blink_phy_link_led(hw_, 4294968, 0x80000000u), ULVO_SUCCESS);
    EXPECT_EQ(LedWrites(0xC430), (std::vector<u16>{0, 0x100, 0, 0x100, 0x0030}));
}

} // namespace
} // namespace zkt::test
