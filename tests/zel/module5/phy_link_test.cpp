// PHY and link commands against the simulated port: the abilities read with
// its retries, link caching and refresh, flow control, EEE, the slow
// platform, the PHY-register commands' MDIO selection and the LPI
// statistics.
#include <algorithm>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_phy.h"

namespace zkt::test {
namespace {

// Exercises link and PHY calls on hw_ and checks each from two sides: what the call returns and
// leaves in hw_, and which descriptors reached the simulated admin queue. A test sets the port
// state or arms a return code first, makes the call, then reads the queue log. SetUp builds the
// model and starts the queue. Tests that need another device or other settings call Rebuild, and
// change port() and hw_ after it. Since the log is cleared on each start, log positions and opcode
// counts cover only the test's own commands.
class PhyLinkTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        Start();
    }
    void Start()
    {
        StartAdminQueue();
        // Drops the commands of the queue's start-up. Without this, log()[1] and comparisons of
        // the whole opcode list would be off by those entries.
        pf_queue().ClearLog();
    }
    void Rebuild(const std::string &settings, u16 device)
    {
        Build(settings, device);
        Start();
    }
    zkt::sim::BrenmoorPortState &port() { return firmware().port.state; }
    // Counts the commands with this opcode since the log was last cleared, so a test that makes
    // several calls clears the log before the one it measures.
    size_t Sent(u16 opcode)
    {
        const auto ops = Opcodes();
        return (size_t)std::count(ops.begin(), ops.end(), opcode);
    }
    // The log must hold at least one entry: back() on an empty log is undefined, so call this only
    // after a command was sent.
    const zkt::sim::QueueDescriptor &LastWritten() { return pf_queue().log().back().written; }
};

TEST_F(PhyLinkTest, AbilitiesRetryTryAgainAndTurnAnIoErrorIntoUnknownPhy)
{
    // `times` is how many answers in a row carry `code`; `sends` is how many 0x0600 commands the
    // driver must then have issued.
    struct Case {
        u16 code;
        int times;
        s32 status;
        size_t sends;
    };
    // 500 refusals use up exactly 500 tries and end in a timeout; a 501st try would have
    // succeeded, so the row pins the limit. After 3 refusals the fourth try succeeds, hence 4
    // sends. The other two codes are final at the first answer.
    const Case cases[] = {
        {ULVO_AQ_RC_EAGAIN, 500, ULVO_ERR_TIMEOUT, 500},
        {ULVO_AQ_RC_EAGAIN, 3, ULVO_SUCCESS, 4},
        {ULVO_AQ_RC_EIO, 1, ULVO_ERR_UNKNOWN_PHY, 1},
        {ULVO_AQ_RC_EINVAL, 1, ULVO_ERR_ADMIN_QUEUE_ERROR, 1},
    };
    for (const Case &c : cases) {
        pf_queue().ClearLog();
        firmware().SetReturnCode(0x0600, c.code, c.times);
        ulvo_aq_get_phy_abilities_resp abilities = {};
        EXPECT_EQ(ulvo_aq_get_phy_capabilities(hw_, false, false, &abilities, nullptr), c.status) << c.code;
        EXPECT_EQ(Sent(0x0600), c.sends) << c.code;
    }
    // Missing output storage is refused as a parameter error.
    EXPECT_EQ(ulvo_aq_get_phy_capabilities(hw_, false, false, nullptr, nullptr), ULVO_ERR_PARAM);
}

TEST_F(PhyLinkTest, InitialAbilitiesSetThePhyTypeSetOrRefreshTheLinkOnNewFirstGenerationFirmware)
{
    // The value is 40 bits wide on purpose: a result cut to 32 bits would read 0x345678AB and fail
    // below.
    port().phy_types = 0x12345678ABull;
    ulvo_aq_get_phy_abilities_resp abilities = {};
    ASSERT_EQ(ulvo_aq_get_phy_capabilities(hw_, true, true, &abilities, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet32(LastWritten(), 16), 3u);
    EXPECT_EQ(hw_->phy_types, 0x12345678ABull);
    EXPECT_EQ(pf_queue().log().back().written[0] & 0xFF, 0u);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 0), ULVO_AQ_FLAG_SI | ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_LB);

    // MAC type 1 with API 1.7 refreshes the link instead.
    Rebuild("api-version 1.7", kFirstGeneration);
    hw_->phy_types = 0;
    ASSERT_EQ(ulvo_aq_get_phy_capabilities(hw_, false, true, &abilities, nullptr), ULVO_SUCCESS);
    // The whole list is compared, so both the order and the absence of any further command are
    // checked.
    EXPECT_EQ(Opcodes(), (std::vector<u16>{0x0600, 0x0607}));
}

TEST_F(PhyLinkTest, LinkStatusFillsTheCacheAndAFailedRefreshLeavesItAlone)
{
    port().phy_type = 0x1C;
    port().link_speed = 0x20;
    port().link_info = 0x41;
    port().an_info = 0x60 | 0x01;
    port().ext_info = 0x5;
    port().loopback = 0x6;
    port().max_frame_size = 1522;
    // The byte is 0x4F and is taken apart below: the low two bits give fec_info 3, bit 0x04 gives
    // crc_enable, and 0x48 is the pacing.
    port().config = 0x03 | 0x04 | (0x9 << 3);
    // The shift binds before the OR, giving 0xC010000000: a high part above bit 32 and a low part,
    // which have to be joined into one set again.
    port().phy_types = 0xC0ull << 32 | 0x10000000u;
    hw_->flags |= ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    hw_->mac_type = ULVO_MAC_FIRST; // the PHY-type set comes from the link status
    hw_->get_link_info = true;
    ulvo_link_status copy = {};
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, true, &copy, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), 3);
    EXPECT_EQ(hw_->link_info.phy_type, 0x1Cu);
    EXPECT_EQ(hw_->link_info.link_speed, 0x20u);
    EXPECT_EQ(hw_->link_info.ext_info, 0x5);
    EXPECT_EQ(hw_->link_info.loopback, 0x6);
    EXPECT_EQ(hw_->link_info.max_frame_size, 1522);
    EXPECT_EQ(hw_->link_info.fec_info, 0x3);
    EXPECT_EQ(hw_->link_info.crc_enable, 1);
    // The pacing bits stay in their place of the configuration byte.
    EXPECT_EQ(hw_->link_info.pacing, 0x9 << 3);
    EXPECT_EQ(hw_->link_info.lse_enable, 1);
    EXPECT_EQ(hw_->fc_current_mode, (u32)ULVO_FC_FULL);
    EXPECT_EQ(hw_->media_type, (u32)ULVO_MEDIA_TYPE_FIBER);
    EXPECT_EQ(hw_->phy_types, 0xC010000000ull);
    // A successful refresh clears the request flag. The failed one further down has to leave it
    // set, so that the next reader asks the firmware again.
    EXPECT_FALSE(hw_->get_link_info);
    // Compares every byte, so a field missing from the caller's copy would show.
    EXPECT_EQ(memcmp(&copy, &hw_->link_info, sizeof(copy)), 0);

    // A refresh the firmware fails changes nothing.
    const ulvo_link_status before = hw_->link_info;
    const u32 media = hw_->media_type;
    hw_->get_link_info = true;
    // Differs from the cached 0x1C, so a cache updated despite the error would be noticed.
    port().phy_type = 0x01;
    firmware().SetReturnCode(0x0607, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(memcmp(&before, &hw_->link_info, sizeof(before)), 0);
    EXPECT_EQ(hw_->media_type, media);
    EXPECT_TRUE(hw_->get_link_info);
    // get_link_status reports the failure and the old link.
    bool up = false;
    // An armed code is used up by one command unless a count is given, so it is armed again before
    // each call.
    firmware().SetReturnCode(0x0607, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ulvo_get_link_status(hw_, &up), ULVO_ERR_ADMIN_QUEUE_ERROR);
    // The cached link_info is still 0x41, whose bit 0 means link up.
    EXPECT_TRUE(up);
    firmware().SetReturnCode(0x0607, ULVO_AQ_RC_EIO);
    // The speed query has no status to return, so a failed refresh gives 0 and not the 0x20 still
    // in the cache.
    EXPECT_EQ(ulvo_get_link_speed(hw_), 0u);
}

TEST_F(PhyLinkTest, PauseBitsOfTheAutonegotiationGiveTheFlowControlMode)
{
    // The two rows with a single bit matter most: with 0x60 or 0x00 alone, swapped receive and
    // transmit bits would go unnoticed.
    const struct {
        u8 an_info;
        u32 mode;
    } cases[] = {{0x60, ULVO_FC_FULL}, {0x40, ULVO_FC_RX_PAUSE}, {0x20, ULVO_FC_TX_PAUSE}, {0x00, ULVO_FC_NONE}};
    for (const auto &c : cases) {
        port().an_info = c.an_info;
        ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
        EXPECT_EQ(hw_->fc_current_mode, c.mode) << (int)c.an_info;
    }
}

TEST_F(PhyLinkTest, OldFirstGenerationFirmwareReportsPhyType22AsFourteen)
{
    // Version 3.90 has a minor number above 40 but still counts as older than 4.40, so the major
    // number has to be compared first. The last row has an old version on the other generation and
    // keeps 14.
    const struct {
        const char *version;
        u16 device;
        u32 phy_type;
    } cases[] = {{"4.33", kFirstGeneration, 22}, {"4.40", kFirstGeneration, 14}, {"3.90", kFirstGeneration, 22},
                 {"4.33", kSecondGeneration, 14}};
    for (const auto &c : cases) {
        // The port is set to 14 in every row, so a 22 can only come from the translation by
        // version and device.
        Rebuild(std::string("firmware-version ") + c.version + "\nlink-phy-type 14", c.device);
        ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
        EXPECT_EQ(hw_->link_info.phy_type, c.phy_type) << c.version << " " << c.device;
    }
}

TEST_F(PhyLinkTest, MediaTypeFromThePhyTypeOrThePhyTypeSet)
{
    // With the set empty, the PHY type alone decides in the first rows. 0x1F0 matches no media, so
    // the set decides, and all its bits must belong to one media: 0x100000 is fiber, but 0x100001
    // mixes in a foreign bit and becomes unknown. 0x6 has two bits of the same media and stays
    // backplane.
    const struct {
        u32 phy_type;
        u64 set;
        u32 media;
    } cases[] = {
        {2, 0, ULVO_MEDIA_TYPE_BACKPLANE},     {31, 0, ULVO_MEDIA_TYPE_BACKPLANE},
        {36, 0, ULVO_MEDIA_TYPE_DA},           {49, 0, ULVO_MEDIA_TYPE_BASET},
        {34, 0, ULVO_MEDIA_TYPE_FIBER},        {0x1F0, 0x100000, ULVO_MEDIA_TYPE_FIBER},
        {0x1F0, 0x100001, ULVO_MEDIA_TYPE_UNKNOWN}, {0x1F0, 0x20000, ULVO_MEDIA_TYPE_BASET},
        {0x1F0, 0x20002, ULVO_MEDIA_TYPE_UNKNOWN},  {0x1F0, 0x400, ULVO_MEDIA_TYPE_DA},
        {0x1F0, 0x6, ULVO_MEDIA_TYPE_BACKPLANE},    {0x1F0, 0, ULVO_MEDIA_TYPE_UNKNOWN},
    };
    for (const auto &c : cases) {
        hw_->link_info.phy_type = c.phy_type;
        hw_->phy_types = c.set;
        EXPECT_EQ(ulvo_get_media_type(hw_), c.media) << c.phy_type << " 0x" << std::hex << c.set;
    }
}

TEST_F(PhyLinkTest, RefreshTakesRequestedFecAndModuleTypeUnlessTheLinkJustWentDown)
{
    port().link_info = 0x41;
    port().fec_config = 0x10;
    ASSERT_EQ(ulvo_update_link_info(hw_), ULVO_SUCCESS);
    // The port's 0x10 is not copied but becomes the two bits 0x08 and 0x04; the plain 0x04 set
    // further down is passed on as it is.
    EXPECT_EQ(hw_->link_info.req_fec_info, 0x0C);
    EXPECT_EQ(hw_->link_info.module_type[2], 0x03);
    port().fec_config = 0x04;
    ASSERT_EQ(ulvo_update_link_info(hw_), ULVO_SUCCESS);
    EXPECT_EQ(hw_->link_info.req_fec_info, 0x04);
    // The link goes down: no abilities read.
    port().link_info = 0x40;
    pf_queue().ClearLog();
    // Relies on the refreshes before it, which left the link up in the cache: what counts is the
    // change from up to down. Clearing the log just before leaves only this call's commands to
    // compare.
    ASSERT_EQ(ulvo_update_link_info(hw_), ULVO_SUCCESS);
    EXPECT_EQ(Opcodes(), std::vector<u16>{0x0607});
}

TEST_F(PhyLinkTest, FlowControlSendsAConfigurationOnlyWhenThePauseBitsChange)
{
    // Mode 3 with both pause bits set already: only the refresh.
    port().abilities = 0x1B;
    hw_->fc_requested_mode = ULVO_FC_FULL;
    // Starts as 0xFF so that the 0 expected below proves the call cleared it.
    u8 failures = 0xFF;
    ASSERT_EQ(ulvo_set_fc(hw_, &failures, true), ULVO_SUCCESS);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Sent(0x0601), 0u);
    EXPECT_EQ(Sent(0x0607), 1u);

    // Receive pause only: a configuration with the new byte, and the port's
    // link reads back as receive pause.
    port().eee_capability = 0x6;
    port().eee_control = 0x10000;
    hw_->fc_requested_mode = ULVO_FC_RX_PAUSE;
    pf_queue().ClearLog();
    ASSERT_EQ(ulvo_set_fc(hw_, &failures, true), ULVO_SUCCESS);
    ASSERT_EQ(Sent(0x0601), 1u);
    // Entry 0 is the abilities read (0x0600) that the new configuration is built from.
    const auto &config = pf_queue().log()[1].written;
    // The old pause bits are masked off before the new one goes in: 0x1B becomes 0x18, then 0x3A
    // with 0x2 and the 0x20 that goes with the last argument.
    EXPECT_EQ(config[21], (0x1B & 0xFC) | 0x2 | 0x20);
    EXPECT_EQ(zkt::sim::DescGet16(config, 22), 0x6);
    EXPECT_EQ(zkt::sim::DescGet32(config, 24), 0x10000u);
    EXPECT_EQ(config[30], 0x0C);
    EXPECT_EQ(hw_->fc_current_mode, (u32)ULVO_FC_RX_PAUSE);

    // First generation on firmware 6 clears the link-enable bit.
    Rebuild("", kFirstGeneration);
    port().abilities = 0x18;
    hw_->fc_requested_mode = ULVO_FC_TX_PAUSE;
    ASSERT_EQ(ulvo_set_fc(hw_, &failures, false), ULVO_SUCCESS);
    // 0x18 loses 0x10 and gains the transmit pause bit, giving 0x09. The last argument is false
    // here, so 0x20 is not added.
    EXPECT_EQ(pf_queue().log()[1].written[21], 0x08 | 0x1);

    // Failures by step.
    firmware().SetReturnCode(0x0600, ULVO_AQ_RC_EINVAL);
    EXPECT_EQ(ulvo_set_fc(hw_, &failures, false), ULVO_ERR_ADMIN_QUEUE_ERROR);
    // Only the bit of the first step is set: without the abilities there is nothing to build a
    // configuration from.
    EXPECT_EQ(failures, ULVO_SET_FC_AQ_FAIL_GET);
    // The port already has transmit pause from the call above. Asking for that mode again would
    // send no 0x0601, and the failure armed for it would not be met.
    hw_->fc_requested_mode = ULVO_FC_NONE;
    firmware().SetReturnCode(0x0601, ULVO_AQ_RC_EINVAL);
    // Two failures are needed because the refresh is tried twice; with one, the second try would
    // succeed.
    firmware().SetReturnCode(0x0607, ULVO_AQ_RC_EINVAL, 2);
    const u64 before = clock().Peek();
    EXPECT_EQ(ulvo_set_fc(hw_, &failures, false), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(failures, ULVO_SET_FC_AQ_FAIL_SET | ULVO_SET_FC_AQ_FAIL_UPDATE);
    EXPECT_GE(clock().Peek() - before, 1000000000ull) << "a second refresh a second later";
}

TEST_F(PhyLinkTest, EeeNeedsAnInitialCapabilityAndSetsTheEnableBit)
{
    // The default model has no EEE capability, so enabling is refused before any configuration
    // goes out.
    EXPECT_EQ(ulvo_enable_eee(hw_, true), ULVO_ERR_CONFIG);
    EXPECT_EQ(Sent(0x0601), 0u);

    Rebuild("eee-capability 0x6", kSecondGeneration);
    port().eee_capability = 0x2; // the current one differs from the initial one
    ASSERT_EQ(ulvo_enable_eee(hw_, true), ULVO_SUCCESS);
    // Enabling writes back the 0x6 from start-up, not the current 0x2. Disabling writes 0 to the
    // port, so a later enable could not learn the value from there.
    EXPECT_EQ(port().eee_capability, 0x6);
    EXPECT_EQ(port().eee_control & 0x10000u, 0x10000u);
    EXPECT_EQ(port().abilities & 0x20, 0x20);
    ASSERT_EQ(ulvo_enable_eee(hw_, false), ULVO_SUCCESS);
    EXPECT_EQ(port().eee_capability, 0);
    EXPECT_EQ(port().eee_control & 0x10000u, 0u);
}

TEST_F(PhyLinkTest, TheSlowPlatformHasAFixedLinkAndTakesConfigurationsWithoutCommands)
{
    Rebuild("", 0x4E37);
    ASSERT_TRUE(hw_->slow_platform);
    pf_queue().ClearLog();
    hw_->get_link_info = true;
    ulvo_link_status copy = {};
    // A marker value: it has to survive the call, because on this platform the caller's copy is
    // not filled.
    copy.link_speed = 0x77;
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, true, &copy, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(hw_->link_info.phy_type, 18u);
    EXPECT_EQ(hw_->link_info.link_speed, 4u);
    EXPECT_EQ(hw_->link_info.an_info, 0x80);
    EXPECT_EQ(hw_->media_type, (u32)ULVO_MEDIA_TYPE_BASET);
    EXPECT_EQ(copy.link_speed, 0x77u);
    // The request flag stays set as well, unlike after a real refresh.
    EXPECT_TRUE(hw_->get_link_info);
    ulvo_aq_phy_config config = {};
    EXPECT_EQ(ulvo_aq_set_phy_config(hw_, &config, nullptr), ULVO_SUCCESS);
    EXPECT_TRUE(pf_queue().log().empty());
}

TEST_F(PhyLinkTest, AnEnabledLinkEventFollowsALinkChange)
{
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, true, nullptr, nullptr), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_set_link_restart_an(hw_, false, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(pf_queue().log().back().written[16], 2);
    u8 message[64];
    ulvo_arq_event_info event = {};
    event.buf_len = sizeof(message);
    event.msg_buf = message;
    // Takes the link-down event off the receive queue. The later check for an empty queue depends
    // on this one having been consumed.
    ASSERT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0607);
    EXPECT_EQ(ulvo_desc_get8(&event.desc, 20) & 0x1, 0);
    // Events off: the link comes back without one.
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_set_link_restart_an(hw_, true, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_ERR_ADMIN_QUEUE_NO_WORK);
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(hw_->link_info.link_info & 0x1, 1);
}

TEST_F(PhyLinkTest, MacConfigurationDropModeNeedsTheFeatureFlag)
{
    // A frame size of 0 is refused before a descriptor is written, hence the empty log.
    EXPECT_EQ(ulvo_aq_set_mac_config(hw_, 0, true, 1, false, nullptr), ULVO_ERR_PARAM);
    EXPECT_TRUE(pf_queue().log().empty());
    hw_->flags &= ~ULVO_HW_FLAG_DROP_MODE;
    const std::string text = DebugOutput(0x40, [&] {
        EXPECT_EQ(ulvo_aq_set_mac_config(hw_, 9000, true, 0x1F, true, nullptr), ULVO_SUCCESS);
    });
    EXPECT_NE(text.find("This FW api version does not support drop mode.\n"), std::string::npos);
    // The pacing is cut to four bits: 0x1F becomes 0xF, and the byte is 0x7C. Shifted uncut it
    // would be 0xF8 and set 0x80, the drop mode bit that must stay clear without the feature flag.
    EXPECT_EQ(LastWritten()[18], (0xF << 3) | 0x04);
    hw_->flags |= ULVO_HW_FLAG_DROP_MODE;
    EXPECT_EQ(ulvo_aq_set_mac_config(hw_, 9000, false, 2, true, nullptr), ULVO_SUCCESS);
    // 0x90: pacing 2 in place, drop mode set, and no 0x04 because CRC is off.
    EXPECT_EQ(LastWritten()[18], (2 << 3) | 0x80);
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(hw_->link_info.max_frame_size, 9000);
    EXPECT_EQ(hw_->link_info.pacing, 2 << 3);
    EXPECT_EQ(hw_->link_info.crc_enable, 0);
}

TEST_F(PhyLinkTest, PhyRegisterCommandsSelectTheMdioInterfaceOnlyWithTheExtendedFlag)
{
    const struct {
        bool flag;
        u8 select;
        // Enters the byte inverted: bit 0x01 is set when the page is not to change.
        bool page_change;
        u8 byte18;
        bool message;
    } cases[] = {
        {true, 1, true, 0x02 | (2 << 2), false},
        {true, 1, false, 0x01 | 0x02 | (2 << 2), false},
        {false, 1, true, 0x00, true},
        {true, 0, true, 0x00, false},
    };
    for (const auto &c : cases) {
        // Both branches write the flag, so no row inherits it from the row before.
        if (c.flag)
            hw_->flags |= ULVO_HW_FLAG_AQ_PHY_ACCESS_EXTENDED;
        else
            hw_->flags &= ~ULVO_HW_FLAG_AQ_PHY_ACCESS_EXTENDED;
        const std::string text = DebugOutput(0x40, [&] {
            EXPECT_EQ(ulvo_aq_set_phy_register_ext(hw_, c.select, 7, c.page_change, true, 2, 0x1234, 0xBEEF, nullptr),
                      ULVO_SUCCESS);
        });
        EXPECT_EQ(LastWritten()[18], c.byte18) << c.flag << c.select << c.page_change;
        EXPECT_EQ(text.find("MDIO I/F number selection not supported by current FW version.\n") != std::string::npos,
                  c.message);
        // Reset for each row, so that 0xBEEF has to come from the read itself.
        u32 value = 0;
        ASSERT_EQ(ulvo_aq_get_phy_register_ext(hw_, c.select, 7, c.page_change, true, 2, 0x1234, &value, nullptr),
                  ULVO_SUCCESS);
        EXPECT_EQ(value, 0xBEEFu);
        EXPECT_EQ(LastWritten()[18], c.byte18);
    }
    EXPECT_EQ(model().mdio().Read(7, 0x1234), 0xBEEF) << "select 1 is the external PHY";
}

TEST_F(PhyLinkTest, AdvertisementRegistersAndActivitiesFillOutputsOnlyOnSuccess)
{
    // Wider than 32 bits, so losing the upper part of the register would be seen.
    ASSERT_EQ(ulvo_aq_set_local_advt_reg(hw_, 0xABCD12345678ull, nullptr), ULVO_SUCCESS);
    u64 value = 0;
    ASSERT_EQ(ulvo_aq_get_local_advt_reg(hw_, &value, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(value, 0xABCD12345678ull);
    ASSERT_EQ(ulvo_aq_get_partner_advt(hw_, &value, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(value, port().partner_advt);
    // The error comes with an answer already filled in, so only the driver's check of the status
    // keeps the data out of `value`.
    firmware().SetReturnCodeAfterAnswer(0x0616, ULVO_AQ_RC_EIO);
    value = 7;
    EXPECT_EQ(ulvo_aq_get_partner_advt(hw_, &value, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(value, 7u);

    u32 status = 0, data0 = 0, data1 = 0;
    // One missing output pointer is enough for a refusal.
    EXPECT_EQ(ulvo_aq_run_phy_activity(hw_, 16, 0x801B, &status, nullptr, &data1, nullptr), ULVO_ERR_PARAM);
    port().lpi_tx_count = 11;
    port().lpi_rx_count = 22;
    ASSERT_EQ(ulvo_aq_run_phy_activity(hw_, 16, 0x801B, &status, &data0, &data1, nullptr), ULVO_SUCCESS);
    // 4 is the status the LPI functions accept; the tests below set 5 and 3 and expect an error
    // from them.
    EXPECT_EQ(status, 4u);
    EXPECT_EQ(data0, 11u);
    EXPECT_EQ(data1, 22u);
    EXPECT_EQ(LastWritten()[17], 16);
}

TEST_F(PhyLinkTest, PortSettingsShapeTheLinkAndTheExternalPhy)
{
    Rebuild("link-phy-type 0x11\nlink-speed 0x08\nlink-up no\nphy-types 0xC000000000\neee-capability 0x6\n"
            "ext-phy clause22\nphy-address 7\nmdio-interface 2\nport 1",
            kSecondGeneration);
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(hw_->link_info.phy_type, 0x11u);
    EXPECT_EQ(hw_->link_info.link_speed, 0x08u);
    EXPECT_EQ(hw_->link_info.link_info & 0x1, 0);
    EXPECT_EQ(hw_->media_type, (u32)ULVO_MEDIA_TYPE_BASET);
    ulvo_aq_get_phy_abilities_resp abilities = {};
    ASSERT_EQ(ulvo_aq_get_phy_capabilities(hw_, false, true, &abilities, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(abilities.eee_capability, 0x6);
    EXPECT_EQ(hw_->phy_types, 0xC000000000ull);
    EXPECT_EQ(model().mdio().phy, zkt::sim::BrenmoorMdio::Phy::kClause22);
    EXPECT_EQ(model().mdio().interface, 2u);
    hw_->func_caps.mdio_port_num = 2;
    EXPECT_EQ(ulvo_get_phy_address(hw_, 1), 7);

    std::string error;
    // The numbers are the first ones that no longer fit: 256 in 8 bits, 0x10000000000 in 40,
    // 0x10000 in 16, 32 in 5 and 4 in 2. The others are words or digits the setting does not know.
    for (const char *bad : {"link-phy-type 256", "link-speed x", "link-up maybe", "phy-types 0x10000000000",
                            "eee-capability 0x10000", "ext-phy clause44", "phy-address 32",
                            "mdio-interface 4"}) {
        EXPECT_EQ(zkt::sim::InstallTopology(BrenmoorTopology(bad, kSecondGeneration), "bad", &error), nullptr)
            << bad;
    }
}

class LpiTest : public PhyLinkTest {
protected:
    // Device id for Rebuild that selects the path counting through PHY activities.
    static constexpr u16 kCopper = 0x4E0C;
};

// The LPI state and counters of the register path: a register that cannot
// be read was answered as state off and as counters of 0 (an accumulating
// total then gained nothing, or a later reading counted twice). The read's
// failure is the answer and the totals stay as they were.
TEST_F(LpiTest, UnreadableLpiRegistersAreNotAnsweredAsZeros)
{
    model().registers().Poke(0x1E43C0, 5);
    model().registers().Poke(0x1E43A0, 6);
    model().registers().Poke(0x1E4320, 0x80000000u);
    // One register fails per pass. When 0x1E43A0, the receive counter, fails, the transmit counter
    // is still readable, yet its total must stay at 100 too: the update is all or nothing.
    for (const u32 reg : {0x1E4320u, 0x1E43C0u, 0x1E43A0u}) {
        SCOPED_TRACE(testing::Message() << std::hex << reg);
        model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read);
        if (reg == 0x1E4320u) {
            ulvo_lpi_status lpi = {};
            EXPECT_EQ(ulvo_get_phy_lpi_status(hw_, &lpi), (s32)ZEL_HARDWARE_FAILURE);
        } else {
            u64 tx_offset = 0, tx_total = 100, rx_offset = 0, rx_total = 200;
            EXPECT_EQ(ulvo_lpi_stat_update(hw_, false, &tx_offset, &tx_total, &rx_offset, &rx_total),
                      (s32)ZEL_HARDWARE_FAILURE);
            EXPECT_EQ(tx_total, 100u);
            EXPECT_EQ(rx_total, 200u);
        }
        // Shows that the armed fault was really met, so the error did not come from somewhere
        // else.
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the read was not reached";
    }
}

TEST_F(LpiTest, TheCopperPhyCountsThroughActivitiesOtherDevicesInRegisters)
{
    // Second generation: registers, accumulating.
    model().registers().Poke(0x1E43C0, 5);
    model().registers().Poke(0x1E43A0, 6);
    model().registers().Poke(0x1E4320, 0x80000000u);
    u64 tx_offset = 0, tx_total = 100, rx_offset = 0, rx_total = 200;
    ASSERT_EQ(ulvo_lpi_stat_update(hw_, false, &tx_offset, &tx_total, &rx_offset, &rx_total), ULVO_SUCCESS);
    // The register path adds each reading to the running total: 100 + 5 here and 200 + 6 for
    // receive.
    EXPECT_EQ(tx_total, 105u);
    EXPECT_EQ(rx_total, 206u);
    ulvo_lpi_status lpi = {};
    ASSERT_EQ(ulvo_get_phy_lpi_status(hw_, &lpi), ULVO_SUCCESS);
    EXPECT_TRUE(lpi.tx_lpi_status);
    EXPECT_FALSE(lpi.rx_lpi_status);
    u64 tx_duration = 0, rx_duration = 0;
    EXPECT_EQ(ulvo_get_lpi_duration(hw_, &lpi, &tx_duration, &rx_duration), ULVO_ERR_NOT_IMPLEMENTED);

    // The copper PHY at speed code 0x80.
    Rebuild("link-speed 0x80\next-phy clause45", kCopper);
    // Loads the speed code into the link cache before the LPI calls that depend on it.
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
    model().mdio().Write(3, 1, 0x0100);
    ASSERT_EQ(ulvo_get_phy_lpi_status(hw_, &lpi), ULVO_SUCCESS);
    EXPECT_FALSE(lpi.tx_lpi_status);
    EXPECT_TRUE(lpi.rx_lpi_status);
    port().lpi_tx_count = 1000;
    port().lpi_rx_count = 2000;
    ASSERT_EQ(ulvo_lpi_stat_update(hw_, false, &tx_offset, &tx_total, &rx_offset, &rx_total), ULVO_SUCCESS);
    // Without an earlier offset, the first reading becomes the offset itself and the total starts
    // again at 0, dropping the 105 from the register path.
    EXPECT_EQ(tx_offset, 1000u);
    EXPECT_EQ(tx_total, 0u);
    port().lpi_tx_count = 1500;
    port().lpi_rx_count = 2001;
    ASSERT_EQ(ulvo_lpi_stat_update(hw_, true, &tx_offset, &tx_total, &rx_offset, &rx_total), ULVO_SUCCESS);
    // Totals are the distance from the stored offsets: 1500 - 1000 and 2001 - 2000. They are
    // replaced here, not accumulated.
    EXPECT_EQ(tx_total, 500u);
    EXPECT_EQ(rx_total, 1u);
    // A PHY reset restarts the counter below its offset: the total is the
    // distance modulo 2^32, not a negative difference turned huge.
    port().lpi_tx_count = 40;
    ASSERT_EQ(ulvo_lpi_stat_update(hw_, true, &tx_offset, &tx_total, &rx_offset, &rx_total), ULVO_SUCCESS);
    // 40 - 1000 is -960, which modulo 2^32 is 4294966336.
    EXPECT_EQ(tx_total, 0x100000000ull - 960);
    port().activity_status = 5;
    EXPECT_EQ(ulvo_lpi_stat_update(hw_, true, &tx_offset, &tx_total, &rx_offset, &rx_total),
              ULVO_ERR_ADMIN_QUEUE_ERROR);
}

TEST_F(LpiTest, DurationsOfTheCopperPhy)
{
    Rebuild("link-speed 4", kCopper);
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
    // The second command goes out only in the first row: both durations read 0 although the status
    // says LPI is active. A single nonzero duration, as in the third row, or an inactive status is
    // enough to stop after one.
    const struct {
        u32 tx, rx;
        bool both;
        u64 tx_out, rx_out;
        std::vector<u32> commands;
    } cases[] = {
        {0, 0, true, 0, 0, {0x1801B, 0x801A}},
        {0, 0, false, 0, 0, {0x1801B}},
        {0, 9, true, 0, 9, {0x1801B}},
        {7, 9, true, 7, 9, {0x1801B}},
    };
    for (const auto &c : cases) {
        // Needed in each pass, as the loop below collects the commands from the entire log.
        pf_queue().ClearLog();
        port().lpi_tx_duration = c.tx;
        port().lpi_rx_duration = c.rx;
        const ulvo_lpi_status lpi = {c.both, c.both};
        // Marker values, so that an expected 0 must have been written by the call.
        u64 tx = 99, rx = 99;
        ASSERT_EQ(ulvo_get_lpi_duration(hw_, &lpi, &tx, &rx), ULVO_SUCCESS);
        EXPECT_EQ(tx, c.tx_out);
        EXPECT_EQ(rx, c.rx_out);
        std::vector<u32> commands;
        for (const auto &entry : pf_queue().log())
            commands.push_back(zkt::sim::DescGet32(entry.written, 20));
        EXPECT_EQ(commands, c.commands);
    }
    // Any activity status other than the accepted one has to surface as an error, not as durations
    // of 0.
    port().activity_status = 3;
    const ulvo_lpi_status lpi = {true, true};
    u64 tx = 0, rx = 0;
    EXPECT_EQ(ulvo_get_lpi_duration(hw_, &lpi, &tx, &rx), ULVO_ERR_ADMIN_QUEUE_ERROR);
}

} // namespace
} // namespace zkt::test
