// The JTAG routines under wine through ujtag.dll, imported by ordinal: the
// library's cables come from the topology file this program writes before
// its first call, and the boards on them answer what the routines shift.
// The library's call log, a file it writes as each call ends, shows the
// bytes the routines packed into its buffers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jtag_routines.h"
#include "ujtag_table.h"

namespace {

// Written before main, so that the library's first call finds it.
struct Cables {
    Cables()
    {
        const char *temp = getenv("TEMP");
        const std::string folder = temp ? temp : ".";
        path = folder + "\\ujtag_dll_test.topology";
        log = folder + "\\ujtag_dll_test_calls.log";
        std::ofstream(path) << "jtag-cable high brenmoor\n"
                               "jtag-setting call-log " + log + "\n"
                               "jtag-setting register 0xA4038:0x0BADCAFE\n"
                               "jtag-setting register 0x0:0x11223344\n"
                               "jtag-cable low wendrak\n"
                               "jtag-setting register 0x20:0x5A5A0000\n";
        _putenv_s("ZKT_SIMULATION", path.c_str());
    }
    ~Cables()
    {
        remove(path.c_str());
        remove(log.c_str());
    }
    std::string path, log;
} cables;

using Bytes = std::vector<u8>;

// One line of the library's call log.
struct Call {
    u32 ordinal, handle, selector, bits, status;
    Bytes bytes;
};

std::vector<Call> LoggedCalls()
{
    std::vector<Call> calls;
    std::ifstream file(cables.log);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        Call call{};
        fields >> std::hex >> call.ordinal >> call.handle >> call.selector >> call.bits >> call.status;
        for (unsigned byte; fields >> byte;)
            call.bytes.push_back(static_cast<u8>(byte));
        calls.push_back(call);
    }
    return calls;
}

// The calls made since the mark was taken.
struct CallMark {
    size_t at = LoggedCalls().size();
    std::vector<Call> Since() const
    {
        std::vector<Call> calls = LoggedCalls();
        return std::vector<Call>(calls.begin() + static_cast<std::ptrdiff_t>(std::min(at, calls.size())), calls.end());
    }
    // The bytes of one entry point's calls on the data register of that length.
    std::vector<Bytes> Dr(u32 ordinal, u32 bits) const
    {
        std::vector<Bytes> found;
        for (const Call &call : Since())
            if (call.ordinal == ordinal && call.selector == 0 && call.bits == bits)
                found.push_back(call.bytes);
        return found;
    }
    size_t CountOf(u32 ordinal) const
    {
        size_t count = 0;
        for (const Call &call : Since())
            count += call.ordinal == ordinal;
        return count;
    }
};

u32 Word(const Bytes &bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (u32)bytes[3] << 24; }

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

// What the routines hand the library: the 40-bit command word most
// significant bit first (start bit first in byte 0, the direction in the
// last bit of byte 4), the 10-bit TAP selection followed by four clocks, the
// 32-bit data word reversed.
TEST(UjtagDll, BrenmoorWordsArePackedIntoTheLibraryBuffers)
{
    const u32 handle = OpenHigh();
    struct Command {
        u32 address;
        bool read;
        Bytes packed;
    } commands[] = {
        {0, true, {0x01, 0x00, 0x00, 0x00, 0xC0}},
        {0xA4038, true, {0xA1, 0x04, 0x38, 0x00, 0xC0}},
        {0, false, {0x01, 0x00, 0x00, 0x00, 0x40}},
    };
    for (const Command &c : commands) {
        JtagSetCable(handle);
        JtagSelectTap(1);
        const CallMark mark;
        u32 value = 0;
        if (c.read)
            JtagCommandRead(c.address, 0, 0, 0, 1, &value);
        else
            JtagCommandWrite(c.address, 0, 0, 0, 1, 0x11223344);
        EXPECT_EQ(mark.Dr(23, 40), std::vector<Bytes>{c.packed}) << std::hex << c.address << " read " << c.read;
    }
    struct Tap {
        u32 tap;
        Bytes packed;
    } taps[] = {{1, {0x00, 0x02}}, {128, {0x04, 0x00}}};
    for (const Tap &t : taps) {
        const CallMark mark;
        JtagSelectTap(t.tap);
        EXPECT_EQ(mark.Dr(23, 10), std::vector<Bytes>{t.packed}) << t.tap;
        const std::vector<Call> calls = mark.Since();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().ordinal, 26u);
        EXPECT_EQ(calls.back().bits, 4u) << t.tap;
    }
    JtagSelectTap(1);
    const CallMark data;
    JtagCommandWrite(0x40, 0, 0, 0, 1, 1);
    EXPECT_EQ(data.Dr(23, 32), std::vector<Bytes>{Bytes({0x00, 0x00, 0x00, 0x80})});
    JtagCommandWrite(0x0, 0, 0, 0, 1, 0x11223344); // as the topology had it
}

// The read-modify-write's address words: the read's plain, the write's with
// 0xF in its top four bits, then the data.
TEST(UjtagDll, ReadModifyWritePacksItsAddressWords)
{
    JtagSetCable(OpenHigh());
    JtagSelectTap(128);
    for (u32 low : {0u, 5u}) {
        const CallMark mark;
        JtagReadModifyWrite32(0x48, low == 0 ? 31 : 5, low, 1, 2);
        const std::vector<Bytes> words = mark.Dr(23, 32);
        ASSERT_EQ(words.size(), 3u) << low;
        EXPECT_EQ(BitReverse32(Word(words[0])), 0x00020048u) << low;
        EXPECT_EQ(BitReverse32(Word(words[1])), 0xF0020048u) << low;
    }
    EXPECT_EQ(JtagRead32(0x48, 31, 0, 2), 0x21u); // bit 0 from the whole word, bit 5 from the field
}

// A selection whose clear fails stops before its shift; the clocks follow.
TEST(UjtagDll, FourClocksFollowAFailedClear)
{
    JtagSetCable(0xFFFF);
    const CallMark mark;
    JtagSelectTap(128);
    const std::vector<Call> calls = mark.Since();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ordinal, 22u);
    EXPECT_NE(calls[0].status, 0u);
    EXPECT_EQ(calls[1].ordinal, 26u);
    EXPECT_EQ(calls[1].bits, 4u);
    EXPECT_EQ(mark.CountOf(23) + mark.CountOf(21), 0u);
}

// The 22-bit address word of port 1; space 0 reads at once, space 1 first
// writes its value with bit 16 set.
TEST(UjtagDll, WendrakAddressAndSpaceWords)
{
    const u32 handle = OpenLow();
    const CallMark core;
    u32 value = 0;
    EXPECT_EQ(WendrakJtagRead(handle, 0, 1, 0x10014, &value), 0u);
    EXPECT_EQ(core.Dr(12, 22), std::vector<Bytes>{Bytes({0x14, 0x00, 0x03})});
    EXPECT_TRUE(core.Dr(12, 33).empty());
    const CallMark space;
    value = 0x4200;
    EXPECT_EQ(WendrakJtagRead(handle, 1, 0, 0, &value), 0u);
    const std::vector<Bytes> data = space.Dr(12, 33);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data[0], Bytes({0x00, 0x42, 0x01, 0x00, 0x00}));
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
