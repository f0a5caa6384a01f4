// The 100-gigabit open, register access and open-time probes on the
// simulated function: the register window's edges, the 0xDEADBEEF answer,
// the recovery-mode and flash-status decoding, the flag refusals, the light
// path, and opens that fail leaving nothing behind.
#include <functional>
#include <optional>

#include "ozuk_test_support.h"
#include "sim/core/heap_shortage.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

using OzukOpen = OzukHostTest;

TEST_F(OzukOpen, RegisterWindowEdgesAndDeadRegister)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    u32 value = 0;
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x7FFFFC, 0xA5A5A5A5), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x7FFFFC, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xA5A5A5A5u);
    // The last byte offset of the window passes its check; its four bytes
    // reach past the BAR, a read the driver refuses and the module reports.
    EXPECT_EQ(_ZelOzukReadMacRegister32(handle_, 0x7FFFFF, &value), ZEL_OS_IO_FAILURE);
    const u32 reads = Model(0).bar_reads();
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x800000, &value), 0xC86A2006u);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x800000, 1), 0xC86A2006u);
    EXPECT_EQ(Model(0).bar_reads(), reads) << "an offset outside the window reached the bus";
    EXPECT_EQ(_ZelOzukReadMacRegister32(handle_, 0x1000, nullptr), ZEL_INVALID_PARAMETER);
    Model(0).SetDeadRegister(0x2000);
    value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x2000, &value), 0xC86A2006u);
    EXPECT_EQ(value, 0xDEADBEEFu);
    u64 physical = 0;
    EXPECT_EQ(_ZelOzukGetRegisterSetAddress(handle_, &physical), adapter().RegisterBase);
    EXPECT_NE(physical, 0u);
}

TEST_F(OzukOpen, RecoveryModes)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    struct Case {
        u32 byte, detail, mode;
        bool recovery;
    } cases[] = {
        {0x0B, 0, 1, true}, {0x30, 0, 1, true}, {0x0C, 0, 2, true},  {0x31, 0, 2, true},
        {0x33, 0, 4, true}, {0x32, 4, 5, false}, {0x32, 2, 6, true}, {0x32, 6, 5, false},
        {0x32, 0, 0, false}, {0x00, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.byte << ":" << c.detail);
        Model(0).registers().Poke(OZUK_REG_RECOVERY, c.byte << 16 | 0xFF);
        Model(0).registers().Poke(OZUK_REG_RECOVERY_DETAIL, c.detail);
        u32 mode = 99;
        EXPECT_EQ(ZelGetFirmwareRecoveryMode(handle_, &mode), ZEL_SUCCESS);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(_ZelOzukIsRecoveryMode(handle_), c.recovery ? 1 : 0);
    }
}

TEST_F(OzukOpen, LightPathRecordAndFlashStatus)
{
    ASSERT_EQ(Open(9), ZEL_SUCCESS);
    const hw_100g &hw = block().Hw;
    EXPECT_EQ(hw.pf_index, 3);
    EXPECT_EQ(hw.mac_type, 3u);
    EXPECT_EQ(hw.multi_port_mode, 1);
    EXPECT_EQ(hw.device_id, 0x15A0);
    EXPECT_EQ(hw.bus_device, 9);
    EXPECT_EQ(hw.debug_mask, ~0ull);
    EXPECT_EQ(hw.cq[6].sq_slot_size, 4096);
    EXPECT_EQ(hw.skip_reset, 1);
    EXPECT_EQ(block().ShadowRamSize, 1024u << 4);
    EXPECT_EQ(block().NvmPresent, 1);
    EXPECT_EQ(block().ShadowRamReady, 1);
    EXPECT_EQ(block().BlankFlash, 0);
    // The debug-NVM bit gives programming mode 1.
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    u8 pf = 0;
    EXPECT_EQ(_ZelOzukGetPhysicalFunctionIndex(handle_, &pf), ZEL_SUCCESS);
    EXPECT_EQ(pf, 3);
}

TEST_F(OzukOpen, BlankFlashTakesTheLightPathInMode4)
{
    ASSERT_EQ(Open(7, 0x60000000), ZEL_SUCCESS);
    EXPECT_EQ(block().BlankFlash, 1);
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 4u);
    EXPECT_EQ(block().Hw.txrx_enabled, 0);
    EXPECT_EQ(block().Hw.tools_q_mode, 1);
    // Revision 1 of the PCI header on a 0x70002 part: the register-window tools queue.
    EXPECT_EQ(block().RegisterWindowToolsQueue, 1);
}

TEST_F(OzukOpen, ToolsQueueChoiceByTheRevisionRegister)
{
    // On a 0x70001 part the revision register decides, not the PCI header's revision 1.
    ASSERT_EQ(Open(10, 0x60000000), ZEL_SUCCESS);
    EXPECT_EQ(block().RegisterWindowToolsQueue, 0);
    // The shared code routes by the revision it holds: the register's 0,
    // not the PCI header's 1, or it would take the window the module does
    // not use.
    EXPECT_EQ(block().Hw.revision_id, 0);
    Release();
    ASSERT_EQ(Open(11, 0x60000000), ZEL_SUCCESS);
    EXPECT_EQ(block().RegisterWindowToolsQueue, 1);
    EXPECT_EQ(block().Hw.revision_id, 0x02);
    Release();
    // 0x10000000 keeps the admin queue: no tools-queue mode.
    ASSERT_EQ(Open(11, 0x70000000), ZEL_SUCCESS);
    EXPECT_EQ(block().Hw.tools_q_mode, 0);
    EXPECT_EQ(block().RegisterWindowToolsQueue, 0);
}

TEST_F(OzukOpen, RefusalsAndFailuresLeaveNothingBehind)
{
    const size_t before = Mappings();
    struct Case {
        u8 device;
        INIT_FLAGS flags;
        STATUS_CODE status;
    } cases[] = {
        {0, 0x2, ZEL_INVALID_PARAMETER},
        {0, 0x4, ZEL_INVALID_PARAMETER},
        {0, 0x2000, 0xC86A2015u},     // forced base-driver mode without a bound driver
        {5, 0, 0xC86A205Du},          // recovery on PF 1
        // A firmware whose API is too new fails the full start, which
        // gives back the register window and the queues it set up.
        {12, 0x10000000, 0xC86A2002u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.device) << " " << std::hex << c.flags);
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(At(c.device), nullptr, &handle, c.flags), c.status);
        EXPECT_EQ(Mappings(), before);
    }
    // Recovery on PF 0 without bit 31 opens.
    ASSERT_EQ(Open(6), ZEL_SUCCESS);
    EXPECT_EQ(block().Hw.skip_shutdown, 1);
    EXPECT_GT(Mappings(), before);
    Release();
    EXPECT_EQ(Mappings(), before);
}

// Faults the open meets on its own steps end it with the step's status
// and leave no mapping and no adapter behind: the private record's memory
// refused, the register window's mapping refused, the SoC part's revision
// register unreadable when the tools queue is chosen.
TEST_F(OzukOpen, FaultsOnTheOpensStepsFailItAndLeaveNothingBehind)
{
    const size_t before = Mappings();
    struct Case {
        const char *fault;
        u8 device;
        INIT_FLAGS flags;
        std::function<void()> arm;
        STATUS_CODE status;
    } cases[] = {
        {"private record", 0, 0, [] {}, 0xC86A2013u},
        {"register window", 0, 0, [&] { Model(0).injected_faults().RefuseMappings(1, 0); }, 0xC86A2002u},
        {"revision register", 13, 0x60000000,
         [&] { Model(13).injected_faults().FailRegisters(0, 0x9E9AC, 0x9E9AF, zkt::sim::Faults::Access::Read); },
         0xC86A2006u},
        // The light path's PF number: a failed read once passed for PF 0.
        {"PF number register", 0, 0,
         [&] { Model(0).injected_faults().FailRegisters(0, 0x9E880, 0x9E883, zkt::sim::Faults::Access::Read); },
         0xC86A2006u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        c.arm();
        ADAPTER_HANDLE handle = nullptr;
        {
            std::optional<zkt::sim::HeapShortage> shortage;
            if (c.status == 0xC86A2013u)
                shortage.emplace(sizeof(OZUK_PRIVATE));
            EXPECT_EQ(ZelInitializeAdapter(At(c.device), nullptr, &handle, c.flags), c.status);
        }
        EXPECT_EQ(Mappings(), before);
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_INVALID_ADAPTER_HANDLE);
        ASSERT_EQ(Open(c.device, c.flags), ZEL_SUCCESS) << "the function opens once the fault is spent";
        Release();
    }
}

// A step of the hardware set-up that cannot be done (a function reset that
// never completes; the firmware refusing its version, capabilities, switch
// configuration or scheduler tree) fails the full open with 0xC86A2002 and
// leaves no ring, mapping or live admin queue behind.
TEST_F(OzukOpen, ARefusedSetUpStepFailsTheOpenAndLeavesNothingBehind)
{
    zkt::sim::PhysicalMemory &memory = sim_->memory;
    const auto refuse = [&](u16 opcode) {
        return [this, opcode] { Model(0).injected_faults().AnswerCommand("firmware", opcode, 0x05); };
    };
    const struct {
        const char *step;
        std::function<void()> arm;
    } steps[] = {
        {"function reset", [&] { Model(0).SetResetsNeverEnd(true); }},
        {"firmware version", refuse(0x0001)},
        {"device capabilities", refuse(0x000B)},
        {"function capabilities", refuse(0x000A)},
        {"switch configuration", refuse(0x0200)},
        {"scheduler topology", refuse(0x0400)},
        {"scheduler query", refuse(0x0404)},
    };
    for (const auto &c : steps) {
        SCOPED_TRACE(c.step);
        const size_t blocks = memory.BlockCount(), mappings = Mappings();
        c.arm();
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(At(0), nullptr, &handle, 0x80000000), 0xC86A2002u);
        Model(0).injected_faults().Clear();
        Model(0).SetResetsNeverEnd(false);
        EXPECT_EQ(memory.BlockCount(), blocks);
        EXPECT_EQ(Mappings(), mappings);
        EXPECT_EQ(Model(0).registers().Peek(0x80280), 0u) << "the admin queue is down";
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_INVALID_ADAPTER_HANDLE);
        ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
        Release();
    }
}

// A scheduler node the mirror has no memory for, while the open for
// traffic builds the VSI's branch or enables its transmit queue, fails the
// open; the elements and the queue the firmware had already added for it
// leave the firmware too. Left there, nothing would ever delete them, and
// the next open of the function failed with 0xC86A2002. Each node of the
// open is refused in turn.
TEST_F(OzukOpen, ASchedulerNodeWithoutMemoryLeavesNoElementInTheFirmware)
{
    const INIT_FLAGS flags = ZEL_INIT_FLASH | ZEL_INIT_TXRX;
    const auto added = [&] {
        size_t n = 0;
        for (const auto &[teid, element] : Model(0).firmware().sched)
            n += teid >= zkt::sim::OzukFirmware::kFirstAddedTeid;
        return n;
    };
    u32 refused = 0;
    for (u32 spared = 0; spared < 64; spared++) {
        SCOPED_TRACE(spared);
        ADAPTER_HANDLE handle = nullptr;
        STATUS_CODE status = 0;
        {
            zkt::sim::HeapShortage shortage(sizeof(ozuk_sched_node), spared);
            status = ZelInitializeAdapter(At(0), nullptr, &handle, flags);
        }
        if (status == ZEL_SUCCESS) {
            EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
            break;
        }
        refused++;
        EXPECT_EQ(added(), 0u) << "elements left in the firmware";
        ASSERT_EQ(Open(0, flags), ZEL_SUCCESS) << "the function opens once memory is back";
        Release();
    }
    EXPECT_GE(refused, 3u) << "the open builds nodes on several layers";
}

// A register write of the open's queue set-up that does not reach the
// device fails the open for traffic, which gives back what it set up: a
// receive context word (the ring's address among them), the receive tail
// or set-up register, the transmit head or tail. Each was once lost
// without a word, and the open answered success over a receive queue the
// device would run from a context never written, with no descriptor to
// fill, or a transmit ring whose registers an earlier owner left.
TEST_F(OzukOpen, AQueueSetUpWriteThatIsLostFailsTheOpenForTraffic)
{
    using Access = zkt::sim::Faults::Access;
    const INIT_FLAGS flags = ZEL_INIT_FLASH | ZEL_INIT_TXRX;
    zkt::sim::PhysicalMemory &memory = sim_->memory;
    const struct {
        const char *write;
        u32 reg, skip;
        STATUS_CODE status;
    } cases[] = {
        {"receive context word", 0x280000, 1, 0xC86A0006u}, // after the context's clearing
        {"receive tail cleared", 0x290000, 0, ZEL_OS_IO_FAILURE},
        {"receive tail", 0x290000, 1, ZEL_OS_IO_FAILURE},
        {"receive queue set-up", 0x292000, 0, ZEL_OS_IO_FAILURE},
        {"transmit head", 0xE0000, 0, ZEL_OS_IO_FAILURE},
        {"transmit tail", 0x2C0000, 0, ZEL_OS_IO_FAILURE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.write);
        const size_t blocks = memory.BlockCount(), mappings = Mappings();
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, Access::Write, 1, c.skip);
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(At(0), nullptr, &handle, flags), c.status);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(memory.BlockCount(), blocks);
        EXPECT_EQ(Mappings(), mappings);
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_INVALID_ADAPTER_HANDLE);
        ASSERT_EQ(Open(0, flags), ZEL_SUCCESS) << "the function opens again";
        Release();
    }
}

TEST_F(OzukOpen, StartStopAndLegacyLayout)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(block().Started, 1);
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(block().Started, 0);
    struct Case {
        MAC_TYPE_CODE code;
        u16 major, minor, patch;
        u8 legacy;
    } cases[] = {
        {0x70001, 1, 16, 0, 1}, {0x70001, 1, 17, 0, 0}, {0x70002, 1, 15, 1, 1},
        {0x70002, 1, 15, 2, 0}, {0x70002, 1, 14, 9, 1}, {0x70002, 2, 1, 0, 0},
    };
    const MAC_TYPE_CODE code = adapter().MacType;
    for (const Case &c : cases) {
        adapter().MacType = c.code;
        block().Hw.fw_major = c.major;
        block().Hw.fw_minor = c.minor;
        block().Hw.fw_patch_no = c.patch;
        _ZelOzukSetInternalFlags(&adapter());
        EXPECT_EQ(block().LegacyLayout, c.legacy) << c.code << " " << c.major << "." << c.minor << "." << c.patch;
    }
    adapter().MacType = code;
}

} // namespace
