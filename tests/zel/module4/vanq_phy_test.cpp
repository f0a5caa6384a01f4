// The iWARP cluster PHYs on the simulated board: the management frames,
// identification from the EEPROM, the identifier, the firmware start and
// resets by type, and the 1-gigabit set-up.
#include <initializer_list>

#include "sim/vanq/vanq_board.h"
#include "vanq_test_support.h"
#include "zel_phy_calls.h"

namespace {

using zkt::test::VanqHostTest;

constexpr INIT_FLAGS kPhySetup = 0x20000000u;
constexpr u32 kS2 = 29; // section 2 of the default image

class VanqPhy : public VanqHostTest {
protected:
    zkt::sim::VanqBoard &board() { return Model(0).board(); }
    const std::vector<u32> &frames() { return board().mdio.frames(); }
    // The PHY type and address bytes of both ports in the EEPROM.
    void SetEepromPhy(u16 types, u16 addresses)
    {
        board().eeprom.SetWord(kS2 + 12, types);
        board().eeprom.SetWord(kS2 + 56, addresses);
    }
};

TEST_F(VanqPhy, ManagementFrames)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    data(1).PhyType = 4;
    data(1).PhyAddress = 0;
    board().mdio.ClearFrames();
    u16 value = 0;
    // Device 3 of port 1: the port is added to the PHY address.
    EXPECT_EQ(_ZelVanqReadPhyRegister16Ex(handle(1), 35, 0x21, &value), ZEL_SUCCESS);
    const std::vector<u32> c45 = {1u << 23 | 0x00020000 | 3 << 18 | 0x21, 1u << 23 | 0x30020000 | 3 << 18};
    EXPECT_EQ(frames(), c45);
    // The port's offset is ORed into the address bits, never carried out of
    // them: added to address 31 it would turn the address frame into a write
    // frame (bit 28) and the read frame into a clause-22 frame.
    data(1).PhyAddress = 31;
    board().mdio.ClearFrames();
    EXPECT_EQ(_ZelVanqReadPhyRegister16Ex(handle(1), 35, 0x21, &value), ZEL_SUCCESS);
    const std::vector<u32> high = {31u << 23 | 0x00020000 | 3 << 18 | 0x21, 31u << 23 | 0x30020000 | 3 << 18};
    EXPECT_EQ(frames(), high);

    data(1).Clause22Phy = 1;
    data(1).PhyAddress = 1;
    board().mdio.ClearFrames();
    EXPECT_EQ(ZelWritePhyRegister16(handle(1), 0, 0x1140), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadPhyRegister16(handle(1), 4, &value), ZEL_SUCCESS);
    // On a clause-22 PHY the device is ignored.
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle(1), 7, 4, &value), ZEL_SUCCESS);
    const std::vector<u32> c22 = {1u << 23 | 0x50020000 | 0x1140, 1u << 23 | 0x60020000 | 4 << 18,
                                  1u << 23 | 0x60020000 | 4 << 18};
    EXPECT_EQ(frames(), c22);
    EXPECT_EQ(_ZelVanqReadPhyRegister16(handle(1), 0, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(VanqPhy, IdentificationFromTheEeprom)
{
    struct Case {
        u16 types, addresses;
        u32 port, type, address;
        u8 ten_gig, clause22;
    } cases[] = {
        {0x0C02, 0x0705, 0, 10, 7, 1, 0}, // type 12 is stored as 10
        {0x0C05, 0x0705, 1, 5, 5, 0, 1},  // port 1 takes the low bytes; type 5 is clause 22
        {0x0409, 0x0000, 0, 4, 0, 1, 0},
        {0x0409, 0x0003, 1, 9, 3, 1, 0},
        {0x0201, 0x0000, 0, 2, 0, 0, 1},
        {0x0201, 0x0000, 1, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.types << " port " << c.port);
        SetEepromPhy(c.types, c.addresses);
        ASSERT_EQ(Open(c.port), ZEL_SUCCESS);
        EXPECT_EQ(_ZelVanqIdentifyPhy(handle(c.port)), ZEL_SUCCESS);
        EXPECT_EQ(data(c.port).PhyType, c.type);
        EXPECT_EQ(ZelGetPhyAddress(handle(c.port)), c.address);
        EXPECT_EQ(data(c.port).TenGigabitPhy, c.ten_gig);
        EXPECT_EQ(data(c.port).Clause22Phy, c.clause22);
        Release(c.port);
    }
}

TEST_F(VanqPhy, IdentifierByType)
{
    struct Case {
        u16 types;
        u32 id, revision;
    } cases[] = {
        {0x0404, 0x0043A400, 6},
        {0x0909, 0x0043A400, 6},
        {0x0202, 0, 0}, // a type-2 identifier is not read
        {0x0A0A, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.types);
        SetEepromPhy(c.types, 0);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        u32 id = 0xFFFF;
        EXPECT_EQ(ZelGetPhyId(handle(), &id), ZEL_SUCCESS);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(data().PhyRevision, c.revision);
        Release(0);
    }
    EXPECT_EQ(_ZelVanqGetPhyId(nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

// An identification whose EEPROM read fails (the type word or the address
// word) is the answer of every PHY access, identifier request, reset and
// set-up that starts it: a frame sent without it would reach the PHY at
// address 0 in whatever clause, an identifier of 0 would read as a PHY
// without one, and a reset of an unknown type would report a reset it never
// did. The PHY stays unidentified, so the next access tries again.
TEST_F(VanqPhy, FailedIdentificationIsTheAnswer)
{
    SetEepromPhy(0x0404, 0x0101);
    for (u32 word : {kS2 + 12, kS2 + 56}) { // the type word, the address word
        SCOPED_TRACE(word);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        data().PhyType = 0;
        data().PhyAddress = 0;
        board().eeprom.SetFailingRead(word, true);
        board().mdio.ClearFrames();
        u16 value = 0x1234;
        u32 id = 0xFFFF;
        EXPECT_EQ(ZelReadPhyRegister16(handle(), 2, &value), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(ZelWritePhyRegister16(handle(), 2, 1), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(ZelReadPhyRegister16Ex(handle(), 1, 2, &value), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(ZelWritePhyRegister16Ex(handle(), 1, 2, 1), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(ZelGetPhyId(handle(), &id), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(_ZelVanqResetPhy(handle()), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(_ZelVanqInitializePhy(handle()), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(value, 0x1234);
        EXPECT_EQ(id, 0xFFFFu);
        EXPECT_TRUE(frames().empty());
        EXPECT_EQ(data().PhyType, 0u);
        board().eeprom.SetFailingRead(word, false);
        EXPECT_EQ(ZelGetPhyId(handle(), &id), ZEL_SUCCESS);
        EXPECT_EQ(id, 0x0043A400u);
        EXPECT_EQ(ZelGetPhyAddress(handle()), 1u);
        Release(0);
    }
}

class VanqPhyMdioDead : public VanqPhy {
protected:
    std::string BoardSettings() override { return "  setting mdio dead\n"; }
};

TEST_F(VanqPhyMdioDead, ClauseFortyFiveWaitsForMdioDone)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    u16 value = 0x1234;
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle(), 1, 2, &value), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(ZelWritePhyRegister16Ex(handle(), 1, 2, 1), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(frames().size(), 2u) << "the data frame is not sent after a failed address frame";
    // An identifier the PHY never answered is the read's failure, not an
    // identifier of 0, and nothing is kept for the next request.
    u32 id = 0xFFFF;
    EXPECT_EQ(ZelGetPhyId(handle(), &id), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(id, 0xFFFFu);
    EXPECT_EQ(data().PhyId, 0u);
}

class VanqPhyKick : public VanqPhy {
protected:
    std::string BoardSettings() override { return "  setting phy-type 3\n  setting phy-ready kick\n"; }
};

// A PHY whose ready value reads 0 at the first poll gets the two kick writes.
TEST_F(VanqPhyKick, TypeThreeReadyPollKicksAZero)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    board().phys[0].ClearWrites();
    EXPECT_EQ(_ZelVanqResetPhy(handle()), ZEL_SUCCESS);
    const auto &writes = board().phys[0].writes();
    ASSERT_GE(writes.size(), 7u);
    EXPECT_EQ(writes[0], (std::pair<u32, u16>(3 << 16 | 0xE854, 0x00C0)));
    EXPECT_EQ(writes[1], (std::pair<u32, u16>(3 << 16 | 0xE854, 0x0040)));
    EXPECT_EQ(writes[2], (std::pair<u32, u16>(1 << 16 | 0xD003, 0x0000)));
    EXPECT_EQ(writes.back(), (std::pair<u32, u16>(1 << 16 | 0xC314, 0x0063)));
}

class VanqPhyNeverReady : public VanqPhy {
protected:
    std::string BoardSettings() override { return "  setting phy-type 3\n  setting phy-ready zero\n"; }
};

// The ready poll reads 0xD7FD at most 600 times, the read again at once after
// the kick of a first 0 among them.
TEST_F(VanqPhyNeverReady, ReadyPollStopsAtSixHundredReads)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    board().mdio.ClearFrames();
    EXPECT_EQ(_ZelVanqResetPhy(handle()), 0xC86A2002u);
    u32 reads = 0;
    for (u32 frame : frames())
        reads += (frame & 0xF07FFFFFu) == (0x00020000u | 3 << 18 | 0xD7FD);
    EXPECT_EQ(reads, 600u);
    const auto &writes = board().phys[0].writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], (std::pair<u32, u16>(3 << 16 | 0xE854, 0x00C0)));
    EXPECT_EQ(writes.back(), (std::pair<u32, u16>(3 << 16 | 0xE854, 0x0040)));
}

struct ResetCase {
    const char *settings;
    STATUS_CODE status;
    bool restarts; // the firmware start (beginning with the reset 1.0 = 0x8000) runs
};

class VanqPhyReset : public VanqPhy, public testing::WithParamInterface<ResetCase> {
protected:
    std::string BoardSettings() override { return GetParam().settings; }
};

// Firmware that is not running is started; firmware that never beats fails.
TEST_P(VanqPhyReset, FirmwareStartByType)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    board().phys[0].ClearWrites();
    EXPECT_EQ(_ZelVanqResetPhy(handle()), GetParam().status);
    const auto &writes = board().phys[0].writes();
    const std::pair<u32, u16> reset(1 << 16, 0x8000);
    if (GetParam().restarts) {
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes[0], reset);
    } else {
        EXPECT_TRUE(writes.empty() || writes[0] != reset) << "a running firmware is not restarted";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, VanqPhyReset,
    testing::Values(ResetCase{"  setting phy-type 4\n", ZEL_SUCCESS, false},
                    ResetCase{"  setting phy-type 8\n  setting phy-firmware stopped\n", ZEL_SUCCESS, true},
                    ResetCase{"  setting phy-type 4\n  setting phy-firmware dead\n", 0xC86A2002u, true},
                    ResetCase{"  setting phy-type 3\n  setting phy-ready never\n", 0xC86A2002u, false},
                    ResetCase{"  setting phy-type 9\n", ZEL_SUCCESS, true}, // its start-up sequence always runs
                    ResetCase{"  setting phy-type 9\n  setting phy-firmware dead\n", 0xC86A2002u, true}));

TEST_F(VanqPhy, FirmwareStartWritesItsSequence)
{
    SetEepromPhy(0x0808, 0);
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    _ZelVanqIdentifyPhy(handle());
    board().phys[0].ClearWrites();
    EXPECT_EQ(_ZelVanqInit10gbPhyFw(handle()), ZEL_SUCCESS);
    const std::vector<std::pair<u32, u16>> expected = {
        {1 << 16 | 0x0000, 0x8000}, {1 << 16 | 0xC300, 0x0000}, {1 << 16 | 0xC316, 0x000A},
        {1 << 16 | 0xC318, 0x0052}, {1 << 16 | 0xC302, 0x000C}, {1 << 16 | 0xC319, 0x0008},
        {3 << 16 | 0x0027, 0x0001}, {1 << 16 | 0xC31A, 0x0098}, {3 << 16 | 0x0026, 0x0E00},
        {1 << 16 | 0xD006, 0x0007}, {1 << 16 | 0xD007, 0x000A}, {1 << 16 | 0xD008, 0x0009},
        {3 << 16 | 0x0028, 0xA528}, {1 << 16 | 0xC300, 0x0002},
    };
    EXPECT_EQ(board().phys[0].writes(), expected);
    EXPECT_TRUE(board().phys[0].FirmwareRunning());
}

TEST_F(VanqPhy, TypeNineStartUpCarriesTheLoopbackRequest)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    for (u32 requested : {0u, 1u}) {
        data().PhyLoopbackRequested = requested;
        board().phys[0].ClearWrites();
        EXPECT_EQ(_ZelVanqResetPhy(handle()), ZEL_SUCCESS);
        ASSERT_EQ(board().phys[0].writes().size(), 19u);
        EXPECT_EQ(board().phys[0].writes()[6], (std::pair<u32, u16>(3 << 16 | 0x26, requested ? 0x0E03 : 0x0E00)));
    }
}

TEST_F(VanqPhy, OpeningSetsTheInterfaceModeOfTenGigabitTypes)
{
    Model(0).SetIndexed(0x2004, 0xFFFFFFFF);
    ASSERT_EQ(Open(0, kPhySetup), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).Indexed(0x2004), 0xFFFFFFF7u);
}

// Clause-22 frames carry the EEPROM's PHY address unchanged, so a board of
// 1-gigabit PHYs gives port 1 its own address.
class VanqPhyOneGig : public VanqPhy {
protected:
    std::string BoardSettings() override { return "  setting phy-type 2\n  setting phy-address 0:1\n"; }
};

TEST_F(VanqPhyOneGig, SetUpAtOpening)
{
    Model(1).SetIndexed(0x2204, 0xFF);
    ASSERT_EQ(Open(1, kPhySetup), ZEL_SUCCESS);
    EXPECT_EQ(Model(1).Indexed(0x2204), 0xE7u) << "bits 2-4 set to 001 in port 1's bank";
    const zkt::sim::VanqPhy &phy = board().phys[1];
    EXPECT_EQ(phy.Peek22(0x17), 0xB000);
    EXPECT_EQ(phy.Peek22(0) & 0x4000, 0) << "loopback off";
    EXPECT_EQ(phy.Peek22(0x19), 0xFFEE);
    EXPECT_EQ(phy.Peek22(4), (0x01E1 & 0x3C1F) | 0xC000);
    EXPECT_EQ(phy.Peek22(9), 0x0200);
    EXPECT_EQ(_ZelVanqSet1gbPhyLoopback(handle(1), 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelVanqResetPhy(handle(1)), ZEL_SUCCESS);
}

// The interface mode's PHY bits go over what the port's mode register
// holds: one whose data register cannot be read is left as it is (a value
// built over a failed read would clear the other bits of the mode), and the
// set-up answers the failure.
TEST_F(VanqPhy, InterfaceModeIsNotWrittenOverAFailedRead)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0, kPhySetup), ZEL_SUCCESS);
    Model(0).SetIndexed(0x2004, 0xFFFFFFFF);
    Model(0).injected_faults().FailRegisters(0, 0x54, 0x57, Access::Read, 1);
    EXPECT_NE(_ZelVanqInitializePhy(handle()), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).Indexed(0x2004), 0xFFFFFFFFu);
}

TEST_F(VanqPhyOneGig, InterfaceModeIsNotWrittenOverAFailedRead)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    Model(1).SetIndexed(0x2204, 0xFF);
    Model(1).injected_faults().FailRegisters(0, 0x5C, 0x5F, Access::Read, 1);
    EXPECT_NE(_ZelVanqInit1gbPhyFw(handle(1)), ZEL_SUCCESS);
    EXPECT_EQ(Model(1).Indexed(0x2204), 0xFFu);
}

// The 1-gigabit steps set bits of PHY registers over the value read, and the
// reset polls register 0: with the PHY's reads failing (the frames still
// reach the PHY) a register is left as it is rather than written with its
// other bits cleared, and the failed read is the answer, not a reset seen
// done. The PHY's data comes through the first index pair on either port.
TEST_F(VanqPhyOneGig, APhyRegisterThatCannotBeReadIsNotWrittenOver)
{
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *what;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
        std::initializer_list<u32> kept;
    } cases[] = {
        {"loopback off", [](ADAPTER_HANDLE h) { return _ZelVanqSet1gbPhyLoopback(h, 0); }, {0}},
        {"reset", &_ZelVanqReset1gbPhy, {4, 9}},
        {"set-up", &_ZelVanqInit1gbPhyFw, {4, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(1), ZEL_SUCCESS);
        zkt::sim::VanqPhy &phy = board().phys[1];
        for (u32 reg : c.kept)
            phy.Poke22(reg, (u16)(0x5A5A + reg));
        Model(1).injected_faults().FailRegisters(0, 0x54, 0x57, Access::Read, zkt::sim::Faults::kEvery);
        EXPECT_NE(c.call(handle(1)), ZEL_SUCCESS);
        Model(1).injected_faults().Clear();
        for (u32 reg : c.kept)
            EXPECT_EQ(phy.Peek22(reg), (u16)(0x5A5A + reg)) << reg;
        Release(1);
    }
}

// A clause-45 read whose data read fails after both frames were done is
// that failure, not a register value of 0.
TEST_F(VanqPhy, AClause45DataReadThatFailsIsAnswered)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    board().phys[0].Poke45(1, 0xC300, 0x1234);
    u16 value = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle(), 1, 0xC300, &value), ZEL_SUCCESS);
    ASSERT_EQ(value, 0x1234);
    // Each frame's done poll reads the data register once before the data.
    Model(0).injected_faults().FailRegisters(0, 0x54, 0x57, Access::Read, 1, 2);
    value = 0xBEEF;
    EXPECT_NE(ZelReadPhyRegister16Ex(handle(), 1, 0xC300, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, 0x54), 0u);
}

class VanqPhyOneGigStuck : public VanqPhy {
protected:
    std::string BoardSettings() override { return "  setting phy-type 2\n  setting phy-reset-stuck yes\n"; }
};

TEST_F(VanqPhyOneGigStuck, ResetThatNeverEndsTimesOut)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqResetPhy(handle()), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(_ZelVanqInitializePhy(handle()), ZEL_TIMEOUT_ERROR);
}

} // namespace
