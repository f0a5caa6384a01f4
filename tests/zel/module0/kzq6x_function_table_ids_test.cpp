// The gigabit function table of an opened function, for every device ID of
// the family's device table (each of its MAC type codes, the virtual
// functions among them), opened without and with the flash: every slot holds
// what the filler's steps give for the function's identity and the state the
// open left, with the JQ40 and JQ63 flash operations the flash open installs
// over them, or stays empty where no row names it. The steps are the
// family's own table (kzq6x_filler_steps.h); the flash rows are written out
// here.
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "kzq6x_filler_steps.h"
#include "kzq6x_test_support.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel_flash_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace kzq6x_table_ids {
namespace {

using kzq6x_steps::Fill;
using kzq6x_steps::When;
using function_table_ids::Operation;

constexpr INIT_FLAGS kFlashFlag = 0x40000000u;

// The flash operations the open with the flash installs for codes 68 (JQ40)
// and 70 (JQ63), after the filler has run again: by the flash programming
// mode and, for the parts with a blank NVM, by device ID.
std::vector<kzq6x_steps::Row> FlashOpenRows()
{
    std::vector<kzq6x_steps::Row> t;
    auto code = [](u32 c) -> When { return [c](const Fill &f) { return f.code == c && (f.flags & kFlashFlag); }; };
    const When jq40 = code(68), jq63 = code(70);
    const When both = kzq6x_steps::Any(jq40, jq63);
    auto add = [&t](When when, const char *slot, const char *operation) { t.push_back({when, slot, operation}); };
    add(both, "ReadFlash32", "ZelFlswReadFlash32");
    add(both, "ReadFlash16", "ZelFlswReadFlash16");
    add(both, "ReadFlash8", "ZelFlswReadFlash8");
    add(both, "ReadFlashImage", "_ZelFlswReadFlashImage");
    add(both, "FlashWriteEnable", "_ZelFlswFlashWriteEnable");
    add(both, "FlashWriteDisable", "_ZelFlswFlashWriteDisable");
    add(both, "WriteFlash32", "ZelFlswWriteFlash32");
    add(both, "WriteFlash16", "ZelFlswWriteFlash16");
    add(both, "WriteFlash8", "ZelFlswWriteFlash8");
    add(both, "EraseFlashImage", "_ZelJQ40EraseFlashImage");
    add(both, "EraseFlashRegion", "ZelFlswEraseFlashRegion");
    add(both, "WriteFlashImage", "_ZelJQ40WriteFlashImage");
    add(both, "WriteFlashRegion", "_ZelFlswWriteFlashRegion");
    add(jq40, "WriteSharedFlashImageEx", "_ZelJQ40WriteSharedFlashImageEx");
    add(jq63, "WriteSharedFlashImageEx", "_ZelJQ63WriteSharedFlashImageEx");
    add(jq40, "VerifyFlash", "_ZelVerifyFlash");
    add(jq63, "VerifyFlash", "_ZelVerifyFlashJQ63");
    for (const char *slot : {"IsFlashModuleSupported", "GetFlashModuleSize", "GetFlashModuleSizeFromBuffer",
                             "GetFlashModuleOffset", "ReadFlashModule", "UpdateFlashModule"}) {
        add(jq40, slot, kzq6x_steps::Keep(std::string("_ZelJQ40") + slot));
        add(jq63, slot, kzq6x_steps::Keep(std::string("_ZelJQ63") + slot));
    }
    add(jq40, "IsFlashModuleSigned", "_ZelJQ40IsFlashModuleSigned");
    add(both, "GetFlashModulePointerOffset", "_ZelJQ40GetFlashModulePointer");
    add(jq63, "GetFlashModulePointer", "_ZelJQ63GetFlashModulePointer");
    add(both, "AcquireFlashOwnership", "_ZelJQ40AcquireFlashOwnership");
    add(both, "ReleaseFlashOwnership", "_ZelJQ40ReleaseFlashOwnership");
    add(jq40, "VerifyNvm", "_ZelVerifyNvmJQ40");
    add(jq63, "VerifyNvm", "_ZelVerifyNvmJQ63");
    add(both, "VerifyNvmModule", "_ZelGenericVerifyNvmModule");
    // No flash attached (mode 2): the flash access and module slots go.
    const When mode2 = kzq6x_steps::All(both, [](const Fill &f) { return f.programming_mode == 2; });
    for (const char *slot : {"ReadFlash32", "ReadFlash16", "ReadFlash8", "FlashWriteEnable", "FlashWriteDisable",
                             "WriteFlash32", "WriteFlash16", "WriteFlash8", "EraseFlashImage", "EraseFlashRegion",
                             "WriteFlashImage", "WriteFlashRegion", "WriteSharedFlashImageEx",
                             "IsFlashModuleSupported", "GetFlashModuleSize", "ReadFlashModule", "UpdateFlashModule",
                             "VerifyFlash", "VerifyNvm", "VerifyNvmModule"})
        add(mode2, slot, kzq6x_steps::kEmpty);
    // The parts with a blank NVM, and then, for the others, mode 0.
    const When blank = kzq6x_steps::All(both, [](const Fill &f) { return f.device_id == 0x1531 || f.device_id == 0x15FD; });
    for (const char *slot : {"IsFlashModuleSupported", "GetFlashModuleSize", "ReadFlashModule", "UpdateFlashModule",
                             "VerifyFlash", "VerifyNvm", "VerifyNvmModule"})
        add(blank, slot, kzq6x_steps::kEmpty);
    add(blank, "WriteSharedFlashImageEx", "_ZelJQ40WriteFlashImageEx");
    const When mode0 = kzq6x_steps::All(kzq6x_steps::All(both, kzq6x_steps::Not(blank)),
                                        [](const Fill &f) { return f.programming_mode == 0; });
    add(mode0, "EraseFlashImage", kzq6x_steps::kEmpty);
    add(mode0, "WriteFlashImage", kzq6x_steps::kEmpty);
    add(kzq6x_steps::All(mode0, jq40), "WriteFlashRegion", "_ZelJQ40WriteFlashRegionWithProtectionCheck");
    add(kzq6x_steps::All(mode0, jq63), "WriteFlashRegion", "_ZelJQ63WriteFlashRegionWithProtectionCheck");
    add(kzq6x_steps::All(mode0, jq40), "VerifyFlash", "_ZelVerifyFlashJQ40");
    add(kzq6x_steps::All(mode0, jq63), "VerifyFlash", "_ZelVerifyFlashJQ63");
    return t;
}

class Kzq6xFunctionTableIds : public GbeAdapterTest {
protected:
    // A port of the built-in host that the test gives each device ID.
    struct Port {
        const char *name;
        const char *address;
        DEVICE_LOCATION location;
        bool (*carries)(u32 code);
    };

    // Runs check on the built-in port carrying every device ID of the table,
    // and on the JQ40 port with its own NVM flash (the flash programming mode
    // of a part with flash) carrying each JQ40 and JQ63 ID, opened without
    // and with the flash, and releases the port again.
    template <typename Check> void ForEachOpened(Check check)
    {
        const Port ports[] = {
            {"built-in port", "01:00.2", Location(1, 0, 2), [](u32) { return true; }},
            {"JQ40 port with its NVM flash", "02:00.1", Location(2, 0, 1),
             [](u32 code) { return code == 68 || code == 70; }},
        };
        for (const Port &port : ports) {
            for (const zel::gbe::DeviceIdRow &row : zel::gbe::kDeviceIds) {
                if (!port.carries(zel::gbe::MacTypeCodeOf(row.device_id)))
                    continue;
                for (INIT_FLAGS flags : {0u, kFlashFlag}) {
                    char name[160];
                    snprintf(name, sizeof(name), "%s, 0x%04X (%s), flags 0x%08X", port.name, row.device_id,
                             row.codename, flags);
                    SCOPED_TRACE(name);
                    sim().Function(port.address)->config().Set(0x02, 2, row.device_id);
                    const STATUS_CODE opened = ZelInitializeAdapter(port.location, nullptr, &handle_, flags);
                    if (opened != ZEL_SUCCESS) {
                        not_opened_ += std::string("\n  ") + name + ": " + std::to_string(opened);
                        handle_ = nullptr;
                        continue;
                    }
                    ADAPTER_STRUCTURE &a = adapter();
                    EXPECT_EQ(zel::module0::CodeOf(&a), zel::gbe::MacTypeCodeOf(row.device_id));
                    const Fill fill = FillOf(row);
                    modes_.insert(fill.programming_mode);
                    // The slot's operation by name, "" where no row names one.
                    const std::map<u32, std::string> names = kzq6x_steps::Expected(table_, fill);
                    std::vector<Operation> expected(ZEL_FUNCTION_TABLE_SIZE);
                    for (const auto &[slot, operation] : names)
                        expected[slot].name = operation.c_str();
                    check(std::string(name), fill, expected);
                    Release();
                }
            }
        }
    }

    // What the filler looked at when it last ran in the open.
    Fill FillOf(const zel::gbe::DeviceIdRow &row)
    {
        ADAPTER_STRUCTURE &a = adapter();
        Fill fill = {};
        fill.code = zel::module0::CodeOf(&a);
        fill.flags = a.InitFlags;
        fill.virtual_function = row.mac_type >= 37; // the virtual functions of ZV16 and JQ80
        fill.flash_mapped = a.Flash.FlashMappedAddress != nullptr;
        // Without the flash the filler ran before the bus was read.
        fill.pcix = (a.InitFlags & kFlashFlag) && hw().bus.type == tavo_bus_type_pcix;
        fill.exclusive = a.MemoryBarExclusive != 0;
        fill.driverless_unmapped = ZelIsDriverlessMode() && !ZelCanMapMemoryToUserSpace();
        fill.connected = a.OsMode == ZEL_OS_MODE_DRIVERLESS;
        fill.programming_mode = ZelGetFlashProgrammingMode(handle_);
        fill.no_flash = fill.programming_mode == 2;
        fill.device_id = a.DeviceId;
        return fill;
    }

    std::vector<kzq6x_steps::Row> Table()
    {
        std::vector<kzq6x_steps::Row> t = kzq6x_steps::Steps();
        const std::vector<kzq6x_steps::Row> flash = FlashOpenRows();
        t.insert(t.end(), flash.begin(), flash.end());
        return t;
    }

    const std::vector<kzq6x_steps::Row> table_ = Table();
    std::string not_opened_;
    std::set<u32> modes_; // the flash programming modes the opened functions answered
};

TEST_F(Kzq6xFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheFunctionsIdentity)
{
    ForEachOpened([&](const std::string &name, const Fill &, const std::vector<Operation> &expected) {
        const ADAPTER_STRUCTURE &a = adapter();
        const KZQ6X_PRIVATE *block = zel::module0::PrivateOf(&a);
        const auto filled_name = [&](u32 slot) { return block->FilledNames[slot]; };
        EXPECT_EQ(function_table_ids::NameDifferences(a, expected, filled_name), "") << name;
    });
    EXPECT_EQ(not_opened_, "") << "these device IDs did not open";
    // The JQ40 and JQ63 flash rows met a part without flash and one with.
    EXPECT_TRUE(modes_.count(2)) << "no function without flash";
    EXPECT_TRUE(modes_.count(0) || modes_.count(1)) << "no function with flash";
}

// Forcing the flash through the registers refills the table only when the
// flash is then identified. The JQ40 port's flash answers no identification
// here (0xC86A200D); the failed call must leave the flash access the open
// installed, not the plain table without it, whose flash calls answer Not
// Implemented.
TEST_F(Kzq6xFunctionTableIds, AFailedForcedFlashAccessLeavesTheTableAsItWas)
{
    ASSERT_EQ(ZelInitializeAdapter(Location(2, 0, 1), nullptr, &handle_, kFlashFlag), ZEL_SUCCESS);
    const ADAPTER_FUNCTION_TABLE before = adapter().Functions;
    const INIT_FLAGS flags = adapter().InitFlags;
    ASSERT_NE(before.Slot[ZEL_SLOT_ReadFlash8], nullptr);
    EXPECT_EQ(_ZelForceAccessToFlashByRegisters(handle_, 1), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(memcmp(&adapter().Functions, &before, sizeof(before)), 0);
    EXPECT_STREQ(zel::module0::PrivateOf(&adapter())->FilledNames[ZEL_SLOT_ReadFlash8], "ZelFlswReadFlash8");
    EXPECT_EQ(adapter().InitFlags, flags);
    u8 byte = 0;
    EXPECT_NE(ZelReadFlash8(handle_, 0, &byte), ZEL_NOT_IMPLEMENTED);
}

// Operations that answer Not Implemented themselves in a case the opened
// function is in.
struct OwnAnswer {
    u32 slot;
    bool (*when)(ADAPTER_HANDLE handle, const Fill &fill);
    const char *why;
};
const OwnAnswer kOwnNotImplemented[] = {
    {ZEL_SLOT_InitializeOffloadCapabilities, [](ADAPTER_HANDLE, const Fill &f) { return f.code < 20; },
     "codes below 20 have no offload capabilities"},
    {ZEL_SLOT_EnableEth2FilterRx,
     [](ADAPTER_HANDLE h, const Fill &f) {
         return f.code != 62 || ZelGetFilterCount(h, ZEL_FILTER_KIND_ETHERTYPE) == 0 || ZelGetRxQueueCount(h) == 0;
     },
     "the EtherType filter is code 62's, with filters and receive queues"},
    {ZEL_SLOT_SetLineLoopback,
     [](ADAPTER_HANDLE h, const Fill &f) {
         const tavo_hw &hw = *zel::module0::HwOf(_ZelHandleToStructurePtr(h));
         const bool quillon = hw.phy.type == tavo_phy_ggzq83 || hw.phy.type == tavo_phy_yqd ||
                              (f.code == 30 && hw.phy.type == tavo_phy_m88);
         return ZelGetMediaType(h) != ZEL_MEDIA_COPPER || !quillon;
     },
     "line loopback is a copper Quillon PHY's (ZQ83, yqd, or M88 on code 30)"},
};

// Each public call whose slot the function's table fills, made once with
// plain arguments, reaches an operation: none answers Not Implemented unless
// its operation answers so itself for that function.
TEST_F(Kzq6xFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = function_table_ids::FamilyCases();
    ForEachOpened([&](const std::string &name, const Fill &fill, const std::vector<Operation> &expected) {
        const auto answers_itself = [&](u32 slot) {
            for (const OwnAnswer &own : kOwnNotImplemented) {
                if (own.slot == slot && own.when(handle_, fill))
                    return true;
            }
            return false;
        };
        EXPECT_EQ(function_table_ids::NotImplementedAnswers(handle_, expected, cases, answers_itself), "")
            << name << ": these answer Not Implemented";
    });
}

} // namespace
} // namespace kzq6x_table_ids
} // namespace zkt::test
