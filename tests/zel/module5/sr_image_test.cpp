// Whole shadow-RAM images written to a 40-gigabit adapter: through the
// firmware (the device's addresses and module pointers kept, the image cut
// to the shadow RAM, a failed chunk reported after the checksum), through
// the OS driver (only differing words, pages from a 4 KiB boundary, a
// protected page redone word by word), into a buffer, and the preservation
// of the PF allocation and the feature configuration.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "ethtool_records.h"
#include "nvm_mac_layout.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_sr_image.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorNvm;

constexpr INIT_FLAGS kNvmOpen = 0x60000000;
constexpr u32 kWords = 8192; // sr-size-code 4

class ShadowRamImageTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
    // A 4 MiB flash whose shadow RAM holds every MAC table; the open with
    // the given flags; the image starts as a copy of the shadow RAM.
    void Open(INIT_FLAGS flags, const std::string &more = "")
    {
        Build("flash-size 4M\nsr-size-code 4\nnvm-image " + WriteRandomImage(71) + more, kSecondGeneration);
        MacLayout(words(), 0x2011, 0);
        for (u32 i = 0; i < 3; i++)
            words()[kLan + 1 + i] = (u16)(0xA100 + i); // PF 0's LAN address
        BrenmoorNvm::FixChecksum(words(), kWords);
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
        image_.assign(words().begin(), words().begin() + kWords);
        current_ = image_;
    }
    // The driver's write requests (transaction kind, length), the checksum's excluded.
    std::vector<std::pair<u32, u32>> Writes()
    {
        std::vector<std::pair<u32, u32>> writes;
        for (const zkt::sim::SimNvmRequest &request : driver_nvm().log)
            if (request.command == ZEL_ETHTOOL_SET_EEPROM && ZEL_NVM_TRANSACTION(request.magic) != ZEL_NVM_COMMAND &&
                request.offset != 2 * BrenmoorNvm::kChecksumWord &&
                ZEL_NVM_TRANSACTION(request.magic) != ZEL_NVM_IMAGE)
                writes.emplace_back(ZEL_NVM_TRANSACTION(request.magic), request.length);
        return writes;
    }
    std::vector<u16> image_, current_;
};

TEST_F(ShadowRamImageTest, ThroughTheFirmwareKeepingTheDevicesFields)
{
    Open(kNvmOpen);
    const u16 pointer9 = words()[9];
    image_.resize(kWords + 100, 0x1111); // longer than the shadow RAM: cut
    image_[0x300] = 0xBEEF;
    image_[9] = 0x8077;                  // a module pointer the device keeps
    image_[kLan + 1] = 0x0BAD;           // the device's own address wins
    ASSERT_EQ(ZelWriteEepromImage(handle_, image_.data(), (u32)image_.size(), 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(words()[0x300], 0xBEEF);
    EXPECT_EQ(words()[9], pointer9);
    EXPECT_EQ(words()[kLan + 1], 0xA100);
    EXPECT_NE(words()[kWords], 0x1111);
    EXPECT_EQ(words()[BrenmoorNvm::kChecksumWord], BrenmoorNvm::Checksum(words(), kWords));

    // A refused chunk goes word by word; a word that fails ends the write,
    // the checksum still covers what was written and the failure is what
    // the caller hears of.
    image_[0x301] = 0xC0DE;
    image_[0x302] = 0xD00D;
    firmware().SetReturnCode(0x0703, 13, 2);
    EXPECT_EQ(ZelWriteSharedEepromImage(handle_, image_.data(), kWords, 1, 1, current_.data()), 0xC86A200Cu);
    EXPECT_EQ(words()[BrenmoorNvm::kChecksumWord], BrenmoorNvm::Checksum(words(), kWords));

    // Into a buffer: the addresses carried, the copy cut to the destination.
    std::vector<u16> destination(16, 0);
    image_[kLan + 2] = 0x0BAD;
    ASSERT_EQ(ZelWriteEepromImageToBuffer(handle_, image_.data(), kWords, 0, destination.data(), 16), ZEL_SUCCESS);
    EXPECT_EQ(image_[kLan + 2], 0xA101);
    EXPECT_TRUE(std::equal(destination.begin(), destination.end(), image_.begin()));
    EXPECT_EQ(ZelWriteEepromImageToBuffer(handle_, image_.data(), kWords, 0, nullptr, 16), 0xC86A200Bu);
}

TEST_F(ShadowRamImageTest, ThroughTheOsDriverOnlyWhatDiffers)
{
    Open(kNvmOpen | 0x2000, "\nread-only-word 0x1010");
    // The same image: nothing but the checksum update.
    driver_nvm().log.clear();
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, image_.data(), kWords, 0, 0, current_.data()), ZEL_SUCCESS);
    EXPECT_TRUE(Writes().empty());
    // A word of the first page, a module pointer (never written), then a
    // word at the second page's start: that page and the ones after it go
    // whole; the third page holds a read-only word and is redone word by
    // word (each differs), after which the fourth goes whole again.
    image_[0x10] ^= 0x5555;
    image_[9] ^= 0x5555;
    for (u32 i = 0x800; i < kWords; i++)
        image_[i] = (u16)~current_[i];
    driver_nvm().log.clear();
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, image_.data(), kWords, 0, 0, current_.data()), ZEL_SUCCESS);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u + 2u + 2048u + 1u);
    EXPECT_EQ(writes[0], (std::pair<u32, u32>{ZEL_NVM_FIRST, 2})) << "the first request starts the transaction";
    EXPECT_EQ(writes[1], (std::pair<u32, u32>{ZEL_NVM_CONTINUE, 4096}));
    EXPECT_EQ(writes[2], (std::pair<u32, u32>{ZEL_NVM_CONTINUE, 4096})) << "the refused page";
    EXPECT_EQ(writes[3].second, 2u);
    EXPECT_EQ(writes.back(), (std::pair<u32, u32>{ZEL_NVM_CONTINUE, 4096}));
    EXPECT_EQ(words()[0x10], image_[0x10]);
    EXPECT_EQ(words()[9], current_[9]);
    EXPECT_EQ(words()[0x1010], current_[0x1010]) << "read-only";
    EXPECT_EQ(words()[0x1011], image_[0x1011]);
    EXPECT_EQ(words()[kWords - 1], image_[kWords - 1]);
    EXPECT_EQ(words()[BrenmoorNvm::kChecksumWord], BrenmoorNvm::Checksum(words(), kWords));
}

TEST_F(ShadowRamImageTest, PfAllocationAndFeatureConfiguration)
{
    // PF allocation record: the image's at 0x560 + 5 + 0x20, the device's
    // likewise; the word at table + 4 is kept by the first generation's
    // boards of subsystem vendor 0x1137 only.
    auto allocation = [](std::vector<u16> &w, u16 k, u16 fill, u16 oem) {
        w[72] = 0x560;
        w[0x560 + 4] = oem;
        w[0x560 + 5] = 0x20;
        w[0x585] = k;
        for (u16 i = 0; i < k; i++)
            w[0x586 + i] = (u16)(fill + i);
    };
    struct Case {
        u16 device, subsystem_vendor;
        bool oem_word_copied;
    };
    const Case cases[] = {{kSecondGeneration, 0x1137, true}, {kFirstGeneration, 0x1E5A, true},
                          {kFirstGeneration, 0x1137, false}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.subsystem_vendor);
        Build("", c.device);
        ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
        _ZelHandleToStructurePtr(handle_)->SubsystemVendorId = c.subsystem_vendor;
        allocation(words(), 3, 0x7000, 0x00AA);
        std::vector<u16> image(words().begin(), words().begin() + 2048);
        allocation(image, 3, 0x1000, 0x00BB);
        ASSERT_EQ(_ZelUlvoPreserveMfpConfig(handle_, image.data(), 2048), ZEL_SUCCESS);
        EXPECT_EQ(image[0x586], 0x7000);
        EXPECT_EQ(image[0x588], 0x7002);
        EXPECT_EQ(image[0x564], c.oem_word_copied ? 0x00AA : 0x00BB);
        // A record of another size stays the image's.
        allocation(image, 2, 0x1000, 0x00BB);
        ASSERT_EQ(_ZelUlvoPreserveMfpConfig(handle_, image.data(), 2048), ZEL_SUCCESS);
        EXPECT_EQ(image[0x586], 0x1000);
        // A record past the image.
        image[0x585] = 0xFFF0;
        EXPECT_EQ(_ZelUlvoPreserveMfpConfig(handle_, image.data(), 2048), 0xC86A200Bu);
    }

    // Feature configuration: the device's values for the IDs the image has.
    auto area = [](std::vector<u16> &w, std::vector<std::pair<u16, u16>> entries) {
        w[0x49] = 0x0700;
        w[0x700] = (u16)(2 * entries.size());
        for (size_t k = 0; k < entries.size(); k++) {
            w[0x701 + 2 * k] = entries[k].first;
            w[0x702 + 2 * k] = entries[k].second;
        }
    };
    area(words(), {{0x0010, 0x0001}, {0x0030, 0x0003}});
    std::vector<u16> image(words().begin(), words().begin() + 2048);
    area(image, {{0x0010, 0x0100}, {0x0020, 0x0200}});
    ASSERT_EQ(_ZelUlvoPreserveFeatureConfig(handle_, image.data(), 2048), ZEL_SUCCESS);
    EXPECT_EQ(image[0x702], 0x0001) << "the device's value";
    EXPECT_EQ(image[0x704], 0x0200) << "an ID the device lacks keeps the image's";
    words()[0x49] = 0xFFFF;
    EXPECT_EQ(_ZelUlvoPreserveFeatureConfig(handle_, image.data(), 2048), 0xC86A0005u);
}

} // namespace
} // namespace zkt::test
