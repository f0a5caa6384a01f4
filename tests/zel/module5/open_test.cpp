// Opening a 40-gigabit function through module 5: the flags the open keeps,
// the direct and null register paths with their window edge, the admin
// queue brought up at open and shut down at release, a function without
// queues, a virtual function, a failed open giving everything back, an open
// short of memory for one of its records, and the register and flash windows
// that cannot be mapped.
#include <gtest/gtest.h>

#include <algorithm>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulviw_type.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

constexpr STATUS_CODE kOutOfRange = 0xC86A2006u;

class UlvoOpenTest : public BrenmoorTest {
protected:
    ADAPTER_STRUCTURE *adapter() { return _ZelHandleToStructurePtr(handle_); }
    ULVO_ADAPTER_INTERFACE *interface() { return _ZelUlvoInterfaceFromHandle(handle_); }
    bool Logged(u16 opcode)
    {
        const std::vector<u16> opcodes = Opcodes();
        return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
    }
};

TEST_F(UlvoOpenTest, DirectPathReadsThePortAndRefusesOffsetsPastTheWindow)
{
    Build("port 1", kSecondGeneration);
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, zkt::sim::BrenmoorModel::kPortNum, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(adapter()->MacType, ULVO_MAC_TYPE_DNH);
    EXPECT_EQ(adapter()->SocDevice, 1);
    EXPECT_EQ(hw_->port, 1);
    EXPECT_EQ(interface()->aq_running, 0); // flags 0 leave the admin queue alone
    EXPECT_TRUE(pf_queue().log().empty());
    // The last dword of the window is the last one allowed: an offset whose
    // four bytes pass the window's end would read past the mapping.
    struct Case {
        u32 offset;
        STATUS_CODE expected;
    } cases[] = {{0x3FFFFC, ZEL_SUCCESS}, {0x3FFFFD, kOutOfRange}, {0x400000, kOutOfRange}, {0xFFFFFFFF, kOutOfRange}};
    for (INIT_FLAGS flags : {0x0u, 0x2000u}) {
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS) << flags;
        for (const Case &c : cases) {
            EXPECT_EQ(_ZelUlvoReadMacRegister32(handle_, c.offset, &value), c.expected) << std::hex << c.offset;
            EXPECT_EQ(ZelReadMacRegister32(handle_, c.offset, &value), c.expected) << std::hex << c.offset;
            EXPECT_EQ(ZelWriteMacRegister32(handle_, c.offset, 0), c.expected) << std::hex << c.offset;
        }
    }
}

TEST_F(UlvoOpenTest, NullRegisterPathNeitherReadsNorWrites)
{
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    u32 value = 0xFFFFFFFF;
    EXPECT_EQ(ZelReadMacRegister32(handle_, zkt::sim::BrenmoorModel::kGens, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0u);
    const u32 before = model().registers().Peek(zkt::sim::BrenmoorModel::kTimer);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, zkt::sim::BrenmoorModel::kTimer, before ^ 0x5A5A), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(zkt::sim::BrenmoorModel::kTimer), before);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
}

// The register test waits n * n * 10 ms before its n-th read of the reset
// status: a device whose registers come back after 100 ms answers at the
// fourth read (140 ms); one that keeps reading all ones fails after eleven.
TEST_F(UlvoOpenTest, RegisterTestWaitsForTheRegistersToAnswer)
{
    using zkt::sim::BrenmoorModel;
    const struct {
        const char *name;
        u64 answers_after_ms; // 0: never
        STATUS_CODE expected;
        u64 elapsed_ms;
    } rows[] = {
        {"registers answer at once", 0, ZEL_SUCCESS, 0},
        {"registers answer after 100 ms", 100, ZEL_SUCCESS, 140},
        {"registers never answer", ~0ull, 0xC86A2054u, 3850},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        model().registers().Poke(BrenmoorModel::kRstat, row.answers_after_ms ? 0xFFFFFFFFu : 0u);
        if (row.answers_after_ms && row.answers_after_ms != ~0ull)
            clock().ScheduleAfter(row.answers_after_ms * 1000000ull,
                                  [this] { model().registers().Poke(BrenmoorModel::kRstat, 0); });
        STATUS_CODE status = 0;
        u64 elapsed_ns = 0;
        const std::string lines = DebugOutput(ZEL_DEBUG_INIT, [&] {
            const u64 start = clock().Peek();
            status = _ZelUlvoTestRegisterAccess(handle_);
            elapsed_ns = clock().Peek() - start;
        });
        EXPECT_EQ(status, row.expected);
        EXPECT_EQ(elapsed_ns / 1000000ull, row.elapsed_ms);
        EXPECT_EQ(lines.find("Cannot access to registers - the read register value is 0xFFFFFFFF") != std::string::npos,
                  row.expected != ZEL_SUCCESS)
            << lines;
    }
    model().registers().Poke(BrenmoorModel::kRstat, 0);
    EXPECT_EQ(_ZelUlvoTestRegisterAccess(nullptr), ZEL_INVALID_PARAMETER) << "a failed read is returned";
}

TEST_F(UlvoOpenTest, FlagsTheOpenKeeps)
{
    // A flash or EEPROM flag alone brings the other; the port-I/O path is refused.
    ASSERT_EQ(Reopen(0x20000000), ZEL_SUCCESS);
    EXPECT_EQ(adapter()->InitFlags, 0x60000000u);
    EXPECT_TRUE(hw_->tools_queue);
    ASSERT_EQ(Reopen(0x40000000), ZEL_SUCCESS);
    EXPECT_EQ(adapter()->InitFlags, 0x60000000u);
    EXPECT_EQ(Reopen(0x4), 1u);
}

TEST_F(UlvoOpenTest, AdminQueueStartsAtOpenAndStopsAtRelease)
{
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    EXPECT_EQ(interface()->aq_running, 1);
    EXPECT_EQ(interface()->aq_initialized, 1);
    EXPECT_TRUE(Logged(0x0001)); // firmware version
    EXPECT_TRUE(Logged(0x000B)); // device capabilities
    EXPECT_TRUE(Logged(0x000A)); // function capabilities
    EXPECT_TRUE(Logged(0x0200)); // switch configuration
    EXPECT_TRUE(Logged(0x0212)); // the main VSI's parameters
    EXPECT_FALSE(Logged(0x0003));
    EXPECT_EQ(interface()->mac_seid, 2);
    EXPECT_EQ(interface()->pf_seid, 16);
    EXPECT_EQ(interface()->main_vsi_seid, 512);
    EXPECT_EQ(interface()->vsi_context.uplink_seid, 16);
    EXPECT_EQ(interface()->veb_present, 0);
    EXPECT_EQ(interface()->first_queue, 0u);
    EXPECT_EQ(interface()->tx_queue_count, 64u);
    ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
    hw_ = nullptr;
    EXPECT_TRUE(Logged(0x0003)); // queue shutdown
}

TEST_F(UlvoOpenTest, FunctionWithoutQueuesOpensWithBit31Cleared)
{
    model().registers().Poke(zkt::sim::BrenmoorModel::kQalloc, 0);
    const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS); });
    EXPECT_NE(text.find("ERROR: Queues were not allocated for this PF, disable Tx/Rx init\n"), std::string::npos)
        << text;
    EXPECT_EQ(adapter()->InitFlags, 0u);
    EXPECT_EQ(interface()->tx_queue_count, 0u);
}

// An open for traffic clears bit 13 of the port configuration register
// 0xBE480; an open without traffic (an NVM-only one) leaves the port as it
// is, and so does one whose read of the register fails: written from a
// failed read, every other bit of the port's configuration would go.
TEST_F(UlvoOpenTest, PortConfigurationChangesOnlyForTrafficAndOverARead)
{
    constexpr u32 kPortConfig = 0xBE480, kBefore = 0x2005;
    const struct {
        INIT_FLAGS flags;
        bool unreadable;
        u32 after;
    } cases[] = {{0x80000000, false, 0x0005}, {0x60000000, false, kBefore}, {0x80000000, true, kBefore}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << (c.unreadable ? " unreadable" : ""));
        model().registers().Poke(kPortConfig, kBefore);
        if (c.unreadable)
            model().injected_faults().FailRegisters(0, kPortConfig, kPortConfig, zkt::sim::Faults::Access::Read, 1);
        ASSERT_EQ(Reopen(c.flags), ZEL_SUCCESS);
        EXPECT_EQ(model().registers().Peek(kPortConfig), c.after);
    }
}

// The open for traffic sets the filter control's low fields over the
// upper bits the RSS control 0x1C0AC0 holds; a control that cannot be read
// is left alone (its upper bits would be lost) and the open only says so.
TEST_F(UlvoOpenTest, FilterControlThatCannotBeReadIsLeftAlone)
{
    constexpr u32 kControl = 0x1C0AC0, kBefore = 0xABC00000u;
    model().registers().Poke(kControl, kBefore);
    model().injected_faults().FailRegisters(0, kControl, kControl, zkt::sim::Faults::Access::Read, 1);
    const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS); });
    EXPECT_NE(text.find("ERROR: setting up filter control\n"), std::string::npos) << text;
    EXPECT_EQ(model().registers().Peek(kControl), kBefore);
}

// The base queue (0xBE494 bits 2-12) places the PF's queues among the
// device's. Read as 0 after a failed read, the queue registers an open for
// traffic went on to write belonged to another PF. Such an open fails with
// its Tx/Rx message and the read's failure.
TEST_F(UlvoOpenTest, AnOpenForTrafficWhoseBaseQueueCannotBeReadFails)
{
    constexpr u32 kQueueBase = 0xBE494;
    model().injected_faults().FailRegisters(0, kQueueBase, kQueueBase, zkt::sim::Faults::Access::Read);
    const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { EXPECT_EQ(Reopen(0x80000000), ZEL_HARDWARE_FAILURE); });
    EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, kQueueBase), 0u) << "the read was not reached";
    EXPECT_NE(text.find("ERROR: Failed to initialized Tx/Rx structures.\n"), std::string::npos) << text;
    EXPECT_EQ(handle_, nullptr);
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
}

TEST_F(UlvoOpenTest, VirtualFunctionKeepsOnlyTheLowFlagByte)
{
    Build("", 0x4E40);
    ASSERT_EQ(Reopen(0xFF000020), ZEL_SUCCESS);
    EXPECT_EQ(adapter()->InitFlags, 0x20u);
    EXPECT_EQ(adapter()->MacType, ULVO_MAC_TYPE_VF);
}

TEST_F(UlvoOpenTest, FailedOpenGivesBackWhatItTook)
{
    // Forcing the configuration-window path on a function without the
    // window fails after the records, mappings and the window's lock were
    // taken; the leak check of the sanitizer build shows they were given back.
    Build("config-window no", kSecondGeneration);
    EXPECT_EQ(Reopen(0x2), ZEL_ADAPTER_INIT_FAILED);
    EXPECT_EQ(handle_, nullptr);
    // A switch configuration the firmware refuses fails an open after its
    // admin queue started: the queue is shut down and given back too.
    firmware().SetReturnCode(0x0200, ULVO_AQ_RC_EIO);
    EXPECT_EQ(Reopen(0x80000000), ZEL_ADAPTER_INIT_FAILED);
    EXPECT_TRUE(Logged(0x0003));
    // The function opens again afterwards.
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    EXPECT_TRUE(Logged(0x0001));
}

TEST_F(UlvoOpenTest, AnOpenShortOfMemoryFailsAndGivesBackWhatItTook)
{
    // Each record the open allocates, refused in turn: the open fails with
    // the status and message of that step, frees what it took before (the
    // sanitizer build's leak check sees it) and the function opens again.
    const u32 queues = 64; // the model's queue allocation
    // The records come in this order; one of a size an earlier one shares
    // is refused once that one has been let through.
    const u32 records[] = {sizeof(ULVO_ADAPTER_INTERFACE), sizeof(ULVO_RDMA_INTERFACE), sizeof(ulviw_hw),
                           sizeof(ulviw_sc_dev)};
    auto earlier = [&](int n) { return (u32)std::count(records, records + n, records[n]); };
    struct Case {
        u32 size, spared;
        STATUS_CODE status;
        const char *message;
    };
    const Case cases[] = {
        {records[0], earlier(0), ZEL_RESOURCE_ALLOCATION_FAILED, "Failed to allocate adapter interface\n"},
        {records[1], earlier(1), ZEL_RESOURCE_ALLOCATION_FAILED, "Failed to allocate RDMA SC interface\n"},
        {records[2], earlier(2), ZEL_RESOURCE_ALLOCATION_FAILED, "Failed to allocate RDMA SC (HW part) interface\n"},
        {records[3], earlier(3), ZEL_RESOURCE_ALLOCATION_FAILED, "Failed to allocate RDMA SC (HW part) interface\n"},
        {1536, 0, ZEL_ADAPTER_INIT_FAILED, "Device Capability discovery failed\n"},
        {1536, 1, ZEL_ADAPTER_INIT_FAILED, "PF Capability discovery failed\n"},
        {512, 0, ZEL_ADAPTER_INIT_FAILED, "Switch configuration discovery failed\n"},
        {queues * sizeof(ULVO_TX_QUEUE), 0, ZEL_RESOURCE_ALLOCATION_FAILED,
         "ERROR: allocating memory for Tx/Rx control structures\n"},
        {queues * sizeof(ULVO_RX_QUEUE), 0, ZEL_RESOURCE_ALLOCATION_FAILED,
         "ERROR: allocating memory for Tx/Rx control structures\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        SCOPED_TRACE(c.size);
        std::string text;
        {
            zkt::sim::HeapShortage shortage(c.size, c.spared);
            text = DebugOutput(ZEL_DEBUG_INIT, [&] { EXPECT_EQ(Reopen(0x80000000), c.status); });
            EXPECT_GE(shortage.refused(), 1u);
        }
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(handle_, nullptr);
        ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
        EXPECT_EQ(interface()->tx_queue_count, queues);
    }
}

TEST_F(UlvoOpenTest, AnOpenWhoseDiscoveryTheFirmwareRefusesFails)
{
    // The device's and the function's capability lists and the main VSI's
    // parameters, refused in turn: the open fails with 0xC86A2002 and the
    // step's message, and the function opens again afterwards.
    struct Case {
        u16 opcode;
        const char *message;
    };
    const Case cases[] = {
        {0x000B, "Device Capability discovery failed\n"},
        {0x000A, "PF Capability discovery failed\n"},
        {0x0212, "Switch configuration discovery failed\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Released first: the release's own commands would meet the fault.
        ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        handle_ = nullptr;
        hw_ = nullptr;
        firmware().SetReturnCode(c.opcode, ULVO_AQ_RC_EIO);
        const std::string text =
            DebugOutput(ZEL_DEBUG_INIT, [&] { EXPECT_EQ(Reopen(0x80000000), ZEL_ADAPTER_INIT_FAILED); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_TRUE(Logged(0x0003)) << "the queue is shut down";
        ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    }
}

TEST_F(UlvoOpenTest, RegistersThatCannotBeMappedAreReachedThroughTheConfigurationWindow)
{
    // The register window with the doorbell pages refused: the register
    // window alone is mapped. Both refused: the open goes through the
    // PCI-configuration window and keeps that path in its flags.
    model().injected_faults().RefuseMappings(1, 0);
    std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS); });
    EXPECT_NE(adapter()->RegisterBase, nullptr);
    EXPECT_EQ(adapter()->InitFlags & 0x2, 0u);
    EXPECT_EQ(text.find("we switch to PCI Configuration"), std::string::npos) << text;

    model().injected_faults().RefuseMappings(2, 0);
    text = DebugOutput(ZEL_DEBUG_INIT, [&] { ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS); });
    EXPECT_NE(text.find("Device could not get mapped memory address, we switch to PCI Configuration Space I/O "
                        "mode\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(adapter()->RegisterBase, nullptr);
    EXPECT_EQ(adapter()->InitFlags, 0x80000002u);
    EXPECT_EQ(adapter()->Functions.Slot[ZEL_SLOT_ReadMacRegister32],
              (ZEL_SLOT_FUNCTION)_ZelGenericReadMacRegister32Pci);
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, zkt::sim::BrenmoorModel::kPortNum, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0u);
}

TEST_F(UlvoOpenTest, AFlashWindowThatCannotBeMappedFailsTheOpen)
{
    // The registers map; the flash window in the same BAR is refused: the
    // open fails with the mapping's status and gives the registers back.
    Build("flash-size 4M\nflash-bar 0x1C8", kSecondGeneration);
    model().injected_faults().RefuseMappings(1, 0, 1);
    const std::string text =
        DebugOutput(ZEL_DEBUG_INIT | ZEL_DEBUG_FLASH, [&] { EXPECT_EQ(Reopen(0x60000000), ZEL_OS_MAPPING_FAILED); });
    EXPECT_NE(text.find("ERROR: Flash mapping failed.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Flash init/mapping failed.\n"), std::string::npos) << text;
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    EXPECT_NE(adapter()->Flash.FlashMappedAddress, nullptr);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The slots each open fills, against the operation table's rows in
// open_slots.py. The flags written are the ones the open keeps.
class UlvoOpenSlotsTest : public UlvoOpenTest {
protected:
    void SetUp() override
    {
        UlvoOpenTest::SetUp();
        _ZelInitAdapterDefaultFunctions(&defaults_);
        path_ = scratch_.file("slots.txt");
        out_ = fopen(path_.c_str(), "w");
        ASSERT_NE(out_, nullptr);
    }
    void Dump(const char *name, INIT_FLAGS flags)
    {
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS) << name;
        fprintf(out_, "%s 0x%x %d", name, adapter()->InitFlags, adapter()->MemoryBarExclusive);
        for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
            const ZEL_SLOT_FUNCTION filled = adapter()->Functions.Slot[slot];
            if (filled && filled != defaults_.Functions.Slot[slot])
                fprintf(out_, " %s", _ZelGetFunctionTableSlotName(slot));
        }
        fprintf(out_, "\n");
    }
    void Check()
    {
        fclose(out_);
        out_ = nullptr;
        int status = -1;
        const std::string output = Python("open_slots.py", {path_}, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "ok\n");
    }
    void TearDown() override
    {
        if (out_)
            fclose(out_);
        UlvoOpenTest::TearDown();
    }

    ADAPTER_STRUCTURE defaults_ = {};
    std::string path_;
    FILE *out_ = nullptr;
};

TEST_F(UlvoOpenSlotsTest, SecondGenerationOpens)
{
    Dump("zero", 0);
    Dump("queues", 0x80000000);
    Dump("tools", 0x60000000);
    Dump("own-queue", 0x10000000);
    Dump("pci-window", 0x2);
    Check();
}

// A base driver holding the main queue: tools-queue mode.
TEST_F(UlvoOpenSlotsTest, MainQueueOfABaseDriver)
{
    Build("queue-owner main", kSecondGeneration);
    Dump("tools-beside-driver", 0x60000000);
    Check();
}

// Flag 0x2000 puts the OS layer in driverless mode for the process: the null
// register path, and no admin-queue slots.
TEST_F(UlvoOpenSlotsTest, DriverlessOpen)
{
    Dump("register-null", 0x2000);
    Dump("driverless-nvm", 0x60002000);
    Check();
}

TEST_F(UlvoOpenSlotsTest, FirstGenerationOpen)
{
    Build("", kFirstGeneration);
    Dump("first-generation", 0x80000000);
    Check();
}

TEST_F(UlvoOpenSlotsTest, VirtualFunctionOpen)
{
    Build("", 0x4E40);
    Dump("vf", 0xFF000020);
    Check();
}

} // namespace
} // namespace zkt::test
