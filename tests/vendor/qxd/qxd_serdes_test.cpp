// The PHY's SerDes over the indirect SBus window of the simulated PHY: the
// window's command sequence and busy polls, interrupts of a SerDes and of
// the SBus master, the library operations on SerDes 1 to 8, the sensors,
// bit-rate initialisation, the PRBS diagnostic, eye capture and the
// training log.
#include <ctime>

#include "qxd_fixture.h"
#include "qxd_serdes.h"

namespace zkt::test {
namespace {

class QxdSerdes : public QxdTest {
protected:
    void SetUp() override { ASSERT_EQ(Init(), QXD_OK); }
    Sdal_t *Handle() { return static_cast<Sdal_t *>(dev_.serdesDev); }
};

TEST_F(QxdSerdes, WindowWriteAndReadSequences)
{
    phy_.ClearLog();
    uint16_t status = 0;
    ASSERT_EQ(qxdIndirectSBusWrite(&dev_, 0, 3, 0x21, 0x1234, 0x5678, &status), QXD_OK);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(phy_.Chip().Peek(3, 0x21), 0x12345678u);
    EXPECT_EQ(Writes(), (WriteList{W(31, 0xF441, 0x21), W(31, 0xF442, 0x0321), W(31, 0xF445, 0x1234),
                                   W(31, 0xF444, 0x5678), W(31, 0xF440, 0), W(31, 0xF443, 1), W(31, 0xF443, 0)}));
    uint16_t high = 0, low = 0;
    ASSERT_EQ(qxdIndirectSBusRead(&dev_, 0, 3, 0x21, &high, &low, &status), QXD_OK);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(high, 0x1234);
    EXPECT_EQ(low, 0x5678);

    // Busy for two reads: still done within the five polls, 1 ms apart.
    Set("sbus-busy-reads", "2");
    u64 start = Ms();
    EXPECT_EQ(qxdIndirectSBusRead(&dev_, 0, 3, 0x21, &high, &low, &status), QXD_OK);
    EXPECT_EQ(Ms() - start, 2u);
    // Busy for longer than five polls: the command fails.
    Set("sbus-busy-reads", "9");
    EXPECT_EQ(qxdIndirectSBusRead(&dev_, 0, 3, 0x21, &high, &low, &status), QXD_FAIL);
    Set("sbus-busy-reads", "0");
    // A failed MDIO access fails the command.
    phy_.FailWrite(31, 0xF442);
    EXPECT_EQ(qxdIndirectSBusWrite(&dev_, 0, 3, 0x21, 0, 0, &status), QXD_FAIL);
    phy_.ClearFailures();
}

TEST_F(QxdSerdes, Interrupts)
{
    uint16_t result = 0, raw = 0;
    ASSERT_EQ(qxdSerdesInterrupt(&dev_, 0, 2, 0x3F, 0, &result), QXD_OK);
    EXPECT_EQ(result, 0x2045); // the firmware build
    EXPECT_EQ(phy_.Chip().Peek(2, 3), 0x003F0000u);
    ASSERT_EQ(qxdSbusInterrupt(&dev_, 0, 0x01, 0, &result, &raw), QXD_OK);
    EXPECT_EQ(result, 0x2045);
    EXPECT_EQ(raw, 1);
    // Back-to-back master interrupts each start.
    ASSERT_EQ(qxdSbusInterrupt(&dev_, 0, 0x00, 0, &result, &raw), QXD_OK);
    EXPECT_EQ(result, 0x1055);

    // A SerDes that never finishes: 100 polls 5 ms apart, then the last word.
    phy_.Chip().Poke(4, 0x20, 1); // halted
    const u64 start = Ms();
    EXPECT_EQ(qxdSerdesInterrupt(&dev_, 0, 4, 0x3F, 0, &result), QXD_FAIL);
    EXPECT_EQ(Ms() - start, 500u);
    // A read whose status is 1 instead of 4 fails the poll at once.
    phy_.ForceSbusStatus(1);
    phy_.ClearLog();
    EXPECT_EQ(qxdSerdesInterrupt(&dev_, 0, 2, 0x3F, 0, &result), QXD_FAIL);
    std::size_t reads_of_4 = 0;
    for (const auto &w : Writes())
        reads_of_4 += w == W(31, 0xF442, 0x0204);
    EXPECT_EQ(reads_of_4, 1u);
    phy_.ForceSbusStatus(-1);
    // A write whose status is not 1 fails before any poll.
    phy_.ForceSbusStatus(4);
    EXPECT_EQ(qxdSbusInterrupt(&dev_, 0, 0x01, 0, &result, &raw), QXD_FAIL);
    phy_.ForceSbusStatus(-1);
    ASSERT_EQ(qxdSerdesIntWrite(&dev_, 0, 5 << 8 | 3, 0x3D, 0x9004), QXD_OK);
    EXPECT_EQ(phy_.Chip().Peek(5, 3), 0x003D9004u);
}

TEST_F(QxdSerdes, SerdesNumbersOutsideOneToEightFailWithoutMdio)
{
    uint16_t value = 0;
    int16_t a = 0, b = 0, c = 0, d = 0;
    int64_t count = 0;
    uint32_t log[QXD_TRAINING_LOG_WORDS];
    Kelvra_serdes_eye_data_t *eye = kelvra_serdes_eye_data_construct(Handle());
    for (uint16_t serdes : {0, 9}) {
        SCOPED_TRACE(serdes);
        phy_.ClearLog();
        EXPECT_EQ(qxdSerdesGetTxFFE(&dev_, serdes, &a, &b, &c, &d), QXD_FAIL);
        EXPECT_EQ(qxdSerdesSetTxPolarity(&dev_, serdes, 1), QXD_FAIL);
        EXPECT_EQ(qxdSerdesGetRxPolarity(&dev_, serdes, &value), QXD_FAIL);
        EXPECT_EQ(qxdSerdesGetErrCount(&dev_, serdes, 0, &count), QXD_FAIL);
        EXPECT_EQ(qxdSerdesInitBitRate(&dev_, serdes, 20, 1), QXD_FAIL);
        EXPECT_EQ(qxdSerdesSetLoopback(&dev_, serdes, 0), QXD_FAIL);
        EXPECT_EQ(qxdSerdesTune_pCal(&dev_, serdes, 1), QXD_FAIL);
        EXPECT_EQ(qxdSerdesPRBSDiagnostic(&dev_, serdes, 1, 20, 1, 0x200, 0, &count), QXD_FAIL);
        EXPECT_EQ(qxdSerdesGetEye(&dev_, serdes, 0, 0, 0, eye), QXD_FAIL);
        EXPECT_EQ(qxdSerdesPMDTrainingLog(&dev_, serdes, log), QXD_FAIL);
        EXPECT_TRUE(phy_.Log().empty());
    }
    kelvra_serdes_eye_data_destruct(Handle(), eye);
    QXD_DEV none = {};
    EXPECT_EQ(qxdSerdesGetRxPolarity(&none, 1, &value), QXD_FAIL);
    EXPECT_EQ(qxdSerdesGetTemperature(&none, &count, &count), QXD_FAIL);
}

TEST_F(QxdSerdes, LibraryOperationsReachTheSerdes)
{
    ASSERT_EQ(qxdSerdesSetTxPolarity(&dev_, 3, 1), QXD_OK);
    uint16_t value = 0;
    ASSERT_EQ(qxdSerdesGetTxPolarity(&dev_, 3, &value), QXD_OK);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(qxdSerdesGetTxPolarity(&dev_, 4, &value), QXD_OK);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(qxdSerdesSetTxFFE(&dev_, 2, 1, 2, 3, 0), QXD_OK);
    int16_t pre = 0, atten = 0, post = 0, slew = 0;
    ASSERT_EQ(qxdSerdesGetTxFFE(&dev_, 2, &pre, &atten, &post, &slew), QXD_OK);
    EXPECT_EQ((std::vector<int>{pre, atten, post}), (std::vector<int>{1, 2, 3}));
    uint16_t serdes_rev = 0, sbm_rev = 0;
    ASSERT_EQ(qxdSerdesGetRevision(&dev_, &serdes_rev, &sbm_rev), QXD_OK);
    EXPECT_EQ(serdes_rev, 0x1055);
    EXPECT_EQ(sbm_rev, 0x1055);
    // An SBus window that stays busy fails the reads: that is a failed
    // revision read, not a revision of 0.
    Set("sbus-busy-reads", "9");
    EXPECT_EQ(qxdSerdesGetRevision(&dev_, &serdes_rev, &sbm_rev), QXD_FAIL);
    Set("sbus-busy-reads", "0");
    Handle()->return_code = 0;
    ASSERT_EQ(qxdSerdesSetLoopback(&dev_, 1, 2), QXD_OK);
    EXPECT_EQ(qxdSerdesSetLoopback(&dev_, 1, 3), QXD_FAIL);
}

TEST_F(QxdSerdes, TemperatureAndVoltage)
{
    const struct {
        uint16_t raw;
        int64_t millidegrees;
    } kCases[] = {{0xFFF, -125}, {0x7FF, 255875}, {0xF38, -25000}, {0x0C8, 25000}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.raw);
        phy_.Chip().Scpu().SetAnswer(0xFD, 0x17, c.raw);
        int64_t t0 = 0, t1 = 0;
        ASSERT_EQ(qxdSerdesGetTemperature(&dev_, &t0, &t1), QXD_OK);
        EXPECT_EQ(t0, c.millidegrees);
        EXPECT_EQ(t1, c.millidegrees);
    }
    phy_.Chip().Scpu().SetAnswer(0xFD, 0x18, 0xF6B); // low twelve bits 0xF6B halved
    int16_t v[3] = {};
    ASSERT_EQ(qxdSerdesGetVoltage(&dev_, &v[0], &v[1], &v[2]), QXD_OK);
    EXPECT_EQ(v[0], 0xF6B / 2);
    std::vector<std::uint32_t> data;
    for (std::uint32_t served : phy_.Chip().Scpu().Interrupts(0xFD)) {
        if (served >> 16 == 0x17 || served >> 16 == 0x18)
            data.push_back(served);
    }
    ASSERT_GE(data.size(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(data.end() - 5, data.end()),
              (std::vector<std::uint32_t>{0x170009, 0x171009, 0x180009, 0x181009, 0x182009}));
}

TEST_F(QxdSerdes, BitRateAndPrbsDiagnosticOnTheVirtualClock)
{
    const std::clock_t cpu = std::clock();
    u64 start = Ms();
    ASSERT_EQ(qxdSerdesInitBitRate(&dev_, 2, 20, 1), QXD_OK);
    EXPECT_GE(Ms() - start, 10u);
    EXPECT_EQ(phy_.Chip().Scpu().Lane(2).internal_loopback, true);

    start = Ms();
    int64_t errors = -1;
    ASSERT_EQ(qxdSerdesPRBSDiagnostic(&dev_, 3, 3, 20, 1, KELVRA_CMP_MODE_MAIN_PATGEN, KELVRA_PRBS31, &errors), QXD_OK);
    EXPECT_GE(Ms() - start, 8000u);
    EXPECT_EQ(errors, 0); // the same PRBS sent and compared in internal loopback
    EXPECT_LT((double)(std::clock() - cpu) / CLOCKS_PER_SEC, 5.0);
    // Two SerDes cannot share an internal loopback.
    EXPECT_EQ(qxdSerdesPRBSDiagnostic(&dev_, 3, 4, 20, 1, KELVRA_CMP_MODE_MAIN_PATGEN, KELVRA_PRBS31, &errors),
              QXD_FAIL);
}

TEST_F(QxdSerdes, TrainingLogCopiesTheStatistics)
{
    uint32_t log[QXD_TRAINING_LOG_WORDS];
    for (uint32_t &word : log)
        word = 0xDEAD;
    ASSERT_EQ(qxdSerdesPMDTrainingLog(&dev_, 1, log), QXD_OK);
    for (uint32_t word : log)
        EXPECT_NE(word, 0xDEADu);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(QxdSerdes, EyeCaptureDwellClasses)
{
    ASSERT_EQ(qxdSerdesInitBitRate(&dev_, 1, 20, 1), QXD_OK);
    ASSERT_EQ(qxdSerdesSetTxRxEnable(&dev_, 1, 1, 1, 1), QXD_OK);
    const struct {
        uint16_t dwell_class;
        int64_t min, max;
    } kCases[] = {
        {4, 5000000, 5000000}, // the default minimum stays, above the asked maximum, which the capture lifts to it
        {7, 1000000, 10000000},
        {2, 100000, 1000000},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.dwell_class);
        Kelvra_serdes_eye_data_t *eye = kelvra_serdes_eye_data_construct(Handle());
        const uint debug = Handle()->debug;
        EXPECT_EQ(qxdSerdesGetEye(&dev_, 1, c.dwell_class, 0, 0, eye), QXD_OK) << Handle()->log;
        EXPECT_EQ(eye->ed_min_dwell_bits, c.min);
        EXPECT_EQ(eye->ed_max_dwell_bits, c.max);
        EXPECT_EQ(Handle()->debug, debug);
        kelvra_serdes_eye_data_destruct(Handle(), eye);
    }
}

} // namespace
} // namespace zkt::test
