// The commit of the shadow RAM into the flash on the simulated JQ40 port: the update bit of the EEPROM control register set over the word
// read, and what the commit answers when that read or write is lost; the
// JQ63's choice between the firmware's commit and its own.
#include "jqnvm_test_support.h"
#include "sim/core/operation_faults.h"
#include "zel/adapters/module0/shared/tavo_zv15.h"

namespace zkt::test {
namespace {

using zkt::sim::OperationFaults;
using zkt::sim::OperationKind;

class JqCommit : public JqNvmTest {};

// The commit waits for the done bit, sets the update bit over the control
// word it reads and waits for the done bit again. A read of that word that
// failed set the bit over 0 (the word's other bits cleared) and answered
// success; a write of it that never reached the device found the done bit
// of the last update still set and answered success with nothing committed.
// Either is no commit: the failure is the answer, the flash is as it was,
// and the next commit takes the shadow RAM in.
TEST_F(JqCommit, AControlWordThatCannotBeReadOrWrittenCommitsNothing)
{
    const struct {
        const char *access;
        OperationKind kind;
        u32 nth; // the first read is the wait's, which finds the done bit
    } cases[] = {{"the control word's read", OperationKind::RegisterRead, 2},
                 {"the update bit's write", OperationKind::RegisterWrite, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.access);
        OpenPort(false);
        tavo_hw *hw = zel::module0::HwOf(&adapter());
        model().eeprom().SetWord(0x20, (u16)(model().eeprom().Word(0x20) ^ 0x5A5A));
        const std::vector<u8> before = bytes();
        OperationFaults::FailNth(c.nth, c.kind);
        const s32 status = tavo_update_flash_jq40(hw);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed);
        EXPECT_NE(status, TAVO_OK);
        EXPECT_TRUE(bytes() == before) << "nothing was committed";
        EXPECT_EQ(tavo_update_flash_jq40(hw), TAVO_OK);
        EXPECT_FALSE(bytes() == before) << "the next commit takes the shadow RAM in";
        Release();
    }
}

// The JQ63 commits through the firmware when the firmware status says it
// is valid, by software through the flash engine otherwise (unless the skip
// bit is set). A word the choice needs that cannot be read chooses neither:
// no flash command is issued and the commit answers the failure.
TEST_F(JqCommit, Jq63CommitWithAnUnreadableStatusIssuesNoFlashCommand)
{
    const struct {
        const char *what;
        u32 nth; // 1: the skip bit's read, 2: the firmware status's
        bool firmware;
        s32 status;
    } cases[] = {
        {"firmware status", 2, true, TAVO_E_NVM},
        {"skip bit, no firmware", 1, false, TAVO_E_NVM},
        {"skip bit, the firmware commits", 1, true, TAVO_OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OpenPort(true);
        model().SetFirmwarePresent(c.firmware);
        tavo_hw *hw = zel::module0::HwOf(&adapter());
        const u32 commands = flash().engine().commands();
        const std::vector<u8> before = bytes();
        OperationFaults::FailNth(c.nth, OperationKind::RegisterRead);
        const s32 status = tavo_update_flash_jq63(hw);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(flash().engine().commands(), commands);
        if (c.status != TAVO_OK) {
            EXPECT_TRUE(bytes() == before);
        }
        Release();
    }
}

} // namespace
} // namespace zkt::test
