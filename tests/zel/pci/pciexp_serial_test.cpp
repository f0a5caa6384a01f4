// The device serial number found by walking the extended capability list
// (on both roads, and on images), and the walk's rules: ID 0 is no search,
// and only next pointers that move forward are followed.
#include <vector>

#include "pci_test_support.h"
#include "sim/core/config_space.h"

namespace zkt::test {
namespace {

using zkt::sim::ConfigSpace;

// The basic host's adapter: AER at 0x100, the serial number after it at 0x148.
constexpr u32 kSerialAt = 0x148;
constexpr u64 kFirstPortSerial = 0x00a0c9fffe000100ull;

class PciExpressSerial : public ::testing::TestWithParam<Road> {
protected:
    PciExpressSerial() : host_(GetParam()) {}
    ConfigSpace &Config() { return host_.Function("01:00.0")->config(); }
    // Points the header at offset to next, keeping its ID and version.
    void Link(u32 offset, u32 next) { Config().Set(offset, 4, (Config().Get(offset, 4) & 0xFFFFF) | next << 20); }
    PciHost host_;
};

TEST_P(PciExpressSerial, FoundOnTheListWhereverItSits)
{
    const DEVICE_LOCATION at = At(1, 0, 0);
    u64 serial = 0;
    ASSERT_EQ(ZelReadPciExSerialNumber(&at, &serial), ZEL_SUCCESS);
    EXPECT_EQ(serial, kFirstPortSerial);
    const DEVICE_LOCATION second = At(1, 0, 1);
    ASSERT_EQ(ZelReadPciExSerialNumber(&second, &serial), ZEL_SUCCESS);
    EXPECT_EQ(serial, kFirstPortSerial + 1);
    EXPECT_EQ(ZelReadPciExSerialNumber(nullptr, &serial), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadPciExSerialNumber(&at, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_P(PciExpressSerial, ListsThatEndBeforeItAreNotFound)
{
    const DEVICE_LOCATION at = At(1, 0, 0);
    struct Case {
        const char *name;
        u32 next; // AER's next pointer
    };
    // A next pointer of 0 ends the list; one pointing back at AER itself or
    // before it would loop, so the walk stops there too.
    const Case cases[] = {{"next pointer 0", 0}, {"points at itself", 0x100}, {"points back", 0x100 - 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Link(0x100, c.next);
        DebugCapture debug(ZEL_DEBUG_BUS_SCAN);
        u64 serial = 0x55;
        EXPECT_EQ(ZelReadPciExSerialNumber(&at, &serial), ZEL_PCI_CAPABILITY_NOT_FOUND);
        EXPECT_EQ(serial, 0x55u);
        EXPECT_NE(debug.Text().find("Cannot read extended PCI capability 3\n"), std::string::npos);
        u32 offset = 0;
        EXPECT_EQ(ZelHasPciExExtendedCapability(&at, ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER, &offset),
                  ZEL_PCI_CAPABILITY_NOT_FOUND);
    }
    Link(0x100, kSerialAt);
    u64 serial = 0;
    EXPECT_EQ(ZelReadPciExSerialNumber(&at, &serial), ZEL_SUCCESS);
}

TEST_P(PciExpressSerial, ADeviceThatCannotBeReadAnswersTheRead)
{
    // Nothing at 0x20:00.0: without the driver there is no configuration
    // file to read; through it the space reads all ones and the list is empty.
    const DEVICE_LOCATION absent = At(0x20, 0, 0);
    DebugCapture debug(ZEL_DEBUG_BUS_SCAN);
    u64 serial = 0;
    const STATUS_CODE status = ZelReadPciExSerialNumber(&absent, &serial);
    if (GetParam() == Road::Sysfs) {
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_NE(status, ZEL_PCI_CAPABILITY_NOT_FOUND);
        EXPECT_NE(debug.Text().find("PCIe Init Error: cannot get PCI device information\n"), std::string::npos);
    } else {
        EXPECT_EQ(status, ZEL_PCI_CAPABILITY_NOT_FOUND);
    }
}

TEST_P(PciExpressSerial, TheDeviceWalkTakesNoSearchForIdZero)
{
    const DEVICE_LOCATION at = At(1, 0, 0);
    u32 offset = 0;
    EXPECT_EQ(ZelHasPciExExtendedCapability(&at, 0, &offset), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelHasPciExExtendedCapability(&at, ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, kSerialAt);
}

INSTANTIATE_TEST_SUITE_P(Roads, PciExpressSerial, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

// Images built as a configuration space is: a null capability at 0x100 leads
// on to the list, and the walk follows only forward pointers.
TEST(PciExpressImageWalk, ForwardOnlyAndNoIdZero)
{
    auto image_of = [](const ConfigSpace &config) {
        std::vector<u8> image(4096);
        for (u32 i = 0; i < 4096; i++)
            image[i] = (u8)config.Get(i, 1);
        return image;
    };
    ConfigSpace config;
    ASSERT_TRUE(config.MoveExtendedCapabilityCursor(0x140));
    ASSERT_EQ(zkt::sim::AddSerialNumber(config, 0x1122334455667788ull), 0x140);
    const u16 ltr = zkt::sim::AddLtr(config);
    std::vector<u8> image = image_of(config);
    u32 offset = 0;
    ASSERT_EQ(ZelFindPciExExtendedCapability(image.data(), ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER, &offset),
              ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x140u);
    EXPECT_EQ(ZelFindPciExExtendedCapability(image.data(), 0x0018, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, ltr + 0u);

    struct Refused {
        const u8 *image;
        u16 id;
        u32 *offset;
    };
    const Refused refused[] = {{nullptr, 3, &offset}, {image.data(), 3, nullptr}, {image.data(), 0, &offset}};
    for (const Refused &r : refused)
        EXPECT_EQ(ZelFindPciExExtendedCapability(r.image, r.id, r.offset), ZEL_INVALID_PARAMETER);

    // The serial number's next pointer turned back to the null capability:
    // LTR past it is never reached.
    config.Set(0x140, 4, (config.Get(0x140, 4) & 0xFFFFF) | 0x100u << 20);
    image = image_of(config);
    EXPECT_EQ(ZelFindPciExExtendedCapability(image.data(), 0x0018, &offset), ZEL_PCI_CAPABILITY_NOT_FOUND);
    // A next pointer of 0 before the serial number.
    config.Set(0x100, 4, 0x00010000u); // version 1, ID 0, no next
    image = image_of(config);
    EXPECT_EQ(ZelFindPciExExtendedCapability(image.data(), ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER, &offset),
              ZEL_PCI_CAPABILITY_NOT_FOUND);
}

} // namespace
} // namespace zkt::test
