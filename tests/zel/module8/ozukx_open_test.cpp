// The simulator module's open and one-run function table: which operation
// each slot gets for INIT_FLAGS 0, 0x20000000 and bit 31, refused flags, the
// MAC type, family and PF number, the admin queue brought up on the
// simulator's register set (the peer's first command is the version query),
// and a release that shuts the queue down and unmaps the window.
#include <optional>

#include "ozukx_test_support.h"
#include "sim/core/heap_shortage.h"

namespace {

using zkt::test::OzukxHostTest;

class OzukxOpen : public OzukxHostTest {};

template <typename F> ZEL_SLOT_FUNCTION As(F *function)
{
    return reinterpret_cast<ZEL_SLOT_FUNCTION>(function);
}

TEST_F(OzukxOpen, OneRunTableForEachFlagSet)
{
    struct Expected {
        u32 slot;
        ZEL_SLOT_FUNCTION function;
        bool with_zero, with_eeprom, with_bit31;
    };
    const Expected table[] = {
        {0, As(&_ZelOzukxInitializeAdapter), true, true, true},
        {1, As(&_ZelOzukxReleaseAdapter), true, true, true},
        {2, As(&_ZelOzukxStartAdapter), true, true, true},
        {4, As(&_ZelOzukxResetAdapter), true, true, true},
        {5, As(&_ZelOzukxResetAdapterEx), true, true, true},
        {9, As(&_ZelOzukxInitializeAdminQ), false, true, true},
        {11, As(&_ZelOzukxSendAdminQCmd), false, true, true},
        {13, As(&_ZelOzukxReceiveAdminQCmd), false, true, true},
        {12, nullptr, false, false, false}, // no clear-send slot
        {14, nullptr, false, false, false}, // no other control queues
        {21, As(&_ZelOzukxReadMacRegister32), true, true, true},
        {24, As(&_ZelOzukxWriteMacRegister32), true, true, true},
        {93, As(&_ZelOzukxGetShadowRamSize), false, true, false},
        {98, As(&_ZelOzukxReadShadowRam16), false, true, false},
        {100, As(&_ZelOzukxWriteShadowRam16), false, true, false},
        {104, As(&_ZelOzukxCalculateShadowRamSwChecksum), false, true, false},
        {109, As(&_ZelOzukxWriteSharedShadowRamImage), false, true, false},
        {114, As(&_ZelOzukxReadPartNumberString), false, true, false},
        {116, As(&_ZelOzukxWriteETrackId), false, true, false},
        {122, As(&_ZelOzukxGetFlashProgrammingMode), true, true, true},
        {164, nullptr, false, false, false}, // no flash ownership operation
        {223, As(&_ZelOzukxInitAdapterFunctions), true, true, true},
        {257, As(&_ZelOzukxGetAdapterFamily), true, true, true},
        {288, As(&_ZelOzukxGetEepromVersion), false, true, false},
        {292, As(&_ZelOzukxIsShadowRamWordAPointer), false, true, false},
    };
    const struct {
        INIT_FLAGS flags;
        bool Expected::*column;
    } runs[] = {{0, &Expected::with_zero}, {0x20000000, &Expected::with_eeprom}, {0x80000000, &Expected::with_bit31}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.flags);
        ASSERT_EQ(OpenSim(run.flags), ZEL_SUCCESS);
        size_t filled = 0;
        for (ZEL_SLOT_FUNCTION slot : adapter().Functions.Slot)
            filled += slot != nullptr;
        size_t expected = 0;
        for (const Expected &row : table) {
            SCOPED_TRACE(row.slot);
            EXPECT_EQ(adapter().Functions.Slot[row.slot], row.*run.column ? row.function : nullptr);
        }
        // 12 slots always, 4 admin-queue slots with any of bits 28-31 and 14
        // shadow-RAM slots with 0x20000000.
        expected = 12 + (run.flags ? 4 : 0) + (run.flags & 0x20000000 ? 14 : 0);
        EXPECT_EQ(filled, expected);
        Release();
    }
}

TEST_F(OzukxOpen, IdentityRegistersAndRelease)
{
    const size_t before = Mappings();
    EXPECT_EQ(OpenSim(0x2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(OpenSim(0x4), ZEL_INVALID_PARAMETER);
    // A PF number register that cannot be read fails the light open; a
    // failed read once passed for PF 0.
    Model(kSimulator).injected_faults().FailRegisters(0, 0x9E880, 0x9E883, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(OpenSim(0), 0xC86A2006u);
    EXPECT_EQ(Mappings(), before);
    handle_ = nullptr;
    ASSERT_EQ(OpenSim(0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetMacType(handle_), 0x80001u);
    EXPECT_EQ(ZelGetAdapterFamily(handle_), 8u);
    // Register access, but no admin queue and no shadow RAM.
    u32 value = 0;
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x1000, 0x12345678), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x1000, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x800000, &value), 0xC86A2006u);
    Model(kSimulator).SetDeadRegister(0x2000);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x2000, &value), 0xC86A2006u);
    ozuk_aq_desc desc = {};
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_NOT_IMPLEMENTED);
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 0x2D, &word), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(peer().commands().empty()) << "a light open sends nothing";
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    Release();
    EXPECT_EQ(Mappings(), before);
}

TEST_F(OzukxOpen, FullOpenRunsTheAdminQueueOnTheSimulatorSet)
{
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    ASSERT_FALSE(peer().commands().empty());
    EXPECT_EQ(zkt::sim::DescGet16(peer().commands().front().request, 2), 0x0001);
    EXPECT_EQ(peer().commands().front().channel, zkt::sim::OzukFirmware::kAdmin);
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 32u | 0x80000000u);
    EXPECT_EQ(Reg(OZUKX_RQ_LEN), 32u | 0x80000000u);
    EXPECT_EQ(Reg(OZUKX_RQ_TAIL), 31u);
    EXPECT_EQ(hw()->fw_major, 1);
    EXPECT_EQ(hw()->fw_minor, 17);
    EXPECT_EQ(hw()->api_minor, 5);
    EXPECT_EQ(hw()->fw_build_no, 0x00012345u);
    EXPECT_EQ(hw()->nvm.sr_size, 8192);
    EXPECT_EQ(hw()->nvm.eetrack, 0x5A5A8001u);
    EXPECT_EQ(hw()->nvm.oem_ver, 0x01020304u);
    EXPECT_EQ(hw()->nvm.nvm_ver, 0x0105);
    // The version query through the access layer, then release shuts the
    // queue down with the unloading flag and clears the rings.
    ozuk_aq_desc desc = {};
    desc.opcode = 0x0001;
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(ozuk_desc_bytes(&desc)[25], 1) << "major at byte 25";
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 31, nullptr, 0, 0), ZEL_INVALID_PARAMETER);
    const u8 version[] = {1, 2, 3, 4, 'z', 'k', 't', 0};
    EXPECT_EQ(ozukx_aq_send_driver_ver(hw(), version, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(peer().driver_version, (std::vector<u8>{1, 2, 3, 4, 'z', 'k', 't'}));
    Release();
    EXPECT_EQ(peer().shutdown_requests, 1u);
    EXPECT_EQ(peer().last_unloading, 1);
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
    EXPECT_EQ(Reg(OZUKX_RQ_LEN), 0u);
}

// A full open that fails on the way gives back everything it took: no
// handle, both admin ring lengths clear, no mapping left; the next open
// works. The refusals in the order of the open: the module's record, the
// admin queue's first DMA block, and the NVM words read at the end (the
// queue's own refusals are in ozukx_queue_test.cpp).
TEST_F(OzukxOpen, AFailedFullOpenGivesEverythingBack)
{
    const size_t before = Mappings();
    const struct {
        const char *name;
        u32 heap_size;           // a heap shortage of this size, or 0
        const char *fault_value; // a fault-command setting on the firmware peer, or null
        bool refuse_dma;
        STATUS_CODE status;
        const char *line;
    } cases[] = {
        {"module record", (u32)sizeof(OZUKX_PRIVATE), nullptr, false, ZEL_RESOURCE_ALLOCATION_FAILED,
         "Failed to allocate adapter interface\n"},
        {"first DMA block", 0, nullptr, true, 0xC86A2002u, "Device not supported by SharedCode.\n"},
        {"DEV starter version", 0, "firmware:0x0701:5:1:0", false, 0xC86A2002u, "Failed to read DEV starter version.\n"},
        {"boot configuration pointer", 0, "firmware:0x0701:5:1:3", false, 0xC86A2002u,
         "Failed to read BOOT_CONFIG_PTR.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zkt::sim::Faults &faults = Model(kSimulator).injected_faults();
        std::string error;
        if (c.fault_value) {
            ASSERT_TRUE(faults.Configure("fault-command", c.fault_value, &error)) << error;
        }
        if (c.refuse_dma)
            faults.RefuseAllocations(1);
        STATUS_CODE status = ZEL_SUCCESS;
        u32 refused = 0;
        const std::string log = zkt::test::CaptureDebug(0x40240, [&] {
            std::optional<zkt::sim::HeapShortage> shortage;
            if (c.heap_size)
                shortage.emplace(c.heap_size);
            status = OpenSim(0x20000000);
            refused = shortage ? shortage->refused() : 0;
        });
        EXPECT_EQ(status, c.status);
        if (c.heap_size) {
            EXPECT_GE(refused, 1u);
        }
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(handle_, nullptr);
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
        EXPECT_EQ(Reg(OZUKX_RQ_LEN), 0u);
        EXPECT_EQ(Mappings(), before);
        faults.Clear();
        ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
        Release();
    }
}

} // namespace
