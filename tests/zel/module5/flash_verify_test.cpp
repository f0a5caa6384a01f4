// Verifying a 40-gigabit flash against a combo image through the firmware and
// through the OS network driver (the failing module and offset reported),
// the adaptive-NVM test that skips or refuses the metadata module, and the
// flash rearrangement with its progress, completion event and attempts.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

constexpr INIT_FLAGS kNvm = 0x60000000;
constexpr STATUS_CODE kMismatch = 0xC86A2010u;

class FlashVerifyTest : public BrenmoorTest {
protected:
    // A 4 MiB flash whose modules of a second-generation device all lie at
    // byte 0x20000, except the metadata module at 0x180000 and the EMP image
    // at 0x200000; map version 0x2011.
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        Build("flash-size 4M\nnvm-image " + WriteRandomImage(75), kSecondGeneration);
        for (u32 word : {4u, 5u, 9u, 12u, 14u, 15u, 61u, 77u, 84u, 86u, 87u})
            words()[word] = 0x8020;
        words()[77] = 0x8180; // the metadata module apart
        words()[11] = 0x8200;
        SetMap(words().data(), 0x2011);
        Snapshot();
    }
    std::vector<u16> &words() { return firmware().nvm.words; }
    static void SetMap(u16 *bank, u16 map) { bank[41] = map; }
    // The image as the device's flash holds it now.
    void Snapshot()
    {
        const std::vector<u16> &flash = words();
        image_.resize(0x400000);
        for (u32 i = 0; i < 0x200000; i++) {
            image_[2 * i] = (u8)flash[i];
            image_[2 * i + 1] = (u8)(flash[i] >> 8);
        }
    }
    void ImageWord(u32 word, u16 value)
    {
        image_[2 * word] = (u8)value;
        image_[2 * word + 1] = (u8)(value >> 8);
    }
    std::vector<u8> image_;
};

TEST_F(FlashVerifyTest, MismatchModuleAndOffsetThroughFirmwareAndDriver)
{
    for (INIT_FLAGS flags : {kNvm, kNvm | 0x2000}) {
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
        u32 module = 99, offset = 0;
        std::vector<u32> percents;
        static std::vector<u32> *seen;
        seen = &percents;
        ASSERT_EQ(ZelVerifyNvm(handle_, image_.data(), (u32)image_.size(), &module, &offset,
                               [](u32 percent) { seen->push_back(percent); }),
                  ZEL_SUCCESS)
            << std::hex << flags;
        EXPECT_EQ(module, 99u) << "untouched on success";
        // Modules 3, 5, 6, 7, 8, 10, 12 (skipped without ANVM on either
        // side), 16-19 and 20.
        EXPECT_EQ(percents.size(), 12u);
        EXPECT_EQ(percents.back(), 100u);
        image_[0x200000 + 0x1234] ^= 0x01;
        EXPECT_EQ(ZelVerifyNvm(handle_, image_.data(), (u32)image_.size(), &module, &offset, nullptr), kMismatch)
            << std::hex << flags;
        EXPECT_EQ(module, 20u);
        EXPECT_EQ(offset, 0x1234u);
        image_[0x200000 + 0x1234] ^= 0x01;
    }
}

// A verify whose device map version cannot be read, or whose module does
// not match, ends with that status and its line and gives the tools queue
// back: the failed module is named only for a module that was compared.
TEST_F(FlashVerifyTest, AFailedVerifyNamesItsStepAndGivesTheToolsQueueBack)
{
    ASSERT_EQ(Reopen(kNvm), ZEL_SUCCESS);
    const u32 references = hw_->tools_aq_refcount;
    u32 module = 99, offset = 0;
    firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, 0);
    STATUS_CODE status = ZEL_SUCCESS;
    std::string said = DebugOutput(0xFFFFFFFFu, [&] {
        status = ZelVerifyNvm(handle_, image_.data(), (u32)image_.size(), &module, &offset, nullptr);
    });
    firmware().faults->Clear();
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_NE(said.find("ERROR: Failed to get NVM map version\n"), std::string::npos) << said;
    EXPECT_EQ(module, 99u) << "no module was compared";
    EXPECT_EQ(hw_->tools_aq_refcount, references);

    image_[0x200000 + 0x10] ^= 0x80;
    said = DebugOutput(0xFFFFFFFFu, [&] {
        status = ZelVerifyNvm(handle_, image_.data(), (u32)image_.size(), &module, &offset, nullptr);
    });
    EXPECT_EQ(status, kMismatch);
    EXPECT_EQ(module, 20u);
    EXPECT_NE(said.find("_ZelUlvoVerifyNvm: Error 0xC86A2010 - module 20 verification failed\n"), std::string::npos)
        << said;
    EXPECT_EQ(hw_->tools_aq_refcount, references);
}

TEST_F(FlashVerifyTest, MetadataModuleByTheAdaptiveNvmTest)
{
    ASSERT_EQ(Reopen(kNvm), ZEL_SUCCESS);
    // Each side runs an adaptive NVM above map version 0x2023 with words
    // 77, 73 and 78 all pointing somewhere.
    struct Case {
        u16 image_map, device_map, image_78;
        bool image_anvm, device_anvm;
        STATUS_CODE verify;
        u32 failed; // the module reported, 0 for none
    };
    const Case cases[] = {
        {0x2011, 0x2011, 0x0100, false, false, ZEL_SUCCESS, 0}, // module 12 skipped
        {0x2024, 0x2024, 0x0100, true, true, kMismatch, 12},
        {0x2024, 0x2024, 0x7FFF, false, true, kMismatch, 0}, // refused before comparing
        {0x2024, 0x2023, 0x0100, true, false, kMismatch, 0},
        {0xFAFA, 0x2024, 0x0100, true, true, kMismatch, 12}, // words 34 and 33 give 0x2024
    };
    for (const Case &c : cases) {
        for (u32 word : {73u, 78u})
            words()[word] = 0x0100;
        SetMap(words().data(), c.device_map);
        Snapshot();
        ImageWord(41, c.image_map);
        ImageWord(33, 0x0024);
        ImageWord(34, 0x0002);
        ImageWord(78, c.image_78);
        image_[0x180000 + 0x10] ^= 0xFF; // only the metadata module differs
        u8 image_anvm = 9, device_anvm = 9;
        ASSERT_EQ(_ZelUlvoIsAdaptiveNvmEnabled(handle_, image_.data(), (u32)image_.size(), &image_anvm, &device_anvm),
                  ZEL_SUCCESS);
        EXPECT_EQ(image_anvm, c.image_anvm) << std::hex << c.image_map;
        EXPECT_EQ(device_anvm, c.device_anvm) << std::hex << c.device_map;
        u32 module = 0, offset = 0;
        EXPECT_EQ(ZelVerifyNvm(handle_, image_.data(), (u32)image_.size(), &module, &offset, nullptr), c.verify)
            << std::hex << c.image_map << " " << c.device_map;
        EXPECT_EQ(module, c.failed) << std::hex << c.image_map << " " << c.device_map;
        if (c.failed) {
            EXPECT_EQ(offset, 0x10u);
        }
    }
}

TEST_F(FlashVerifyTest, RearrangementWaitsForItsEventAndRetries)
{
    ASSERT_EQ(Reopen(kNvm), ZEL_SUCCESS);
    firmware().rearrange_ms = 1500;
    const u64 before = clock().Peek();
    const std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(_ZelUlvoRearrangeFlash(handle_, 32), ZEL_SUCCESS); });
    EXPECT_GE(clock().Peek() - before, 1500000000ull);
    EXPECT_EQ(firmware().rearrangements, std::vector<u8>{32});
    EXPECT_NE(text.find("Flash rearrangemet progress: 6%.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Flash rearrangement finished successfully.\n"), std::string::npos);
    EXPECT_EQ(firmware().nvm_owner(), -1) << "ownership given back";

    // A completion event with an error ends the attempt; three in all.
    firmware().rearrange_code = 1;
    firmware().rearrange_ms = 200;
    firmware().rearrangements.clear();
    const std::string failed =
        DebugOutput(0x80000, [&] { EXPECT_EQ(_ZelUlvoRearrangeFlash(handle_, 64), 0xC86A0A02u); });
    EXPECT_EQ(firmware().rearrangements, (std::vector<u8>{64, 64, 64}));
    EXPECT_NE(failed.find("Flash rearrangement failed, 2 attempts left.\n"), std::string::npos) << failed;

    // A refused command stops at once; no event within the budget times out.
    firmware().rearrangements.clear();
    firmware().SetReturnCode(0x0703, 2);
    EXPECT_EQ(_ZelUlvoRearrangeFlash(handle_, 32), 0xC86A2051u);
    EXPECT_TRUE(firmware().rearrangements.empty());
    // Ownership refused: the attempt stops before the command, with the
    // ownership's status.
    firmware().SetReturnCode(0x0703, 0, 0);
    firmware().SetReturnCode(0x0008, 13);
    const std::string refused =
        DebugOutput(0x80000, [&] { EXPECT_EQ(_ZelUlvoRearrangeFlash(handle_, 32), 0xC86A0A02u); });
    EXPECT_NE(refused.find("Can't acquire flash ownership for write.\n"), std::string::npos) << refused;
    EXPECT_TRUE(firmware().rearrangements.empty());
    EXPECT_EQ(firmware().nvm_owner(), -1);
    firmware().rearrange_code = 0;
    firmware().SetNvmEventsDropped(true);
    EXPECT_EQ(_ZelUlvoRearrangeFlash(handle_, 32), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(firmware().rearrangements.size(), 3u) << "the attempts share one 180 s budget";
}

TEST_F(FlashVerifyTest, ModulesOfImagesBuiltInPython)
{
    // Python builds the images and finds the modules by their pointer words.
    struct Case {
        u32 bank;
        std::vector<std::string> words;
    };
    const Case cases[] = {{0, {"9=0x0400", "11=0x8040", "5=0x8180", "41=0x2011"}},
                          {0x10000, {"9=0x8030", "11=0x0800", "5=0x8180", "41=0x2011"}}};
    for (const Case &c : cases) {
        const std::string path = scratch_.file("python.bin");
        std::vector<std::string> build = {"build", path, "0x400000", std::to_string(c.bank)};
        build.insert(build.end(), c.words.begin(), c.words.end());
        build.push_back("fill:0x40000:0x138000:3");
        int status = -1;
        Python("combo_image.py", build, &status);
        ASSERT_EQ(status, 0);
        const std::string offsets = Python("combo_image.py", {"module", path, "9", "11", "5"}, &status);
        ASSERT_EQ(status, 0) << offsets;
        std::ifstream file(path, std::ios::binary);
        std::vector<u8> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_EQ(image.size(), 0x400000u);
        ASSERT_EQ(Reopen(kNvm), ZEL_SUCCESS);
        std::string ours;
        for (u32 module : {3u, 20u, 7u}) {
            u8 *address = nullptr;
            u32 size = 0;
            ASSERT_EQ(ZelGetModuleFromComboImage(handle_, module, image.data(), (u32)image.size(), &address, &size),
                      ZEL_SUCCESS)
                << module;
            char line[32];
            snprintf(line, sizeof(line), "0x%lX\n", (unsigned long)(address - image.data()));
            ours += line;
        }
        EXPECT_EQ(ours, offsets) << "bank " << c.bank;
    }
    // The device holding the first image verifies against it; one byte
    // changed in the EMP module is found where it is.
    int status = -1;
    Python("combo_image.py",
           {"build", scratch_.file("python.bin"), "0x400000", "0", "9=0x0400", "11=0x8040", "5=0x8180", "41=0x2011",
            "fill:0x40000:0x138000:3"},
           &status);
    ASSERT_EQ(status, 0);
    Build("flash-size 4M\nnvm-image " + scratch_.file("python.bin"), kSecondGeneration);
    ASSERT_EQ(Reopen(kNvm), ZEL_SUCCESS);
    Snapshot();
    u32 offset = 0;
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image_.data(), (u32)image_.size(), 20, &offset, nullptr), ZEL_SUCCESS);
    image_[0x40000 + 0x777] ^= 0x80;
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image_.data(), (u32)image_.size(), 20, &offset, nullptr), kMismatch);
    EXPECT_EQ(offset, 0x777u);
}

} // namespace
} // namespace zkt::test
