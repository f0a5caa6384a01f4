// Gigabit and 100 Mb/s IEEE test modes per PHY vendor: the PHY writes each
// vendor's sequence ends with, written out by hand from the register steps,
// the Quillon step called alone, an unknown Lodric PHY left untouched, an
// unlisted vendor's MII step, the 1000BASE-T test-mode register and the
// 100 Mb/s register 17 bits.
#include "dorv/src/ieee/ieee_vendors.h"
#include "ieee_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kMaker = 0x0E5A0C30u;
constexpr u32 kSkarn = 0x004D0D00u;
constexpr u32 kMmd = 0x67C90000u;
constexpr u32 kLodric1 = 0x03A2B400u;
constexpr u32 kQuillonPaged = 0x01410CC0u;
constexpr u32 kUnlisted = 0x12340000u;

class IeeeGigabitTest : public IeeeFixture {
protected:
    // The PHY writes of a set-up, without the page selections of the
    // access path (register 31).
    std::vector<PhyWrite> SetUp(u32 id, u32 setting, STATUS_CODE *status,
                                STATUS_CODE (*routine)(_ADAPTER_NODE *, u32, IEEE_ADAPTER_SETTINGS *) = IeeeSetupTest,
                                IEEE_ADAPTER_SETTINGS *settings = nullptr)
    {
        _ADAPTER_NODE *node = OpenPort(id);
        IEEE_ADAPTER_SETTINGS local = {};
        Phy().ClearWriteLog();
        *status = routine(node, setting, settings ? settings : &local);
        std::vector<PhyWrite> out;
        for (const PhyWrite &w : Phy().write_log())
            if (w.reg != 31)
                out.push_back({0, w.reg, w.value});
        return out;
    }
};

using Writes = std::vector<PhyWrite>;

// An MMD write through registers 13 and 14.
Writes Mmd(u16 device, u16 address, u16 value)
{
    return {{0, 13, device}, {0, 14, address}, {0, 13, (u16)(device + 0x4000)}, {0, 14, value}};
}
Writes Join(std::initializer_list<Writes> parts)
{
    Writes out;
    for (const Writes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
// A Lodric indirect-port write: address to 16, data to 17.
Writes Put(u16 address, u16 data)
{
    return {{0, 16, address}, {0, 17, data}};
}
// The opening steps of every Lodric PHY 1 setting.
Writes LodricOpening()
{
    return Join({Put(0x888B, 3), Put(0x888B, 0), Put(0x888A, 4), Put(0x888A, 0), Put(0x280E, 0), Put(0x2810, 0),
                 Put(0x2817, 0), Put(0x280F, 0), {{0, 19, 0x1401}, {0, 18, 0x0004}}, Put(0x940E, 1),
                 Put(0x9410, 3)});
}
// The Skarn preamble after the MAC's MDI writes: register 16 bits 6:5 and
// the reset bit of register 0 (on the link set-up's values), then the
// debug registers 0x0B and 0x29.
Writes SkarnOpening(u16 control)
{
    return {{0, 16, 0x0800}, {0, 0, control}, {0, 29, 0x0B}, {0, 30, 0x3C09}, {0, 29, 0x29}, {0, 30, 0x0000}};
}

TEST_F(IeeeGigabitTest, VendorSequencesEndAsTheRegisterStepsSay)
{
    struct Case {
        const char *name;
        u32 id, setting;
        Writes tail;
    };
    const Case cases[] = {
        {"maker 10", kMaker, 10, {{0, 18, 0x0009}, {0, 16, 0x4800}}},
        {"maker 12", kMaker, 12, {{0, 18, 0x0008}, {0, 16, 0x4800}}},
        {"skarn 1", kSkarn, 1, Join({SkarnOpening(0x8000), {{0, 29, 0x12}, {0, 30, 0x0020}}})},
        {"skarn 10", kSkarn, 10, Join({SkarnOpening(0xA100), {{0, 0, 0x2000}, {0, 29, 0x10}, {0, 30, 0x0040}}})},
        {"skarn 12", kSkarn, 12, Join({SkarnOpening(0xA100), {{0, 0, 0x2000}, {0, 29, 0x10}, {0, 30, 0x0020}}})},
        {"mmd 1", kMmd, 1,
         Join({{{0, 0, 0x0100}, {0, 19, 0}}, Mmd(31, 0x0841, 1), Mmd(31, 0x0FA1, 0), Mmd(31, 0x0FA2, 5),
               Mmd(31, 0x0FA3, 0x00AA), Mmd(31, 0x0FA4, 0x23), Mmd(31, 0x0FA0, 3), Mmd(31, 0x0E04, 1)})},
        {"mmd 12", kMmd, 12, {}},
        {"lodric 1", kLodric1, 1,
         Join({LodricOpening(), {{0, 0, 0x4100}}, Put(0x280E, 1), Put(0x2810, 1), Put(0x280F, 3), Put(0x280F, 0),
               {{0, 17, 4}}, Put(0x2817, 1482), Put(0x888A, 3), {{0, 17, 0}}})},
        {"lodric 10", kLodric1, 10, Join({LodricOpening(), {{0, 0, 0x6000}}, Put(0x888B, 3)})},
        {"lodric 12", kLodric1, 12, Join({LodricOpening(), {{0, 0, 0x6000}}, Put(0x888B, 1)})},
        {"quillon 10", kQuillonPaged, 10, {{0, 0, 0xA000}, {0, 16, 0x0400}, {0, 29, 2}, {0, 30, 0x0008}}},
        {"quillon 12", kQuillonPaged, 12, {{0, 0, 0xA000}, {0, 16, 0x0400}, {0, 29, 2}, {0, 30, 0x000C}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        STATUS_CODE status = 1;
        const Writes writes = SetUp(c.id, c.setting, &status);
        EXPECT_EQ(status, ZEL_SUCCESS);
        ASSERT_GE(writes.size(), c.tail.size()) << Show(writes);
        const Writes tail(writes.end() - (long)c.tail.size(), writes.end());
        EXPECT_EQ(tail, c.tail) << Show(writes);
        // The Lodric sequence has no record fill: its writes are all its own.
        if (c.id == kLodric1) {
            EXPECT_EQ(writes, c.tail) << Show(writes);
        }
        TearDown();
    }
}

// The Quillon step on its own, as the gigabit set-up calls it: force link
// off, then the 10 Mb/s test pattern through the paged register 30, done.
TEST_F(IeeeGigabitTest, QuillonStepAlone)
{
    _ADAPTER_NODE *node = OpenPort(kQuillonPaged);
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.TestMode = 12;
    Phy().ClearWriteLog();
    u8 done = 0;
    EXPECT_EQ(_IeeeKzq6xSetSpecialTestModesForQuillon(node, &settings, &done), ZEL_SUCCESS);
    EXPECT_EQ(done, 1);
    Writes writes;
    for (const PhyWrite &w : Phy().write_log())
        if (w.reg != 31)
            writes.push_back({0, w.reg, w.value});
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().reg, 16u) << "force link good cleared first";
    EXPECT_EQ(writes.front().value & 0x0400, 0);
    const Writes tail = {{0, 0, 0xA000}, {0, 16, 0x0400}, {0, 29, 2}, {0, 30, 0x000C}};
    ASSERT_GE(writes.size(), tail.size());
    EXPECT_EQ(Writes(writes.end() - (long)tail.size(), writes.end()), tail) << Show(writes);
}

TEST_F(IeeeGigabitTest, GigabitTestModesSetTheirBitsAfterTheLowByte)
{
    const u16 high[] = {0x3B00, 0x5B00, 0x7300, 0x9B00};
    for (u32 id : {kQuillonPaged, kSkarn, kMmd, kUnlisted}) {
        for (u32 setting = 16; setting <= 19; setting++) {
            SCOPED_TRACE(setting);
            _ADAPTER_NODE *node = OpenPort(id);
            const u16 before = Phy().Peek(9);
            IEEE_ADAPTER_SETTINGS settings = {};
            EXPECT_EQ(IeeeSetupTest(node, setting, &settings), ZEL_SUCCESS);
            EXPECT_EQ(Phy().Peek(9), (u16)((before & 0xFF) | high[setting - 16]));
            EXPECT_EQ(settings.TxRxState, 0u);
            EXPECT_EQ(settings.SpeedDuplex, 32u);
            TearDown();
        }
    }
}

TEST_F(IeeeGigabitTest, UnknownLodricPhyIsLeftUntouched)
{
    STATUS_CODE status = 0;
    for (u32 setting : {1u, 10u, 16u}) {
        EXPECT_TRUE(SetUp(0x03A2FFF0u, setting, &status).empty());
        EXPECT_EQ(status, ZEL_NOT_IMPLEMENTED);
        TearDown();
    }
}

// Setting 7 has no sequence on the Lodric and Skarn PHYs: the set-up answers
// "Not Implemented" (what the agent shows) rather than success.
TEST_F(IeeeGigabitTest, SettingSevenIsNotImplementedOnLodricAndSkarn)
{
    for (u32 id : {kLodric1, kSkarn}) {
        SCOPED_TRACE(id);
        STATUS_CODE status = 0;
        SetUp(id, 7, &status);
        EXPECT_EQ(status, ZEL_NOT_IMPLEMENTED);
        TearDown();
    }
}

TEST_F(IeeeGigabitTest, UnlistedVendorGetsTheRecordFillAndTheMiiStep)
{
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.Ane = 2;
    STATUS_CODE status = 1;
    const Writes writes = SetUp(kUnlisted, 10, &status, IeeeSetupTest, &settings);
    EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(settings.TestMode, 10u);
    EXPECT_EQ(settings.SpeedDuplex, 8u);
    EXPECT_EQ(settings.PacketSize, 512u);
    EXPECT_EQ(settings.TxRxState, 3u);
    ASSERT_GE(writes.size(), 2u);
    // The MII step: register 16 as it was, register 0 with autonegotiation
    // on and restarted; no vendor register written.
    EXPECT_EQ(writes[writes.size() - 2].reg, 16u);
    EXPECT_EQ(writes.back().reg, 0u);
    EXPECT_EQ(writes.back().value & 0x1200, 0x1200);
    for (const PhyWrite &w : writes)
        EXPECT_TRUE(w.reg != 18 && w.reg != 26 && w.reg != 29 && w.reg != 30 && w.reg != 13) << Show(writes);
}

TEST_F(IeeeGigabitTest, FastEthernetRegister17)
{
    struct Case {
        u32 setting;
        u32 speed; // forced speed/duplex after the record fill
        STATUS_CODE status;
        u16 set, clear;
    };
    const Case cases[] = {
        {10, 8, ZEL_SUCCESS, 0xC800, 0x1002},  // 4B/5B and scrambler off, forced 100
        {12, 8, ZEL_SUCCESS, 0x9800, 0x4002},  // pattern 34, scrambler on
        {1, 1, ZEL_SUCCESS, 0x0002, 0xD800},   // forced 10 Mb/s
        {14, 8, ZEL_SUCCESS, 0x0000, 0xD802},  // link not forced
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        STATUS_CODE status = 1;
        IEEE_ADAPTER_SETTINGS settings = {};
        const Writes writes = SetUp(kUnlisted, c.setting, &status, _IeeeKzq7xSetupTest, &settings);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(settings.SpeedDuplex, c.speed);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().reg, 17u);
        EXPECT_EQ(writes.back().value & c.set, c.set);
        EXPECT_EQ(writes.back().value & c.clear, 0);
        TearDown();
    }
    STATUS_CODE status = 0;
    SetUp(kUnlisted, 15, &status, _IeeeKzq7xSetupTest);
    EXPECT_EQ(status, DORV_TEST_MODE_NOT_SUPPORTED);
    TearDown();
    // A Skarn 100 Mb/s PHY: setting 4 adds 3 in debug register 0x12.
    const Writes skarn = SetUp(kSkarn, 4, &status, _IeeeKzq7xSetupTest);
    EXPECT_EQ(status, ZEL_SUCCESS);
    ASSERT_GE(skarn.size(), 2u);
    EXPECT_EQ(skarn[skarn.size() - 2], (PhyWrite{0, 29, 0x12}));
    EXPECT_EQ(skarn.back(), (PhyWrite{0, 30, 0x0003}));
    TearDown();
    // Setting 7 is not one the Skarn PHY has: the set-up answers so, as the
    // gigabit Skarn path does, instead of going on to register 17 and
    // answering the record fill's success.
    const Writes seven = SetUp(kSkarn, 7, &status, _IeeeKzq7xSetupTest);
    EXPECT_EQ(status, ZEL_NOT_IMPLEMENTED);
    for (const PhyWrite &w : seven)
        EXPECT_NE(w.reg, 17u);
}

TEST_F(IeeeGigabitTest, StopRoutinesClearTheTestBits)
{
    _ADAPTER_NODE *node = OpenPort(kUnlisted);
    Phy().ClearWriteLog();
    EXPECT_EQ(_IeeeKzq7xDisableTestBits(node), ZEL_SUCCESS);
    ASSERT_FALSE(Phy().write_log().empty());
    EXPECT_EQ(Phy().write_log().back().reg, 17u);
    EXPECT_EQ(Phy().write_log().back().value & ~0x27FD, 0);
    // Lodric PHY 1 after a test: its two address words written with 0.
    ReportedPhyId() = kLodric1;
    Phy().ClearWriteLog();
    EXPECT_EQ(_IeeeKzq6xDisableTestBits(node), ZEL_SUCCESS);
    Writes writes;
    for (const PhyWrite &w : Phy().write_log())
        if (w.reg == 16 || w.reg == 17)
            writes.push_back({0, w.reg, w.value});
    EXPECT_EQ(writes, Join({Put(0x280F, 0), Put(0x888B, 0)})) << Show(writes);
}

} // namespace
} // namespace zkt::test
