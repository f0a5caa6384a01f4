// The PF/VF mailbox of the 10-gigabit shared code: the PF side against the
// model's mailbox registers on a ZV59 and a WQ70, the VF side's remembered
// bits and locks on a record switched to the VF's parameters (its registers
// are poked straight into the register file), the size rules, polls and the
// posted operations, and the refusals.
#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_mbx {

class DulmeMbxTest : public DulmeHostTest {
protected:
    zkt::sim::RegisterFile &Regs(u8 device) { return Model(device).registers(); }
};

TEST_F(DulmeMbxTest, PfWriteReadChecksAndClearOnBothFamilies)
{
    // ZV59 (device 0) reads its reset indications at 0x600/0x1C0, WQ70 at 0x700/0x704.
    for (u8 device : {u8(0), u8(1)}) {
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        zkt::sim::DulmeMailbox &mailbox = Model(device).mailbox();
        ASSERT_NE(hw().mbx.ops.write, nullptr) << "the PF parameters set up at open";
        EXPECT_EQ(hw().mbx.timeout, 0u);

        u32 message[17];
        for (u32 i = 0; i < 17; i++)
            message[i] = 0x1000 + i;
        EXPECT_EQ(dulme_write_mbx(&hw(), message, 17, 5), DULME_ERR_MAILBOX) << "17 words";
        EXPECT_EQ(Regs(device).Peek(0x13000 + 64 * 5), 0u);

        // A pending request and acknowledge of VF 37 are cleared by the write.
        mailbox.RaiseRequest(37);
        mailbox.RaiseAck(37);
        ASSERT_EQ(dulme_write_mbx(&hw(), message, 16, 37), DULME_OK);
        EXPECT_EQ(Regs(device).Peek(0x0718), 0u);
        EXPECT_EQ(Regs(device).Peek(0x13000 + 64 * 37 + 60), 0x100Fu);
        EXPECT_EQ(Regs(device).Peek(0x4B00 + 4 * 37), 1u) << "message sent";
        EXPECT_EQ(hw().mbx.msgs_tx, 1u);

        u32 read[17] = {};
        ASSERT_EQ(dulme_read_mbx(&hw(), read, 17, 37), DULME_OK);
        EXPECT_EQ(read[15], 0x100Fu);
        EXPECT_EQ(read[16], 0u) << "17 asked, 16 read";
        EXPECT_EQ(Regs(device).Peek(0x4B00 + 4 * 37), 2u) << "acknowledged";

        // Checks consume the indication they find.
        EXPECT_EQ(dulme_check_for_msg(&hw(), 20), DULME_ERR_MAILBOX);
        mailbox.RaiseRequest(20);
        EXPECT_EQ(dulme_check_for_msg(&hw(), 20), DULME_OK);
        EXPECT_EQ(dulme_check_for_msg(&hw(), 20), DULME_ERR_MAILBOX);
        mailbox.RaiseAck(63);
        EXPECT_EQ(dulme_check_for_ack(&hw(), 63), DULME_OK);
        EXPECT_EQ(Regs(device).Peek(0x071C), 0u);
        for (u32 vf : {3u, 40u}) {
            EXPECT_EQ(dulme_check_for_rst(&hw(), vf), DULME_ERR_MAILBOX);
            mailbox.RaiseReset(vf);
            EXPECT_EQ(dulme_check_for_rst(&hw(), vf), DULME_OK) << vf;
            EXPECT_EQ(dulme_check_for_rst(&hw(), vf), DULME_ERR_MAILBOX) << vf << ": cleared";
        }
        EXPECT_EQ(hw().mbx.reqs, 1u + 1u) << "the write's own clearing check counted too";
        EXPECT_EQ(hw().mbx.rsts, 2u);

        // The VF holds the lock: -100, buffer untouched.
        mailbox.SetVfLock(9, true);
        EXPECT_EQ(dulme_write_mbx(&hw(), message, 4, 9), DULME_ERR_MAILBOX);
        EXPECT_EQ(Regs(device).Peek(0x13000 + 64 * 9), 0u);
        EXPECT_EQ(dulme_read_mbx(&hw(), read, 4, 9), DULME_ERR_MAILBOX);

        // Clear: 16 zero words; VF 64 is out of range.
        EXPECT_EQ(dulme_clear_mbx(&hw(), 37), DULME_OK);
        EXPECT_EQ(Regs(device).Peek(0x13000 + 64 * 37), 0u);
        EXPECT_EQ(dulme_clear_mbx(&hw(), 64), DULME_ERR_RANGE);

        // The PF's time-out stays 0: posted operations fail at once.
        EXPECT_EQ(dulme_write_posted_mbx(&hw(), message, 1, 37), DULME_ERR_MAILBOX);
        EXPECT_EQ(dulme_read_posted_mbx(&hw(), read, 1, 37), DULME_ERR_MAILBOX);
        Release();
    }
}

// A buffer word that could not be read is no message: the read answers the
// failure and does not acknowledge, so the sender's message stays to be
// read again (its words were not taken as 0); the lock it took goes back,
// or the other side would be kept out of the buffer.
TEST_F(DulmeMbxTest, AWordThatCouldNotBeReadIsNoMessage)
{
    struct Case {
        const char *side;
        bool vf;
        u32 word;
        u32 control;
        u32 lock;
    } cases[] = {
        {"PF", false, 0x13000 + 64 * 5 + 4, 0x4B00 + 4 * 5, 0x8},
        {"VF", true, 0x0204, 0x02FC, 0x4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        if (c.vf)
            dulme_init_mbx_params_vf(&hw());
        auto &faults = Model(0).injected_faults();
        faults.FailRegisters(0, c.word, c.word + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        u32 read[3] = {7, 7, 7};
        const s32 answer = dulme_read_mbx(&hw(), read, 3, 5);
        faults.Clear();
        EXPECT_NE(answer, DULME_OK);
        EXPECT_NE(answer, DULME_ERR_MAILBOX) << "the access failure, not a mailbox refusal";
        EXPECT_NE(Regs(0).Peek(c.control) & 2, 2u) << "not acknowledged";
        EXPECT_EQ(Regs(0).Peek(c.control) & c.lock, 0u) << "lock given back";
        EXPECT_EQ(hw().mbx.msgs_rx, 0u);
        Release();
    }
}

TEST_F(DulmeMbxTest, Zv58HasNoPfMailbox)
{
    ASSERT_EQ(Open(2), ZEL_SUCCESS);
    EXPECT_EQ(hw().mbx.ops.check_for_rst, nullptr);
    EXPECT_EQ(dulme_check_for_rst(&hw(), 0), DULME_ERR_MAILBOX);
    u32 word = 7;
    EXPECT_EQ(dulme_read_mbx(&hw(), &word, 1, 0), DULME_ERR_MAILBOX) << "no read operation";
    EXPECT_EQ(dulme_write_mbx(&hw(), &word, 1, 0), DULME_ERR_MAILBOX) << "above a mailbox size of 0";
    EXPECT_EQ(dulme_write_mbx(&hw(), &word, 0, 0), DULME_OK) << "no write operation: nothing written";
    EXPECT_EQ(dulme_clear_mbx(&hw(), 0), DULME_OK);
}

TEST_F(DulmeMbxTest, VfSideRemembersBitsAndPolls)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    dulme_init_mbx_params_vf(&hw());
    EXPECT_EQ(hw().mbx.usec_delay, 500u);
    zkt::sim::RegisterFile &r = Regs(0);

    // A message bit seen by one check is remembered once, then consumed.
    r.Poke(0x02FC, 0x10);
    EXPECT_EQ(dulme_check_for_ack(&hw(), 0), DULME_ERR_MAILBOX);
    r.Poke(0x02FC, 0);
    EXPECT_EQ(dulme_check_for_msg(&hw(), 0), DULME_OK) << "remembered from the earlier read";
    EXPECT_EQ(dulme_check_for_msg(&hw(), 0), DULME_ERR_MAILBOX) << "consumed";
    r.Poke(0x02FC, 0x80);
    EXPECT_EQ(dulme_check_for_rst(&hw(), 0), DULME_OK);

    // Write and read through the VF's buffer; the lock bit reads back.
    u32 message[3] = {0x11, 0x22, 0x33};
    r.Poke(0x02FC, 0);
    ASSERT_EQ(dulme_write_mbx(&hw(), message, 3, 0), DULME_OK);
    EXPECT_EQ(r.Peek(0x0208), 0x33u);
    EXPECT_EQ(r.Peek(0x02FC), 1u) << "request";
    u32 read[3] = {};
    ASSERT_EQ(dulme_read_mbx(&hw(), read, 3, 0), DULME_OK);
    EXPECT_EQ(read[1], 0x22u);
    EXPECT_EQ(r.Peek(0x02FC), 2u) << "acknowledge";
    EXPECT_EQ(hw().mbx.msgs_tx, 1u);
    EXPECT_EQ(hw().mbx.msgs_rx, 1u);

    // Polls: time-out 0 fails at once, 1 makes one check and no wait, 3
    // makes three checks with two waits of the poll delay.
    EXPECT_EQ(dulme_poll_for_ack(&hw(), 0), DULME_ERR_MAILBOX);
    const struct {
        u32 timeout;
        u64 waited_us;
    } polls[] = {{1, 0}, {3, 2 * 500}};
    for (const auto &p : polls) {
        hw().mbx.timeout = p.timeout;
        const u64 start = Now();
        EXPECT_EQ(dulme_poll_for_msg(&hw(), 0), DULME_ERR_MAILBOX) << p.timeout;
        EXPECT_GE(Now() - start, p.waited_us * 1000) << p.timeout;
        EXPECT_LT(Now() - start, p.waited_us * 1000 + 400000) << p.timeout;
    }
    // A posted write: an ack pending before it is cleared by the write and
    // does not count; a PF that acknowledges the request does.
    hw().mbx.timeout = 3;
    r.Poke(0x02FC, 0x20);
    EXPECT_EQ(dulme_write_posted_mbx(&hw(), message, 1, 0), DULME_ERR_MAILBOX);
    r.OnWrite(0x02FC, [&r](u64, u32, u32 after) {
        if (after == 1)
            r.Poke(0x02FC, 0x20);
    });
    EXPECT_EQ(dulme_write_posted_mbx(&hw(), message, 1, 0), DULME_OK);
}

} // namespace dulme_mbx
} // namespace zkt::test
