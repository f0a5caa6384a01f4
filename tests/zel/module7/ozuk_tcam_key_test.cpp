// Ternary key encoding: value bits, don't-care and never-match masks, update
// masks keeping other bits, the refusals (odd sizes, ranges past the half,
// two never-match bits, a bit both don't care and never match after the
// bytes before it were written), profile TCAM entries of a block and the
// allocation of a TCAM entry from the firmware.
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_tcam_key.h"

namespace {

using zkt::test::OzukHostTest;

struct KeyCase {
    const char *name;
    u16 size, off, len;
    std::vector<u8> start, val, upd, dc, nm;
    s32 status;
    std::vector<u8> key;
};

const u8 *Or(const std::vector<u8> &bytes)
{
    return bytes.empty() ? nullptr : bytes.data();
}

TEST(OzukTcamKey, Encoding)
{
    const std::vector<u8> z10(10, 0);
    const KeyCase kCases[] = {
        {"value 0xA5 without masks", 2, 0, 1, {0, 0}, {0xA5}, {}, {}, {}, OZUK_SUCCESS, {0x5A, 0xA5}},
        {"don't care everywhere", 2, 0, 1, {0, 0}, {0x12}, {0xFF}, {0xFF}, {}, OZUK_SUCCESS, {0xFF, 0xFF}},
        {"one never-match bit", 2, 0, 1, {0, 0}, {0xFF}, {}, {}, {0x10}, OZUK_SUCCESS, {0x00, 0xEF}},
        {"two never-match bits", 4, 0, 2, {9, 9, 9, 9}, {1, 2}, {}, {}, {0x01, 0x80}, OZUK_ERR_CFG, {9, 9, 9, 9}},
        {"update mask 0x01 keeps the rest", 2, 0, 1, {0xF0, 0x0F}, {0x01}, {0x01}, {}, {}, OZUK_SUCCESS, {0xF0, 0x0F}},
        {"update mask 0x01, value 0", 2, 0, 1, {0xF0, 0x0F}, {0x00}, {0x01}, {}, {}, OZUK_SUCCESS, {0xF1, 0x0E}},
        {"offset 4 length 2 on a 10-byte key", 10, 4, 2, z10, {1, 2}, {}, {}, {}, OZUK_ERR_CFG, z10},
        {"odd key size", 3, 0, 1, {0, 0, 0}, {1}, {}, {}, {}, OZUK_ERR_CFG, {0, 0, 0}},
        {"shared bit 3 in byte 2 stops there", 6, 0, 3, {0, 0, 0, 0, 0, 0}, {0x01, 0x02, 0x04}, {},
         {0, 0, 0x08}, {0, 0, 0x08}, OZUK_ERR_CFG, {0xFE, 0xFD, 0, 0x01, 0x02, 0}},
        {"length 0", 2, 1, 0, {7, 7}, {}, {}, {}, {}, OZUK_SUCCESS, {7, 7}},
    };
    for (const KeyCase &c : kCases) {
        std::vector<u8> key = c.start;
        EXPECT_EQ(ozuk_set_key(key.data(), c.size, Or(c.val), Or(c.upd), Or(c.dc), Or(c.nm), c.off, c.len), c.status)
            << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
}

using OzukTcamEntries = OzukHostTest;

TEST_F(OzukTcamEntries, EntriesOfABlockAndTheirAllocation)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    hw_100g *hw = &block().Hw;
    const u8 upd[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, dc[5] = {0xFF, 0xFF, 0, 0, 0}, nm[5] = {};
    ASSERT_EQ(ozuk_tcam_write_entry(hw, 1, 3, 9, 0x21, 0x4003, upd, dc, nm), OZUK_SUCCESS);
    const auto *entry = reinterpret_cast<const ozuk_tcam_entry *>(hw->blk[1].tcam) + 3;
    EXPECT_EQ(entry->addr, 3);
    EXPECT_EQ(entry->prof_id, 9);
    const u8 expected[10] = {0xFF, 0xFF, 0xDE, 0xFC, 0xBF, 0xFF, 0xFF, 0x21, 0x03, 0x40};
    EXPECT_EQ(memcmp(entry->key, expected, 10), 0);
    // A refused encoding leaves the index and profile ID as they were.
    const u8 clash[5] = {1, 0, 0, 0, 0};
    EXPECT_EQ(ozuk_tcam_write_entry(hw, 1, 3, 44, 0, 0, upd, clash, clash), OZUK_ERR_CFG);
    EXPECT_EQ(entry->prof_id, 9);
    EXPECT_EQ(ozuk_tcam_write_entry(hw, 1, hw->blk[1].tcam_count, 1, 0, 0, upd, dc, nm), OZUK_ERR_PARAM);

    u16 first = 0, second = 0;
    ASSERT_EQ(ozuk_alloc_tcam_ent(hw, 2, &first), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_alloc_tcam_ent(hw, 2, &second), OZUK_SUCCESS);
    EXPECT_NE(first, second);
    const auto sent = SentTo(0, 0x0208);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(ozuk_alloc_tcam_ent(hw, 5, &first), OZUK_ERR_PARAM);
}

} // namespace
