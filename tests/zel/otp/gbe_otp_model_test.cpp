// The simulated OTP bank of the flash-less gigabit parts through the
// machine's memory accesses: content and lock bits from an image file named
// in the topology, the programmer's enable and ready handshake, bits that
// only ever go from 0 to 1, lock bits that hold, programming written back to
// the file, the shadow RAM loaded from the word records at reset, EEPROM
// words kept in an image file, and the settings' refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "../zel_test_support.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"
#include "zel/adapters/module0/shared/tavo_onvm.h"

namespace zkt::sim {
namespace {

using zkt::test::ScratchDir;

std::vector<u8> FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string &path, const std::vector<u8> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

u32 DwordAt(const std::vector<u8> &bytes, u32 index)
{
    return (u32)bytes[4 * index] | (u32)bytes[4 * index + 1] << 8 | (u32)bytes[4 * index + 2] << 16 |
           (u32)bytes[4 * index + 3] << 24;
}

void PutDword(std::vector<u8> &bytes, u32 index, u32 value)
{
    for (u32 i = 0; i < 4; i++)
        bytes[4 * index + i] = (u8)(value >> (8 * i));
}

constexpr u32 WordRecord(u32 word, u32 value)
{
    return TAVO_ONVM_WORD | word << TAVO_ONVM_WORD_ADDRESS_SHIFT | value << TAVO_ONVM_WORD_VALUE_SHIFT;
}

// The tests' machine with settings added to its gigabit port.
std::string TopologyWith(const std::string &settings)
{
    std::string text = PlaceholderTopology();
    const std::string anchor = "  setting firmware present\n";
    const size_t at = text.find(anchor);
    EXPECT_NE(at, std::string::npos);
    text.insert(at + anchor.size(), settings);
    return text;
}

class GbeOtpModelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (sim_)
            Uninstall();
    }
    void InstallWith(const std::string &settings)
    {
        std::string error;
        sim_ = InstallTopology(TopologyWith(settings), "otp.topology", &error);
        ASSERT_NE(sim_, nullptr) << error;
    }
    SimFunction &Port() { return *sim_->Function("01:00.2"); }
    GigabitModel &Model() { return *static_cast<GigabitModel *>(Port().model()); }
    u32 Read(u32 offset) { return (u32)sim_->machine.ReadMemory(Port().BarAddress(0) + offset, 4); }
    void Write(u32 offset, u32 value) { sim_->machine.WriteMemory(Port().BarAddress(0) + offset, 4, value); }
    u16 ReadWord(u32 word)
    {
        Write(TAVO_EERD, word << TAVO_NVM_RW_ADDR_SHIFT | TAVO_NVM_RW_START);
        return (u16)(Read(TAVO_EERD) >> TAVO_NVM_RW_DATA_SHIFT);
    }
    bool Ready() { return (Read(TAVO_OTP_CONTROL) & TAVO_OTP_READY_MASK) == TAVO_OTP_READY; }
    void WaitReady()
    {
        for (int i = 0; i < 100 && !Ready(); i++)
            sim_->clock.Advance(5000);
        ASSERT_TRUE(Ready());
    }

    ScratchDir scratch_;
    Simulation *sim_ = nullptr;
};

TEST_F(GbeOtpModelTest, ImageFileFeedsTheBankTheShadowRamAndTakesProgrammingBack)
{
    std::vector<u8> image(288, 0);
    PutDword(image, 0, WordRecord(0x00, 0x3412));
    PutDword(image, 1, 0x00000002); // a two-dword record ...
    PutDword(image, 2, WordRecord(0x05, 0xDEAD)); // ... whose second dword is not a record
    PutDword(image, 3, WordRecord(0x07, 0x7777));
    PutDword(image, 10, 0x0000000F);
    image[256 + 6] = 1; // dwords 12 and 13 are locked
    const std::string path = scratch_.file("otp.bin");
    WriteBytes(path, image);
    InstallWith("  setting nvm otp\n  setting otp-image " + path + "\n");

    EXPECT_TRUE(Model().otp().flashless());
    EXPECT_EQ(Read(TAVO_ONVM + 4 * 10), 0x0000000Fu);
    EXPECT_EQ(Read(TAVO_OTP_LOCK + 4 * 6), 1u);
    EXPECT_EQ(Read(TAVO_OTP_LOCK + 4 * 5), 0u);
    // The shadow RAM holds the word records after reset; the skipped dword is none.
    EXPECT_EQ(ReadWord(0x00), 0x3412);
    EXPECT_EQ(ReadWord(0x07), 0x7777);
    EXPECT_EQ(ReadWord(0x05), 0xFFFF);

    // Without the enable value nothing programs.
    Write(TAVO_ONVM + 4 * 10, 0x000000FF);
    EXPECT_EQ(Read(TAVO_ONVM + 4 * 10), 0x0000000Fu);
    // With it, 0 bits go to 1 and 1 bits stay: writing 0xF0 leaves 0xFF.
    Write(TAVO_OTP_CONTROL, TAVO_OTP_PROGRAM_ENABLE);
    ASSERT_TRUE(Ready());
    Write(TAVO_ONVM + 4 * 10, 0x000000F0);
    EXPECT_FALSE(Ready()); // busy for a few microseconds
    WaitReady();
    EXPECT_EQ(Read(TAVO_ONVM + 4 * 10), 0x000000FFu);
    // A locked dword keeps its content; a lock bit cannot be taken back.
    Write(TAVO_ONVM + 4 * 12, 0x12345678);
    WaitReady();
    EXPECT_EQ(Read(TAVO_ONVM + 4 * 12), 0u);
    Write(TAVO_OTP_LOCK + 4 * 6, 0);
    EXPECT_EQ(Read(TAVO_OTP_LOCK + 4 * 6), 1u);
    Write(TAVO_OTP_LOCK + 4 * 9, 1);
    WaitReady();
    Write(TAVO_OTP_CONTROL, 0);
    EXPECT_EQ(Read(TAVO_OTP_LOCK + 4 * 9), 1u);

    // The file holds what was programmed.
    const std::vector<u8> saved = FileBytes(path);
    ASSERT_EQ(saved.size(), 288u);
    EXPECT_EQ(DwordAt(saved, 10), 0x000000FFu);
    EXPECT_EQ(DwordAt(saved, 12), 0u);
    EXPECT_EQ(saved[256 + 9], 1);
    EXPECT_EQ(saved[256 + 6], 1);
}

TEST_F(GbeOtpModelTest, ShadowRamWritesAndProtection)
{
    InstallWith("  setting nvm otp\n  setting otp-protected yes\n");
    // Without an image the bank holds the MAC address records of the port.
    EXPECT_EQ(Read(TAVO_ONVM), WordRecord(0, 0x5A02));
    EXPECT_EQ(ReadWord(0x01), 0x001E);
    EXPECT_EQ(Read(TAVO_OTP_PROTECT) & TAVO_OTP_PROTECT_ON, TAVO_OTP_PROTECT_ON);
    Write(TAVO_OTP_CONTROL, TAVO_OTP_PROGRAM_ENABLE);
    Write(TAVO_ONVM + 4 * 20, 0xFFFFFFFF);
    EXPECT_EQ(Read(TAVO_ONVM + 4 * 20), 0u); // protected: nothing programs

    Write(TAVO_SHADOW_RAM_WRITE, 0xBEEFu << 16 | 0x123u << 2 | TAVO_SHADOW_RAM_START);
    EXPECT_EQ(Read(TAVO_SHADOW_RAM_WRITE) & TAVO_SHADOW_RAM_DONE, TAVO_SHADOW_RAM_DONE);
    EXPECT_EQ(ReadWord(0x123), 0xBEEF);
    // A reset loads the shadow RAM from the OTP again.
    Model().DeviceReset();
    EXPECT_EQ(ReadWord(0x123), 0xFFFF);
    EXPECT_EQ(ReadWord(0x00), 0x5A02);
}

TEST_F(GbeOtpModelTest, EepromImageFileIsTheEeprom)
{
    std::vector<u8> bytes(2 * 256, 0);
    for (u32 i = 0; i < 256; i++) {
        bytes[2 * i] = (u8)i;
        bytes[2 * i + 1] = (u8)(0xA0 + (i & 0xF));
    }
    const std::string path = scratch_.file("eeprom.bin");
    WriteBytes(path, bytes);
    // The file sets the size whatever the part's kind says, also when it comes first.
    InstallWith("  setting eeprom-image " + path + "\n  setting nvm spi8\n");
    EXPECT_EQ(Model().eeprom().word_count(), 256u);
    EXPECT_EQ(ReadWord(0x21), 0xA121);
    Write(TAVO_EEWR, 0x4321u << TAVO_NVM_RW_DATA_SHIFT | 0x22u << TAVO_NVM_RW_ADDR_SHIFT | TAVO_NVM_RW_START);
    const std::vector<u8> saved = FileBytes(path);
    ASSERT_EQ(saved.size(), bytes.size());
    EXPECT_EQ(saved[2 * 0x22], 0x21);
    EXPECT_EQ(saved[2 * 0x22 + 1], 0x43);
    EXPECT_EQ(saved[2 * 0x21 + 1], 0xA1);
}

TEST(GbeOtpModelSettings, BadFilesAndValuesAreRefusedWithTheirReason)
{
    ScratchDir scratch;
    WriteBytes(scratch.file("short.bin"), std::vector<u8>(100, 0));
    WriteBytes(scratch.file("odd.bin"), std::vector<u8>(129, 0));
    struct Case {
        std::string setting;
        const char *message;
    };
    const Case cases[] = {
        {"otp-image " + scratch.file("short.bin"), "must be 256 bytes"},
        {"otp-image " + scratch.file("missing.bin"), "cannot be opened"},
        {"otp-image " + scratch.path().string(), "Is a directory"},
        {"eeprom-image " + scratch.file("odd.bin"), "64 to 32768"},
        {"otp-protected maybe", "otp-protected must be"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(InstallTopology(TopologyWith("  setting " + c.setting + "\n"), "otp.topology", &error), nullptr)
            << c.setting;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
} // namespace zkt::sim
