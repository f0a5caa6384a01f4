// The protocol engine's statistics block against the simulated register
// window: offsets of both register sets, running totals across wraps, the
// order of the full read and refused indexes.
#include "iwarp_test_support.h"
#include "zel/adapters/module5/ulviw_pestat.h"

namespace zkt::test {
namespace {

class IwarpPestatTest : public IwarpTest {
protected:
    void Init(u8 fn, bool is_pf)
    {
        ASSERT_EQ(ulviw_device_init_pestat(&pestat_), ULVIW_SUCCESS);
        ulviw_hw_stat_init(&pestat_, fn, &iwhw_, is_pf);
    }
    void Set64(u32 offset, u64 value)
    {
        model().registers().Poke(offset, static_cast<u32>(value));
        model().registers().Poke(offset + 4, static_cast<u32>(value >> 32));
    }
    ulviw_dev_pestat pestat_ = {};
};

TEST_F(IwarpPestatTest, OffsetsFollowTheSetAndTheFunction)
{
    const struct {
        bool is_pf;
        u8 fn;
        u32 first32, last32, first64, last64;
    } cases[] = {{true, 0, 0x10600, 0x13300, 0x10200, 0x14A00},
                 {true, 2, 0x10608, 0x13308, 0x10210, 0x14A10},
                 {false, 3, 0x1860C, 0x1B30C, 0x18218, 0x1CA18}};
    for (const auto &c : cases) {
        Init(c.fn, c.is_pf);
        EXPECT_EQ(pestat_.reg_offset_32[0], c.first32) << int(c.fn);
        EXPECT_EQ(pestat_.reg_offset_32[8], c.last32) << int(c.fn);
        EXPECT_EQ(pestat_.reg_offset_64[0], c.first64) << int(c.fn);
        EXPECT_EQ(pestat_.reg_offset_64[25], c.last64) << int(c.fn);
        EXPECT_EQ(pestat_.reg_offset_64[15], 0u) << "counter 15 has no register";
    }
}

// A wrap between two reads adds only the steps the counter made (0xFFFFFFF0
// then 0x10 is 0x20 steps); adding the new raw value would undercount.
TEST_F(IwarpPestatTest, TotalsAdvanceByTheChangeModuloTheWidth)
{
    const struct {
        u64 start, next, added;
    } cases32[] = {{5, 12, 7}, {0xFFFFFFF0, 0x10, 0x20}, {9, 9, 0}, {0, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto &c : cases32) {
        model().registers().Poke(0x12E00, static_cast<u32>(c.start)); // 32-bit counter 2, PF function 0
        Init(0, true);
        model().registers().Poke(0x12E00, static_cast<u32>(c.next));
        u64 total = 0;
        ASSERT_EQ(ulviw_hw_stat_read_32(&pestat_, 2, &total), ULVIW_SUCCESS);
        EXPECT_EQ(total, c.added) << std::hex << c.start << " -> " << c.next;
        model().registers().Poke(0x12E00, static_cast<u32>(c.next + 3));
        ASSERT_EQ(ulviw_hw_stat_read_32(&pestat_, 2, &total), ULVIW_SUCCESS);
        EXPECT_EQ(total, c.added + 3) << "totals keep running";
    }

    const struct {
        u64 start, next, added;
    } cases64[] = {{0x1FFFFFFFFull, 0x200000003ull, 4}, {~0ull - 1, 2, 4}, {0x10, 0x500000010ull, 0x500000000ull}};
    for (const auto &c : cases64) {
        Set64(0x1A418, c.start); // 64-bit counter 12, VF function 3
        Init(3, false);
        Set64(0x1A418, c.next);
        u64 total = 0;
        ASSERT_EQ(ulviw_hw_stat_read_64(&pestat_, 12, &total), ULVIW_SUCCESS);
        EXPECT_EQ(total, c.added) << std::hex << c.start << " -> " << c.next;
    }
}

TEST_F(IwarpPestatTest, ReadAllGivesThe32BitTotalsFirst)
{
    Init(1, true);
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_32; ++i)
        model().registers().Poke(pestat_.reg_offset_32[i], model().registers().Peek(pestat_.reg_offset_32[i]) + 1 + i);
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_64; ++i)
        if (pestat_.reg_offset_64[i])
            Set64(pestat_.reg_offset_64[i], pestat_.last_read_hw_stats[ULVIW_PESTAT_COUNT_32 + i] + 100 + i);

    const auto *ops = static_cast<const ulviw_pestat_ops *>(pestat_.ops);
    ASSERT_NE(ops, nullptr);
    u64 values[ULVIW_PESTAT_COUNT] = {};
    ASSERT_EQ(ops->iw_hw_stat_read_all(&pestat_, values), ULVIW_SUCCESS);
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_32; ++i)
        EXPECT_EQ(values[i], 1 + i) << "32-bit " << i;
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_64; ++i)
        EXPECT_EQ(values[ULVIW_PESTAT_COUNT_32 + i], i == 15 ? 0u : 100u + i) << "64-bit " << i;

    // A refresh reads (and counts) what changed, then a read sees no change.
    model().registers().Poke(pestat_.reg_offset_32[0], model().registers().Peek(pestat_.reg_offset_32[0]) + 5);
    ASSERT_EQ(ops->iw_hw_stat_refresh_all(&pestat_), ULVIW_SUCCESS);
    u64 total = 0;
    ASSERT_EQ(ops->iw_hw_stat_read_32(&pestat_, 0, &total), ULVIW_SUCCESS);
    EXPECT_EQ(total, 6u);
}

// A counter read that fails is no value of the counter (a read taken as 0
// would count as a wrap through nearly the whole width): the total and the
// last value stay as they were and the failure is the answer; the full read
// still gives every other total.
TEST_F(IwarpPestatTest, AFailedReadLeavesTheTotal)
{
    const auto fail = [this](u32 offset) {
        model().injected_faults().FailRegisters(0, offset, offset + 3, zkt::sim::Faults::Access::Read, 1);
    };
    model().registers().Poke(0x12E00, 100); // 32-bit counter 2
    Set64(0x10200, 1000);                   // 64-bit counter 0
    Init(0, true);
    model().registers().Poke(0x12E00, 150);
    Set64(0x10200, 1500);
    u64 total = 7;
    fail(0x12E00);
    EXPECT_EQ(ulviw_hw_stat_read_32(&pestat_, 2, &total), ULVIW_ERR_NOT_READY);
    EXPECT_EQ(total, 0u);
    fail(0x10204); // the high word
    EXPECT_EQ(ulviw_hw_stat_read_64(&pestat_, 0, &total), ULVIW_ERR_NOT_READY);
    EXPECT_EQ(total, 0u);

    model().registers().Poke(0x12E00, 160);
    fail(0x10200);
    u64 values[ULVIW_PESTAT_COUNT] = {};
    EXPECT_EQ(ulviw_hw_stat_read_all(&pestat_, values), ULVIW_ERR_NOT_READY);
    EXPECT_EQ(values[2], 60u) << "the counters around the failed one are read";
    EXPECT_EQ(values[ULVIW_PESTAT_COUNT_32], 0u);
    ASSERT_EQ(ulviw_hw_stat_read_64(&pestat_, 0, &total), ULVIW_SUCCESS);
    EXPECT_EQ(total, 500u) << "counted from the last value read";
}

TEST_F(IwarpPestatTest, RefusedIndexesAndRecords)
{
    Init(0, true);
    u64 value = 7;
    EXPECT_EQ(ulviw_hw_stat_read_32(&pestat_, ULVIW_PESTAT_COUNT_32, &value), ULVIW_ERR_PARAM);
    EXPECT_EQ(ulviw_hw_stat_read_64(&pestat_, ULVIW_PESTAT_COUNT_64, &value), ULVIW_ERR_PARAM);
    EXPECT_EQ(ulviw_hw_stat_read_32(nullptr, 0, &value), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(ulviw_hw_stat_read_64(&pestat_, 0, nullptr), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(ulviw_hw_stat_read_all(&pestat_, nullptr), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(ulviw_device_init_pestat(nullptr), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(value, 7u) << "a refused read leaves the value alone";
}

TEST_F(IwarpPestatTest, DeviceInitOnAPfStartsTheStatistics)
{
    model().registers().Poke(0x10700, 40); // 32-bit counter 1 of function 0
    ASSERT_EQ(InitDevice(), ULVIW_SUCCESS);
    ulviw_dev_pestat &stats = dev_->dev_pestat;
    ASSERT_NE(stats.ops, nullptr);
    EXPECT_EQ(stats.last_read_hw_stats[1], 40u);
    model().registers().Poke(0x10700, 45);
    u64 total = 0;
    ASSERT_EQ(static_cast<const ulviw_pestat_ops *>(stats.ops)->iw_hw_stat_read_32(&stats, 1, &total), ULVIW_SUCCESS);
    EXPECT_EQ(total, 5u);
}

} // namespace
} // namespace zkt::test
