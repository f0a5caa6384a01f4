// The tv3lan: ZQ83 registers with their page selection (register 29 for 30
// and 31, register 22 for the rest) and the read-back check, the per-speed
// interconnect settings, forced speed on the MAC-side register, the cable
// code boundaries, the software/firmware sync that stops an operation it
// cannot get, NVM writes with their bit fixes in the caller's words, configuration done
// and the page read-back switch at initialisation, and the SerDes port's
// extended control word kept for the loopback restore.
#include "oldmac_test_support.h"
#include "zel/adapters/module0/kzq6x_loopback.h"

#include <optional>

namespace zkt::test {
namespace {

class Tv3lanTest : public OldMacTest {
protected:
    void SetUp() override
    {
        OldMacTest::SetUp();
        ASSERT_EQ(Open(Port::Tv3lan), ZEL_SUCCESS);
    }
    tavo_hw &record() { return hw(Port::Tv3lan); }
    zkt::sim::GbePhy &phy() { return model(Port::Tv3lan).phy(); }
};

TEST_F(Tv3lanTest, PageSelectRegisterByRegisterNumber)
{
    struct Case {
        u32 offset;
        u32 select;
        u32 page;
        u32 reg;
    };
    const Case kCases[] = {
        {5 << 5 | 30, 29, 5, 30},
        {5 << 5 | 31, 29, 5, 31},
        {193 << 5 | 16, 22, 193, 16},
        {2 << 5 | 21, 22, 2, 21},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.offset);
        record().family_data.tv3lan.page_readback = true;
        ASSERT_EQ(tavo_write_phy_reg(&record(), c.offset, 0x0BAD), TAVO_OK);
        EXPECT_EQ(phy().Peek(c.select), c.page);
        EXPECT_EQ(phy().PeekPage(c.page, c.reg), 0x0BAD);
        u16 value = 0;
        ASSERT_EQ(tavo_read_phy_reg(&record(), c.offset, &value), TAVO_OK);
        EXPECT_EQ(value, 0x0BAD);
        phy().Write(22, 0);
        phy().Write(29, 0);
    }
    // A page the select register cannot hold reads back wrong: refused.
    record().family_data.tv3lan.page_readback = true;
    EXPECT_EQ(tavo_write_phy_reg(&record(), 300 << 5 | 1, 1), TAVO_E_PHY);
    record().family_data.tv3lan.page_readback = false;
    EXPECT_EQ(tavo_write_phy_reg(&record(), 300 << 5 | 1, 1), TAVO_OK) << "not checked";
    EXPECT_EQ(regs(Port::Tv3lan).Peek(TAVO_SW_FW_SYNC) & 0xFu, 0u) << "the PHY sync is given back";
}

TEST_F(Tv3lanTest, PerSpeedInterconnectSettings)
{
    struct Case {
        bool gigabit;
        u16 duplex;
        u16 half_duplex_control;
        u32 ipg;
        bool bit11;
    };
    const Case kCases[] = {
        {false, 1, 0x0004, 9, true},
        {false, 2, 0x0004, 9, false},
        {true, 2, 0x0000, 8, false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.duplex + (c.gigabit ? 10 : 0));
        ASSERT_EQ(tavo_write_phy_reg(&record(), 0x1830, c.bit11 ? 0x0000 : 0x0800), TAVO_OK);
        ASSERT_EQ(c.gigabit ? tavo_cfg_tlsk_1000_tv3lan(&record()) : tavo_cfg_tlsk_10_100_tv3lan(&record(), c.duplex),
                  TAVO_OK);
        EXPECT_EQ(model(Port::Tv3lan).oldmac().Interconnect(16), c.half_duplex_control);
        EXPECT_EQ(regs(Port::Tv3lan).Peek(0x0410) & 0x3FFu, c.ipg);
        EXPECT_EQ((phy().PeekPage(193, 16) & 0x0800) != 0, c.bit11);
    }
}

TEST_F(Tv3lanTest, ForcedSpeedOnTheMacSideRegister)
{
    record().phy.wait_for_autoneg = false;
    struct Case {
        u8 forced;
        u16 bits;
    };
    for (const Case c : {Case{0x01, 0x14}, Case{0x02, 0x14}, Case{0x04, 0x15}, Case{0x08, 0x15}}) {
        record().mac.forced_speed_duplex = c.forced;
        ASSERT_EQ(tavo_phy_force_speed_duplex_tv3lan(&record()), TAVO_OK);
        u16 value = 0;
        ASSERT_EQ(tavo_read_phy_reg(&record(), 0x55, &value), TAVO_OK);
        EXPECT_EQ(value & 0x17, c.bits) << (int)c.forced;
        ASSERT_EQ(tavo_read_phy_reg(&record(), 16, &value), TAVO_OK);
        EXPECT_EQ(value & 0x60, 0) << "automatic crossover off";
    }
}

TEST_F(Tv3lanTest, CableCodeBoundaries)
{
    const u16 kMin[] = {0, 60, 115, 150, 150, 60};
    const u16 kMax[] = {60, 115, 150, 180, 180, 255};
    for (u16 code = 0; code < 8; code++) {
        SCOPED_TRACE(code);
        ASSERT_EQ(tavo_write_phy_reg(&record(), 0xBA, (u16)(0xFFF8 | code)), TAVO_OK);
        if (code > 5) {
            EXPECT_EQ(tavo_get_cable_length_tv3lan(&record()), TAVO_E_PHY);
            continue;
        }
        ASSERT_EQ(tavo_get_cable_length_tv3lan(&record()), TAVO_OK);
        EXPECT_EQ(record().phy.cable_length_min, kMin[code]);
        EXPECT_EQ(record().phy.cable_length_max, kMax[code]);
        EXPECT_EQ(record().phy.cable_length, (kMin[code] + kMax[code]) / 2);
    }
}

TEST_F(Tv3lanTest, SyncHeldByFirmwareStopsTheAccess)
{
    zkt::sim::GigabitModel &port = model(Port::Tv3lan);
    // This port's PHY held by the firmware: no PHY access, -13, the
    // software bit not left set.
    port.SetFirmwareSyncBits(record().bus.func ? 0x0004 : 0x0002);
    const u64 start = Now();
    u16 value = 0;
    EXPECT_EQ(tavo_read_phy_reg(&record(), 2, &value), TAVO_E_SWFW_SYNC);
    EXPECT_GE(Now() - start, 49 * 5 * kMillisecond) << "50 tries 5 ms apart";
    EXPECT_EQ(regs(Port::Tv3lan).Peek(TAVO_SW_FW_SYNC) & 0xFu, 0u);
    // The NVM held: the write does not happen.
    port.SetFirmwareSyncBits(0x0001);
    u16 word = 0x7777;
    EXPECT_EQ(tavo_write_nvm(&record(), 0x30, 1, &word), TAVO_E_SWFW_SYNC);
    EXPECT_NE(port.eeprom().Word(0x30), 0x7777);
    // The hardware semaphore itself cannot be had: -13 at once.
    port.SetFirmwareSyncBits(0);
    port.SetSmbiHeldElsewhere(true);
    EXPECT_EQ(tavo_acquire_swfw_sync_tv3lan(&record(), 0x0008), TAVO_E_SWFW_SYNC);
    // Nor can the bits go back without it: they stay.
    regs(Port::Tv3lan).Poke(TAVO_SW_FW_SYNC, 0x0008);
    tavo_release_swfw_sync_tv3lan(&record(), 0x0008);
    EXPECT_EQ(regs(Port::Tv3lan).Peek(TAVO_SW_FW_SYNC), 0x0008u);
    port.SetSmbiHeldElsewhere(false);
    tavo_release_swfw_sync_tv3lan(&record(), 0x0008);
    EXPECT_EQ(regs(Port::Tv3lan).Peek(TAVO_SW_FW_SYNC), 0u);
}

// A give-back write that never reached the device (the OS layer failed it)
// is made again: the semaphore bits or the sync bit it was to clear would
// stay set, the release has no status to tell anyone, and every later take
// (the next open's NVM and PHY access among them) timed out on them. The
// hardware semaphore given back by the take and by the release, and the
// sync bit cleared by the release.
TEST_F(Tv3lanTest, AGiveBackWriteLostOnTheWayIsMadeAgain)
{
    using Access = zkt::sim::Faults::Access;
    zkt::sim::GigabitModel &port = model(Port::Tv3lan);
    constexpr u16 kMask = 0x0008;
    const struct Case {
        const char *write;
        bool during_take;
        u32 reg, skip;
    } cases[] = {
        {"the take's semaphore give-back", true, TAVO_SWSM, 1},
        {"the release's sync clear", false, TAVO_SW_FW_SYNC, 0},
        {"the release's semaphore give-back", false, TAVO_SWSM, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        if (c.during_take)
            port.injected_faults().FailRegisters(0, c.reg, c.reg, Access::Write, 1, c.skip);
        ASSERT_EQ(tavo_acquire_swfw_sync_tv3lan(&record(), kMask), TAVO_OK);
        if (!c.during_take)
            port.injected_faults().FailRegisters(0, c.reg, c.reg, Access::Write, 1, c.skip);
        tavo_release_swfw_sync_tv3lan(&record(), kMask);
        port.injected_faults().Clear();
        EXPECT_EQ(regs(Port::Tv3lan).Peek(TAVO_SWSM) & 0x3u, 0u) << "the hardware semaphore is free";
        EXPECT_EQ(regs(Port::Tv3lan).Peek(TAVO_SW_FW_SYNC) & kMask, 0u) << "the sync bit is clear";
        const u64 start = Now();
        EXPECT_EQ(tavo_acquire_swfw_sync_tv3lan(&record(), kMask), TAVO_OK) << "the next take gets it at once";
        EXPECT_LT(Now() - start, 5 * kMillisecond);
        tavo_release_swfw_sync_tv3lan(&record(), kMask);
    }
}

// A reset that cannot take the PHY from the firmware answers -13 and leaves
// the MAC as it was; one whose NVM auto-read never completes answers -9
// after the reset went out (10 polls 1 ms apart); both are what the
// adapter's reset reports to its caller.
TEST_F(Tv3lanTest, ResetAnswersTheStepThatCannotBeDone)
{
    zkt::sim::GigabitModel &port = model(Port::Tv3lan);
    constexpr u32 kMarker = TAVO_MTA + 4 * 5; // no step of the reset writes it
    struct Case {
        const char *what;
        u16 firmware_bits;
        bool eecd_unreadable;
        s32 result;
        bool reset_done;
    };
    const u16 phy_bit = record().bus.func ? 0x0004 : 0x0002;
    const Case cases[] = {
        {"PHY held by the firmware", phy_bit, false, TAVO_E_SWFW_SYNC, false},
        {"NVM auto-read never done", 0, true, TAVO_E_RESET, true},
        {"nothing in the way", 0, false, TAVO_OK, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs(Port::Tv3lan).Poke(kMarker, 0xA5A5A5A5u);
        port.SetFirmwareSyncBits(c.firmware_bits);
        if (c.eecd_unreadable)
            port.injected_faults().FailRegisters(0, TAVO_EECD, TAVO_EECD, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        EXPECT_EQ(tavo_reset_hw(&record()), c.result);
        port.injected_faults().Clear();
        port.SetFirmwareSyncBits(0);
        EXPECT_EQ(regs(Port::Tv3lan).Peek(kMarker) == 0xA5A5A5A5u, !c.reset_done);
        EXPECT_EQ(regs(Port::Tv3lan).Peek(TAVO_SW_FW_SYNC) & 0xFu, 0u) << "no software bit left set";
    }
}

// The caller's words take the fixes too, so its image is what the NVM holds.
TEST_F(Tv3lanTest, NvmWritesFixTheCallersWords)
{
    zkt::sim::GbeEeprom &eeprom = model(Port::Tv3lan).eeprom();
    struct Case {
        u16 first;
        std::vector<u16> words;
        std::vector<u16> stored;
    };
    const Case kCases[] = {
        {0x18, {0x1111, 0x0000, 0x2222, 0xFFFF, 0x3333}, {0x1111, 0x1000, 0x2222, 0xFC3F, 0x3333}},
        {0x1A, {0x2222, 0x03C0}, {0x2222, 0x0000}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.first);
        std::vector<u16> words = c.words;
        ASSERT_EQ(tavo_write_nvm(&record(), c.first, (u16)words.size(), words.data()), TAVO_OK);
        EXPECT_EQ(words, c.stored) << "the caller's words are fixed as written";
        for (size_t i = 0; i < c.stored.size(); i++)
            EXPECT_EQ(eeprom.Word(c.first + (u32)i), c.stored[i]) << i;
    }
}

TEST_F(Tv3lanTest, ConfigurationDoneAndPageReadBackAtInitialisation)
{
    EXPECT_EQ(tavo_get_cfg_done_tv3lan(&record()), TAVO_OK);
    model(Port::Tv3lan).oldmac().SetConfigDone(false);
    EXPECT_EQ(tavo_get_cfg_done_tv3lan(&record()), TAVO_E_RESET);
    model(Port::Tv3lan).oldmac().SetConfigDone(true);

    struct Case {
        u16 status;
        bool readback;
    };
    for (const Case c : {Case{0x0004, false}, Case{0x000C, true}, Case{0x0000, true}}) {
        model(Port::Tv3lan).oldmac().SetInterconnect(31, c.status);
        ASSERT_EQ(tavo_init_hw(&record()), TAVO_OK);
        EXPECT_EQ(record().family_data.tv3lan.page_readback, c.readback) << c.status;
        EXPECT_NE(model(Port::Tv3lan).oldmac().Interconnect(9) & 0x0200, 0) << "far-end loopback off";
    }
}

// The tv3lan on its SerDes keeps the extended control word it read at the
// open for the restore when a loopback is left. An open that could not read
// the word kept a 0, and leaving the MAC loopback wrote that 0 over the
// register (its link mode bits among it). Without a word kept, the restore
// writes back what the register holds, so both opens end alike.
class Tv3lanSerdesTest : public TopologyHostTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartHostFromText("function 00:03.0\n"
                                                  "  ids 0x1e5a 0x1223 0x1e5a 0x0001\n"
                                                  "  class 0x020000\n"
                                                  "  interrupt 1 11\n"
                                                  "  bar 0 mem32 128K\n"
                                                  "  bar 2 io 32\n"
                                                  "  capability pm\n"
                                                  "  capability pcie endpoint speed 1 width 1\n"
                                                  "  model gigabit\n"
                                                  "  setting nvm spi16\n"
                                                  "  setting media serdes\n"
                                                  "  setting partner autoneg\n"
                                                  "  setting config-done on\n"
                                                  "  setting interconnect on\n"
                                                  "  setting firmware present\n"));
    }
    static constexpr INIT_FLAGS kOpenFlags = KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM | KZQ6X_FLAG_PHY_RESET;
    void TearDown() override { StopHost(); }
    zkt::sim::GigabitModel &port()
    {
        return *static_cast<zkt::sim::GigabitModel *>(sim_->Function("00:03.0")->model());
    }
};

TEST_F(Tv3lanSerdesTest, LeavingTheMacLoopbackKeepsTheExtendedControlAnOpenCouldNotRead)
{
    using Access = zkt::sim::Faults::Access;
    DEVICE_LOCATION location = {};
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(3, 0);
    const auto saved_word = [](ADAPTER_HANDLE handle) {
        const u32 *saved = zel::module0::PrivateOf(_ZelHandleToStructurePtr(handle))->SavedExtendedControl;
        return saved ? std::optional<u32>(*saved) : std::nullopt;
    };
    // In and out of the MAC loopback; the extended control register after.
    const auto loop_and_leave = [&](ADAPTER_HANDLE handle) {
        LINK_SETTINGS settings{};
        EXPECT_EQ(ZelGetLinkSettings(handle, &settings), ZEL_SUCCESS);
        LINK_STATE state{};
        settings.LoopbackMode = ZEL_LOOPBACK_MODE_MAC;
        ZelResetLink(handle, &settings, &state);
        settings.LoopbackMode = ZEL_LOOPBACK_MODE_NONE;
        ZelResetLink(handle, &settings, &state);
        return port().registers().Peek(TAVO_CTRL_EXT);
    };

    ADAPTER_HANDLE handle = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle, kOpenFlags), ZEL_SUCCESS);
    const std::optional<u32> healthy_word = saved_word(handle);
    ASSERT_TRUE(healthy_word.has_value());
    const u32 healthy_end = loop_and_leave(handle);
    ASSERT_NE(healthy_end, 0u);
    ZelReleaseAdapter(handle);

    // The open's one read of the register whose loss changes the word kept.
    int found = 0;
    for (u32 skip = 0; skip < 64 && !found; skip++) {
        port().injected_faults().FailRegisters(0, TAVO_CTRL_EXT, TAVO_CTRL_EXT + 3, Access::Read, 1, skip);
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle, kOpenFlags), ZEL_SUCCESS);
        port().injected_faults().Clear();
        if (saved_word(handle) != healthy_word) {
            SCOPED_TRACE(skip);
            found++;
            EXPECT_EQ(loop_and_leave(handle), healthy_end) << "no 0 written over the register";
        }
        ZelReleaseAdapter(handle);
    }
    EXPECT_EQ(found, 1);
}

} // namespace
} // namespace zkt::test
