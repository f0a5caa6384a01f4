// The shared code's services and texts: status and admin-queue texts with
// their unknown values, lists and single-headed lists, the debug output's
// length limit and the byte dump's rows, DMA records, copies and bit counts.
#include <cstring>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_osdep.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

using OzukShared = OzukHostTest;

TEST(OzukTexts, KnownAndUnknownCodes)
{
    for (s32 status : {-20, -49, -54, -99, -105, 1})
        EXPECT_STREQ(_ZelOzukGetStatusString(status), "Unknown Status returned") << status;
    EXPECT_STREQ(_ZelOzukGetStatusString(0), "Success");
    EXPECT_STREQ(_ZelOzukGetStatusString(-19), "HW Table error");
    EXPECT_STREQ(_ZelOzukGetStatusString(-52), "Buffer is too short");
    EXPECT_STREQ(_ZelOzukGetStatusString(-104), "Admin Queue is empty");
    for (u32 code : {30u, 0xFFFFFFFFu})
        EXPECT_STREQ(_ZelOzukGetAdminQueueErrorString(code), "Unknown OZUK AQ error") << code;
    EXPECT_STREQ(_ZelOzukGetAdminQueueErrorString(0), "Success");
    EXPECT_STREQ(_ZelOzukGetAdminQueueErrorString(15), "Not a typewriter");
    EXPECT_STREQ(_ZelOzukGetAdminQueueErrorString(29), "BMC Update in progress");
}

std::vector<ozuk_list *> Walk(ozuk_list *head)
{
    std::vector<ozuk_list *> entries;
    for (ozuk_list *at = head->next; at != head; at = at->next)
        entries.push_back(at);
    return entries;
}

TEST(OzukLists, OrderDeleteAndReplace)
{
    ozuk_list head, a, b, c, moved;
    ozuk_list_init_head(&head);
    EXPECT_TRUE(ozuk_list_empty(&head));
    ozuk_list_add(&a, &head);
    ozuk_list_add(&b, &head);
    EXPECT_EQ(Walk(&head), (std::vector<ozuk_list *>{&a, &b}));
    ozuk_list_add_head(&c, &head);
    EXPECT_EQ(Walk(&head), (std::vector<ozuk_list *>{&c, &a, &b}));
    ozuk_list_del(&c);
    EXPECT_EQ(c.next, nullptr);
    EXPECT_EQ(c.prev, nullptr);
    ozuk_replace_init(&head, &moved);
    EXPECT_TRUE(ozuk_list_empty(&head));
    EXPECT_EQ(head.prev, &head);
    EXPECT_EQ(Walk(&moved), (std::vector<ozuk_list *>{&a, &b}));
    EXPECT_EQ(moved.prev, &b);
    // Replacing an empty list gives an empty list.
    ozuk_list empty;
    ozuk_replace_init(&head, &empty);
    EXPECT_TRUE(ozuk_list_empty(&empty));

    ozuk_list other, x, y;
    ozuk_list_init_head(&other);
    ozuk_list_add_head(&x, &other);
    ozuk_list_add_head(&y, &other);
    EXPECT_EQ(Walk(&other), (std::vector<ozuk_list *>{&y, &x}));
}

TEST(OzukLists, SingleHeaded)
{
    ozuk_hlist_head head;
    ozuk_hlist_node a, b, c;
    ozuk_hlist_init_head(&head);
    EXPECT_TRUE(ozuk_hlist_empty(&head));
    ozuk_hlist_add_head(&a, &head);
    ozuk_hlist_add_head(&b, &head);
    ozuk_hlist_add_head(&c, &head);
    EXPECT_EQ(head.first, &c);
    ozuk_hlist_del(&b); // from the middle
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(a.pprev, &c.next);
    ozuk_hlist_del(&c); // the first
    EXPECT_EQ(head.first, &a);
    EXPECT_EQ(a.pprev, &head.first);
    ozuk_hlist_del(&a);
    EXPECT_TRUE(ozuk_hlist_empty(&head));
}

TEST(OzukBits, Weights)
{
    EXPECT_EQ(ozuk_hweight8(0x1FF), 8);
    EXPECT_EQ(ozuk_hweight8(0x100), 0);
    EXPECT_EQ(ozuk_hweight32(0xFFFFFFFF), 32);
    EXPECT_EQ(ozuk_hweight32(0x80000001), 2);
}

TEST_F(OzukShared, DebugTextLimitAndByteDump)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    hw_100g *hw = &block().Hw;
    const std::string long_text(700, 'a');
    const std::string printed = DebugOutput(0x40, [&] { ozuk_debug(hw, 0x1234, "%s", long_text.c_str()); });
    EXPECT_NE(printed.find(std::string(499, 'a')), std::string::npos);
    EXPECT_EQ(printed.find(std::string(500, 'a')), std::string::npos);
    // Other classes do not carry the shared code's lines.
    EXPECT_EQ(DebugOutput(0x200, [&] { ozuk_info(hw, "hidden\n"); }).find("hidden"), std::string::npos);

    u8 bytes[20];
    for (u32 i = 0; i < sizeof(bytes); i++)
        bytes[i] = (u8)(0xA0 + i);
    const std::string dump = DebugOutput(0x40, [&] { ozuk_debug_array(hw, 0, 16, 4, bytes, sizeof(bytes)); });
    EXPECT_NE(dump.find("0x0000 : 0xA0 0xA1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("0xAF \n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("0x0010 : 0xB0 0xB1 0xB2 0xB3 \n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("0x0020"), std::string::npos) << dump;
    // Nothing for a row size of 0, no bytes, no record or no buffer.
    const auto nothing = [](const std::string &text) { return text.find("0x0000 : ") == std::string::npos; };
    EXPECT_TRUE(nothing(DebugOutput(0x40, [&] { ozuk_debug_array(hw, 0, 0, 4, bytes, sizeof(bytes)); })));
    EXPECT_TRUE(nothing(DebugOutput(0x40, [&] { ozuk_debug_array(hw, 0, 16, 4, bytes, 0); })));
    EXPECT_TRUE(nothing(DebugOutput(0x40, [&] { ozuk_debug_array(nullptr, 0, 16, 4, bytes, 4); })));
    EXPECT_TRUE(nothing(DebugOutput(0x40, [&] { ozuk_debug_array(hw, 0, 16, 4, nullptr, 4); })));
}

TEST_F(OzukShared, DmaRecordsCopiesAndDuplicates)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    hw_100g *hw = &block().Hw;
    ozuk_dma_block memory = {};
    EXPECT_EQ(ozuk_alloc_dma_mem_zkt(hw, &memory, 0), nullptr);
    EXPECT_EQ(ozuk_alloc_dma_mem_zkt(hw, nullptr, 64), nullptr);
    void *block = ozuk_alloc_dma_mem_zkt(hw, &memory, 8192);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memory.va, block);
    EXPECT_EQ(memory.size, 8192u);
    EXPECT_EQ(memory.pa % 4096, 0u);
    EXPECT_NE(memory.pa, 0u);
    // Device memory is reached through the copy kinds only.
    const u8 source[4] = {1, 2, 3, 4};
    u8 *device = static_cast<u8 *>(block);
    u8 back[4] = {};
    ozuk_memcpy_zkt(device, source, sizeof(source), OZUK_NONDMA_TO_DMA);
    ozuk_memcpy_zkt(device + 16, device, sizeof(source), OZUK_DMA_TO_DMA);
    ozuk_memcpy_zkt(back, device + 16, sizeof(back), OZUK_DMA_TO_NONDMA);
    EXPECT_EQ(memcmp(back, source, 4), 0);
    u8 host[4] = {};
    ozuk_memcpy_zkt(host, source, sizeof(source), OZUK_NONDMA_TO_NONDMA);
    EXPECT_EQ(memcmp(host, source, 4), 0);
    ozuk_memcpy_zkt(host, back, sizeof(host), 4); // an unknown kind copies nothing
    ozuk_memset_zkt(device, 0x5A, 4, 1);
    ozuk_memcpy_zkt(back, device, sizeof(back), OZUK_DMA_TO_NONDMA);
    EXPECT_EQ(back[3], 0x5A);
    ozuk_memset_zkt(host, 0x11, 4, 0);
    EXPECT_EQ(host[3], 0x11);
    ozuk_memset_zkt(host, 0x22, 4, 2); // an unknown kind fills nothing
    EXPECT_EQ(host[3], 0x11);
    ozuk_free_dma_mem_zkt(hw, &memory);
    EXPECT_EQ(memory.va, nullptr);
    EXPECT_EQ(memory.pa, 0u);
    EXPECT_EQ(memory.size, 0u);
    ozuk_free_dma_mem_zkt(hw, nullptr);

    void *copy = ozuk_memdup(hw, source, sizeof(source), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, source, 4), 0);
    ZelFreeMemory(copy);
    EXPECT_EQ(ozuk_memdup(hw, source, sizeof(source), 7), nullptr);
    u16 counter = 0;
    EXPECT_EQ(ozuk_alloc_fd_res_counter(hw, &counter), 0);
    EXPECT_EQ(counter, 1);
}

TEST_F(OzukShared, LastAdminQueueTextOfAnAdapter)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_STREQ(_ZelOzukGetLastAdminQueueErrorString(handle_), "Success");
    block().Hw.cq[0].sq_last_retval = 12;
    EXPECT_STREQ(_ZelOzukGetLastAdminQueueErrorString(handle_), "Device or resource busy");
}

} // namespace
