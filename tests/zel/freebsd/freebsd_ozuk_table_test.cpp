// The 100-gigabit function table on the driverless road that maps the
// registers itself: the FreeBSD layer started without its kernel driver
// maps BAR 0 through its memory device, and a function opened with the NVM
// flags takes the register-window tools queue (its revision value is not
// 0), the alternate-RAM slots of that queue and its own register slots;
// opened with no flags, no alternate RAM; the flash window is mapped
// through the memory device too. Opened in forced base-driver mode the
// registers go through the OS network driver, and the flash window, which
// lies in the register BAR, stays unmapped. Each slot holds what the family's table gives, and each filled slot's
// public call answers something other than Not Implemented.
#include <gtest/gtest.h>

#include <string>

#include "../module7/ozuk_table_rows.h"
#include "freebsd_test_support.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_device_data.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

using namespace ozuk_table_ids;

struct Function {
    const char *name;
    u16 device_id;
    const char *settings;
    u32 mode;    // the flash programming mode it opens in
    bool window; // the flash window is mapped with the flash flag, registers mapped
};
// Each bound to the OS network driver, without which the driverless FreeBSD
// layer opens nothing.
const Function kFunctions[] = {
    {"type 1", 0x15B0, "  driver ozuk\n  setting revision 1\n", 0, false},
    {"type 2", 0x1592, "  driver ozuk\n", 0, false},
    {"type 3", 0x1596, "  driver ozuk\n  setting revision 1\n", 0, false},
    {"blank flash", 0x1592, "  driver ozuk\n  setting blank-flash yes\n", 4, false},
    {"flash window", 0x1592, "  driver ozuk\n  setting flash-window on\n", 0, true},
};
// What the driverless tool opens with, its parts, and none; 0x4000 on a BAR
// that is not exclusive keeps the mapped registers; 0x2000 forces the
// registers through the network driver.
const INIT_FLAGS kFlagGroups[] = {0u,          0x20000000u, 0x40000000u, 0x60000000u,
                                  0x60004000u, 0x40002000u, 0x60002000u};

class FreeBsdOzukTable : public FreeBsdTest {
protected:
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        ZelExitOs();
        FreeBsdTest::TearDown();
    }

    // Opens the function with the flags on a host started anew, driverless;
    // its state as the rows see it to *id.
    void Open(const Function &f, INIT_FLAGS flags, Id *id)
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        handle_ = nullptr;
        ZelExitOs();
        char head[200];
        snprintf(head, sizeof(head),
                 "\nfunction 0004:00:00.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n  class 0x020000\n  revision 1\n"
                 "  bar 0 mem64 32M\n  model ozuk\n",
                 zel::ozuk::kVendorId, f.device_id, zel::ozuk::kVendorId);
        Reinstall(std::string(head) + f.settings);
        // The network driver's space: the 32 MiB of BAR 0's registers, then the NVM.
        sim().netdrivers.Nvm(sim().Function("0004:00:00.0")->address()).nvm_base = 32u << 20;
        ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
        ASSERT_TRUE(ZelIsDriverlessMode());
        DEVICE_LOCATION at = {};
        at.Segment = 4;
        ASSERT_EQ(ZelInitializeAdapter(at, nullptr, &handle_, flags), ZEL_SUCCESS);
        ADAPTER_STRUCTURE &a = *_ZelHandleToStructurePtr(handle_);
        const OZUK_PRIVATE &block = *zel::ozuk::PrivateOf(&a);
        *id = Id{a.InitFlags,
                 flags,
                 ZelGetFlashProgrammingMode(handle_),
                 a.Flash.FlashMappedAddress != nullptr,
                 block.RegisterWindowToolsQueue != 0,
                 block.ExtPhy.NodePartNumber,
                 ZelIsDriverlessMode() != 0,
                 a.MemoryBarExclusive != 0};
        // The road: driverless, the registers mapped here unless forced
        // through the network driver, and with the NVM flags the register
        // window.
        EXPECT_EQ(id->mode, f.mode);
        EXPECT_FALSE(id->exclusive_bar);
        EXPECT_EQ(block.RegisterBarMappedHere != 0, (flags & 0x2000u) == 0);
        EXPECT_EQ(a.BaseDriverRegisterAccess != 0, (flags & 0x2000u) != 0);
        EXPECT_EQ(id->register_window, (flags & 0x60000000u) != 0);
        if (flags & 0x40000000u) {
            EXPECT_EQ(id->flash_window, f.window && !(flags & 0x2000u));
        }
    }

    ADAPTER_HANDLE handle_ = nullptr;
    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(FreeBsdOzukTable, EverySlotHoldsItsRowAndEveryFilledSlotAnswers)
{
    const std::vector<public_calls::Case> cases = CasesWith({});
    for (const Function &f : kFunctions) {
        for (INIT_FLAGS flags : kFlagGroups) {
            SCOPED_TRACE(std::string(f.name) + ", flags " + std::to_string(flags));
            Id id{};
            Open(f, flags, &id);
            if (HasFatalFailure())
                return;
            ADAPTER_STRUCTURE &a = *_ZelHandleToStructurePtr(handle_);
            const std::vector<Operation> expected = AfterBothFills(table_, id);
            EXPECT_EQ(NameDifferences(a, expected, [&](u32 slot) { return _ZelOzukFilledName(&a, slot); }), "");
            EXPECT_EQ(SlotsLeftUncalled(expected, cases, kNotCalled), "") << "filled slots no call reaches";
            EXPECT_EQ(NotImplementedAnswers(handle_, expected, cases,
                                            [&](u32 slot) { return AnswersNotImplementedItself(slot, id); }),
                      "")
                << "these answer Not Implemented";
        }
    }
}

} // namespace
} // namespace zkt::test
