// The 40-gigabit SerDes block's address conversion and port-to-lane mapping:
// the mapping's cases against their expected lanes and against an
// independent Python model, the configuration names, and the lane table
// the HSS object reads at construction (the own port's PCS register as it
// was found afterwards).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brenmoor_phyaccess.h"
#include "hss_brenmoor_test_support.h"

namespace hss_brenmoor_map_test {

constexpr u32 kOff = 0x00800000;  // an inactive port's PCS register

struct MapCase {
    const char *name;
    u32 mux0, mux1, reg3;
    u32 pcs[4];
    bool kr2;
};
// mux1's and reg3's low nibbles enable lanes (0 bits); mux0 and the upper
// bits of mux1 steer the multiplexers.
const MapCase kMaps[] = {
    {"four ports, one lane each", 0x6C93, 0x1A50, 0xF, {0, 0, 0, 0}, false},
    {"two ports, four lanes each", 0x6C93, 0x1A50, 0x0, {0, 0, kOff, kOff}, false},
    {"one port, eight lanes", 0x6C93, 0x1A50, 0x0, {0, kOff, kOff, kOff}, false},
    {"ports 0 and 2, four lanes each", 0x2B1E, 0x2540, 0x0, {0, kOff, 0, kOff}, false},
    {"four ports, two lanes each", 0x6C93, 0x1A50, 0x0, {0, 0, 0, 0}, false},
    {"KR2: bit 23 with other bits is inactive", 0x0000, 0x0000, 0xF, {0, kOff | 1, 0x10, kOff}, true},
    {"not KR2: only exactly 0x00800000 is inactive", 0x0000, 0x0000, 0xC, {0, kOff | 1, 0x10, kOff}, false},
    {"no port active", 0x6C93, 0x1A50, 0x0, {kOff, kOff, kOff, kOff}, false},
};

std::vector<std::string> Python(const std::vector<std::string> &requests)
{
    return zkt::test::PythonLines("brenmoor_lane_map.py", requests);
}

std::string Hex(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

std::string MapText(const PortLaneMap &map)
{
    std::string text;
    for (const PortLanes &entry : map.ports) {
        text += text.empty() ? "" : " ";
        text += std::to_string(entry.valid) + " " + std::to_string(entry.count);
        for (u32 lane : entry.lanes)
            text += " " + std::to_string(static_cast<int>(lane));
    }
    return text;
}

PortLaneMap Map(const MapCase &c)
{
    return getPortMapping(c.mux0, c.mux1, 0, c.reg3, c.pcs[0], c.pcs[1], c.pcs[2], c.pcs[3], 0, 0, c.kr2);
}

TEST(BrenmoorLaneMap, AddressesMuxLanesAndMapsAgreeWithThePythonModel)
{
    std::vector<std::string> requests, ours;
    for (u32 address : {0x8C000u, 0x8C004u, 0x8C00Cu, 0x8C034u, 0x8C035u, 0x8C260u, 0x8C264u, 0x8C480u, 0x8C200u}) {
        requests.push_back("ext " + Hex(address));
        ours.push_back(std::to_string(ext2intAddr(address)));
    }
    for (const MapCase &c : kMaps) {
        for (int index = -1; index <= 12; index++) {
            requests.push_back("mux " + Hex(c.mux0) + " " + Hex(c.mux1) + " " + std::to_string(index));
            ours.push_back(std::to_string(muxLane(c.mux0, c.mux1, index)));
        }
        std::string line = "map " + Hex(c.mux0) + " " + Hex(c.mux1) + " 0 " + Hex(c.reg3);
        for (u32 pcs : c.pcs)
            line += " " + Hex(pcs);
        requests.push_back(line + " 0 0 " + (c.kr2 ? "1" : "0"));
        ours.push_back(MapText(Map(c)));
    }
    EXPECT_EQ(ours, Python(requests));
}

TEST(BrenmoorLaneMap, CasesGiveTheirLanes)
{
    auto m = [](const MapCase &c, int i) { return static_cast<u32>(muxLane(c.mux0, c.mux1, i)); };
    const MapCase &four = kMaps[0];
    PortLaneMap map = Map(four);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(map.ports[p].count, 1u) << p;
        EXPECT_EQ(map.ports[p].lanes[0], m(four, p)) << p;
    }
    const MapCase &two = kMaps[1];
    map = Map(two);
    EXPECT_EQ(map.ports[0].count, 4u);
    EXPECT_EQ(std::vector<u32>(map.ports[0].lanes, map.ports[0].lanes + 4),
              (std::vector<u32>{m(two, 0), m(two, 2), m(two, 3), m(two, 4)}));
    EXPECT_EQ(std::vector<u32>(map.ports[1].lanes, map.ports[1].lanes + 4),
              (std::vector<u32>{m(two, 1), m(two, 5), m(two, 6), m(two, 7)}));
    EXPECT_FALSE(map.ports[2].valid);
    // Eight lanes on one port is no lane count the block has.
    map = Map(kMaps[2]);
    EXPECT_EQ(map.ports[0].valid, 0);
    EXPECT_EQ(map.ports[0].count, 0u);
}

// Two mends: an active port's lanes land in the entry of its own number
// (ports 0 and 2 left port 2 without lanes when entries were filled in
// order), and with two lanes each on four ports the entries whose second
// lane would come from past the mux table (aliasing physical lane 0, port
// 0's lane) stay invalid.
TEST(BrenmoorLaneMap, EntriesByPortNumberAndNoAliasedLanes)
{
    const MapCase &split = kMaps[3];
    PortLaneMap map = Map(split);
    EXPECT_TRUE(map.ports[0].valid);
    EXPECT_FALSE(map.ports[1].valid);
    ASSERT_TRUE(map.ports[2].valid);
    EXPECT_EQ(map.ports[2].count, 4u);
    EXPECT_EQ(map.ports[2].lanes[0], static_cast<u32>(muxLane(split.mux0, split.mux1, 1)));

    map = Map(kMaps[4]);
    EXPECT_EQ(map.ports[0].count, 2u);
    EXPECT_EQ(map.ports[1].count, 2u);
    EXPECT_FALSE(map.ports[2].valid);
    EXPECT_FALSE(map.ports[3].valid);
}

TEST(BrenmoorLaneMap, AddressArithmetic)
{
    EXPECT_EQ(ext2intAddr(0x8C034), 0xC034u);
    EXPECT_EQ(ext2intAddr(0x8C035), 0xF005u);  // already the second formula
    EXPECT_EQ(ext2intAddr(0x8C260), 0xC84Cu);
    EXPECT_EQ(ext2intAddr(0x8C480), 0xC890u);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(getPCSAddr(p, 0x8C260), 0xC04Cu + p * 0x800u);
        EXPECT_EQ(getPCSAddr(p, 0x8C480), 0xC090u + p * 0x800u);
    }
    EXPECT_EQ(getAddr(0x8C004), 0xC004u);
    EXPECT_EQ(getLaneAddr(5, 0x814, 31, 0), 0x5814u);
    EXPECT_EQ(getFieldValue(0, 13, 7, 0x3F80), 0x7Fu);
    EXPECT_EQ(getFieldValue(0, 4, 4, 0x10), 1u);
}

TEST(BrenmoorLaneMap, ConfigurationNames)
{
    EXPECT_STREQ(getPortMapping(0, 0x00F0, 0, 0xF, 0, 0, 0, 0, 0, 0, false).configName,
                 "10_0_P0_KR_P1_KR_P2_KR_P3_KR");
    EXPECT_STREQ(getCfgID(0, 0, 0, 0, 0, kOff, kOff, kOff, 0, 0), "3_0_limited_kx");
    EXPECT_STREQ(getKR2CfgID(0, 0, 0, 0, 0, kOff, kOff, kOff, 0, 0), "10_0_4_KX_clause37");
    EXPECT_STREQ(getCfgID(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), "Unknown");
}

// The object reads its port's lanes; the own port's PCS register counts as
// active while the block is read and is put back as it was.
TEST(BrenmoorLaneMap, ConstructionReadsTheOwnPortsLanes)
{
    struct Case {
        u8 activePorts;
        u32 port;
        u32 reg3;
        u8 laneCount;
    };
    const Case cases[] = {
        {0x0F, 2, 0xF, 1},  // four ports, one lane each
        {0x03, 1, 0x0, 4},  // two ports, four lanes each
        {0x01, 1, 0x0, 4},  // port 1 inactive on the block but counted while it reads: two ports
        {0x05, 2, 0x0, 4},  // ports 0 and 2: port 2 has its lanes
        {0x01, 0, 0x0, 0},  // eight lanes on one port: none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.activePorts) + " port " + std::to_string(c.port));
        zkt::test::BrenmoorHssFixture fixture(0x6C93, 0x1A50, 0, c.reg3, c.activePorts, c.port);
        const u32 own = getPCSAddr(static_cast<int>(c.port), 0x8C260);
        const u32 before = fixture.adapter.model.Peek(0, own);
        HSS_Brenmoor &hss = fixture.Build();
        EXPECT_EQ(hss.port, c.port);
        EXPECT_EQ(hss.laneCount, c.laneCount);
        u32 pcs[4];
        for (u32 p = 0; p < 4; p++)
            pcs[p] = ((c.activePorts >> p) & 1) || p == c.port ? 0 : kOff;
        const PortLaneMap expected = getPortMapping(0x6C93, 0x1A50, 0, c.reg3, pcs[0], pcs[1], pcs[2], pcs[3], 0, 0, false);
        ASSERT_EQ(hss.physicalLanes.size(), c.laneCount);
        for (u32 j = 0; j < c.laneCount; j++)
            EXPECT_EQ(hss.physicalLanes[j], expected.ports[c.port].lanes[j] & 0xFF) << j;
        EXPECT_EQ(fixture.adapter.model.Peek(0, own), before);
    }
}

// An own PCS register that cannot be read is left alone: the word cleared of
// bit 23 and then "restored" would both be built on a value never read, and
// the port's configuration would end up 0.
TEST(BrenmoorLaneMap, AnUnreadableOwnRegisterIsNotWritten)
{
    for (const u32 port : {0u, 2u}) {
        SCOPED_TRACE(port);
        zkt::test::BrenmoorHssFixture fixture(0x6C93, 0x1A50, 0, 0xF, 0x0F, port);
        const u32 own = getPCSAddr(static_cast<int>(port), 0x8C260);
        fixture.adapter.model.Poke(0, own, 0x00C01234);
        fixture.adapter.failingReads = {{0, own}};
        fixture.Build();
        EXPECT_EQ(fixture.adapter.model.Peek(0, own), 0x00C01234u);
    }
}

} // namespace hss_brenmoor_map_test
