// The Ondel PHY's PCIe receive component over a map of its LCB window and
// the lanes' analog registers: lane checks before any access, the VGA and
// CTLE keys with the equaliser's bypass following the short channel, and the
// sixteen margin measurements on the virtual clock against a scripted table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "json_writer.h"
#include "os_platform.h"
#include "pcie_rx.h"
#include "sim/core/virtual_clock.h"

namespace {

// Analog registers as a map. Writing 0x2000 to a lane's 0x658 starts the
// next measurement, whose words 0x634 (a) and 0x630 (b) then read from the
// script.
class RxAnalogAdapter : public CAdapter {
public:
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB) override
    {
        accesses++;
        value = lcb[address];
        return 0;
    }
    u32 ReadAnalogPCIe(u32 offset, u32 *value) override
    {
        accesses++;
        if (offset == failing)
            return 0xC86B8013u;
        const u32 reg = offset & 0xFFF;
        if (measurement > 0 && (reg == 0x634 || reg == 0x630)) {
            const auto &pair = script.at(measurement - 1);
            *value = reg == 0x634 ? pair.first : pair.second;
        } else {
            *value = analog[offset];
        }
        return 0;
    }
    u32 WriteAnalogPCIe(u32 offset, u32 value) override
    {
        accesses++;
        writes.push_back({offset, value});
        if ((offset & 0xFFF) == 0x658 && value == 0x2000)
            measurement++;
        return 0;
    }
    std::map<u32, u32> lcb, analog;
    std::vector<std::pair<u32, u32>> script; // (a, b) per measurement
    std::vector<std::pair<u32, u32>> writes;
    size_t measurement = 0;
    u32 accesses = 0, failing = 0;
};

class PCIeRxOndelTest : public ::testing::Test {
protected:
    PCIeRxOndelTest() { zel::os::SetClock(&clock_); }
    ~PCIeRxOndelTest() override { zel::os::SetClock(nullptr); }
    zkt::sim::VirtualClock clock_;
    RxAnalogAdapter adapter_;
    PCIeRxOndel rx_{&adapter_};
    JSONWriter json_;
};

TEST_F(PCIeRxOndelTest, LanesAboveSevenAreRefusedUntouched)
{
    EXPECT_EQ(rx_.GetRxDetect(8, json_), 1u);
    EXPECT_EQ(rx_.GetVGA(8, json_), 1u);
    EXPECT_EQ(rx_.GetCtle(255, json_), 1u);
    EXPECT_EQ(rx_.GetVOM(8, json_), 1u);
    EXPECT_EQ(adapter_.accesses, 0u);
    EXPECT_EQ(json_.GetJsonString(), JSONWriter().GetJsonString());
    adapter_.lcb[0x7168] = 0x08;
    ASSERT_EQ(rx_.GetRxDetect(3, json_), 0u);
    ASSERT_EQ(rx_.GetRxDetect(2, json_), 0u); // the same key keeps both lanes' values
    EXPECT_EQ(json_.GetJsonString(), "{\r\n    \"RX-DETECT\":[true,false]\r\n}");
    JSONWriter lane3;
    ASSERT_EQ(rx_.GetRxDetect(3, lane3), 0u);
    EXPECT_EQ(lane3.GetJsonString(), "{\r\n    \"RX-DETECT\":true\r\n}");
}

TEST_F(PCIeRxOndelTest, VgaFieldsOfTheLanesRegister)
{
    // Lane 2's 0x7F4: gain 1 = 0x55, stable 1; even gain 2 = 0x2A; odd gain 2
    // = 0x7F; short channel; FSM state 5; gain 2 and odd stable, even not.
    adapter_.analog[0x27F4] = 0x55u | 1u << 8 | 0x2Au << 9 | 0x7Fu << 17 | 1u << 25 | 5u << 26 | 1u << 29 | 1u << 31;
    ASSERT_EQ(rx_.GetVGA(2, json_), 0u);
    JSONWriter expected;
    expected.AddKeyValue("VGA-GAIN-1", 0x55u);
    expected.AddKeyValue("VGA-GAIN-1-STABLE", true);
    expected.AddKeyValue("VGA-GAIN-2-STABLE", true);
    expected.AddKeyValue("VGA-SHORT-CH", true);
    expected.AddKeyValue("VGA-FSM-STATE", 5u);
    expected.AddKeyValue("EVEN-VGA-GAIN-2", 0x2Au);
    expected.AddKeyValue("EVEN-VGA-2-STABLE", false);
    expected.AddKeyValue("ODD-VGA-GAIN-2", 0x7Fu);
    expected.AddKeyValue("ODD-VGA-2-STABLE", true);
    EXPECT_EQ(json_.GetJsonString(), expected.GetJsonString());
}

// An unreadable VGA register adds no key: a report of zeros would read as
// an untrained receiver.
TEST_F(PCIeRxOndelTest, AnUnreadableVgaRegisterAddsNothing)
{
    adapter_.analog[0x27F4] = 0xFFFFFFFFu;
    adapter_.failing = 0x27F4;
    EXPECT_EQ(rx_.GetVGA(2, json_), 0xC86B8013u);
    EXPECT_EQ(json_.GetJsonString(), JSONWriter().GetJsonString());
}

TEST_F(PCIeRxOndelTest, CtleBypassFollowsTheShortChannel)
{
    const struct {
        u32 vga, shortReg, tune;
        bool shortChannel;
        u32 bypass;
    } cases[] = {
        {0, 0, 0, false, 0},          {1u << 25, 0, 0, true, 1}, {0, 2, 0, true, 1},
        {0, 0, 1u << 10, false, 1},   {1u << 25, 2, 1u << 10, true, 1},
    };
    for (const auto &c : cases) {
        adapter_.analog[0x17F4] = c.vga;
        adapter_.analog[0x1A7C] = c.shortReg;
        adapter_.analog[0x1A18] = 0x7u << 2 | 0x3;
        adapter_.analog[0x1A24] = c.tune | 0x3FF;
        JSONWriter json, expected;
        ASSERT_EQ(rx_.GetCtle(1, json), 0u);
        expected.AddKeyValue("CTLE-SHORT-CH", c.shortChannel);
        expected.AddKeyValue("CTLE-LPF-R1-SEL", 7u);
        expected.AddKeyValue("CTLE-BP", c.bypass);
        expected.AddKeyValue("CTLE-TUNE", 0x3FFu);
        EXPECT_EQ(json.GetJsonString(), expected.GetJsonString());
    }
    // A failing read of the last register adds no key at all.
    adapter_.failing = 0x1A24;
    EXPECT_EQ(rx_.GetCtle(1, json_), 0xC86B8013u);
    EXPECT_EQ(json_.GetJsonString(), JSONWriter().GetJsonString());
}

TEST_F(PCIeRxOndelTest, MarginIsTheMeanOfTheEighthAndNinthMeasurement)
{
    // Unsorted on purpose: results 7 and 8 are taken in measured order.
    for (u32 i = 0; i < 16; i++)
        adapter_.script.push_back({0x100 * i, 0x100 * (i * 3 + 40)});
    adapter_.script[7] = {0x1234, 0x9A00};
    adapter_.script[8] = {0x0800, 0x7F55};
    const u64 start = clock_.Peek();
    ASSERT_EQ(rx_.GetVOM(4, json_), 0u);
    // The mean Python computes from the same two pairs.
    JSONWriter expected;
    expected.AddKeyValue("VOM", -99.3125);
    EXPECT_EQ(json_.GetJsonString(), expected.GetJsonString());
    EXPECT_GE(clock_.Peek() - start, 16 * 500000000ull);
    ASSERT_EQ(adapter_.writes.size(), 80u);
    using Writes = std::vector<std::pair<u32, u32>>;
    const Writes first(adapter_.writes.begin(), adapter_.writes.begin() + 5);
    EXPECT_EQ(first, (Writes{{0x4634, 0}, {0x4630, 0}, {0x4664, 0x21060F}, {0x4638, 3}, {0x4658, 0x2000}}));

    // p never above q: every result is 0.
    adapter_.script.assign(16, {0x9000, 0x9000});
    adapter_.script[8] = {0x9100, 0x0100};
    adapter_.measurement = 0;
    JSONWriter flat;
    ASSERT_EQ(rx_.GetVOM(0, flat), 0u);
    EXPECT_EQ(flat.GetJsonString(), "{\r\n    \"VOM\":0\r\n}");
    EXPECT_EQ(PCIeVomResult(0x9000, 0x9000), 0.0);

    // A failing access ends the measuring with nothing added.
    adapter_.measurement = 0;
    adapter_.failing = 0x0630;
    JSONWriter none;
    EXPECT_EQ(rx_.GetVOM(0, none), 0xC86B8013u);
    EXPECT_EQ(none.GetJsonString(), JSONWriter().GetJsonString());
}

} // namespace
