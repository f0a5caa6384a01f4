// The NVM configuration of a 40-gigabit adapter: the feature-configuration
// area in the device and in images (pointer forms, big-endian entries,
// short buffers, areas at and past an image's end), the firmware's feature
// records and immediate fields through the tools queue and through the OS
// driver, the adaptive-NVM test, the alternate RAM and the part number.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_nvm_config.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

constexpr INIT_FLAGS kNvmOpen = 0x60000000;
constexpr STATUS_CODE kNoArea = 0xC86A0005u, kShort = 0xC86A0002u, kPastImage = 0xC86A2010u;

class NvmConfigTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
    // An area at `start` of `entries` (ID, value) pairs behind pointer word 0x49 = `pointer`.
    void PlaceArea(u16 pointer, u32 start, const std::vector<std::pair<u16, u16>> &entries)
    {
        words()[0x49] = pointer;
        words()[start] = (u16)(2 * entries.size());
        for (size_t k = 0; k < entries.size(); k++) {
            words()[start + 1 + 2 * k] = entries[k].first;
            words()[start + 2 + 2 * k] = entries[k].second;
        }
    }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
};

TEST_F(NvmConfigTest, AreaOfTheDeviceByItsPointerForms)
{
    Build("sr-size-code 4", kSecondGeneration);
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    u8 data[16] = {};
    u32 count = 7;
    for (u16 none : {0x7FFF, 0xFFFF}) {
        words()[0x49] = none;
        count = 7;
        EXPECT_EQ(_ZelUlvoReadNvmConfig(handle_, data, &count), kNoArea) << none;
        EXPECT_EQ(count, 0u);
    }
    // A sector pointer: 0x8003 places the area at word 6144; length word 6
    // gives three entries, each word high byte first.
    PlaceArea(0x8003, 6144, {{0x1234, 0x5678}, {0x0001, 0x0002}, {0xA0B0, 0xC0D0}});
    count = 0;
    ASSERT_EQ(_ZelUlvoReadNvmConfig(handle_, nullptr, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    // A short buffer is told the count it needs, as an image's read tells it.
    count = 2;
    EXPECT_EQ(_ZelUlvoReadNvmConfig(handle_, data, &count), kShort);
    EXPECT_EQ(count, 3u) << "the count needed";
    count = 4;
    ASSERT_EQ(_ZelUlvoReadNvmConfig(handle_, data, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    const u8 expected[12] = {0x12, 0x34, 0x56, 0x78, 0x00, 0x01, 0x00, 0x02, 0xA0, 0xB0, 0xC0, 0xD0};
    EXPECT_TRUE(std::equal(expected, expected + 12, data));
    // No memory for the area's 12 bytes: too little space, nothing unpacked.
    {
        zkt::sim::HeapShortage shortage(12);
        u8 untouched[16] = {};
        count = 4;
        EXPECT_EQ(_ZelUlvoReadNvmConfig(handle_, untouched, &count), kShort);
        EXPECT_EQ(shortage.refused(), 1u);
        EXPECT_EQ(untouched[0], 0);
    }
    // A word pointer.
    PlaceArea(0x0700, 0x0700, {{0x4242, 0x4343}});
    count = 4;
    ASSERT_EQ(_ZelUlvoReadNvmConfig(handle_, data, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(data[0], 0x42);
}

TEST_F(NvmConfigTest, AreaOfAnImageAtAndPastItsEnd)
{
    std::vector<u16> image(0x100, 0xFFFF);
    auto place = [&](u32 start, u16 length) {
        image[0x49] = (u16)start;
        image[start] = length;
        for (u32 i = 1; i <= length && start + i < image.size(); i++)
            image[start + i] = (u16)(0x1100 + i);
    };
    u8 data[64] = {};
    u32 count = 16;
    // The area ending on the image's last word is read whole.
    place(0xF9, 6);
    ASSERT_EQ(_ZelUlvoReadNvmConfigFromBuffer(handle_, image.data(), (u32)image.size(), data, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(data[10], 0x11);
    EXPECT_EQ(data[11], 0x06);
    // One word longer than the image: the entries that fit, and 0xC86A2010.
    place(0xFA, 6);
    count = 16;
    EXPECT_EQ(_ZelUlvoReadNvmConfigFromBuffer(handle_, image.data(), (u32)image.size(), data, &count), kPastImage);
    EXPECT_EQ(count, 2u);
    // A pointer past the image, no area, a short buffer.
    image[0x49] = 0x0200;
    EXPECT_EQ(_ZelUlvoReadNvmConfigFromBuffer(handle_, image.data(), (u32)image.size(), data, &count), kPastImage);
    EXPECT_EQ(count, 0u);
    image[0x49] = 0x7FFF;
    EXPECT_EQ(_ZelUlvoReadNvmConfigFromBuffer(handle_, image.data(), (u32)image.size(), data, &count), kNoArea);
    place(0x80, 6);
    count = 1;
    EXPECT_EQ(_ZelUlvoReadNvmConfigFromBuffer(handle_, image.data(), (u32)image.size(), data, &count), kShort);
    EXPECT_EQ(count, 3u) << "the count needed";

    // Writing four entries into an area of three changes nothing.
    const std::vector<u16> before = image;
    const u8 entries[16] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(_ZelUlvoWriteNvmConfigToBuffer(handle_, image.data(), (u32)image.size(), entries, 4),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(image, before);
    // Two entries: the length word and the words packed back high byte first.
    ASSERT_EQ(_ZelUlvoWriteNvmConfigToBuffer(handle_, image.data(), (u32)image.size(), entries, 2), ZEL_SUCCESS);
    EXPECT_EQ(image[0x80], 4u);
    EXPECT_EQ(image[0x81], 0xDEAD);
    EXPECT_EQ(image[0x82], 0xBEEF);
    EXPECT_EQ(image[0x84], 0x0304);
    EXPECT_EQ(image[0x85], before[0x85]) << "past the written entries";
    image[0x49] = 0xFFFF;
    EXPECT_EQ(_ZelUlvoWriteNvmConfigToBuffer(handle_, image.data(), (u32)image.size(), entries, 1), kNoArea);
    // An area whose entries run past the image: those before the end are written.
    place(0xFD, 6);
    EXPECT_EQ(_ZelUlvoWriteNvmConfigToBuffer(handle_, image.data(), (u32)image.size(), entries, 3), kPastImage);
    EXPECT_EQ(image[0xFE], 0xDEAD);
}

// An image that ends before its pointer word is cut short, not an image
// without an area: every word the reading uses must lie inside the image,
// and only a pointer word that says so means no area.
TEST_F(NvmConfigTest, ImageEndingBeforeItsPointerWordIsCutShort)
{
    const std::vector<u16> image(0x49, 0x0010);
    const u8 entries[4] = {1, 2, 3, 4};
    for (u32 words : {0x49u, 0x10u, 1u}) {
        u8 data[16] = {};
        u32 count = 4;
        EXPECT_EQ(_ZelUlvoReadNvmConfigFromBuffer(handle_, image.data(), words, data, &count), kPastImage) << words;
        EXPECT_EQ(count, 0u) << words;
        count = 4;
        EXPECT_EQ(_ZelUlvoReadNvmConfigFromBuffer(handle_, image.data(), words, nullptr, &count), kPastImage) << words;
        std::vector<u16> copy = image;
        EXPECT_EQ(_ZelUlvoWriteNvmConfigToBuffer(handle_, copy.data(), words, entries, 1), kPastImage) << words;
        EXPECT_EQ(copy, image) << words;
    }
}

TEST_F(NvmConfigTest, FirmwareRecordsThroughTheToolsQueueAndTheOsDriver)
{
    Build("sr-size-code 4", kSecondGeneration);
    struct Road {
        const char *name;
        INIT_FLAGS flags;
    };
    for (const Road &road : {Road{"tools queue", kNvmOpen}, Road{"OS driver", kNvmOpen | 0x2000}}) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(Reopen(road.flags), ZEL_SUCCESS);
        PlaceArea(0x0700, 0x0700, {{0x0010, 0x0001}, {0x0020, 0x0002}});
        firmware().immediate_fields.clear();
        tools().ClearLog();
        pf_queue().ClearLog();
        // One feature record by its ID, then all of them (field 0).
        u8 buffer[64] = {};
        u16 count = 0;
        ASSERT_EQ(ZelReadNvmFeatureConfig(handle_, 0x20, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(buffer[0], 0x20);
        EXPECT_EQ(buffer[2], 0x02);
        ASSERT_EQ(ZelReadNvmFeatureConfig(handle_, 0, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
        EXPECT_EQ(count, 2u);
        const u8 record[4] = {0x20, 0x00, 0x07, 0x00};
        ASSERT_EQ(ZelWriteNvmFeatureConfig(handle_, const_cast<u8 *>(record), 4, 1), ZEL_SUCCESS);
        EXPECT_EQ(words()[0x0704], 0x0007) << "the area's entry in the NVM";
        // A record the firmware refuses.
        firmware().SetReturnCode(0x0705, 13);
        EXPECT_EQ(ZelWriteNvmFeatureConfig(handle_, const_cast<u8 *>(record), 4, 1), 0xC86A0A02u);
        // Immediate fields: records of ID, 0 and value.
        const u8 field[6] = {0x3C, 0x00, 0x00, 0x00, 0x34, 0x12};
        ASSERT_EQ(ZelWriteNvmImmediateFields(handle_, const_cast<u8 *>(field), 6, 1), ZEL_SUCCESS);
        EXPECT_EQ(firmware().immediate_fields[0x3C], 0x1234);
        ASSERT_EQ(ZelReadNvmImmediateFields(handle_, 0x3C, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
        EXPECT_EQ(buffer[4], 0x34);
        EXPECT_EQ(buffer[5], 0x12);
        // The flags the firmware saw: all elements for field 0, bit 1 for immediate fields.
        std::vector<u8> flags;
        for (auto *engine : {&tools(), &pf_queue()})
            for (const auto &entry : engine->log())
                if (zkt::sim::DescGet16(entry.written, 2) == 0x0704 || zkt::sim::DescGet16(entry.written, 2) == 0x0705)
                    flags.push_back(entry.written[16]);
        EXPECT_EQ(flags, (std::vector<u8>{0x0, 0x1, 0x0, 0x0, 0x2, 0x2}));
    }
}

TEST_F(NvmConfigTest, AdaptiveNvmAlternateRamAndPartNumber)
{
    // The second generation always has an adaptive NVM; the first only on
    // its ANVM devices whose three words point somewhere.
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    EXPECT_TRUE(ZelIsAnvmSupported(handle_));
    struct Case {
        u16 device;
        u16 word_4d;
        bool supported;
    };
    const Case cases[] = {{kFirstGeneration, 0x0800, true}, {kFirstGeneration, 0x7FFF, false}, {0x4E03, 0x0800, false}};
    for (const Case &c : cases) {
        Build("", c.device);
        ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
        ASSERT_EQ(_ZelHandleToStructurePtr(handle_)->MacType, ULVO_MAC_TYPE_FIRST);
        words()[0x49] = 0x0700;
        words()[0x4D] = c.word_4d;
        words()[0x4E] = 0x0780;
        EXPECT_EQ(ZelIsAnvmSupported(handle_) != 0, c.supported) << std::hex << c.device << " " << c.word_4d;
    }

    // The alternate RAM by single words and by blocks.
    u32 size = 0;
    ASSERT_EQ(ZelGetAltRamSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 2048u);
    ASSERT_EQ(ZelWriteAltRam32(handle_, 10, 0xCAFEF00D), ZEL_SUCCESS);
    u32 value = 0;
    ASSERT_EQ(ZelReadAltRam32(handle_, 10, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xCAFEF00Du);
    u32 block[4] = {1, 2, 3, 4};
    ASSERT_EQ(ZelWriteAltRam(handle_, 20, 4, reinterpret_cast<u8 *>(block)), ZEL_SUCCESS);
    u32 back[4] = {};
    ASSERT_EQ(ZelReadAltRam(handle_, 20, 4, reinterpret_cast<u8 *>(back)), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(block, block + 4, back));
    EXPECT_EQ(firmware().alternate_ram()[22], 3u);
    const u32 past = (u32)firmware().alternate_ram().size();
    EXPECT_EQ(ZelWriteAltRam32(handle_, past, 1), 0xC86A2041u);
    EXPECT_EQ(ZelReadAltRam32(handle_, past, &value), 0xC86A2040u);
    EXPECT_EQ(ZelReadAltRam(handle_, past - 2, 4, reinterpret_cast<u8 *>(back)), 0xC86A2040u);
    // A block write past the end is a failure too (its line says "read", as
    // every alternate-RAM failure line does).
    const std::string said = DebugOutput(0x80000, [&] {
        EXPECT_EQ(ZelWriteAltRam(handle_, past - 2, 4, reinterpret_cast<u8 *>(block)), 0xC86A2040u);
    });
    EXPECT_NE(said.find("_ZelUlvoWriteAltRam: read failed at address: "), std::string::npos) << said;

    // The part number from the PBA block, and a buffer too small for it.
    char text[32] = {};
    u32 length = sizeof(text);
    ASSERT_EQ(ZelReadPartNumberString(handle_, text, &length), ZEL_SUCCESS);
    EXPECT_STREQ(text, "BM4E00-001");
    length = 8;
    EXPECT_EQ(ZelReadPartNumberString(handle_, text, &length), 0xC86A2029u);
}

// Closing the alternate-RAM configuration: the firmware's write-done, a
// global reset only when the firmware asks for one, and a refusal that
// fails the close with its message.
TEST_F(NvmConfigTest, ClosingTheAlternateRamConfiguration)
{
    struct Case {
        const char *name;
        bool reset_needed;
        u16 refusal;
        STATUS_CODE status;
        bool resets;
        const char *said;
    };
    const Case cases[] = {
        {"done", false, 0, ZEL_SUCCESS, false, "Entering _ZelUlvoCloseAltRamConfiguration.\n"},
        {"done, reset asked", true, 0, ZEL_SUCCESS, true, "Entering _ZelUlvoCloseAltRamConfiguration.\n"},
        {"refused", true, 13, ZEL_ADAPTER_INIT_FAILED, false, "Can't finish AltRAM configuration.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Build("", kFirstGeneration);
        ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
        firmware().alternate_reset_needed = c.reset_needed;
        if (c.refusal)
            firmware().SetReturnCode(0x0904, c.refusal);
        pf_queue().ClearLog();
        tools().ClearLog();
        const u64 before = clock().Peek();
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0xFFFFFFFFu, [&] { status = _ZelUlvoCloseAltRamConfiguration(handle_); });
        EXPECT_EQ(status, c.status);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // A global reset settles for 2.5 s after the device reports it done.
        EXPECT_EQ(clock().Peek() - before >= 2500000000ull, c.resets);
        size_t done = 0;
        for (auto *engine : {&tools(), &pf_queue()})
            for (const auto &entry : engine->log())
                done += zkt::sim::DescGet16(entry.written, 2) == 0x0904 && entry.written[16] == 0;
        EXPECT_EQ(done, 1u) << "one write-done in BIOS mode 0";
    }
}

} // namespace
} // namespace zkt::test
