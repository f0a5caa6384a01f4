// The NVM feature-configuration section and immediate fields of the
// 10-gigabit adapters: where the section lies, its records on the device and
// in images, carrying the device's values into a new image, the
// configuration blocks the firmware takes, one immediate field patched, the
// minimal rollback revisions and the host-interface pass-through.
#include <functional>
#include <string>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_test_support.h"
#include "zel/adapters/module3/dulme_flash_update.h"
#include "zel/adapters/module3/dulme_nvm_features.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kFeatureNvm = 0x20000000;
constexpr u8 kFeatureWq72 = 3, kFeatureEmA = 5;
constexpr u32 kNoSection = 0xC86A0005u;

// An image with the section at `start` (word 0x49 = pointer) holding the
// given length word and words.
std::vector<u16> SectionImage(u16 pointer, u32 start, u16 length, const std::vector<u16> &body, u32 size = 8192)
{
    std::vector<u16> image(size, 0x1234);
    image[0x49] = pointer;
    if (start < size) {
        image[start] = length;
        for (u32 i = 0; i < body.size(); i++)
            image[start + 1 + i] = body[i];
    }
    return image;
}

class DulmeNvmFeaturesTest : public DulmeHostTest {
protected:
    zkt::sim::GbeEeprom &Shadow(u8 device) { return Model(device).nvm().eeprom(); }
    // The device's section at word 0x200.
    void DeviceSection(u8 device, const std::vector<u16> &records)
    {
        Shadow(device).SetWord(0x49, 0x200);
        Shadow(device).SetWord(0x200, (u16)records.size());
        for (u32 i = 0; i < records.size(); i++)
            Shadow(device).SetWord(0x201 + i, records[i]);
    }
};

TEST_F(DulmeNvmFeaturesTest, TheSectionAndItsRecordsInAnImage)
{
    ASSERT_EQ(Open(kFeatureWq72, kFeatureNvm), ZEL_SUCCESS);
    struct Case {
        const char *name;
        std::vector<u16> image;
        STATUS_CODE status;
        u32 count;
    } cases[] = {
        {"sector pointer 0x8003: word 6144", SectionImage(0x8003, 6144, 6, {1, 0x11, 2, 0x22, 3, 0x33}), ZEL_SUCCESS, 3},
        {"word pointer", SectionImage(0x0100, 0x100, 4, {7, 0x77, 8, 0x88}), ZEL_SUCCESS, 2},
        {"0x7FFF: no section", SectionImage(0x7FFF, 0, 0, {}), kNoSection, 0},
        {"0xFFFF: no section", SectionImage(0xFFFF, 0, 0, {}), kNoSection, 0},
        {"length 1: nothing to keep", SectionImage(0x100, 0x100, 1, {1}), kNoSection, 0},
        {"length 7: three records", SectionImage(0x100, 0x100, 7, {1, 0x11, 2, 0x22, 3, 0x33, 4}), ZEL_SUCCESS, 3},
        {"an early 0xFFFF ends the list", SectionImage(0x100, 0x100, 8, {1, 0x11, 0xFFFF, 0, 3, 0x33}), ZEL_SUCCESS, 1},
        {"past the image", SectionImage(0x8004, 8192, 0, {}), 0xC86A2010u, 0},
        {"the section runs past the image", SectionImage(0x100, 0x100, 200, {}, 0x180), 0xC86A2010u, 0},
        {"too short for the pointer word", std::vector<u16>(0x49, 0x0100), 0xC86A2010u, 0},
    };
    for (Case &c : cases) {
        std::vector<u8> records(4 * 128, 0);
        u32 count = 128;
        EXPECT_EQ(_ZelDulmeReadNvmConfigFromBuffer(handle_, c.image.data(), (u32)c.image.size(), records.data(), &count),
                  c.status)
            << c.name;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(count, c.count) << c.name;
            EXPECT_EQ(records[1], c.name[0] == 'w' ? 7 : 1) << c.name; // the first ID's low byte
        }
    }
    // Too small a buffer: the needed count.
    std::vector<u16> image = SectionImage(0x100, 0x100, 6, {1, 0x11, 2, 0x22, 3, 0x33});
    u32 count = 1;
    u8 one[4];
    EXPECT_EQ(_ZelDulmeReadNvmConfigFromBuffer(handle_, image.data(), (u32)image.size(), one, &count),
              ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 3u);
}

TEST_F(DulmeNvmFeaturesTest, DeviceValuesAreCarriedIntoTheImageByFeatureId)
{
    ASSERT_EQ(Open(kFeatureEmA, kFeatureNvm), ZEL_SUCCESS);
    DeviceSection(kFeatureEmA, {0x0001, 0x1111, 0x0002, 0x2222, 0x0009, 0x9999});
    std::vector<u16> image = SectionImage(0x100, 0x100, 6, {0x0002, 0, 0x0001, 0, 0x0005, 0x5555});
    const u16 after = image[0x107];
    ASSERT_EQ(_ZelPreserveFeatureConfig(handle_, image.data(), (u32)image.size()), ZEL_SUCCESS);
    EXPECT_EQ(image[0x101], 0x0002);
    EXPECT_EQ(image[0x102], 0x2222);
    EXPECT_EQ(image[0x104], 0x1111);
    // Records on one side only stay as they are.
    EXPECT_EQ(image[0x106], 0x5555);
    EXPECT_EQ(image[0x107], after);
    // A device without a section keeps nothing and says so.
    Shadow(kFeatureEmA).SetWord(0x49, 0x7FFF);
    EXPECT_EQ(_ZelPreserveFeatureConfig(handle_, image.data(), (u32)image.size()), kNoSection);
    Release();
    // Only WQ72EM_a has the preservation.
    ASSERT_EQ(Open(kFeatureWq72, kFeatureNvm), ZEL_SUCCESS);
    EXPECT_EQ(_ZelPreserveFeatureConfig(handle_, image.data(), (u32)image.size()), ZEL_NOT_IMPLEMENTED);
}

TEST_F(DulmeNvmFeaturesTest, RecordsWrittenIntoAnImageStopAtTheSectionsEnd)
{
    ASSERT_EQ(Open(kFeatureWq72, kFeatureNvm), ZEL_SUCCESS);
    std::vector<u16> image = SectionImage(0x100, 0x100, 4, {0, 0, 0, 0});
    const u8 records[3][4] = {{0x00, 0x01, 0xAA, 0xBB}, {0x00, 0x02, 0xCC, 0xDD}, {0x00, 0x03, 0xEE, 0xFF}};
    // Three records into a section of two: the word after the section stays.
    ASSERT_EQ(_ZelDulmeWriteNvmConfigToBuffer(handle_, image.data(), (u32)image.size(), &records[0][0], 3), ZEL_SUCCESS);
    EXPECT_EQ(image[0x101], 0x0001);
    EXPECT_EQ(image[0x102], 0xAABB);
    EXPECT_EQ(image[0x104], 0xCCDD);
    EXPECT_EQ(image[0x105], 0x1234);
    EXPECT_EQ(image[0x100], 4); // the length word is not changed
}

TEST_F(DulmeNvmFeaturesTest, ConfigurationBlocksGoToTheFirmwareByKind)
{
    ASSERT_EQ(Open(kFeatureEmA, kFeatureNvm), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(kFeatureEmA).registers();
    const u32 hicr = r.Peek(0x15F00);
    std::vector<u8> data(2048);
    for (u32 i = 0; i < data.size(); i++)
        data[i] = (u8)(i * 3);
    ASSERT_EQ(ZelWriteNvmFeatureConfig(handle_, data.data(), 2048, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteNvmImmediateFields(handle_, data.data(), 16, 0), ZEL_SUCCESS);
    const auto blocks = Model(kFeatureEmA).flash_hostif().blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind, 0);
    EXPECT_EQ(blocks[1].kind, 1);
    EXPECT_EQ(blocks[1].data, std::vector<u8>(data.begin(), data.begin() + 16));
    // The 2048 bytes do not run into the interface's control register past
    // the 1792-byte RAM: the bytes sent are the ones that fit.
    ASSERT_FALSE(blocks[0].data.empty());
    EXPECT_EQ(blocks[0].data, std::vector<u8>(data.begin(), data.begin() + (long)blocks[0].data.size()));
    EXPECT_EQ(r.Peek(0x15F00) & 0x1u, hicr & 0x1u);
    Model(kFeatureEmA).firmware().SetCommandStatus(0x3A, 2);
    EXPECT_EQ(ZelWriteNvmFeatureConfig(handle_, data.data(), 16, 0), 0xC86A2051u);
    u8 buffer[16];
    u16 returned = 0;
    EXPECT_EQ(ZelReadNvmFeatureConfig(handle_, 0, buffer, 16, &returned), ZEL_NOT_IMPLEMENTED);
}

TEST_F(DulmeNvmFeaturesTest, OneImmediateFieldIsPatchedByItsId)
{
    ASSERT_EQ(Open(kFeatureWq72, kFeatureNvm), ZEL_SUCCESS);
    zkt::sim::GbeEeprom &shadow = Shadow(kFeatureWq72);
    shadow.SetWord(0x4E, 0x300);
    for (const auto &[w, value] : {std::pair{0x300u, 4}, std::pair{0x301u, 0x10}, std::pair{0x302u, 0xAAAA},
                                   std::pair{0x303u, 0x11}, std::pair{0x304u, 0xBBBB}})
        shadow.SetWord(w, (u16)value);
    ASSERT_EQ(_ZelDulmeWriteImmediateField(handle_, 0x11, 0x1234, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(shadow.Word(0x304), 0x1234);
    EXPECT_EQ(shadow.Word(0x302), 0xAAAA);
    EXPECT_EQ(_ZelDulmeWriteImmediateField(handle_, 0x12, 1, nullptr, 0), ZEL_NOT_SUPPORTED_IN_MODE);
    // In an image, and not past its end.
    std::vector<u16> image(0x400, 0);
    image[0x4E] = 0x300;
    image[0x300] = 2;
    image[0x301] = 0x10;
    ASSERT_EQ(_ZelDulmeWriteImmediateField(handle_, 0x10, 0x5678, image.data(), (u32)image.size()), ZEL_SUCCESS);
    EXPECT_EQ(image[0x302], 0x5678);
    EXPECT_EQ(_ZelDulmeWriteImmediateField(handle_, 0x10, 0x5678, image.data(), 0x302), 0xC86A2010u);
    image[0x4E] = 0x7FFF;
    EXPECT_EQ(_ZelDulmeWriteImmediateField(handle_, 0x10, 1, image.data(), (u32)image.size()), ZEL_NOT_SUPPORTED_IN_MODE);

    // Words the walk would read past the image's end are refused, the image
    // left as it was: the pointer word, the module's length, an ID word.
    struct Short {
        const char *name;
        u32 size;
        u16 pointer, length;
    } shorts[] = {
        {"no pointer word", 0x4E, 0x300, 4},
        {"the module starts past the end", 0x300, 0x300, 4},
        {"the IDs run past the end", 0x303, 0x300, 6},
    };
    for (const Short &c : shorts) {
        std::vector<u16> cut(c.size, 0);
        if (c.size > 0x4E)
            cut[0x4E] = c.pointer;
        if (c.size > c.pointer) {
            cut[c.pointer] = c.length;
            cut[c.pointer + 1] = 0x20; // another field's ID
        }
        const std::vector<u16> before = cut;
        EXPECT_EQ(_ZelDulmeWriteImmediateField(handle_, 0x10, 0x5678, cut.data(), c.size), 0xC86A2010u) << c.name;
        EXPECT_EQ(cut, before) << c.name;
    }
}

TEST_F(DulmeNvmFeaturesTest, RollbackRevisionsAndThePassThrough)
{
    ASSERT_EQ(Open(kFeatureWq72, kFeatureNvm), ZEL_SUCCESS);
    zkt::sim::GbeEeprom &shadow = Shadow(kFeatureWq72);
    shadow.SetWord(5, 0x8010); // the option ROM is there
    struct Case {
        u32 module, low;
        STATUS_CODE status;
    } cases[] = {{7, 0x48, ZEL_SUCCESS}, {9, 0x46, ZEL_SUCCESS}, {20, 0x4A, ZEL_SUCCESS}, {12, 0, 0xC86A2029u}};
    for (const Case &c : cases) {
        if (c.low) {
            shadow.SetWord(c.low, (u16)(0x100 + c.module));
            shadow.SetWord(c.low + 1, 2);
        }
        u32 revision = 0;
        EXPECT_EQ(_ZelWQ72GetMinimalRollbackRevision(handle_, c.module, 0, &revision), c.status) << c.module;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(revision, 0x20100u + c.module) << c.module;
        }
    }
    u32 command[2] = {0x000000DD, 0};
    EXPECT_EQ(ZelSendHostInterfaceCmd(handle_, command, 6), ZEL_INVALID_PARAMETER);
    const size_t before = Model(kFeatureWq72).firmware().log().size();
    EXPECT_EQ(ZelSendHostInterfaceCmd(handle_, command, 8), ZEL_SUCCESS);
    EXPECT_EQ(Model(kFeatureWq72).firmware().log().size(), before + 1);
}

// A pass-through the firmware does not take is 0xC86A1010 with the reason
// printed, whatever went wrong on the way: the interface switched off, a
// block longer than the interface's RAM, a command never finished, or one
// finished without a valid status.
TEST_F(DulmeNvmFeaturesTest, APassThroughTheFirmwareDoesNotTakeFails)
{
    ASSERT_EQ(Open(kFeatureWq72, kFeatureNvm), ZEL_SUCCESS);
    zkt::sim::DulmeFirmware &firmware = Model(kFeatureWq72).firmware();
    zkt::sim::RegisterFile &registers = Model(kFeatureWq72).registers();
    constexpr u32 kHicr = zkt::sim::DulmeFirmware::kHicr;
    std::vector<u32> command(512, 0);
    command[0] = 0x000000DD;
    struct Case {
        const char *name;
        u32 length;
        bool sent; // the firmware saw the command
        std::function<void(bool)> arm; // true: armed, false: put back
    } cases[] = {
        {"interface disabled", 8, false, [&](bool on) { firmware.SetHostInterfaceEnabled(!on); }},
        {"longer than the RAM", 1796, false, [](bool) {}},
        {"never finished", 8, true,
         [&](bool on) {
             firmware.SetPendingNeverCleared(on);
             if (!on) // the stuck command given up, as a firmware reset would
                 registers.Poke(kHicr, registers.Peek(kHicr) & ~zkt::sim::DulmeFirmware::kHicrCommand);
         }},
        {"no valid status", 8, true, [&](bool on) { firmware.SetStatusValid(!on); }},
    };
    for (const Case &c : cases) {
        const size_t before = firmware.log().size();
        c.arm(true);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string printed =
            CaptureDebug(0x40000, [&] { status = ZelSendHostInterfaceCmd(handle_, command.data(), c.length); });
        c.arm(false);
        EXPECT_EQ(status, 0xC86A1010u) << c.name;
        EXPECT_NE(printed.find("Host Interface command sending failure: Host interface send command failed\n"),
                  std::string::npos)
            << c.name << ": " << printed;
        if (!c.sent) {
            EXPECT_EQ(firmware.log().size(), before) << c.name << ": nothing sent";
        }
        // The manageability semaphore was given back: the next command goes.
        EXPECT_EQ(ZelSendHostInterfaceCmd(handle_, command.data(), 8), ZEL_SUCCESS) << c.name;
    }
}

} // namespace
} // namespace zkt::test
