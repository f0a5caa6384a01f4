// TLV messages: the builders' layout, validation and parsing against the
// descriptor tables (lengths, flags, IDs above 31, overruns), dispatch with
// the default handler, and the test message's generator and checker.
#include <string.h>

#include <vector>

#include "pn40r_test_support.h"

namespace zkt::test {
namespace {

// Each put call must append after the attributes already there and grow the length in the message
// header, so the order of the calls below fixes the order of the expected words.
TEST(Pn40rTlvTest, BuildersLayOutHeadersAndValues)
{
    u32 msg[32] = {};
    ASSERT_EQ(pn40r_tlv_msg_init(msg, 0x100), PN40R_SUCCESS);
    // The low 16 bits hold the message ID, 0x10000 marks a message header and the length starts at
    // bit 20. A fresh message has length 0, which leaves 0x100 | 0x10000 = 0x10100.
    EXPECT_EQ(msg[0], 0x10100u);
    // The value is cut to the width asked for: 0x1FF stored as one byte becomes 0xFF, yet it still
    // takes a whole word.
    EXPECT_EQ(pn40r_tlv_attr_put_value(msg, 3, 0x1FF, 1), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_tlv_attr_put_value(msg, 6, 0x1122334455667788ull, 8), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_tlv_attr_put_bool(msg, 7), PN40R_SUCCESS);
    const u8 mac[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(pn40r_tlv_attr_put_mac_vlan(msg, 2, mac, 0xABC), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_tlv_attr_put_null_string(msg, 1, "abcde"), PN40R_SUCCESS);
    // The length 48 counts the twelve words after the message header. Attribute lengths count real
    // bytes, before padding to words: "abcde" and its terminator give 6 but fill two words. The
    // MAC/VLAN attribute also says 6 although the VLAN sits in the upper half of its second word,
    // 0x0ABC0605.
    const std::vector<u32> expected = {
        0x10100u | (48u << 20), 3u | (1u << 20), 0xFF, 6u | (8u << 20), 0x55667788, 0x11223344, 7,
        2u | (6u << 20),        0x04030201,      0x0ABC0605, 1u | (6u << 20), 0x64636261, 0x65,
    };
    EXPECT_EQ(std::vector<u32>(msg, msg + expected.size()), expected);

    // Refused without writing anything.
    u32 before[32];
    // The whole buffer is kept, header included, so a refused call that only bumped the message
    // length would show up too.
    memcpy(before, msg, sizeof(msg));
    const u32 words[2] = {1, 2};
    EXPECT_EQ(pn40r_tlv_attr_put_value(msg, 4, 1, 3), PN40R_ERR_PARAM);
    EXPECT_EQ(pn40r_tlv_attr_put_le_struct(msg, 11, words, 0), PN40R_ERR_PARAM);
    // Structures are copied in words, so 6 is refused as no multiple of 4, just as 0 is above.
    EXPECT_EQ(pn40r_tlv_attr_put_le_struct(msg, 11, words, 6), PN40R_ERR_PARAM);
    EXPECT_EQ(memcmp(before, msg, sizeof(msg)), 0);
    EXPECT_EQ(pn40r_tlv_msg_init(nullptr, 1), PN40R_ERR_PARAM);
    EXPECT_EQ(pn40r_tlv_attr_put_bool(nullptr, 1), PN40R_ERR_PARAM);
}

TEST(Pn40rTlvTest, ReadersCheckTheDeclaredLength)
{
    u32 msg[16] = {};
    pn40r_tlv_msg_init(msg, 0);
    pn40r_tlv_attr_put_value(msg, 5, 0x87654321, 4);
    u32 value = 7;
    // The readers take a pointer to the attribute's own header, here msg + 1, and compare its
    // declared length with the size wanted: 4 declared against 2 asked.
    EXPECT_EQ(pn40r_tlv_attr_get_value(msg + 1, &value, 2), PN40R_ERR_PARAM);
    EXPECT_EQ(value, 7u) << "the destination stays untouched";
    EXPECT_EQ(pn40r_tlv_attr_get_value(msg + 1, &value, 4), PN40R_SUCCESS);
    EXPECT_EQ(value, 0x87654321u);
    EXPECT_EQ(pn40r_tlv_attr_get_value(nullptr, &value, 4), PN40R_ERR_PARAM);
    u32 record[7];
    EXPECT_EQ(pn40r_tlv_attr_get_le_struct(msg + 1, record, 28), PN40R_ERR_PARAM);
}

// One message with a single attribute header `attr` followed by `values`.
std::vector<u32> Message(u32 attr, std::vector<u32> values, u32 id = 0)
{
    // The message length comes from the words really supplied plus the attribute header, not from
    // the length `attr` declares, so a case can make the two disagree. One value gives (1 + 1) * 4
    // = 8.
    std::vector<u32> words = {id | 0x10000u | ((u32)(values.size() + 1) * 4) << 20, attr};
    words.insert(words.end(), values.begin(), values.end());
    // The filler is not zero, so a read past the message can't pass for a terminator or an empty
    // attribute.
    words.resize(words.size() + 4, 0xEEEEEEEE); // what lies beyond the message
    return words;
}

TEST(Pn40rTlvTest, ParseEdgeCases)
{
    struct Case {
        const char *what;
        std::vector<u32> msg;
        const tlv_attr_desc *table;
        s32 result;
        int present; // the attribute ID found, -1 none
    } cases[] = {
        {"string without terminator", Message(1u | (4u << 20), {0x64636261}), pn40r_tlv_msg_test_attr,
         PN40R_ERR_PARAM, -1},
        {"string of length 0", Message(1u, {}), pn40r_tlv_msg_test_attr, PN40R_ERR_PARAM, -1},
        {"string of 84 bytes", Message(1u | (84u << 20), std::vector<u32>(21, 0)), pn40r_tlv_msg_test_attr,
         PN40R_ERR_PARAM, -1},
        {"string with terminator", Message(1u | (3u << 20), {0x6261}), pn40r_tlv_msg_test_attr, PN40R_SUCCESS, 1},
        {"MAC/VLAN of length 6", Message(2u | (6u << 20), {0x04030201, 0x0FED0605}), pn40r_tlv_msg_test_attr,
         PN40R_SUCCESS, 2},
        {"MAC/VLAN of length 8", Message(2u | (8u << 20), {0x04030201, 0x0FED0605}), pn40r_tlv_msg_test_attr,
         PN40R_ERR_PARAM, -1},
        {"28-byte record announced as 24", Message(0u | (24u << 20), std::vector<u32>(6, 0)), pn40r_err_msg_attr,
         PN40R_ERR_PARAM, -1},
        {"28-byte record", Message(0u | (28u << 20), std::vector<u32>(7, 0)), pn40r_err_msg_attr, PN40R_SUCCESS, 0},
        {"attribute with the message flag", Message(5u | 0x10000u | (4u << 20), {1}), pn40r_tlv_msg_test_attr,
         PN40R_ERR_PARAM, -1},
        {"ID above 31 ends the walk", Message(40u | (4u << 20), {1}), pn40r_tlv_msg_test_attr,
         PN40R_ERR_NOT_IMPLEMENTED, -1},
        {"undescribed ID skipped", Message(20u | (4u << 20), {1}), pn40r_tlv_msg_test_attr, PN40R_SUCCESS, -1},
        {"flag with a length", Message(0u | (4u << 20), {1}), pn40r_lport_state_msg_attr, PN40R_ERR_PARAM, -1},
        {"unsigned of the wrong width", Message(5u | (2u << 20), {1}), pn40r_tlv_msg_test_attr, PN40R_ERR_PARAM,
         -1},
    };
    for (Case &c : cases) {
        // Left uninitialised on purpose of the check: a null entry found below can only have been
        // written by the parser.
        u32 *results[PN40R_TLV_MAX_ATTR];
        EXPECT_EQ(pn40r_tlv_attr_parse(c.msg.data(), results, c.table), c.result) << c.what;
        for (int id = 0; id < PN40R_TLV_MAX_ATTR; id++) {
            // After a parameter error the table's contents are not checked. An ID above 31 still
            // promises a usable table of what came before it.
            if (c.result == PN40R_SUCCESS || c.result == PN40R_ERR_NOT_IMPLEMENTED) {
                // With `present` at -1 no ID matches, so each entry has to be null.
                EXPECT_EQ(results[id] != nullptr, id == c.present) << c.what << " " << id;
            }
        }
    }
}

TEST(Pn40rTlvTest, AttributesOverrunningTheirMessageAreRefused)
{
    // The message says 8 bytes; its attribute claims 12 of value, which
    // would run into the words after the message.
    std::vector<u32> msg = {0x10000u | (8u << 20), 1u | (12u << 20), 0x61, 0x62, 0x00};
    u32 *results[PN40R_TLV_MAX_ATTR];
    // The claimed 12 bytes end in a zero, so the terminator rule alone would not refuse this
    // string; the overrun has to.
    EXPECT_EQ(pn40r_tlv_attr_parse(msg.data(), results, pn40r_tlv_msg_test_attr), PN40R_ERR_PARAM);
    // Overlapping attributes: the second header's length runs past the end.
    std::vector<u32> overlap = {0x10000u | (12u << 20), 5u | (4u << 20), 1, 3u | (4u << 20), 2};
    // The first attribute uses 8 of the 12 bytes and the second header the last 4, so its 4-byte
    // value would end at 16.
    EXPECT_EQ(pn40r_tlv_attr_parse(overlap.data(), results, pn40r_tlv_msg_test_attr), PN40R_ERR_PARAM);
    // A message of length 0 parses to an empty table.
    u32 empty = 0x10003;
    EXPECT_EQ(pn40r_tlv_attr_parse(&empty, results, pn40r_lport_state_msg_attr), PN40R_SUCCESS);
    // The table still holds whatever the earlier calls left, so this also shows that a parse
    // clears old entries.
    for (u32 *entry : results)
        EXPECT_EQ(entry, nullptr);
    // With no descriptor table entry 0 is the container itself.
    EXPECT_EQ(pn40r_tlv_attr_parse(msg.data(), results, nullptr), PN40R_SUCCESS);
    // This is the same message that was refused above: without descriptors its attributes are not
    // validated.
    EXPECT_EQ(results[0], msg.data());
    EXPECT_EQ(pn40r_tlv_attr_parse(nullptr, results, nullptr), PN40R_ERR_PARAM);
}

// Stays at -1 for as long as the handler has not run, which is how a blocked dispatch is told from
// one that found no attributes.
s32 handled_id = -1;
s32 Remember(hw_switch_host *, u32 **results, switch_mailbox *)
{
    handled_id = results[0] ? (s32)(*results[0] & 0xFFFF) : (results[2] ? 2 : 0);
    // A value of its own, so that the test can see the handler's result passed back through the
    // dispatcher.
    return 5;
}

TEST(Pn40rTlvTest, DispatchByMessageId)
{
    // The entry with PN40R_TLV_TABLE_END closes the table and supplies the handler for IDs that no
    // earlier entry lists, such as 9 below.
    const msg_handler_entry table[] = {
        {3, pn40r_lport_state_msg_attr, Remember},
        {PN40R_TLV_TABLE_END, nullptr, pn40r_tlv_msg_error},
    };
    u32 msg[4] = {};
    pn40r_tlv_msg_init(msg, 3);
    pn40r_tlv_attr_put_bool(msg, PN40R_LPORT_STATE_MSG_READY);
    EXPECT_EQ(pn40r_tlv_msg_parse(nullptr, msg, nullptr, table), 5);
    EXPECT_EQ(handled_id, 2);
    pn40r_tlv_msg_init(msg, 9);
    EXPECT_EQ(pn40r_tlv_msg_parse(nullptr, msg, nullptr, table), PN40R_ERR_NOT_IMPLEMENTED);
    // A bare 3 matches an ID in the table but lacks the 0x10000 message flag, so it must not be
    // dispatched.
    u32 attribute = 3;
    EXPECT_EQ(pn40r_tlv_msg_parse(nullptr, &attribute, nullptr, table), PN40R_ERR_PARAM);
    EXPECT_EQ(pn40r_tlv_msg_parse(nullptr, msg, nullptr, nullptr), PN40R_ERR_PARAM);
    // A bad attribute stops the message before its handler.
    handled_id = -1;
    pn40r_tlv_msg_init(msg, 3);
    // Initialising left the length at 0, so OR-ing in 8 sets it exactly: one attribute header and
    // one value word.
    msg[0] |= 8u << 20;
    msg[1] = 1u | (4u << 20); // the xcast mode is one byte
    msg[2] = 7;
    EXPECT_EQ(pn40r_tlv_msg_parse(nullptr, msg, nullptr, table), PN40R_ERR_PARAM);
    EXPECT_EQ(handled_id, -1);
}

// A mailbox whose enqueue keeps what it is given.
std::vector<std::vector<u32>> queued;
s32 Keep(hw_switch_host *, switch_mailbox *, const u32 *msg)
{
    // The words are copied because the sender's buffer need not outlive the call. The count comes
    // from the header and includes it: length 8 gives three words.
    queued.emplace_back(msg, msg + pn40r_tlv_words(*msg));
    return 0;
}

TEST(Pn40rTlvTest, TestMessageGeneratorAndChecker)
{
    // Mask bits 1 to 11 ask for those attributes at top level, and the same bits shifted up by 12
    // ask for them inside attribute 12. So 0x2000, bit 13, gives nested attribute 1. Bits 0 and 12
    // ask for nothing: 0x1002 yields only attribute 1, with no container.
    struct Case {
        u32 mask;
        u32 top;    // attribute IDs at top level, as bits
        u32 nested; // inside attribute 12
    } cases[] = {
        {0x1002, 1u << 1, 0},
        {0x2000, 1u << 12, 1u << 1},
        {0xFFE, 0xFFE, 0},
        {0xFFEFFE, 0x1FFE, 0xFFE},
        {0x1, 0, 0},
    };
    switch_mailbox *mbx = new switch_mailbox{};
    mbx->op_table.enqueue_tx = Keep;
    for (const Case &c : cases) {
        u32 msg[128] = {};
        pn40r_tlv_msg_test_create(msg, c.mask);
        u32 *results[PN40R_TLV_MAX_ATTR];
        ASSERT_EQ(pn40r_tlv_attr_parse(msg, results, pn40r_tlv_msg_test_attr), PN40R_SUCCESS) << std::hex << c.mask;
        u32 top = 0;
        for (u32 id = 0; id < 32; id++)
            top |= results[id] ? 1u << id : 0;
        EXPECT_EQ(top, c.top) << std::hex << c.mask;
        if (c.nested) {
            u32 *inner[PN40R_TLV_MAX_ATTR];
            // The container's own attribute header starts the nested walk, so the same parser and
            // table serve both levels.
            ASSERT_EQ(pn40r_tlv_attr_parse(results[12], inner, pn40r_tlv_msg_test_attr), PN40R_SUCCESS);
            u32 nested = 0;
            for (u32 id = 0; id < 32; id++)
                nested |= inner[id] ? 1u << id : 0;
            EXPECT_EQ(nested, c.nested) << std::hex << c.mask;
        }
        queued.clear();
        EXPECT_EQ(pn40r_tlv_msg_test(nullptr, results, mbx), 0);
        ASSERT_EQ(queued.size(), 1u);
        // The reply has ID 0 and carries the check's result in attribute 13, here 0 for success.
        // Its length is 4 for the attribute header plus 4 for the value.
        EXPECT_EQ(queued[0], (std::vector<u32>{0x10000u | (8u << 20), 13u | (4u << 20), 0})) << std::hex << c.mask;
    }

    // A wrong value is answered with -9; the reply itself is not answered.
    u32 msg[64] = {};
    pn40r_tlv_msg_test_create(msg, 0x3000 | 0x20);
    // The message stays well formed, so the parse below succeeds and only the checker can notice
    // the changed value.
    msg[2] ^= 1; // attribute 5's value
    u32 *results[PN40R_TLV_MAX_ATTR];
    ASSERT_EQ(pn40r_tlv_attr_parse(msg, results, pn40r_tlv_msg_test_attr), PN40R_SUCCESS);
    queued.clear();
    pn40r_tlv_msg_test(nullptr, results, mbx);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ((s32)queued[0][2], PN40R_ERR_INVALID_VALUE);
    // Copied out because `results` will point into the reply while `queued` is cleared before the
    // checker runs.
    std::vector<u32> reply = queued[0];
    ASSERT_EQ(pn40r_tlv_attr_parse(reply.data(), results, pn40r_tlv_msg_test_attr), PN40R_SUCCESS);
    queued.clear();
    EXPECT_EQ(pn40r_tlv_msg_test(nullptr, results, mbx), PN40R_SUCCESS);
    EXPECT_EQ(mbx->test_result, PN40R_ERR_INVALID_VALUE);
    EXPECT_TRUE(queued.empty()) << "a reply is never answered again";

    // So is a wrong string, MAC/VLAN or little-endian structure.
    for (u32 mask : {1u << 1, 1u << 2, 1u << 11}) {
        u32 wrong[64] = {};
        pn40r_tlv_msg_test_create(wrong, mask);
        // Flipping the lowest bit changes only the first value byte, so lengths and the string's
        // terminator stay valid for the parser.
        wrong[2] ^= 1; // the attribute's first value word
        ASSERT_EQ(pn40r_tlv_attr_parse(wrong, results, pn40r_tlv_msg_test_attr), PN40R_SUCCESS) << mask;
        queued.clear();
        pn40r_tlv_msg_test(nullptr, results, mbx);
        ASSERT_EQ(queued.size(), 1u) << mask;
        EXPECT_EQ((s32)queued[0][2], PN40R_ERR_INVALID_VALUE) << mask;
    }

    // Only the string's first six bytes are compared.
    u32 longer[16] = {};
    pn40r_tlv_msg_init(longer, 0);
    pn40r_tlv_attr_put_null_string(longer, 1, "pn40r");
    longer[3] = 0x7A790072; // "r", its terminator, then bytes beyond the sixth
    longer[4] = 0;
    // Ten bytes cover words 2 and 3 and half of word 4, whose zeros end the longer string. Padded
    // to 12 and with the 4-byte attribute header, that makes the message length 16 set next.
    longer[1] = 1u | (10u << 20);
    longer[0] = 0x10000u | (16u << 20);
    ASSERT_EQ(pn40r_tlv_attr_parse(longer, results, pn40r_tlv_msg_test_attr), PN40R_SUCCESS);
    queued.clear();
    pn40r_tlv_msg_test(nullptr, results, mbx);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0][2], 0u);
    delete mbx;
}

} // namespace
} // namespace zkt::test
