// The PF/VF mailbox through the simulated registers: size limits of the
// dispatchers, the VF's read-to-clear bits kept until a check consumes them,
// the ownership lock, posted operations that time out and disarm the
// mailbox, and both ends of the shared code talking to each other.
#include "vf_test_support.h"

#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::test {
namespace {

class MailboxTest : public SriovTest {
protected:
    void SetUp() override
    {
        SriovTest::SetUp();
        vf_ = OpenVf(1);
        ASSERT_NE(vf_, nullptr);
        // The PF end is this test's, not the simulated PF driver's.
        sriov().SetPeer(false);
        ASSERT_EQ(tavo_init_mbx_params_pf(&hw(pf_)), TAVO_OK);
    }
    tavo_hw &v() { return hw(vf_); }
    tavo_hw &p() { return hw(pf_); }
    u32 Buffer(u32 i) { return sriov().BufferRead(1, i); }

    ADAPTER_HANDLE vf_ = nullptr;
};

TEST_F(MailboxTest, AMessageLongerThanTheMailboxIsRefusedAndAReadIsClamped)
{
    u32 message[17];
    for (u32 i = 0; i < 17; i++)
        message[i] = 0x100 + i;
    EXPECT_EQ(tavo_write_mbx(&v(), message, 17, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(Buffer(0), 0u);
    EXPECT_EQ(pf_regs().Read32(TAVO_PF_MAILBOX_CAUSE), 0u); // no request raised
    EXPECT_EQ(v().mbx.messages_sent, 0u);
    EXPECT_EQ(tavo_write_mbx(&p(), message, 17, 1), TAVO_E_MAILBOX);

    for (u32 i = 0; i < 16; i++)
        sriov().BufferWrite(1, i, 0xA0 + i);
    u32 read[17] = {};
    read[16] = 0xDEAD;
    EXPECT_EQ(tavo_read_mbx(&v(), read, 17, 0), TAVO_OK);
    EXPECT_EQ(read[15], 0xAFu);
    EXPECT_EQ(read[16], 0xDEADu); // 16 dwords, no more
    // Null message words with a length: refused, nothing touched.
    EXPECT_EQ(tavo_write_mbx(&v(), nullptr, 2, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(tavo_read_mbx(&v(), nullptr, 2, 0), TAVO_E_MAILBOX);
}

TEST_F(MailboxTest, SlotsNeverSetUpAnswerTheirDefaultsAndEmptySlotsFail)
{
    tavo_hw record = {};
    tavo_init_mbx_ops_generic(&record);
    EXPECT_EQ(tavo_check_for_msg(&record, 0), TAVO_OK); // the default check: event present
    u32 word = 1;
    EXPECT_EQ(tavo_write_mbx(&record, &word, 1, 0), TAVO_E_MAILBOX); // size 0 before the set-up
    record.mbx.size = 16;
    record.mbx.ops.check_for_msg = nullptr;
    record.mbx.ops.check_for_ack = nullptr;
    record.mbx.ops.check_for_rst = nullptr;
    record.mbx.ops.read = nullptr;
    record.mbx.ops.write = nullptr;
    EXPECT_EQ(tavo_check_for_msg(&record, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(tavo_check_for_ack(&record, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(tavo_check_for_rst(&record, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(tavo_read_mbx(&record, &word, 1, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(tavo_write_mbx(&record, &word, 1, 0), TAVO_OK);
    // The PF parameters are only for the SR-IOV MAC types.
    record.mac.type = tavo_zv15;
    EXPECT_EQ(tavo_init_mbx_params_pf(&record), TAVO_OK);
    EXPECT_EQ(record.mbx.ops.read, nullptr);
}

TEST_F(MailboxTest, ReadToClearBitsSeenTogetherAreKeptUntilConsumed)
{
    // The PF posts and acknowledges at once; one register read sees both.
    ASSERT_EQ(ZelWriteMacRegister32(pf_, TAVO_PF_MAILBOX(1), TAVO_PF_MAILBOX_POSTED | TAVO_PF_MAILBOX_ACK),
              ZEL_SUCCESS);
    EXPECT_EQ(tavo_check_for_msg(&v(), 0), TAVO_OK);
    // The register no longer has them; the cache does.
    u32 raw = 0;
    ASSERT_EQ(ZelReadMacRegister32(vf_, TAVO_VF_MAILBOX, &raw), ZEL_SUCCESS);
    EXPECT_EQ(raw & TAVO_VF_MAILBOX_READ_TO_CLEAR, 0u);
    EXPECT_EQ(tavo_check_for_ack(&v(), 0), TAVO_OK);
    EXPECT_EQ(tavo_check_for_ack(&v(), 0), TAVO_E_MAILBOX); // consumed
    EXPECT_EQ(tavo_check_for_msg(&v(), 0), TAVO_E_MAILBOX);
    EXPECT_EQ(v().mbx.requests_count, 1u);
    EXPECT_EQ(v().mbx.acks_count, 1u);
}

TEST_F(MailboxTest, BothEndsExchangeMessagesThroughTheRegisters)
{
    u32 to_vf[3] = {0x11, 0x22, 0x33};
    ASSERT_EQ(tavo_write_mbx(&p(), to_vf, 3, 1), TAVO_OK);
    ASSERT_EQ(tavo_check_for_msg(&v(), 0), TAVO_OK);
    u32 got[3] = {};
    ASSERT_EQ(tavo_read_mbx(&v(), got, 3, 0), TAVO_OK);
    EXPECT_EQ(got[2], 0x33u);
    EXPECT_EQ(tavo_check_for_ack(&p(), 1), TAVO_OK); // the VF acknowledged
    EXPECT_EQ(tavo_check_for_ack(&p(), 1), TAVO_E_MAILBOX);

    u32 to_pf[2] = {0x44, 0x55};
    ASSERT_EQ(tavo_write_mbx(&v(), to_pf, 2, 0), TAVO_OK);
    EXPECT_EQ(tavo_check_for_msg(&p(), 0), TAVO_E_MAILBOX); // another VF's request bit
    ASSERT_EQ(tavo_check_for_msg(&p(), 1), TAVO_OK);
    ASSERT_EQ(tavo_read_mbx(&p(), got, 2, 1), TAVO_OK);
    EXPECT_EQ(got[1], 0x55u);
    EXPECT_EQ(tavo_check_for_ack(&v(), 0), TAVO_OK);

    // VF numbers past the mailbox's eight VFs are refused by the PF end.
    for (u16 vf : {8, 33, 0xFFFF}) {
        EXPECT_EQ(tavo_write_mbx(&p(), to_pf, 1, vf), TAVO_E_MAILBOX) << vf;
        EXPECT_EQ(tavo_read_mbx(&p(), got, 1, vf), TAVO_E_MAILBOX) << vf;
        EXPECT_EQ(tavo_check_for_msg(&p(), vf), TAVO_E_MAILBOX) << vf;
        EXPECT_EQ(tavo_check_for_rst(&p(), vf), TAVO_E_MAILBOX) << vf;
    }
    // A VF's function-level reset is an event for the PF, once.
    ASSERT_EQ(ZelWriteMacRegister32(vf_, TAVO_CTRL, TAVO_VF_CTRL_RST), ZEL_SUCCESS);
    EXPECT_EQ(tavo_check_for_rst(&p(), 1), TAVO_OK);
    EXPECT_EQ(tavo_check_for_rst(&p(), 1), TAVO_E_MAILBOX);
}

TEST_F(MailboxTest, ABufferThePfHoldsIsNotTouchedAfterElevenTries)
{
    sriov().HoldPfLock(1, true);
    u32 message[2] = {7, 8};
    const u64 before = Now();
    EXPECT_EQ(tavo_write_mbx(&v(), message, 2, 0), TAVO_E_MAILBOX);
    const u64 waited = Now() - before;
    EXPECT_GE(waited, 11000000u);
    EXPECT_LT(waited, 12000000u);
    EXPECT_EQ(Buffer(0), 0u);
    EXPECT_EQ(pf_regs().Read32(TAVO_PF_MAILBOX_CAUSE), 0u);
    sriov().HoldPfLock(1, false);
    EXPECT_EQ(tavo_write_mbx(&v(), message, 2, 0), TAVO_OK);
}

// Whichever end holds the buffer, the other end's read or write gives up
// after eleven tries with a mailbox error and neither copies a dword nor
// counts a message: the caller (the PF mail entry) reports a time-out.
TEST_F(MailboxTest, AHeldBufferRefusesTheOtherEndsReadsAndWrites)
{
    struct Case {
        const char *what;
        bool pf_holds;
        bool read;
    };
    const Case cases[] = {
        {"VF reads while the PF holds", true, true},
        {"PF writes while the VF holds", false, false},
        {"PF reads while the VF holds", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pf_holds)
            sriov().HoldPfLock(1, true);
        else
            ASSERT_EQ(ZelWriteMacRegister32(vf_, TAVO_VF_MAILBOX, TAVO_VF_MAILBOX_VF_OWNS), ZEL_SUCCESS);
        tavo_hw &end = c.pf_holds ? v() : p();
        const u16 id = c.pf_holds ? 0 : 1;
        const u32 sent = end.mbx.messages_sent, received = end.mbx.messages_received;
        u32 message[2] = {0x11, 0x22};
        const u64 start = Now();
        EXPECT_EQ(c.read ? tavo_read_mbx(&end, message, 2, id) : tavo_write_mbx(&end, message, 2, id), TAVO_E_MAILBOX);
        EXPECT_GE(Now() - start, 11000000u);
        EXPECT_EQ(message[0], 0x11u) << "nothing read into the message";
        EXPECT_EQ(Buffer(0), 0u) << "nothing written into the buffer";
        EXPECT_EQ(end.mbx.messages_sent, sent);
        EXPECT_EQ(end.mbx.messages_received, received);
        sriov().HoldPfLock(1, false);
        ASSERT_EQ(ZelWriteMacRegister32(vf_, TAVO_VF_MAILBOX, 0), ZEL_SUCCESS);
    }
}

TEST_F(MailboxTest, APostedTimeoutDisarmsTheMailbox)
{
    v().mbx.timeout = 3;
    u32 reply[3] = {};
    const u64 before = Now();
    EXPECT_EQ(tavo_read_posted_mbx(&v(), reply, 3, 0), TAVO_E_MAILBOX);
    const u64 waited = Now() - before;
    EXPECT_GE(waited, 2 * 500000u); // three checks, two waits
    EXPECT_LT(waited, 3 * 500000u);
    EXPECT_EQ(v().mbx.timeout, 0u);
    // Every later posted operation fails at once, sending nothing.
    u32 message = TAVO_VF_MSG_SET_LPE;
    EXPECT_EQ(tavo_write_posted_mbx(&v(), &message, 1, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(v().mbx.messages_sent, 0u);
    EXPECT_EQ(pf_regs().Read32(TAVO_PF_MAILBOX_CAUSE), 0u);
}

} // namespace
} // namespace zkt::test
