// The EEPROM behind the fibre PHY on the simulated flash port, the PHY found
// on the MDIO bus or behind I2C: an image written with byte 0 last and read
// back, the PHY told to reload it, the done-bit polling at its limits, an
// interrupted write that leaves byte 0 cleared, ownership not granted, and
// the PHY's firmware version record and text.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>

#include "flash_nvm_support.h"
#include "orvu_register.h"

namespace zkt::test {
namespace {

const std::string kPort = "  setting jedec 0xef4010\n  setting size 64K\n";
using Write = std::pair<u16, u8>;

class PhyEepromHost {
public:
    PhyEepromHost(const std::string &placement, bool i2c) : host_(kPort + "  setting phy-eeprom " + placement + "\n")
    {
        if (host_.handle())
            InstallPhyEepromSlots(host_.handle(), i2c);
    }
    ADAPTER_HANDLE h() { return host_.handle(); }
    zkt::sim::PhyEepromModel &eeprom() { return host_.port().phy_eeprom(); }
    FlashHost &host() { return host_; }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(host_.handle()); }

private:
    FlashHost host_;
};

TEST(PhyEeprom, ImageWrittenWithByteZeroLastReadsBack)
{
    PhyEepromHost host("mdio:5", false);
    ASSERT_NE(host.h(), nullptr);
    PHY_EEPROM_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyEepromInfo(host.h(), &info), ZEL_SUCCESS);
    EXPECT_EQ(info.Detected, 1);
    EXPECT_EQ(info.Size, 0xFFFFu);
    EXPECT_EQ(host.adapter().PhyEepromAddress, 5u);

    const std::vector<u8> image = Pattern(1500, 31);
    ProgressLog progress;
    ASSERT_EQ(ZelWritePhyEepromImage(host.h(), image.data(), (u32)image.size(), 0, ProgressLog::Record),
              ZEL_SUCCESS);
    const std::vector<Write> &writes = host.eeprom().writes();
    ASSERT_EQ(writes.size(), image.size() + 1);
    EXPECT_EQ(writes.front(), Write(0, 0));
    EXPECT_EQ(writes.back(), Write(0, image[0]));
    for (size_t j = 1; j < image.size(); j++)
        ASSERT_EQ(writes[j], Write((u16)j, image[j])) << j;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), host.eeprom().bytes().begin()));
    EXPECT_EQ(host.eeprom().host_writing(), 0);
    EXPECT_EQ(host.eeprom().image_mark(), 0xD232);
    EXPECT_EQ(host.eeprom().reloads(), 1u);
    EXPECT_TRUE(ProgressLog::Rising());
    EXPECT_EQ(ProgressLog::values().back(), 100u);
    EXPECT_EQ(host.adapter().PhyFlash.OwnershipHeld, 0);
    EXPECT_EQ(RegisterOf(host.h(), FlashPortModel::kPhyNvmOwnership), 0u);

    std::vector<u8> read(image.size());
    ASSERT_EQ(_ZelOrrimoReadPhyEepromImage(host.h(), read.data(), (u32)read.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(read, image);
    u8 byte = 0;
    ASSERT_EQ(ZelReadPhyEeprom8(host.h(), 700, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, image[700]);

    // Erase: byte 0 cleared, so the PHY will not load the image.
    ASSERT_EQ(ZelErasePhyEeprom(host.h()), ZEL_SUCCESS);
    EXPECT_EQ(host.eeprom().bytes()[0], 0);
    EXPECT_EQ(host.eeprom().bytes()[1], image[1]);
}

TEST(PhyEeprom, OneByteImageWritesByteZeroTwiceAndAnEmptyOneNothing)
{
    PhyEepromHost host("mdio:0", false);
    ASSERT_NE(host.h(), nullptr);
    const u8 one = 0x9C;
    ASSERT_EQ(ZelWritePhyEepromImage(host.h(), &one, 1, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(host.eeprom().writes(), (std::vector<Write>{{0, 0}, {0, 0x9C}}));
    EXPECT_EQ(_ZelOrrimoWritePhyEepromImage(host.h(), &one, 0, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOrrimoWritePhyEepromImage(host.h(), nullptr, 4, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(host.eeprom().writes().size(), 2u);
    EXPECT_EQ(host.eeprom().reloads(), 1u);
}

TEST(PhyEeprom, DoneBitAtTheLastPollSucceedsNeverIsATimeout)
{
    PhyEepromHost host("mdio:2", false);
    ASSERT_NE(host.h(), nullptr);
    PHY_EEPROM_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyEepromInfo(host.h(), &info), ZEL_SUCCESS);
    host.eeprom().bytes()[0x40] = 0x77;

    host.eeprom().SetDoneAtRead(501);
    u8 byte = 0;
    EXPECT_EQ(ZelReadPhyEeprom8(host.h(), 0x40, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x77);
    EXPECT_EQ(ZelWritePhyEeprom8(host.h(), 0x41, 0x12), ZEL_SUCCESS);
    EXPECT_EQ(host.eeprom().bytes()[0x41], 0x12);

    host.eeprom().SetDoneAtRead(502);
    byte = 0;
    EXPECT_EQ(ZelReadPhyEeprom8(host.h(), 0x40, &byte), ZEL_PHY_EEPROM_READ_FAILED);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(ZelWritePhyEeprom8(host.h(), 0x42, 0x34), ZEL_PHY_EEPROM_WRITE_FAILED);
    EXPECT_EQ(host.eeprom().bytes()[0x42], 0xFF);
    EXPECT_EQ(host.adapter().PhyFlash.OwnershipHeld, 0);
}

TEST(PhyEeprom, AnInterruptedImageWriteLeavesByteZeroCleared)
{
    PhyEepromHost host("mdio:5", false);
    ASSERT_NE(host.h(), nullptr);
    const std::vector<u8> image = Pattern(300, 32);
    host.eeprom().SetStuckAfterWrites(100);
    EXPECT_EQ(ZelWritePhyEepromImage(host.h(), image.data(), 300, 0, nullptr), ZEL_PHY_EEPROM_WRITE_FAILED);
    EXPECT_EQ(host.eeprom().bytes()[0], 0);
    EXPECT_EQ(host.eeprom().writes().size(), 100u);
    EXPECT_EQ(host.eeprom().reloads(), 0u);
    EXPECT_EQ(host.eeprom().host_writing(), 0); // the host's write flag is put back
    EXPECT_EQ(host.adapter().PhyFlash.OwnershipHeld, 0);
}

TEST(PhyEeprom, OwnershipNotGrantedTouchesNothing)
{
    PhyEepromHost host("mdio:5", false);
    ASSERT_NE(host.h(), nullptr);
    PHY_EEPROM_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyEepromInfo(host.h(), &info), ZEL_SUCCESS);
    host.host().port().SetFirmwareHoldsPhyNvm(true);
    const std::vector<u8> image = Pattern(16, 33);
    std::vector<u8> read(16, 0xEE);
    EXPECT_EQ(ZelWritePhyEepromImage(host.h(), image.data(), 16, 0, nullptr), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelWritePhyEeprom8(host.h(), 1, 0), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(_ZelOrrimoReadPhyEepromImage(host.h(), read.data(), 16, nullptr), ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(host.eeprom().writes().empty());
    EXPECT_EQ(host.eeprom().host_writing(), 0);
    EXPECT_EQ(read, std::vector<u8>(16, 0xEE));
}

TEST(PhyEeprom, MdioDetectionScansTheAddresses)
{
    struct Case {
        const char *placement;
        STATUS_CODE status;
        u32 address;
    } cases[] = {
        {"mdio:0", ZEL_SUCCESS, 0},   // at the current address
        {"mdio:17", ZEL_SUCCESS, 17}, // found by the scan
        {"i2c:0x40", ZEL_HARDWARE_FAILURE, 31}, // nothing on MDIO: the scan ends at 31
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.placement);
        PhyEepromHost host(c.placement, false);
        ASSERT_NE(host.h(), nullptr);
        PHY_EEPROM_INFORMATION info = {};
        const std::string log = host.host().Logged(ZEL_DEBUG_INIT, [&] {
            EXPECT_EQ(ZelGetPhyEepromInfo(host.h(), &info), c.status);
        });
        EXPECT_EQ(info.Detected, c.status == ZEL_SUCCESS ? 1 : 0);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(host.adapter().PhyEepromAddress, c.address);
            EXPECT_NE(log.find("Detected Orrimo PHY at address"), std::string::npos);
        } else {
            EXPECT_EQ(ZelGetPhyAddress(host.h()), c.address);
            EXPECT_NE(log.find("Unable to detect Orrimo PHY!\n"), std::string::npos);
            u32 size = 1;
            EXPECT_EQ(ZelGetPhyEepromSize(host.h(), &size), ZEL_HARDWARE_FAILURE);
            EXPECT_EQ(size, 0u);
        }
    }
}

TEST(PhyEeprom, I2cDetectionAndRegisterRouting)
{
    struct Case {
        const char *placement;
        STATUS_CODE status;
        u32 address;
    } cases[] = {
        {"i2c:0xbe", ZEL_SUCCESS, 0xBE},
        {"i2c:0x40", ZEL_SUCCESS, 0x40},
        {"i2c:0x41", ZEL_HARDWARE_FAILURE, 0}, // odd addresses are not tried
        {"mdio:3", ZEL_HARDWARE_FAILURE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.placement);
        PhyEepromHost host(c.placement, true);
        ASSERT_NE(host.h(), nullptr);
        PHY_EEPROM_INFORMATION info = {};
        EXPECT_EQ(ZelGetPhyEepromInfo(host.h(), &info), c.status);
        EXPECT_EQ(ZelGetPhyAddress(host.h()), c.address);
        if (c.status != ZEL_SUCCESS)
            continue;
        // Registers of the PHY are reached behind I2C at its address.
        const std::vector<u8> image = Pattern(40, 34);
        ASSERT_EQ(ZelWritePhyEepromImage(host.h(), image.data(), 40, 0, nullptr), ZEL_SUCCESS);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), host.eeprom().bytes().begin()));
        EXPECT_EQ(host.eeprom().reloads(), 1u);
    }
}

TEST(PhyEeprom, FirmwareVersionRecordAndText)
{
    PhyEepromHost host("mdio:5", false);
    ASSERT_NE(host.h(), nullptr);
    host.eeprom().SetVersion(0x1234);
    u16 version = 0;
    ASSERT_EQ(ZelGetPhyFirmwareVersion(host.h(), &version), ZEL_SUCCESS);
    EXPECT_EQ(version, 0x1234);
    PHY_FIRMWARE_VERSION_RECORD record;
    memset(&record, 0xFF, sizeof record);
    ASSERT_EQ(ZelGetPhyFirmwareVersionEx(host.h(), 0, &record), ZEL_SUCCESS);
    EXPECT_EQ(record.Field[0], 0x80000001u);
    EXPECT_EQ(record.Field[1], 0x80000002u);
    EXPECT_EQ(record.Field[2], 0x80000034u);
    EXPECT_EQ(record.Field[3] & ZEL_PHY_VERSION_VALID, 0u);
    EXPECT_EQ(record.Field[4] & ZEL_PHY_VERSION_VALID, 0u);
    EXPECT_EQ(ZelGetPhyFirmwareVersionEx(host.h(), 1, &record), ZEL_INVALID_PARAMETER);
    char text[16] = "";
    ASSERT_EQ(ZelGetPhyFirmwareVersionExString(host.h(), 0, text, sizeof text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "1.2.34");
    // Only index 0 has a version: the text call answers 0 and leaves the text.
    strcpy(text, "unchanged");
    EXPECT_EQ(ZelGetPhyFirmwareVersionExString(host.h(), 1, text, sizeof text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "unchanged");

    // Without a detection slot the version is refused (1) and the text call
    // leaves the text as it was and answers 0.
    Table(host.h())->Slot[ZEL_SLOT_GetPhyEepromInfo] = nullptr;
    EXPECT_EQ(_ZelOrrimoGetPhyFirmwareVersion(host.h(), &version), ZEL_INVALID_PARAMETER);
    strcpy(text, "unchanged");
    EXPECT_EQ(ZelGetPhyFirmwareVersionExString(host.h(), 0, text, sizeof text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "unchanged");
}

// Every bus access of an image write and of an image read failing in turn,
// on either bus: the call answers a failure, or succeeds with the right
// bytes where it rode the failure out; never success over an EEPROM or a
// buffer that is wrong.
TEST(PhyEeprom, NoFailedBusAccessIsReportedAsSuccess)
{
    for (const bool i2c : {false, true}) {
        SCOPED_TRACE(i2c ? "i2c" : "mdio");
        PhyEepromHost host(i2c ? "i2c:0xac" : "mdio:5", i2c);
        ASSERT_NE(host.h(), nullptr);
        PHY_EEPROM_INFORMATION info = {};
        ASSERT_EQ(ZelGetPhyEepromInfo(host.h(), &info), ZEL_SUCCESS);
        const std::vector<u8> image = Pattern(6, 32);
        std::vector<u8> buffer;
        auto held = [&] { return std::vector<u8>(host.eeprom().bytes().begin(), host.eeprom().bytes().begin() + 6); };
        auto fill = [&](const std::vector<u8> &bytes) { std::copy(bytes.begin(), bytes.end(), host.eeprom().bytes().begin()); };
        SweepBusFailures(
            host.host().port(),
            {
                {"write", [&] { fill(std::vector<u8>(6, 0x00)); },
                 [&] { return ZelWritePhyEepromImage(host.h(), image.data(), (u32)image.size(), 0, nullptr); },
                 [&] { return held() == image; }},
                {"read",
                 [&] {
                     fill(image);
                     buffer.assign(image.size(), 0xEE);
                 },
                 [&] { return _ZelOrrimoReadPhyEepromImage(host.h(), buffer.data(), (u32)buffer.size(), nullptr); },
                 [&] { return buffer == image; }},
            },
            [&] { EXPECT_EQ(host.adapter().PhyFlash.OwnershipHeld, 0); });
    }
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The I2C combined register screen starts at the address the PHY EEPROM's
// information leaves in the adapter structure; the register access the
// screens use by default reads that information first.
TEST(PhyEeprom, TheScreensStartAtTheEepromsI2cAddress)
{
    OrvuSetRegisterAccess(nullptr);
    for (const char *placement : {"i2c:0xbe", "i2c:0x40"}) {
        SCOPED_TRACE(placement);
        PhyEepromHost host(placement, true);
        ASSERT_NE(host.h(), nullptr);
        u8 address = 0;
        ASSERT_EQ(OrvuGetRegisterAccess()->GetPhyEepromI2cAddress(host.h(), &address), ZEL_SUCCESS);
        EXPECT_EQ(address, host.adapter().PhyEepromAddress);
        EXPECT_EQ(address, (u8)strtoul(placement + 4, nullptr, 16));
    }
    u8 address = 0x55;
    EXPECT_EQ(OrvuGetRegisterAccess()->GetPhyEepromI2cAddress(nullptr, &address), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(address, 0x55);
}

} // namespace
} // namespace zkt::test
