// The iWARP cluster function table of an opened port, for both of the
// family's device IDs (the one MAC type 0x40001) and both ports of each
// board: every slot of the table holds what the family's slot table below
// gives, or stays empty where no row names it. The rows are the family's
// own table, written out here slot by slot.
#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "vanq_test_support.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace zkt::test {
namespace vanq_table_ids {
namespace {

using namespace function_table_ids;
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

    always(0, ZKT_OP(_ZelVanqInitializeAdapter));
    always(1, ZKT_OP(_ZelVanqReleaseAdapter));
    always(2, ZKT_OP(_ZelVanqStartAdapter));
    always(3, ZKT_OP(_ZelVanqStopAdapter));
    always(4, ZKT_OP(_ZelVanqResetAdapter));
    always(20, ZKT_OP(_ZelVanqGetRegisterSetAddress));
    always(21, ZKT_OP(_ZelVanqReadMacRegister32));
    always(24, ZKT_OP(_ZelVanqWriteMacRegister32));
    always(31, ZKT_OP(_ZelVanqGetPhyAddress));
    always(32, ZKT_OP(_ZelVanqGetPhyId));
    always(33, ZKT_OP(_ZelVanqReadPhyRegister16));
    always(34, ZKT_OP(_ZelVanqReadPhyRegister16Ex));
    always(35, ZKT_OP(_ZelVanqWritePhyRegister16));
    always(36, ZKT_OP(_ZelVanqWritePhyRegister16Ex));
    always(55, ZKT_OP(_ZelVanqAllocateTransmitResources));
    always(57, ZKT_OP(_ZelVanqAllocateReceiveResources));
    always(58, ZKT_OP(_ZelVanqFreeTransmitResources));
    always(59, ZKT_OP(_ZelVanqFreeReceiveResources));
    always(63, ZKT_OP(_ZelVanqSetTransmitUnit));
    always(64, ZKT_OP(_ZelVanqSetReceiveUnit));
    always(66, ZKT_OP(_ZelVanqTransmitDataOnQueue));
    always(67, ZKT_OP(_ZelVanqTransmitDataOnQueueAndConfirm));
    always(70, ZKT_OP(_ZelVanqReceiveDataOnQueue));
    always(72, ZKT_OP(_ZelGetTransmitResourceCountOnQueue));
    always(73, ZKT_OP(_ZelVanqGetReceiveResourceCountOnQueue));
    always(83, ZKT_OP(_ZelVanqResetLink));
    always(84, ZKT_OP(_ZelVanqGetLinkState));
    always(85, ZKT_OP(_ZelVanqGetLinkSettings));
    always(88, ZKT_OP(_ZelVanqGetLinkCapabilities));
    always(89, ZKT_OP(_ZelVanqHasLinkChanged));
    always(92, ZKT_OP(_ZelVanqReadAdapterMacAddress));
    always(93, ZKT_OP(_ZelVanqGetEepromSize));
    always(98, ZKT_OP(_ZelVanqReadEeprom16));
    always(100, ZKT_OP(_ZelVanqWriteEeprom16));
    always(102, ZKT_OP(_ZelVanqUpdateEepromSwChecksum));
    always(104, ZKT_OP(_ZelVanqCalculateEepromSwChecksum));
    always(107, ZKT_OP(_ZelVanqWriteEepromImage));
    always(110, ZKT_OP(_ZelVanqWriteEepromImageToBuffer));
    always(118, ZKT_OP(_ZelVanqGetFlashSize));
    always(119, ZKT_OP(_ZelVanqGetFlashChipId));
    always(120, ZKT_OP(_ZelVanqGetFlashChipIdString));
    always(140, ZKT_OP(_ZelVanqReadFlash32));
    always(141, ZKT_OP(_ZelVanqReadFlash16));
    always(142, ZKT_OP(_ZelVanqReadFlash8));
    always(143, ZKT_OP(_ZelVanqReadFlashImage));
    always(150, ZKT_OP(_ZelVanqEraseEntireFlashImage));
    always(155, ZKT_OP(_ZelVanqWriteFlashImage));
    always(166, ZKT_OP(_ZelVerifyFlash));
    always(179, ZKT_OP(_ZelSerialFlashWriteStatusRegister));
    always(183, ZKT_OP(_ZelVanqGetAdapterStatistics));
    always(184, ZKT_OP(_ZelVanqClearAdapterStatistics));
    always(185, ZKT_OP(_ZelVanqUpdateTxRxStatistics));
    always(201, ZKT_OP(_ZelVanqSetCurrentTxQueue));
    always(202, ZKT_OP(_ZelVanqSetCurrentRxQueue));
    always(206, ZKT_OP(_ZelVanqGetTxQueueCount));
    always(207, ZKT_OP(_ZelVanqGetRxQueueCount));
    always(210, ZKT_OP(_ZelVanqGetTxResourceAllocationAmount));
    always(214, ZKT_OP(_ZelVanqLoadPackets));
    always(216, ZKT_OP(_ZelVanqTransmitPackets));
    always(223, ZKT_OP(_ZelVanqInitAdapterFunctions));
    always(257, ZKT_OP(_ZelVanqGetAdapterFamily));
    always(266, ZKT_OP(_ZelVanqGetTransmitDescriptorCountOnQueue));
    always(283, ZKT_OP(_ZelVanqWriteMacAddressToEeprom));
    always(286, ZKT_OP(_ZelVanqWriteIndexedMacRegister32));
    always(287, ZKT_OP(_ZelVanqReadIndexedMacRegister32));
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
                    check(b, port, Resolve(table_, id));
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
        EXPECT_EQ(Differences(adapter(port), table_, expected), "") << b.name;
    });
}

// Each call of the shared table whose slot the port's table fills, made once
// with plain arguments, reaches an operation: none answers Not Implemented.
TEST_F(VanqFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = FamilyCases();
    ForEachOpened([&](const Board &b, u32 port, const std::vector<Operation> &expected) {
        EXPECT_EQ(NotImplementedAnswers(handle(port), expected, cases, [](u32) { return false; }), "")
            << b.name << ": these answer Not Implemented";
    });
}

} // namespace
} // namespace vanq_table_ids
} // namespace zkt::test
