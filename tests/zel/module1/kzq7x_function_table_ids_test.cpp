// The 100-megabit function table of an opened function, for every device ID
// of the family's device table (stand-alone and hub-integrated, each hub
// generation) and every MAC-type group (stand-alone, hub-integrated, the
// three Sidrel parts), on the memory and on the port-I/O path: every slot of
// the table holds what the family's slot table below gives, or stays empty
// where no row names it. The rows are the family's own table, written out
// here slot by slot; a later row for the same slot overrides an earlier one.
#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "kzq7x_test_support.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace zkt::test {
namespace kzq7x_table_ids {
namespace {

using namespace function_table_ids;
using namespace zel::kzq7x;

// What the rows look at: the opened function's identity and its path.
struct Id {
    u32 code;
    u16 device_id;
    bool ports; // opened with INIT_FLAGS 0x4, the port-I/O register path
};

std::vector<Row<Id>> SlotTable()
{
    std::vector<Row<Id>> t;
    auto always = [&t](u32 slot, Operation op) { t.push_back({slot, op, [](const Id &) { return true; }}); };
    auto register_path = [&t](u32 slot, Operation memory, Operation port) {
        t.push_back({slot, memory, [](const Id &f) { return !f.ports; }});
        t.push_back({slot, port, [](const Id &f) { return f.ports; }});
    };

    always(0, ZKT_OP(_ZelKzq7xInitializeAdapter));
    always(1, ZKT_OP(_ZelKzq7xReleaseAdapter));
    always(2, ZKT_OP(_ZelKzq7xStartAdapter));
    always(3, ZKT_OP(_ZelKzq7xStopAdapter));
    always(4, ZKT_OP(_ZelKzq7xResetAdapter));
    always(7, ZKT_OP(_ZelKzq7xSetIoMode));
    always(8, ZKT_OP(_ZelKzq7xToggleAdapterLed));
    always(20, ZKT_OP(_ZelKzq7xGetRegisterSetAddress));
    register_path(21, ZKT_OP(_ZelKzq7xReadMacRegister32), ZKT_OP(_ZelKzq7xReadMacRegisterIo32));
    register_path(22, ZKT_OP(_ZelKzq7xReadMacRegister16), ZKT_OP(_ZelKzq7xReadMacRegisterIo16));
    register_path(23, ZKT_OP(_ZelKzq7xReadMacRegister8), ZKT_OP(_ZelKzq7xReadMacRegisterIo8));
    register_path(24, ZKT_OP(_ZelKzq7xWriteMacRegister32), ZKT_OP(_ZelKzq7xWriteMacRegisterIo32));
    register_path(25, ZKT_OP(_ZelKzq7xWriteMacRegister16), ZKT_OP(_ZelKzq7xWriteMacRegisterIo16));
    register_path(26, ZKT_OP(_ZelKzq7xWriteMacRegister8), ZKT_OP(_ZelKzq7xWriteMacRegisterIo8));
    always(27, ZKT_OP(_ZelKzq7xGetRegisterSetIoAddress));
    always(31, ZKT_OP(_ZelKzq7xGetPhyAddress));
    always(32, ZKT_OP(_ZelKzq7xGetPhyId));
    always(33, ZKT_OP(_ZelKzq7xReadPhyRegister16));
    always(35, ZKT_OP(_ZelKzq7xWritePhyRegister16));
    always(34, ZKT_OP(_ZelGenericReadPhyRegister16Ex));
    always(36, ZKT_OP(_ZelGenericWritePhyRegister16Ex));
    always(55, ZKT_OP(_ZelKzq7xAllocateTransmitResources));
    always(57, ZKT_OP(_ZelKzq7xAllocateReceiveResources));
    always(58, ZKT_OP(_ZelKzq7xFreeTransmitResources));
    always(59, ZKT_OP(_ZelKzq7xFreeReceiveResources));
    always(63, ZKT_OP(_ZelKzq7xSetTransmitUnit));
    always(64, ZKT_OP(_ZelKzq7xSetReceiveUnit));
    always(65, ZKT_OP(_ZelKzq7xSetInterrupts));
    always(66, ZKT_OP(_ZelKzq7xTransmitDataOnQueue));
    always(67, ZKT_OP(_ZelKzq7xTransmitDataOnQueueAndConfirm));
    always(70, ZKT_OP(_ZelKzq7xReceiveDataOnQueue));
    always(72, ZKT_OP(_ZelKzq7xGetTransmitResourceCountOnQueue));
    always(73, ZKT_OP(_ZelKzq7xGetReceiveResourceCountOnQueue));
    always(83, ZKT_OP(_ZelKzq7xResetLink));
    always(84, ZKT_OP(_ZelKzq7xGetLinkState));
    always(85, ZKT_OP(_ZelKzq7xGetLinkSettings));
    always(88, ZKT_OP(_ZelKzq7xGetLinkCapabilities));
    always(89, ZKT_OP(_ZelKzq7xHasLinkChanged));
    always(86, ZKT_OP(_ZelKzq7xGetFlowControlPauseTime));
    always(87, ZKT_OP(_ZelKzq7xSetFlowControlPauseTime));
    always(92, ZKT_OP(_ZelKzq7xReadAdapterMacAddress));
    always(93, ZKT_OP(_ZelKzq7xGetEepromSize));
    always(98, ZKT_OP(_ZelKzq7xReadEeprom16));
    always(100, ZKT_OP(_ZelKzq7xWriteEeprom16));
    always(102, ZKT_OP(_ZelKzq7xUpdateEepromChecksum));
    always(104, ZKT_OP(_ZelKzq7xCalculateEepromChecksum));
    always(105, ZKT_OP(_ZelKzq7xEvaluateManageabilityCrcs));
    always(106, ZKT_OP(_ZelKzq7xGetAsfEepromSupport));
    always(107, ZKT_OP(_ZelKzq7xWriteEepromImage));
    always(110, ZKT_OP(_ZelGenericWriteEepromImageToBuffer));
    always(140, ZKT_OP(ZelMemReadFlash32));
    always(141, ZKT_OP(ZelMemReadFlash16));
    always(142, ZKT_OP(ZelMemReadFlash8));
    always(145, ZKT_OP(_ZelKzq7xEnableFlashWrite));
    always(146, ZKT_OP(_ZelKzq7xDisableFlashWrite));
    always(147, ZKT_OP(ZelMemWriteFlash32));
    always(148, ZKT_OP(ZelMemWriteFlash16));
    always(149, ZKT_OP(ZelMemWriteFlash8));
    always(150, ZKT_OP(ZelGenericEraseFlashImage));
    always(155, ZKT_OP(ZelGenericWriteFlashImage));
    always(166, ZKT_OP(_ZelVerifyFlash));
    always(179, ZKT_OP(_ZelSerialFlashWriteStatusRegister));
    always(183, ZKT_OP(_ZelKzq7xGetAdapterStatistics));
    always(184, ZKT_OP(_ZelKzq7xClearAdapterStatistics));
    always(185, ZKT_OP(_ZelKzq7xUpdateTxRxStatistics));
    always(186, ZKT_OP(_ZelKzq7xGetHwStatFailures));
    always(191, ZKT_OP(_ZelKzq7xGetMediaType));
    always(194, ZKT_OP(_ZelKzq7xGetRxControlStructure));
    always(196, ZKT_OP(_ZelKzq7xGetTxControlStructure));
    always(195, kEmptySlot); // the queue forms fall back to slots 194 and 196
    always(197, kEmptySlot);
    always(210, ZKT_OP(_ZelKzq7xGetTxResourceAllocationAmount));
    always(211, ZKT_OP(_ZelKzq7xGetRxResourceAllocationAmount));
    always(214, ZKT_OP(_ZelKzq7xLoadPackets));
    always(216, ZKT_OP(_ZelKzq7xTransmitPackets));
    always(223, ZKT_OP(_ZelKzq7xInitAdapterFunctions));
    always(226, ZKT_OP(_ZelKzq7xGetConfigurationByteMap));
    always(227, ZKT_OP(_ZelKzq7xSetConfigurationByteMap));
    always(257, ZKT_OP(_ZelKzq7xGetAdapterFamily));
    always(288, ZKT_OP(_ZelKzq7xGetEepromVersion));
    always(322, kEmptySlot); // the firmware version is not implemented
    return t;
}

// One function of the test host, eight to a device: every device ID of the device table, and
// the Sidrel, integrated-PHY, fiber and mini-PCI combo boards.
struct Function {
    std::string name;
    u16 device_id;
    u16 subsystem;
    u8 revision;
    std::string settings;
    u32 code; // the MAC-type code the function's identity gives
};

std::vector<Function> Functions()
{
    std::vector<Function> all;
    for (const KZQ7X_DEVICE_ROW &row : Global_TavkYkhLookupTable) {
        const bool hub = row.HubGeneration != 0;
        char name[64];
        snprintf(name, sizeof(name), "0x%04X, hub generation %u", row.DeviceId, row.HubGeneration);
        all.push_back({name, row.DeviceId, 0x0001, 0x08, "", hub ? 0x10011u : 0x10008u});
    }
    all.push_back({"Sidrel, first identifier", 0x7A21, 0x0001, 0x08, "  setting phy sidrel1\n", 0x1000E});
    all.push_back({"Sidrel, second identifier", 0x7A21, 0x0001, 0x08, "  setting phy sidrel2\n", 0x1000F});
    all.push_back({"Sidrel, third identifier", 0x7A21, 0x0001, 0x08, "  setting phy sidrel3\n", 0x10010});
    // The integrated PHY without the Sidrel mark in PHY register 27 keeps the
    // stand-alone code.
    all.push_back({"integrated PHY", 0x7A21, 0x0001, 0x08, "  setting phy integrated\n", 0x10008});
    all.push_back({"stand-alone, revision 3", 0x7A21, 0x0001, 0x03, "", 0x10003});
    all.push_back({"fiber board", kBaseDeviceId, kFiberSubsystemId, 0x08, "", 0x10008});
    all.push_back({"mini-PCI combo", 0x7A22, kMiniPciComboRuns[0].first, 0x08, "", 0x10008});
    return all;
}

std::string Topology(const std::vector<Function> &functions)
{
    std::string text;
    for (size_t i = 0; i < functions.size(); i++) {
        const Function &f = functions[i];
        const Kzq7xFunction line{(u8)(i / 8), kKzq7xVendor, f.device_id, f.subsystem, f.revision, f.settings.c_str()};
        text += Kzq7xFunctionText(line, "", (u8)(i % 8));
    }
    return text;
}

class Kzq7xFunctionTableIds : public Kzq7xHostTest {
protected:
    void SetUp() override { StartHostFromText(Topology(functions_)); }

    // Runs check on every function of the host, opened on the memory path,
    // on the port path and with the flash mapped, and releases it again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (size_t i = 0; i < functions_.size(); i++) {
            const Function &f = functions_[i];
            for (INIT_FLAGS flags : {0u, (u32)KZQ7X_FLAG_IO_PORTS, 0x40000000u}) {
                SCOPED_TRACE(f.name + ", flags " + std::to_string(flags));
                ASSERT_EQ(Open((u8)(i / 8), flags, (u8)(i % 8)), ZEL_SUCCESS);
                const Id id{(u32)adapter().MacType, adapter().DeviceId, (flags & KZQ7X_FLAG_IO_PORTS) != 0};
                EXPECT_EQ(id.code, f.code);
                EXPECT_EQ(id.device_id, f.device_id);
                check(f, Resolve(table_, id));
                Release();
            }
        }
    }

    const std::vector<Function> functions_ = Functions();
    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(Kzq7xFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheFunctionsIdentity)
{
    ForEachOpened([&](const Function &f, const std::vector<Operation> &expected) {
        EXPECT_EQ(Differences(adapter(), table_, expected), "") << f.name;
    });
}

// Refilling the table through ZelSetIoMode gives the table of the path it
// selects, as an open on that path does.
TEST_F(Kzq7xFunctionTableIds, SetIoModeRefillsTheTableOfThePathItSelects)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    for (u32 mode : {1u, 0u, 1u, 2u}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_EQ(ZelSetIoMode(handle_, mode, 0), ZEL_SUCCESS);
        const Id id{(u32)adapter().MacType, adapter().DeviceId, mode == 1};
        EXPECT_EQ(Differences(adapter(), table_, Resolve(table_, id)), "");
    }
}

// Each call of the shared table whose slot the function's table fills, made
// once with plain arguments, reaches an operation: none answers Not
// Implemented except the EEPROM version, whose operation answers so itself.
TEST_F(Kzq7xFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = FamilyCases();
    const auto answers_itself = [](u32 slot) { return slot == ZEL_SLOT_GetEepromVersion; };
    ForEachOpened([&](const Function &f, const std::vector<Operation> &expected) {
        EXPECT_EQ(NotImplementedAnswers(handle_, expected, cases, answers_itself), "")
            << f.name << ": these answer Not Implemented";
    });
}

} // namespace
} // namespace kzq7x_table_ids
} // namespace zkt::test
