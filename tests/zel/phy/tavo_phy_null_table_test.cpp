// The PHY table a record starts with: every one of the 25 slots holds a null
// operation that succeeds, leaves the caller's value alone and says in the
// trace class that it ran, so a family that left a slot unfilled shows in a
// trace instead of passing for a PHY that answered.
#include <gtest/gtest.h>

#include <string>

#include "../debug_capture_support.h"
#include "zel/adapters/module0/shared/tavo_api.h"

namespace zkt::test {
namespace {

TEST(TavoPhyNullTable, EverySlotSucceedsLeavesTheValueAndTraces)
{
    tavo_hw hw = {};
    tavo_init_phy_ops_generic(&hw);
    const tavo_phy_operations &ops = hw.phy.ops;
    u16 value = 0xBEEF;
    u8 byte = 0x5A;
    const std::string trace = CaptureDebug(ZEL_DEBUG_SDK_TRACE, [&] {
        for (s32 (*op)(tavo_hw *) : {ops.init_params, ops.acquire, ops.cfg_on_link_up, ops.check_polarity,
                                     ops.check_reset_block, ops.commit, ops.force_speed_duplex, ops.get_cfg_done,
                                     ops.get_cable_length, ops.get_info, ops.reset})
            EXPECT_EQ(op(&hw), TAVO_OK);
        EXPECT_EQ(ops.set_page(&hw, 3), TAVO_OK);
        for (auto read : {ops.read_reg, ops.read_reg_locked, ops.read_reg_page})
            EXPECT_EQ(read(&hw, 2, &value), TAVO_OK);
        for (auto write : {ops.write_reg, ops.write_reg_locked, ops.write_reg_page})
            EXPECT_EQ(write(&hw, 2, 1), TAVO_OK);
        EXPECT_EQ(ops.set_d0_lplu_state(&hw, true), TAVO_OK);
        EXPECT_EQ(ops.set_d3_lplu_state(&hw, false), TAVO_OK);
        EXPECT_EQ(ops.read_i2c_byte(&hw, 0, 0xA0, &byte), TAVO_OK);
        EXPECT_EQ(ops.write_i2c_byte(&hw, 0, 0xA0, 1), TAVO_OK);
        ops.release(&hw);
        ops.power_up(&hw);
        ops.power_down(&hw);
    });
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(byte, 0x5A);
    const struct {
        const char *name;
        size_t calls;
    } expected[] = {{"tavo_null_ops_generic", 11}, {"tavo_null_set_page", 1},       {"tavo_null_read_reg", 3},
                    {"tavo_null_write_reg", 3},    {"tavo_null_lplu_state", 2},     {"tavo_read_i2c_byte_null", 1},
                    {"tavo_write_i2c_byte_null", 1}, {"tavo_null_phy_generic", 3}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name);
        const std::string line = std::string("Entering ") + e.name + "\n";
        size_t count = 0;
        for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1))
            count++;
        EXPECT_EQ(count, e.calls);
    }
}

} // namespace
} // namespace zkt::test
