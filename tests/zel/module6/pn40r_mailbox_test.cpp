// The mailbox: the CRC-16 against an independent implementation, index
// arithmetic across the wrap, the PF/VF exchange through the cross-wired
// windows with its header checks and error headers, the FIFO limits, the
// handler-table checks, and the switch-manager variant against the peer.
#include <boost/crc.hpp>

#include <random>
#include <vector>

#include "pn40r_test_support.h"

namespace zkt::test {
namespace {

TEST(Pn40rCrcTest, EvenHalvesMatchTheReferenceCrc)
{
    std::mt19937 random(150);
    for (u16 words : {1, 2, 7, 64, 127}) {
        std::vector<u32> data(words);
        for (u32 &word : data)
            word = random();
        boost::crc_optimal<16, 0x5935, 0xFFFF, 0, true, true> reference;
        for (u32 word : data)
            for (int b = 0; b < 4; b++)
                reference.process_byte((u8)(word >> (8 * b)));
        EXPECT_EQ(pn40r_crc_16b(data.data(), 0xFFFF, (u16)(2 * words)), reference.checksum()) << words;
    }
}

// Eight steps of one byte, bit by bit.
u16 ByteSteps(u16 crc, u8 byte)
{
    crc ^= byte;
    for (int i = 0; i < 8; i++)
        crc = (crc & 1) ? (crc >> 1) ^ 0xAC9A : crc >> 1;
    return crc;
}

TEST(Pn40rCrcTest, OddHalvesFoldTheLastHighHalfUnshifted)
{
    struct Case {
        u32 word;
        u16 seed;
    } cases[] = {{0x00000000, 0xFFFF}, {0x1234ABCD, 0xFFFF}, {0xFFFF0001, 0x0000}, {0x0000000D, 0x5A5A}};
    for (const Case &c : cases) {
        const u16 low_steps = ByteSteps(ByteSteps(c.seed, (u8)c.word), (u8)(c.word >> 8));
        EXPECT_EQ(pn40r_crc_16b(&c.word, c.seed, 1), (u16)(low_steps ^ (c.word >> 16))) << std::hex << c.word;
    }
    // Three halves: the first word whole, the second's low half, its high half folded.
    const u32 two[2] = {0x11223344, 0xAAAA5555};
    u16 crc = 0xFFFF;
    for (int b = 0; b < 4; b++)
        crc = ByteSteps(crc, (u8)(two[0] >> (8 * b)));
    crc = ByteSteps(ByteSteps(crc, 0x55), 0x55) ^ 0xAAAA;
    EXPECT_EQ(pn40r_crc_16b(two, 0xFFFF, 3), crc);
    EXPECT_EQ(pn40r_crc_16b_table[0x80], 0xAC9Au);
}

TEST(Pn40rIndexTest, AddSubtractAndDistanceAcrossTheWrap)
{
    switch_mailbox *mbx = new switch_mailbox{};
    struct Case {
        u16 len;
        u16 index;
        u16 k;
        u16 added;
        u16 subtracted;
    } cases[] = {
        {8, 1, 1, 2, 14},   {8, 13, 1, 14, 12},   {8, 14, 1, 1, 13},   {8, 14, 3, 3, 11},  {8, 2, 5, 7, 11},
        {512, 1, 1, 2, 1022}, {512, 1022, 1, 1, 1021}, {512, 1000, 30, 8, 970}, {512, 511, 1, 512, 510},
    };
    for (const Case &c : cases) {
        mbx->window_len = c.len;
        EXPECT_EQ(pn40r_mbx_index_add(mbx, c.index, c.k), c.added) << c.len << " " << c.index << "+" << c.k;
        EXPECT_EQ(pn40r_mbx_index_sub(mbx, c.index, c.k), c.subtracted) << c.len << " " << c.index << "-" << c.k;
        EXPECT_EQ(pn40r_mbx_index_len(mbx, c.index, c.added), c.k) << c.len;
        EXPECT_EQ(pn40r_mbx_index_len(mbx, c.subtracted, c.index), c.k) << c.len;
    }
    delete mbx;
}

class Pn40rMailboxTest : public Pn40rHostTest {};

TEST_F(Pn40rMailboxTest, TestMessagesRoundTripBetweenPfAndVf)
{
    PfVfPair pair = Pair(kVf0, 0);
    pair.Connect();
    EXPECT_EQ(pair.vf_side().peer_max_words, 127);
    for (u32 mask : {0x1002u, 0x2000u, 0xFFEFFEu}) {
        u32 msg[128] = {};
        pn40r_tlv_msg_test_create(msg, mask);
        pair.vf_side().test_result = 77;
        const u64 pf_received = pair.pf_side().rx_messages;
        const u64 vf_received = pair.vf_side().rx_messages;
        ASSERT_EQ(pair.vf_side().op_table.enqueue_tx(pair.vf, &pair.vf_side(), msg), PN40R_SUCCESS);
        pair.Pump(12);
        EXPECT_EQ(pair.vf_side().test_result, 0) << std::hex << mask;
        EXPECT_EQ(pair.pf_side().rx_messages, pf_received + 1) << "the reply is not answered again";
        EXPECT_EQ(pair.vf_side().rx_messages, vf_received + 1);
        EXPECT_EQ(pair.pf_side().parse_errors + pair.vf_side().parse_errors, 0u);
    }
    EXPECT_GT(pair.vf_side().window_words_written, 7u) << "long messages cross the 7-word window in pieces";
    EXPECT_EQ(pair.vf_side().tx_messages, 3u);
}

TEST_F(Pn40rMailboxTest, ReadinessQueries)
{
    PfVfPair pair = Pair(kVf0, 0);
    switch_mailbox &mbx = pair.vf_side();
    EXPECT_FALSE(mbx.op_table.tx_ready(&mbx, 1)) << "not open";
    EXPECT_TRUE(mbx.op_table.tx_complete(&mbx));
    EXPECT_FALSE(mbx.op_table.rx_ready(&mbx));
    pair.Connect();
    EXPECT_TRUE(mbx.op_table.tx_ready(&mbx, 512));
    EXPECT_FALSE(mbx.op_table.tx_ready(&mbx, 513));
    u32 msg[4] = {};
    pn40r_tlv_msg_init(msg, 0);
    mbx.rx_buffer[0] = 0x10000u | (8u << 20);
    mbx.rx_fifo.tail = 2;
    EXPECT_FALSE(mbx.op_table.rx_ready(&mbx)) << "three words announced, two there";
    mbx.rx_fifo.tail = 3;
    EXPECT_TRUE(mbx.op_table.rx_ready(&mbx));
    mbx.rx_fifo.tail = 0;
}

TEST_F(Pn40rMailboxTest, BadPeerHeadersAreAnsweredWithAnErrorHeader)
{
    PfVfPair pair = Pair(kVf0, 0);
    pair.Connect();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    struct Case {
        const char *what;
        u32 header; // what the VF's header word holds
        s32 code;
    } cases[] = {
        {"reserved bits", 0x00001118, PN40R_MBX_ERR_RESERVED},
        {"connect size 6", 0x0006010C, PN40R_MBX_ERR_SIZE},
        {"connect size 0x81", 0x0081010C, PN40R_MBX_ERR_SIZE},
        {"type 0x9", 0x00000119, PN40R_MBX_ERR_TYPE},
        {"data head 0", 0x00000018, PN40R_MBX_ERR_HEAD},
        {"data head beyond what was sent", 0x00000518, PN40R_MBX_ERR_HEAD},
        {"data tail 15", 0x000001F8, PN40R_MBX_ERR_TAIL},
        {"data tail beyond the window", 0x00000198, PN40R_MBX_ERR_TAIL},
        {"error header with a tail", 0x0000011E, PN40R_MBX_ERR_TAIL},
        {"connect head 15", 0x007F0F0C, PN40R_MBX_ERR_HEAD},
    };
    for (const Case &c : cases) {
        fabric.WriteVf(0, 0x28, c.header);
        EXPECT_EQ(pair.pf_side().op_table.process(pair.pf, &pair.pf_side()), c.code) << c.what;
        const u32 answer = fabric.ReadPf(0x18000);
        EXPECT_EQ(answer & 0xF, 0xEu) << c.what;
        EXPECT_EQ((s16)(answer >> 16), c.code) << c.what;
    }
}

// A peer header that cannot be read is a read error of the exchange: it is
// answered as such with nothing written, and the connection goes on, where
// the header taken as 0 was answered as a bad header type.
TEST_F(Pn40rMailboxTest, APeerHeaderThatCannotBeReadWritesNothing)
{
    PfVfPair pair = Pair(kVf0, 0);
    pair.Connect();
    struct Case {
        const char *what;
        const char *pep;
        u32 peer_header;
        bool vf;
    } cases[] = {{"VF side", kVf0, 0x20, true}, {"PF side", kPf, 0x18008, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hw_switch_host *hw = c.vf ? pair.vf : pair.pf;
        switch_mailbox &mbx = c.vf ? pair.vf_side() : pair.pf_side();
        const u32 own = mbx.window_base;
        const u32 before = pn40r_read_reg(hw, own);
        Model(c.pep).injected_faults().FailRegisters(0, 4ull * c.peer_header, 4ull * c.peer_header + 3,
                                                     zkt::sim::Faults::Access::Read);
        EXPECT_EQ(mbx.op_table.process(hw, &mbx), PN40R_MBX_ERR_BUSY);
        EXPECT_EQ(Model(c.pep).injected_faults().RegisterFaultsLeft(0, 4ull * c.peer_header), 0u) << "not reached";
        EXPECT_EQ(pn40r_read_reg(hw, own), before) << "no header written";
        EXPECT_EQ(mbx.state, (u32)PN40R_MBX_OPEN);
        Model(c.pep).injected_faults().Clear();
        u32 msg[128] = {};
        pn40r_tlv_msg_test_create(msg, 0x1002);
        pair.vf_side().test_result = 77;
        ASSERT_EQ(pair.vf_side().op_table.enqueue_tx(pair.vf, &pair.vf_side(), msg), PN40R_SUCCESS);
        pair.Pump(12);
        EXPECT_EQ(pair.vf_side().test_result, 0) << "the connection goes on";
        EXPECT_EQ(pair.vf_side().tx_dropped + pair.pf_side().tx_dropped, 0u);
    }
}

// Words of the peer's half that cannot all be read are not taken: the
// exchange is a read error with nothing written, and the next one takes them,
// where a word taken as 0 failed the CRC and cost the peer its message.
TEST_F(Pn40rMailboxTest, AWindowWordThatCannotBeReadIsTakenNextTime)
{
    PfVfPair pair = Pair(kVf0, 0);
    pair.Connect();
    u32 msg[8] = {};
    pn40r_tlv_msg_test_create(msg, 0x20);
    pair.vf_side().test_result = 77;
    ASSERT_EQ(pair.vf_side().op_table.enqueue_tx(pair.vf, &pair.vf_side(), msg), PN40R_SUCCESS);
    ASSERT_GT(pair.vf_side().tx_presented, 1);
    const u32 second = 0x18008 + 2; // the PF side's view of the VF's second data word
    Model(kPf).injected_faults().FailRegisters(0, 4ull * second, 4ull * second + 3, zkt::sim::Faults::Access::Read);
    const u16 head = pair.pf_side().head;
    const u32 answer = Model(kPf).fabric().ReadPf(0x18000);
    EXPECT_EQ(pair.pf_side().op_table.process(pair.pf, &pair.pf_side()), PN40R_MBX_ERR_BUSY);
    EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(0, 4ull * second), 0u) << "not reached";
    EXPECT_EQ(pair.pf_side().head, head) << "nothing taken";
    EXPECT_EQ(Model(kPf).fabric().ReadPf(0x18000), answer) << "nothing written";
    pair.Pump(12);
    EXPECT_EQ(pair.vf_side().test_result, 0);
    EXPECT_EQ(pair.vf_side().tx_dropped, 0u);
    EXPECT_EQ(pair.pf_side().parse_errors, 0u);
}

TEST_F(Pn40rMailboxTest, CorruptedWordMakesThePeerGetACrcError)
{
    PfVfPair pair = Pair(kVf0, 0);
    pair.Connect();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    u32 msg[8] = {};
    pn40r_tlv_msg_test_create(msg, 0x20);
    // The VF presents the words with its header; one of them is changed on
    // the way before the PF takes them.
    ASSERT_EQ(pair.vf_side().op_table.enqueue_tx(pair.vf, &pair.vf_side(), msg), PN40R_SUCCESS);
    ASSERT_GT(pair.vf_side().tx_presented, 0);
    fabric.WriteVf(0, 0x29, fabric.ReadVf(0, 0x29) ^ 0x100);
    EXPECT_EQ(pair.pf_side().op_table.process(pair.pf, &pair.pf_side()), PN40R_MBX_ERR_CRC);
    EXPECT_EQ(fabric.ReadVf(0, 0x20), 0xFE0F000Eu | (u32)(pair.pf_side().head & 0xF) << 8);
    // The VF winds its transfer back and connects again.
    EXPECT_EQ(pair.vf_side().op_table.process(pair.vf, &pair.vf_side()), PN40R_SUCCESS);
    EXPECT_EQ(pair.vf_side().state, (u32)PN40R_MBX_CONNECT);
    EXPECT_EQ(pair.vf_side().tx_dropped, 1u);
}

TEST_F(Pn40rMailboxTest, FifoLimitsAndTheLostMessage)
{
    PfVfPair pair = Pair(kVf0, 0);
    switch_mailbox &mbx = pair.vf_side();
    u32 *big = new u32[1100]{};
    pn40r_tlv_msg_init(big, 0);
    big[0] |= 2100u << 20; // 526 words with the header
    u32 small[2] = {};
    pn40r_tlv_msg_init(small, 0);
    EXPECT_EQ(mbx.op_table.enqueue_tx(pair.vf, &mbx, small), PN40R_MBX_ERR_NOT_CONNECTED) << "closed";
    pair.Connect();
    EXPECT_EQ(mbx.op_table.enqueue_tx(pair.vf, &mbx, big), PN40R_MBX_ERR_SIZE);
    EXPECT_EQ(mbx.enqueue_failures, 1u);
    EXPECT_EQ(mbx.retry_budget, 0u);
    // With the PF gone silent the FIFO fills; once the waiting budget is
    // spent the message is lost, and the enqueue says so.
    big[0] = 0x10000u | (1600u << 20); // 401 words
    EXPECT_EQ(mbx.op_table.enqueue_tx(pair.vf, &mbx, big), PN40R_SUCCESS);
    mbx.retry_budget = 3;
    // The enqueue used to answer 0 here although the message was gone, so the
    // requests built on it reported a lost message as sent.
    EXPECT_EQ(mbx.op_table.enqueue_tx(pair.vf, &mbx, big), PN40R_MBX_ERR_NO_SPACE);
    EXPECT_EQ(mbx.enqueue_failures, 2u);
    EXPECT_EQ(mbx.retry_budget, 0u) << "later calls do not wait";
    delete[] big;
}

TEST_F(Pn40rMailboxTest, ConnectSizeSetsWhatThePeerAccepts)
{
    PfVfPair pair = Pair(kVf0, 0);
    switch_mailbox &mbx = pair.vf_side();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    ASSERT_EQ(mbx.op_table.connect(pair.vf, &mbx), PN40R_SUCCESS);
    u32 msg[32] = {};
    pn40r_tlv_msg_init(msg, 0);
    msg[0] |= 80u << 20; // 21 words
    EXPECT_EQ(mbx.op_table.enqueue_tx(pair.vf, &mbx, msg), PN40R_SUCCESS);
    EXPECT_EQ(mbx.tx_dropped, 0u);
    // The PF announces 15 words: the queued message can never go and is dropped.
    fabric.WriteVf(0, 0x20, 0x000F010C);
    EXPECT_EQ(mbx.op_table.process(pair.vf, &mbx), PN40R_SUCCESS);
    EXPECT_EQ(mbx.state, (u32)PN40R_MBX_OPEN);
    EXPECT_EQ(mbx.peer_max_words, 15);
    EXPECT_EQ(mbx.tx_dropped, 1u);
    EXPECT_TRUE(mbx.op_table.tx_complete(&mbx));
}

TEST_F(Pn40rMailboxTest, DisconnectCuttingAMessageIsRefused)
{
    PfVfPair pair = Pair(kVf0, 0);
    pair.Connect();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    u32 msg[64] = {};
    pn40r_tlv_msg_test_create(msg, 0xFFE);
    ASSERT_EQ(pair.vf_side().op_table.enqueue_tx(pair.vf, &pair.vf_side(), msg), PN40R_SUCCESS);
    // The PF takes the first seven words of the message, then the VF's
    // header turns into a disconnect.
    ASSERT_EQ(pair.pf_side().op_table.process(pair.pf, &pair.pf_side()), PN40R_SUCCESS);
    ASSERT_GT(pair.pf_side().rx_pending, 0);
    const u32 data = fabric.ReadVf(0, 0x28);
    fabric.WriteVf(0, 0x28, (data & 0xFFF0u) | 0xD);
    EXPECT_EQ(pair.pf_side().op_table.process(pair.pf, &pair.pf_side()), PN40R_MBX_ERR_TAIL);
}

TEST_F(Pn40rMailboxTest, HandlerTablesAreCheckedAtInitAndRegistration)
{
    hw_switch_host &vf = Initialised(kVf0);
    const tlv_attr_desc high_id[] = {{32, PN40R_TLV_BOOL, 0}, {PN40R_TLV_TABLE_END, 0, 0}};
    const tlv_attr_desc unsorted_attrs[] = {{2, PN40R_TLV_BOOL, 0}, {1, PN40R_TLV_BOOL, 0}, {PN40R_TLV_TABLE_END, 0, 0}};
    const msg_handler_entry unsorted[] = {{2, nullptr, pn40r_tlv_msg_error},
                                          {1, nullptr, pn40r_tlv_msg_error},
                                          {PN40R_TLV_TABLE_END, nullptr, pn40r_tlv_msg_error}};
    const msg_handler_entry no_default[] = {{1, nullptr, pn40r_tlv_msg_error}, {PN40R_TLV_TABLE_END, nullptr, nullptr}};
    const msg_handler_entry attr_above_31[] = {{1, high_id, pn40r_tlv_msg_error},
                                               {PN40R_TLV_TABLE_END, nullptr, pn40r_tlv_msg_error}};
    const msg_handler_entry attrs_unsorted[] = {{1, unsorted_attrs, pn40r_tlv_msg_error},
                                                {PN40R_TLV_TABLE_END, nullptr, pn40r_tlv_msg_error}};
    for (const msg_handler_entry *bad : {unsorted, no_default, attr_above_31, attrs_unsorted}) {
        switch_mailbox *mbx = new switch_mailbox{};
        EXPECT_EQ(pn40r_pfvf_mbx_init(&vf, mbx, bad, 0), PN40R_ERR_PARAM);
        EXPECT_EQ(pn40r_sm_mbx_init(&vf, mbx, bad), PN40R_ERR_PARAM);
        delete mbx;
        EXPECT_EQ(vf.mbx.op_table.register_handlers(&vf.mbx, bad), PN40R_ERR_PARAM);
        EXPECT_EQ(vf.mbx.handler_table, pn40r_msg_data_vf) << "the old table stays";
    }
    // A PF side needs a VF index below 64; a record of no known type has no side.
    hw_switch_host &pf = Initialised(kPf);
    switch_mailbox *mbx = new switch_mailbox{};
    EXPECT_EQ(pn40r_pfvf_mbx_init(&pf, mbx, pn40r_iov_msg_data_pf, 64), PN40R_MBX_ERR_NOT_CONNECTED);
    EXPECT_EQ(pn40r_pfvf_mbx_init(&pf, mbx, pn40r_iov_msg_data_pf, 63), PN40R_SUCCESS);
    EXPECT_EQ(mbx->ctrl_reg, 0x1883Fu);
    EXPECT_EQ(mbx->window_base, 0x183F0u);
    hw_switch_host none = {};
    EXPECT_EQ(pn40r_pfvf_mbx_init(&none, mbx, nullptr, 0), PN40R_MBX_ERR_NOT_CONNECTED);
    delete mbx;
}

} // namespace
} // namespace zkt::test
