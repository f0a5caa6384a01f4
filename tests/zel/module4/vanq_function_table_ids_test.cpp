// The iWARP cluster function table of an opened port, for both of the
// family's device IDs (the one MAC type 0x40001) and both ports of each
// board: every slot of the table holds what the family's slot table below
// gives, or stays empty where no row names it. The rows are the family's
// own table, written out here slot by slot.
#include <string>
#include <vector>

#include "../calls/slot_table_check.h"
#include "vanq_test_support.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace zkt::test {
namespace vanq_table_ids {
namespace {

using namespace slot_tables;
using namespace zel::vanq;

// What the rows look at: the opened port's identity.
struct Id {
    u32 code;
    u16 device_id;
    u32 port;
};

std::vector<Row<Id>> SlotTable()
{
    std::vector<Row<Id>> t;
    auto always = [&t](u32 slot, Operation op) { t.push_back({slot, op, [](const Id &) { return true; }}); };

    always(0, SLOT_OP(_ZelVanqInitializeAdapter));
    always(1, SLOT_OP(_ZelVanqReleaseAdapter));
    always(2, SLOT_OP(_ZelVanqStartAdapter));
    always(3, SLOT_OP(_ZelVanqStopAdapter));
    always(4, SLOT_OP(_ZelVanqResetAdapter));
    always(20, SLOT_OP(_ZelVanqGetRegisterSetAddress));
    always(21, SLOT_OP(_ZelVanqReadMacRegister32));
    always(24, SLOT_OP(_ZelVanqWriteMacRegister32));
    always(31, SLOT_OP(_ZelVanqGetPhyAddress));
    always(32, SLOT_OP(_ZelVanqGetPhyId));
    always(33, SLOT_OP(_ZelVanqReadPhyRegister16));
    always(34, SLOT_OP(_ZelVanqReadPhyRegister16Ex));
    always(35, SLOT_OP(_ZelVanqWritePhyRegister16));
    always(36, SLOT_OP(_ZelVanqWritePhyRegister16Ex));
    always(55, SLOT_OP(_ZelVanqAllocateTransmitResources));
    always(57, SLOT_OP(_ZelVanqAllocateReceiveResources));
    always(58, SLOT_OP(_ZelVanqFreeTransmitResources));
    always(59, SLOT_OP(_ZelVanqFreeReceiveResources));
    always(63, SLOT_OP(_ZelVanqSetTransmitUnit));
    always(64, SLOT_OP(_ZelVanqSetReceiveUnit));
    always(66, SLOT_OP(_ZelVanqTransmitDataOnQueue));
    always(67, SLOT_OP(_ZelVanqTransmitDataOnQueueAndConfirm));
    always(70, SLOT_OP(_ZelVanqReceiveDataOnQueue));
    always(72, SLOT_OP(_ZelGetTransmitResourceCountOnQueue));
    always(73, SLOT_OP(_ZelVanqGetReceiveResourceCountOnQueue));
    always(83, SLOT_OP(_ZelVanqResetLink));
    always(84, SLOT_OP(_ZelVanqGetLinkState));
    always(85, SLOT_OP(_ZelVanqGetLinkSettings));
    always(88, SLOT_OP(_ZelVanqGetLinkCapabilities));
    always(89, SLOT_OP(_ZelVanqHasLinkChanged));
    always(92, SLOT_OP(_ZelVanqReadAdapterMacAddress));
    always(93, SLOT_OP(_ZelVanqGetEepromSize));
    always(98, SLOT_OP(_ZelVanqReadEeprom16));
    always(100, SLOT_OP(_ZelVanqWriteEeprom16));
    always(102, SLOT_OP(_ZelVanqUpdateEepromSwChecksum));
    always(104, SLOT_OP(_ZelVanqCalculateEepromSwChecksum));
    always(107, SLOT_OP(_ZelVanqWriteEepromImage));
    always(110, SLOT_OP(_ZelVanqWriteEepromImageToBuffer));
    always(118, SLOT_OP(_ZelVanqGetFlashSize));
    always(119, SLOT_OP(_ZelVanqGetFlashChipId));
    always(120, SLOT_OP(_ZelVanqGetFlashChipIdString));
    always(140, SLOT_OP(_ZelVanqReadFlash32));
    always(141, SLOT_OP(_ZelVanqReadFlash16));
    always(142, SLOT_OP(_ZelVanqReadFlash8));
    always(143, SLOT_OP(_ZelVanqReadFlashImage));
    always(150, SLOT_OP(_ZelVanqEraseEntireFlashImage));
    always(155, SLOT_OP(_ZelVanqWriteFlashImage));
    always(166, SLOT_OP(_ZelVerifyFlash));
    always(179, SLOT_OP(_ZelSerialFlashWriteStatusRegister));
    always(183, SLOT_OP(_ZelVanqGetAdapterStatistics));
    always(184, SLOT_OP(_ZelVanqClearAdapterStatistics));
    always(185, SLOT_OP(_ZelVanqUpdateTxRxStatistics));
    always(201, SLOT_OP(_ZelVanqSetCurrentTxQueue));
    always(202, SLOT_OP(_ZelVanqSetCurrentRxQueue));
    always(206, SLOT_OP(_ZelVanqGetTxQueueCount));
    always(207, SLOT_OP(_ZelVanqGetRxQueueCount));
    always(210, SLOT_OP(_ZelVanqGetTxResourceAllocationAmount));
    always(214, SLOT_OP(_ZelVanqLoadPackets));
    always(216, SLOT_OP(_ZelVanqTransmitPackets));
    always(223, SLOT_OP(_ZelVanqInitAdapterFunctions));
    always(257, SLOT_OP(_ZelVanqGetAdapterFamily));
    always(266, SLOT_OP(_ZelVanqGetTransmitDescriptorCountOnQueue));
    always(283, SLOT_OP(_ZelVanqWriteMacAddressToEeprom));
    always(286, SLOT_OP(_ZelVanqWriteIndexedMacRegister32));
    always(287, SLOT_OP(_ZelVanqReadIndexedMacRegister32));
    return t;
}

// The boards of the test host: one of each device ID.
struct Board {
    const char *name;
    u8 device;
    u16 device_id;
};
const Board kBoards[] = {{"copper board", 0, kCopperDeviceId}, {"optical board", 1, kOpticalDeviceId}};

class VanqFunctionTableIds : public VanqHostTest {
protected:
    void SetUp() override
    {
        std::string text;
        for (const Board &b : kBoards)
            text += VanqBoardText("", b.device_id, b.device);
        StartHostFromText(text);
    }

    // Runs check on both ports of every board, opened plain, with the flash
    // mapped and with the PHY set up, and releases the port again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (const Board &b : kBoards) {
            for (u32 port : {0u, 1u}) {
                for (INIT_FLAGS flags : {0u, 0x40000000u, 0x20000000u}) {
                    SCOPED_TRACE(std::string(b.name) + ", port " + std::to_string(port) + ", flags " +
                                 std::to_string(flags));
                    ASSERT_EQ(Open(port, flags, b.device), ZEL_SUCCESS);
                    const Id id{(u32)adapter(port).MacType, adapter(port).DeviceId, data(port).Port};
                    EXPECT_EQ(id.code, 0x40001u);
                    EXPECT_EQ(id.device_id, b.device_id);
                    EXPECT_EQ(id.port, port);
                    check(b, port, ExpectedSlots(table_, id));
                    Release(port);
                }
            }
        }
    }

    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(VanqFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForThePortsIdentity)
{
    ForEachOpened([&](const Board &b, u32 port, const std::vector<Operation> &expected) {
        EXPECT_EQ(SlotDifferencesByAddress(adapter(port), table_, expected), "") << b.name;
    });
}

// Each call of the shared table whose slot the port's table fills, made once
// with plain arguments, reaches an operation: none answers Not Implemented.
TEST_F(VanqFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = FamilyCases();
    ForEachOpened([&](const Board &b, u32 port, const std::vector<Operation> &expected) {
        EXPECT_EQ(NotImplementedAnswers(handle(port), cases, expected, [](u32) { return false; }), "")
            << b.name << ": these answer Not Implemented";
    });
}

} // namespace
} // namespace vanq_table_ids
} // namespace zkt::test
