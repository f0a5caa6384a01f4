// The 100-gigabit link: PHY types to link modes, speeds and media, the
// capabilities and media detection, the link state from the firmware and
// from the link register, the link reset with its PHY configuration and
// restart, lenient mode, loopback, FEC, flow control, the link default
// override and link-change events, against the simulated firmware's ports.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_i2c_tlv.h"
#include "zel/adapters/module7/ozuk_link.h"
#include "zel_link_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::OzukLinkPeer;

constexpr u64 k100gLow = 0xFFF8000000000000ull;
constexpr u64 k100gHigh = 0x1F;

// PHY types, whether the media cage is there, and the media they stand for.
struct MediaRow {
    u64 low;
    u64 high;
    bool cage;
    u32 media;
};

// Opened with the admin queue kept: the slots of transmit and receive
// (capabilities, media, link mode, link change) are reached directly.
class OzukLink : public zkt::test::OzukOpenedTest {
protected:
    OzukLinkPeer::Port &peer() { return firmware().link.ports[0]; }
    // The next command of an opcode is refused by the firmware.
    void Refuse(u16 opcode)
    {
        zkt::sim::QueueFault fault;
        fault.return_code = 14;
        Model(0).faults().Arm(opcode, fault);
    }
    port_info_100g *pi() { return hw()->port_info; }
    // The configurations the firmware received, as sent.
    std::vector<std::vector<u8>> SentConfigs()
    {
        std::vector<std::vector<u8>> found;
        for (const auto &command : firmware().commands()) {
            if (DescGet16(command.request, 2) == OZUK_AQC_SET_PHY_CFG)
                found.push_back(command.buffer_in);
        }
        return found;
    }
    static u64 Get64(const std::vector<u8> &b, size_t at)
    {
        u64 v = 0;
        memcpy(&v, b.data() + at, 8);
        return v;
    }
    LINK_SETTINGS Forced(u32 speed)
    {
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        settings.ForcedSpeedDuplex = speed;
        return settings;
    }
};

TEST(OzukLinkTables, EveryPhyTypeToItsLinkMode)
{
    struct Row {
        u64 low;
        u64 high;
        u32 mode;
        const char *name;
    };
    // Written from the family's table, not from the module's.
    const Row rows[] = {
        {0, 0x1, 57, "KR2 100gb"},
        {0, 0x2, 52, "AOC/ACC 100gb"},
        {0, 0x8, 52, "AOC/ACC 100gb"},
        {0, 0x4, 53, "100gb Backplane"},
        {0, 0x10, 53, "100gb Backplane"},
        {0x1, 0, 2, "Copper"},
        {0x4, 0, 2, "Copper"},
        {0x8, 0, 2, "Copper"},
        {0x10, 0, 2, "Copper"},
        {0x80, 0, 2, "Copper"},
        {0x1000, 0, 2, "Copper"},
        {0x80000, 0, 2, "Copper"},
        {0x2, 0, 3, "SGMII"},
        {0x40, 0, 3, "SGMII"},
        {0x20, 0, 13, "KX 1gb"},
        {0x100, 0, 62, "2500BASE-X"},
        {0x200, 0, 26, "2500BASE-KX"},
        {0x400, 0, 64, "Copper 5gb"},
        {0x800, 0, 63, "KR 5gb"},
        {0x2000, 0, 16, "SFI 10gb Serial No Backplane AN"},
        {0x4000, 0, 35, "SR 10gb"},
        {0x8000, 0, 33, "LR 10gb"},
        {0x10000, 0, 17, "KR 10gb Serial No Backplane AN"},
        {0x20000, 0, 58, "AOC/ACC 10gb"},
        {0x40000, 0, 59, "C2C 10gb"},
        {0x100000, 0, 38, "CR 25gb"},
        {0x400000, 0, 38, "CR 25gb"},
        {0x800000, 0, 39, "SR 25gb"},
        {0x1000000, 0, 40, "LR 25gb"},
        {0x2000000, 0, 37, "KR 25gb"},
        {0x8000000, 0, 37, "KR 25gb"},
        {0x10000000, 0, 60, "AOC/ACC 25gb"},
        {0x20000000, 0, 61, "C2C 25gb"},
        {0x40000000, 0, 32, "CR4 40gb"},
        {0x80000000, 0, 36, "SR4 40gb"},
        {0x100000000, 0, 34, "LR4 40gb"},
        {0x200000000, 0, 28, "KR4 40gb Serial No Backplane AN"},
        {0x400000000, 0, 29, "XLAUI"},
        {0x800000000, 0, 29, "XLAUI"},
        {0x1000000000, 0, 43, "CR2 50gb"},
        {0x8000000000, 0, 44, "KR2 50gb"},
        {0x100000000000, 0, 45, "CP 50gb"},
        {0x200000000000, 0, 46, "SR 50gb"},
        {0x800000000000, 0, 47, "LR 50gb"},
        {0x8000000000000, 0, 48, "CR4 100gb"},
        {0x10000000000000, 0, 49, "SR4 100gb"},
        {0x20000000000000, 0, 50, "LR4 100gb"},
        {0x40000000000000, 0, 51, "KR4 100gb"},
        {0x80000000000000, 0, 52, "AOC/ACC 100gb"},
        {0x100000000000000, 0, 53, "100gb Backplane"},
        {0x2000000000000000, 0, 54, "CP2 100gb"},
        {0x4000000000000000, 0, 55, "SR2 100gb"},
        {0x8000000000000000, 0, 56, "DR 100gb"},
        // Not in the table.
        {0, 0x20, 0, "Unknown"},
        {0, 0, 0, "Unknown"},
        {0x3, 0, 0, "Unknown"},
        {0x2000000000, 0, 0, "Unknown"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LINK_MODE mode = _ZelOzukLinkModeOfPhyType(row.low, row.high);
        EXPECT_EQ(mode, row.mode) << std::hex << row.low << " " << row.high;
        ASSERT_NE(ZelGetLinkModeString(mode), nullptr);
        EXPECT_STREQ(ZelGetLinkModeString(mode), row.name);
    }
}

TEST(OzukLinkTables, SpeedsOfPhyTypesAndBack)
{
    struct Row {
        u64 low;
        u64 high;
        u16 speed;
    };
    const Row rows[] = {
        {1ull << 0, 0, 0x0002},  {1ull << 6, 0, 0x0004},  {1ull << 9, 0, 0x0008},  {1ull << 11, 0, 0x0010},
        {1ull << 18, 0, 0x0020}, {1ull << 29, 0, 0x0080}, {1ull << 35, 0, 0x0100}, {1ull << 50, 0, 0x0200},
        {1ull << 63, 0, 0x0400}, {0, 1ull << 4, 0x0400},  {0, 1ull << 5, 0x8000},  {0, 0, 0x8000},
        // A type in both words, and more than one bit.
        {1ull << 51, 0x1, 0x8000}, {0x3, 0, 0x8000},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ozuk_get_link_speed_based_on_phy_type(row.low, row.high), row.speed) << std::hex << row.low;

    u64 low = 0, high = 0;
    ozuk_update_phy_type(&low, &high, 0x0400);
    EXPECT_EQ(low, k100gLow);
    EXPECT_EQ(high, k100gHigh);
    low = 0x1; // existing bits stay
    high = 0;
    ozuk_update_phy_type(&low, &high, 0x0080);
    EXPECT_EQ(low, 0x3FF80001ull);
    EXPECT_EQ(high, 0u);

    // Speed bits of the access layer and the reset's PHY-type masks.
    _ZelOzukPhyTypesOfSpeeds(0x4000, &low, &high);
    EXPECT_EQ(low, k100gLow);
    EXPECT_EQ(high, k100gHigh);
    _ZelOzukPhyTypesOfSpeeds(0x4 | 0x20 | 0x2000, &low, &high);
    EXPECT_EQ(low, 0x3ull | 0x7C | 0x7FFF000000000ull);
    EXPECT_EQ(high, 0u);
    const u32 firmware_speeds[][2] = {{0x1, 0x2},     {0x2, 0x8},     {0x4, 0x20},     {0x8, 0x400},
                                      {0x10, 0x800},  {0x20, 0x80},   {0x40, 0x100},   {0x80, 0x1000},
                                      {0x100, 0x200}, {0x200, 0x2000}, {0x400, 0x4000}, {0x800, 0},
                                      {0x8000, 0}};
    for (const auto &row : firmware_speeds)
        EXPECT_EQ(_ZelOzukSpeedOfFirmwareSpeed((u16)row[0]), row[1]) << row[0];
}

TEST_F(OzukLink, MediaOfSinglePhyTypes)
{
    const MediaRow rows[] = {
        {1ull << 7, 0, true, OZUK_MEDIA_BASET},      {1ull << 53, 0, true, OZUK_MEDIA_FIBER},
        {1ull << 60, 0, true, OZUK_MEDIA_BACKPLANE}, {1ull << 61, 0, true, OZUK_MEDIA_DA},
        {1ull << 56, 0, true, OZUK_MEDIA_DA},        {1ull << 56, 0, false, OZUK_MEDIA_BACKPLANE},
        {0, 0x1, true, OZUK_MEDIA_BACKPLANE},        {0, 0x10, true, OZUK_MEDIA_DA},
        {0, 0x10, false, OZUK_MEDIA_BACKPLANE},      {0, 0x2, true, OZUK_MEDIA_UNKNOWN},
        {1ull << 6, 0, true, OZUK_MEDIA_UNKNOWN},    {0x3, 0, true, OZUK_MEDIA_UNKNOWN},
        {1ull << 51, 0x1, true, OZUK_MEDIA_UNKNOWN},
    };
    for (const MediaRow &row : rows) {
        peer().cage = row.cage;
        pi()->phy.link_info.phy_type_low = row.low;
        pi()->phy.link_info.phy_type_high = row.high;
        EXPECT_EQ(ozuk_get_media_type(pi()), row.media) << std::hex << row.low << " " << row.high << " " << row.cage;
    }
}

TEST_F(OzukLink, CapabilitiesFromTheReportedPhyTypes)
{
    struct Row {
        u64 low;
        u64 high;
        u32 speeds;
    };
    const Row rows[] = {
        {k100gLow, 0, 0x4000},
        {0, 0x1, 0x4000},
        {1ull << 12 | 1ull << 19, 0, 0x80 | 0x1000}, // 10 and 25 Gb/s
        {0x1 | 0x4, 0, 0x20},                        // 100 Mb/s is dropped
        {1ull << 12 | 1ull << 51 | 1ull << 7, 0, 0x4000},
        {1ull << 30 | 1ull << 36, 0, 0x200 | 0x2000},
    };
    for (const Row &row : rows) {
        peer().phy_low = row.low;
        peer().phy_high = row.high;
        u32 speeds = 0;
        ASSERT_EQ(_ZelOzukGetLinkCapabilities(handle_, &speeds), ZEL_SUCCESS);
        EXPECT_EQ(speeds, row.speeds) << std::hex << row.low;
    }
    // Report mode 2 outside lenient mode; the port keeps the types.
    const auto sent = SentTo(0, OZUK_AQC_GET_PHY_CAPS);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(DescGet16(sent.back(), 18), 2);
    EXPECT_EQ(pi()->phy.caps_phy_type_low, 1ull << 30 | 1ull << 36);
}

TEST_F(OzukLink, ReportModesAndLenientMode)
{
    ozuk_aqc_get_phy_caps_data caps = {};
    EXPECT_EQ(ozuk_aq_get_phy_caps(pi(), false, 6, &caps, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(DescGet16(SentTo(0, OZUK_AQC_GET_PHY_CAPS).back(), 18), 6);
    EXPECT_EQ(ozuk_aq_get_phy_caps(pi(), true, 2, &caps, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(DescGet16(SentTo(0, OZUK_AQC_GET_PHY_CAPS).back(), 18), 3) << "qualified modules";
    firmware().ClearCommands();
    for (u8 refused : {1, 8, 0x10})
        EXPECT_EQ(ozuk_aq_get_phy_caps(pi(), false, refused, &caps, nullptr), OZUK_ERR_PARAM) << (int)refused;
    EXPECT_EQ(ozuk_aq_get_phy_caps(pi(), false, 2, nullptr, nullptr), OZUK_ERR_PARAM);
    EXPECT_TRUE(firmware().commands().empty());

    // Lenient mode needs firmware with the override and byte 35 bit 0 clear.
    u8 lenient = 1;
    peer().byte35 = 0;
    ASSERT_EQ(_ZelOzukIsLenientLinkMode(handle_, &lenient), ZEL_SUCCESS);
    EXPECT_EQ(lenient, 0) << "API 1.5.0 has no link override";
    hw()->api_minor = 6;
    ASSERT_EQ(_ZelOzukIsLenientLinkMode(handle_, &lenient), ZEL_SUCCESS);
    EXPECT_EQ(lenient, 1);
    peer().byte35 = 1;
    ASSERT_EQ(_ZelOzukIsLenientLinkMode(handle_, &lenient), ZEL_SUCCESS);
    EXPECT_EQ(lenient, 0);
    // In lenient mode the capabilities come from report mode 0.
    peer().byte35 = 0;
    peer().mode_types[0] = {1ull << 12, 0};
    u32 speeds = 0;
    ASSERT_EQ(_ZelOzukGetLinkCapabilities(handle_, &speeds), ZEL_SUCCESS);
    EXPECT_EQ(speeds, 0x80u);
}

TEST_F(OzukLink, MediaDetectionTakesTheHighestAdvertisedType)
{
    // No link, media present: the capabilities decide.
    peer().link_allowed = false;
    firmware().link.Settle(0);
    const MediaRow rows[] = {
        {1ull << 12 | 1ull << 14, 0, true, 1},      // SR 10 Gb/s over 10GBASE-T: fiber
        {1ull << 7 | 1ull << 4, 0, true, 0},        // copper
        {1ull << 53 | 1ull << 60, 0, true, 7},      // backplane
        {1ull << 53 | 1ull << 61, 0x10, true, 6},   // the high word wins: direct attach
        {1ull << 53 | 1ull << 61, 0x10, false, 7},  // without the cage: backplane
        {1ull << 63 | 1ull << 62, 0, true, 1},      // bit 63 is not looked at
    };
    for (const MediaRow &row : rows) {
        peer().phy_low = row.low;
        peer().phy_high = row.high;
        peer().cage = row.cage;
        EXPECT_EQ(_ZelOzukGetMediaType(handle_), row.media) << std::hex << row.low << " " << row.high;
    }
    EXPECT_EQ(_ZelOzukGetSfpType(handle_), 1u);
    // With the link up the port's stored media counts.
    peer().link_allowed = true;
    peer().phy_low = 1ull << 53;
    peer().phy_high = 0;
    firmware().link.Settle(0);
    EXPECT_EQ(_ZelOzukGetMediaType(handle_), 1u);
}

TEST_F(OzukLink, LinkStateFromTheFirmware)
{
    peer().caps = 0x01; // receive pause only
    firmware().link.Settle(0);
    LINK_STATE state = {};
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.Size, 36u);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.LinkEstablishedCopy, 1) << "media available";
    EXPECT_EQ(state.SpeedDuplex, 0x4000u);
    EXPECT_EQ(state.FlowControl, 2u);
    EXPECT_EQ(state.MediaType, 1u) << "SR4 100 Gb/s is fiber";
    EXPECT_EQ(_ZelOzukGetLinkMode(handle_), 49u);
    LINK_MODE mode = _ZelOzukGetLinkMode(handle_);
    EXPECT_STREQ(ZelGetLinkModeString(mode), "SR4 100gb");

    // MAC loopback in the settings: up at 100 Gb/s whatever the firmware says.
    peer().media = false;
    firmware().link.Settle(0);
    adapter().LinkSettings.LoopbackMode = 1;
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.LinkEstablishedCopy, 0);
    EXPECT_EQ(state.SpeedDuplex, 0x4000u);
    EXPECT_EQ(state.FlowControl, 3u);
    EXPECT_EQ(state.LoopbackMode, 1u);
    adapter().LinkSettings.LoopbackMode = 0;
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_EQ(state.SpeedDuplex, 0u);
    // A recovery mode reports down without asking.
    firmware().ClearCommands();
    Model(0).registers().Poke(OZUK_REG_RECOVERY, 0x31u << 16);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_TRUE(SentTo(0, OZUK_AQC_GET_LINK_STATUS).empty());
}

// What the link queries answer when the firmware refuses them: the values
// the agent and the tool take for "no answer", never a stale success.
TEST_F(OzukLink, QueriesTheFirmwareRefusesAnswerTheirFailureValues)
{
    firmware().link.Settle(0);
    struct Case {
        const char *query;
        u16 opcode;
        std::function<u32()> ask;
        u32 answer;
    } cases[] = {
        {"link state", OZUK_AQC_GET_LINK_STATUS,
         [&] {
             LINK_STATE state = {};
             return ZelGetLinkState(handle_, &state);
         },
         0xC86A0A02u},
        {"link mode", OZUK_AQC_GET_LINK_STATUS, [&] { return (u32)_ZelOzukGetLinkMode(handle_); }, 0},
        {"media type", OZUK_AQC_GET_LINK_STATUS, [&] { return _ZelOzukGetMediaType(handle_); }, 0xFFFF},
        {"link capabilities", OZUK_AQC_GET_PHY_CAPS,
         [&] {
             u32 capabilities = 0x5A5A;
             const STATUS_CODE status = _ZelOzukGetLinkCapabilities(handle_, &capabilities);
             EXPECT_EQ(capabilities, 0x5A5Au);
             return status;
         },
         0xC86A0A02u},
        {"link enable, capabilities", OZUK_AQC_GET_PHY_CAPS, [&] { return _ZelOzukSetLinkStatus(handle_, 1); },
         0xC86A2002u},
        {"link enable, configuration", OZUK_AQC_SET_PHY_CFG, [&] { return _ZelOzukSetLinkStatus(handle_, 1); },
         0xC86A0A02u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        Refuse(c.opcode);
        EXPECT_EQ(c.ask(), c.answer);
        Model(0).faults().Clear();
    }
}

TEST_F(OzukLink, LinkStateFromTheRegisterWithoutQueues)
{
    Release();
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Model(0).firmware().ClearCommands();
    struct Row {
        u32 value;
        u8 up;
        u32 speed;
    };
    const Row rows[] = {{0x68000000, 1, 0x4000}, {0x28000000, 0, 0x4000}, {0x5C000000, 1, 0x1000},
                        {0x40000000, 1, 0x2},    {0x6C000000, 1, 0},      {0, 0, 0x2}};
    for (const Row &row : rows) {
        Model(0).registers().Poke(zkt::sim::OzukModel::kLinkRegister, row.value);
        LINK_STATE state = {};
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, row.up) << std::hex << row.value;
        EXPECT_EQ(state.SpeedDuplex, row.speed) << std::hex << row.value;
    }
    EXPECT_TRUE(Model(0).firmware().commands().empty()) << "the register alone";
    // A register that cannot be read answers 0xDEADBEEF, which once read as
    // up at 25 Gb/s: it shows no link, and the read's failure is the answer.
    Model(0).SetDeadRegister(zkt::sim::OzukModel::kLinkRegister);
    LINK_STATE state = {};
    state.LinkEstablished = 7;
    EXPECT_EQ(ZelGetLinkState(handle_, &state), 0xC86A2006u);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_EQ(state.SpeedDuplex, 0u);
}

// A cable pulled for 300 ms of virtual time, read through the firmware's
// link status and through the link register (an open without queues): down
// from the pull on and through the port's retrain time after the cable is
// back, then up again.
TEST_F(OzukLink, APulledCableReadsDownUntilTheLinkHasRetrained)
{
    constexpr u64 kMs = 1000000ull;
    firmware().link.Settle(0);
    for (const bool queues : {true, false}) {
        SCOPED_TRACE(queues ? "firmware link status" : "link register");
        if (!queues) {
            Release();
            ASSERT_EQ(Open(0), ZEL_SUCCESS);
            Model(0).registers().Poke(zkt::sim::OzukModel::kLinkRegister, 0x68000000);
        }
        const auto up = [this] {
            LINK_STATE state = {};
            EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
            return state.LinkEstablished;
        };
        ASSERT_EQ(up(), 1);
        const u64 retrain = firmware().link.RestartDownMs(peer()) * kMs;
        ASSERT_NE(retrain, 0u);
        Model(0).injected_faults().DropLink(0, sim_->clock.Peek() + 10 * kMs, 300 * kMs);
        EXPECT_EQ(up(), 1) << "the cable is still in";
        sim_->clock.Advance(10 * kMs);
        EXPECT_EQ(up(), 0);
        sim_->clock.Advance(300 * kMs);
        EXPECT_EQ(up(), 0) << "the cable is back, the link still retrains";
        sim_->clock.Advance(retrain);
        EXPECT_EQ(up(), 1);
    }
}

TEST_F(OzukLink, ForcedResetRequestsTheReportedTypesOfItsSpeed)
{
    peer().phy_low = k100gLow | 1ull << 19; // 100 and 25 Gb/s
    peer().phy_high = 0x3;
    peer().caps = 0x01;
    // A link that comes back at once: the reset reads the link it restarted.
    firmware().link.link_up_delay_ms = 0;
    LINK_SETTINGS settings = Forced(0x4000);
    LINK_STATE state = {};
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    const auto configs = SentConfigs();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(Get64(configs[0], 0), k100gLow);
    EXPECT_EQ(Get64(configs[0], 8), 0x3u);
    EXPECT_EQ(configs[0][16], 0x01 | 0x28) << "link enable and apply at once";
    const auto restarts = SentTo(0, OZUK_AQC_RESTART_AN);
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0][18], 6);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x4000u);
    EXPECT_EQ(state.FlowControl, 2u) << "receive pause in an_info";
    LINK_STATE after = {};
    ASSERT_EQ(ZelGetLinkState(handle_, &after), ZEL_SUCCESS);
    EXPECT_EQ(after.LinkEstablished, 1);
    EXPECT_EQ(after.SpeedDuplex, 0x4000u);
    EXPECT_EQ(after.FlowControl, 2u);
    // The firmware's link register follows the port.
    EXPECT_EQ(Model(0).registers().Peek(zkt::sim::OzukModel::kLinkRegister), 0x68000000u);

    // Forced 25 Gb/s: the 25 Gb/s type alone.
    firmware().ClearCommands();
    settings = Forced(0x1000);
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(Get64(SentConfigs().at(0), 0), 1ull << 19);
    EXPECT_EQ(Get64(SentConfigs().at(0), 8), 0u);
    EXPECT_EQ(state.SpeedDuplex, 0x1000u);
    EXPECT_EQ(Model(0).registers().Peek(zkt::sim::OzukModel::kLinkRegister), 0x5C000000u);

    // All speeds: exactly the reported types.
    firmware().ClearCommands();
    settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = 0x8000;
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(Get64(SentConfigs().at(0), 0), k100gLow | 1ull << 19);
    EXPECT_EQ(Get64(SentConfigs().at(0), 8), 0x3u);
}

// The reset reads the link once the firmware has taken the restart: it does
// not wait for the retrain, so a port that takes its modelled 200 ms at
// 100 Gb/s answers "no link" with the state filled, and the link is back
// once that time has passed.
TEST_F(OzukLink, ResetAnswersNoLinkWhileThePortRetrains)
{
    peer().phy_low = k100gLow;
    peer().caps = 0x01;
    LINK_SETTINGS settings = Forced(0x4000);
    LINK_STATE state = {};
    state.LinkEstablished = 7;
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), 0xC86A2008u);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_EQ(SentTo(0, OZUK_AQC_RESTART_AN).size(), 1u);
    ZelDelayMilliseconds(199);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0) << "still retraining";
    ZelDelayMilliseconds(2);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x4000u);
}

// A firmware refusal on any step of the reset is the reset's 0xC86A0A02:
// the steps after it are not sent (no configuration after a failed read,
// no restart after a refused configuration) and the caller's state is not
// written. The update is tried 20 times, 100 ms apart, before it gives up.
TEST_F(OzukLink, ARefusedStepEndsTheResetWithItsFailure)
{
    peer().phy_low = k100gLow;
    peer().caps = 0x01;
    firmware().link.link_up_delay_ms = 0;
    struct Case {
        const char *message; // the step's line in the debug output
        u16 opcode;
        u32 spared; // earlier commands of the opcode in the reset
        u32 count;
        u16 not_sent; // 0: the reset sent everything up to its wait
    } cases[] = {
        {"ERROR: Failed to get link capabilities", OZUK_AQC_GET_PHY_CAPS, 0, 1, OZUK_AQC_SET_PHY_CFG},
        {"Cannot get PHY capabilities", OZUK_AQC_GET_PHY_CAPS, 1, 1, OZUK_AQC_SET_PHY_CFG},
        {"Could not get link info", OZUK_AQC_GET_LINK_STATUS, 0, 1, OZUK_AQC_SET_PHY_CFG},
        {"Cannot set PHY configuration", OZUK_AQC_SET_PHY_CFG, 0, 1, OZUK_AQC_RESTART_AN},
        {"Could not restart the link", OZUK_AQC_RESTART_AN, 0, 1, 0},
        {"Failed to get the updated link info", OZUK_AQC_GET_LINK_STATUS, 1, 20, 0},
        {"ERROR: Failed to get link state after link reset", OZUK_AQC_GET_LINK_STATUS, 2, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        firmware().ClearCommands();
        Model(0).injected_faults().AnswerCommand("firmware", c.opcode, 0x0E, c.count, c.spared);
        LINK_SETTINGS settings = Forced(0x4000);
        LINK_STATE state = {};
        state.LinkEstablished = 7;
        const u64 start = sim_->clock.Peek();
        const std::string log =
            DebugOutput(0x2000, [&] { EXPECT_EQ(ZelResetLink(handle_, &settings, &state), 0xC86A0A02u); });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(state.LinkEstablished, 7) << "the caller's state was written";
        if (c.not_sent) {
            EXPECT_TRUE(SentTo(0, c.not_sent).empty()) << std::hex << c.not_sent;
        }
        if (c.count == 20) {
            EXPECT_GE(sim_->clock.Peek() - start, 20 * 100 * 1000000ull);
        }
        Model(0).injected_faults().Clear();
    }
    LINK_SETTINGS settings = Forced(0x4000);
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS) << "the port resets once the faults are spent";
}

TEST_F(OzukLink, ResetWithoutMediaSendsNoConfiguration)
{
    peer().media = false;
    firmware().link.Settle(0);
    LINK_SETTINGS settings = Forced(0x4000);
    LINK_STATE state = {};
    state.LinkEstablished = 7;
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), 0xC86A2008u);
    EXPECT_TRUE(SentConfigs().empty());
    EXPECT_TRUE(SentTo(0, OZUK_AQC_RESTART_AN).empty());
    EXPECT_EQ(state.Size, 36u) << "the state is filled";
    EXPECT_EQ(state.LinkEstablished, 0);
    // Media but the far end stays down: configured, restarted, no link.
    peer().media = true;
    peer().link_allowed = false;
    firmware().ClearCommands();
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), 0xC86A2008u);
    EXPECT_EQ(SentConfigs().size(), 1u);
    EXPECT_EQ(Model(0).registers().Peek(zkt::sim::OzukModel::kLinkRegister), 0u);
}

TEST_F(OzukLink, LoopbackSwitch)
{
    adapter().LinkSettings.LoopbackMode = 0;
    EXPECT_EQ(_ZelOzukSetLoopbackMode(handle_, 0), 1) << "0 to 0 does nothing";
    EXPECT_TRUE(firmware().commands().empty());
    EXPECT_EQ(_ZelOzukSetLoopbackMode(handle_, 2), 0);
    EXPECT_EQ(adapter().LinkSettings.LoopbackMode, 0u);
    EXPECT_EQ(_ZelOzukSetLoopbackMode(handle_, 1), 1);
    EXPECT_TRUE(firmware().link.mac_loopback);
    EXPECT_EQ(adapter().LinkSettings.LoopbackMode, 1u);
    EXPECT_EQ(_ZelOzukSetLoopbackMode(handle_, 0), 1);
    EXPECT_FALSE(firmware().link.mac_loopback);
    const auto sent = SentTo(0, OZUK_AQC_SET_MAC_LB);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][16], 1);
    EXPECT_EQ(sent[1][16], 0);
    // A refused command leaves the mode.
    Refuse(OZUK_AQC_SET_MAC_LB);
    EXPECT_EQ(_ZelOzukSetLoopbackMode(handle_, 1), 0);
    EXPECT_EQ(adapter().LinkSettings.LoopbackMode, 0u);
    // A reset with MAC loopback asked for: the loopback comes on first.
    LINK_SETTINGS settings = Forced(0x4000);
    settings.LoopbackMode = 1;
    LINK_STATE state = {};
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_TRUE(firmware().link.mac_loopback);
    EXPECT_EQ(state.LoopbackMode, 1u);
    settings.LoopbackMode = 3;
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), 0xC86A0A02u);
    adapter().LinkSettings.LoopbackMode = 0;
}

TEST_F(OzukLink, FecModesAndCapabilities)
{
    struct Row {
        u32 mode;
        u8 caps_bit7;
        u8 options; // of the configuration sent, from reported options 0xFF
        u32 read_back;
    };
    const Row rows[] = {
        {2, 0x80, 0xE1, 2}, {12, 0x80, 0xE1, 2}, {4, 0, 0xEB, 4}, {8, 0, 0xF5, 8}, {1, 0, 0xE1, 1},
    };
    for (const Row &row : rows) {
        peer().fec_options = 0xFF;
        peer().caps = 0x03;
        peer().configured = false;
        firmware().ClearCommands();
        ASSERT_EQ(ZelSetFecMode(handle_, row.mode), ZEL_SUCCESS) << row.mode;
        const auto configs = SentConfigs();
        ASSERT_EQ(configs.size(), 1u);
        EXPECT_EQ(configs[0][16] & 0x80, row.caps_bit7) << row.mode;
        EXPECT_EQ(configs[0][22], row.options) << row.mode;
        EXPECT_EQ(adapter().LinkSettings.FecRequest, row.mode);
        // The firmware reports what it was given.
        peer().caps = configs[0][16];
        peer().fec_options = configs[0][22];
        u32 mode = 0;
        ASSERT_EQ(ZelGetFecMode(handle_, &mode), ZEL_SUCCESS);
        EXPECT_EQ(mode, row.read_back) << row.mode;
    }
    const u8 options[][2] = {{0x00, 1}, {0x01, 5}, {0x80, 5}, {0x40, 9}, {0x41, 13}, {0x3E, 1}};
    for (const auto &row : options) {
        peer().fec_options = row[0];
        u32 capabilities = 0;
        ASSERT_EQ(ZelGetFecCapabilities(handle_, &capabilities), ZEL_SUCCESS);
        EXPECT_EQ(capabilities, row[1]) << std::hex << (int)row[0];
    }
    Refuse(OZUK_AQC_GET_PHY_CAPS);
    u32 mode = 0;
    EXPECT_EQ(ZelGetFecMode(handle_, &mode), 0xC86A0A02u);
}

TEST_F(OzukLink, FlowControlSendsOnlyAChange)
{
    peer().caps = 0x03;
    pi()->phy.fc_mode_requested = 3;
    u8 fails = 9;
    ASSERT_EQ(ozuk_set_fc(pi(), &fails, true), OZUK_SUCCESS);
    EXPECT_EQ(fails, 0);
    EXPECT_TRUE(SentConfigs().empty()) << "pause bits already match";
    EXPECT_EQ(pi()->phy.fc_mode_saved, 3);
    pi()->phy.fc_mode_requested = 1; // transmit pause
    ASSERT_EQ(ozuk_set_fc(pi(), &fails, true), OZUK_SUCCESS);
    ASSERT_EQ(SentConfigs().size(), 1u);
    EXPECT_EQ(SentConfigs()[0][16], 0x02 | 0x20);
    EXPECT_FALSE(SentTo(0, OZUK_AQC_GET_LINK_STATUS).empty()) << "the link info is refreshed";
    Refuse(OZUK_AQC_SET_PHY_CFG);
    pi()->phy.fc_mode_requested = 2;
    EXPECT_NE(ozuk_set_fc(pi(), &fails, false), OZUK_SUCCESS);
    EXPECT_EQ(fails, 2);
}

TEST_F(OzukLink, DefaultOverrideOfALogicalPort)
{
    // A preserved-field area at word 0x300 with one override TLV of 4 ports.
    auto &nvm = firmware().nvm;
    const u32 area = 0x300, tlv = area + 1;
    nvm.SetWord(0x40, area);
    nvm.SetWord(area, 2 + 40);
    nvm.SetWord(tlv, OZUK_SR_LINK_DEFAULT_OVERRIDE_TLV);
    nvm.SetWord(tlv + 1, 40);
    for (u32 w = 0; w < 40; w++)
        nvm.SetWord(tlv + 2 + w, (u16)(0x1000 + w));
    // Port 3 starts 32 words after the TLV's offset.
    nvm.SetWord(tlv + 32, 0xC30F);
    nvm.SetWord(tlv + 33, 0x0055);
    const u16 types[8] = {0x1111, 0x2222, 0x3333, 0x4444, 0x0005, 0, 0, 0};
    for (u32 i = 0; i < 8; i++)
        nvm.SetWord(tlv + 34 + i, types[i]);
    const u8 lport = pi()->lport;
    pi()->lport = 3;
    ozuk_link_default_override rec = {};
    ASSERT_EQ(ozuk_get_link_default_override(&rec, pi()), OZUK_SUCCESS);
    pi()->lport = lport;
    EXPECT_EQ(rec.options, 0x0F);
    EXPECT_EQ(rec.fec_opts, 0xC3);
    EXPECT_EQ(rec.phy_config, 0x55);
    EXPECT_EQ(rec.phy_type_low, 0x4444333322221111ull);
    EXPECT_EQ(rec.phy_type_high, 0x5ull);
    // Port 0 reads the first record.
    ASSERT_EQ(ozuk_get_link_default_override(&rec, pi()), OZUK_SUCCESS);
    EXPECT_EQ(rec.phy_config, 0x01);
    // Lenient mode with autonegotiation and option bit 3: every reported type.
    hw()->api_minor = 6;
    peer().byte35 = 0;
    peer().mode_types[0] = {0xF0, 0x1};
    nvm.SetWord(tlv + 2, 0x0008);
    LINK_SETTINGS settings = {};
    settings.AutoNegEnabled = 1;
    ozuk_aqc_set_phy_cfg_data cfg = {};
    cfg.phy_type_low = 0x1;
    ASSERT_EQ(_ZelOzukConfigureLenientPhyTypes(handle_, &settings, &cfg), ZEL_SUCCESS);
    EXPECT_EQ(cfg.phy_type_low, 0xF0u);
    EXPECT_EQ(cfg.phy_type_high, 0x1u);
    // Forced with types already requested: nothing changes.
    settings.AutoNegEnabled = 0;
    cfg.phy_type_low = 0x2;
    cfg.phy_type_high = 0;
    ASSERT_EQ(_ZelOzukConfigureLenientPhyTypes(handle_, &settings, &cfg), ZEL_SUCCESS);
    EXPECT_EQ(cfg.phy_type_low, 0x2u);
    // No TLV: the override read fails and nothing changes.
    nvm.SetWord(tlv, 0x999);
    EXPECT_EQ(ozuk_get_link_default_override(&rec, pi()), OZUK_ERR_DOES_NOT_EXIST);
}

TEST_F(OzukLink, LinkChangeEventsAndTheOtherPortCommands)
{
    // Events enabled by the link query; a restart that changes the link posts one.
    ozuk_link_status link = {};
    ASSERT_EQ(ozuk_aq_get_link_info(pi(), true, &link, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(link.lse_ena, 1);
    EXPECT_EQ(_ZelOzukHasLinkChanged(handle_), 0);
    peer().link_allowed = false;
    ASSERT_EQ(ozuk_aq_set_link_restart_an(pi(), true, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(_ZelOzukHasLinkChanged(handle_), 1);
    EXPECT_EQ(_ZelOzukHasLinkChanged(handle_), 0) << "drained";
    // Without events nothing is posted.
    ASSERT_EQ(ozuk_aq_get_link_info(pi(), false, &link, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(link.lse_ena, 0);
    peer().link_allowed = true;
    ASSERT_EQ(ozuk_aq_set_link_restart_an(pi(), true, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(_ZelOzukHasLinkChanged(handle_), 0);
    // A restart with the link disabled takes it down.
    ASSERT_EQ(ozuk_aq_set_link_restart_an(pi(), false, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(SentTo(0, OZUK_AQC_RESTART_AN).back()[18], 2);
    EXPECT_FALSE(peer().up);

    ASSERT_EQ(ozuk_aq_set_event_mask(hw(), 0, 0x1234, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(peer().event_mask, 0x1234);
    EXPECT_EQ(ozuk_aq_set_mac_cfg(hw(), 0, nullptr), OZUK_ERR_PARAM);
    Model(0).registers().Poke(0x1E37E0, 0xABCD1234);
    Model(0).registers().Poke(0x1E3900, 0x5678);
    ASSERT_EQ(ozuk_aq_set_mac_cfg(hw(), 9728, nullptr), OZUK_SUCCESS);
    const auto mac_cfg = SentTo(0, OZUK_AQC_SET_MAC_CFG).back();
    EXPECT_EQ(DescGet16(mac_cfg, 16), 9728);
    EXPECT_EQ(DescGet16(mac_cfg, 20), 0x1234);
    EXPECT_EQ(DescGet16(mac_cfg, 22), 0x5678);
    // A setting that cannot be read goes out as nothing: its zeros would
    // set the MAC's field to zero.
    for (const u32 failing : {0x1E37E0u, 0x1E3900u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << failing);
        const size_t sent = SentTo(0, OZUK_AQC_SET_MAC_CFG).size();
        Model(0).injected_faults().FailRegisters(0, failing, failing, zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(ozuk_aq_set_mac_cfg(hw(), 9728, nullptr), OZUK_ERR_NOT_READY);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(SentTo(0, OZUK_AQC_SET_MAC_CFG).size(), sent);
    }
    ASSERT_EQ(ozuk_aq_set_port_params(pi(), 0x21, true, false, true, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(peer().port_params, 0x5);
    EXPECT_EQ(peer().port_vsi, 0x21);
    ASSERT_EQ(ozuk_aq_set_phy_debug(hw(), 0x11, 0x33, 0x22, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(firmware().link.phy_debug, (std::array<u8, 4>{0x11, 0, 0x22, 0x33}));
    EXPECT_TRUE(ozuk_is_media_cage_present(pi()));
    EXPECT_EQ(SentTo(0, OZUK_AQC_GET_LINK_TOPO).back()[18], 0x6);
    peer().cage = false;
    EXPECT_FALSE(ozuk_is_media_cage_present(pi()));
    // Link enable and disable through the configuration.
    ASSERT_EQ(_ZelOzukSetLinkStatus(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(SentConfigs().back()[16] & 0x08, 0x08);
    ASSERT_EQ(_ZelOzukSetLinkStatus(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(SentConfigs().back()[16] & 0x08, 0);
    // The invalid caps bit never goes out.
    ozuk_aqc_set_phy_cfg_data cfg = {};
    cfg.caps = 0x13;
    ASSERT_EQ(ozuk_aq_set_phy_cfg(hw(), pi(), &cfg, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(SentConfigs().back()[16], 0x03);
    EXPECT_EQ(pi()->phy.last_cfg.caps, 0x03);
}

} // namespace
