// The generic PHY services over a PHY table whose register slots reach a
// plain register array: low-power link-up by advertisement, SmartSpeed,
// master/slave found and requested, the DSP reset, the init script and the
// link-stall recovery, each stopping at a failing access.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../zel_test_support.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_phy_power.h"

namespace zkt::test {
namespace {

// The tests run the generic PHY services against an in-memory register map instead of hardware.
// The fixture points the read and write slots of a fresh hw_ at these static functions, and each
// test seeds the map, calls a service, then checks the registers left behind or the ordered write
// log. Map, log and failing register are static because the slots are plain function pointers, so
// their contents outlive a test and SetUp has to reset them.
struct FakePhy {
    static inline std::map<u32, u16> regs;
    static inline std::vector<std::pair<u32, u16>> writes;
    static inline u32 failing = ~0u; // an access of this register fails
    static s32 Read(tavo_hw *, u32 reg, u16 *value)
    {
        if (reg == failing)
            return TAVO_E_PHY;
        *value = regs[reg];
        return TAVO_OK;
    }
    static s32 Write(tavo_hw *, u32 reg, u16 value)
    {
        // Checked before the log and the map change, so a refused write leaves no trace in either.
        if (reg == failing)
            return TAVO_E_PHY;
        writes.emplace_back(reg, value);
        regs[reg] = value;
        return TAVO_OK;
    }
};

class PhyServices : public testing::Test {
protected:
    void SetUp() override
    {
        FakePhy::regs.clear();
        FakePhy::writes.clear();
        // No test uses register ~0u, so this value means that no access fails.
        FakePhy::failing = ~0u;
        hw_.phy.ops.read_reg = &FakePhy::Read;
        hw_.phy.ops.write_reg = &FakePhy::Write;
    }
    VirtualHost host_; // the recovery's wait runs on the virtual clock
    tavo_hw hw_ = {};
};

TEST_F(PhyServices, D3LowPowerLinkUpByAdvertisement)
{
    // Bits 0 to 3 all set, or just bits 0 and 1, qualify, as does 0x002F; 0x002C has bits 2, 3 and
    // 5 but lacks the low two, so nothing may be written.
    struct Row {
        u16 advertised;
        bool applies;
    } rows[] = {{0x000F, true}, {0x002F, true}, {0x0003, true}, {0x0020, false}, {0x0008, false}, {0x002C, false}};
    for (const Row &row : rows) {
        // Reseeding both registers keeps one row's result out of the next: 0x0100 gains bit
        // 0x0004, and 0x0081 loses bit 0x0080.
        FakePhy::regs = {{25, 0x0100}, {16, 0x0081}};
        FakePhy::writes.clear();
        hw_.phy.advertised_speeds = row.advertised;
        ASSERT_EQ(tavo_set_d3_lplu_state_generic(&hw_, true), TAVO_OK) << row.advertised;
        if (row.applies) {
            EXPECT_EQ(FakePhy::regs[25], 0x0104) << row.advertised;
            EXPECT_EQ(FakePhy::regs[16], 0x0001) << "SmartSpeed off";
        } else {
            EXPECT_TRUE(FakePhy::writes.empty()) << row.advertised;
        }
    }
    // Inactive: the bit cleared, SmartSpeed as the setting says.
    for (u32 smart : {1u, 2u, 0u}) {
        FakePhy::regs = {{25, 0x0104}, {16, 0x0001}};
        hw_.phy.smart_speed = smart;
        ASSERT_EQ(tavo_set_d3_lplu_state_generic(&hw_, false), TAVO_OK);
        EXPECT_EQ(FakePhy::regs[25], 0x0100);
        // Setting 1 turns bit 0x0080 on, giving 0x0081. Settings 2 and 0 both end at the seeded
        // 0x0001.
        EXPECT_EQ(FakePhy::regs[16], smart == 1 ? 0x0081 : 0x0001) << smart;
    }
    // A failing read of register 25 is the answer and nothing is written.
    FakePhy::writes.clear();
    FakePhy::failing = 25;
    EXPECT_EQ(tavo_set_d3_lplu_state_generic(&hw_, false), TAVO_E_PHY);
    EXPECT_TRUE(FakePhy::writes.empty());
}

TEST_F(PhyServices, MasterSlaveFoundAndRequested)
{
    // Bit 0x1000 enables a manual choice and 0x0800 picks master. Row two starts at 0x1B00 with
    // both set, so 1 is found; request 2 clears 0x0800 and leaves 0x1300. Requests 0 and 7 change
    // no bits.
    struct Row {
        u16 before;
        u32 request;
        u32 found;
        u16 after;
    } rows[] = {
        {0x0300, 1, 3, 0x1B00}, {0x1B00, 2, 1, 0x1300}, {0x1300, 3, 2, 0x0300}, {0x1B00, 0, 1, 0x1B00},
        {0x0300, 7, 3, 0x0300},
    };
    for (const Row &row : rows) {
        FakePhy::regs = {{9, row.before}};
        FakePhy::writes.clear();
        hw_.phy.master_slave = row.request;
        ASSERT_EQ(tavo_set_master_slave_mode(&hw_), TAVO_OK);
        EXPECT_EQ(hw_.phy.initial_master_slave, row.found) << row.before;
        ASSERT_EQ(FakePhy::writes.size(), 1u) << "written back in every case";
        EXPECT_EQ(FakePhy::regs[9], row.after) << row.request;
    }
    FakePhy::failing = 9;
    EXPECT_EQ(tavo_set_master_slave_mode(&hw_), TAVO_E_PHY);
}

TEST_F(PhyServices, DspResetScriptAndLinkStall)
{
    ASSERT_EQ(tavo_phy_reset_dsp_generic(&hw_), TAVO_OK);
    // Comparing the whole log checks the order too: the value goes in first, then the 0.
    EXPECT_EQ(FakePhy::writes, (std::vector<std::pair<u32, u16>>{{30, 0x00C1}, {30, 0}}));
    FakePhy::writes.clear();
    ASSERT_EQ(tavo_phy_init_script_zgq3(&hw_), TAVO_OK);
    ASSERT_EQ(FakePhy::writes.size(), 32u);
    EXPECT_EQ(FakePhy::writes.front(), (std::pair<u32, u16>{0x2F5B, 0x9018}));
    EXPECT_EQ(FakePhy::writes[20], (std::pair<u32, u16>{0x1F77, 0x1DEC}));
    EXPECT_EQ(FakePhy::writes.back(), (std::pair<u32, u16>{0x0000, 0x1340}));

    // The stall recovery: only an Ekw PHY out of loopback with the stall pattern.
    hw_.phy.type = tavo_phy_ekw;
    // Bit 0x4000 of control is loopback, which rules out 0x5140. In the port status 0x8D13 still
    // matches because its extra low bits are ignored, while 0xCC00 has 0x4000 set and 0x8800 lacks
    // 0x0400.
    struct Row {
        u16 control, port_status;
        bool recovers;
    } rows[] = {{0x1140, 0x8C00, true}, {0x1140, 0x8D13, true}, {0x5140, 0x8C00, false}, {0x1140, 0xCC00, false},
                {0x1140, 0x8800, false}};
    for (const Row &row : rows) {
        FakePhy::regs = {{0, row.control}, {17, row.port_status}};
        FakePhy::writes.clear();
        ASSERT_EQ(tavo_link_stall_workaround_ekw(&hw_), TAVO_OK);
        if (row.recovers) {
            // Bit 0x0004 is raised and then dropped, in that order.
            EXPECT_EQ(FakePhy::writes, (std::vector<std::pair<u32, u16>>{{0x6110, 0x0404}, {0x6110, 0x0400}}));
        } else {
            EXPECT_TRUE(FakePhy::writes.empty()) << row.control << " " << row.port_status;
        }
    }
    FakePhy::failing = 17;
    EXPECT_EQ(tavo_link_stall_workaround_ekw(&hw_), TAVO_E_PHY);
    // Register 17 still fails here, so TAVO_OK also shows that no failing read was reported for
    // this type.
    hw_.phy.type = tavo_phy_m88;
    EXPECT_EQ(tavo_link_stall_workaround_ekw(&hw_), TAVO_OK) << "other PHYs are left alone";
}

} // namespace
} // namespace zkt::test
