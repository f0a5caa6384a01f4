// The module reports of a plain explorer, which reads the module over the
// cage I2C at 0xA0: the same members as the module EEPROM reports of the
// OKL explorer, no report at all once a read fails, and in the QSFP report
// the bit-rate and length members left out for a byte of 0.
#include <gtest/gtest.h>

#include <set>

#include "register_explorer_test_support.h"

namespace zkt::test {
namespace {

// A module image without zero bytes (a 0 leaves some members out).
std::vector<u8> Image()
{
    std::vector<u8> image(256);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<u8>((i * 37 + 11) % 255 + 1);
    return image;
}

// A module image behind the cage I2C of a plain explorer.
class I2cModule : public RegisterExplorer {
public:
    using RegisterExplorer::RegisterExplorer;
    u32 ReadI2CByte(u8 offset, u8 device, u8 &byte) override
    {
        reads.push_back(offset);
        devices.insert(device);
        if (offset == failing)
            return 0xC86A2005u;
        byte = image[offset];
        return 0;
    }
    std::vector<u8> image = std::vector<u8>(256);
    int failing = -1;
    std::vector<u32> reads;
    std::set<u8> devices;
};

// The same image behind the OKL explorer's module EEPROM access.
class EepromModule : public RegisterExplorerOKL {
public:
    using RegisterExplorerOKL::RegisterExplorerOKL;
    u32 AccessEEPROMByte(bool, u32 offset, u32, u8 &byte) override
    {
        byte = image[offset];
        return 0;
    }
    std::vector<u8> image = std::vector<u8>(256);
};

TEST(PlainExplorerModuleReports, SameMembersAsTheEepromReportsOverTheCageI2c)
{
    CAdapter adapter;
    I2cModule i2c(&adapter);
    EepromModule eeprom(&adapter);
    i2c.image = eeprom.image = Image();
    for (bool qsfp : {false, true}) {
        std::string fromI2c, fromEeprom;
        ASSERT_EQ(qsfp ? i2c.GetModuleInfoForQSFP(fromI2c) : i2c.GetModuleInfoForSFP(fromI2c), 0u);
        ASSERT_EQ(qsfp ? eeprom.GetModuleInfoForQSFP(fromEeprom) : eeprom.GetModuleInfoForSFP(fromEeprom), 0u);
        EXPECT_EQ(fromI2c, fromEeprom) << (qsfp ? "QSFP" : "SFP");
    }
    EXPECT_EQ(i2c.devices, std::set<u8>{0xA0});

    // QSFP bytes 222, 142 to 146 and 140 of 0: the plain explorer leaves
    // their members out, the OKL explorer gives them (empty or "0 Mbps").
    for (u32 offset : {222u, 142u, 143u, 144u, 145u, 146u, 140u})
        i2c.image[offset] = eeprom.image[offset] = 0;
    std::string fromI2c, fromEeprom;
    ASSERT_EQ(i2c.GetModuleInfoForQSFP(fromI2c), 0u);
    ASSERT_EQ(eeprom.GetModuleInfoForQSFP(fromEeprom), 0u);
    const std::vector<ReportMember> plain = ReadReport(fromI2c), okl = ReadReport(fromEeprom);
    EXPECT_EQ(plain.size() + 7, okl.size());
    EXPECT_EQ(Member(okl, "Extended Bit Rate"), std::vector<std::string>{"0 Mbps"});
    for (const char *key : {"Extended Bit Rate", "Length (Single mode)-km", "Length (50um, OM3)",
                            "Length (50um, OM2)", "Length (62.5um, OM1)",
                            "Length (50um, OM4) & Active Cable/Copper", "Bitrate"})
        EXPECT_EQ(Member(plain, key), std::vector<std::string>{"<absent>"}) << key;
}

TEST(PlainExplorerModuleReports, FirstFailedReadEndsTheReportWithItsStatus)
{
    CAdapter adapter;
    const struct {
        bool qsfp;
        int failing;
    } cases[] = {{false, 0}, {false, 60}, {false, 91}, {true, 0}, {true, 192}, {true, 140}};
    for (const auto &c : cases) {
        I2cModule i2c(&adapter);
        i2c.image = Image();
        i2c.image[8] = 0x08; // an active cable, so that the SFP report reads byte 60
        i2c.failing = c.failing;
        std::string report = "kept";
        EXPECT_EQ(c.qsfp ? i2c.GetModuleInfoForQSFP(report) : i2c.GetModuleInfoForSFP(report), 0xC86A2005u)
            << c.failing;
        EXPECT_EQ(report, "kept") << c.failing;
        ASSERT_FALSE(i2c.reads.empty());
        EXPECT_EQ(i2c.reads.back(), static_cast<u32>(c.failing)) << "no read after the failed one";
    }
    // Without an I2C read of its own the plain explorer answers its
    // not-implemented status.
    RegisterExplorer plain(&adapter);
    std::string report = "kept";
    EXPECT_EQ(plain.GetModuleInfoForSFP(report), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(plain.GetModuleInfoForQSFP(report), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(report, "kept");
}

} // namespace
} // namespace zkt::test
