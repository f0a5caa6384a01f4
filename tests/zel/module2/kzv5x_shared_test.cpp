// The first 10-gigabit shared hardware code on the simulated functions: the
// multicast table with its hash (re-derived in Python), the receive
// addresses, flow control, the link check and reset with their poll counts,
// clause-45 MDIO, loopback, bus information, the bad-link check, counter
// clearing and the adapter stop.
#include <cstring>

#include "../debug_capture_support.h"
#include "kzv5x_test_support.h"
#include "zel_link_calls.h"

namespace {

using namespace zkt::test;

using Kzv5xShared = Kzv5xHostTest;

// Bytes 4 and 5 of an address, the hash's inputs, as Python's argument.
std::string HashBytes(const u8 *a)
{
    char text[40];
    snprintf(text, sizeof(text), "%u,%u", a[4], a[5]);
    return text;
}

TEST_F(Kzv5xShared, MulticastListFillsEntriesThenHashes)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    const u8 list[5][6] = {
        {0x01, 0x00, 0x5E, 0x10, 0x20, 0x30}, {0x01, 0x00, 0x5E, 0x7F, 0xFF, 0xFA},
        {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, {0x33, 0x33, 0x00, 0x00, 0xAB, 0xCD},
        {0x01, 0x80, 0xC2, 0x00, 0x0F, 0xFE},
    };
    model.SetReg(DULM_MTA(127), 0xFFFFFFFFu); // cleared by the update
    const std::string log = CaptureDebug(0x40, [&] { dulm_mc_addr_list_update(&hw(), &list[0][0], 5, 0); });
    EXPECT_EQ(hw().num_mc_addrs, 5u);
    EXPECT_EQ(model.reg(DULM_RAL(1)), 0x105E0001u);
    EXPECT_EQ(model.reg(DULM_RAH(1)), 0x80003020u);
    EXPECT_EQ(model.reg(DULM_RAL(2)), 0x7F5E0001u);
    EXPECT_EQ(model.reg(DULM_RAH(2)), 0x8000FAFFu);
    // 01:00:5E:00:00:01 hashes to 0x010: bit 16 of the first table register.
    EXPECT_NE(log.find("dulm_mc_addr_list_update:  Hash value = 0x010\n"), std::string::npos) << log;
    u32 expected[DULM_MTA_ENTRIES] = {};
    for (int k = 2; k < 5; k++) {
        const u32 hash = std::stoul(Python("((int(args[0]) >> 4) | (int(args[1]) << 4)) & 0xFFF",
                                           {std::to_string(list[k][4]), std::to_string(list[k][5])}));
        expected[hash >> 5] |= 1u << (hash & 0x1F);
    }
    EXPECT_EQ(expected[0], 1u << 16);
    for (u32 i = 0; i < DULM_MTA_ENTRIES; i++)
        EXPECT_EQ(model.reg(DULM_MTA(i)), expected[i]) << i;
    EXPECT_NE(log.find("dulm_mc_addr_list_update: MC Update Complete\n"), std::string::npos);
    // The gap between entries: the same two addresses three bytes apart.
    u8 spaced[18] = {};
    memcpy(spaced, list[3], 6);
    memcpy(spaced + 9, list[4], 6);
    dulm_mc_addr_list_update(&hw(), spaced, 2, 3);
    EXPECT_EQ(model.reg(DULM_RAL(1)), 0x00003333u);
    EXPECT_EQ(model.reg(DULM_RAL(2)), 0x00C28001u);
}

TEST_F(Kzv5xShared, HashOfEachFilterTypeMatchesPython)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const char *rules[] = {"(b4 >> 4) | (b5 << 4)", "(b4 >> 3) | (b5 << 5)", "(b4 >> 2) | (b5 << 6)", "b4 | (b5 << 8)"};
    const u8 addresses[][6] = {{1, 0, 0x5E, 0, 0, 1}, {1, 0, 0x5E, 0x7F, 0xFF, 0xFA}, {0x33, 0x33, 0, 0, 0xAB, 0xCD}};
    for (u32 type = 0; type < 4; type++) {
        hw().mc_filter_type = type;
        for (const auto &a : addresses) {
            const std::string expected = Python("(lambda b4, b5: (" + std::string(rules[type]) +
                                                ") & 0xFFF)(*map(int, args[0].split(',')))",
                                                {HashBytes(a)});
            EXPECT_EQ(std::to_string(dulm_hash_mc_addr(&hw(), a)), expected) << type;
        }
    }
    hw().mc_filter_type = 4;
    const std::string log = CaptureDebug(0x40, [&] { EXPECT_EQ(dulm_hash_mc_addr(&hw(), addresses[1]), 0u); });
    EXPECT_NE(log.find("dulm_hash_mc_addr: MC filter type param set incorrectly\n"), std::string::npos);
}

TEST_F(Kzv5xShared, FlowControlByType)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    struct Case {
        u32 type;
        u32 control_bits; // of 0x80 | 0x18000000
        bool thresholds;
        bool pause;
    } cases[] = {
        {0, 0x80, false, false},
        {1, 0x08000000, false, false},
        {2, 0x10000000, true, true},
        {3, 0x18000000, true, true},
        {6, 0, true, false}, // refused, yet bit 0x2 programs the thresholds
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        model.SetReg(DULM_CTRL, 0x18000080u);
        model.SetReg(DULM_PAP, 0);
        hw().fc = c.type;
        hw().fc_high_water = 0x1234;
        hw().fc_low_water = 0x0567;
        hw().fc_send_xon = 1;
        hw().fc_pause_time = 0x0680;
        u8 result = 0;
        const std::string log = CaptureDebug(0x40, [&] { result = dulm_setup_fc(&hw()); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(model.reg(DULM_CTRL) & 0x18000000u, c.control_bits & 0x18000000u);
        EXPECT_EQ(model.reg(DULM_FCRTL), c.thresholds ? 0x80000567u : 0u);
        EXPECT_EQ(model.reg(DULM_FCRTH), c.thresholds ? 0x1234u : 0u);
        EXPECT_EQ(model.reg(DULM_PAP), c.pause ? 0x0680u : 0u);
        EXPECT_EQ(log.find("dulm_setup_fc: Flow control param set incorrectly\n") != std::string::npos, c.type == 6);
    }
}

// Every attempt of the link reset gets its own eight polls: one counter for
// all attempts would wrap to 255 after the first and poll a dead link 1,800
// times (eight 13-microsecond polls an attempt, 64 in all, is the design).
TEST_F(Kzv5xShared, LinkResetPollsEightTimesEachAttempt)
{
    ASSERT_EQ(Open(7), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model(7);
    const u32 reads = model.status_reads();
    EXPECT_EQ(dulm_link_reset(&hw()), 0);
    EXPECT_EQ(model.status_reads() - reads, 64u);
    EXPECT_EQ(model.link_resets(), 8u);
    // A link that comes back after two polls ends the reset in its first attempt.
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const u32 before = Model().status_reads();
    EXPECT_EQ(dulm_link_reset(&hw()), 1);
    EXPECT_EQ(Model().status_reads() - before, 2u);
    EXPECT_EQ(Model().link_resets(), 1u);
}

TEST_F(Kzv5xShared, LinkCheckResetsAnUnalignedOrMissingLink)
{
    struct Case {
        u8 device;
        bool message;
        u32 resets;
        u8 up;
    } cases[] = {
        {0, false, 0, 1},  // up and aligned: nothing to do
        {11, true, 1, 1},  // up without alignment: the XPCSS line, then a reset
        {7, false, 8, 0},  // no link at all: the reset runs silently
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        const std::string log = CaptureDebug(0x40, [&] { dulm_check_for_link(&hw()); });
        EXPECT_EQ(log.find("dulm_check_for_link: XPCSS Not Aligned while Status:LU is set.\n") != std::string::npos,
                  c.message);
        EXPECT_EQ(Model(c.device).link_resets(), c.resets);
        EXPECT_EQ(hw().link_up, c.up);
    }
}

TEST_F(Kzv5xShared, Clause45MdioThroughTheTwoRegisters)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    dulm_write_phy_reg(&hw(), 0xC001, 0, 3, 0xBEEF);
    EXPECT_EQ(model.phy(3, 0xC001), 0xBEEF);
    EXPECT_EQ(model.reg(DULM_MDIRW), 0x04000000u | 3u << 16 | 0xC001u);
    model.SetPhy(4, 0x0020, 0x1357);
    EXPECT_EQ(dulm_read_phy_reg(&hw(), 0x0020, 0, 4), 0x1357);
    EXPECT_EQ(model.mdio_cycles(), 4u);
    // The XPAK module's vendor letters.
    std::string letters;
    for (u32 r = 0x803A; r <= 0x803E; r++)
        letters += (char)dulm_read_phy_reg(&hw(), r, 0, 1);
    EXPECT_EQ(letters, kXpakMakerName);
    // Only PHY address 0 answers.
    EXPECT_EQ(dulm_read_phy_reg(&hw(), 0x0020, 1, 4), 0xFFFF);
}

TEST_F(Kzv5xShared, LoopbackModes)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    struct Case {
        u32 mode;
        u8 result;
        u32 control_loopback;
        u32 select; // 0x4050 bit 0x400
        const char *line;
    } cases[] = {
        {1, 1, 0x20, 0x400, "dulm_set_loopback_mode: Setting mac loopback mode.\n"},
        {0, 1, 0, 0x400, "dulm_set_loopback_mode: Removing loopback mode.\n"}, // 0x4050 stays
        {0xFF, 0, 0, 0x400,
         "dulm_set_loopback_mode: Loopback mode \"dulm_lbm_invalid\" specified - not setting loopback.\n"},
        {5, 0, 0, 0x400, "dulm_set_loopback_mode: Invalid loopback mode 0x5 specified.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        u8 result = 2;
        const std::string log = CaptureDebug(0x40, [&] { result = dulm_set_loopback_mode(&hw(), c.mode); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(model.reg(DULM_CTRL) & DULM_CTRL_LOOPBACK, c.control_loopback);
        EXPECT_EQ(model.reg(DULM_LOOPBACK_SELECT) & 0x400, c.select);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
}

TEST_F(Kzv5xShared, BusInformationAndReceiveAddresses)
{
    struct Case {
        u8 device;
        u32 type, speed, width;
    } cases[] = {{0, 1, 1, 2}, {12, 2, 5, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        OpenStarted(c.device);
        EXPECT_EQ(hw().bus_type, c.type);
        EXPECT_EQ(hw().bus_speed, c.speed);
        EXPECT_EQ(hw().bus_width, c.width);
        // The record's address was zero: the EEPROM's is kept, entry 0 not written.
        const u8 permanent[6] = {0x02, 0x5A, 0x1E, 0x5B, 0x00, 0x01};
        EXPECT_EQ(memcmp(hw().mac_addr, permanent, 6), 0);
        EXPECT_EQ(Model(c.device).writes(DULM_RAL(0)), 0u);
        EXPECT_EQ(Model(c.device).writes(DULM_RAL(2)), 1u);
    }
    // A valid address in the record overrides entry 0.
    const u8 chosen[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    memcpy(hw().mac_addr, chosen, 6);
    dulm_init_rx_addrs(&hw());
    EXPECT_EQ(Model(12).reg(DULM_RAL(0)), 0x33221102u);
    EXPECT_EQ(Model(12).reg(DULM_RAH(0)), 0x80005544u);
    struct Address {
        u8 bytes[6];
        u8 valid;
    } addresses[] = {{{0x01, 0, 0, 0, 0, 1}, 0}, {{0, 0, 0, 0, 0, 0}, 0}, {{0x02, 0, 0, 0, 0, 0}, 1}};
    for (const Address &a : addresses)
        EXPECT_EQ(mac_addr_valid(a.bytes), a.valid);
}

TEST_F(Kzv5xShared, BadLinkCheckOnlyForPld40738)
{
    OpenStarted(2);
    zkt::sim::Kzv5xModel &model = Model(2);
    // A count that cannot be read is no sign of a bad link and leaves the
    // last counts as the base (a 0 kept there made the next check bad).
    constexpr u32 kNone = 0;
    struct Step {
        u32 lfc, rfc;
        u32 failed; // the counter whose read fails, or kNone
        u8 bad;
        u32 last_lfc;
    } steps[] = {{250, 0, kNone, 0, 250},      {501, 0, kNone, 1, 501},     {100, 751, kNone, 1, 100},
                 {350, 1001, kNone, 0, 350},   {900, 1001, DULM_LFC, 0, 350}, {360, 1300, DULM_RFC, 0, 350},
                 {360, 1010, kNone, 0, 360}};
    for (const Step &s : steps) {
        model.SetStatistic(DULM_LFC, s.lfc);
        model.SetStatistic(DULM_RFC, s.rfc);
        if (s.failed != kNone)
            model.injected_faults().FailRegisters(0, s.failed, s.failed + 3, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(dulm_check_for_bad_link(&hw()), s.bad) << s.lfc << " " << s.rfc;
        EXPECT_EQ(hw().last_lfc, s.last_lfc);
        model.injected_faults().Clear();
    }
    OpenStarted(0);
    Model(0).SetStatistic(DULM_LFC, 100000);
    EXPECT_EQ(dulm_check_for_bad_link(&hw()), 0);
    EXPECT_EQ(Model(0).reg(DULM_LFC), 100000u); // not even read
}

TEST_F(Kzv5xShared, CounterClearingAndAdapterStop)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    model.SetStatistic(0x21D8, 9);
    std::string log = CaptureDebug(0x40, [&] { dulm_clear_hw_cntrs(&hw()); });
    EXPECT_NE(log.find("dulm_clear_hw_cntrs: Exiting because the adapter is stopped!!!\n"), std::string::npos);
    EXPECT_EQ(model.reg(0x21D8), 9u);
    hw().adapter_stopped = 0;
    dulm_clear_hw_cntrs(&hw());
    EXPECT_EQ(model.reg(0x21D8), 0u);
    // The stop masks interrupts, switches both units off and resets the MAC.
    model.SetReg(DULM_RCTL, 0x6);
    model.SetReg(DULM_TCTL, 0x7);
    const u32 resets = model.writes(DULM_CTRL);
    EXPECT_EQ(dulm_adapter_stop(&hw()), 0);
    EXPECT_EQ(hw().adapter_stopped, 1);
    EXPECT_EQ(model.reg(DULM_RCTL), 0x4u);
    EXPECT_EQ(model.reg(DULM_TCTL), 0x5u);
    EXPECT_EQ(model.reg(DULM_CTRL), DULM_CTRL_RESET_VALUE);
    EXPECT_EQ(model.writes(DULM_IMC), 2u);
    EXPECT_EQ(model.writes(DULM_CTRL), resets + 1);
    log = CaptureDebug(0x40, [&] { EXPECT_EQ(dulm_adapter_stop(&hw()), 0); });
    EXPECT_NE(log.find("dulm_adapter_stop: Exiting because the adapter is already stopped!!!\n"), std::string::npos);
}

// Every bit the shared code sets or clears goes over what its register
// holds: a register that cannot be read is left as it is, since a value
// built over a failed read would clear its other bits (the reset value, the
// pause bits, the enables); the LED and the link reset answer the failure.
TEST_F(Kzv5xShared, NoBitsAreWrittenOverARegisterThatCannotBeRead)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    static const u8 kList[3][6] = {{0x01, 0, 0x5E, 0, 0, 1}, {0x01, 0, 0x5E, 0, 0, 2}, {0x01, 0, 0x5E, 0, 0, 1}};
    struct Case {
        const char *name;
        u32 reg;
        void (*call)(ADAPTER_HANDLE, dulm_hw *);
    } cases[] = {
        {"LED on", DULM_CTRL, [](ADAPTER_HANDLE h, dulm_hw *) { EXPECT_NE(ZelToggleAdapterLed(h, 1), ZEL_SUCCESS); }},
        {"LED off", DULM_CTRL, [](ADAPTER_HANDLE h, dulm_hw *) { EXPECT_NE(ZelToggleAdapterLed(h, 0), ZEL_SUCCESS); }},
        {"flow control", DULM_CTRL, [](ADAPTER_HANDLE, dulm_hw *hw) { EXPECT_EQ(dulm_setup_fc(hw), 0); }},
        {"loopback off", DULM_CTRL, [](ADAPTER_HANDLE, dulm_hw *hw) { EXPECT_EQ(dulm_set_loopback_mode(hw, 0), 0); }},
        {"MAC loopback", DULM_LOOPBACK_SELECT,
         [](ADAPTER_HANDLE, dulm_hw *hw) { EXPECT_EQ(dulm_set_loopback_mode(hw, 1), 0); }},
        {"link reset", DULM_CTRL,
         [](ADAPTER_HANDLE h, dulm_hw *) {
             LINK_SETTINGS settings = {};
             settings.Size = sizeof(settings);
             settings.LoopbackMode = 1;
             EXPECT_NE(ZelResetLink(h, &settings, nullptr), ZEL_SUCCESS);
         }},
        {"stop", DULM_RCTL,
         [](ADAPTER_HANDLE, dulm_hw *hw) {
             hw->adapter_stopped = 0;
             dulm_adapter_stop(hw);
         }},
        {"multicast hash", DULM_MTA(0),
         [](ADAPTER_HANDLE, dulm_hw *hw) { dulm_mc_addr_list_update(hw, &kList[0][0], 3, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const u32 before = c.reg == DULM_MTA(0) ? 0 : 0x12345670u; // the update clears the table first
        model.SetReg(c.reg, before);
        model.injected_faults().FailRegisters(0, c.reg, c.reg + 3, Access::Read, 1);
        c.call(handle_, &hw());
        model.injected_faults().Clear();
        EXPECT_EQ(model.reg(c.reg), before);
    }
}

} // namespace
