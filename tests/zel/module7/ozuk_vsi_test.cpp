// VSIs behind software handles on the simulated firmware: the handle checks,
// add/update/read/free with what the firmware keeps, switch IDs with their
// VEB counter (a counter that cannot be freed reported), and the switch
// code's bit operations.
#include <cstring>
#include <vector>

#include "ozuk_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module7/ozuk_common.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::OzukFirmware;
namespace ozuk_rc = zkt::sim::ozuk_rc;
using zkt::test::OzukHostTest;

class OzukVsi : public zkt::test::OzukOpenedTest {
protected:
    static ozuk_vsi_ctx Context(u16 number, bool from_pool, u8 fill)
    {
        ozuk_vsi_ctx ctx = {};
        ctx.vsi_num = number;
        ctx.from_pool = from_pool ? 1 : 0;
        ctx.flags = 0x0002;
        memset(ctx.info, fill, sizeof(ctx.info));
        return ctx;
    }
};

TEST_F(OzukVsi, HandleBeyondTheTableIsRefusedBeforeAnyCommand)
{
    ozuk_vsi_ctx ctx = Context(40, false, 1);
    EXPECT_FALSE(ozuk_is_vsi_valid(hw(), OZUK_MAX_VSI));
    EXPECT_EQ(ozuk_get_vsi_ctx(hw(), OZUK_MAX_VSI), nullptr);
    EXPECT_EQ(ozuk_add_vsi(hw(), OZUK_MAX_VSI, &ctx, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_update_vsi(hw(), OZUK_MAX_VSI, &ctx, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_free_vsi(hw(), OZUK_MAX_VSI, &ctx, false, nullptr), OZUK_ERR_PARAM);
    // A free handle inside the table is refused the same way.
    EXPECT_EQ(ozuk_update_vsi(hw(), 3, &ctx, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_free_vsi(hw(), 3, &ctx, true, nullptr), OZUK_ERR_PARAM);
    ozuk_clear_vsi_ctx(hw(), OZUK_MAX_VSI);
    EXPECT_TRUE(firmware().commands().empty());
}

TEST_F(OzukVsi, AddFromThePoolOrByNumberUpdateReadAndFree)
{
    ozuk_vsi_ctx pooled = Context(0x3FF, true, 0xA5);
    ASSERT_EQ(ozuk_add_vsi(hw(), 5, &pooled, nullptr), OZUK_SUCCESS);
    // From the pool: no VSI number word goes out; the flags do.
    EXPECT_EQ(DescGet16(firmware().commands().back().request, 16), 0);
    EXPECT_EQ(DescGet16(firmware().commands().back().request, 22), 0x0002);
    EXPECT_EQ(pooled.vsi_num, 16);
    EXPECT_EQ(pooled.vsis_in_use, 2); // with the default VSI
    EXPECT_EQ(pooled.vsis_free, 14);
    ASSERT_TRUE(ozuk_is_vsi_valid(hw(), 5));
    EXPECT_EQ(ozuk_get_hw_vsi_num(hw(), 5), 16);
    EXPECT_EQ(firmware().vsis.at(16), std::vector<u8>(128, 0xA5));

    ozuk_vsi_ctx chosen = Context(40, false, 0x11);
    ASSERT_EQ(ozuk_add_vsi(hw(), 6, &chosen, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(DescGet16(firmware().commands().back().request, 16), 0x8000 | 40);
    EXPECT_EQ(ozuk_get_hw_vsi_num(hw(), 6), 40);

    // Update sends the handle's number whatever the caller's record says.
    ozuk_vsi_ctx change = Context(999, false, 0x22);
    ASSERT_EQ(ozuk_update_vsi(hw(), 6, &change, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(change.vsi_num, 40);
    EXPECT_EQ(firmware().vsis.at(40), std::vector<u8>(128, 0x22));
    ozuk_vsi_ctx read = {};
    read.vsi_num = 40;
    ASSERT_EQ(ozuk_aq_get_vsi_params(hw(), &read, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(read.info[0], 0x22);
    EXPECT_EQ(read.info[127], 0x22);
    EXPECT_EQ(read.vsis_in_use, 3);

    // Freeing with the allocation kept leaves the count in use.
    ozuk_vsi_ctx gone = {};
    ASSERT_EQ(ozuk_free_vsi(hw(), 6, &gone, true, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(DescGet16(firmware().commands().back().request, 18), 1);
    EXPECT_FALSE(ozuk_is_vsi_valid(hw(), 6));
    EXPECT_EQ(gone.vsis_in_use, 3);
    EXPECT_EQ(firmware().vsis.count(40), 0u);
    ASSERT_EQ(ozuk_free_vsi(hw(), 5, &gone, false, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(gone.vsis_in_use, 2);
    EXPECT_EQ(gone.vsis_free, 14);
}

TEST_F(OzukVsi, AddingToAHandleWithAContextKeepsTheRecord)
{
    ozuk_vsi_ctx first = Context(30, false, 0x01);
    ASSERT_EQ(ozuk_add_vsi(hw(), 9, &first, nullptr), OZUK_SUCCESS);
    ozuk_vsi_ctx *kept = ozuk_get_vsi_ctx(hw(), 9);
    ozuk_vsi_ctx second = Context(31, false, 0x02);
    ASSERT_EQ(ozuk_add_vsi(hw(), 9, &second, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_get_vsi_ctx(hw(), 9), kept);
    EXPECT_EQ(kept->vsi_num, 31);
    EXPECT_EQ(kept->info[0], 0x01);
}

TEST_F(OzukVsi, FirmwareFailuresLeaveTheHandlesAsTheyWere)
{
    firmware().vsi_pool_size = 2; // the default VSI and one more
    ozuk_vsi_ctx one = Context(0, true, 0);
    ASSERT_EQ(ozuk_add_vsi(hw(), 1, &one, nullptr), OZUK_SUCCESS);
    struct Case {
        const char *name;
        u16 number;
        bool from_pool;
        u16 fw_status;
    } cases[] = {
        {"pool exhausted", 0, true, 16},
        {"number already in use", 16, false, 13},
    };
    for (const Case &c : cases) {
        ozuk_vsi_ctx ctx = Context(c.number, c.from_pool, 0);
        EXPECT_EQ(ozuk_add_vsi(hw(), 2, &ctx, nullptr), OZUK_ERR_AQ_ERROR) << c.name;
        EXPECT_EQ(hw()->cq[OZUK_CQ_ADMIN].sq_last_retval, c.fw_status) << c.name;
        EXPECT_FALSE(ozuk_is_vsi_valid(hw(), 2)) << c.name;
    }
    // A free the firmware refuses (the VSI is gone there) keeps the handle.
    firmware().vsis.erase(16);
    ozuk_vsi_ctx scratch = {};
    EXPECT_EQ(ozuk_free_vsi(hw(), 1, &scratch, false, nullptr), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(hw()->cq[OZUK_CQ_ADMIN].sq_last_retval, 2);
    EXPECT_TRUE(ozuk_is_vsi_valid(hw(), 1));
}

TEST_F(OzukVsi, SwitchIdWithAndWithoutVebCounter)
{
    u16 sw_id = 0xFFFF, counter = 0xFFFF;
    ASSERT_EQ(ozuk_alloc_sw(hw(), false, true, &sw_id, &counter), OZUK_SUCCESS);
    EXPECT_EQ(counter, 0xFFFF);
    ASSERT_EQ(ozuk_alloc_sw(hw(), true, false, &sw_id, &counter), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_free_sw(hw(), sw_id, counter), OZUK_SUCCESS);
    std::vector<std::vector<u16>> sent; // opcode, type, count, value
    for (const OzukFirmware::Command &command : firmware().commands()) {
        const std::vector<u8> &b = command.buffer_in;
        ASSERT_EQ(b.size(), 6u);
        sent.push_back({DescGet16(command.request, 2), (u16)(b[0] | b[1] << 8), (u16)(b[2] | b[3] << 8),
                        (u16)(b[4] | b[5] << 8)});
    }
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], (std::vector<u16>{0x0208, 0x87, 1, 0}));
    EXPECT_EQ(sent[1], (std::vector<u16>{0x0208, 0x07, 1, 0}));
    EXPECT_EQ(sent[2], (std::vector<u16>{0x0208, 0x00, 1, 0}));
    EXPECT_EQ(sent[3], (std::vector<u16>{0x0209, 0x07, 1, sw_id}));
    EXPECT_EQ(sent[4], (std::vector<u16>{0x0209, 0x00, 1, counter}));
}

// The counter released after the switch ID even when memory runs out for
// its buffer: the release says the counter could not be freed and answers
// the shortage, whatever the switch-ID release answered; a counter the
// firmware refuses is reported the same way.
TEST_F(OzukVsi, CounterThatCannotBeFreedIsReported)
{
    u16 sw_id = 0, counter = 0;
    ASSERT_EQ(ozuk_alloc_sw(hw(), true, false, &sw_id, &counter), OZUK_SUCCESS);
    const size_t before = firmware().commands().size();
    s32 status = OZUK_SUCCESS;
    std::string log;
    {
        zkt::sim::HeapShortage shortage(3 * sizeof(u16), 1); // the counter's element buffer
        log = DebugOutput(OZUK_DEBUG_MASK, [&] { status = ozuk_free_sw(hw(), sw_id, counter); });
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(status, OZUK_ERR_NO_MEMORY);
    EXPECT_NE(log.find("VEB counter resource could not be freed\n"), std::string::npos) << log;
    ASSERT_EQ(firmware().commands().size(), before + 1) << "the switch ID alone was freed";
    EXPECT_EQ(DescGet16(firmware().commands().back().request, 2), 0x0209);

    // The firmware refusing the counter after freeing the switch ID.
    Model(0).injected_faults().AnswerCommand("firmware", 0x0209, ozuk_rc::kNoEntry, 1, 1);
    log = DebugOutput(OZUK_DEBUG_MASK, [&] { status = ozuk_free_sw(hw(), sw_id, counter); });
    EXPECT_EQ(status, OZUK_ERR_AQ_ERROR);
    EXPECT_NE(log.find("VEB counter resource could not be freed\n"), std::string::npos) << log;
}

TEST(OzukBits, SetAndFindNext)
{
    u32 map[OZUK_MAX_VSI / 32] = {};
    EXPECT_EQ(ozuk_find_next_bit(map, OZUK_MAX_VSI, 0), OZUK_MAX_VSI);
    ozuk_set_bit(31, map);
    ozuk_set_bit(32, map);
    ozuk_set_bit(767, map);
    EXPECT_EQ(map[0], 0x80000000u);
    EXPECT_EQ(map[1], 1u);
    struct Case {
        u16 start, size, found;
    } cases[] = {{0, 768, 31}, {31, 768, 31}, {32, 768, 32}, {33, 768, 767}, {768, 768, 768}, {900, 768, 768},
                 {33, 100, 100}};
    for (const Case &c : cases)
        EXPECT_EQ(ozuk_find_next_bit(map, c.size, c.start), c.found) << c.start << "/" << c.size;
}

} // namespace
