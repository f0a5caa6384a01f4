// Copper link set-up and link state: the advertisement and pause bits per
// setting, the forcing step's register bits, the cable-length tables and
// estimates, polarity, PHY information and downshift per PHY kind over a
// register map; and end to end on the simulated gigabit port: identify the
// PHY, reset and power it, advertise and renegotiate to the resolved speed,
// force 100 full, and read polarity and cable length.
#include "../module0/kzq6x_test_support.h"
#include "../zel_test_support.h"
#include "sim/gigabit/gbe_phy.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_phy_copper.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"

#include <map>
#include <vector>

namespace zkt::test {
namespace {

struct MapPhy {
    static inline std::map<u32, u16> regs;
    static inline std::vector<std::pair<u32, u16>> writes;
    static inline std::vector<u32> reads;
    static inline u32 failing = ~0u;
    static s32 Read(tavo_hw *, u32 reg, u16 *value)
    {
        reads.push_back(reg);
        if (reg == failing)
            return TAVO_E_PHY;
        *value = regs[reg];
        return TAVO_OK;
    }
    static s32 Write(tavo_hw *, u32 reg, u16 value)
    {
        if (reg == failing)
            return TAVO_E_PHY;
        writes.emplace_back(reg, value);
        regs[reg] = value;
        return TAVO_OK;
    }
    static void Clear()
    {
        regs.clear();
        writes.clear();
        reads.clear();
        failing = ~0u;
    }
};

class CopperOnMap : public testing::Test {
protected:
    void SetUp() override
    {
        MapPhy::Clear();
        hw_.phy.ops.read_reg = &MapPhy::Read;
        hw_.phy.ops.write_reg = &MapPhy::Write;
        hw_.phy.media_type = tavo_media_type_copper;
    }
    VirtualHost host_;
    tavo_hw hw_ = {};
};

TEST_F(CopperOnMap, AdvertisementAndPauseBitsPerSetting)
{
    struct Row {
        u16 advertised, mask;
        u32 fc;
        s32 status;
        u16 reg4, reg9;   // speed and pause bits of register 4; register 9's gigabit bits
        u16 advertised_after;
    } rows[] = {
        {0x002F, 0x002F, tavo_fc_full, TAVO_OK, 0x0DE0, 0x0200, 0x002F},
        {0x0008, 0x002F, tavo_fc_rx_pause, TAVO_OK, 0x0D00, 0x0000, 0x0008},
        {0x0001, 0x002F, tavo_fc_tx_pause, TAVO_OK, 0x0820, 0x0000, 0x0001},
        {0x0006, 0x002F, tavo_fc_none, TAVO_OK, 0x00C0, 0x0000, 0x0006},
        {0x0010, 0x003F, tavo_fc_none, TAVO_OK, 0x0000, 0x0000, 0x0010}, // 1000 half is refused
        {0x0020, 0x000F, tavo_fc_none, TAVO_OK, 0x0000, 0xFFFF, 0x0000}, // no register 9 without it in the mask
        {0x000F, 0x002F, (u32)7, TAVO_E_CONFIG, 0xFFFF, 0xFFFF, 0x000F},
    };
    for (const Row &row : rows) {
        MapPhy::Clear();
        MapPhy::regs = {{4, 0x0DE1}, {9, 0x0300}};
        hw_.phy.advertised_speeds = row.advertised;
        hw_.phy.autoneg_speed_mask = row.mask;
        hw_.fc.current_mode = (tavo_fc_mode)row.fc;
        EXPECT_EQ(tavo_phy_setup_autoneg(&hw_), row.status) << row.advertised;
        EXPECT_EQ(hw_.phy.advertised_speeds, row.advertised_after) << row.advertised;
        if (row.status != TAVO_OK) {
            EXPECT_TRUE(MapPhy::writes.empty()) << "nothing written for a bad flow-control mode";
            continue;
        }
        EXPECT_EQ(MapPhy::regs[4] & 0x0DE0, row.reg4) << row.advertised;
        EXPECT_EQ(MapPhy::regs[4] & 0x001F, 0x0001) << "the selector stays";
        if (row.reg9 == 0xFFFF) {
            EXPECT_EQ(MapPhy::regs[9], 0x0300) << "register 9 untouched";
        } else {
            EXPECT_EQ(MapPhy::regs[9] & 0x0300, row.reg9) << row.advertised;
        }
    }
}

TEST_F(CopperOnMap, AutonegNarrowsToTheMaskAndRestarts)
{
    MapPhy::regs = {{0, 0x0140}, {4, 0x0001}, {9, 0}};
    hw_.phy.autoneg_speed_mask = 0x002F;
    hw_.phy.advertised_speeds = 0x0040; // nothing inside the mask: the whole mask
    hw_.fc.current_mode = tavo_fc_none;
    ASSERT_EQ(tavo_copper_link_autoneg(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.advertised_speeds, 0x002F);
    EXPECT_EQ(MapPhy::regs[0], 0x1340) << "autonegotiation on and restarted";
    EXPECT_TRUE(hw_.mac.get_link_status);
    // 2500 full is written only for the qzt identifier, through the clause-45 offset.
    MapPhy::Clear();
    hw_.phy.autoneg_speed_mask = 0x00AF;
    hw_.phy.advertised_speeds = 0x0080;
    ASSERT_EQ(tavo_phy_setup_autoneg(&hw_), TAVO_OK);
    EXPECT_EQ(MapPhy::regs.count(0x70020), 0u);
    hw_.phy.id = TAVO_PHY_ID_JQ63;
    ASSERT_EQ(tavo_phy_setup_autoneg(&hw_), TAVO_OK);
    EXPECT_EQ(MapPhy::regs[0x70020], 0x0080);
}

TEST_F(CopperOnMap, LinkPollAndDownshift)
{
    // A failed status read never counts as link.
    MapPhy::failing = 1;
    bool link = true;
    EXPECT_EQ(tavo_phy_has_link_generic(&hw_, 3, 10, &link), TAVO_E_PHY);
    EXPECT_FALSE(link);
    MapPhy::failing = ~0u;
    MapPhy::regs[1] = 0x0004;
    ASSERT_EQ(tavo_phy_has_link_generic(&hw_, 3, 10, &link), TAVO_OK);
    EXPECT_TRUE(link);
    MapPhy::regs[1] = 0;
    ASSERT_EQ(tavo_phy_has_link_generic(&hw_, 3, 10, &link), TAVO_OK);
    EXPECT_FALSE(link);

    struct Row {
        tavo_phy_type type;
        u32 reg;
        u16 bit;
    } rows[] = {{tavo_phy_m88, 17, 0x0020}, {tavo_phy_zgq_2, 19, 0x8000}, {tavo_phy_zv17, 0, 0},
                {tavo_phy_zv17_b, 0, 0},         {tavo_phy_zv20, 0, 0}};
    for (const Row &row : rows) {
        MapPhy::Clear();
        hw_.phy.type = row.type;
        hw_.phy.speed_downshifted = true;
        if (row.reg)
            MapPhy::regs[row.reg] = row.bit;
        ASSERT_EQ(tavo_check_downshift_generic(&hw_), TAVO_OK) << row.type;
        EXPECT_EQ(hw_.phy.speed_downshifted, row.reg != 0) << row.type;
        if (!row.reg) {
            EXPECT_TRUE(MapPhy::reads.empty()) << "no read on the ZV17 class";
        }
    }
}

TEST_F(CopperOnMap, CableLengthTables)
{
    struct M88 {
        u16 code;
        s32 status;
        u16 min, max, length;
    } m88[] = {{0, TAVO_OK, 0, 50, 25},      {1, TAVO_OK, 50, 80, 65},   {3, TAVO_OK, 110, 140, 125},
               {4, TAVO_OK, 140, 140, 140},  {5, TAVO_OK, 140, 255, 197}, {6, TAVO_E_PHY, 0, 0, 0},
               {7, TAVO_E_PHY, 0, 0, 0}};
    for (const M88 &row : m88) {
        hw_.phy.cable_length = hw_.phy.cable_length_min = hw_.phy.cable_length_max = 0;
        MapPhy::regs[17] = (u16)(row.code << 7 | 0x8C00);
        EXPECT_EQ(tavo_get_cable_length_m88(&hw_), row.status) << row.code;
        EXPECT_EQ(hw_.phy.cable_length_min, row.min) << row.code;
        EXPECT_EQ(hw_.phy.cable_length_max, row.max) << row.code;
        EXPECT_EQ(hw_.phy.cable_length, row.length) << row.code;
    }

    // ZGQ: the four AGC table values less the smallest and the largest, halved.
    struct Zgq {
        u16 index[4];
        s32 status;
        u16 min, max, length;
    } zgq[] = {
        {{20, 20, 20, 20}, TAVO_OK, 0, 21, 10},
        {{60, 70, 80, 112}, TAVO_OK, 0, 0, 0}, // expected values computed from the table below
        {{0, 20, 20, 20}, TAVO_E_PHY, 0, 0, 0},
        {{20, 113, 20, 20}, TAVO_E_PHY, 0, 0, 0},
    };
    const u16 *table = tavo_zgq_2_cable_length_table;
    for (Zgq &row : zgq) {
        if (row.index[0] == 60) {
            u16 values[4], sum = 0, lo = 0xFFFF, hi = 0;
            for (int i = 0; i < 4; i++) {
                values[i] = table[row.index[i]];
                sum = (u16)(sum + values[i]);
                lo = std::min(lo, values[i]);
                hi = std::max(hi, values[i]);
            }
            const u16 middle = (u16)((sum - lo - hi) / 2);
            row.min = middle > 15 ? (u16)(middle - 15) : 0;
            row.max = (u16)(middle + 15);
            row.length = (u16)((row.min + row.max) / 2);
        }
        hw_.phy.cable_length = hw_.phy.cable_length_min = hw_.phy.cable_length_max = 0;
        const u32 agc[] = {0x11B1, 0x12B1, 0x14B1, 0x18B1};
        for (int i = 0; i < 4; i++)
            MapPhy::regs[agc[i]] = (u16)(row.index[i] << 9 | 0x1FF);
        EXPECT_EQ(tavo_get_cable_length_zgq_2(&hw_), row.status) << row.index[0];
        EXPECT_EQ(hw_.phy.cable_length_min, row.min) << row.index[0];
        EXPECT_EQ(hw_.phy.cable_length_max, row.max) << row.index[0];
        EXPECT_EQ(hw_.phy.cable_length, row.length) << row.index[0];
    }
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[20], 6);
    EXPECT_EQ(table[112], 124);

    // ZV17: bits 2-9 of register 31; 255 is no measurement.
    MapPhy::regs[31] = 42 << 2;
    ASSERT_EQ(tavo_get_cable_length_zv17(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.cable_length, 42);
    MapPhy::regs[31] = 255 << 2;
    EXPECT_EQ(tavo_get_cable_length_zv17(&hw_), TAVO_E_PHY);
    EXPECT_EQ(hw_.phy.cable_length, 42);

    // Newer M88 PHYs: a measured length in metres or centimetres, the page put back.
    hw_.phy.id = TAVO_PHY_ID_JQ40;
    hw_.phy.addr = 1;
    MapPhy::regs[(7u << 16) | 17] = 250;
    MapPhy::regs[0x70015] = 0;
    ASSERT_EQ(tavo_get_cable_length_m88_gen2(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.cable_length, 2);
    EXPECT_EQ(hw_.phy.cable_length_min, 2);
    EXPECT_EQ(hw_.phy.cable_length_max, 2);
    hw_.phy.id = TAVO_PHY_ID_M88_DD0;
    MapPhy::regs[22] = 3;
    MapPhy::regs[21] = 0x0400;
    MapPhy::regs[17] = 77;
    ASSERT_EQ(tavo_get_cable_length_m88_gen2(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.cable_length, 77);
    EXPECT_EQ(MapPhy::regs[22], 3) << "the page in use before";
    hw_.phy.id = TAVO_PHY_ID_JQ63;
    EXPECT_EQ(tavo_get_cable_length_m88_gen2(&hw_), TAVO_OK);
    hw_.phy.id = 0x12345670;
    EXPECT_EQ(tavo_get_cable_length_m88_gen2(&hw_), TAVO_E_PHY);
}

TEST_F(CopperOnMap, PolarityAndInformationPerKind)
{
    // Polarity: a failed read leaves the field.
    MapPhy::regs[17] = 0x0002;
    ASSERT_EQ(tavo_check_polarity_m88(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.polarity_reversed, 1u);
    MapPhy::failing = 17;
    EXPECT_EQ(tavo_check_polarity_m88(&hw_), TAVO_E_PHY);
    EXPECT_EQ(hw_.phy.polarity_reversed, 1u);
    MapPhy::failing = ~0u;
    // ZGQ at 1000 Mb/s looks at 0x00B4 bits 3-6.
    MapPhy::regs[17] = 0xC000;
    MapPhy::regs[0xB4] = 0x0008;
    ASSERT_EQ(tavo_check_polarity_zgq(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.polarity_reversed, 1u);
    MapPhy::regs[17] = 0x4000;
    ASSERT_EQ(tavo_check_polarity_zgq(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.polarity_reversed, 0u);

    // Without link: -3, nothing changed.
    MapPhy::regs[1] = 0;
    hw_.phy.cable_length = 7;
    EXPECT_EQ(tavo_get_phy_info_m88(&hw_), TAVO_E_CONFIG);
    EXPECT_EQ(hw_.phy.cable_length, 7);
    hw_.phy.media_type = tavo_media_type_fiber;
    MapPhy::regs[1] = 0x0004;
    EXPECT_EQ(tavo_get_phy_info_m88(&hw_), TAVO_E_CONFIG) << "copper only";
    hw_.phy.media_type = tavo_media_type_copper;
    // An M88 at 100 Mb/s: the gigabit-only fields unknown, register 10 not read.
    MapPhy::reads.clear();
    MapPhy::regs[16] = 0x0002;
    MapPhy::regs[17] = 0x4040;
    ASSERT_EQ(tavo_get_phy_info_m88(&hw_), TAVO_OK);
    EXPECT_TRUE(hw_.phy.polarity_correction);
    EXPECT_TRUE(hw_.phy.crossover_active);
    EXPECT_EQ(hw_.phy.cable_length, 255);
    EXPECT_EQ(hw_.phy.local_rx, 255u);
    EXPECT_EQ(hw_.phy.remote_rx, 255u);
    for (u32 reg : MapPhy::reads)
        EXPECT_NE(reg, 10u);
    // At 1000 Mb/s: the cable-length slot and the receivers of register 10.
    hw_.phy.ops.get_cable_length = tavo_get_cable_length_m88;
    MapPhy::regs[17] = 0x8000 | 2 << 7;
    MapPhy::regs[10] = 0x2000;
    ASSERT_EQ(tavo_get_phy_info_m88(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.cable_length, 95);
    EXPECT_EQ(hw_.phy.local_rx, 1u);
    EXPECT_EQ(hw_.phy.remote_rx, 0u);
    // ZV17 class: register 26.
    MapPhy::regs[26] = 0x0200 | 0x0800 | 0x0400;
    MapPhy::regs[31] = 30 << 2;
    hw_.phy.ops.get_cable_length = tavo_get_cable_length_zv17;
    ASSERT_EQ(tavo_get_phy_info_zv17(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.phy.polarity_reversed, 1u);
    EXPECT_TRUE(hw_.phy.crossover_active);
    EXPECT_EQ(hw_.phy.cable_length, 30);
}

TEST_F(CopperOnMap, MasterSlaveOnAGigabitOnlyZgq)
{
    // Gigabit only: SmartSpeed off and manual master/slave cleared before the
    // request is applied.
    MapPhy::regs = {{16, 0x0080}, {18, 0x0000}, {9, 0x1800}};
    hw_.phy.type = tavo_phy_zgq_2;
    hw_.mac.autoneg = true;
    hw_.phy.advertised_speeds = TAVO_ADVERTISE_1000_FULL;
    hw_.phy.master_slave = 0;
    hw_.phy.mdix = 0;
    ASSERT_EQ(tavo_copper_link_setup_zgq(&hw_), TAVO_OK);
    EXPECT_EQ(MapPhy::regs[16], 0x0000);
    EXPECT_EQ(MapPhy::regs[9], 0x0800);
    EXPECT_EQ(MapPhy::regs[18], 0x1000) << "automatic crossover";
    EXPECT_EQ(hw_.phy.initial_master_slave, 3u) << "found automatic after the clear";
}

// ---- End to end on the simulated gigabit port ----

class CopperOnSim : public GbeAdapterTest {
protected:
    void SetUp() override
    {
        GbeAdapterTest::SetUp();
        ASSERT_EQ(Open(), ZEL_SUCCESS);
        // The family's PHY set-up binds the M88 routines of the port's PHY (an
        // M88 of the first generation: the older cable-length reader).
        tavo_phy_operations &ops = hw().phy.ops;
        ASSERT_NE(ops.init_params, nullptr);
        ASSERT_EQ(ops.init_params(&hw()), TAVO_OK);
        ASSERT_EQ(hw().phy.type, tavo_phy_m88);
        EXPECT_EQ(ops.force_speed_duplex, tavo_phy_force_speed_duplex_m88);
        EXPECT_EQ(ops.check_polarity, tavo_check_polarity_m88);
        EXPECT_EQ(ops.get_info, tavo_get_phy_info_m88);
        EXPECT_EQ(ops.get_cable_length, tavo_get_cable_length_m88);
        ops.commit = tavo_phy_sw_reset_generic;
        hw().phy.media_type = tavo_media_type_copper;
        hw().phy.autoneg_speed_mask = 0x002F;
        hw().fc.current_mode = tavo_fc_full;
        ASSERT_TRUE(phy().link_up());
    }
    zkt::sim::GbePhy &phy() { return model().phy(); }
    bool Link()
    {
        bool link = false;
        EXPECT_EQ(tavo_phy_has_link_generic(&hw(), 1, 0, &link), TAVO_OK);
        return link;
    }
};

// The identifier table: exact identifiers only, none of types 1, 3 or 14;
// the maker's other identifiers are the checks of the families that know
// them (the paged M88s for the module's paged access).
TEST(PhyIdentifierTable, ExactIdentifiersOfThePartsShape)
{
    const struct {
        u32 id;
        tavo_phy_type type;
    } cases[] = {
        {0x01410C20, tavo_phy_m88},       {0x01410EA0, tavo_phy_m88},    {0x01410CD1, tavo_phy_unknown},
        {TAVO_PHY_ID_ZGQ_2, tavo_phy_zgq_2}, {0x0E5A0D00, tavo_phy_unknown}, {TAVO_PHY_ID_YQD_2, tavo_phy_yqd},
        {TAVO_PHY_ID_M88_PAGED_A, tavo_phy_unknown}, {TAVO_PHY_ID_M88_JQ84, tavo_phy_unknown},
        {TAVO_PHY_ID_M88_ZV14, tavo_phy_unknown},    {0, tavo_phy_unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(tavo_get_phy_type_from_id(c.id), c.type);
    }
    EXPECT_EQ(tavo_get_maker_phy_type(TAVO_PHY_ID_M88_PAGED_A), tavo_phy_m88);
    EXPECT_EQ(tavo_get_maker_phy_type(TAVO_PHY_ID_M88_CC0), tavo_phy_m88);
    EXPECT_EQ(tavo_get_maker_phy_type(0x0E5A0D00), tavo_phy_unknown);
}

TEST_F(CopperOnSim, IdentifyAndFindTheAddress)
{
    phy().SetId(TAVO_PHY_ID_M88_CC0);
    phy().SetAddress(3);
    hw().phy.id = 0x1234;
    ASSERT_EQ(tavo_determine_phy_address(&hw()), TAVO_OK);
    EXPECT_EQ(hw().phy.addr, 3u);
    EXPECT_EQ(hw().phy.id, phy().id() & 0xFFFFFFF0u);
    EXPECT_EQ(tavo_get_phy_type_from_id(hw().phy.id), tavo_phy_m88);
    // Nobody anywhere: -6 after every address 0-7, left at 7.
    phy().SetAddress(9);
    EXPECT_EQ(tavo_determine_phy_address(&hw()), TAVO_E_NO_PHY);
    EXPECT_EQ(hw().phy.addr, 7u);
}

TEST_F(CopperOnSim, AdvertiseAndRenegotiateToTheResolvedSpeed)
{
    hw().mac.autoneg = true;
    hw().phy.advertised_speeds = TAVO_ADVERTISE_100_FULL | TAVO_ADVERTISE_100_HALF;
    ASSERT_EQ(tavo_setup_copper_link_generic(&hw()), TAVO_OK);
    EXPECT_FALSE(phy().link_up()) << "negotiating";
    EXPECT_EQ(phy().Peek(4) & 0x0DE0, 0x0D80) << "100 both duplexes with both pause bits";
    EXPECT_EQ(phy().Peek(9) & 0x0300, 0) << "no gigabit";
    Wait(zkt::sim::GbePhy::kAutonegNs + 1);
    EXPECT_TRUE(Link());
    EXPECT_EQ(phy().speed(), 100u);
    EXPECT_TRUE(phy().full_duplex());

    // Waiting for autonegotiation runs the virtual clock until it completes.
    hw().phy.wait_for_autoneg = true;
    hw().phy.advertised_speeds = 0x002F;
    ASSERT_EQ(tavo_copper_link_autoneg(&hw()), TAVO_OK);
    EXPECT_TRUE(phy().link_up());
    EXPECT_EQ(phy().speed(), 1000u);
}

// The link bit latches low: a one-pass poll after a short drop sees the
// drop, the next pass the link that is back.
TEST_F(CopperOnSim, AOnePassPollSeesAShortDrop)
{
    ASSERT_TRUE(Link());
    phy().SetLink(false);
    phy().SetLink(true);
    ASSERT_TRUE(phy().link_up());
    EXPECT_FALSE(Link()) << "the latched drop";
    EXPECT_TRUE(Link());
}

TEST_F(CopperOnSim, Force100FullAndSeeIt)
{
    hw().mac.autoneg = false;
    hw().mac.forced_speed_duplex = TAVO_FORCE_100_FULL;
    hw().phy.wait_for_autoneg = true;
    ASSERT_EQ(tavo_setup_copper_link_generic(&hw()), TAVO_OK);
    EXPECT_TRUE(phy().link_up());
    EXPECT_EQ(phy().speed(), 100u);
    EXPECT_TRUE(phy().full_duplex());
    const u32 ctrl = regs().Peek(TAVO_CTRL);
    EXPECT_EQ(ctrl & 0x1B21u, 0x1901u) << "force speed and duplex, full duplex, 100 Mb/s";
    EXPECT_EQ(phy().Peek(0) & 0x3140, 0x2100) << "forced 100 full in the PHY";
    EXPECT_EQ(hw().fc.current_mode, tavo_fc_none);
    // Forcing 10 half clears the duplex and speed bits.
    hw().mac.forced_speed_duplex = TAVO_FORCE_10_HALF;
    ASSERT_EQ(tavo_setup_copper_link_generic(&hw()), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & 0x1B21u, 0x1800u);
    EXPECT_EQ(phy().speed(), 10u);
    EXPECT_FALSE(phy().full_duplex());
}

TEST_F(CopperOnSim, PolarityCableLengthAndReceivers)
{
    phy().SetCable(100, true, true);
    ASSERT_EQ(tavo_get_phy_info(&hw()), TAVO_OK);
    EXPECT_EQ(hw().phy.polarity_reversed, 1u);
    EXPECT_TRUE(hw().phy.crossover_active);
    EXPECT_EQ(hw().phy.cable_length_min, 80);
    EXPECT_EQ(hw().phy.cable_length_max, 110);
    EXPECT_EQ(hw().phy.cable_length, 95);
    EXPECT_EQ(hw().phy.local_rx, 1u);
    EXPECT_EQ(hw().phy.remote_rx, 1u);
    // A long cable the PHY cannot measure beyond: code 5.
    phy().SetCable(180);
    ASSERT_EQ(tavo_get_cable_length_m88(&hw()), TAVO_OK);
    EXPECT_EQ(hw().phy.cable_length, 197);
    // A downshift to 100 Mb/s: the check sees it, the gigabit fields go unknown.
    phy().SetDownshift(true);
    hw().phy.advertised_speeds = 0x002F;
    hw().phy.wait_for_autoneg = true;
    ASSERT_EQ(tavo_copper_link_autoneg(&hw()), TAVO_OK);
    EXPECT_EQ(phy().speed(), 100u);
    hw().phy.type = tavo_phy_m88;
    ASSERT_EQ(tavo_check_downshift_generic(&hw()), TAVO_OK);
    EXPECT_TRUE(hw().phy.speed_downshifted);
    ASSERT_EQ(tavo_get_phy_info(&hw()), TAVO_OK);
    EXPECT_EQ(hw().phy.cable_length, 255);
}

TEST_F(CopperOnSim, ResetAndPowerWithoutMadeUpValues)
{
    tavo_power_down_phy_copper(&hw());
    EXPECT_FALSE(phy().link_up());
    EXPECT_TRUE(phy().Peek(0) & 0x0800);
    tavo_power_up_phy_copper(&hw());
    EXPECT_FALSE(phy().Peek(0) & 0x0800);
    Wait(zkt::sim::GbePhy::kAutonegNs + 1);
    Link(); // the power cycle's drop, latched
    EXPECT_TRUE(Link());
    // A control register that cannot be read is not overwritten.
    const u16 control = phy().Peek(0);
    const u32 before = phy().transactions();
    phy().SetMdioFault(zkt::sim::GbePhy::MdioFault::ErrorBit, 1);
    tavo_power_down_phy_copper(&hw());
    EXPECT_EQ(phy().Peek(0), control);
    phy().SetMdioFault(zkt::sim::GbePhy::MdioFault::ErrorBit, 1);
    tavo_power_up_phy_copper(&hw());
    EXPECT_EQ(phy().Peek(0), control);
    EXPECT_EQ(phy().transactions(), before + 2) << "one failed read each, no write";
    EXPECT_TRUE(phy().link_up());
    // The software reset commits the control register and the PHY renegotiates.
    ASSERT_EQ(tavo_phy_sw_reset_generic(&hw()), TAVO_OK);
    EXPECT_FALSE(phy().link_up());
    Wait(zkt::sim::GbePhy::kAutonegNs + 1);
    EXPECT_TRUE(phy().link_up());
    phy().SetMdioFault(zkt::sim::GbePhy::MdioFault::ErrorBit, 1);
    EXPECT_EQ(tavo_phy_sw_reset_generic(&hw()), TAVO_E_PHY);
    EXPECT_TRUE(phy().link_up()) << "the failed read wrote nothing";
}

} // namespace
} // namespace zkt::test
