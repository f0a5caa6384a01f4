// The Quillon PHY record's foundation on the simulated PHY: bit fields,
// callback results, the driver load with each of its refusals, the plain
// reset and the firmware download, unload, and the reset controls.
#include "qxd_fixture.h"
#include "qxd_seams.h"

namespace zkt::test {
namespace {

TEST(QxdFields, MaskRunsFromOffsetToBit15AtMost)
{
    const struct {
        uint16_t word, offset, length, field, set_value, after_set;
    } kCases[] = {
        {0xABCD, 0, 4, 0xD, 0x3, 0xABC3},
        {0xABCD, 4, 8, 0xBC, 0x12, 0xA12D},
        {0xABCD, 12, 8, 0xA, 0xFF, 0xFBCD}, // bits 15:12 only
        {0x8000, 15, 1, 1, 0, 0x0000},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.offset);
        uint16_t field = 0, word = 0;
        EXPECT_EQ(qxdHwGetRegFieldFromWord(c.word, c.offset, c.length, &field), QXD_OK);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(qxdHwSetRegFieldToWord(c.word, c.set_value, c.offset, c.length, &word), QXD_OK);
        EXPECT_EQ(word, c.after_set);
    }
    uint8_t major = 0, minor = 0, build = 9;
    qxdGetAPIVersion(&major, &minor, &build);
    EXPECT_EQ((std::vector<int>{major, minor, build}), (std::vector<int>{11, 2, 0}));
    EXPECT_EQ(qxdMemCmp("ab", "a\x90", 2), 'b' - (signed char)0x90);
    EXPECT_EQ(qxdStrlen("P100CR"), 6u);
}

// Callbacks that answer 2 (or -1) for a done access: only 1 is a failure.
QXD_STATUS ReadTwo(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t *value)
{
    return PhyOf(dev)->Read(port, mmd, reg, value) ? 1u : 2u;
}
QXD_STATUS WriteMinusOne(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t value)
{
    return PhyOf(dev)->Write(port, mmd, reg, value) ? 1u : (QXD_STATUS)-1;
}

class QxdInit : public QxdTest {};

TEST_F(QxdInit, LoadsWithCallbacksThatAnswerOtherThanOne)
{
    EXPECT_EQ(qxdInitDriver(ReadTwo, WriteMinusOne, 0, nullptr, 0, nullptr, 0, nullptr, 0, this, &dev_), QXD_OK);
    EXPECT_EQ(dev_.devEnabled, 1u);
    EXPECT_EQ(dev_.initMark, 1u);
    EXPECT_EQ(dev_.chipRevision, 1u);
    EXPECT_EQ(dev_.deviceType, 4u);
    EXPECT_EQ(dev_.hostContext, this);
    EXPECT_EQ(dev_.hostPointer, &phy_);
    for (int i = 0; i < QXD_SERDES_COUNT; i++)
        EXPECT_EQ(dev_.serdesId[i], i + 1);
    // The handle knows its record and found the PHY's SerDes through the window.
    auto *sdal = static_cast<Sdal_t *>(dev_.serdesDev);
    ASSERT_NE(sdal, nullptr);
    EXPECT_EQ(sdal->qxd_dev, &dev_);
    EXPECT_EQ(sdal->max_sbus_addr[0][0], 8u);
    for (uint serdes = 1; serdes <= 8; serdes++)
        EXPECT_EQ(sdal_get_ip_type(sdal, serdes), 1u) << serdes;
}

TEST_F(QxdInit, PlainResetWithoutACompleteImageSet)
{
    // A Z80 image alone does not start a download.
    const uint16_t z80[] = {0x1234, 0x5678};
    const u64 start = Ms();
    ASSERT_EQ(qxdInitDriver(PhyRead, PhyWrite, 0, z80, 2, nullptr, 0, nullptr, 0, nullptr, &dev_), QXD_OK);
    EXPECT_EQ(phy_.Z80Words(), 0u);
    WriteList resets;
    for (const auto &w : Writes()) {
        if (w.first == (31u << 16 | 0xF404))
            resets.push_back(w);
    }
    EXPECT_EQ(resets, (WriteList{W(31, 0xF404, 0x8000), W(31, 0xF404, 0x0000)}));
    EXPECT_GE(Ms() - start, 500u);
    EXPECT_LT(Ms() - start, 600u);
}

TEST_F(QxdInit, Refusals)
{
    EXPECT_EQ(qxdInitDriver(PhyRead, PhyWrite, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr),
              QXD_BAD_ARGUMENT);
    // Port 31: stored, then refused; the register accessors take it.
    EXPECT_EQ(Init(31), QXD_BAD_ARGUMENT);
    EXPECT_EQ(dev_.mdioPort, 31u);
    EXPECT_EQ(dev_.devEnabled, 0u);
    dev_.readMdio = PhyRead;
    uint16_t value = 0;
    Set("port", "31");
    EXPECT_EQ(qxdHwXmdioRead(&dev_, 31, 1, 0, &value), QXD_OK);
    EXPECT_EQ(qxdHwXmdioRead(&dev_, 32, 1, 0, &value), QXD_FAIL);
    Set("port", "0");

    const struct {
        const char *key, *value;
        QXD_STATUS status;
    } kCases[] = {
        {"pma-control", "0xFFFF", QXD_NOT_ANSWERING}, {"pma-control", "0", QXD_NOT_ANSWERING},
        {"identifier", "0x2B03", QXD_UNSUPPORTED_CHIP}, {"revision-field", "3", QXD_UNSUPPORTED_CHIP},
        {"device-type", "6", QXD_UNSUPPORTED_CHIP},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        zkt::sim::QuillonPhyModel fresh;
        std::string error;
        ASSERT_TRUE(fresh.Configure(c.key, c.value, &error)) << error;
        QXD_DEV dev = {};
        dev.hostPointer = &fresh;
        EXPECT_EQ(qxdInitDriver(PhyRead, PhyWrite, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &dev), c.status);
        EXPECT_EQ(dev.devEnabled, 0u);
        EXPECT_EQ(dev.serdesDev, nullptr);
    }
    // An unreadable PHY does not answer either.
    phy_.FailRead(1, 0);
    EXPECT_EQ(Init(), QXD_NOT_ANSWERING);
    phy_.ClearFailures();

    // A second load touches nothing.
    ASSERT_EQ(Init(), QXD_OK);
    phy_.ClearLog();
    EXPECT_EQ(Init(), QXD_ALREADY_INITIALISED);
    EXPECT_TRUE(phy_.Log().empty());
}

TEST_F(QxdInit, ChipRevisionsAndDeviceTypes)
{
    const struct {
        const char *field, *type;
        uint32_t revision, device_type;
    } kCases[] = {{"0", "4", 1, 4}, {"1", "5", 3, 5}, {"2", "4", 3, 4}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.field);
        zkt::sim::QuillonPhyModel phy;
        std::string error;
        ASSERT_TRUE(phy.Configure("revision-field", c.field, &error));
        ASSERT_TRUE(phy.Configure("device-type", c.type, &error));
        QXD_DEV dev = {};
        dev.hostPointer = &phy;
        dev.readMdio = PhyRead;
        QXD_DEV out = {};
        EXPECT_EQ(qxdGetChipRevision(&dev, 0, &out), QXD_OK);
        EXPECT_EQ(dev.chipRevision, c.revision);
        EXPECT_EQ(out.chipRevision, c.revision);
        EXPECT_EQ(dev.deviceType, c.device_type);
    }
}

Sdal_t *NoHandle() { return nullptr; }

TEST_F(QxdInit, UnopenableSerdesHandle)
{
    const auto before = qxd_seams::SetSerdesConstructor(NoHandle);
    EXPECT_EQ(Init(), QXD_NO_SERDES_HANDLE);
    qxd_seams::SetSerdesConstructor(before);
    EXPECT_EQ(dev_.devEnabled, 0u);
    EXPECT_EQ(dev_.serdesDev, nullptr);

    // An indirect SBus window that never finishes a command: discovery of
    // the SerDes fails, and a handle that reaches none of them is no open
    // handle either.
    Set("sbus-busy-reads", "100000");
    dev_ = {};
    dev_.hostPointer = &phy_;
    EXPECT_EQ(Init(), QXD_NO_SERDES_HANDLE);
    EXPECT_EQ(dev_.devEnabled, 0u);
    EXPECT_EQ(dev_.serdesDev, nullptr);
}

TEST_F(QxdInit, UnloadZeroesTheRecord)
{
    ASSERT_EQ(Init(), QXD_OK);
    EXPECT_EQ(qxdUnloadDriver(&dev_), QXD_OK);
    const QXD_DEV zero = {};
    EXPECT_EQ(std::memcmp(&dev_, &zero, sizeof zero), 0);
    EXPECT_EQ(qxdUnloadDriver(&dev_), QXD_FAIL); // no handle any more
    EXPECT_EQ(qxdUnloadDriver(nullptr), QXD_FAIL);
}

class QxdDownload : public QxdTest {
protected:
    void SetUp() override
    {
        std::string error;
        // The master's appended-area check wants an image reaching past it.
        ASSERT_TRUE(phy_.Chip().Configure("sdi-start", "1", &error)) << error;
    }
    QXD_STATUS Load(const std::vector<uint16_t> &z80)
    {
        return qxdInitDriver(PhyRead, PhyWrite, 0, z80.empty() ? nullptr : z80.data(), (uint16_t)z80.size(),
                             sbm_.data(), (uint16_t)sbm_.size(), serdes_.data(), (uint16_t)serdes_.size(), nullptr,
                             &dev_);
    }
    std::vector<uint16_t> sbm_ = {0x101, 0x102, 0x103, 0x104, 0x105};
    std::vector<uint16_t> serdes_ = {0x201, 0x202, 0x203, 0x204};
};

TEST_F(QxdDownload, FullImagesLoadAndTheChipIsReleased)
{
    ASSERT_EQ(Load({0xAAAA, 0x5555, 0x1234}), QXD_OK);
    EXPECT_EQ(phy_.Z80Word(0), 0xAAAA);
    EXPECT_EQ(phy_.Z80Word(2), 0x1234);
    EXPECT_EQ(phy_.Chip().Scpu().Imem(0xFD, 0, 5), sbm_);
    for (uint32_t serdes = 1; serdes <= 8; serdes++)
        EXPECT_EQ(phy_.Chip().Scpu().Imem(serdes, 0, 4), serdes_) << serdes;
    // The release after the handle: reset control 0, then download mode off.
    const WriteList all = Writes();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 1], W(31, 0xF418, 0));
    EXPECT_EQ(dev_.devEnabled, 1u);

    // The SerDes image of 4 words: one full value and one holding the fourth alone.
    std::vector<std::uint32_t> values;
    std::uint16_t high = 0;
    bool serdes_burst = false;
    for (const auto &w : all) {
        if (w.first == (31u << 16 | 0xF442))
            serdes_burst = w.second == (0xFF << 8 | 0x0A);
        if (!serdes_burst)
            continue;
        if (w.first == (31u << 16 | 0xF445))
            high = w.second;
        if (w.first == (31u << 16 | 0xF444))
            values.push_back((std::uint32_t)high << 16 | w.second);
    }
    EXPECT_EQ(values, (std::vector<std::uint32_t>{0xC0000000u | 0x203u << 20 | 0x202u << 10 | 0x201u,
                                                 0x40000000u | 0x204u}));
}

TEST_F(QxdDownload, FailuresGiveThirtyWithTheirStatusWord)
{
    // Without a Z80 image the Z80 is held with its RAM in use.
    {
        zkt::sim::QuillonPhyModel phy;
        std::string error;
        ASSERT_TRUE(phy.Chip().Configure("sdi-start", "1", &error));
        QXD_DEV dev = {};
        dev.hostPointer = &phy;
        ASSERT_EQ(qxdInitDriver(PhyRead, PhyWrite, 0, nullptr, 0, sbm_.data(), 5, serdes_.data(), 4, nullptr, &dev),
                  QXD_OK);
        EXPECT_EQ(phy.Writes().front(), W(31, 0xF418, 1));
        qxdUnloadDriver(&dev);
    }
    dev_.readMdio = PhyRead;
    dev_.writeMdio = PhyWrite;
    uint16_t status = 0;
    // 165: the last Z80 word reads back wrong.
    phy_.CorruptZ80Word(2);
    EXPECT_EQ(qxdLoadZ80FWImage(&dev_, 0, 3, std::vector<uint16_t>{1, 2, 3}.data(), 1, &status), QXD_FAIL);
    EXPECT_EQ(status, QXD_FW_READBACK_MISMATCH);
    EXPECT_EQ(Load({1, 2, 3}), QXD_DOWNLOAD_FAILED);
    // 161: writes not acknowledged.
    phy_.ForceSbusStatus(0);
    EXPECT_EQ(qxdLoadSBusMasterFW(&dev_, 0, 5, sbm_.data(), &status), QXD_FAIL);
    EXPECT_EQ(status, QXD_FW_NOT_ACKNOWLEDGED);
    EXPECT_EQ(qxdLoadSBusSerdesFW(&dev_, 0, 4, serdes_.data(), &status), QXD_FAIL);
    EXPECT_EQ(status, QXD_FW_NOT_ACKNOWLEDGED);
    EXPECT_EQ(Load({}), QXD_DOWNLOAD_FAILED);
    phy_.ForceSbusStatus(-1);
    // 160: the master's second check answers 0.
    phy_.Chip().Scpu().SetAnswer(0xFD, 0x1A, 0);
    EXPECT_EQ(qxdLoadSBusMasterFW(&dev_, 0, 5, sbm_.data(), &status), QXD_FAIL);
    EXPECT_EQ(status, QXD_FW_CHECK_FAILED);
    EXPECT_EQ(Load({}), QXD_DOWNLOAD_FAILED);
    EXPECT_EQ(dev_.devEnabled, 0u);
    // 160 on a SerDes whose image check fails.
    phy_.Chip().Scpu().SetAnswer(6, 0x3C, 0x0BAD);
    EXPECT_EQ(qxdLoadSBusSerdesFW(&dev_, 0, 4, serdes_.data(), &status), QXD_FAIL);
    EXPECT_EQ(status, QXD_FW_CHECK_FAILED);
}

TEST_F(QxdInit, ResetControls)
{
    dev_.readMdio = PhyRead;
    dev_.writeMdio = PhyWrite;
    const struct {
        uint16_t action;
        uint16_t before, after;
        QXD_STATUS status;
    } kCases[] = {{0, 0x2001, 0x0001, QXD_OK},      {0x2000, 0x0001, 0x2001, QXD_OK}, {0x4000, 0, 0x4000, QXD_OK},
                  {0x6000, 0x0001, 0x6001, QXD_OK}, {0x8000, 0, 0x8000, QXD_OK},      {0x1000, 0, 0, QXD_FAIL}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.action);
        phy_.Poke(31, 0xF404, c.before);
        EXPECT_EQ(qxdChipAndZ80ResetControl(&dev_, c.action, 0), c.status);
        EXPECT_EQ(phy_.Peek(31, 0xF404), c.after);
    }
    EXPECT_EQ(qxdChipAndZ80ResetControl(nullptr, 0, 0), QXD_FAIL);

    // Port resets: the bits by side and type, pulses for type 2.
    const struct {
        uint16_t side, type;
        WriteList writes;
    } kPorts[] = {
        {3, 1, {W(31, 0xF003, 0x8000)}},
        {4, 1, {W(31, 0xF003, 0x0080)}},
        {7, 1, {W(31, 0xF003, 0x8000), W(31, 0xF003, 0x0080)}}, // bit 15 done by then
        {3, 2, {W(31, 0xF003, 0x4000), W(31, 0xF003, 0)}},
        {5, 2, {W(31, 0xF003, 0x4000), W(31, 0xF003, 0), W(31, 0xF003, 0x0040), W(31, 0xF003, 0)}},
    };
    for (const auto &c : kPorts) {
        SCOPED_TRACE(testing::Message() << c.side << "/" << c.type);
        phy_.Poke(31, 0xF003, 0);
        phy_.ClearLog();
        const u64 start = Ms();
        EXPECT_EQ(qxdPortReset(&dev_, 0, c.side, c.type, 0), QXD_OK);
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(Ms(), start) << "no wait with a time-out of 0";
    }
    EXPECT_EQ(qxdPortReset(&dev_, 0, 3, 3, 0), QXD_FAIL);
    // The reset bits clear after the model's reads; a bit that stays set
    // times out, and the reset then fails: a port still held in reset is no
    // done reset.
    phy_.Poke(31, 0xF003, 0);
    EXPECT_EQ(qxdPortReset(&dev_, 0, 3, 1, 100), QXD_OK);
    EXPECT_EQ(phy_.Peek(31, 0xF003) & 0x8000, 0);
    phy_.Poke(31, 0xF003, 0x2000); // not written, so never cleared
    u64 start = Ms();
    EXPECT_EQ(qxdPortResetTimeout(&dev_, 0, 20), QXD_FAIL);
    EXPECT_EQ(Ms() - start, 20u);
    Set("reset-reads", "1000"); // the port stays in reset past the time-out
    phy_.Poke(31, 0xF003, 0);
    start = Ms();
    EXPECT_EQ(qxdPortReset(&dev_, 0, 3, 1, 20), QXD_FAIL);
    EXPECT_EQ(Ms() - start, 20u);
}

} // namespace
} // namespace zkt::test
