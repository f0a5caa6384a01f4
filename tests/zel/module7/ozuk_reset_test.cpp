// The 100-gigabit module's side-band registers, reset kinds (with the
// firmware-activation reset and its wait), global reset, interrupts, PHY
// stubs and identity answers on the simulated device.
#include <string>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_i_reset.h"
#include "sim/blocks/register_file.h"
#include "zel_firmware_calls.h"
#include "zel_pci.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukModel;

constexpr u8 kMultiPort = 14;

class OzukReset : public zkt::test::OzukHostTest {
protected:
    zkt::sim::RegisterFile &regs(u8 device = 0) { return Model(device).registers(); }
};

TEST_F(OzukReset, SidebandRegistersThroughTheSidebandQueue)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    ASSERT_EQ(block().QueueEnabled[4], 1) << "the side-band queue runs after the full open";
    u32 value = 0;
    regs().Poke(0x2300F0, 0);
    EXPECT_EQ(_ZelOzukReadSBOxbrRegister32(handle_, 0x1234, 16, &value), 1u);
    EXPECT_EQ(_ZelOzukReadSBOxbrRegister32(handle_, 0x1234, 2, nullptr), 1u);
    EXPECT_EQ(regs().Peek(0x2300F0), 0u) << "refused before the enable register";
    ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x12345678, 15, 0xA5A5F00D), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x2300F0) & 0xFF, 0xFFu);
    EXPECT_EQ(Model(0).firmware().sideband_registers.at((u64)15 << 48 | 0x12345678), 0xA5A5F00Du);
    ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x12345678, 15, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xA5A5F00Du);
    // An enable register that never takes: refused without a message.
    Model(0).SetDeadRegister(0x2300F0);
    const size_t commands = Model(0).firmware().commands().size();
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x10, 1, &value), 0xC86A4012u);
    EXPECT_EQ(Model(0).firmware().commands().size(), commands);
}

TEST_F(OzukReset, KindsAndTheDefaultReset)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    // The default reset of a single-port device: a PF reset, queues back.
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).pf_resets(), 1u);
    EXPECT_EQ(block().QueueEnabled[1], 1);
    char text[64] = "";
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS) << "the admin queue works again";
    // Core, global and EMP resets through the trigger.
    for (u32 kind : {4u, 5u, 6u}) {
        const u32 before = Model(0).global_resets();
        ASSERT_EQ(ZelResetAdapterEx(handle_, kind), ZEL_SUCCESS) << kind;
        EXPECT_EQ(Model(0).global_resets(), before + 1) << kind;
    }
    // A kind that names no reset is refused with the queues left running:
    // it shut down the admin and side-band queues before the shared code
    // refused it, and left them down.
    for (u32 kind : {0u, 3u, 8u}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(ZelResetAdapterEx(handle_, kind), 1u) << "no such kind";
        EXPECT_EQ(block().QueueEnabled[1], 1);
        EXPECT_EQ(block().QueueEnabled[4], 1);
        EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    }
    // An admin queue that cannot come back after the reset: its failure is
    // the reset's, the queue stays down until it is brought up again.
    Model(0).injected_faults().RefuseAllocations(1);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 7), 0xC86A0A00u);
    EXPECT_EQ(block().QueueEnabled[1], 0);
    ASSERT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    Model(0).SetResetsNeverEnd(true);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 7), 0xC86A2005u);
    Release();

    // Multi-port mode: no PF reset; the default is the core reset.
    ASSERT_EQ(Open(kMultiPort, 0x10000000), ZEL_SUCCESS);
    ASSERT_EQ(block().Hw.multi_port_mode, 1);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 7), 0xC86A0007u);
    EXPECT_EQ(Model(kMultiPort).pf_resets(), 0u);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(kMultiPort).global_resets(), 1u);
    EXPECT_EQ(regs(kMultiPort).Peek(0xB8190), 0u);
    Release();

    // Opened without queues: the reset alone.
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Model(0).SetResetsNeverEnd(false);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 5), ZEL_SUCCESS);
}

// A PF reset request that never reaches the device (its write, or the
// read it is built on, failing) left the bit clear, so that the first poll
// took the reset for done: the reset answered success without one. It is
// the reset's failure now, and nothing was reset.
TEST_F(OzukReset, APfResetRequestThatFailsIsTheResetsFailure)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    for (const Access access : {Access::Write, Access::Read}) {
        SCOPED_TRACE(access == Access::Write ? "write" : "read");
        Model(0).injected_faults().FailRegisters(0, 0x91000, 0x91003, access, 1);
        EXPECT_EQ(ZelResetAdapterEx(handle_, 7), 0xC86A2005u) << "Adapter reset failed";
        EXPECT_EQ(Model(0).pf_resets(), 0u);
        ASSERT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_SUCCESS);
        ASSERT_EQ(ZelInitializeControlQ(handle_, 4, 32), ZEL_SUCCESS);
    }
    EXPECT_EQ(ZelResetAdapterEx(handle_, 7), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).pf_resets(), 1u);
}

// The PF reset's state registers once read as 0 when they could not be
// read: a failed status read showed no global reset running, a failed
// loaded read sent the reset to wait for a load instead of resetting, and a
// failed poll of the request took the reset for finished while the device
// was still in it. Each answered success; each is the reset's failure now.
TEST_F(OzukReset, APfResetWhoseStateCannotBeReadFails)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    const struct {
        const char *read;
        u32 reg, skip, pf_resets;
    } cases[] = {
        {"global reset status", 0xB8188, 0, 0},
        {"device loaded", 0xB6008, 0, 0},
        {"request poll", 0x91000, 1, 1},
    };
    u32 requested = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg + 3, Access::Read, 1, c.skip);
        EXPECT_EQ(ZelResetAdapterEx(handle_, 7), 0xC86A2005u) << "Adapter reset failed";
        Model(0).injected_faults().Clear();
        requested += c.pf_resets;
        EXPECT_EQ(Model(0).pf_resets(), requested);
        // The failed reset leaves the queues it shut down.
        if (!block().QueueEnabled[1]) {
            ASSERT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_SUCCESS);
        }
        if (!block().QueueEnabled[4]) {
            ASSERT_EQ(ZelInitializeControlQ(handle_, 4, 32), ZEL_SUCCESS);
        }
        requested = Model(0).pf_resets();
        ASSERT_EQ(ZelResetAdapterEx(handle_, 7), ZEL_SUCCESS) << "the next reset resets";
        EXPECT_EQ(Model(0).pf_resets(), ++requested);
    }
    Release();
}

// A core, global or EMP reset whose trigger register could not be read
// or written started no reset, and the wait for its end found none running:
// it answered success with the device never reset. Both are the reset's
// failure now, and the next request resets.
TEST_F(OzukReset, AResetTriggerThatFailsIsTheResetsFailure)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    hw_100g *hw = &block().Hw;
    for (u32 request : {1u, 2u, 3u}) {
        for (const Access access : {Access::Read, Access::Write}) {
            SCOPED_TRACE(::testing::Message() << request << (access == Access::Write ? " write" : " read"));
            const u32 resets = Model(0).global_resets();
            Model(0).injected_faults().FailRegisters(0, 0xB8190, 0xB8193, access, 1);
            EXPECT_EQ(ozuk_reset(hw, request), OZUK_ERR_RESET_FAILED);
            Model(0).injected_faults().Clear();
            EXPECT_EQ(Model(0).global_resets(), resets);
            EXPECT_EQ(ozuk_reset(hw, request), OZUK_SUCCESS);
            EXPECT_EQ(Model(0).global_resets(), resets + 1);
        }
    }
}

TEST_F(OzukReset, FirmwareActivationResetWaitsForTheEmpReset)
{
    // The activation takes flash ownership for writing.
    ASSERT_EQ(Open(0, 0x50000000), ZEL_SUCCESS);
    const u64 start = sim_->clock.Peek();
    ASSERT_EQ(ZelResetAdapterEx(handle_, 9), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).emp_resets(), 1u);
    EXPECT_EQ(Model(0).pf_resets(), 0u);
    // Polls of 500 ms until the busy second has passed, then 5 s more.
    const u64 waited_ms = (sim_->clock.Peek() - start) / 1000000;
    EXPECT_GE(waited_ms, 6000u);
    EXPECT_LT(waited_ms, 8000u);
    EXPECT_EQ(block().QueueEnabled[1], 1) << "the admin queue is back";
    char text[64] = "";
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    // An EMP reset that never ends: 61 polls, then the failure.
    Model(0).SetResetsNeverEnd(true);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 9), 0xC86A2005u);
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_RES_NVM), -1) << "ownership given back";
    EXPECT_EQ(block().ToolsQueueReferences, 0) << "and the tools-queue reference";
    EXPECT_EQ(block().FlashOwnershipHeld, 0);
    Model(0).SetResetsNeverEnd(false);
    Release();
    regs().Poke(0xB8188, 0);
    Model(0).window().SetEnabled(true);

    // With the admin queue down nothing is reset.
    ASSERT_EQ(Open(0, 0x50000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    ASSERT_EQ(block().QueueEnabled[1], 0);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 9), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).emp_resets(), 2u) << "no further EMP reset";
}

// The wait for a reset's end goes by the reset state as read: a state that
// cannot be read is no ended reset, so the wait polls on (and fails when no
// read answers) instead of taking the failed value for an idle device.
TEST_F(OzukReset, AResetStateThatCannotBeReadIsNoEndedReset)
{
    struct Row {
        u32 failures;
        STATUS_CODE status;
        u64 min_ms, max_ms;
    };
    const Row rows[] = {
        {1, ZEL_SUCCESS, 2 * 500 + 5000, 2 * 500 + 5000 + 100},
        {1000, 0xC86A2005u, OZUK_RESET_WAIT_POLLS * 500 + 5000, OZUK_RESET_WAIT_POLLS * 500 + 5000 + 100},
    };
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(block().RegisterWindowToolsQueue, 0);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.failures);
        regs().Poke(0xB8188, 0);
        Model(0).injected_faults().FailRegisters(0, 0xB8188, 0xB8188, zkt::sim::Faults::Access::Read, row.failures);
        const u64 start = sim_->clock.Peek();
        EXPECT_EQ(_ZelOzukWaitForResetCompletion(handle_), row.status);
        const u64 waited_ms = (sim_->clock.Peek() - start) / 1000000;
        EXPECT_GE(waited_ms, row.min_ms);
        EXPECT_LT(waited_ms, row.max_ms);
        Model(0).injected_faults().Clear();
    }
}

TEST_F(OzukReset, GlobalResetWaitsBoundedForTheModules)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(_ZelOzukGlobalReset(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).global_resets(), 1u);
    EXPECT_EQ(regs().Peek(0xB6008) & 0x7FF, 0x7FFu);
    // Modules that never come up: the wait ends with the reset failure.
    Model(0).SetResetsNeverEnd(true);
    const u64 start = sim_->clock.Peek();
    EXPECT_EQ(_ZelOzukGlobalReset(handle_), 0xC86A2005u);
    EXPECT_LE((sim_->clock.Peek() - start) / 1000000, 100ull * (OZUK_GLOBAL_RESET_POLLS + 1));
    Model(0).SetDeadRegister(0xB6008);
    EXPECT_EQ(_ZelOzukGlobalReset(handle_), 0xC86A2006u) << "an unreadable register";
}

TEST_F(OzukReset, InterruptsStubsAndIdentity)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    u16 command = 0;
    for (u8 enable : {1, 0, 1}) {
        ASSERT_EQ(_ZelOzukSetInterrupts(handle_, enable), ZEL_SUCCESS);
        ASSERT_EQ(_ZelReadPciConfig16(At(0), 4, &command), ZEL_SUCCESS);
        EXPECT_EQ(command & 0x400, enable ? 0 : 0x400);
        EXPECT_EQ(regs().Peek(0x9DF00) & 0x4, enable ? 0x4u : 0u);
    }
    // An interrupt control whose read fails is not written: the read's
    // failed value once went back with bit 2 changed, over the register's
    // other bits, and the call answered success.
    regs().Poke(0x9DF00, 0x11);
    Model(0).injected_faults().FailRegisters(0, 0x9DF00, 0x9DF00, zkt::sim::Faults::Access::Read, 1);
    EXPECT_NE(_ZelOzukSetInterrupts(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x9DF00), 0x11u);
    u16 word = 0;
    EXPECT_EQ(_ZelOzukReadPhyRegister16(handle_, 1, &word), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelOzukWritePhyRegister16(handle_, 2, 3), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelGetAdapterFamily(handle_), 7u);
    regs().Poke(0x1D2400, 0xFD);
    EXPECT_EQ(_ZelOzukGetLanPort(handle_), 5u);
}

// The reset's restart configures the MAC with two port registers it reads
// first. Either read failing once sent the configuration with a 0 in that
// register's place and the reset answered success; the read's failure is
// now the start's, so the reset fails and no MAC configuration goes out.
TEST_F(OzukReset, ARestartWhosePortRegistersCannotBeReadFailsTheReset)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0, ZEL_INIT_FLASH | ZEL_INIT_TXRX), ZEL_SUCCESS);
    for (const u32 reg : {0x1E37E0u, 0x1E3900u}) {
        SCOPED_TRACE(reg);
        Model(0).firmware().ClearCommands();
        Model(0).injected_faults().FailRegisters(0, reg, reg, Access::Read, 1);
        EXPECT_EQ(ZelResetAdapter(handle_), OZUK_STATUS_AQ_FAILED);
        Model(0).injected_faults().Clear();
        EXPECT_TRUE(SentTo(0, 0x0603).empty()) << "no MAC configuration from a register never read";
        ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS) << "the next reset restarts the adapter";
        ASSERT_EQ(SentTo(0, 0x0603).size(), 1u);
    }
    Release();
}

// The reset brings the admin queue back by programming both of its rings.
// A head, tail, length or base-high write that did not reach the device
// (the base low is read back) once left the queue marked running over
// registers never written, and the reset answered success; now the queue
// stays down with the initialisation's failure, and comes up when asked.
// The shutdown before the reset writes each register once, hence the skip
// (the send tail, which the stop's commands write too, takes the same path).
TEST_F(OzukReset, AnAdminRingWriteLostInTheResetFailsTheReset)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    const struct {
        const char *write;
        u32 reg, skip;
    } cases[] = {
        {"send head", 0x80300, 1},         {"send length", 0x80200, 1},   {"send base high", 0x80100, 1},
        {"receive head", 0x80380, 1},      {"receive length", 0x80280, 1}, {"receive base high", 0x80180, 1},
        {"receive tail", 0x80480, 1},      {"receive tail armed", 0x80480, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.write);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, Access::Write, 1, c.skip);
        EXPECT_EQ(ZelResetAdapterEx(handle_, 7), 0xC86A0A00u);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(block().QueueEnabled[1], 0);
        ASSERT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_SUCCESS);
        char text[64] = "";
        EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    }
    Release();
}

} // namespace
