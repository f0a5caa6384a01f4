// The 100-gigabit adapter's raw access commands on a simulated function:
// wrapper registers by direct address and by SerDes or PCS block (what the
// SerDes chips behind the side band see), ranges and their limits, module
// I2C bytes by dword and by byte, module EEPROM bytes with the selector of
// a QSFP and of an SFP cage, and the GPIO pins of the IO block and the
// expander, and an expander of another part.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;
constexpr E_REG_ACCESS_MODE kEthernetSerdes{0}, kEthernetDirect{1}, kPcieSerdes{2}, kPciePcs{3};

class OskalandRegTest : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1); // MAC port 0 in a QSFP28 cage
        ASSERT_NE(adapter_, nullptr);
    }
    u32 Read(Words words, E_REG_ACCESS_MODE mode, std::string &json) { return adapter_->RegRead(words, json, mode); }
    u32 Write(Words words, E_REG_ACCESS_MODE mode) { return adapter_->RegWrite(words, mode); }
    // Whether a chip saw an access to this SBus address and register.
    static bool Touched(sim::SbusChipModel &chip, u32 sbus, u32 reg)
    {
        for (u32 access : chip.Accesses())
            if ((access >> 8 & 0xFF) == sbus && (access & 0xFF) == reg)
                return true;
        return false;
    }
    Adapter_Oskaland *adapter_ = nullptr;
};

TEST_F(OskalandRegTest, DirectRangesReadBackWhatWasWritten)
{
    for (u32 at = 0x1000; at <= 0x100C; at += 4) {
        char words[2][32];
        std::snprintf(words[0], sizeof words[0], "A:%X", at);
        std::snprintf(words[1], sizeof words[1], "V:%X", 0xAB000000 | at);
        ASSERT_EQ(Write({words[0], words[1]}, kEthernetDirect), 0u);
    }
    const struct {
        Words words;
        u32 status;
        std::vector<std::string> keys;
    } kCases[] = {
        {{"A:1000", "E:100C"}, 0, {"00001000", "00001004", "00001008", "0000100C"}},
        {{"A:1000", "E:100E"}, 0, {"00001000", "00001004", "00001008", "0000100C"}},
        {{"PHY:OKL", "SIDE:LINE", "A:1004"}, 0, {"00001004"}},
        {{"A:1000", "B:3", "E:1004"}, 0, {"00001000", "00001004"}}, // no block in this mode
        {{"A:FFFFFFF8", "E:FFFFFFFF"}, 0, {"FFFFFFF8", "FFFFFFFC"}},  // no wrap to 0
        {{"A:1000", "E:FFC"}, 1, {}},
        // 65,537 registers: a range stops at 65,536 side-band reads, so one
        // command cannot hold the firmware for a whole 4 GiB address space.
        {{"A:0", "E:40000"}, 1, {}},
        {{"A:100000000"}, 1, {}},     // nine digits
        {{"A:10G0"}, 1, {}},
        {{"A:"}, 1, {}},
        {{"E:1000"}, 1, {}},
        {{"A:1000", "X:1"}, 1, {}},
        {{"A:1000", ""}, 1, {}},
        {{"A:1000", "SIDE:HOST"}, 1, {}},
        {{"A:1000", "PHY:NONE"}, 1, {}},
        {{}, 1, {}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.words.empty() ? "no words" : c.words.front() + " " + c.words.back());
        std::string json;
        ASSERT_EQ(Read(c.words, kEthernetDirect, json), c.status);
        if (c.status)
            continue;
        const auto tree = ParseJson(json);
        EXPECT_EQ(TopKeys(tree), c.keys);
        if (c.keys.front() == "00001004") {
            EXPECT_EQ(tree.get<std::string>("00001004"), "AB001004");
        }
    }
    EXPECT_EQ(Write({"A:2000"}, kEthernetDirect), 1u) << "no value";
    EXPECT_EQ(Write({"A:2000", "V:1", "E:2004"}, kEthernetDirect), 1u);
    std::string json;
    EXPECT_EQ(Read({"A:0", "E:3FFFC"}, E_REG_ACCESS_MODE{4}, json), 1u) << "no such mode";
}

TEST_F(OskalandRegTest, BlocksReachTheirSerdesByCode)
{
    sim::SbusChipModel &ethernet = Model(0).serdes().ethernet();
    sim::SbusChipModel &pcie = Model(0).serdes().pcie();
    // Ethernet block 0 is SerDes 8; the register is the address.
    ASSERT_EQ(Write({"B:0", "A:5", "V:1234"}, kEthernetSerdes), 0u);
    EXPECT_EQ(ethernet.Peek(8, 5), 0x1234u);
    std::string json;
    ASSERT_EQ(Read({"B:0", "A:5"}, kEthernetSerdes, json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("00000005"), "00001234") << "keyed by the address as written";

    const struct {
        E_REG_ACCESS_MODE mode;
        const char *block;
        u32 status, code;
    } kCases[] = {
        {kPcieSerdes, "B:F", 0, 32}, {kPciePcs, "B:F", 0, 33}, {kPcieSerdes, "B:8", 0, 18},
        {kPciePcs, "B:7", 0, 17},    {kEthernetSerdes, "B:8", 1, 0}, {kPcieSerdes, "B:10", 1, 0},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.block);
        pcie.ClearAccesses();
        ethernet.ClearAccesses();
        json.clear();
        EXPECT_EQ(Read({c.block, "A:10"}, c.mode, json), c.status);
        if (c.status) {
            EXPECT_TRUE(pcie.Accesses().empty() && ethernet.Accesses().empty());
            continue;
        }
        // Codes up to 32 are SerDes of the PCIe chip; the PCS block 33 is a
        // register file of the firmware's side band.
        EXPECT_EQ(Touched(pcie, c.code, 0x10), c.code <= 32);
        EXPECT_EQ(TopKeys(ParseJson(json)), (std::vector<std::string>{"00000010"}));
    }
    EXPECT_EQ(Read({"A:10"}, kPcieSerdes, json), 1u) << "no block";
    // Written and read back by block: PCS block 15 is not PCS block 14.
    ASSERT_EQ(Write({"B:F", "A:20", "V:CAFE"}, kPciePcs), 0u);
    ASSERT_EQ(Read({"B:F", "A:20"}, kPciePcs, json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("00000020"), "0000CAFE");
    ASSERT_EQ(Read({"B:E", "A:20"}, kPciePcs, json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("00000020"), "00000000");
}

TEST_F(OskalandRegTest, ModuleI2cBytesByDwordAndByByte)
{
    std::string all;
    Words dword = {"O:ALL", "E:10"};
    ASSERT_EQ(adapter_->ReadI2C(dword, all), 0u);
    const auto dwords = ParseJson(all);
    ASSERT_EQ(dwords.size(), 256u);
    EXPECT_EQ(dwords.front().first, "00");
    EXPECT_EQ(dwords.back().first, "FF");
    std::string bytes;
    Words range = {"O:00", "E:FF", "A:A0", "PHYX:1"};
    ASSERT_EQ(adapter_->ReadI2C(range, bytes), 0u);
    EXPECT_EQ(bytes, all) << "the same bytes either way";
    EXPECT_EQ(dwords.get<std::string>("00"), "11") << "the QSFP28 identifier";

    for (Words bad : std::vector<Words>{{"O:10", "E:0F"}, {"O:10", "A:50"}, {"O:100"}, {"E:10"}, {}}) {
        std::string json;
        EXPECT_EQ(adapter_->ReadI2C(bad, json), 1u) << bad.size();
        EXPECT_TRUE(json.empty());
    }
    for (Words bad : std::vector<Words>{{"O:10", "V:0"}, {"O:10"}, {"V:5A"}, {"O:10", "V:5A", "A:A2"}})
        EXPECT_EQ(adapter_->WriteI2C(bad), 1u) << bad.size();
    Words write = {"O:7F", "V:5A"};
    EXPECT_EQ(adapter_->WriteI2C(write), 0u);
}

TEST_F(OskalandRegTest, EepromBytesCarryTheSelector)
{
    std::string json;
    Words read = {"P:10", "O:3", "E:12"};
    ASSERT_EQ(adapter_->AccessEEPROM(read, json, false), 0u);
    EXPECT_EQ(TopKeys(ParseJson(json)), (std::vector<std::string>{"10", "11", "12"}));
    const auto sent = Sent(0, 0x06EE);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back().request[23], 3u) << "the selector of a QSFP cage";
    EXPECT_EQ(sim::DescGet16(sent.back().request, 20), 0x12u);

    const struct {
        Words words;
        bool write;
    } kRefused[] = {
        {{"P:10"}, false},         {{"O:1"}, false},          {{"P:10", "O:12"}, false}, {{"P:10", "O:1", "V:5"}, false},
        {{"P:10", "O:1"}, true},   {{"P:10", "O:1", "V:5", "E:11"}, true},             {{"P:10", "O:1", "V:55"}, true},
        {{"P:10", "O:1", "E:F"}, false}, {{"P:10", "O:1", "X:1"}, false},
    };
    for (const auto &c : kRefused) {
        Words words = c.words;
        json.clear();
        EXPECT_EQ(adapter_->AccessEEPROM(words, json, c.write), 1u) << words.back();
    }
    EXPECT_EQ(Sent(0, 0x06EE).size(), 3u) << "nothing sent for refused words";
    Words write = {"P:20", "O:0", "V:5"};
    ASSERT_EQ(adapter_->AccessEEPROM(write, json, true), 0u);
    EXPECT_EQ(json, "{\r\n}");
}

// On a port in an SFP cage the selector travels in the SFP page byte (22,
// flag 0x10) and not in the QSFP one; the SFP module holds page 0 only, so
// a read under another selector is the firmware's failure and no bytes.
TEST_F(OskalandAdapter, EepromSelectorOfAnSfpCage)
{
    // The function serves MAC port 1, the SFP28 cage.
    Model(0).registers().Poke(sim::OzukModel::kPortNumberBase, 1);
    Model(0).firmware().topology_own_port = 1;
    Model(0).firmware().port_modules[1].image[0x10] = 0x5C;
    Adapter_Oskaland *adapter = Add(1);
    ASSERT_NE(adapter, nullptr);
    std::string json;
    Words read = {"P:10", "O:0"};
    ASSERT_EQ(adapter->AccessEEPROM(read, json, false), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("10"), "5C");
    Words paged = {"P:10", "O:2"};
    json.clear();
    EXPECT_NE(adapter->AccessEEPROM(paged, json, false), 0u);
    EXPECT_TRUE(json.empty());
    const auto sent = Sent(0, 0x06EE);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back().request[16], 1u) << "the MAC port";
    EXPECT_EQ(sent.back().request[19] & 0x18, 0x10u) << "the SFP page flag";
    EXPECT_EQ(sent.back().request[22], 2u) << "the selector in the SFP page byte";
    EXPECT_EQ(sent.back().request[23], 0u);
}

// The GPIO controller the link topology names must be the part the pin
// type expects (the expander 0x21, the IO block 0): a topology answering
// another part number for the expander makes every expander access 1,
// while the IO block still answers.
TEST_F(OskalandRegTest, GpioExpanderOfAnotherPartIsRefused)
{
    std::string error;
    ASSERT_TRUE(Model(0).Configure("gpio-expander-part", "0x20", &error)) << error;
    const size_t queried = Sent(0, 0x06ED).size();
    for (Words words : std::vector<Words>{{"P:3", "T:EXPANDER"}, {"P:ALL", "T:EXPANDER"}}) {
        std::string json;
        EXPECT_EQ(adapter_->AccessGPIO(words, json, false), 1u) << words.front();
        EXPECT_TRUE(json.empty());
    }
    Words write = {"P:3", "T:EXPANDER", "V:1"};
    std::string json;
    EXPECT_EQ(adapter_->AccessGPIO(write, json, true), 1u);
    EXPECT_EQ(Sent(0, 0x06ED).size(), queried) << "no pin is read on the wrong part";
    EXPECT_TRUE(Sent(0, 0x06EC).empty()) << "nor written";
    Words io = {"P:3", "T:IO"};
    EXPECT_EQ(adapter_->AccessGPIO(io, json, false), 0u);
    EXPECT_FALSE(Model(0).Configure("gpio-expander-part", "256", &error));
}

TEST_F(OskalandRegTest, GpioPinsOfBothControllers)
{
    const struct {
        Words words;
        bool write;
        u32 status;
        size_t members;
    } kCases[] = {
        {{"P:23", "T:IO"}, false, 0, 1},       {{"P:ALL", "T:IO"}, false, 0, 24},
        {{"P:ALL", "T:EXPANDER"}, false, 0, 16}, {{"P:15", "T:EXPANDER"}, false, 0, 1},
        {{"P:16", "T:EXPANDER"}, false, 1, 0}, {{"P:24", "T:IO"}, false, 1, 0},
        {{"P:-1", "T:IO"}, false, 1, 0},       {{"P:3", "T:IO", "V:1"}, false, 1, 0},
        {{"P:3", "T:IO"}, true, 1, 0},         {{"P:ALL", "T:IO", "V:1"}, true, 1, 0},
        {{"P:3", "T:OTHER"}, false, 1, 0},     {{"P:3"}, false, 1, 0},
        {{"P:3", "T:IO", "V:2"}, true, 1, 0},  {{"P:3", "T:IO", "PHY:OKL"}, false, 1, 0},
        {{"P:3", "T:IO", "V:1"}, true, 0, 1},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.words.front() + " " + c.words.back());
        Words words = c.words;
        std::string json;
        ASSERT_EQ(adapter_->AccessGPIO(words, json, c.write), c.status);
        if (c.status == 0) {
            EXPECT_EQ(ParseJson(json).size(), c.members);
        }
    }
    Words pin = {"P:3", "T:IO"}, other = {"P:3", "T:EXPANDER"};
    std::string json;
    ASSERT_EQ(adapter_->AccessGPIO(pin, json, false), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("3"), "1") << "the written pin";
    ASSERT_EQ(adapter_->AccessGPIO(other, json, false), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("3"), "0") << "the expander's own pin";
}

} // namespace
} // namespace zkt::test
