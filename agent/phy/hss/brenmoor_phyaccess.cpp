// The SerDes block's address arithmetic, the two multiplexer decode tables
// and the port-to-lane mapping.
#include "brenmoor_phyaccess.h"

#include <cstddef>

namespace {

constexpr int kNoField = -1;

// First stage: a 2-bit field of mux register 0 gives a second-stage index.
constexpr int kFirstStage[8][4] = {
    {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {4, 5, 6, 7}, {4, 5, 6, 7}, {4, 5, 6, 7},
};
constexpr int kFirstFields[8][3] = {
    {0, 15, 14}, {0, 7, 6}, {0, 13, 12}, {0, 11, 10}, {0, 9, 8}, {0, 5, 4}, {0, 3, 2}, {0, 1, 0},
};
// Second stage: a field of mux register 1 (or none) gives the physical lane.
constexpr int kSecondStage[8][4] = {
    {0, 0, 0, 0}, {1, 4, 5, -1}, {2, 6, -1, -1}, {3, 5, 6, 7}, {4, 1, 3, -1}, {5, 5, 5, 5}, {6, 6, 6, 6}, {7, 0, -1, -1},
};
constexpr int kSecondFields[8][3] = {
    {1, kNoField, kNoField}, {1, 13, 12}, {1, 10, 10}, {1, 9, 8},
    {1, 6, 5},               {1, kNoField, kNoField}, {1, kNoField, kNoField}, {1, 4, 4},
};

// A known configuration: its name and the ten register values in the order
// of getPortMapping's arguments. Only the configurations in use are listed;
// the name is informational.
struct ConfigRow {
    const char *name;
    u32 values[10];
};
constexpr ConfigRow kConfigs[] = {
    {"0_0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"10_0_P0_KR_P1_KR_P2_KR_P3_KR", {0x0000, 0x00F0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
    {"3_0_limited_kx", {0x0000, 0x0000, 0, 0x0, 0, 0x800000, 0x800000, 0x800000, 0, 0}},
};
// The KR2 devices' table differs in one row.
constexpr ConfigRow kKr2Configs[] = {
    {"0_0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"10_0_P0_KR_P1_KR_P2_KR_P3_KR", {0x0000, 0x00F0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
    {"10_0_4_KX_clause37", {0x0000, 0x0000, 0, 0x0, 0, 0x800000, 0x800000, 0x800000, 0, 0}},
};

template <size_t N> const char *FindConfig(const ConfigRow (&rows)[N], const u32 (&values)[10])
{
    for (const ConfigRow &row : rows) {
        bool same = true;
        for (int i = 0; i < 10; i++)
            same = same && row.values[i] == values[i];
        if (same)
            return row.name;
    }
    return "Unknown";
}

} // namespace

u32 getAddr(int address)
{
    return static_cast<u32>(address) & 0xFFFF;
}

u32 getAddr(int address, int, int)
{
    return static_cast<u32>(address);
}

u32 getLaneAddr(int lane, int reg, int, int)
{
    return static_cast<u32>(lane) << 12 | static_cast<u32>(reg);
}

u32 ext2intAddr(u32 a)
{
    if (a < 0x8C035)
        return (a & 0x3FFF) + 0xC000;
    return (((a >> 3) & 0xFFC) | (a & 3)) + 0xC000 + ((a << 9) & 0x3800);
}

u32 getPCSAddr(int port, int external)
{
    return 0xC000 + static_cast<u32>(port) * 0x800 + (ext2intAddr(static_cast<u32>(external)) & 0x7FF);
}

u32 getPCSAddr(int port, int external, int, int)
{
    return getPCSAddr(port, external);
}

int getLoBit(int, int, int lo)
{
    return lo;
}

int getHiBit(int, int hi, int)
{
    return hi;
}

u32 getFieldValue(int, int hi, int lo, u32 value)
{
    const int width = hi > lo ? hi - lo + 1 : 1;
    const u32 mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (value >> lo) & mask;
}

int getMuxValue(const int table[][4], const int fields[][3], int registerValue, int index)
{
    if (static_cast<unsigned>(index) > 7)
        return 0;
    const int hi = fields[index][1], lo = fields[index][2];
    if (hi < 0 || lo < 0)
        return table[index][0];
    const u32 field = getFieldValue(fields[index][0], hi, lo, static_cast<u32>(registerValue));
    return field < 4 ? table[index][field] : 0;
}

int muxLane(u32 mux0, u32 mux1, int index)
{
    const int second = getMuxValue(kFirstStage, kFirstFields, static_cast<int>(mux0), index);
    return getMuxValue(kSecondStage, kSecondFields, static_cast<int>(mux1), second);
}

const char *getCfgID(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u32 pcs0, u32 pcs1, u32 pcs2, u32 pcs3, u32 ext0,
                     u32 ext1)
{
    return FindConfig(kConfigs, {mux0, mux1, reg2, reg3, pcs0, pcs1, pcs2, pcs3, ext0, ext1});
}

const char *getKR2CfgID(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u32 pcs0, u32 pcs1, u32 pcs2, u32 pcs3, u32 ext0,
                        u32 ext1)
{
    return FindConfig(kKr2Configs, {mux0, mux1, reg2, reg3, pcs0, pcs1, pcs2, pcs3, ext0, ext1});
}

PortLaneMap getPortMapping(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u32 pcs0, u32 pcs1, u32 pcs2, u32 pcs3, u32 ext0,
                           u32 ext1, bool kr2)
{
    PortLaneMap map;
    map.configName = kr2 ? getKR2CfgID(mux0, mux1, reg2, reg3, pcs0, pcs1, pcs2, pcs3, ext0, ext1)
                         : getCfgID(mux0, mux1, reg2, reg3, pcs0, pcs1, pcs2, pcs3, ext0, ext1);
    const u32 pcs[4] = {pcs0, pcs1, pcs2, pcs3};
    bool active[4] = {};
    u32 activePorts = 0;
    for (int p = 0; p < 4; p++) {
        active[p] = kr2 ? (pcs[p] & 0x00800000u) == 0 : pcs[p] != 0x00800000u;
        activePorts += active[p];
    }
    u32 enabledLanes = 0;
    for (int bit = 0; bit < 4; bit++)
        enabledLanes += ((mux1 >> bit) & 1) == 0 ? 1 : 0;
    for (int bit = 0; bit < 4; bit++)
        enabledLanes += ((reg3 >> bit) & 1) == 0 ? 1 : 0;
    if (activePorts == 0)
        return map;
    const u32 lanesPerPort = enabledLanes / activePorts;
    // Each active port gets the entry of its own number; its lanes follow
    // its rank among the active ports. A lane whose first-stage index lies
    // past the table (two lanes each on four ports) would alias physical
    // lane 0, another port's lane: such an entry stays invalid.
    u32 rank = 0;
    for (int p = 0; p < 4; p++) {
        if (!active[p])
            continue;
        const int k = static_cast<int>(rank++);
        int indexes[4] = {k, 2 + 3 * k, 3 + 3 * k, 4 + 3 * k};
        if (lanesPerPort != 1 && lanesPerPort != 2 && lanesPerPort != 4)
            continue;
        bool inTable = true;
        for (u32 j = 0; j < lanesPerPort; j++)
            inTable = inTable && indexes[j] <= 7;
        if (!inTable)
            continue;
        PortLanes &entry = map.ports[p];
        entry.valid = 1;
        entry.count = lanesPerPort;
        for (u32 j = 0; j < lanesPerPort; j++)
            entry.lanes[j] = static_cast<u32>(muxLane(mux0, mux1, indexes[j]));
    }
    return map;
}
