// The flash behind the external copper PHY, reached over MDIO through the
// PHY's NVR interface on the simulated flash port: detection by JEDEC bytes,
// an image written and read back, page padding, byte and word access, the
// firmware version, and the PHY that is missing, never finishes a command
// or whose flash stays busy.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "flash_nvm_support.h"

namespace zkt::test {
namespace {

constexpr u32 kPhyAddress = 3;
const std::string kPort = "  setting jedec 0xef4010\n  setting size 64K\n";

std::string WithPhy(const std::string &more = "")
{
    return kPort + "  setting ext-phy " + std::to_string(kPhyAddress) + "\n" + more;
}

class PhyFlashHost {
public:
    explicit PhyFlashHost(const std::string &settings) : host_(settings)
    {
        if (host_.handle())
            InstallPhyFlashSlots(host_.handle(), kPhyAddress);
    }
    ADAPTER_HANDLE h() { return host_.handle(); }
    zkt::sim::ExternalPhyFlash &phy() { return host_.port().ext_phy(); }
    zkt::sim::FlashStore &store() { return phy().store(); }
    FlashHost &host() { return host_; }
    u32 ProgramCommands()
    {
        u32 count = 0;
        for (u16 command : phy().commands())
            count += (command & 0xFF) == 0x02 ? 1 : 0;
        return count;
    }

private:
    FlashHost host_;
};

TEST(PhyFlash, ImageWrittenReadsBackAndTheVersionIsReported)
{
    PhyFlashHost host(WithPhy("  setting ext-phy-register 30:0x0020:0x0305\n"));
    ASSERT_NE(host.h(), nullptr);
    Fill(host.store(), std::vector<u8>(0x800, 0x00)); // old content, erased by the write

    PHY_FLASH_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyFlashInfo(host.h(), &info), ZEL_SUCCESS);
    EXPECT_EQ(info.ManufacturerCode, 0xEFu);
    EXPECT_EQ(info.DeviceCode, 0x4015u);
    EXPECT_EQ(info.Size, 0x200000u);
    EXPECT_EQ(info.Detected, 1);

    const std::vector<u8> image = Pattern(1000, 21);
    ProgressLog progress;
    ASSERT_EQ(ZelWritePhyFlashImage(host.h(), image.data(), (u32)image.size(), 1, ProgressLog::Record), ZEL_SUCCESS);
    EXPECT_EQ(StoreBytes(host.store(), 0, 1000), image);
    EXPECT_EQ(StoreBytes(host.store(), 1000, 0x800 - 1000), std::vector<u8>(0x800 - 1000, 0xFF));
    EXPECT_TRUE(ProgressLog::Rising());
    EXPECT_EQ(ProgressLog::values().back(), 100u);
    EXPECT_EQ(host.ProgramCommands(), 4u * 64);

    std::vector<u8> read(1000);
    ASSERT_EQ(_ZelNeridaReadPhyFlashImage(host.h(), read.data(), (u32)read.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(read, image);
    u16 word = 0;
    u32 dword = 0;
    ASSERT_EQ(ZelReadPhyFlash16(host.h(), 0, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, (u16)(image[0] << 8 | image[1])); // big-endian
    ASSERT_EQ(ZelReadPhyFlash32(host.h(), 4, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, (u32)image[4] << 24 | (u32)image[5] << 16 | (u32)image[6] << 8 | image[7]);

    u16 version = 0;
    ASSERT_EQ(ZelGetPhyFirmwareVersion(host.h(), &version), ZEL_SUCCESS);
    EXPECT_EQ(version, 0x0305);
    // Every routine gave its ownership back.
    EXPECT_EQ(_ZelHandleToStructurePtr(host.h())->PhyFlash.OwnershipHeld, 0);
    EXPECT_EQ(host.phy().Register(30, 0xC452), 0);
}

TEST(PhyFlash, ALastShortPageIsPaddedWithErasedBytes)
{
    PhyFlashHost host(WithPhy());
    ASSERT_NE(host.h(), nullptr);
    const std::vector<u8> image = Pattern(300, 22);
    ASSERT_EQ(ZelWritePhyFlashImage(host.h(), image.data(), 300, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(StoreBytes(host.store(), 0, 300), image);
    EXPECT_EQ(StoreBytes(host.store(), 300, 512 - 300), std::vector<u8>(512 - 300, 0xFF));
    EXPECT_EQ(host.ProgramCommands(), 2u * 64);
}

TEST(PhyFlash, ByteAndWordWritesInsideTheFlashOnly)
{
    PhyFlashHost host(WithPhy());
    ASSERT_NE(host.h(), nullptr);
    ASSERT_EQ(ZelWritePhyFlash8(host.h(), 0x10, 0x5A), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyFlash16(host.h(), 0x20, 0xA1B2), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyFlash32(host.h(), 0x30, 0x01020304), ZEL_SUCCESS);
    EXPECT_EQ(host.store().Byte(0x10), 0x5A);
    EXPECT_EQ(StoreBytes(host.store(), 0x20, 2), (std::vector<u8>{0xA1, 0xB2}));
    EXPECT_EQ(StoreBytes(host.store(), 0x30, 4), (std::vector<u8>{0x01, 0x02, 0x03, 0x04}));
    u8 byte = 0;
    ASSERT_EQ(ZelReadPhyFlash8(host.h(), 0x10, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x5A);

    // At the flash's size: refused by the routine itself, nothing programmed.
    const u32 programs = host.ProgramCommands();
    EXPECT_EQ(_ZelNeridaWritePhyFlash8(host.h(), 0x200000, 0x00), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePhyFlash8(host.h(), 0x200000, 0x00), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(host.ProgramCommands(), programs);
    EXPECT_EQ(_ZelHandleToStructurePtr(host.h())->PhyFlash.OwnershipHeld, 0);
}

TEST(PhyFlash, ImageReadStoresNothingBeyondTheBuffer)
{
    PhyFlashHost host(WithPhy());
    ASSERT_NE(host.h(), nullptr);
    const std::vector<u8> content = Pattern(16, 23);
    Fill(host.store(), content);
    auto buffer = std::make_unique<u8[]>(6); // the sanitizer sees any byte past it
    ASSERT_EQ(_ZelNeridaReadPhyFlashImage(host.h(), buffer.get(), 6, nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(buffer.get(), buffer.get() + 6, content.begin()));
    ProgressLog progress;
    EXPECT_EQ(_ZelNeridaReadPhyFlashImage(host.h(), buffer.get(), 0, ProgressLog::Record), ZEL_SUCCESS);
    EXPECT_EQ(ProgressLog::values(), std::vector<u32>{100});
}

TEST(PhyFlash, DetectionByJedecBytes)
{
    struct Case {
        const char *jedec;
        STATUS_CODE status;
        u32 manufacturer;
        u32 device;
        u32 size;
    } cases[] = {
        {"0x1f2400", ZEL_SUCCESS, 0x1F, 0x2400, 0x80000},
        {"0x1f4601", ZEL_SUCCESS, 0x1F, 0x4601, 0x200000},
        {"0xef4015", ZEL_SUCCESS, 0xEF, 0x4015, 0x200000},
        {"0xc22013", ZEL_SUCCESS, 0xC2, 0x2013, 0x80000},
        {"0x2020ff", ZEL_SUCCESS, 0x20, 0x20FF, 0x200000},
        {"0xef4014", ZEL_PHY_FLASH_NOT_FOUND, 0, 0, 0},
        {"0xbf2541", ZEL_PHY_FLASH_NOT_FOUND, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jedec);
        PhyFlashHost host(WithPhy(std::string("  setting ext-phy-jedec ") + c.jedec + "\n"));
        ASSERT_NE(host.h(), nullptr);
        PHY_FLASH_INFORMATION info = {};
        std::string log = host.host().Logged(ZEL_DEBUG_FLASH, [&] {
            EXPECT_EQ(ZelGetPhyFlashInfo(host.h(), &info), c.status);
        });
        EXPECT_EQ(info.ManufacturerCode, c.manufacturer);
        EXPECT_EQ(info.DeviceCode, c.device);
        EXPECT_EQ(info.Size, c.size);
        EXPECT_EQ(info.Detected, c.status == ZEL_SUCCESS ? 1 : 0);
        EXPECT_EQ(info.OwnershipHeld, 0);
        if (c.status != ZEL_SUCCESS) {
            EXPECT_NE(log.find("PHY flash is not available.\n"), std::string::npos);
        }
    }
}

// The paged flash part: the first preparation finds its page size not a
// power of two, sets it and asks for a power-on reset; afterwards an image
// is erased, programmed and read back with the part's own opcodes.
TEST(PhyFlash, APagedFlashPartUsesItsOwnOpcodes)
{
    PhyFlashHost host(WithPhy("  setting ext-phy-jedec 0x1f2400\n  setting ext-phy-size 512K\n"
                              "  setting ext-phy-paged yes\n"));
    ASSERT_NE(host.h(), nullptr);
    PHY_FLASH_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyFlashInfo(host.h(), &info), ZEL_SUCCESS);
    EXPECT_EQ(info.DeviceCode, 0x2400u);
    EXPECT_EQ(info.Size, 0x80000u);

    std::string log = host.host().Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelAcquirePhyFlashOwnership(host.h()), ZEL_PHY_FLASH_WRITE_FAILED);
    });
    EXPECT_NE(log.find("PHY flash page size is not supported.\n"), std::string::npos);
    EXPECT_NE(log.find("PowerOn reset is required.\n"), std::string::npos);
    EXPECT_TRUE(host.phy().power_of_two());
    EXPECT_EQ(_ZelHandleToStructurePtr(host.h())->PhyFlash.OwnershipHeld, 0);

    Fill(host.store(), std::vector<u8>(0x400, 0x00));
    const std::vector<u8> image = Pattern(600, 25);
    ASSERT_EQ(ZelWritePhyFlashImage(host.h(), image.data(), 600, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(StoreBytes(host.store(), 0, 600), image);
    EXPECT_EQ(StoreBytes(host.store(), 600, 0x400 - 600), std::vector<u8>(0x400 - 600, 0xFF));
    const std::vector<u16> &commands = host.phy().commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xC482), 3 * 63);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xC082), 3);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xC0C7), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xC006), 0); // no write enable
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x8005), 0); // status by 0xD7 only

    std::vector<u8> read(600);
    ASSERT_EQ(_ZelNeridaReadPhyFlashImage(host.h(), read.data(), 600, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(read, image);
}

TEST(PhyFlash, AFlashThatStaysBusyTimesTheImageWriteOut)
{
    // A page takes a second to program; the writer waits 6 ms for it.
    PhyFlashHost host(WithPhy("  setting ext-phy-program-ns 1000000000\n"));
    ASSERT_NE(host.h(), nullptr);
    const std::vector<u8> image = Pattern(512, 24);
    const std::string log = host.host().Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelWritePhyFlashImage(host.h(), image.data(), 512, 0, nullptr), ZEL_TIMEOUT_ERROR);
    });
    EXPECT_NE(log.find("Can't set write PHY flash page 0x0.\n"), std::string::npos);
    EXPECT_EQ(host.ProgramCommands(), 64u); // the second page was not started
    EXPECT_EQ(_ZelHandleToStructurePtr(host.h())->PhyFlash.OwnershipHeld, 0);

    // The page writer on its own: the busy poll gives up the same way.
    host.phy().flash().SetStuckBusy(true);
    EXPECT_EQ(_ZelNeridaWritePhyFlashPageGeneric(host.h(), image.data(), 512, 256), ZEL_TIMEOUT_ERROR);
}

TEST(PhyFlash, APhyThatNeverFinishesACommandWritesNothing)
{
    PhyFlashHost host(WithPhy());
    ASSERT_NE(host.h(), nullptr);
    const std::vector<u8> before = host.store().bytes();
    host.phy().SetNvrHang(true);
    PHY_FLASH_INFORMATION info = {};
    std::string log = host.host().Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelGetPhyFlashInfo(host.h(), &info), ZEL_PHY_FLASH_NOT_FOUND);
    });
    EXPECT_NE(log.find("NVR command timed out.\n"), std::string::npos);
    EXPECT_EQ(info.Detected, 0);
    // The interface stays busy now: taking ownership times out, so nothing
    // reaches the flash.
    const u64 start = host.host().clock().Peek();
    log = host.host().Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelErasePhyFlash(host.h()), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(_ZelNeridaWritePhyFlashImage(host.h(), before.data(), 16, 1, nullptr), ZEL_TIMEOUT_ERROR);
    });
    EXPECT_NE(log.find("Timeout, PHY NVR is busy.\n"), std::string::npos);
    EXPECT_GE(host.host().clock().Peek() - start, 2u * 300 * 10000000ull);
    EXPECT_EQ(host.store().bytes(), before);
    EXPECT_EQ(host.phy().commands().size(), 1u); // the identification only
}

// Every MDIO access of an image write and of an image read failing in
// turn: the call answers a failure, or (where the failure is one the
// routine rides out, such as a busy read retried) succeeds with the right
// bytes; never success over a flash or a buffer that is wrong.
TEST(PhyFlash, NoFailedBusAccessIsReportedAsSuccess)
{
    PhyFlashHost host(WithPhy());
    ASSERT_NE(host.h(), nullptr);
    PHY_FLASH_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyFlashInfo(host.h(), &info), ZEL_SUCCESS);
    const std::vector<u8> image = Pattern(8, 24);
    std::vector<u8> buffer;
    SweepBusFailures(
        host.host().port(),
        {
            {"write", [&] { Fill(host.store(), std::vector<u8>(16, 0x00)); },
             [&] { return ZelWritePhyFlashImage(host.h(), image.data(), (u32)image.size(), 1, nullptr); },
             [&] { return StoreBytes(host.store(), 0, image.size()) == image; }},
            {"read",
             [&] {
                 Fill(host.store(), image);
                 buffer.assign(image.size(), 0xEE);
             },
             [&] { return _ZelNeridaReadPhyFlashImage(host.h(), buffer.data(), (u32)buffer.size(), nullptr); },
             [&] { return buffer == image; }},
        },
        [&] {
            // A release that failed keeps the ownership flag (the PHY may
            // still be held); the caller gives it back.
            if (_ZelHandleToStructurePtr(host.h())->PhyFlash.OwnershipHeld == 1) {
                EXPECT_EQ(ZelReleasePhyFlashOwnership(host.h()), ZEL_SUCCESS);
            }
        });
}

// Nothing answers at the PHY address: the NVR interface reads as busy, so
// taking ownership times out; register reads answer the bus failure.
TEST(PhyFlash, AMissingPhyTimesOutAndWritesNothing)
{
    PhyFlashHost host(kPort);
    ASSERT_NE(host.h(), nullptr);
    PHY_FLASH_INFORMATION info = {};
    EXPECT_EQ(ZelGetPhyFlashInfo(host.h(), &info), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(info.Detected, 0);
    const std::vector<u8> image(16, 0);
    EXPECT_EQ(ZelWritePhyFlashImage(host.h(), image.data(), 16, 1, nullptr), ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(host.phy().commands().empty());
    u16 version = 0;
    EXPECT_EQ(ZelGetPhyFirmwareVersion(host.h(), &version), ZEL_HARDWARE_FAILURE);
}

TEST(PhyFlash, ExternalPhyVersionRecordAndText)
{
    PhyFlashHost host(WithPhy("  setting ext-phy-register 30:0x0020:0x0305\n"
                              "  setting ext-phy-register 30:0xC885:0x0042\n"
                              "  setting ext-phy-register 30:0xC88F:0x0007\n"));
    ASSERT_NE(host.h(), nullptr);
    PHY_FIRMWARE_VERSION_RECORD record = {};
    ASSERT_EQ(_ZelLodrevanGetPhyFirmwareVersionEx(host.h(), 0, &record), ZEL_SUCCESS);
    EXPECT_EQ(record.Field[0], 0x80000003u);
    EXPECT_EQ(record.Field[1], 0x80000005u);
    EXPECT_EQ(record.Field[2], 0x80000004u);
    EXPECT_EQ(record.Field[3], 0x80000002u);
    EXPECT_EQ(record.Field[4], 0x80000007u);
    EXPECT_EQ(_ZelLodrevanGetPhyFirmwareVersionEx(host.h(), 1, &record), ZEL_INVALID_PARAMETER);
    char text[32] = "unchanged";
    ASSERT_EQ(_ZelLodrevanGetPhyFirmwareVersionExString(host.h(), 0, text, sizeof text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "3.5.4.2.7");
    char shorter[4] = "abc";
    ASSERT_EQ(_ZelLodrevanGetPhyFirmwareVersionExString(host.h(), 0, shorter, sizeof shorter), ZEL_SUCCESS);
    EXPECT_STREQ(shorter, "3.5");
    EXPECT_EQ(_ZelLodrevanGetPhyFirmwareVersionExString(host.h(), 1, shorter, sizeof shorter), ZEL_SUCCESS)
        << "no version at index 1: 0 and no text";
    EXPECT_STREQ(shorter, "3.5");

    // A PHY that does not answer: result 0, no text.
    PhyBus::phy_address = 9;
    strcpy(text, "unchanged");
    EXPECT_EQ(_ZelLodrevanGetPhyFirmwareVersionExString(host.h(), 0, text, sizeof text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(_ZelLodrevanGetPhyFirmwareVersionEx(host.h(), 0, &record), ZEL_HARDWARE_FAILURE);
}

} // namespace
} // namespace zkt::test
