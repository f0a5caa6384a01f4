// The boot EEPROM update on the simulated Quillon PHY: the image set rules,
// the header and packing against an independent python3 rendering, the
// stream's last odd byte, the 16-bit byte counts, the two loader passes, the
// boot, and a loader that never finishes its first pass.
#include <sstream>

#include "qxd_fixture.h"
#include "tests/vendor/python_process.h"

namespace zkt::test {
namespace {

std::string Join(const std::vector<uint16_t> &values)
{
    if (values.empty())
        return "-";
    std::string text;
    for (uint16_t v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

class QxdEeprom : public QxdTest {
protected:
    void SetUp() override { ASSERT_EQ(Init(), QXD_OK); }
    QXD_STATUS Update(const std::vector<uint16_t> &sbm, const std::vector<uint16_t> &serdes,
                      const std::vector<uint16_t> &z80)
    {
        return qxdUpdateEEPROMImage(&dev_, 0, sbm.empty() ? nullptr : sbm.data(), (uint16_t)sbm.size(),
                                    serdes.empty() ? nullptr : serdes.data(), (uint16_t)serdes.size(),
                                    z80.empty() ? nullptr : z80.data(), (uint16_t)z80.size(), &status_);
    }
    std::string Expected(const std::vector<uint16_t> &sbm, const std::vector<uint16_t> &serdes,
                         const std::vector<uint16_t> &z80)
    {
        PythonProcess python;
        if (!python.Start("eeprom_image.py", {Join(sbm), Join(serdes), Join(z80)}, "tests/vendor/qxd/"))
            return "python3 did not start";
        const std::string line = python.ReadLine();
        python.Wait();
        return line;
    }
    std::string Eeprom() const
    {
        std::string text;
        char byte[4];
        for (std::uint8_t b : phy_.Eeprom()) {
            snprintf(byte, sizeof byte, "%02x", b);
            text += (text.empty() ? "" : " ") + std::string(byte);
        }
        return text;
    }
    uint16_t status_ = 0xBEEF;
};

TEST_F(QxdEeprom, ImagesAgreeWithAnIndependentRendering)
{
    const struct {
        std::vector<uint16_t> sbm, serdes, z80;
    } kCases[] = {
        {{0x101, 0x202, 0x303}, {1, 2, 3, 4, 5, 0x3FF}, {}},
        {{0x3FF, 0x155, 0x2AA, 7, 8}, {9, 10, 11, 12}, {0x3E, 0x01, 0xC3, 0x00, 0x10, 0x76, 0xFF}},
        {{}, {}, {0xAA, 0x55, 0x01, 0x02}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(Join(c.sbm) + " / " + Join(c.serdes) + " / " + Join(c.z80));
        zkt::sim::QuillonPhyModel fresh;
        QXD_DEV dev = {};
        dev.hostPointer = &fresh;
        ASSERT_EQ(qxdInitDriver(PhyRead, PhyWrite, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &dev), QXD_OK);
        uint16_t status = 9;
        ASSERT_EQ(qxdUpdateEEPROMImage(&dev, 0, c.sbm.empty() ? nullptr : c.sbm.data(), (uint16_t)c.sbm.size(),
                                       c.serdes.empty() ? nullptr : c.serdes.data(), (uint16_t)c.serdes.size(),
                                       c.z80.empty() ? nullptr : c.z80.data(), (uint16_t)c.z80.size(), &status),
                  QXD_OK);
        EXPECT_EQ(status, 0);
        std::string got;
        char byte[4];
        for (std::uint8_t b : fresh.Eeprom()) {
            snprintf(byte, sizeof byte, "%02x", b);
            got += (got.empty() ? "" : " ") + std::string(byte);
        }
        EXPECT_EQ(got, Expected(c.sbm, c.serdes, c.z80));
        EXPECT_EQ(fresh.Peek(31, 0xF845), 0x2D); // booted
        EXPECT_EQ(fresh.LoaderRuns(), c.z80.empty() ? 1 : 2);
        qxdUnloadDriver(&dev);
    }
}

TEST_F(QxdEeprom, HeaderLengthsAndTheLastOddByte)
{
    const std::vector<uint16_t> sbm = {0x101, 0x202, 0x303}, serdes = {1, 2, 3, 4, 5, 0x3FF};
    phy_.ClearLog();
    ASSERT_EQ(Update(sbm, serdes, {}), QXD_OK) << status_;
    const std::vector<std::uint8_t> &e = phy_.Eeprom();
    ASSERT_EQ(e.size(), 23u);
    EXPECT_EQ((std::vector<int>{e[0], e[3], e[5], e[6], e[7], e[8]}), (std::vector<int>{2, 0, 0, 4, 0, 8}));
    // The declared count and the stream: eleven words and the last value's
    // top byte alone.
    const WriteList writes = Writes();
    std::vector<std::uint16_t> words;
    bool image = false;
    for (const auto &w : writes) {
        if (w.first == (31u << 16 | 0xF840))
            image = w.second == 0x0800;
        if (image && w.first == (31u << 16 | 0xF841))
            words.push_back(w.second);
    }
    EXPECT_EQ(words.size(), 12u);
    EXPECT_EQ(words.back(), (0xC0000000u | 0x3FFu << 20 | 5u << 10 | 4u) >> 24);
    EXPECT_EQ(phy_.Peek(31, 0xF861), 23);
    // The loader went first, 829 words at address 0.
    std::size_t loader = 0;
    image = true;
    for (const auto &w : writes) {
        if (w.first == (31u << 16 | 0xF840))
            image = w.second == 0x0800;
        if (!image && w.first == (31u << 16 | 0xF841))
            loader++;
    }
    EXPECT_EQ(loader, 829u);
}

TEST_F(QxdEeprom, ImageSetRulesAndState)
{
    const std::vector<uint16_t> two = {1, 2}, z80 = {3};
    const struct {
        std::vector<uint16_t> sbm, serdes, z80;
    } kRefused[] = {{two, {}, {}}, {{}, two, z80}, {{}, {}, {}}};
    for (const auto &c : kRefused) {
        phy_.ClearLog();
        EXPECT_EQ(Update(c.sbm, c.serdes, c.z80), QXD_FAIL);
        EXPECT_EQ(status_, QXD_FW_BAD_IMAGE_SET);
        EXPECT_TRUE(phy_.Log().empty());
    }
    QXD_DEV none = {};
    uint16_t status = 0;
    EXPECT_EQ(qxdUpdateEEPROMImage(&none, 0, two.data(), 2, two.data(), 2, nullptr, 0, &status), QXD_FAIL);
    EXPECT_EQ(status, QXD_BAD_ARGUMENT);
    EXPECT_EQ(qxdUpdateEEPROMImage(nullptr, 0, two.data(), 2, two.data(), 2, nullptr, 0, &status), QXD_FAIL);
}

// The loader's byte counts are 16 bits: an image set whose stream does not
// fit is refused before the chip is touched instead of being programmed cut
// short; the largest set that fits still goes in whole.
TEST_F(QxdEeprom, ImageSetsPastTheSixteenBitCountsAreRefused)
{
    const std::vector<uint16_t> three(3, 1), z80(65534, 0x5A);
    const struct {
        std::vector<uint16_t> sbm, serdes, z80;
    } kRefused[] = {
        {std::vector<uint16_t>(40000, 1), std::vector<uint16_t>(10000, 2), {}}, // 66683 bytes
        {std::vector<uint16_t>(49143, 1), three, {}},                            // 65539 bytes
        {std::vector<uint16_t>(65535, 1), three, {}},                            // one header length past 16 bits
        {{}, {}, z80},                                                           // program and checksum: 65536
    };
    for (const auto &c : kRefused) {
        phy_.ClearLog();
        status_ = 0;
        EXPECT_EQ(Update(c.sbm, c.serdes, c.z80), QXD_FAIL) << c.sbm.size() << " " << c.z80.size();
        EXPECT_EQ(status_, QXD_FW_BAD_IMAGE_SET);
        EXPECT_TRUE(phy_.Log().empty());
    }
    // 11 + 16380 * 4 + 4 = 65535 bytes.
    ASSERT_EQ(Update(std::vector<uint16_t>(49140, 1), three, {}), QXD_OK) << status_;
    EXPECT_EQ(phy_.Peek(31, 0xF860), 0xFF);
    EXPECT_EQ(phy_.Peek(31, 0xF861), 0xFF);
    EXPECT_EQ(phy_.Eeprom().size(), 65535u);
}

// The loader never reports the first pass done: after its 100 polls the
// update still writes the Z80 program pass (no extra 500 ms wait), and it is
// the end polls, which see no pass finish either, that end it with 162.
TEST_F(QxdEeprom, FirstPassThatNeverFinishesStillWritesTheProgramPass)
{
    Set("loader-reads", "1000");
    const u64 start = Ms();
    EXPECT_EQ(Update({1, 2, 3}, {4, 5, 6}, {0x10, 0x20}), QXD_FAIL);
    EXPECT_EQ(status_, QXD_FW_EEPROM_INCOMPLETE);
    EXPECT_EQ(phy_.Peek(31, 0xF866) & 1, 1); // the program pass was written
    EXPECT_EQ(phy_.Peek(31, 0xF861), 2 + 2);  // its byte count: program and checksum
    EXPECT_EQ(phy_.LoaderRuns(), 2);
    EXPECT_EQ(Ms() - start, 10000u + 10000u);
    // Without a Z80 program the end polls run out the same way.
    Set("loader-reads", "1000");
    EXPECT_EQ(Update({1, 2, 3}, {4, 5, 6}, {}), QXD_FAIL);
    EXPECT_EQ(status_, QXD_FW_EEPROM_INCOMPLETE);
    // A first pass that reports itself done only after the polls, with a
    // program pass that does in time: the update finishes and boots.
    Set("loader-reads", "0");
    Set("loader-first-reads", "105");
    status_ = 0xBEEF;
    const int runs = phy_.LoaderRuns();
    EXPECT_EQ(Update({1, 2, 3}, {4, 5, 6}, {0x10, 0x20}), QXD_OK);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(phy_.LoaderRuns() - runs, 2);
}

// An update after one with a Z80 program starts a first pass again: the
// EEPROM then holds the new image alone, not the old one with the new one
// appended behind it (which would still boot, from the old header).
TEST_F(QxdEeprom, AnUpdateAfterAProgramPassReplacesTheImage)
{
    ASSERT_EQ(Update({1, 2, 3}, {4, 5, 6}, {0x10, 0x20}), QXD_OK) << status_;
    ASSERT_EQ(phy_.Eeprom().size(), 23u);
    ASSERT_EQ(Update({7, 8, 9}, {10, 11, 12}, {}), QXD_OK) << status_;
    EXPECT_EQ(phy_.Eeprom().size(), 19u);
    EXPECT_EQ(phy_.Eeprom()[0], 2); // SBus images only
    EXPECT_EQ(phy_.Peek(31, 0xF866) & 1, 0);
}

TEST_F(QxdEeprom, BootWaitsForTheZ80State)
{
    // No valid image in the EEPROM: three attempts, then failure.
    const u64 start = Ms();
    EXPECT_EQ(qxdLoadEEPROMImageToRAM(&dev_, 0), QXD_FAIL);
    EXPECT_EQ(Ms() - start, (2000u + 1000 + 5000) + (3000 + 1000 + 5000) + (4000 + 1000 + 5000));
    // State 0x3D (bit 4 set) also counts as running.
    phy_.Poke(31, 0xF845, 0x3D);
    EXPECT_EQ(qxdLoadEEPROMImageToRAM(&dev_, 0), QXD_OK);
    phy_.FailWrite(31, 0xF418);
    EXPECT_EQ(qxdLoadEEPROMImageToRAM(&dev_, 0), QXD_FAIL);
}

} // namespace
} // namespace zkt::test
