// The first 10-gigabit function table of an opened function, for each of the
// family's four device IDs (the one MAC type 0x20001), an XPAK module of
// another maker and a function without an I/O BAR, on the memory path and
// on the I/O window: every slot of the table holds what the family's slot
// table below gives, or stays empty where no row names it. The rows are the
// family's own table, written out here slot by slot.
#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "kzv5x_test_support.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace zkt::test {
namespace kzv5x_table_ids {
namespace {

using namespace function_table_ids;

// What the rows look at: the opened function's identity and its path.
struct Id {
    u32 code;
    u16 device_id;
    bool window; // the I/O window (INIT_FLAGS 0x4, ZelSetIoMode 1)
};

std::vector<Row<Id>> SlotTable()
{
    std::vector<Row<Id>> t;
    auto always = [&t](u32 slot, Operation op) { t.push_back({slot, op, [](const Id &) { return true; }}); };
    auto register_path = [&t](u32 slot, Operation memory, Operation window) {
        t.push_back({slot, memory, [](const Id &f) { return !f.window; }});
        t.push_back({slot, window, [](const Id &f) { return f.window; }});
    };

    always(0, ZKT_OP(_ZelKzv5xInitializeAdapter));
    always(1, ZKT_OP(_ZelKzv5xReleaseAdapter));
    always(2, ZKT_OP(_ZelKzv5xStartAdapter));
    always(3, ZKT_OP(_ZelKzv5xStopAdapter));
    always(4, ZKT_OP(_ZelKzv5xResetAdapter));
    always(7, ZKT_OP(_ZelKzv5xSetIoMode));
    always(8, ZKT_OP(_ZelKzv5xToggleAdapterLed));
    always(20, ZKT_OP(_ZelKzv5xGetRegisterSetAddress));
    register_path(21, ZKT_OP(_ZelKzv5xReadMacRegister32), ZKT_OP(_ZelKzv5xReadMacRegisterIo32));
    register_path(24, ZKT_OP(_ZelKzv5xWriteMacRegister32), ZKT_OP(_ZelKzv5xWriteMacRegisterIo32));
    for (u32 slot : {22u, 23u, 25u, 26u}) // no 16-bit or 8-bit register access
        always(slot, kEmptySlot);
    always(27, ZKT_OP(_ZelKzv5xGetRegisterSetIoAddress));
    always(31, ZKT_OP(_ZelKzv5xGetPhyAddress));
    always(32, ZKT_OP(_ZelKzv5xGetPhyId));
    always(33, ZKT_OP(_ZelKzv5xReadPhyRegister16));
    always(34, ZKT_OP(_ZelGenericReadPhyRegister16Ex));
    always(35, ZKT_OP(_ZelKzv5xWritePhyRegister16));
    always(36, ZKT_OP(_ZelGenericWritePhyRegister16Ex));
    always(55, ZKT_OP(_ZelKzv5xAllocateTransmitResources));
    always(57, ZKT_OP(_ZelKzv5xAllocateReceiveResources));
    always(58, ZKT_OP(_ZelKzv5xFreeTransmitResources));
    always(59, ZKT_OP(_ZelKzv5xFreeReceiveResources));
    always(63, ZKT_OP(_ZelKzv5xSetTransmitUnit));
    always(64, ZKT_OP(_ZelKzv5xSetReceiveUnit));
    always(65, ZKT_OP(_ZelKzv5xSetInterrupts));
    always(66, ZKT_OP(_ZelKzv5xTransmitDataOnQueue));
    always(67, ZKT_OP(_ZelKzv5xTransmitDataOnQueueAndConfirm));
    always(69, ZKT_OP(_ZelKzv5xTransmitDescriptorOnQueue));
    always(70, ZKT_OP(_ZelKzv5xReceiveDataOnQueue));
    always(71, ZKT_OP(_ZelKzv5xReceiveDataAndDescriptorOnQueue));
    always(72, ZKT_OP(_ZelKzv5xGetTransmitResourceCountOnQueue));
    always(73, ZKT_OP(_ZelKzv5xGetReceiveResourceCountOnQueue));
    always(74, ZKT_OP(_ZelKzv5xTransmitDataAndDescriptorOnQueue));
    always(83, ZKT_OP(_ZelKzv5xResetLink));
    always(84, ZKT_OP(_ZelKzv5xGetLinkState));
    always(85, ZKT_OP(_ZelKzv5xGetLinkSettings));
    always(86, ZKT_OP(_ZelKzv5xGetFlowControlPauseTime));
    always(87, ZKT_OP(_ZelKzv5xSetFlowControlPauseTime));
    always(88, ZKT_OP(_ZelKzv5xGetLinkCapabilities));
    always(89, ZKT_OP(_ZelKzv5xHasLinkChanged));
    always(92, ZKT_OP(_ZelKzv5xReadAdapterMacAddress));
    always(93, ZKT_OP(_ZelKzv5xGetEepromSize));
    always(98, ZKT_OP(_ZelKzv5xReadEeprom16));
    always(100, ZKT_OP(_ZelKzv5xWriteEeprom16));
    always(102, ZKT_OP(_ZelKzv5xUpdateEepromChecksum));
    always(104, ZKT_OP(_ZelKzv5xCalculateEepromChecksum));
    always(107, ZKT_OP(_ZelKzv5xWriteEepromImage));
    always(110, ZKT_OP(_ZelGenericWriteEepromImageToBuffer));
    always(117, ZKT_OP(_ZelKzv5xGetFlashAddress));
    for (u32 slot : {118u, 119u, 120u}) // the flash size and chip identification
        always(slot, kEmptySlot);
    always(140, ZKT_OP(ZelMemReadFlash32));
    always(141, ZKT_OP(ZelMemReadFlash16));
    always(142, ZKT_OP(ZelMemReadFlash8));
    always(145, ZKT_OP(_ZelKzv5xEnableFlashWrites));
    always(146, ZKT_OP(_ZelKzv5xDisableFlashWrites));
    always(147, ZKT_OP(ZelMemWriteFlash32));
    always(148, ZKT_OP(ZelMemWriteFlash16));
    always(149, ZKT_OP(ZelMemWriteFlash8));
    always(150, ZKT_OP(ZelGenericEraseFlashImage));
    always(155, ZKT_OP(ZelGenericWriteFlashImage));
    always(162, kEmptySlot); // the flash write percentage
    always(166, ZKT_OP(_ZelVerifyFlash));
    always(179, ZKT_OP(_ZelSerialFlashWriteStatusRegister));
    always(183, ZKT_OP(_ZelKzv5xGetAdapterStatistics));
    always(184, ZKT_OP(_ZelKzv5xClearAdapterStatistics));
    always(185, ZKT_OP(_ZelKzv5xUpdateTxRxStatistics));
    always(186, ZKT_OP(_ZelKzv5xGetHwStatFailures));
    always(191, ZKT_OP(_ZelKzv5xGetMediaType));
    always(194, ZKT_OP(_ZelKzv5xGetRxControlStructure));
    always(196, ZKT_OP(_ZelKzv5xGetTxControlStructure));
    always(195, kEmptySlot);
    always(197, kEmptySlot);
    always(210, ZKT_OP(_ZelKzv5xGetTxResourceAllocationAmount));
    always(211, ZKT_OP(_ZelKzv5xGetRxResourceAllocationAmount));
    always(214, ZKT_OP(_ZelKzv5xLoadPackets));
    always(216, ZKT_OP(_ZelKzv5xTransmitPackets));
    always(223, ZKT_OP(_ZelKzv5xInitAdapterFunctions));
    always(224, ZKT_OP(_ZelKzv5xSetPhyDevice));
    always(229, ZKT_OP(_ZelKzv5xGetFifoSize));
    always(231, ZKT_OP(_ZelKzv5xReadFifo32));
    always(234, ZKT_OP(_ZelKzv5xGetFifoRange));
    always(257, ZKT_OP(_ZelKzv5xGetAdapterFamily));
    always(258, ZKT_OP(_ZelKzv5xSetStoreBadPacket));
    return t;
}

// The functions of the fixture's host opened here: each device ID, another
// maker's XPAK module and a function without an I/O BAR.
struct Function {
    const char *name;
    u8 device;
};
const Function kFunctions[] = {
    {"XPAK device ID", 0},
    {"W3926 device ID", 1},
    {"PLD40738 device ID", 2},
    {"device ID without known optics", 3},
    {"another maker's XPAK module", 4},
    {"no I/O BAR", 6},
};

class Kzv5xFunctionTableIds : public Kzv5xHostTest {
protected:
    // Runs check on every function, opened on the memory path, on the I/O
    // window and with the flash mapped, and releases it again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (const Function &f : kFunctions) {
            for (INIT_FLAGS flags : {0u, (u32)KZV5X_FLAG_IO_WINDOW, 0x40000000u}) {
                SCOPED_TRACE(std::string(f.name) + ", flags " + std::to_string(flags));
                ASSERT_EQ(Open(f.device, flags), ZEL_SUCCESS);
                const Id id{(u32)adapter().MacType, adapter().DeviceId, (flags & KZV5X_FLAG_IO_WINDOW) != 0};
                EXPECT_EQ(id.code, KZV5X_MAC_TYPE);
                EXPECT_EQ(id.device_id, kKzv5xFunctions[f.device].id);
                check(f, Resolve(table_, id));
                Release();
            }
        }
    }

    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(Kzv5xFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheFunctionsIdentity)
{
    ForEachOpened([&](const Function &f, const std::vector<Operation> &expected) {
        EXPECT_EQ(Differences(adapter(), table_, expected), "") << f.name;
    });
}

// ZelSetIoMode refills the table: register mode 1 selects the I/O window,
// 0 and 2 the memory path; the flash mode changes no slot.
TEST_F(Kzv5xFunctionTableIds, SetIoModeRefillsTheTableOfThePathItSelects)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    for (u32 mode : {1u, 0u, 1u, 2u}) {
        for (u32 flash_mode : {0u, 1u, 2u}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", flash mode " + std::to_string(flash_mode));
            ASSERT_EQ(ZelSetIoMode(handle_, mode, flash_mode), ZEL_SUCCESS);
            const Id id{(u32)adapter().MacType, adapter().DeviceId, mode == 1};
            EXPECT_EQ(Differences(adapter(), table_, Resolve(table_, id)), "");
        }
    }
}

// Each call of the shared table whose slot the function's table fills, made
// once with plain arguments, reaches an operation: none answers Not
// Implemented.
TEST_F(Kzv5xFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = FamilyCases();
    ForEachOpened([&](const Function &f, const std::vector<Operation> &expected) {
        EXPECT_EQ(NotImplementedAnswers(handle_, expected, cases, [](u32) { return false; }), "")
            << f.name << ": these answer Not Implemented";
    });
}

} // namespace
} // namespace kzv5x_table_ids
} // namespace zkt::test
