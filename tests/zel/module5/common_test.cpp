// Device identification, shared-code start-up, the PF reset with its waits,
// clearing leftovers, basic configuration, PXE mode, the MFP alternate-RAM
// set-up and the port MAC addresses on the simulated function.
#include "brenmoor_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorModel;

class SharedCodeCommonTest : public BrenmoorTest {
protected:
    // Looked up through the model on each call, because Build replaces the whole simulation; a
    // reference kept across a Build would point into the old one.
    zkt::sim::RegisterFile &regs() { return model().registers(); }
};

TEST_F(SharedCodeCommonTest, MacTypesComeFromTheDeviceTable)
{
    struct Case {
        u16 vendor, device;
        s32 status;
        u32 mac_type;
    };
    // The last row pairs a known device ID with a foreign vendor, so the vendor alone decides the
    // refusal. The 77 put in before each call must survive there, which shows that mac_type is not
    // touched on failure.
    const Case cases[] = {
        {ULVO_VENDOR_ID, 0x4E00, ULVO_SUCCESS, 1}, {ULVO_VENDOR_ID, 0x4E16, ULVO_SUCCESS, 1},
        {ULVO_VENDOR_ID, 0x4E23, ULVO_SUCCESS, 2}, {ULVO_VENDOR_ID, 0x4E38, ULVO_SUCCESS, 3},
        {ULVO_VENDOR_ID, 0x4E40, ULVO_SUCCESS, 4}, {ULVO_VENDOR_ID, 0x1234, ULVO_SUCCESS, 5},
        {0x8086, 0x4E00, ULVO_ERR_DEVICE_NOT_SUPPORTED, 77},
    };
    for (const Case &c : cases) {
        hw_->vendor_id = c.vendor;
        hw_->device_id = c.device;
        hw_->mac_type = 77;
        EXPECT_EQ(ulvo_set_mac_type(hw_), c.status) << std::hex << c.device;
        EXPECT_EQ(hw_->mac_type, c.mac_type) << std::hex << c.device;
    }
    u32 count = 0;
    const ulvo_device_id_row *rows = ulvo_device_id_table(&count);
    // The array has room for types 0 to 4 only, so a table row with a higher mac_type would be
    // counted outside it. The two flag columns are summed, which counts rows as long as each flag
    // is 0 or 1.
    u32 per_type[5] = {}, long_timeout = 0, slow = 0;
    for (u32 i = 0; i < count; i++) {
        per_type[rows[i].mac_type]++;
        long_timeout += rows[i].long_timeout;
        slow += rows[i].slow_platform;
    }
    // These totals pin the table (23 + 4 + 9 + 4 = 40 rows of types 1 to 4), so adding or retyping
    // a device ID means changing them too.
    EXPECT_EQ(per_type[1], 23u);
    EXPECT_EQ(per_type[2], 4u);
    EXPECT_EQ(per_type[3], 9u);
    EXPECT_EQ(per_type[4], 4u);
    EXPECT_EQ(long_timeout, 3u);
    EXPECT_EQ(slow, 4u);
}

TEST_F(SharedCodeCommonTest, StartUpReadsPortFunctionAndNvm)
{
    // 0x1A is binary 11010: its low three bits give PF 2, while the whole byte is PF 26. The port
    // value 0x6 is binary 110, whose low two bits give port 2.
    regs().Poke(BrenmoorModel::kFuncRid, 0x1A);
    regs().Poke(BrenmoorModel::kPortNum, 0x6); // bits above the port field are ignored
    EXPECT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    EXPECT_EQ(hw_->pf_id, 2) << "bits 0-2 without alternate routing IDs";
    EXPECT_EQ(hw_->port, 2);
    EXPECT_TRUE(hw_->get_link_info);
    EXPECT_FALSE(hw_->slow_platform);
    // This capability bit alone switches the PF number from the low three bits to the full byte;
    // the function register keeps its value between the two calls.
    regs().Poke(BrenmoorModel::kCapSup, 0x10);
    EXPECT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    EXPECT_EQ(hw_->pf_id, 0x1A) << "the whole byte with alternate routing IDs";

    // Only the record's device ID is changed, not the simulated function's, so start-up must take
    // its platform flag and its refusal of a VF from the record.
    hw_->device_id = 0x4E37;
    EXPECT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    EXPECT_TRUE(hw_->slow_platform);
    hw_->device_id = 0x4E20;
    EXPECT_EQ(ulvo_init_shared_code(hw_), ULVO_ERR_DEVICE_NOT_SUPPORTED) << "a VF is not started here";

    // A new host with a new record, so the IDs and register values set above no longer count.
    Build("nvm-blank yes", kFirstGeneration);
    EXPECT_EQ(ulvo_init_shared_code(hw_), ULVO_ERR_BLANK_MODE);
    EXPECT_TRUE(hw_->nvm.blank_nvm_mode);
}

TEST_F(SharedCodeCommonTest, BusInformationFromTheLinkStatusWord)
{
    struct Case {
        u16 link_status;
        u32 width, speed;
    };
    // The speed code sits in bits 0-3 and the width in bits 4-9. 0x0042 is width 4 with code 2,
    // hence 5000. Codes or widths outside the known ones become 0: 0x0024 has code 4, 0x0031 has
    // width 3, and 0x0100 has width 16 with code 0.
    const Case cases[] = {{0x0081, 8, 2500}, {0x0042, 4, 5000}, {0x0013, 1, 8000},
                          {0x0024, 2, 0},    {0x0031, 0, 2500}, {0x0100, 0, 0}};
    for (const Case &c : cases) {
        ulvo_set_pci_config_data(hw_, c.link_status);
        EXPECT_EQ(hw_->bus_type, 3u);
        EXPECT_EQ(hw_->bus_width, c.width) << std::hex << c.link_status;
        EXPECT_EQ(hw_->bus_speed, c.speed) << std::hex << c.link_status;
    }
}

TEST_F(SharedCodeCommonTest, PfResetWaitsForGlobalResetsAndTheFirmware)
{
    struct Case {
        const char *name;
        u32 delay_field;
        u64 global_at_entry_ms;
        u64 global_mid_reset_ms;
        u32 uld;
        s32 status;
        u32 pf_resets;
        u64 min_ms, max_ms;
    };
    // Each step of the delay field is worth 20 waits of 100 ms, up to 160 waits: field 9 would
    // give 180, is cut to 160 and gives up after 16000 ms. A reset of 250 ms is noticed as
    // finished at the 300 ms poll. The wait for the ready bits is 200 times 10 ms, hence 2000 ms.
    const Case cases[] = {
        {"plain", 8, 0, 0, 0x18, ULVO_SUCCESS, 1, 0, 50},
        {"delay field 0: no wait at all", 0, 250, 0, 0x18, ULVO_ERR_RESET_FAILED, 0, 0, 1},
        {"global reset at entry", 8, 250, 0, 0x18, ULVO_SUCCESS, 0, 300, 400},
        {"field 9 capped at 160 waits", 9, 20000, 0, 0x18, ULVO_ERR_RESET_FAILED, 0, 16000, 16100},
        {"global reset starting mid-reset", 8, 0, 300, 0x18, ULVO_SUCCESS, 1, 300, 450},
        {"one ready bit after 200 waits", 8, 0, 0, 0x08, ULVO_SUCCESS, 1, 2000, 2100},
        {"no ready bit", 8, 0, 0, 0x00, ULVO_ERR_RESET_FAILED, 0, 2000, 2100},
    };
    for (const Case &c : cases) {
        // A fresh model for each row, so that pf_resets starts from 0 and can be compared with the
        // exact count.
        Build("", kSecondGeneration);
        ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
        // Poked after the shared-code start-up and just before the reset, so the row's own delay
        // is the one ulvo_pf_reset reads.
        regs().Poke(BrenmoorModel::kRstctl, c.delay_field);
        model().SetUld(c.uld);
        if (c.global_at_entry_ms)
            model().StartGlobalReset(c.global_at_entry_ms * 1000000ull);
        if (c.global_mid_reset_ms)
            model().SetPfResetStartsGlobalReset(c.global_mid_reset_ms * 1000000ull);
        if (c.global_at_entry_ms == 0)
            model().SetUld(c.uld); // a global reset's end sets it again
        // The virtual clock counts nanoseconds, so the difference is divided by a million to
        // compare with the row's milliseconds.
        const u64 start = clock().Peek();
        EXPECT_EQ(ulvo_pf_reset(hw_), c.status) << c.name;
        const u64 elapsed_ms = (clock().Peek() - start) / 1000000ull;
        EXPECT_EQ(model().pf_resets(), c.pf_resets) << c.name;
        EXPECT_GE(elapsed_ms, c.min_ms) << c.name;
        EXPECT_LE(elapsed_ms, c.max_ms) << c.name;
    }
}

TEST_F(SharedCodeCommonTest, AGlobalResetThatOutlastsTheWaitFailsThePfReset)
{
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    regs().Poke(BrenmoorModel::kRstctl, 1); // 20 waits
    // Five seconds of global reset against 20 waits of 100 ms, that is two seconds, so the polls
    // run out while the state register still reads 1.
    model().SetPfResetStartsGlobalReset(5000000000ull);
    const std::string text = DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { EXPECT_EQ(ulvo_pf_reset(hw_), ULVO_ERR_RESET_FAILED); });
    EXPECT_NE(text.find("ulvo_poll_globr: Global reset failed.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ulvo_poll_globr: ULVO_GLGEN_RSTAT = 0x1\n"), std::string::npos) << text;
}

// A PF reset request write that never reached the device, or a poll of the
// request bit that could not be read, read back clear and passed for a
// finished reset with no reset done or one still running. Both fail now.
TEST_F(SharedCodeCommonTest, APfResetWhoseRequestRegisterFailsIsNotDone)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    for (const Access access : {Access::Write, Access::Read}) {
        const bool lost_write = access == Access::Write;
        SCOPED_TRACE(lost_write ? "request write lost" : "poll read fails");
        // Both passes run on the same model, so the count is compared with its value at the start
        // of the pass and not with 0.
        const u32 resets = model().pf_resets();
        // In the read pass the request bit must really stay set; otherwise the reset would be over
        // and a failing poll would prove nothing.
        model().SetPfResetNeverEnds(!lost_write);
        // The range covers the four bytes of the register. A lost write needs one fault at the
        // first write. For the reads, the first is let through, since the request is built from
        // it, and each poll after it fails.
        model().injected_faults().FailRegisters(0, ULVO_PFGEN_CTRL, ULVO_PFGEN_CTRL + 3, access,
                                                lost_write ? 1 : zkt::sim::Faults::kEvery, lost_write ? 0 : 1);
        EXPECT_EQ(ulvo_pf_reset(hw_), ULVO_ERR_RESET_FAILED);
        model().injected_faults().Clear();
        model().SetPfResetNeverEnds(false);
        if (lost_write) {
            EXPECT_EQ(model().pf_resets(), resets) << "no reset was done";
        }
    }
    // With the faults gone the same record resets normally, so neither failure left anything
    // behind that blocks a later reset.
    EXPECT_EQ(ulvo_pf_reset(hw_), ULVO_SUCCESS);
}

// A PF reset whose request bit never clears fails after its 200 polls, and
// the adapter reset hands that failure to its caller.
TEST_F(SharedCodeCommonTest, APfResetThatNeverFinishesFailsAfterItsPolls)
{
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    model().SetPfResetNeverEnds(true);
    const u64 start = clock().Peek();
    const std::string text =
        DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { EXPECT_EQ(ulvo_pf_reset(hw_), ULVO_ERR_RESET_FAILED); });
    const u64 elapsed_ms = (clock().Peek() - start) / 1000000ull;
    // 200 polls 1 ms apart give the lower bound; the 50 ms above it leave room for the other steps
    // of the reset.
    EXPECT_GE(elapsed_ms, 200u);
    EXPECT_LE(elapsed_ms, 250u);
    EXPECT_NE(text.find("ulvo_pf_reset: PF reset polling failed to complete.\n"), std::string::npos) << text;
    // The same failure seen one layer up: the shared code's error reaches the caller as the
    // adapter layer's status code.
    EXPECT_EQ(ZelResetAdapter(handle_), 0xC86A2005u);
    model().SetPfResetNeverEnds(false);
    EXPECT_EQ(ulvo_pf_reset(hw_), ULVO_SUCCESS);
}

// The PF reset, the basic configuration, the slow platform's PXE clear and
// the pre-queue set-up change bits of registers they read first; a read
// that failed was taken as zeros: written back over the other bits, as a
// reset-delay field of 0 (no wait for a global reset) and as a request bit
// already clear (a PF reset reported done), and the call answered success.
// The start-up took unreadable port and function registers for port 0 and
// PF 0, an unreadable flash access register for a blank flash (the host's
// to program) and sized the shadow RAM from zeros.
// A register that cannot be read is not written, the reset is not taken as
// done, and the read's failure (a wait's timeout) is the answer.
TEST_F(SharedCodeCommonTest, StepsOverARegisterThatCannotBeReadWriteNothing)
{
    // The shared code answers with signed values, so the unsigned status is cast once here to
    // compare equal.
    constexpr s32 kReadFailed = (s32)ZEL_HARDWARE_FAILURE;
    const struct {
        const char *name;
        bool slow;
        u32 reg, count, skip;
        // A plain function pointer, so calls that take more arguments or return nothing are
        // wrapped in lambdas without captures.
        s32 (*call)(hw_40g *);
        s32 status;
    } rows[] = {
        {"slow PF reset: 0x78E8C", true, BrenmoorModel::kFwDebugMode, 1, 0, ulvo_pf_reset, kReadFailed},
        {"slow PF reset: the delay field", true, BrenmoorModel::kRstctl, 1, 0, ulvo_pf_reset, kReadFailed},
        {"PF reset: the delay field", false, BrenmoorModel::kRstctl, 1, 0, ulvo_pf_reset, kReadFailed},
        {"PF reset: the request", false, BrenmoorModel::kPfReset, 1, 0, ulvo_pf_reset, kReadFailed},
        {"PF reset: every poll of the request", false, BrenmoorModel::kPfReset, zkt::sim::Faults::kEvery, 1,
         ulvo_pf_reset, ULVO_ERR_RESET_FAILED},
        {"PF reset: the reset state", false, BrenmoorModel::kRstat, zkt::sim::Faults::kEvery, 0, ulvo_pf_reset,
         ULVO_ERR_RESET_FAILED},
        {"global reset wait: the reset state", false, BrenmoorModel::kRstat, zkt::sim::Faults::kEvery, 0,
         [](hw_40g *hw) { return ulvo_poll_globr(hw, 3); }, ULVO_ERR_RESET_FAILED},
        {"configuration: 0xAE080", false, 0xAE080, 1, 0, ulvo_configure_hw, kReadFailed},
        {"slow PXE clear", true, 0x12A500, 1, 0, ulvo_clear_pxe_mode, kReadFailed},
        {"start-up: the port number", false, BrenmoorModel::kPortNum, 1, 0, ulvo_init_shared_code, kReadFailed},
        {"start-up: the function number", false, BrenmoorModel::kFuncRid, 1, 0, ulvo_init_shared_code, kReadFailed},
        {"NVM start-up: the flash access register", false, BrenmoorModel::kFla, 1, 0, ulvo_init_shared_code,
         kReadFailed},
        {"NVM start-up: the shadow RAM size", false, BrenmoorModel::kGens, 1, 0, ulvo_init_shared_code, kReadFailed},
        {"pre-queue set-up", false, 0xE6500, 1, 0,
         [](hw_40g *hw) {
             // This lambda supplies the status itself, so the status check says nothing for this
             // row; its proof is the register compared with its earlier value below.
             ulvo_pre_tx_queue_cfg(hw, 5, true);
             return kReadFailed;
         },
         kReadFailed},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Build("", kSecondGeneration);
        ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
        // Set after the start-up, which derives the flag from the device ID and would overwrite
        // it.
        hw_->slow_platform = row.slow;
        // A pattern with bits set all over, so that a write based on zeros would show. The request
        // and reset-state registers are left out because a value there would itself mean a reset
        // in progress.
        if (row.reg != BrenmoorModel::kPfReset && row.reg != BrenmoorModel::kRstat)
            regs().Poke(row.reg, 0xA5A50F00u);
        // Comes after the pattern and so replaces it in the rows that test this register. The
        // value is not zero, so a failed read taken as 0 would differ from it.
        regs().Poke(BrenmoorModel::kRstctl, 0x40 | 1);
        const u32 before = regs().Peek(row.reg);
        // Values the successful start-up above did not leave to chance: they replace its results,
        // so the checks below can tell fields left alone from fields filled from a failed read.
        hw_->nvm.sr_size = 77;
        hw_->port = 3;
        hw_->pf_id = 5;
        model().injected_faults().FailRegisters(0, row.reg, row.reg, zkt::sim::Faults::Access::Read, row.count,
                                                row.skip);
        EXPECT_EQ(row.call(hw_), row.status);
        EXPECT_FALSE(hw_->nvm.blank_nvm_mode) << "an unreadable flash is not a blank one";
        EXPECT_EQ(hw_->nvm.sr_size, 77u);
        if (row.reg == BrenmoorModel::kPortNum) {
            EXPECT_EQ(hw_->port, 3) << "no port taken from an unreadable register";
        }
        if (row.reg == BrenmoorModel::kFuncRid) {
            EXPECT_EQ(hw_->pf_id, 5) << "no PF taken from an unreadable register";
        }
        model().injected_faults().Clear();
        // Rows with repeated faults are left out, because with the polls failing the request has
        // already been written to its register.
        if (row.count == 1) {
            EXPECT_EQ(regs().Peek(row.reg), before) << "nothing written over a register not read";
        }
        // The one row left out is the one whose polls fail: there the request did reach the
        // device, so a reset may be counted.
        if (row.reg != BrenmoorModel::kPfReset || row.count == 1) {
            EXPECT_EQ(model().pf_resets(), 0u);
        }
    }
}

// A queue or VF range whose last index lies below its first is empty: the
// count must not wrap to nearly 2^32 registers.
TEST_F(SharedCodeCommonTest, ClearingLeftoversTreatsAReversedRangeAsEmpty)
{
    // Bit 31 marks the range as valid. The first index is in the low bits, and the last one starts
    // at bit 16 for queues and at bit 8 for VFs: here queues 20 to 10 and VFs 9 to 3, both
    // reversed.
    regs().Poke(BrenmoorModel::kQalloc, 0x80000000u | 10u << 16 | 20u);
    regs().Poke(BrenmoorModel::kVfAlloc, 0x80000000u | 3u << 8 | 9u);
    // Marker values in registers that a wrapped count would overwrite; they must still be there
    // after the call.
    regs().Poke(0x3C000, 0xAB);
    regs().Poke(0x2A800, 0xCD);
    regs().Poke(0xE6500, 0);
    ulvo_clear_hw(hw_);
    EXPECT_EQ(regs().Peek(0x3C000), 0xABu);
    EXPECT_EQ(regs().Peek(0x2A800), 0xCDu);
    EXPECT_EQ(regs().Peek(0xE6500), 0u);

    // A valid range: every queue disabled and its registers cleared.
    regs().Poke(BrenmoorModel::kQalloc, 0x80000000u | 129u << 16 | 126u);
    // VFs 0 to 1, so two VF registers are written below; the queue range 126 to 129 covers four
    // queues on both sides of the 128 boundary.
    regs().Poke(BrenmoorModel::kVfAlloc, 0x80000000u | 1u << 8 | 0u);
    for (u32 k = 0; k < 4; k++)
        regs().Poke(0x100000 + 4 * k, 0x77);
    ulvo_clear_hw(hw_);
    for (u32 k = 0; k < 4; k++)
        EXPECT_EQ(regs().Peek(0x100000 + 4 * k), 0u) << k;
    EXPECT_EQ(regs().Peek(0x100000 + 16), 0x0u);
    // One register serves 128 queues, so the range needs two writes per register, and what stays
    // readable is the last one: index 127 in the first and 129 - 128 = 1 in the second, both with
    // the disable bit.
    EXPECT_EQ(regs().Peek(0xE6500), 127u | 0x40000000u) << "the last queue below 128";
    EXPECT_EQ(regs().Peek(0xE6504), 1u | 0x40000000u) << "queue 129 as 1 in the second register";
    EXPECT_EQ(regs().Peek(0x2A800), 0x7FFu);
    EXPECT_EQ(regs().Peek(0x2A804), 0x7FFu);
    EXPECT_EQ(regs().Peek(0x34800), 0x18u);
    EXPECT_EQ(regs().Peek(0x34800 + 4 * 126), 0x18u) << "127 PF vectors beyond the first two";
}

TEST_F(SharedCodeCommonTest, PreQueueRegistersByQueueNumber)
{
    struct Case {
        u32 base_queue, queue;
        bool enable;
        u32 reg, value;
    };
    // The absolute queue is base plus queue; divided by 128 it selects the register, and the
    // remainder is the index. 300 gives register 2 and index 44 (0x2C); 64 + 70 = 134 gives
    // register 1 and index 6. Bit 31 asks for enabling, bit 30 for disabling.
    const Case cases[] = {
        {0, 5, false, 0xE6500, 0x00FF0005u | 0x40000000u},
        {0, 127, true, 0xE6500, 0x00FF007Fu | 0x80000000u},
        {0, 128, true, 0xE6504, 0x00FF0000u | 0x80000000u},
        {0, 300, false, 0xE6508, 0x00FF002Cu | 0x40000000u},
        {64, 70, true, 0xE6504, 0x00FF0006u | 0x80000000u},
    };
    for (const Case &c : cases) {
        // All three are set again for each row, so no flag from an earlier row remains. The
        // 0x00FF0000 part must survive the call, while the old index 0x7FF must be replaced.
        for (u32 reg : {0xE6500u, 0xE6504u, 0xE6508u})
            regs().Poke(reg, 0x00FF07FF);
        hw_->func_caps.base_queue = c.base_queue;
        ulvo_pre_tx_queue_cfg(hw_, c.queue, c.enable);
        EXPECT_EQ(regs().Peek(c.reg), c.value) << c.queue;
    }
}

TEST_F(SharedCodeCommonTest, BasicConfigurationChecksTheAutoloadOnTheFirstGeneration)
{
    Build("pf 1", kFirstGeneration);
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    // All bits but the lowest four are set, so the later 0xFFFFFFF1 shows that the call adds bit 0
    // and keeps the rest.
    regs().Poke(0x442F0, 0xFFFFFFF0);
    EXPECT_EQ(ulvo_configure_hw(hw_), ULVO_SUCCESS);
    EXPECT_EQ(regs().Peek(BrenmoorModel::kRstctl), 8u);
    EXPECT_EQ(regs().Peek(0xC0804), 0x10001u);
    EXPECT_EQ(regs().Peek(0xC0C04), 1u);
    EXPECT_EQ(regs().Peek(0xC0B04), 0x80000000u);
    EXPECT_EQ(regs().Peek(0x442F0), 0xFFFFFFF1u);
    EXPECT_EQ(regs().Peek(0x246280), 2u);
    // Clears just the one bit that the first-generation check looks at, leaving the register's
    // other bits in place.
    regs().Poke(BrenmoorModel::kGens, regs().Peek(BrenmoorModel::kGens) & ~0x02000000u);
    EXPECT_EQ(ulvo_configure_hw(hw_), ULVO_ERR_NVM);
    // Only the record changes; the cleared bit is still there, so success shows that the type
    // decides whether it is looked at.
    hw_->mac_type = ULVO_MAC_SECOND;
    EXPECT_EQ(ulvo_configure_hw(hw_), ULVO_SUCCESS) << "the second generation skips the check";
}

TEST_F(SharedCodeCommonTest, PxeModeIsClearedThroughTheFirmwareWhenTheQueueRuns)
{
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_clear_pxe_mode(hw_), ULVO_SUCCESS);
    EXPECT_EQ(regs().Peek(0x12A500), 0u) << "nothing without a running queue";
    ASSERT_EQ(ulvo_init_adminq(hw_), ULVO_SUCCESS);
    // The command is made to fail so that the register write can be told apart from the command's
    // success: the call returns the error, yet the register is written.
    firmware().SetReturnCode(ulvo_aqc_opc_clear_pxe_mode, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ulvo_clear_pxe_mode(hw_), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(regs().Peek(0x12A500), 1u) << "written whatever the command answered";
    EXPECT_EQ(pf_queue().log().back().written[16], 2);
}

TEST_F(SharedCodeCommonTest, MfpSetUpWritesEveryPfsBlockAndResetsTheCore)
{
    StartAdminQueue();
    // PF 0 is refused the argument 2, while the last call here succeeds with the same argument as
    // PF 1, so the PF number is looked at before the argument.
    EXPECT_EQ(ulvo_init_mfp_altram(hw_, 2), ULVO_ERR_CONFIG);
    EXPECT_EQ(ulvo_init_mfp_altram(hw_, 1), ULVO_SUCCESS);
    EXPECT_EQ(firmware().alternate_ram()[13], 0u) << "Flex10 mode off: nothing written";
    regs().Poke(BrenmoorModel::kMfp, 0x2);
    regs().Poke(BrenmoorModel::kPfCount, 2);
    EXPECT_EQ(ulvo_init_mfp_altram(hw_, 1), ULVO_SUCCESS);
    // Each PF owns a block of 64 words. Word 13 holds the top bit with the PF number plus one:
    // 0x80000001 for PF 0 and 0x80000002 for PF 1. With a PF count of 2 the third block, at 128,
    // stays 0.
    EXPECT_EQ(firmware().alternate_ram()[13], 0x80000001u);
    EXPECT_EQ(firmware().alternate_ram()[12], 0x80000000u);
    EXPECT_EQ(firmware().alternate_ram()[64 + 13], 0x80000002u);
    EXPECT_EQ(firmware().alternate_ram()[128 + 13], 0u);
    EXPECT_EQ(regs().Peek(BrenmoorModel::kUld), BrenmoorModel::kUldReady);
    // Any command would show that the queue is served; this one only needs somewhere to put the
    // major number, and the other results are declined with null pointers.
    u16 major = 0;
    EXPECT_EQ(ulvo_aq_get_firmware_version(hw_, &major, nullptr, nullptr, nullptr, nullptr, nullptr), ULVO_SUCCESS)
        << "the queue runs again after the core reset";
    hw_->pf_id = 1;
    EXPECT_EQ(ulvo_init_mfp_altram(hw_, 2), ULVO_SUCCESS) << "only PF 0 acts";
}

// An MFP set-up whose alternate-RAM commit is refused stops there, before
// the core reset; one whose core reset never reports done times out. The
// admin queue runs afterwards either way.
TEST_F(SharedCodeCommonTest, AnMfpSetUpThatFailsLeavesTheQueueRunning)
{
    struct Case {
        const char *name;
        bool refuse_commit;
        bool uld_unreadable; // the firmware-ready register reads 0
        s32 status;
        u64 min_ms, max_ms;
        const char *message;
    };
    // The time ranges tell the two failures apart: a refused commit ends within 100 ms, before any
    // reset wait, while the second row has to run through its whole wait first.
    const Case cases[] = {
        {"commit refused", true, false, ULVO_ERR_ADMIN_QUEUE_ERROR, 0, 100,
         "alternate_write_done failed Opcode 904 AQ Error"},
        {"core reset never done", false, true, ULVO_ERR_TIMEOUT, 6300, 6400, "wait for Reset done timeout\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Build("", kSecondGeneration);
        StartAdminQueue();
        regs().Poke(BrenmoorModel::kMfp, 0x2);
        regs().Poke(BrenmoorModel::kPfCount, 1);
        // The faults go in after the admin queue has started, so they meet only the MFP set-up.
        // The reference belongs to this row's model and ends with it.
        auto &faults = model().injected_faults();
        if (c.refuse_commit)
            faults.AnswerCommand("admin", ulvo_aqc_opc_alternate_write_done, ULVO_AQ_RC_EIO);
        if (c.uld_unreadable)
            faults.FailRegisters(0, BrenmoorModel::kUld, BrenmoorModel::kUld, zkt::sim::Faults::Access::Read,
                                 zkt::sim::Faults::kEvery);
        const u64 start = clock().Peek();
        const std::string text =
            DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { EXPECT_EQ(ulvo_init_mfp_altram(hw_, 1), c.status); });
        const u64 elapsed_ms = (clock().Peek() - start) / 1000000ull;
        // Taken away before the version command, so that the last check tests the queue and not
        // the injected faults.
        faults.Clear();
        EXPECT_GE(elapsed_ms, c.min_ms);
        EXPECT_LE(elapsed_ms, c.max_ms);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(text.find("wait for CoreR done"), std::string::npos) << text;
        u16 major = 0;
        EXPECT_EQ(ulvo_aq_get_firmware_version(hw_, &major, nullptr, nullptr, nullptr, nullptr, nullptr), ULVO_SUCCESS)
            << "the queue runs";
    }
}

TEST_F(SharedCodeCommonTest, PortMacAddresses)
{
    StartAdminQueue();
    u8 mac[6] = {};
    EXPECT_EQ(ulvo_get_mac_addr(hw_, mac), ULVO_SUCCESS);
    EXPECT_EQ(0, memcmp(mac, firmware().lan_mac, 6));
    EXPECT_EQ(ulvo_get_port_mac_addr(hw_, mac), ULVO_SUCCESS);
    EXPECT_EQ(0, memcmp(mac, firmware().port_mac, 6));

    firmware().mac_flags = ULVO_AQC_MAC_ADDR_LAN_VALID;
    // The nines differ from each address the firmware hands out here, so a first byte of 9
    // afterwards means nothing was copied.
    u8 untouched[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(ulvo_get_port_mac_addr(hw_, untouched), ULVO_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(untouched[0], 9);
    firmware().mac_flags = 0;
    // The two calls differ on a missing address: the LAN one reports success and leaves the buffer
    // alone, the port one returns an error. Callers of the LAN call must therefore prepare the
    // buffer themselves.
    EXPECT_EQ(ulvo_get_mac_addr(hw_, untouched), ULVO_SUCCESS);
    EXPECT_EQ(untouched[0], 9) << "no valid LAN address, nothing copied";
    // A failed read copies nothing, whatever the flags say.
    firmware().mac_flags = ULVO_AQC_MAC_ADDR_LAN_VALID | ULVO_AQC_MAC_ADDR_PORT_VALID;
    // The fault is bound to the read command's opcode, so it may stay in place while the write
    // command below succeeds.
    model().injected_faults().AnswerCommand("admin", ulvo_aqc_opc_mac_address_read, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ulvo_get_port_mac_addr(hw_, untouched), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(untouched[0], 9);

    const u8 written[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(ulvo_aq_mac_address_write(hw_, 0x4000, written, nullptr), ULVO_SUCCESS);
    const auto &desc = pf_queue().log().back().written;
    EXPECT_EQ(zkt::sim::DescGet16(desc, 16), 0x4000);
    // The address is split into its first two bytes at offset 18 and the other four at offset 20,
    // each with the first byte as the most significant: 02 11 gives 0x0211.
    EXPECT_EQ(zkt::sim::DescGet16(desc, 18), 0x0211);
    EXPECT_EQ(zkt::sim::DescGet32(desc, 20), 0x22334455u);
    EXPECT_EQ(0, memcmp(firmware().lan_mac, written, 6));

    const u8 zero[6] = {};
    // Bit 0 of the first byte marks a group address; 0x01 and 0xFF have it set, while 0x02 in the
    // written address does not and passes.
    const u8 multicast[6] = {0x01, 0, 0x5E, 0, 0, 1};
    const u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ulvo_validate_mac_addr(zero), ULVO_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(ulvo_validate_mac_addr(multicast), ULVO_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(ulvo_validate_mac_addr(broadcast), ULVO_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(ulvo_validate_mac_addr(written), ULVO_SUCCESS);
}

TEST_F(SharedCodeCommonTest, ThePacketTypeTableHoldsEachRowsNumber)
{
    const u32 *rows = ulvo_ptype_table();
    // The low byte of a row repeats its index, so a row inserted, dropped or swapped shows up at
    // the first index where the two differ.
    for (u32 i = 0; i < 256; i++)
        ASSERT_EQ(rows[i] & 0xFF, i);
    const std::string text = DebugOutput(ZEL_DEBUG_SHARED_CODE, [] { ulvo_internally_validate_ptype_table(); });
    EXPECT_NE(text.find("Table size:  0x100\n"), std::string::npos);
    EXPECT_EQ(text.find("contains ptype"), std::string::npos);
}

} // namespace
} // namespace zkt::test
