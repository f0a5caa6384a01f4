// The iWARP cluster link on the simulated board: link state from the XAUI
// status or the 10-gigabit PHY, link changes of both ports, the link reset
// and its loopback modes, and the statistics block.
#include <initializer_list>

#include "sim/core/heap_shortage.h"
#include "sim/vanq/vanq_board.h"
#include "vanq_test_support.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::VanqHostTest;

class VanqLink : public VanqHostTest {
protected:
    zkt::sim::VanqBoard &board() { return Model(0).board(); }
    void SetLink(bool up)
    {
        board().link_up = up;
        for (zkt::sim::VanqPhy &phy : board().phys)
            phy.SetLink(up);
    }
    // Opens a port with its PHY identified as `type`.
    void OpenAs(u32 port, u32 type)
    {
        board().eeprom.SetWord(29 + 12, (u16)(type << 8 | type));
        ASSERT_EQ(Open(port), ZEL_SUCCESS);
        ASSERT_EQ(_ZelVanqIdentifyPhy(handle(port)), ZEL_SUCCESS);
    }
};

TEST_F(VanqLink, CapabilitiesAndMediaByType)
{
    struct Case {
        u32 type, capabilities, media;
    } cases[] = {{1, 0x80, 3}, {2, 0, 0xFFFF}, {3, 0, 0xFFFF}, {4, 0x80, 1}, {8, 0x80, 1},
                 {5, 0x80, 0xFFFF}, {9, 0x80, 0xFFFF}, {10, 0, 0xFFFF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        OpenAs(0, c.type);
        u32 capabilities = 7;
        EXPECT_EQ(ZelGetLinkCapabilities(handle(), &capabilities), ZEL_SUCCESS);
        EXPECT_EQ(capabilities, c.capabilities);
        EXPECT_EQ(_ZelVanqGetMediaType(handle()), c.media);
        Release(0);
    }
}

TEST_F(VanqLink, StateFromTheXauiStatus)
{
    OpenAs(1, 1);
    LINK_STATE state = {};
    EXPECT_EQ(ZelGetLinkState(handle(1), &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x80u);
    EXPECT_EQ(state.MediaType, 3u);
    SetLink(false);
    state = {};
    EXPECT_EQ(ZelGetLinkState(handle(1), &state), 0xC86A2008u);
    EXPECT_EQ(state.LinkEstablished, 0);
}

TEST_F(VanqLink, StateFromTheTenGigabitPhy)
{
    struct Case {
        u16 speed;
        u32 expected;
    } cases[] = {{9, 0x80}, {0x19, 0x80}, {3, 0x20}, {5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        board().phys[1].SetSpeed(c.speed);
        OpenAs(1, 4);
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle(1), &state), ZEL_SUCCESS);
        EXPECT_EQ(state.SpeedDuplex, c.expected);
        EXPECT_EQ(state.MediaType, 1u);
        Release(1);
    }
    // Bit 15 of the port status asks for the control register's link bits.
    Model(1).SetIndexed(0x2210, 0x8000);
    Model(1).SetWindowRegister(0x30, 0);
    OpenAs(1, 4);
    LINK_STATE state = {};
    EXPECT_EQ(ZelGetLinkState(handle(1), &state), ZEL_SUCCESS);
    EXPECT_EQ(Model(1).WindowRegister(0x30), 0x2Du);
    SetLink(false);
    EXPECT_EQ(ZelGetLinkState(handle(1), &state), 0xC86A2008u);
}

// The link bits the port status asks for are set over the control register
// as read; a read that fails writes nothing (its 0 would clear the reset
// and mode bits the register holds) and is the answer, as is a failed write.
TEST_F(VanqLink, ControlLinkBitsAreNotWrittenOverAFailedRead)
{
    using Access = zkt::sim::Faults::Access;
    Model(1).SetIndexed(0x2210, 0x8000);
    OpenAs(1, 4);
    for (Access access : {Access::Read, Access::Write}) {
        SCOPED_TRACE(access == Access::Read ? "read" : "write");
        Model(1).SetWindowRegister(0x30, 0x00330100);
        Model(1).injected_faults().FailRegisters(0, 0x30, 0x33, access, 1);
        LINK_STATE state = {};
        EXPECT_NE(ZelGetLinkState(handle(1), &state), ZEL_SUCCESS);
        Model(1).injected_faults().Clear();
        EXPECT_EQ(Model(1).WindowRegister(0x30), 0x00330100u);
        EXPECT_EQ(ZelGetLinkState(handle(1), &state), ZEL_SUCCESS);
        EXPECT_EQ(Model(1).WindowRegister(0x30), 0x0033012Du);
    }
}

// The PHY loopback bit goes over the loopback register as read: one whose
// data read failed (after both frames were done) is left as it is rather
// than written with its other bits cleared.
TEST_F(VanqLink, PhyLoopbackIsNotWrittenOverAFailedRead)
{
    using Access = zkt::sim::Faults::Access;
    OpenAs(0, 4);
    board().phys[0].Poke45(4, 0xC000, 0x1234);
    // Each frame's done poll reads the data register once before the data.
    Model(0).injected_faults().FailRegisters(0, 0x54, 0x57, Access::Read, 1, 2);
    LINK_SETTINGS settings = adapter().LinkSettings;
    settings.LoopbackMode = 2;
    _ZelVanqSetLoopbackMode(handle(), &settings);
    EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, 0x54), 0u);
    EXPECT_EQ(board().phys[0].Peek45(4, 0xC000), 0x1234);
}

// Each port keeps the link value it last saw, so the two ports of a board
// checking in turn each see their own changes only.
TEST_F(VanqLink, LinkChangesPerPort)
{
    OpenAs(0, 1);
    OpenAs(1, 4);
    EXPECT_EQ(ZelHasLinkChanged(handle(0)), 1) << "up at the first call";
    EXPECT_EQ(ZelHasLinkChanged(handle(1)), 1) << "the other port's check does not count for this one";
    for (u32 port : {0u, 1u})
        EXPECT_EQ(ZelHasLinkChanged(handle(port)), 0) << port;
    SetLink(false);
    EXPECT_EQ(ZelHasLinkChanged(handle(0)), 1);
    EXPECT_EQ(ZelHasLinkChanged(handle(0)), 0);
    EXPECT_EQ(ZelHasLinkChanged(handle(1)), 1);
    // A status that cannot be read is no change, for the XAUI status and the
    // PHY alike; the link value seen last stays.
    SetLink(true);
    for (u32 port : {0u, 1u}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(ZelHasLinkChanged(handle(port)), 1) << "up again";
        for (const u32 data_register : {0x54u, 0x5Cu})
            Model(port).injected_faults().FailRegisters(0, data_register, data_register + 3,
                                                        zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        EXPECT_EQ(ZelHasLinkChanged(handle(port)), 0);
        Model(port).injected_faults().Clear();
        EXPECT_EQ(ZelHasLinkChanged(handle(port)), 0) << "still up";
    }
}

TEST_F(VanqLink, ResetLinkChecksAndStoresTheSettings)
{
    struct Case {
        u32 type;
        u8 autoneg;
        u32 advertised, forced, loopback;
        STATUS_CODE result;
    } cases[] = {
        {2, 1, 0x80, 0xFFFF, 0, ZEL_INVALID_PARAMETER}, // advertises what a type-2 PHY cannot
        {4, 1, 0x80, 0xFFFF, 0, ZEL_SUCCESS},
        {4, 0, 0x80, 0x80, 0, ZEL_SUCCESS},
        {4, 0, 0x80, 0x20, 0, ZEL_INVALID_PARAMETER}, // forcing an unsupported speed
        {4, 1, 0xFF, 0xFFFF, 2, ZEL_SUCCESS},         // in loopback nothing is checked
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << std::hex << c.advertised << " " << c.forced);
        OpenAs(0, c.type);
        LINK_SETTINGS settings = {};
        settings.Size = 36;
        settings.AutoNegEnabled = c.autoneg;
        settings.AutoNegAdvertisedSpeedDuplex = c.advertised;
        settings.ForcedSpeedDuplex = c.forced;
        settings.LoopbackMode = c.loopback;
        LINK_STATE state = {};
        EXPECT_EQ(ZelResetLink(handle(), &settings, &state), c.result);
        LINK_SETTINGS stored = {};
        EXPECT_EQ(ZelGetLinkSettings(handle(), &stored), ZEL_SUCCESS);
        EXPECT_EQ(stored.AutoNegAdvertisedSpeedDuplex, c.advertised) << "stored whatever the result";
        EXPECT_EQ(stored.ForcedSpeedDuplex, c.forced);
        Release(0);
    }
    // Without settings the stored ones are applied again; without room to
    // read them into, nothing is applied but the state is still read.
    OpenAs(0, 4);
    EXPECT_EQ(ZelResetLink(handle(), nullptr, nullptr), ZEL_SUCCESS);
    LINK_STATE state = {};
    {
        zkt::sim::HeapShortage shortage(sizeof(LINK_SETTINGS));
        EXPECT_EQ(ZelResetLink(handle(), nullptr, &state), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(state.LinkEstablished, 1);
}

TEST_F(VanqLink, LoopbackModes)
{
    struct Case {
        u32 type, requested;
        u32 record_after, current, reported;
    } cases[] = {
        {4, 1, 0, 0, 0}, // MAC loopback is refused
        {4, 4, 0, 0, 0}, // external loopback only on type 1
        {1, 4, 4, 4, 4},
        {4, 2, 2, 2, 2},
        {4, 3, 3, 2, 2}, // transceiver loopback is PHY loopback here
        {1, 2, 2, 0, 0}, // no 10-gigabit PHY: nothing changes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.requested);
        OpenAs(0, c.type);
        LINK_SETTINGS settings = adapter().LinkSettings;
        settings.LoopbackMode = c.requested;
        ZelResetLink(handle(), &settings, nullptr);
        EXPECT_EQ(settings.LoopbackMode, c.record_after);
        EXPECT_EQ(data().CurrentLoopbackMode, c.current);
        EXPECT_EQ(adapter().LinkSettings.LoopbackMode, c.requested) << "copied before the mode is applied";
        LINK_STATE state = {};
        ZelGetLinkState(handle(), &state);
        EXPECT_EQ(state.LoopbackMode, c.reported);
        EXPECT_EQ(Model(0).PhyLoopback(), c.reported == 2);
        settings.LoopbackMode = 0;
        ZelResetLink(handle(), &settings, nullptr);
        EXPECT_FALSE(Model(0).PhyLoopback());
        Release(0);
    }
}

u32 g_resets[2];
ADAPTER_HANDLE g_handles[2];

STATUS_CODE CountReset(ADAPTER_HANDLE handle)
{
    g_resets[handle == g_handles[1] ? 1 : 0]++;
    return ZEL_SUCCESS;
}

// A type-9 PHY goes into and out of loopback through an adapter reset,
// once per change; each port keeps its own last request.
TEST_F(VanqLink, TypeNineLoopbackResetsOncePerChange)
{
    OpenAs(0, 9);
    OpenAs(1, 9);
    g_resets[0] = g_resets[1] = 0;
    for (u32 port : {0u, 1u}) {
        g_handles[port] = handle(port);
        adapter(port).Functions.Slot[4] = reinterpret_cast<ZEL_SLOT_FUNCTION>(&CountReset);
    }
    LINK_SETTINGS settings = adapter().LinkSettings;
    settings.LoopbackMode = 2;
    struct Step {
        u32 port, mode, resets0, resets1;
    } steps[] = {
        {0, 2, 1, 0}, {0, 2, 1, 0}, // asked twice: one reset
        {1, 2, 1, 1},               // the other port's first request resets it too
        {0, 0, 2, 1}, {0, 0, 2, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.port << " " << s.mode);
        settings.LoopbackMode = s.mode;
        EXPECT_EQ(ZelResetLink(handle(s.port), &settings, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(g_resets[0], s.resets0);
        EXPECT_EQ(g_resets[1], s.resets1);
        EXPECT_EQ(data(s.port).PhyLoopbackRequested, s.mode == 2 ? 1u : 0u);
        EXPECT_EQ(data(s.port).PhyResetPending, 1);
    }
}

TEST_F(VanqLink, StatisticsCountOnlyTrafficSinceTheClear)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    zkt::sim::VanqModel &model = Model(1);
    const zkt::sim::Frame frame(100, 0x02);
    model.SendFrame(frame);
    model.InjectFrame(frame);
    u64 block[19] = {};
    // A short buffer: refused before any counter is read (they clear on read).
    EXPECT_EQ(ZelGetAdapterStatistics(handle(1), block, 151), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(model.Indexed(0x2300), 100u);
    EXPECT_EQ(_ZelVanqGetAdapterStatistics(nullptr, block, 151), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(_ZelVanqGetAdapterStatistics(nullptr, block, 152), ZEL_INVALID_ADAPTER_HANDLE);

    EXPECT_EQ(ZelClearAdapterStatistics(handle(1)), ZEL_SUCCESS);
    EXPECT_EQ(model.Indexed(0x2300), 0u) << "the clear read the counters";
    for (int i = 0; i < 3; i++)
        model.SendFrame(zkt::sim::Frame(64, 0x02));
    model.InjectFrame(zkt::sim::Frame(80, 0x02));
    EXPECT_EQ(ZelGetAdapterStatistics(handle(1), block, sizeof(block)), ZEL_SUCCESS);
    EXPECT_EQ(block[13], 192u) << "bytes sent since the clear";
    EXPECT_EQ(block[5], 80u) << "bytes received since the clear";
    // Read again: the counters cleared on read, the block keeps its sums.
    model.SendFrame(zkt::sim::Frame(10, 0x02));
    EXPECT_EQ(ZelGetAdapterStatistics(handle(1), block, sizeof(block)), ZEL_SUCCESS);
    EXPECT_EQ(block[13], 202u);
    EXPECT_EQ(Model(0).Indexed(0x2100), 0u) << "port 0's bank saw none of it";
}

} // namespace
