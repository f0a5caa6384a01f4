// The simulator module's resets: the kinds 4-7 on the simulator shared
// code's reset types, the admin queue shut down and brought up again, a
// refused kind that leaves the adapter as it was, a start that is not
// implemented (so a reset of an adapter opened with bit 31 ends with it),
// and the shared code's reset types.
#include "ozukx_test_support.h"

namespace {

using zkt::test::OzukxHostTest;

class OzukxReset : public OzukxHostTest {};

TEST_F(OzukxReset, KindsMapOntoTheSharedCodeResets)
{
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    zkt::sim::OzukModel &model = Model(kSimulator);
    struct Case {
        u32 kind;
        u32 pf_resets, global_resets;
    } cases[] = {{7, 1, 0}, {6, 0, 1}, {5, 0, 1}, {4, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const u32 pf = model.pf_resets(), global = model.global_resets();
        peer().ClearCommands();
        EXPECT_EQ(ZelResetAdapterEx(handle_, c.kind), ZEL_SUCCESS);
        EXPECT_EQ(model.pf_resets() - pf, c.pf_resets);
        EXPECT_EQ(model.global_resets() - global, c.global_resets);
        // Shut down (0x0003), then up again (0x0001).
        const std::vector<u16> opcodes = peer().Opcodes();
        ASSERT_GE(opcodes.size(), 2u);
        EXPECT_EQ(opcodes.front(), 0x0003);
        EXPECT_EQ(opcodes.back(), 0x0001);
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 32u | 0x80000000u);
    }
    const u32 pf = model.pf_resets();
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model.pf_resets(), pf + 1) << "the default reset is a PF reset";
}

// A kind that names no reset is refused before anything is stopped: the
// refused reset left the adapter without its admin queue, so every later
// command failed.
TEST_F(OzukxReset, ARefusedKindLeavesTheAdminQueueUp)
{
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    zkt::sim::OzukModel &model = Model(kSimulator);
    for (u32 kind : {0u, 3u, 8u, 9u, 10u}) {
        SCOPED_TRACE(kind);
        const u32 pf = model.pf_resets(), global = model.global_resets();
        peer().ClearCommands();
        EXPECT_EQ(ZelResetAdapterEx(handle_, kind), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(model.pf_resets(), pf);
        EXPECT_EQ(model.global_resets(), global);
        EXPECT_TRUE(peer().Opcodes().empty()) << "no shut-down sent";
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 32u | 0x80000000u);
        u16 word = 0;
        EXPECT_EQ(ZelReadEeprom16(handle_, 0x2D, &word), ZEL_SUCCESS) << "the firmware still answers";
    }
}

TEST_F(OzukxReset, StartIsNotImplementedSoBit31ResetsEndWithIt)
{
    ASSERT_EQ(OpenSim(0x80000000), ZEL_SUCCESS);
    const u32 pf = Model(kSimulator).pf_resets();
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(Model(kSimulator).pf_resets(), pf + 1) << "the reset itself ran";
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 32u | 0x80000000u);
}

TEST_F(OzukxReset, SharedCodeResetTypesAndFailures)
{
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    EXPECT_EQ(ozukx_reset(hw(), 5), OZUK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(ozukx_reset(hw(), 0), OZUK_ERR_OUT_OF_RANGE);
    Model(kSimulator).SetResetsNeverEnd(true);
    const u64 start = NowMs();
    EXPECT_EQ(ozukx_reset(hw(), 3), OZUK_ERR_RESET_FAILED);
    // Bits 0-5 of 0xB8180 are 0: ten waits of 100 ms.
    EXPECT_EQ(NowMs() - start, 1000u);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 7), 0xC86A2005u);
}

// The PF reset's two failures: its bit never clears, or the device never
// reports its NVM loaded. The access layer answers 0xC86A2005 with its
// message; the admin queue the reset shut down stays down (as the reset is
// built), so a later EEPROM read is refused before anything is sent.
TEST_F(OzukxReset, PfResetThatNeverCompletes)
{
    const struct {
        const char *name;
        bool nvm_never_loaded; // else the reset bit never clears
        const char *line;
    } cases[] = {
        {"bit 0 of 0x91000 stays set", false, "PF reset polling failed to complete.\n"},
        {"NVM never loaded", true, "Wait for Reset Done timed out. GLNVM_ULD = 0x0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
        zkt::sim::OzukModel &model = Model(kSimulator);
        if (c.nvm_never_loaded)
            model.registers().Poke(0xB6008, 0);
        else
            model.SetResetsNeverEnd(true);
        u64 start = NowMs();
        std::string log = zkt::test::CaptureDebug(0x40840, [&] { EXPECT_EQ(ozukx_reset(hw(), 1), OZUK_ERR_RESET_FAILED); });
        // 200 polls 10 ms apart.
        EXPECT_GE(NowMs() - start, 2000u);
        EXPECT_LT(NowMs() - start, 2100u);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        STATUS_CODE status = ZEL_SUCCESS;
        log = zkt::test::CaptureDebug(0x40840, [&] { status = ZelResetAdapterEx(handle_, 7); });
        EXPECT_EQ(status, 0xC86A2005u);
        EXPECT_NE(log.find("ERROR: Failed to reset adapter (HW status: fffffff7)\n"), std::string::npos) << log;
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
        peer().ClearCommands();
        u16 word = 0;
        log = zkt::test::CaptureDebug(0x1040040, [&] { status = ZelReadEeprom16(handle_, 0x2D, &word); });
        EXPECT_EQ(status, 0xC86A2029u);
        EXPECT_NE(log.find("Control Send queue not initialized."), std::string::npos) << log;
        EXPECT_TRUE(peer().Opcodes().empty());
        model.SetResetsNeverEnd(false);
        Release();
    }
}

// The reset wait takes no reset state it cannot read for an ended reset: a
// reset control that cannot be read gives no length to wait by, and a
// status that cannot be read counts as still pending.
TEST_F(OzukxReset, ResetWaitTakesNoFailedReadForAnEndedReset)
{
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    // The status is read before the first wait, so one failed read costs one.
    zkt::test::ExpectResetWaitRows(Model(kSimulator),
                                   {
                                       {0xB8180, 1, OZUK_ERR_RESET_FAILED, 0, 50},
                                       {0xB8188, zkt::sim::Faults::kEvery, OZUK_ERR_RESET_FAILED, 10 * 100,
                                        10 * 100 + 50},
                                       {0xB8188, 1, OZUK_SUCCESS, 100, 100 + 50},
                                   },
                                   [this] { return NowMs(); }, [this] { return ozukx_check_reset(hw()); });
}

// A core, global or EMP reset whose trigger write did not reach the model
// started no reset and answered success; it is the reset's failure now.
TEST_F(OzukxReset, ALostResetTriggerIsTheResetsFailure)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    zkt::sim::OzukModel &model = Model(kSimulator);
    for (u32 request : {2u, 3u, 4u}) {
        SCOPED_TRACE(request);
        const u32 resets = model.global_resets();
        model.injected_faults().FailRegisters(0, 0xB8190, 0xB8193, Access::Write, 1);
        EXPECT_EQ(ozukx_reset(hw(), request), OZUK_ERR_RESET_FAILED);
        model.injected_faults().Clear();
        EXPECT_EQ(model.global_resets(), resets);
        EXPECT_EQ(ozukx_reset(hw(), request), OZUK_SUCCESS);
        EXPECT_EQ(model.global_resets(), resets + 1);
    }
}

// A PF reset whose register accesses fail: a request write that never
// reached the device read back clear and passed for a finished reset with
// no reset done, and a poll that could not be read did the same while the
// reset was still running. Both now fail the reset.
TEST_F(OzukxReset, APfResetWhoseRegisterFailedIsNotDone)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    zkt::sim::OzukModel &model = Model(kSimulator);
    // The write is lost once; the reads fail from the first poll on (the
    // request's own read goes through) while the reset never ends.
    for (const Access access : {Access::Write, Access::Read}) {
        const bool lost_write = access == Access::Write;
        SCOPED_TRACE(lost_write ? "request write lost" : "poll read fails");
        const u32 resets = model.pf_resets();
        model.SetResetsNeverEnd(!lost_write);
        model.injected_faults().FailRegisters(0, 0x91000, 0x91003, access,
                                              lost_write ? 1 : zkt::sim::Faults::kEvery, lost_write ? 0 : 1);
        EXPECT_EQ(ozukx_reset(hw(), 1), OZUK_ERR_RESET_FAILED);
        model.injected_faults().Clear();
        model.SetResetsNeverEnd(false);
        if (lost_write) {
            EXPECT_EQ(model.pf_resets(), resets) << "no reset was done";
        }
    }
    EXPECT_EQ(ozukx_reset(hw(), 1), OZUK_SUCCESS);
}

} // namespace
