// Port-mode selection on the simulated Quillon PHY: the table refusals, pair
// validity, single- and multi-lane classes, the selection markers, the pause
// bits across an overwrite, a whole mode application against its register
// sequences written out by hand, the sequences' own edge cases, lane
// configuration, resets, and the pause resolution against an independent
// Annex 28B table.
#include <sstream>

#include "qxd_fixture.h"
#include "tests/vendor/python_process.h"

namespace zkt::test {
namespace {

class QxdModes : public QxdTest {
protected:
    void SetUp() override { ASSERT_EQ(Init(), QXD_OK); }
    QXD_STATUS Select(uint16_t index, uint16_t overwrite, uint16_t lane = 0)
    {
        return qxdSetFixedModeSelection(&dev_, 0, lane, index, overwrite, &error_);
    }
    // The window writes that start SCPU interrupt 0x3D on a SerDes.
    static WriteList Tap(uint16_t serdes, uint16_t word)
    {
        return {W(31, 0xF441, 0x21), W(31, 0xF442, (uint16_t)(serdes << 8 | 3)), W(31, 0xF445, 0x3D),
                W(31, 0xF444, word),  W(31, 0xF440, 0),                          W(31, 0xF443, 1),
                W(31, 0xF443, 0)};
    }
    uint16_t error_ = 0xBEEF;
};

TEST_F(QxdModes, IndicesOutsideTheTableTouchNothing)
{
    for (uint16_t index : {0, 134}) {
        phy_.ClearLog();
        EXPECT_EQ(Select(index, 1), QXD_FAIL);
        EXPECT_EQ(error_, 1);
        EXPECT_TRUE(phy_.Log().empty());
    }
    EXPECT_STREQ(qxdPortModeTable[125].name, "P100CR-P100CR");
    EXPECT_EQ(qxdPortModeTable[49].hostOpMode, 44);
    EXPECT_EQ(qxdPortModeTable[49].lineOpMode, 19);
    EXPECT_STREQ(qxdOpModeTable[67].name, "P100CR");
}

TEST_F(QxdModes, PairValidity)
{
    const struct {
        uint16_t host, line;
        QXD_STATUS valid;
    } kCases[] = {
        {44, 19, QXD_OK},   // 40G host over a 25G line: allowed
        {19, 44, QXD_FAIL}, // not the other way
        {4, 4, QXD_OK},     {4, 10, QXD_FAIL}, // repeater with PCS
        {2, 2, QXD_FAIL},   {31, 31, QXD_FAIL}, {10, 0, QXD_FAIL}, {41, 40, QXD_FAIL},
        {47, 37, QXD_FAIL}, // repeater groups differ
        {65, 66, QXD_OK},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.host << "/" << c.line);
        EXPECT_EQ(qxdIsOpModeValid(&dev_, c.host, c.line), c.valid);
    }
    phy_.ClearLog();
    EXPECT_EQ(qxdSetUserFixedModeSelection(&dev_, 0, 0, 19, 44, 1, &error_), QXD_FAIL);
    EXPECT_EQ(error_, 4);
    EXPECT_TRUE(phy_.Log().empty());
    EXPECT_EQ(qxdSetUserFixedModeSelection(&dev_, 0, 0, 44, 19, 1, &error_), QXD_OK);
    EXPECT_EQ(error_, 0);
    EXPECT_EQ(dev_.portModeSel[0], QXD_SELECTION_APPLYING);
    EXPECT_EQ(dev_.modeFlags, QXD_MODE_MULTI_LANE | QXD_MODE_MIXED_SPEED);
}

TEST_F(QxdModes, LaneClassesAndTheOverwriteFlag)
{
    ASSERT_EQ(Select(125, 1), QXD_OK) << error_;
    EXPECT_EQ(dev_.portModeSel[0], 125u);
    EXPECT_EQ(dev_.modeFlags & QXD_MODE_MULTI_LANE, QXD_MODE_MULTI_LANE);
    for (int lane = 0; lane < 4; lane++) {
        EXPECT_EQ(dev_.lineLane[lane].opMode, 67u);
        EXPECT_EQ(dev_.lineLane[lane].laneRate, 6u);
    }
    // A single-lane mode beside a multi-lane one: error 3, selection 0.
    EXPECT_EQ(Select(4, 0, 1), QXD_FAIL);
    EXPECT_EQ(error_, 3);
    EXPECT_EQ(dev_.portModeSel[1], 0u);
    // With overwrite the port starts over.
    ASSERT_EQ(Select(4, 1, 1), QXD_OK);
    EXPECT_EQ(dev_.modeFlags & QXD_MODE_MULTI_LANE, 0u);
    EXPECT_EQ(dev_.portModeSel[0], 0u);
    EXPECT_EQ(dev_.portModeSel[1], 4u);
    EXPECT_EQ(dev_.hostLane[0].opMode, 0u);
    EXPECT_EQ(dev_.hostLane[1].opMode, 10u);
    EXPECT_EQ(dev_.hostLane[1].laneRate, 4u);
    // A multi-lane mode beside single-lane ones: error 2.
    EXPECT_EQ(Select(125, 0, 0), QXD_FAIL);
    EXPECT_EQ(error_, 2);
    // Another single-lane lane joins without a reset.
    phy_.ClearLog();
    ASSERT_EQ(Select(8, 0, 2), QXD_OK);
    EXPECT_EQ(dev_.portModeSel[1], 4u);
    EXPECT_EQ(dev_.portModeSel[2], 8u);
    for (const auto &w : Writes())
        EXPECT_NE(w, W(31, 0xF003, 0x4040));
    // A multi-lane mode only on lane 0.
    EXPECT_EQ(qxdSetFixedMode(&dev_, 0, QXD_LINE_SIDE, 1, 67), QXD_FAIL);
    EXPECT_EQ(qxdSetFixedMode(&dev_, 0, 5, 0, 10), QXD_FAIL);
    EXPECT_EQ(qxdSetFixedModeSelection(&dev_, 0, 4, 4, 1, &error_), QXD_FAIL);
    EXPECT_EQ(qxdSetFixedModeSelection(&dev_, 1, 0, 4, 1, &error_), QXD_FAIL);
}

TEST_F(QxdModes, PauseBitsSurviveAnOverwrite)
{
    ASSERT_EQ(Select(8, 1, 2), QXD_OK);
    ASSERT_EQ(qxdSetPauseAdvertisement(&dev_, 0, QXD_LINE_SIDE, 2, 0x103, 0), QXD_OK);
    EXPECT_EQ(dev_.lineLane[2].pauseAdv, 3);
    ASSERT_EQ(Select(8, 1, 2), QXD_OK);
    EXPECT_EQ(dev_.lineLane[2].pauseAdv, 3);
    // The application wrote them into the lane's advertisement.
    uint16_t pause = 0;
    ASSERT_EQ(qxdGetPauseAdvertisement(&dev_, 0, QXD_LINE_SIDE, 2, &pause), QXD_OK);
    EXPECT_EQ(pause, 3);
}

TEST_F(QxdModes, P100CrWritesItsSequencesInOrder)
{
    phy_.ClearLog();
    ASSERT_EQ(Select(125, 1), QXD_OK) << error_;
    WriteList expected = {W(31, 0xF003, 0x4040), W(31, 0xF003, 0x6060)};
    const auto add = [&expected](const WriteList &more) { expected.insert(expected.end(), more.begin(), more.end()); };
    for (uint16_t s : {3, 4}) {
        const uint16_t a = s == 4 ? 0x1000 : 0, m = s == 4 ? 0x9000 : 0x8000;
        // Power-up (the line side releases the port first).
        if (s == 3)
            add({W(31, 0xF003, 0)});
        add({W(s, 0x0000, 0x204C), W(s, 0x3200, 0x2840), W(s, 0x3400, 0x2840), W(s, 0x3600, 0x2840),
             W(s, 0x2200, 0x2840), W(s, 0x2400, 0x2840), W(s, 0x2600, 0x2840)});
        // Restore, multi-lane form.
        add({W(7, a, 0), W(7, a + 0x11, 0), W(7, a + 0x8014, 0), W(7, a + 0x12, 0), W(7, a + 0x8015, 0),
             W(s, 0xF0BA, 0x8000), W(s, 0xF0A6, 0), W(s, 0xF378, 1), W(s, 0xF258, 0), W(s, 0xF259, 0),
             W(s, 0xF25A, 0), W(s, 0xF25B, 0), W(s, 0xF26F, 0), W(s, 0xF053, 0), W(s, 0xF056, 0), W(s, 0xF059, 0),
             W(7, m + 0x200, 0), W(7, m + 0x400, 0), W(7, m + 0x600, 0), W(s, 0xF0E7, 0), W(s, 0xF060, 0)});
        // Autonegotiation: pause bits, enable, the 100G-CR4 ability bit.
        add({W(7, a + 0x10, 0), W(7, a, 0x1000), W(7, a + 0x11, 0x2000)});
        // No FEC writes for op mode 67; enhancement and performance.
        add({W(s, 0xF25D, 8), W(s, 0xF224, 0x1918), W(s, 0xF238, 0x4001), W(s, 0xF239, 0x01FF),
             W(s, 0xF252, 0x0033), W(s, 0xF25A, 0x0300)});
        add({W(s, 0xF25C, 2), W(s, 0xF22B, 0x1918), W(s, 0xF246, 0x4033), W(s, 0xF247, 0x4820),
             W(s, 0xF255, 0x1100), W(s, 0xF259, 0x00C0)});
        // Taps.
        if (s == 3) {
            for (uint16_t word : {0x9004, 0x9800, 0xA002, 0xA800, 0xB012, 0xB800})
                add(Tap(5, word));
        } else {
            for (uint16_t word : {0x9004, 0xA002, 0xB012}) {
                for (uint16_t serdes = 1; serdes <= 4; serdes++)
                    add(Tap(serdes, word));
            }
        }
        // The mode register: FEC field 2, PCS, autonegotiation, group 7.
        add({W(s, 0xF000, 0x80B7)});
    }
    const WriteList got = Writes();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(got[i], expected[i]) << "write " << i << std::hex << " " << got[i].first << "=" << got[i].second;
}

TEST_F(QxdModes, SequenceEdgeCases)
{
    const struct {
        const char *what;
        QXD_STATUS (*call)(QXD_DEV *);
        QXD_STATUS status;
    } kCases[] = {
        {"performance 31", [](QXD_DEV *d) { return qxdPerfConfig(d, 0, 3, 0, 31); }, QXD_OK},
        {"performance 36", [](QXD_DEV *d) { return qxdPerfConfig(d, 0, 4, 1, 36); }, QXD_OK},
        {"clock modifier line", [](QXD_DEV *d) { return qxdOverrideClockModifier(d, 0, 3, 0, 40); }, QXD_FAIL},
        {"taps line lane 1", [](QXD_DEV *d) { return qxdTapConfig(d, 0, 3, 1, 10); }, QXD_OK},
        {"taps side 5", [](QXD_DEV *d) { return qxdTapConfig(d, 0, 5, 0, 10); }, QXD_FAIL},
        {"enhance below 8", [](QXD_DEV *d) { return qxdStartEnhance(d, 0, 3, 0, 7); }, QXD_OK},
        {"power-up host 31", [](QXD_DEV *d) { return qxdPortPowerUp(d, 0, 4, 0, 31); }, QXD_FAIL},
        {"repeater PCS mode", [](QXD_DEV *d) { return qxdRepeaterConfig(d, 0, 3, 0, 10); }, QXD_FAIL},
        {"FEC type 7", [](QXD_DEV *d) { return qxdSetFecConfig(d, 0, 3, 0, 7, 10); }, QXD_FAIL},
        {"autoneg host 33", [](QXD_DEV *d) { return qxdAutoNegStart(d, 0, 4, 0, 33, 0); }, QXD_FAIL},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        phy_.ClearLog();
        EXPECT_EQ(c.call(&dev_), c.status);
        EXPECT_TRUE(Writes().empty());
    }
    // The clock modifier acts for op mode 40 on the host side only.
    phy_.ClearLog();
    ASSERT_EQ(qxdOverrideClockModifier(&dev_, 0, 4, 0, 40), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(4, 0xF005, 0x8030), W(4, 0xF006, 0x8030), W(4, 0xF007, 0x8030),
                                   W(4, 0xF008, 0x8030)}));
    // Op mode 24 writes only bits 13:12 of the ability register, whatever the type.
    phy_.Poke(7, 0x0212, 0xC000);
    phy_.ClearLog();
    ASSERT_EQ(qxdSetFecConfig(&dev_, 0, 3, 1, 17, 24), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(7, 0x0212, 0xF000)}));
    // FEC type 17 on a mode that takes the type: R bits 15:12 = 14, Q bits 11:8 = 10.
    phy_.ClearLog();
    ASSERT_EQ(qxdSetFecConfig(&dev_, 0, 4, 0, 17, 32), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(7, 0x1012, 0xE000), W(7, 0x9015, 0x0A00)}));
    // Repeater 4 on lane 2: F25C and F258 move by 0x100, F060 does not.
    phy_.ClearLog();
    ASSERT_EQ(qxdRepeaterConfig(&dev_, 0, 3, 2, 4), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(3, 0xF35C, 2), W(3, 0xF358, 7), W(3, 0xF060, 4)}));
    // Host taps of op mode 11 go to the lane's own SerDes.
    phy_.ClearLog();
    ASSERT_EQ(qxdTapConfig(&dev_, 0, 4, 2, 11), QXD_OK);
    WriteList taps;
    for (uint16_t word : {0x9002, 0xA005, 0xB012}) {
        const WriteList one = Tap(3, word);
        taps.insert(taps.end(), one.begin(), one.end());
    }
    EXPECT_EQ(Writes(), taps);
}

TEST_F(QxdModes, LaneChecksAndResets)
{
    ASSERT_EQ(Select(4, 1, 1), QXD_OK);
    EXPECT_EQ(qxdIsLaneOffsetValid(&dev_, 0, 1), QXD_OK);
    EXPECT_EQ(qxdIsLaneOffsetValid(&dev_, 0, 0), QXD_FAIL);
    EXPECT_EQ(qxdIsLaneOffsetValid(&dev_, 0, 4), QXD_FAIL);
    uint32_t group = 9, pcs = 9;
    ASSERT_EQ(qxdGetModeSpeed(&dev_, 0, 3, 1, &group, &pcs), QXD_OK);
    EXPECT_EQ(group, 3u);
    EXPECT_EQ(pcs, 1u);
    EXPECT_EQ(qxdGetModeSpeed(&dev_, 0, 5, 1, &group, &pcs), QXD_FAIL);
    // FEC lane check: type 1 beyond lane 0 needs group 3 or 4; type 2 needs 4.
    EXPECT_EQ(qxdCheckFecLaneOffset(&dev_, 0, 3, 1, 1), QXD_OK);
    EXPECT_EQ(qxdCheckFecLaneOffset(&dev_, 0, 3, 1, 5), QXD_OK); // bit 2 ignored
    EXPECT_EQ(qxdCheckFecLaneOffset(&dev_, 0, 3, 1, 2), QXD_FAIL);
    EXPECT_EQ(qxdCheckFecLaneOffset(&dev_, 0, 3, 0, 2), QXD_FAIL); // lane 0 not configured: repeater flag 0

    uint32_t selections[4], host[4], line[4];
    uint16_t multi = 9;
    qxdGetFixedModeSelection(&dev_, 0, selections, host, line, &multi);
    EXPECT_EQ(selections[1], 4u);
    EXPECT_EQ(host[1], 10u);
    EXPECT_EQ(multi, 0);

    // A lane soft reset waits for bit 15 of the mode register to clear.
    Set("reset-reads", "3");
    const u64 start = Ms();
    ASSERT_EQ(qxdLaneSoftReset(&dev_, 0, 4, 1, 100), QXD_OK);
    EXPECT_EQ(Ms() - start, 3u);
    EXPECT_EQ(phy_.Peek(4, 0xF001) & 0x8000, 0);
    phy_.Poke(4, 0xF002, 0x8000); // never armed: stays set
    EXPECT_EQ(qxdLaneResetTimeout(&dev_, 0, 4, 2, 10), QXD_FAIL);
    EXPECT_EQ(qxdLaneResetTimeout(&dev_, 0, 4, 2, 0), QXD_OK);

    // The port power cycle polls readiness every 200 ms.
    Set("ready-reads", "8"); // two rounds of four reads
    const u64 before = Ms();
    ASSERT_EQ(qxdPortPowerHwReset(&dev_, 0), QXD_OK);
    EXPECT_EQ(Ms() - before, 400u);
    EXPECT_EQ(qxdPortPowerHwReset(&dev_, 1), QXD_FAIL);
    phy_.FailRead(3, 0xF300);
    EXPECT_EQ(qxdPortPowerHwReset(&dev_, 0), QXD_FAIL);
}

// The agent's link control takes the lane's selection as the mode in force:
// a mode whose application failed half-way must leave no selection, and a
// side whose sequence failed no lane configuration.
TEST_F(QxdModes, AFailedAccessWhileApplyingLeavesNoSelection)
{
    ASSERT_EQ(Select(8, 1, 2), QXD_OK);
    const struct {
        const char *step;
        unsigned mmd, reg;
        bool read;
        uint32_t line_rate; // 0: the line side was not filled either
    } kCases[] = {
        {"port power cycle", 31, 0xF003, false, 0},
        {"power-cycle readiness", 3, 0xF200, true, 0},
        {"line power-up sequence", 3, 0x2200, false, 0},
        {"line mode word", 3, 0xF001, false, 0},
        {"host mode word", 4, 0xF001, false, 4},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.step);
        phy_.ClearFailures();
        if (c.read)
            phy_.FailRead(c.mmd, c.reg);
        else
            phy_.FailWrite(c.mmd, c.reg);
        error_ = 0xBEEF;
        EXPECT_EQ(Select(4, 1, 1), QXD_FAIL);
        EXPECT_EQ(error_, 1);
        for (uint32_t selection : dev_.portModeSel)
            EXPECT_EQ(selection, 0u);
        EXPECT_EQ(dev_.hostLane[1].laneRate, 0u);
        EXPECT_EQ(dev_.lineLane[1].laneRate, c.line_rate);
    }
    phy_.ClearFailures();
    ASSERT_EQ(Select(4, 1, 1), QXD_OK);
    EXPECT_EQ(dev_.portModeSel[1], 4u);
    EXPECT_EQ(dev_.hostLane[1].laneRate, 4u);
}

TEST_F(QxdModes, PauseResolutionFollowsAnnex28B)
{
    PythonProcess python;
    ASSERT_TRUE(python.Start("annex28b.py", {}, "tests/vendor/qxd/"));
    int rows = 0;
    for (std::string line = python.ReadLine(); line != "end" && !line.empty(); line = python.ReadLine()) {
        std::istringstream in(line);
        unsigned local = 0, partner = 0, tx = 0, rx = 0;
        in >> local >> partner >> tx >> rx;
        SCOPED_TRACE(line);
        phy_.Poke(7, 0x1210, (uint16_t)(local << 10));
        phy_.Poke(7, 0x1213, (uint16_t)(partner << 10));
        uint16_t resolved = 0, tx_pause = 9, rx_pause = 9;
        ASSERT_EQ(qxdGetTxRxPauseResolution(&dev_, 0, QXD_HOST_SIDE, 1, &resolved, &tx_pause, &rx_pause), QXD_OK);
        EXPECT_EQ(resolved, 1);
        EXPECT_EQ(tx_pause, tx);
        EXPECT_EQ(rx_pause, rx);
        rows++;
    }
    EXPECT_EQ(python.Wait(), 0);
    EXPECT_EQ(rows, 16);
    // A failed read leaves both answers 0.
    phy_.FailRead(7, 0x1213);
    uint16_t resolved = 0, tx_pause = 9, rx_pause = 9;
    EXPECT_EQ(qxdGetTxRxPauseResolution(&dev_, 0, QXD_HOST_SIDE, 1, &resolved, &tx_pause, &rx_pause), QXD_FAIL);
    EXPECT_EQ(tx_pause, 0);
    EXPECT_EQ(rx_pause, 0);
}

} // namespace
} // namespace zkt::test
