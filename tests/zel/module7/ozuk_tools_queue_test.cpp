// The 100-gigabit tools queue: the register window's sizes, padding, data
// directions, answer windows, faults and reset report, and the ownership of
// the window's claim word and of the tools ring.
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_i_ops.h"
#include "zel/adapters/module7/ozuk_i_update.h"
#include "zel/adapters/module7/ozuk_link.h"
#include "zel/adapters/module7/ozuk_switch_rule.h"
#include "zel_link_calls.h"
#include "zel_eeprom_calls.h"
#include "zel_phy_calls.h"

#include <functional>

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::sim::QueueFault;
using zkt::test::OzukHostTest;

class OzukWindow : public OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
        ASSERT_EQ(block().RegisterWindowToolsQueue, 1);
        Model(0).firmware().ClearCommands();
    }
    hw_100g *hw() { return &block().Hw; }
    zkt::sim::RegisterFile &registers() { return Model(0).registers(); }
    size_t Claims() { return Model(0).claim_writes().size(); }
    static ozuk_aq_desc Command(u16 opcode, u16 flags = 0)
    {
        ozuk_aq_desc desc;
        ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
        desc.flags |= flags;
        return desc;
    }
    void Arm(u16 opcode, QueueFault::Kind kind, u16 code = 0, u64 delay_ns = 0)
    {
        QueueFault fault;
        fault.kind = kind;
        fault.return_code = code;
        fault.delay_ns = delay_ns;
        Model(0).faults().Arm(opcode, fault);
    }
};

TEST_F(OzukWindow, BufferLimitAndPadding)
{
    std::vector<u8> buffer(4097, 0x11);
    ozuk_aq_desc desc = Command(0x0002, OZUK_AQ_FLAG_RD);
    const u32 request = registers().Peek(0x82004);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, buffer.data(), 4097, nullptr), OZUK_ERR_CSR);
    EXPECT_EQ(Model(0).firmware().Opcodes(), std::vector<u16>{0x0004}) << "only the claim's PF context";
    EXPECT_EQ(registers().Peek(0x82004), request) << "nothing written to the window";
    EXPECT_EQ(block().ToolsQueueReferences, 0) << "released";
    desc = Command(0x0002, OZUK_AQ_FLAG_RD);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, buffer.data(), 4096, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(desc.flags & (OZUK_AQ_FLAG_BUF | OZUK_AQ_FLAG_LB), OZUK_AQ_FLAG_BUF | OZUK_AQ_FLAG_LB);
    // Six bytes go out as two words, the last two bytes 0xFF.
    const u8 six[6] = {1, 2, 3, 4, 5, 6};
    u8 back[6] = {1, 2, 3, 4, 5, 6};
    desc = Command(0x0002, OZUK_AQ_FLAG_RD);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, back, 6, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(registers().Peek(0x81000), 0x04030201u);
    EXPECT_EQ(registers().Peek(0x81004), 0xFFFF0605u);
    EXPECT_EQ(Model(0).firmware().commands().back().buffer_in, std::vector<u8>(six, six + 6));
    EXPECT_EQ(zkt::sim::DescGet16(Model(0).firmware().commands().back().request, 4), 6);
    // A buffer of size 0, or a size without a buffer, with BUF set.
    desc = Command(0x0002, OZUK_AQ_FLAG_BUF);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 8, nullptr), OZUK_ERR_PARAM);
    desc = Command(0x0002);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, back, 0, nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukWindow, WithoutRdNothingGoesOutButTheAnswerComesBack)
{
    u32 host_writes = 0;
    registers().OnWrite(0x81000, [&](u64, u32, u32) { host_writes++; });
    std::vector<u8> buffer(32 * 10, 0xCC);
    ozuk_aq_desc desc = Command(0x000B);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, buffer.data(), (u32)buffer.size(), nullptr), OZUK_SUCCESS);
    EXPECT_EQ(host_writes, 0u);
    EXPECT_TRUE(Model(0).firmware().commands().back().buffer_in.empty());
    EXPECT_EQ(buffer[0], 5) << "the first capability element came back";
    EXPECT_EQ(buffer[32 * 9], 0) << "past the answer: the window's bytes";
}

TEST_F(OzukWindow, AnswersFaultsAndTheRequiredReset)
{
    // The answer in the second window, and after an accepted phase.
    Arm(0x0001, QueueFault::Kind::OtherWindow);
    ozuk_aq_desc desc = Command(0x0001);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(reinterpret_cast<u8 *>(&desc)[26], 17) << "read from the answer window";
    Arm(0x0001, QueueFault::Kind::Delay, 0, 3000000000ull);
    desc = Command(0x0001);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(reinterpret_cast<u8 *>(&desc)[26], 17);
    // A changed opcode fails even with return code 0; a return code is kept.
    Arm(0x0001, QueueFault::Kind::ChangedOpcode);
    desc = Command(0x0001);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(hw()->tools_q_last_error, 0);
    Arm(0x0001, QueueFault::Kind::ReturnCode, 12);
    desc = Command(0x0001);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(hw()->tools_q_last_error, 12);
    // The required reset of an NVM access response naming module 14's pointer word.
    struct Case {
        u8 byte19;
        u16 module;
        u8 reset;
    } cases[] = {{1, 0x42, 2}, {0, 0x42, 1}, {1, 0x44, 0}};
    for (const Case &c : cases) {
        block().RequiredResetType = 0;
        Arm(0x0703, QueueFault::Kind::ReturnCode, 0);
        desc = Command(0x0703);
        reinterpret_cast<u8 *>(&desc)[19] = c.byte19;
        ozuk_desc_put16(&desc, 20, c.module);
        EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
        EXPECT_EQ(block().RequiredResetType, c.reset) << int(c.byte19) << " " << c.module;
    }
    EXPECT_EQ(block().ToolsQueueReferences, 0);
}

// The window's last firmware error belongs to the last command: a word
// write refused as read-only, then one that failed for another cause (an
// answer with a changed opcode), once gave the read-only answer twice, and
// the image write's word fallback passed over the second word unwritten.
TEST_F(OzukWindow, TheLastFirmwareErrorIsThatOfTheLastCommand)
{
    Arm(0x0703, QueueFault::Kind::ReturnCode, 1);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x100, 0x1234), 0xC86A203Eu);
    Arm(0x0703, QueueFault::Kind::ChangedOpcode);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x100, 0x1234), 0xC86A0A02u);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x100, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).firmware().nvm.Word(0x100), 0x1234);
}

TEST_F(OzukWindow, TimeOutWhileHeldAndAWindowLeftBusy)
{
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    Arm(0x0001, QueueFault::Kind::NoWriteBack);
    ozuk_aq_desc desc = Command(0x0001);
    const u32 reads = Model(0).bar_reads();
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_TIMEOUT);
    EXPECT_GE(Model(0).bar_reads() - reads, 100000u);
    // The window stays busy: a last release cannot give it back, and the
    // same command without the outer hold reports the failed release.
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(block().ToolsQueueReferences, 1);
    Model(0).window().SetBusy(false);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).claim_writes().back(), 0xFFFFFFFFu);
}

TEST_F(OzukWindow, DisabledOrBusyWindowWhileHeld)
{
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    Model(0).window().SetEnabled(false);
    ozuk_aq_desc desc = Command(0x0001);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_ERR_CSR);
    EXPECT_EQ(block().ToolsQueueReferences, 1) << "the nested hold was released";
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_RESOURCE_UNAVAILABLE) << "the window is gone";
    EXPECT_EQ(block().ToolsQueueReferences, 1);
    Model(0).window().SetEnabled(true);
    Model(0).window().SetBusy(true);
    EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, nullptr, 0, nullptr), OZUK_ERR_IN_USE);
    Model(0).window().SetBusy(false);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(Model(0).firmware().Opcodes(), std::vector<u16>{0x0004}) << "no command went out";
}

TEST_F(OzukWindow, NestedClaimIsWrittenOnceAndFreePatterns)
{
    const size_t claims = Claims();
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).firmware().Opcodes(), std::vector<u16>{0x0004}) << "the PF context once";
    EXPECT_EQ(Model(0).firmware().pf_context, 0);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS) << "nothing held: nothing to do";
    const std::vector<u32> &writes = Model(0).claim_writes();
    ASSERT_EQ(writes.size(), claims + 2);
    EXPECT_EQ(writes[claims], 0xBABABABAu);
    EXPECT_EQ(writes[claims + 1], 0xFFFFFFFFu);
    struct Case {
        u32 word;
        STATUS_CODE status;
    } cases[] = {{0x0000ABCD, ZEL_SUCCESS},
                 {0xFFFF1234, ZEL_SUCCESS},
                 {0xBABABABA, ZEL_RESOURCE_UNAVAILABLE},
                 {0x12340000, ZEL_RESOURCE_UNAVAILABLE}};
    for (const Case &c : cases) {
        registers().Poke(0x82000, c.word);
        EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), c.status) << std::hex << c.word;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
        }
        EXPECT_EQ(block().ToolsQueueReferences, 0);
    }
    registers().Poke(0x82000, 0xFFFFFFFF);
    Model(0).window().SetBusy(true);
    EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_RESOURCE_UNAVAILABLE);
    Model(0).window().SetBusy(false);
}

TEST_F(OzukWindow, RefusedPfContextAndRecoveryGiveTheClaimBack)
{
    Arm(0x0004, QueueFault::Kind::ReturnCode, 1);
    EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), 0xC86A0A02u);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(Model(0).claim_writes().back(), 0xFFFFFFFFu);
    // Recovery on a PF other than 0.
    registers().Poke(OZUK_REG_RECOVERY, 0x31u << 16);
    hw()->pf_index = 1;
    EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), OZUK_RECOVERY_NOT_PF0);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(Model(0).claim_writes().back(), 0xFFFFFFFFu);
    // PF 0 in recovery sets the context of PF 0.
    hw()->pf_index = 0;
    EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).firmware().pf_context, 0);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
}

// A give-back of the claim word that never reached the device is the
// release's failure: the claim and the count stay ours, and a later release
// gives them back.
TEST_F(OzukWindow, AFailedGiveBackKeepsTheClaimAndItsCount)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    Model(0).injected_faults().FailRegisters(0, 0x82000, 0x82000, Access::Write, 1);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(block().ToolsQueueReferences, 1);
    ASSERT_FALSE(Model(0).claim_writes().empty());
    EXPECT_EQ(Model(0).claim_writes().back(), 0xBABABABAu) << "still claimed";
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(Model(0).claim_writes().back(), 0xFFFFFFFFu) << "given back";
}

// A busy bit the last release cannot read was once taken for idle and the
// claim given back under a command that might still run; it is kept, with
// its count, as under a busy window.
TEST_F(OzukWindow, AReleaseThatCannotReadTheBusyBitKeepsTheClaim)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    const size_t claims = Claims();
    Model(0).injected_faults().FailRegisters(0, 0x82040, 0x82040, Access::Read, 1);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(block().ToolsQueueReferences, 1);
    EXPECT_EQ(Claims(), claims) << "not given back";
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).claim_writes().back(), 0xFFFFFFFFu);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
}

// A busy bit or claim word the take cannot read, or a claim that never
// reached the device, was once a take that went on: a claim written over a
// word never read (another owner's, for all it knew), or a PF context sent
// without the claim. Each is refused now and leaves nothing held.
TEST_F(OzukWindow, ATakeWhoseClaimStepsFailedHoldsNothing)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *step;
        u64 reg;
        Access access;
        STATUS_CODE status;
    } cases[] = {
        {"busy bit read", 0x82040, Access::Read, ZEL_RESOURCE_UNAVAILABLE},
        {"claim word read", 0x82000, Access::Read, ZEL_RESOURCE_UNAVAILABLE},
        {"claim write", 0x82000, Access::Write, ZEL_OS_IO_FAILURE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        Model(0).firmware().ClearCommands();
        const size_t claims = Claims();
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, c.access, 1);
        EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), c.status);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        EXPECT_EQ(Claims(), claims) << "nothing claimed";
        EXPECT_TRUE(Model(0).firmware().Opcodes().empty()) << "no PF context sent";
        Model(0).injected_faults().Clear();
        ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS) << "the next take works";
        ASSERT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    }
}

// A command whose window access failed was once answered as sent and done:
// a descriptor or data word never written, the start never given, a busy
// bit, poll or answer word never read (the answer then held zeros where the
// firmware's words were). The first failed access ends the command with the
// mechanism's failure, and the public send answers "Send Admin Queue command
// failed". With the queue held, the take and give-back touch no register.
TEST_F(OzukWindow, ACommandWhoseWindowAccessFailedIsNotDone)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *step;
        u64 reg;
        Access access;
        u32 skip;
        u16 opcode;
        u16 flags;
    } cases[] = {
        {"busy bit read", 0x82040, Access::Read, 0, 0x0001, 0},
        {"control read before the start", 0x82040, Access::Read, 1, 0x0001, 0},
        {"start write", 0x82040, Access::Write, 0, 0x0001, 0},
        {"first poll", 0x82040, Access::Read, 2, 0x0001, 0},
        {"request word write", 0x82008, Access::Write, 0, 0x0001, 0},
        {"answer word read", 0x82008, Access::Read, 0, 0x0001, 0},
        {"data word write", 0x81004, Access::Write, 0, 0x0002, OZUK_AQ_FLAG_RD},
        {"data word read", 0x81004, Access::Read, 0, 0x000B, 0},
    };
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<u8> buffer(32 * 10, 0x5A);
        ozuk_aq_desc desc = Command(c.opcode, c.flags);
        ASSERT_EQ(ozuk_csr_send_cmd(hw(), &desc, buffer.data(), (u32)buffer.size(), nullptr), OZUK_SUCCESS);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, c.access, 1, c.skip);
        desc = Command(c.opcode, c.flags);
        EXPECT_EQ(ozuk_csr_send_cmd(hw(), &desc, buffer.data(), (u32)buffer.size(), nullptr), OZUK_ERR_CSR);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(block().ToolsQueueReferences, 1) << "the nested hold was given back";
        Model(0).window().SetBusy(false); // a start that went out without its answer
    }
    ASSERT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    // The take's PF context answer read first, then the command's.
    Model(0).injected_faults().FailRegisters(0, 0x82008, 0x82008, Access::Read, 1, 1);
    u16 version[16] = {};
    version[1] = 0x0001;
    EXPECT_EQ(ZelSendAdminQCmd(handle_, version, sizeof(version), nullptr, 0, 0), 0xC86A0A03u);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
}

// An adapter closed while its last give-back failed gives the tools queue
// back as it closes: the claim word or the live ring of a gone adapter
// would refuse every later open of the function (the next open failed
// with 0xC86A2002). The window's claim word and the ring's receive length.
TEST_F(OzukHostTest, AnAdapterClosedAfterAFailedGiveBackGivesTheToolsQueueBack)
{
    using Access = zkt::sim::Faults::Access;
    for (const u8 device : {(u8)0, (u8)13}) {
        SCOPED_TRACE(device);
        ASSERT_EQ(Open(device, 0x20000000), ZEL_SUCCESS);
        ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
        const u32 reg = device == 0 ? 0x82000u : block().Hw.cq[OZUK_CQ_ADMIN].rq.len;
        Model(device).injected_faults().FailRegisters(0, reg, reg, Access::Write, 1);
        EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_OS_IO_FAILURE);
        Release();
        if (device == 0) {
            EXPECT_EQ(Model(0).claim_writes().back(), 0xFFFFFFFFu) << "given back";
        }
        EXPECT_EQ(Model(device).registers().Peek(0x80240), 0u) << "no ring left live";
        ASSERT_EQ(Open(device, 0x20000000), ZEL_SUCCESS) << "the function opens again";
        EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
        EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
        Release();
    }
}

// An open that fails while a give-back of its own had failed gives the
// tools queue back as it fails: the open's first command over the window,
// whose give-back of the claim word never reached the device, failed the
// open and left the window claimed, so every later open of the function
// failed with 0xC86A2002; on the ring (a firmware whose API is too new
// failing the open after the version query's give-back failed) the ring was
// left live over memory the failed open had freed.
TEST_F(OzukHostTest, AnOpenThatFailsAfterAFailedGiveBackGivesTheToolsQueueBack)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    const u32 ring_receive_length = block().Hw.cq[OZUK_CQ_ADMIN].rq.len;
    Release();
    struct Case {
        const char *mechanism;
        u8 device;
        u32 reg;
        u32 skip; // the writes before the give-back's: on the window the claim, the PF
                  // context and the command, on the ring the set-up's
    } cases[] = {
        {"register window", 0, 0x82000, 3},
        {"tools ring", 13, ring_receive_length, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mechanism);
        zkt::sim::OzukModel &model = Model(c.device);
        if (c.device == 13)
            model.firmware().api_major = 2;
        model.injected_faults().FailRegisters(0, c.reg, c.reg, Access::Write, 1, c.skip);
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(At(c.device), nullptr, &handle, 0x20000000), 0xC86A2002u);
        model.injected_faults().Clear();
        model.firmware().api_major = 1;
        if (c.device == 0) {
            ASSERT_FALSE(model.claim_writes().empty());
            EXPECT_EQ(model.claim_writes().back(), 0xFFFFFFFFu) << "the claim given back";
        }
        EXPECT_EQ(model.registers().Peek(0x80240), 0u) << "no ring left live";
        ASSERT_EQ(Open(c.device, 0x20000000), ZEL_SUCCESS) << "the function opens again";
        Release();
    }
}

using OzukToolsRing = OzukHostTest;

TEST_F(OzukToolsRing, OwnRingSharedForeignRingRefused)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &firmware = Model(13).firmware();
    zkt::sim::RegisterFile &r = Model(13).registers();
    firmware.ClearCommands();
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(0x80240), 0x80000020u) << "re-armed";
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(firmware.Opcodes(), std::vector<u16>{0x0004}) << "a live ring of ours is not re-armed";
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(0x80240), 0x80000020u);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(0x80240), 0u);
    EXPECT_EQ(r.Peek(0x802C0), 0u);
    // Another program's live ring.
    const u32 low = r.Peek(0x80040);
    r.Poke(0x80040, low + 0x10000);
    r.Poke(0x80240, 0x80000040u);
    EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(r.Peek(0x80240), 0x80000040u) << "never taken over";
    r.Poke(0x80040, low);
    r.Poke(0x80240, 0);
}

// A re-armed ring whose PF context the firmware refuses is not held: the
// acquisition fails with 0xC86A0A02, the ring's registers are stopped again
// (a live ring of ours would be taken as owned and shared by the next
// acquisition without a PF context), and the next acquisition re-arms it and
// sets the context.
TEST_F(OzukToolsRing, ARefusedPfContextLeavesTheRingStopped)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &firmware = Model(13).firmware();
    zkt::sim::RegisterFile &r = Model(13).registers();
    ASSERT_EQ(r.Peek(0x80240), 0u);
    QueueFault fault;
    fault.kind = QueueFault::Kind::ReturnCode;
    fault.return_code = 1;
    Model(13).faults().Arm(0x0004, fault);
    const std::string log = DebugOutput(0x800000, [&] { EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), 0xC86A0A02u); });
    EXPECT_NE(log.find("ERROR: Failed to set PF context for TOOLS AQ for ozuk device"), std::string::npos) << log;
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    for (u64 reg : {0x80240ull, 0x802C0ull})
        EXPECT_EQ(r.Peek(reg), 0u) << std::hex << reg << ": the refused ring stayed live";
    firmware.ClearCommands();
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(firmware.Opcodes(), std::vector<u16>{0x0004}) << "the context is set on the next acquisition";
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(0x80240), 0u);
}

TEST_F(OzukToolsRing, BlankFlashNeedsNoOwnership)
{
    ASSERT_EQ(Open(7, 0x20000000), ZEL_SUCCESS);
    const u32 reads = Model(7).bar_reads();
    EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(7).bar_reads(), reads);
    EXPECT_TRUE(Model(7).claim_writes().empty());
}

// A tools ring whose length or base cannot be read is not shown stopped or
// ours: it may be another agent's live ring, so the take sets nothing up
// over it, holds nothing and fails.
TEST_F(OzukToolsRing, ATakeThatCannotReadTheRingSetsNothingUp)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(13).registers();
    u64 &ours = block().Hw.cq[OZUK_CQ_ADMIN].sq.ring_mem.pa;
    const u64 pa = ours;
    const u32 high = r.Peek(0x80140);
    struct Row {
        u32 reg;
        STATUS_CODE status;
    } rows[] = {{0x80240, ZEL_OS_IO_FAILURE}, {0x80140, ZEL_RESOURCE_UNAVAILABLE}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.reg);
        // Another agent's live ring, whose base differs from ours in its
        // high half only; ours lies below 4 GiB, so the zeros of a failed
        // read of that half would match it.
        ours = pa & 0xFFFFFFFFu;
        r.Poke(0x80140, 1);
        r.Poke(0x80240, 0x80000040u);
        Model(13).injected_faults().FailRegisters(0, row.reg, row.reg, Access::Read, 1);
        EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), row.status);
        ours = pa;
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        EXPECT_EQ(r.Peek(0x80240), 0x80000040u) << "never taken over";
        Model(13).injected_faults().Clear();
    }
    r.Poke(0x80140, high);
    r.Poke(0x80240, 0);
}

// The last release stops the tools ring; a stop whose register write failed
// is the release's failure and keeps the count, so that the ring is not left
// live with nobody counted as its owner.
TEST_F(OzukToolsRing, AFailedStopKeepsTheCount)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(13).registers();
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    const u32 receive_length = block().Hw.cq[OZUK_CQ_ADMIN].rq.len;
    Model(13).injected_faults().FailRegisters(0, receive_length, receive_length, Access::Write, 1);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(block().ToolsQueueReferences, 1);
    EXPECT_EQ(r.Peek(0x80240), 0x80000020u) << "the send ring still live";
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(r.Peek(0x80240), 0u);
}

// On the ring the last give-back stops the tools ring, so a firmware command
// goes out only under a reference of its own: the NVM configuration reads
// and the I2C byte once sent theirs to the stopped ring (the ownership
// bracket had already given its reference back), timed out and answered
// 0xC86A0A02 on a healthy function. Each now holds the ring around its
// command and leaves it stopped afterwards.
TEST_F(OzukToolsRing, TheNvmConfigurationAndI2cReadsHoldTheRingAroundTheirCommands)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(13).registers();
    const struct {
        const char *call;
        std::function<STATUS_CODE()> read;
    } cases[] = {
        {"feature configuration",
         [&] {
             u8 buffer[64] = {};
             u16 returned = 0;
             return ZelReadNvmFeatureConfig(handle_, 0, buffer, sizeof(buffer), &returned);
         }},
        {"immediate fields",
         [&] {
             u8 buffer[64] = {};
             u16 returned = 0;
             return ZelReadNvmImmediateFields(handle_, 0, buffer, sizeof(buffer), &returned);
         }},
        {"I2C byte",
         [&] {
             u8 value = 0;
             return ZelReadI2CByte(handle_, 0, 0, &value);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.read(), ZEL_SUCCESS);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        EXPECT_EQ(r.Peek(0x80240), 0u) << "the ring stopped again";
    }
}

// On the ring the last give-back stops the tools ring, so an operation that
// sends firmware commands takes its own reference around them: the link
// capabilities, the media type, the FEC reads and setting, link enable, MAC
// loopback, the lenient-mode query, switch rules, the alternate-RAM words,
// the firmware log and the update preparation once sent on the stopped ring, timed out and
// answered a firmware failure (or an unknown media) on a healthy function.
// Each succeeds now and leaves the ring stopped again.
TEST_F(OzukToolsRing, LinkFecAlternateRamAndUpdateCallsHoldTheRingAroundTheirCommands)
{
    ASSERT_EQ(Open(13, 0xA0000000), ZEL_SUCCESS);
    ASSERT_EQ(block().RegisterWindowToolsQueue, 0);
    block().Hw.dev_caps.common_cap.cap128_bit3 = 1;
    u8 table[8] = {1}, package[9] = {2}, image[16] = {};
    OZUK_UPDATE_COMPONENT components[4] = {{nullptr, 0, 0}, {nullptr, 0, 0}, {table, 8, 1}, {package, 9, 1}};
    u32 value = 0;
    const struct {
        const char *call;
        std::function<STATUS_CODE()> run;
    } cases[] = {
        {"link capabilities", [&] { return ZelGetLinkCapabilities(handle_, &value); }},
        {"media type", [&] { return ZelGetMediaType(handle_) == 0xFFFF ? 0xFFFFu : ZEL_SUCCESS; }},
        {"FEC mode", [&] { return ZelGetFecMode(handle_, &value); }},
        {"FEC capabilities", [&] { return ZelGetFecCapabilities(handle_, &value); }},
        {"FEC setting", [&] { return ZelSetFecMode(handle_, 1); }},
        {"link enable", [&] { return _ZelOzukSetLinkStatus(handle_, 1); }},
        {"MAC loopback", [&] { return _ZelOzukSetMacLoopback(handle_, 0); }},
        {"lenient-mode query",
         [&] {
             // A firmware API with the link override, whose query asks the PHY capabilities.
             const u8 minor = block().Hw.api_minor;
             block().Hw.api_minor = 6;
             u8 lenient = 0;
             const STATUS_CODE status = _ZelOzukIsLenientLinkMode(handle_, &lenient);
             block().Hw.api_minor = minor;
             return status;
         }},
        {"switch rule",
         [&] {
             // A VSI of the pool to forward to, added under a reference of the test's own.
             ozuk_vsi_ctx ctx = {};
             ctx.from_pool = 1;
             EXPECT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
             EXPECT_EQ(ozuk_add_vsi(&block().Hw, 3, &ctx, nullptr), OZUK_SUCCESS);
             EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
             block().Hw.port_info->default_rx_vsi = block().Hw.port_info->default_tx_vsi = 255;
             OZUK_SWITCH_RULE_REQUEST rule = {};
             rule.ForwardId = 3;
             rule.Kind = OZUK_RULE_MAC;
             const u8 mac[6] = {0x02, 0x1B, 0x21, 0, 0, 9};
             memcpy(rule.Lookup, mac, sizeof(mac));
             rule.ActionFlags = OZUK_FLTR_TX;
             const STATUS_CODE added = _ZelOzukAddSwitchRule(handle_, &rule);
             return added != ZEL_SUCCESS ? added : _ZelOzukRemoveSwitchRule(handle_, &rule);
         }},
        {"alternate RAM read", [&] { return ZelReadAltRam32(handle_, 5, &value); }},
        {"alternate RAM write", [&] { return ZelWriteAltRam32(handle_, 5, 7); }},
        {"firmware log",
         [&] {
             u8 log[64] = {};
             return ZelGetFwLog(handle_, sizeof(log), log);
         }},
        {"update preparation",
         [&] {
             u8 response = 0, code = 0;
             return _ZelOzukPrepareUpdate(handle_, components, image, &response, &code, sizeof(image), 0,
                                          0x400000);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.run(), ZEL_SUCCESS);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        EXPECT_EQ(Model(13).registers().Peek(0x80240), 0u) << "the ring stopped again";
    }
    EXPECT_EQ(Model(13).firmware().component_tables.size(), 1u);
}

} // namespace
