// Whole shadow-RAM images written to a 40-gigabit adapter: through the
// firmware (the device's addresses and module pointers kept, the image cut
// to the shadow RAM, a failed chunk reported after the checksum), through
// the OS driver (only differing words, pages from a 4 KiB boundary, a
// protected page redone word by word, a refused write stopping the driver's
// transaction), into a buffer, the preservation of the PF allocation and
// the feature configuration, and the preserved-field area (PFA) of a flat
// image in the transitions between flat and structured NVMs.
#include <gtest/gtest.h>

#include <functional>

#include "brenmoor_test_support.h"
#include "ethtool_records.h"
#include "sim/core/heap_shortage.h"
#include "nvm_mac_layout.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_secure_update.h"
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
    // A device whose shadow RAM (32768 words) holds every MAC table a PFA
    // takes, a feature configuration, the PF allocation word, the PXE
    // version and the QBN capabilities.
    void OpenPfaDevice()
    {
        Build("flash-size 4M\nsr-size-code 6\nnvm-image " + WriteRandomImage(72), kSecondGeneration);
        std::vector<u16> &w = words();
        MacLayout(w, 0x2011, 0);
        w[kLan - 1] = 64;
        w[kManage - 1] = 48;
        w[kSan - 1] = 48;
        for (u32 i = 0; i < 64; i++)
            w[kLan + i] = (u16)(0x4000 + i);
        for (u32 i = 0; i < 3; i++)
            w[kSerial + i] = (u16)(0x5E00 + i);
        w[kPort1 + 4] = 0x2A2A; // port 2: two words in the first table, one in the second
        w[kPort1 + 5] = 0x2B2B;
        w[kPort2 + 4] = 0x2C2C;
        w[0x49] = 0x0F00; // the device's feature configuration
        w[0x0F00] = 4;
        w[0x0F01] = 0x0010;
        w[0x0F02] = 0x0099;
        w[0x0F03] = 0x0020;
        w[0x0F04] = 0x0088;
        w[0x564] = 0x0C0C; // the PF allocation word behind word 72
        w[50] = 0x0123;    // PXE version
        w[51] = 0x0456;    // QBN capabilities
        BrenmoorNvm::FixChecksum(w, 32768);
        ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    }
    // The firmware's command logs emptied, then the commands of an opcode
    // sent since (0x0701 NVM reads, 0x0703 updates): a fault armed with one
    // fewer spared fails the last of them.
    void ClearCommandLogs()
    {
        pf_queue().ClearLog();
        model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue).ClearLog();
    }
    u32 Sent(u16 opcode)
    {
        u32 sent = 0;
        for (auto *queue : {&pf_queue(), &model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue)})
            for (const auto &entry : queue->log())
                sent += zkt::sim::DescGet16(entry.written, 2) == opcode;
        return sent;
    }
    // The words the NVM reads since the logs were emptied asked for, in order
    // (all on one of the two register sets).
    std::vector<u32> ReadWords()
    {
        std::vector<u32> read;
        for (auto *queue : {&pf_queue(), &model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue)})
            for (const auto &entry : queue->log())
                if (zkt::sim::DescGet16(entry.written, 2) == 0x0701)
                    read.push_back((zkt::sim::DescGet32(entry.written, 20) & 0xFFFFFF) / 2);
        return read;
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
    // An image too short for the address tables cannot take them.
    EXPECT_EQ(ZelWriteEepromImageToBuffer(handle_, image_.data(), 0x100, 0, destination.data(), 16), 0xC86A2056u);

    // The device's addresses cannot be read (the firmware refuses every NVM
    // read): the write ends before its first chunk with that failure and the
    // line, and the device keeps every word.
    const std::vector<u16> kept(words().begin(), words().begin() + kWords);
    image_[0x303] = 0xFACE;
    firmware().SetReturnCode(0x0701, 13, -1);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said = CaptureDebug(0x80000, [&] {
        status = ZelWriteEepromImage(handle_, image_.data(), kWords, 0, nullptr);
    });
    firmware().SetReturnCode(0x0701, 0, 0);
    EXPECT_EQ(status, 0xC86A2029u) << std::hex << status;
    EXPECT_NE(said.find("Error: Failed to preserve PCIe Serial MAC Address.\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Can not update image to write"), std::string::npos) << said;
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), words().begin())) << "nothing written";
}

// The firmware write takes its chunk buffer before anything else: without
// it the call ends at once with 0xC86A0002, the caller's image as it was
// (no addresses or pointer words carried in) and no command sent, the
// checksum update neither.
TEST_F(ShadowRamImageTest, ThroughTheFirmwareWithoutAChunkBufferTouchesNothing)
{
    Open(kNvmOpen);
    image_[9] = 0x8077;
    image_[kLan + 1] = 0x0BAD;
    const std::vector<u16> given = image_;
    ClearCommandLogs();
    {
        zkt::sim::HeapShortage shortage(4096);
        EXPECT_EQ(ZelWriteEepromImage(handle_, image_.data(), kWords, 0, nullptr), 0xC86A0002u);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_TRUE(image_ == given) << "the caller's image untouched";
    EXPECT_TRUE(pf_queue().log().empty() && model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue).log().empty())
        << "no command sent";
    ASSERT_EQ(ZelWriteEepromImage(handle_, image_.data(), kWords, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(image_[kLan + 1], 0xA100) << "carried once the buffer is there";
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

// A write the OS driver refuses (not busy, not a read-only word) ends the
// image write there: the driver's transaction is stopped with a last request
// (one byte at offset 0 of module 0), nothing after it is written, and the
// checksum is left as it was.
TEST_F(ShadowRamImageTest, ThroughTheOsDriverARefusedWriteStopsTheTransaction)
{
    Open(kNvmOpen | 0x2000);
    image_[0x10] ^= 0x5555;
    image_[0x20] ^= 0x5555;
    image_[0x30] ^= 0x5555;
    const std::vector<u16> before = words();
    driver_nvm().log.clear();
    driver_nvm().refused_writes[0x40] = EIO; // the second word's request
    EXPECT_NE(ZelWriteSharedEepromImage(handle_, image_.data(), kWords, 0, 0, current_.data()), ZEL_SUCCESS);
    std::vector<zkt::sim::SimNvmRequest> writes;
    for (const zkt::sim::SimNvmRequest &request : driver_nvm().log)
        if (request.command == ZEL_ETHTOOL_SET_EEPROM && ZEL_NVM_TRANSACTION(request.magic) != ZEL_NVM_COMMAND)
            writes.push_back(request);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(ZEL_NVM_TRANSACTION(writes[0].magic), ZEL_NVM_FIRST);
    EXPECT_EQ(writes[0].offset, 0x20u);
    EXPECT_EQ(writes[1].offset, 0x40u) << "the refused word";
    EXPECT_EQ(writes[1].error, EIO);
    EXPECT_EQ(ZEL_NVM_TRANSACTION(writes[2].magic), ZEL_NVM_LAST) << "the stop";
    EXPECT_EQ(ZEL_NVM_MODULE(writes[2].magic), 0u);
    EXPECT_EQ(writes[2].offset, 0u);
    EXPECT_EQ(writes[2].length, 1u);
    EXPECT_EQ(driver_nvm().log.back().magic, writes[2].magic) << "nothing after the stop";
    EXPECT_EQ(words()[0x10], image_[0x10]);
    EXPECT_EQ(words()[0x20], current_[0x20]);
    EXPECT_EQ(words()[0x30], current_[0x30]) << "nothing after the refused word";
    EXPECT_EQ(words()[BrenmoorNvm::kChecksumWord], before[BrenmoorNvm::kChecksumWord]) << "no checksum update";
}

// Through the OS driver, every failure is the caller's answer: those before
// the first write (the firmware version unreadable, an image too short for
// the addresses, the device's own words unreadable without a current image)
// leave the device untouched; the driver not becoming ready after a write
// ends the write there with the driver's transaction stopped (left open, the
// driver's transfer stayed open and the process's next write went out as its
// continuation); a refused first write opened none and sends nothing more
// (the stop would go out as a single write of a zero byte at the shadow
// RAM's start); a refused checksum update is said and returned, and stops
// the transaction the image's words opened (left open, the next single word
// write was refused as a request inside it).
TEST_F(ShadowRamImageTest, ThroughTheOsDriverEachFailureIsTheAnswer)
{
    enum Fault { kVersion, kShortImage, kDeviceWords, kFirstWrite, kReadiness, kChecksum };
    struct Case {
        const char *name;
        Fault fault;
        bool written; // the differing word reached the device
        const char *said;
    };
    const Case cases[] = {
        {"firmware version unreadable", kVersion, false, "Can't read flash module.\n"},
        {"image too short for the addresses", kShortImage, false, "Can not update image to write"},
        {"device words unreadable", kDeviceWords, false, nullptr},
        {"first write refused", kFirstWrite, false, "Error: Can not write Shadow RAM, offset: 1536.\n"},
        {"checksum refused", kChecksum, true, "Error: Can not update Shadow RAM checksum in flash.\n"},
        {"driver not ready after a write", kReadiness, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(kNvmOpen | 0x2000);
        image_[0x300] ^= 0x5555;
        // Where the requests of a write that succeeds stand: the device's
        // words read whole, the first data write (its readiness poll next).
        std::vector<u16> scratch = image_;
        driver_nvm().log.clear();
        ASSERT_EQ(ZelWriteSharedEepromImage(handle_, scratch.data(), kWords, 0, 0, nullptr), ZEL_SUCCESS);
        u32 device_read = 0, first_write = 0;
        for (u32 i = 0; i < driver_nvm().log.size(); i++) {
            const zkt::sim::SimNvmRequest &request = driver_nvm().log[i];
            if (!device_read && request.command == ZEL_ETHTOOL_GET_EEPROM && request.length > 4)
                device_read = i;
            if (!first_write && request.command == ZEL_ETHTOOL_SET_EEPROM &&
                ZEL_NVM_TRANSACTION(request.magic) == ZEL_NVM_FIRST)
                first_write = i;
        }
        ASSERT_GT(device_read, 0u);
        ASSERT_GT(first_write, device_read);
        words()[0x300] = current_[0x300];
        zkt::sim::BrenmoorNvm::FixChecksum(words(), kWords);
        const u16 checksum = words()[zkt::sim::BrenmoorNvm::kChecksumWord];

        u32 count = kWords;
        switch (c.fault) {
        case kVersion:
            firmware().SetReturnCode(0x0701, 13);
            break;
        case kShortImage:
            count = 0x100;
            break;
        case kDeviceWords:
            driver_nvm().errors = {EIO};
            driver_nvm().errors_spared = device_read;
            break;
        case kFirstWrite:
            driver_nvm().errors = {EIO};
            driver_nvm().errors_spared = first_write;
            break;
        case kReadiness:
            driver_nvm().errors = {EIO};
            driver_nvm().errors_spared = first_write + 1;
            break;
        case kChecksum:
            driver_nvm().refused_writes[2 * zkt::sim::BrenmoorNvm::kChecksumWord] = EIO;
            break;
        }
        driver_nvm().log.clear();
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x80000, [&] {
            status = ZelWriteSharedEepromImage(handle_, image_.data(), count, 0, 0, nullptr);
        });
        firmware().SetReturnCode(0x0701, 0, 0);
        driver_nvm().errors.clear();
        EXPECT_NE(status, ZEL_SUCCESS);
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        EXPECT_EQ(words()[0x300], c.written ? image_[0x300] : current_[0x300]);
        if (c.fault != kChecksum) {
            EXPECT_EQ(words()[zkt::sim::BrenmoorNvm::kChecksumWord], checksum) << "no checksum update";
        }
        if (c.fault == kReadiness || c.fault == kChecksum) {
            const zkt::sim::SimNvmRequest &stop = driver_nvm().log.back();
            EXPECT_EQ(ZEL_NVM_TRANSACTION(stop.magic), ZEL_NVM_LAST) << "the transaction stopped";
            EXPECT_EQ(stop.length, 1u);
        }
        if (c.fault == kFirstWrite) {
            EXPECT_EQ(driver_nvm().log.back().error, EIO) << "nothing after the refused write";
            EXPECT_EQ(words()[0], current_[0]);
        }
        // Nothing is left open: a single word write goes through.
        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, current_[0x20]), ZEL_SUCCESS);
        // Nothing is left behind: the same write then goes through.
        EXPECT_EQ(ZelWriteSharedEepromImage(handle_, image_.data(), kWords, 0, 0, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(words()[0x300], image_[0x300]);
    }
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
    // The public call reaches it through the second table's slot.
    ASSERT_EQ(_ZelPreserveFeatureConfig(handle_, image.data(), 2048), ZEL_SUCCESS);
    EXPECT_EQ(image[0x702], 0x0001) << "the device's value";
    EXPECT_EQ(image[0x704], 0x0200) << "an ID the device lacks keeps the image's";
    words()[0x49] = 0xFFFF;
    EXPECT_EQ(_ZelPreserveFeatureConfig(handle_, image.data(), 2048), 0xC86A0005u);
}

// The PF allocation preservation refuses what it cannot carry out whole, so
// that the structured update stops before the shadow RAM is written: an
// image too short for word 72, an OEM word or a record pointer past the
// image, a device word that cannot be read, and the device's record itself
// failing to read (the image keeps its own record; the failure is the
// answer, not a success over allocations the device never had). On a blank
// flash there is nothing to preserve from.
TEST_F(ShadowRamImageTest, PfAllocationRefusedWhenItCannotBeCarriedWhole)
{
    Build("", kSecondGeneration);
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    auto record = [](std::vector<u16> &w, u16 fill) {
        w[72] = 0x560;
        w[0x565] = 0x20;
        w[0x585] = 3;
        for (u16 i = 0; i < 3; i++)
            w[0x586 + i] = (u16)(fill + i);
    };
    record(words(), 0x7000);
    // The NVM reads of one preservation that succeeds: the last is the record's.
    std::vector<u16> image(words().begin(), words().begin() + 2048);
    record(image, 0x1000);
    ClearCommandLogs();
    ASSERT_EQ(_ZelUlvoPreserveMfpConfig(handle_, image.data(), 2048), ZEL_SUCCESS);
    ASSERT_EQ(image[0x586], 0x7000);
    const u32 all_reads = Sent(0x0701);
    ASSERT_GE(all_reads, 2u);

    struct Case {
        const char *name;
        u32 count;
        u16 word72;
        int failed_read; // which NVM read fails (-1: none)
        STATUS_CODE status;
    };
    const Case cases[] = {
        {"image ends before word 72", 72, 0x560, -1, 0xC86A200Bu},
        {"OEM word past the image", 2048, 2044, -1, 0xC86A200Bu},
        {"record pointer past the image", 2048, 2043, -1, 0xC86A200Bu},
        {"device word 72 unreadable", 2048, 0x560, 0, 0xC86A2029u},
        {"device record unreadable", 2048, 0x560, (int)all_reads - 1, 0xC86A2029u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u16> mine(words().begin(), words().begin() + 2048);
        record(mine, 0x1000);
        mine[72] = c.word72;
        if (c.failed_read >= 0)
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, (u32)c.failed_read);
        EXPECT_EQ(_ZelUlvoPreserveMfpConfig(handle_, mine.data(), c.count), c.status);
        firmware().SetReturnCode(0x0701, 0, 0);
        EXPECT_EQ(mine[0x586], 0x1000) << "the image's own record";
        EXPECT_EQ(mine[0x588], 0x1002);
    }

    Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes", kFirstGeneration);
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said =
        DebugOutput(0x80000, [&] { status = _ZelUlvoPreserveMfpConfig(handle_, image.data(), 2048); });
    EXPECT_EQ(status, ZEL_FEATURE_NOT_ENABLED);
    EXPECT_NE(said.find("Error: MFP configuration preservation not supported in Flash Blank mode.\n"),
              std::string::npos)
        << said;
}

// Every answer of the feature-configuration preservation that the
// structured update acts on (0xC86A0005 lets it go on, any other failure
// stops it before the shadow RAM is written): the device's area unreadable
// at its pointer or its entries, an empty area on the device (nothing to
// do), an image without an area, and an image whose entries run past its
// end. The image keeps its entries on every refusal.
TEST_F(ShadowRamImageTest, FeatureConfigurationAnswersTheUpdateActsOn)
{
    auto area = [](std::vector<u16> &w, u16 at, u16 length, u16 value) {
        w[0x49] = at;
        w[at] = length;
        w[at + 1] = 0x0010;
        w[at + 2] = value;
    };
    struct Case {
        const char *name;
        u16 device_length;     // 0: an empty area
        u16 image_at;          // where the image's area lies (0xFFFF: none)
        bool fail_first_read;  // the device's pointer word
        bool fail_last_read;   // the device's entries
        STATUS_CODE status;
        const char *said;
    };
    const Case cases[] = {
        {"device pointer unreadable", 4, 0x700, true, false, 0xC86A2029u,
         "Error: Read of Feature Configuration on device fail.\n"},
        {"device entries unreadable", 4, 0x700, false, true, 0xC86A2029u,
         "Error: Cannot read ANVM Feature Configuration from device.\n"},
        {"empty area on the device", 0, 0x700, false, false, ZEL_SUCCESS,
         "Warning: Empty list of Feature Configuration on device.\n"},
        {"no area in the image", 4, 0xFFFF, false, false, ZEL_FEATURE_NOT_ENABLED,
         "No preservation of Feature Configuration in image.\n"},
        {"image entries past its end", 4, 2046, false, false, 0xC86A2010u,
         "Error: Cannot read ANVM Feature Configuration from image.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Build("", kSecondGeneration);
        area(words(), 0x0600, c.device_length, 0x0001);
        ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
        std::vector<u16> image(words().begin(), words().begin() + 2048);
        if (c.image_at == 0xFFFF) {
            image[0x49] = 0xFFFF;
        } else {
            image[0x49] = c.image_at;
            image[c.image_at] = 4;
            image[c.image_at + 1] = 0x0010;
            if (c.image_at + 2u < image.size())
                image[c.image_at + 2] = 0x0100;
        }
        const std::vector<u16> before = image;
        // The NVM reads of one preservation that succeeds; the last is the entries'.
        ClearCommandLogs();
        {
            std::vector<u16> scratch = image;
            area(scratch, 0x700, 4, 0x0100);
            _ZelUlvoPreserveFeatureConfig(handle_, scratch.data(), 2048);
        }
        const u32 reads = Sent(0x0701);
        if (c.fail_first_read)
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, 0);
        if (c.fail_last_read)
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, reads - 1);
        STATUS_CODE status = 0;
        const std::string said =
            DebugOutput(0x80000, [&] { status = _ZelUlvoPreserveFeatureConfig(handle_, image.data(), 2048); });
        firmware().SetReturnCode(0x0701, 0, 0);
        EXPECT_EQ(status, c.status) << std::hex << status;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(image, before) << "the image's entries untouched";
    }
}

// A flat image's PFA at word 0x700: the immediate fields of the port and
// serial addresses and of PXE and QBN, the PF, manageability and SAN tables
// and the feature configuration.
struct PfaImage {
    static constexpr u32 kAt = 0x700;
    std::vector<u16> words = std::vector<u16>(2048, 0xFFFF);
    u32 immediate = 0, pf = 0, manage = 0, san = 0, features = 0;
    u16 &Field(u16 id)
    {
        for (u32 j = immediate + 1; j < immediate + 1 + words[immediate]; j += 2)
            if (words[j] == id)
                return words[j + 1];
        return words[0];
    }
    PfaImage()
    {
        words[64] = kAt;
        u32 at = kAt + 1;
        auto submodule = [&](u16 type, u16 length) {
            words[at] = type;
            words[at + 1] = length;
            const u32 data = at + 2;
            std::fill(words.begin() + data, words.begin() + data + length, 0);
            at += length + 2u;
            return data;
        };
        std::vector<u16> ids;
        for (u16 i = 0; i < 4; i++)
            for (u16 k = 0; k < 3; k++)
                ids.push_back((u16)(((i * 10 + 2 - k) << 8) | 0x3C));
        for (u16 k = 0; k < 3; k++)
            ids.push_back((u16)(((2 - k) << 8) | 0x46));
        ids.push_back(0x4846);
        ids.push_back(0x5246);
        ids.push_back(0x2C00);
        immediate = submodule(ULVO_PFA_IMMEDIATE_FIELDS, (u16)(1 + 2 * ids.size()));
        words[immediate] = (u16)(2 * ids.size());
        for (size_t j = 0; j < ids.size(); j++)
            words[immediate + 1 + 2 * j] = ids[j];
        pf = submodule(ULVO_PFA_PF_MACS, 64);
        manage = submodule(ULVO_PFA_MANAGEABILITY_MACS, 48);
        san = submodule(ULVO_PFA_SAN_MACS, 48);
        features = submodule(ULVO_PFA_FEATURE_CONFIG, 8);
        words[features] = 0x0010; // two entries matched, two slots left
        words[features + 2] = 0x0030;
        words[at] = 0xFFFF;
        words[kAt] = (u16)(at + 1 - kAt);
    }
};

TEST_F(ShadowRamImageTest, PfaFilledFromTheDeviceForTheTransitionToFlat)
{
    ASSERT_NO_FATAL_FAILURE(OpenPfaDevice());

    PfaImage image;
    ASSERT_EQ(_ZelUlvoPreserveFieldsInTransitionToFlat(handle_, 0, image.words.data(), 2048), ZEL_SUCCESS);
    EXPECT_EQ(image.Field((u16)((22 << 8) | 0x3C)), 0x2A2A) << "port 2, word 0";
    EXPECT_EQ(image.Field((u16)((21 << 8) | 0x3C)), 0x2B2B) << "port 2, word 1";
    EXPECT_EQ(image.Field((u16)((20 << 8) | 0x3C)), 0x2C2C) << "port 2, word 2";
    EXPECT_EQ(image.Field((u16)((2 << 8) | 0x46)), 0x5E00) << "serial, word 0";
    EXPECT_EQ(image.words[image.pf], 0x4000);
    EXPECT_EQ(image.words[image.pf + 63], 0x4000 + 63);
    EXPECT_EQ(image.words[image.manage], words()[kManage]);
    EXPECT_EQ(image.words[image.san + 47], words()[kSan + 47]);
    EXPECT_EQ(image.words[image.features + 1], 0x0099) << "the device's entry for ID 0x0010";
    EXPECT_EQ(image.words[image.features + 3], 0x0000) << "ID 0x0030 is not on the device";
    // The PFA lands on the device at word 0x6800 with the checksum renewed.
    const u32 length = image.words[PfaImage::kAt];
    EXPECT_TRUE(std::equal(words().begin() + 0x6800, words().begin() + 0x6800 + length,
                           image.words.begin() + PfaImage::kAt));
    EXPECT_EQ(words()[BrenmoorNvm::kChecksumWord], BrenmoorNvm::Checksum(words(), 32768));

    // PXE version and QBN capabilities only with flag 0x40, from the current image when given.
    ASSERT_EQ(_ZelUlvoKeepConfigInTransitionToFlat(handle_, image.words.data(), 2048, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(image.Field(0x4846), 0u);
    ASSERT_EQ(_ZelUlvoKeepConfigInTransitionToFlat(handle_, image.words.data(), 2048, nullptr, 0x40), ZEL_SUCCESS);
    EXPECT_EQ(image.Field(0x4846), 0x0123);
    EXPECT_EQ(image.Field(0x5246), 0x0456);
    std::vector<u16> current(2048, 0);
    current[50] = 0x0777;
    ASSERT_EQ(_ZelUlvoKeepConfigInTransitionToFlat(handle_, image.words.data(), 2048, current.data(), 0x40),
              ZEL_SUCCESS);
    EXPECT_EQ(image.Field(0x4846), 0x0777);

    // The PF allocation word into its immediate field.
    ASSERT_EQ(_ZelUlvoCopyMfpConfigFromDeviceToPfaBuffer(handle_, image.words.data() + PfaImage::kAt,
                                                         image.words[PfaImage::kAt]),
              ZEL_SUCCESS);
    EXPECT_EQ(image.Field(0x2C00), 0x0C0C);

    // Refusals: a first submodule of length 0, a field the PFA lacks, a MAC type without a place.
    PfaImage broken;
    broken.words[PfaImage::kAt + 2] = 0;
    u16 *sub = nullptr;
    u32 sub_length = 0;
    EXPECT_EQ(_ZelUlvoFindPfaSubmoduleInBuffer(handle_, ULVO_PFA_SAN_MACS, broken.words.data() + PfaImage::kAt,
                                               broken.words[PfaImage::kAt], &sub, &sub_length),
              0xC86A200Bu);
    EXPECT_EQ(_ZelUlvoPreserveFieldsInTransitionToFlat(handle_, 0x08, broken.words.data(), 2048), 1u);
    EXPECT_EQ(_ZelUlvoWritePfaImmediateFieldValueInImage(handle_, image.words.data() + PfaImage::kAt,
                                                         image.words[PfaImage::kAt], 0x7777, 1),
              1u);
    EXPECT_EQ(_ZelUlvoCopyMacAddresFromDeviceToPfaBuffer(handle_, 0, 0, image.words.data() + PfaImage::kAt,
                                                         image.words[PfaImage::kAt]),
              1u);
    // The transition back to structured carries the addresses unless told not to.
    std::vector<u16> structured(words().begin(), words().begin() + 2048);
    structured[kLan + 1] = 0x0BAD;
    ASSERT_EQ(_ZelUlvoPreserveFieldsInTransitionToStructured(handle_, ULVO_UPDATE_NO_MAC, structured.data(),
                                                             2048),
              ZEL_SUCCESS);
    EXPECT_EQ(structured[kLan + 1], 0x0BAD);
    ASSERT_EQ(_ZelUlvoPreserveFieldsInTransitionToStructured(handle_, 0, structured.data(), 2048), ZEL_SUCCESS);
    EXPECT_EQ(structured[kLan + 1], 0x4001);
}

// The immediate fields of a PFA are walked pair by pair; an ID of 0xFFFF
// ends the filled part, so a field after it is not found (and not written)
// though its ID stands there, while a field before it is.
TEST_F(ShadowRamImageTest, PfaImmediateFieldsEndAtAnUnfilledPair)
{
    Open(kNvmOpen);
    PfaImage image;
    u16 *pfa = image.words.data() + PfaImage::kAt;
    const u32 length = image.words[PfaImage::kAt];
    const u32 pairs = image.words[image.immediate] / 2;
    const u32 unfilled = image.immediate + 1 + 2 * (pairs - 3); // the pair of 0x4846
    ASSERT_EQ(image.words[unfilled], 0x4846);
    image.words[unfilled] = 0xFFFF;
    EXPECT_EQ(_ZelUlvoWritePfaImmediateFieldValueInImage(handle_, pfa, length, 0x5246, 0x1234), 1u);
    EXPECT_EQ(image.words[unfilled + 3], 0u) << "the field after the unfilled pair is left alone";
    EXPECT_EQ(_ZelUlvoWritePfaImmediateFieldValueInImage(handle_, pfa, length, 0x023C, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(image.words[image.immediate + 2], 0x1234) << "the first pair, before it";
    // With the pair filled again the later field is found.
    image.words[unfilled] = 0x4846;
    EXPECT_EQ(_ZelUlvoWritePfaImmediateFieldValueInImage(handle_, pfa, length, 0x5246, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(image.Field(0x5246), 0x1234);
}

// Every refusal of the PFA's preservation in the transition to flat (the
// device's own fields carried into the flat image's PFA, then the PFA
// written to the device): the image's PFA out of it, the device's addresses unreadable,
// a field, a table or a section the image's PFA lacks or sizes otherwise,
// a device table's place or length or its feature configuration unreadable,
// the PFA's pointer word unreadable, the PFA's write refused. Each is said
// and returned, and the device's PFA area stays as it was; a checksum that
// cannot be committed after the PFA is written is the answer too.
TEST_F(ShadowRamImageTest, PfaForTheTransitionToFlatRefusedAtEachStep)
{
    enum Fault { kNone, kFirstRead, kEveryUpdate, kLastUpdate, kPfOffsetRead, kPfLengthRead, kFeatureRead };
    struct Case {
        const char *name;
        u32 flags;
        std::function<void(PfaImage &, std::vector<u16> &device)> change;
        Fault fault;
        STATUS_CODE status; // 0: any failure
        std::vector<const char *> said;
        bool pfa_written;
    };
    const Case cases[] = {
        {"PFA past the image", 0, [](PfaImage &i, std::vector<u16> &) { i.words[64] = 3000; }, kNone, 0xC86A200Bu,
         {}, false},
        {"serial address unreadable", 0, nullptr, kFirstRead, 1,
         {"Can't read selected MAC address.\n", "Can't preserve Serial MAC address.\n"}, false},
        {"a port's field missing", 0,
         [](PfaImage &i, std::vector<u16> &) { i.words[i.immediate + 1 + 2 * 3] = 0x7777; }, // port 1, word 0
         kNone, 1,
         {"Can't find apropriate Immediate Field for MAC address.\n", "Can't preserve Port MAC addresses.\n"}, false},
        {"PF table of another length", 0, [](PfaImage &, std::vector<u16> &d) { d[kLan - 1] = 63; }, kNone,
         0xC86A200Bu, {"Can't preserve PF MAC addresses.\n"}, false},
        {"PF table's place unreadable", 0, nullptr, kPfOffsetRead, 0xC86A2029u,
         {"Can't get MAC address table ofset from device.\n", "Can't preserve PF MAC addresses.\n"}, false},
        {"PF table's length unreadable", 0, nullptr, kPfLengthRead, 0xC86A2029u,
         {"Can't preserve PF MAC addresses.\n"}, false},
        {"no manageability section", 0, [](PfaImage &i, std::vector<u16> &) { i.words[i.manage - 2] = 0x33; }, kNone,
         1, {"There is no such section in PFA.\n", "Can't preserve Manageability MAC addresses.\n"}, false},
        {"device's feature area out of its shadow RAM", 0,
         [](PfaImage &, std::vector<u16> &d) { d[0x49] = 0x8010; }, kNone, 1,
         {"No preservation of Feature Configuration on device.\n", "Can't preserve Feature Configuration.\n"}, false},
        {"device's feature entries unreadable", 0, nullptr, kFeatureRead, 0xC86A2029u,
         {"Can' read feature configuration from device.\n", "Can't preserve Feature Configuration.\n"}, false},
        {"no feature section", 0, [](PfaImage &i, std::vector<u16> &) { i.words[i.features - 2] = 0x33; }, kNone, 1,
         {"Can't find Feature Config in PFA from image.\n", "Can't preserve Feature Configuration.\n"}, false},
        {"PFA pointer word unreadable", 0x0A, nullptr, kFirstRead, 0xC86A2029u,
         {"Can't read PFA offset from device.\n"}, false},
        {"PFA write refused", 0x0A, nullptr, kEveryUpdate, 0, {"Can't write PFA to Shadow RAM.\n"}, false},
        {"checksum not committed", 0x0A, nullptr, kLastUpdate, 0,
         {"Can't commit Shadowe RAM with PFA to flash.\n"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenPfaDevice());
        PfaImage image;
        const u32 length = image.words[PfaImage::kAt];
        // The updates of a preservation that succeeds.
        ClearCommandLogs();
        {
            PfaImage scratch;
            ASSERT_EQ(_ZelUlvoPreserveFieldsInTransitionToFlat(handle_, c.flags, scratch.words.data(), 2048),
                      ZEL_SUCCESS);
        }
        const u32 updates = Sent(0x0703);
        ASSERT_GE(updates, 2u);
        // The PF table's place (word 0x560 + 24 gives it) and its length word just before it.
        const std::vector<u32> read = ReadWords();
        const u32 pf_offset_read = (u32)(std::find(read.begin(), read.end(), 0x560u + 24) - read.begin());
        const u32 pf_length_read = (u32)(std::find(read.begin(), read.end(), kLan - 1) - read.begin());
        const u32 feature_read = (u32)(std::find(read.begin(), read.end(), 0x0F01u) - read.begin());
        if (c.fault == kFeatureRead) {
            ASSERT_LT(feature_read, read.size());
        }
        if (c.fault == kPfOffsetRead || c.fault == kPfLengthRead) {
            ASSERT_LT(pf_offset_read, pf_length_read);
            ASSERT_LT(pf_length_read, read.size());
        }
        std::fill(words().begin() + 0x6800, words().begin() + 0x6800 + length, 0xFFFF);
        BrenmoorNvm::FixChecksum(words(), 32768);
        const std::vector<u16> before = words();
        if (c.change)
            c.change(image, words());
        switch (c.fault) {
        case kNone:
            break;
        case kFirstRead:
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, 0);
            break;
        case kEveryUpdate:
            firmware().SetReturnCode(0x0703, 13, zkt::sim::BrenmoorFirmware::kAlwaysAnswer);
            break;
        case kLastUpdate:
            firmware().faults->AnswerCommand("admin", 0x0703, 13, 1, updates - 1);
            break;
        case kPfOffsetRead:
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, pf_offset_read);
            break;
        case kPfLengthRead:
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, pf_length_read);
            break;
        case kFeatureRead:
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, feature_read);
            break;
        }
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x80000, [&] {
            status = _ZelUlvoPreserveFieldsInTransitionToFlat(handle_, c.flags, image.words.data(), 2048);
        });
        firmware().SetReturnCode(0x0701, 0, 0);
        firmware().SetReturnCode(0x0703, 0, 0);
        if (c.status) {
            EXPECT_EQ(status, c.status) << std::hex << status;
        } else {
            EXPECT_NE(status, ZEL_SUCCESS);
        }
        for (const char *line : c.said)
            EXPECT_NE(said.find(line), std::string::npos) << line << said;
        const bool written = std::equal(words().begin() + 0x6800, words().begin() + 0x6800 + length,
                                        image.words.begin() + PfaImage::kAt);
        EXPECT_EQ(written, c.pfa_written);
        if (!c.pfa_written) {
            EXPECT_TRUE(std::equal(before.begin() + 0x6800, before.begin() + 0x6800 + length,
                                   words().begin() + 0x6800))
                << "the device's PFA area untouched";
        }
    }
}

// The PXE version and QBN capabilities go into the flat image's PFA only
// whole: a PFA out of the image, a device word that cannot be read, a PFA
// without immediate fields or without the QBN field each stop the keeping
// of the configuration with their answer (the PXE field, found first, is
// written before the QBN field is missed).
TEST_F(ShadowRamImageTest, PxeAndQbnFieldsRefusals)
{
    ASSERT_NO_FATAL_FAILURE(OpenPfaDevice());
    struct Case {
        const char *name;
        std::function<void(PfaImage &)> change;
        int failed_read; // -1: none
        STATUS_CODE status;
        const char *said;
        u16 pxe; // the PXE field afterwards
    };
    const Case cases[] = {
        {"PFA past the image", [](PfaImage &i) { i.words[64] = 2048; }, -1, 0xC86A200Bu, nullptr, 0},
        {"PXE version unreadable", nullptr, 0, 0xC86A2029u, "Can't read PXE version from device.\n", 0},
        {"QBN capabilities unreadable", nullptr, 1, 0xC86A2029u, "Can't read QBN capabilities from device.\n",
         0x0123},
        {"no immediate fields", [](PfaImage &i) { i.words[i.immediate - 2] = 0x33; }, -1, 1,
         "Can't find Immediate field in specified PFA module.\n", 0},
        {"no QBN field", [](PfaImage &i) { i.words[i.immediate + 1 + 2 * 16] = 0x7777; }, -1, 1,
         "Can't find apropriate Immediate Field for MAC address.\n", 0x0123},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PfaImage image;
        ASSERT_EQ(image.words[image.immediate + 1 + 2 * 16], 0x5246);
        if (c.change)
            c.change(image);
        if (c.failed_read >= 0)
            firmware().faults->AnswerCommand("admin", 0x0701, 13, 1, (u32)c.failed_read);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x80000, [&] {
            status = _ZelUlvoKeepConfigInTransitionToFlat(handle_, image.words.data(), 2048, nullptr, 0x40);
        });
        firmware().SetReturnCode(0x0701, 0, 0);
        EXPECT_EQ(status, c.status) << std::hex << status;
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        EXPECT_EQ(image.Field(0x4846), c.pxe);
    }
    // The way back to structured: an image too short for the addresses is
    // refused with the line.
    std::vector<u16> structured(words().begin(), words().begin() + 0x100);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said = DebugOutput(0x80000, [&] {
        status = _ZelUlvoPreserveFieldsInTransitionToStructured(handle_, 0, structured.data(), 0x100);
    });
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_NE(said.find("Can not update image to write"), std::string::npos) << said;
}

TEST_F(ShadowRamImageTest, KeepConfigOfAFlatToFlatUpdateTouchesNothing)
{
    Build("flash-size 4M\nnvm-image " + WriteRandomImage(73), kSecondGeneration);
    words()[0] = 0x1040; // flat
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    firmware().SetReturnCode(0x0706, 3, zkt::sim::BrenmoorFirmware::kAlwaysAnswer); // no transition firmware
    std::vector<u16> image(0x8000, 0);
    image[0] = 0x1040;
    const std::vector<u16> before(words().begin(), words().begin() + 0x8000);
    model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue).ClearLog();
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), (u32)image.size(), 1, nullptr, 0xFFFFFFFF, nullptr, 0),
              ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), words().begin()));
    for (const auto &entry : model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue).log())
        EXPECT_NE(zkt::sim::DescGet16(entry.written, 2), 0x0703) << "no NVM update";
}

TEST_F(ShadowRamImageTest, KeepConfigCarriesTheProtectedBlocksIntoTheWrittenImage)
{
    // The first generation's generated shadow RAM: a boot section at 0x120,
    // a module of three words at 0x600, the fixed word 0x33 and settings at
    // 0x610, all protected.
    Build("flash-size 4M", kFirstGeneration);
    MacLayout(words(), 0x2011, 0x2001);
    BrenmoorNvm::FixChecksum(words(), 2048);
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    std::vector<u16> image(words().begin(), words().begin() + 2048);
    image[0x601] = 0xAAAA;
    image[0x33] = 0x0009;
    image[0x611] = 0x5555;
    image[0x700] = 0xBEEF;
    const u16 kept601 = words()[0x601], kept611 = words()[0x611];
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 2048, 1, nullptr, 0xFFFFFFFF, nullptr, 0),
              ZEL_SUCCESS);
    EXPECT_EQ(words()[0x601], kept601);
    EXPECT_EQ(words()[0x33], 0x0001);
    EXPECT_EQ(words()[0x611], kept611);
    EXPECT_EQ(words()[0x700], 0xBEEF) << "outside the blocks the image wins";
    EXPECT_EQ(image[0x601], kept601) << "the image holds the device's blocks too";
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    // A block of another size in the image cannot be merged; nothing is written.
    image[0x600] = 5;
    image[0x702] = 0xD00D;
    EXPECT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 2048, 1, nullptr, 0xFFFFFFFF, nullptr, 0),
              0xC86A2037u);
    EXPECT_NE(words()[0x702], 0xD00D);
    EXPECT_EQ(firmware().nvm_owner(), -1) << "ownership given back";
}

} // namespace
} // namespace zkt::test
