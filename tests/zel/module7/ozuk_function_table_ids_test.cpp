// The 100-gigabit function table on opened functions of each MAC-type group
// (shared-code types 1 and 3: 0x70001; type 2: 0x70002) and of the states
// the rows look at (blank flash, the programming-mode-1 flag, the flash
// window, a Quillon or an LDRV PHY, global blank flash), each opened with the
// flag groups of the table (none, queues, EEPROM, flash, both, transmit and
// receive, all), and on the roads of the OS network driver (forced
// base-driver registers, and in driverless mode the memory BAR the kernel
// holds): every slot holds what the family's table gives, or stays empty.
// The open fills the table twice, first before the flash state is read
// (mode 0, no window, no PHY known) and again at the end; a slot the first
// fill wrote keeps it when the second does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ozuk_table_rows.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ext_phy.h"

namespace zkt::test {
namespace ozuk_table_ids {
namespace {

struct Function {
    const char *name;
    u16 device_id;
    u64 mac_type;
    const char *settings;
    u32 mode;      // the flash programming mode it opens in
    u8 phy_part;   // the PHY part the open finds with the queues up
    bool window;   // the flash window is mapped with the flash flag
};
const Function kFunctions[] = {
    {"type 1", 0x15B0, 0x70001, "", 0, 0, false},
    {"type 2", 0x1592, 0x70002, "", 0, 0, false},
    {"type 3", 0x1596, 0x70001, "", 0, 0, false},
    {"blank flash", 0x1592, 0x70002, "  setting blank-flash yes\n", 4, 0, false},
    {"programming mode 1", 0x1592, 0x70002, "  setting debug-nvm yes\n", 1, 0, false},
    {"flash window", 0x1592, 0x70002, "  setting flash-window on\n", 0, 0, true},
    {"Quillon PHY", 0x1592, 0x70002, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x18:0x31\n", 0, 0x31, false},
    {"LDRV PHY", 0x1592, 0x70002, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x19:0x32\n", 0, 0x32, false},
    {"global blank flash", 0x1592, 0x70002, "  setting blank-flash yes\n  setting recovery 0:4\n  setting rda chip-times:fast\n", 5, 0, false},
};
const INIT_FLAGS kFlagGroups[] = {0u,          0x10000000u, 0x20000000u, 0x40000000u,
                                  0x60000000u, 0x80000000u, 0xF0000000u};

// Functions bound to the OS network driver, whose registers it reaches for
// the access layer. Driverless, the tools queue must be the register window,
// as the ring needs DMA memory: the revision value is not 0 (register
// 0x9E9AC on type 1 and 3, the PCI revision on type 2). The flash is not
// mapped, driverless.
const char kBound[] = "  driver ozuk\n";
const Function kBoundFunctions[] = {
    {"type 1, network driver", 0x15B0, 0x70001, "  driver ozuk\n  setting revision 1\n", 0, 0, false},
    {"type 2, network driver", 0x1592, 0x70002, kBound, 0, 0, false},
    {"type 3, network driver", 0x1596, 0x70001, "  driver ozuk\n  setting revision 1\n", 0, 0, false},
    {"blank flash, network driver", 0x1592, 0x70002, "  driver ozuk\n  setting blank-flash yes\n", 4, 0, false},
};
// Forced base-driver mode, which also makes the library driverless; the
// NVM flags, on which the tools queue needs no DMA memory.
const INIT_FLAGS kForcedGroups[] = {0x20002000u, 0x40002000u, 0x60002000u};
// 0x4000 with the memory BAR held by the kernel, as the driverless library
// finds it when its memory device cannot map the BAR; with the kernel
// driver's library the same flag keeps the mapped registers.
const INIT_FLAGS kExclusiveGroups[] = {0x20004000u, 0x40004000u, 0x60004000u};

// A host of functions and the flag groups each is opened with.
struct Road {
    const char *name;
    std::vector<Function> functions;
    std::vector<INIT_FLAGS> flags;
    bool driverless; // the OS layer starts driverless, without trying the kernel driver
};
const Road kRoads[] = {
    {"kernel driver", {std::begin(kFunctions), std::end(kFunctions)}, {std::begin(kFlagGroups), std::end(kFlagGroups)},
     false},
    {"forced base driver", {std::begin(kBoundFunctions), std::end(kBoundFunctions)},
     {std::begin(kForcedGroups), std::end(kForcedGroups)}, false},
    {"driverless, exclusive BAR", {std::begin(kBoundFunctions), std::end(kBoundFunctions)},
     {std::begin(kExclusiveGroups), std::end(kExclusiveGroups)}, true},
    {"kernel driver, 0x4000", {std::begin(kBoundFunctions), std::end(kBoundFunctions)},
     {std::begin(kExclusiveGroups), std::end(kExclusiveGroups)}, false},
};

std::string Topology(const std::vector<Function> &functions)
{
    std::string text;
    for (u32 i = 0; i < functions.size(); i++) {
        char head[160];
        snprintf(head, sizeof(head), "\nfunction 0004:00:%02x.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n", i,
                 zel::ozuk::kVendorId, functions[i].device_id, zel::ozuk::kVendorId);
        text += std::string(head) + "  class 0x020000\n  revision 0x01\n  bar 0 mem64 32M\n  model ozuk\n" +
                functions[i].settings;
    }
    return text;
}

class OzukFunctionTableIds : public OzukHostTest {
protected:
    void SetUp() override {}

    void StartRoad(const Road &road)
    {
        if (sim_)
            StopHost();
        os_options_ = {road.driverless ? (u8)1 : (u8)0, 0, 0};
        StartHostFromText(Topology(road.functions));
        // The network driver's space: the 32 MiB of BAR 0's registers,
        // then the NVM.
        for (u32 i = 0; i < road.functions.size(); i++)
            sim_->netdrivers.Nvm(sim_->Function(Address(i))->address()).nvm_base = 32u << 20;
    }
    static std::string Address(u32 device)
    {
        char address[32];
        snprintf(address, sizeof(address), "0004:00:%02x.0", device);
        return address;
    }

    // Runs check on every function of every road opened with each of the
    // road's flag groups, and releases it again; with `fresh_host` each
    // open is on a host started anew, so that what the calls of one open
    // wrote is not the next one's.
    template <typename Check> void ForEachOpened(Check check, bool fresh_host = false)
    {
        for (const Road &road : kRoads) {
            StartRoad(road);
            for (u8 i = 0; i < road.functions.size(); i++) {
                const Function &f = road.functions[i];
                for (INIT_FLAGS flags : road.flags) {
                    SCOPED_TRACE(std::string(road.name) + ", " + f.name + ", flags " + std::to_string(flags));
                    if (fresh_host)
                        StartRoad(road);
                    ASSERT_EQ(Open(i, flags), ZEL_SUCCESS);
                    EXPECT_EQ(adapter().MacType, f.mac_type);
                    const Id id{adapter().InitFlags,
                                flags,
                                ZelGetFlashProgrammingMode(handle_),
                                adapter().Flash.FlashMappedAddress != nullptr,
                                block().RegisterWindowToolsQueue != 0,
                                block().ExtPhy.NodePartNumber,
                                ZelIsDriverlessMode() != 0,
                                adapter().MemoryBarExclusive != 0};
                    EXPECT_EQ(id.mode, f.mode);
                    if (flags & 0xF0000000u) {
                        EXPECT_EQ(id.phy_part, f.phy_part);
                    }
                    if (flags & 0x40000000u) {
                        EXPECT_EQ(id.flash_window, f.window);
                    }
                    // The roads each function was put on to reach.
                    const bool bound = strncmp(f.settings, kBound, strlen(kBound)) == 0;
                    EXPECT_EQ(id.driverless, road.driverless || (flags & 0x2000u) != 0);
                    if (bound && id.driverless) {
                        EXPECT_TRUE(kBaseDriver(id));
                        EXPECT_TRUE(id.register_window);
                    }
                    check(id, AfterBothFills(table_, id));
                    Release();
                }
            }
        }
    }

    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(OzukFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheFunctionsState)
{
    ForEachOpened([&](const Id &id, const std::vector<Operation> &expected) {
        EXPECT_EQ(NameDifferences(adapter(), expected,
                                  [&](u32 slot) { return _ZelOzukFilledName(&adapter(), slot); }),
                  "")
            << "mode " << id.mode << (id.flash_window ? ", flash window" : "") << ", PHY part " << (int)id.phy_part;
    });
}

TEST_F(OzukFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = CasesWith({});
    ForEachOpened(
        [&](const Id &id, const std::vector<Operation> &expected) {
            EXPECT_EQ(SlotsLeftUncalled(expected, cases, kNotCalled), "") << "filled slots no call reaches";
            EXPECT_EQ(NotImplementedAnswers(handle_, expected, cases,
                                            [&](u32 slot) { return AnswersNotImplementedItself(slot, id); }),
                      "")
                << "these answer Not Implemented";
        },
        true);
}

// The MSI-X table slots hold the access layer's generic operations, but the
// family's table fills no size slot (30): the public calls answer Not
// Implemented before they reach slots 28 and 29. Called through the table,
// the operations answer that no MSI-X table is mapped.
TEST_F(OzukFunctionTableIds, MsixSlotsAnswerThatNoTableIsMappedBehindAnEmptySizeSlot)
{
    StartRoad(kRoads[0]);
    ASSERT_EQ(Open(1, 0x60000000u), ZEL_SUCCESS);
    EXPECT_EQ(adapter().Functions.Slot[ZEL_SLOT_GetMsixMemorySize], nullptr);
    EXPECT_EQ(ZelGetMsixMemorySize(handle_), 0u);
    u32 value = 0;
    EXPECT_EQ(ZelReadMsixMemory32(handle_, 0, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelWriteMsixMemory32(handle_, 0, 0), ZEL_NOT_IMPLEMENTED);
    const auto read = zel::core::GetSlot<ZEL_SLOT_ReadMsixMemory32>(&adapter().Functions);
    const auto write = zel::core::GetSlot<ZEL_SLOT_WriteMsixMemory32>(&adapter().Functions);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(read(handle_, 0, &value), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(write(handle_, 0, 0), ZEL_FEATURE_NOT_ENABLED);
}

} // namespace
} // namespace ozuk_table_ids
} // namespace zkt::test
