// The JTAG routines under wine through ujtag.dll, imported by ordinal: the
// library's cables come from the topology file this program writes before
// its first call, and the boards on them answer what the routines shift.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "jtag_routines.h"
#include "ujtag_table.h"

namespace {

// Written before main, so that the library's first call finds it.
struct Cables {
    Cables()
    {
        const char *temp = getenv("TEMP");
        path = std::string(temp ? temp : ".") + "\\ujtag_dll_test.topology";
        std::ofstream(path) << "jtag-cable high brenmoor\n"
                               "jtag-setting register 0xA4038:0x0BADCAFE\n"
                               "jtag-setting register 0x0:0x11223344\n"
                               "jtag-cable low wendrak\n"
                               "jtag-setting register 0x20:0x5A5A0000\n";
        _putenv_s("ZKT_SIMULATION", path.c_str());
    }
    ~Cables() { remove(path.c_str()); }
    std::string path;
} cables;

u32 OpenHigh()
{
    char name[256] = {}, channel[16] = {};
    u32 location = 0, type = 0, handle = 0;
    EXPECT_EQ(Ujtag().describeHighSpeed(0, name, 255, &location, channel, 7, &type), 0u);
    EXPECT_EQ(Ujtag().openHighSpeed(name, location, channel, &handle), 0u);
    return handle;
}

u32 OpenLow()
{
    char name[256] = {};
    u32 location = 0, handle = 0;
    EXPECT_EQ(Ujtag().describeLowSpeed(0, name, 256, &location), 0u);
    EXPECT_EQ(Ujtag().openLowSpeed(name, location, &handle), 0u);
    return handle;
}

TEST(UjtagDll, CountsAndOpensEachKindOfCable)
{
    u32 high = 0, low = 0;
    Ujtag().countHighSpeed(&high);
    Ujtag().countLowSpeed(&low);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 1u);
    const u32 first = OpenHigh(), second = OpenLow();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(Ujtag().initDevice(first, 1), 0u);
    EXPECT_EQ(Ujtag().initDevice(second, 480), 0u);
    EXPECT_EQ(Ujtag().turnOffAdaptiveClocking(second), 1u); // a low-speed cable has no such clocking
}

TEST(UjtagDll, BitReversals)
{
    EXPECT_EQ(BitReverse32(1), 0x80000000u);
    EXPECT_EQ(BitReverse64(1), 1ull << 63);
}

// The board answers only what was packed right: the command word's address,
// the TAP selection, the data word.
TEST(UjtagDll, BrenmoorCommandsReachTheBoardRegisters)
{
    JtagSetCable(OpenHigh());
    u32 id = 0;
    EXPECT_EQ(JtagReadId(&id), 0);
    EXPECT_EQ(id, 0x04E5A013u);
    JtagSelectTap(1);
    u32 value = 0;
    struct Case {
        u32 address, value;
    } cases[] = {{0, 0x11223344}, {0xA4038, 0x0BADCAFE}};
    for (const Case &c : cases) {
        EXPECT_EQ(JtagCommandRead(c.address, 0, 0, 0, 1, &value), 0u);
        EXPECT_EQ(value, c.value) << std::hex << c.address;
    }
    JtagCommandWrite(0x40, 0, 0, 0, 1, 1);
    JtagCommandRead(0x40, 0, 0, 0, 1, &value);
    EXPECT_EQ(value, 1u);
    // The 6-bit path answers on TAP 128 only.
    JtagSelectTap(128);
    EXPECT_EQ(brenmoorJtag.lastStatus, 0u);
    struct Field {
        u32 high, low, value, expected;
    } fields[] = {{31, 0, 0xF0F0F0F0, 0xF0F0F0F0}, {5, 5, 0, 0xF0F0F0D0}, {5, 5, 1, 0xF0F0F0F0}};
    for (const Field &f : fields) {
        JtagReadModifyWrite32(0x44, f.high, f.low, f.value, 2);
        EXPECT_EQ(JtagRead32(0x44, 31, 0, 2), f.expected) << f.high << ":" << f.low;
    }
}

TEST(UjtagDll, AFailingCableReadsTheBadValue)
{
    JtagSetCable(0xFFFF); // no cable has this handle: every shift fails
    EXPECT_EQ(JtagRead32(0x44, 31, 0, 2), kJtagBadRead);
    u32 value = 5;
    EXPECT_EQ(JtagCommandRead(0, 0, 0, 0, 1, &value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_NE(brenmoorJtag.lastStatus, 0u);
}

TEST(UjtagDll, WendrakAccessesOnTheLowSpeedCable)
{
    const u32 handle = OpenLow();
    u32 value = 0;
    EXPECT_EQ(WendrakJtagRead(handle, 0, 0, 0x20, &value), 0u);
    EXPECT_EQ(value, 0x5A5A0000u);
    EXPECT_EQ(WendrakJtagWrite(handle, 0, 1, 0x8, 0x600D), 0u);
    EXPECT_EQ(WendrakJtagRead(handle, 0, 1, 0x8, &value), 0u);
    EXPECT_EQ(value, 0x600Du);
    EXPECT_EQ(WendrakJtagRead(0xFFFF, 0, 1, 0x8, &value), 1u);
}

} // namespace
