// The switch host interface's function table on an opened PEP of each of
// the family's device IDs (the three physical-function IDs and the
// virtual-function ID): the 125 slots the family's table names hold its
// operations, every other slot stays empty, and slot 26 of the VF operation
// table holds the original eTrack offset. Each filled slot's public call,
// made once with plain arguments, reaches its operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "pn40r_test_support.h"
#include "zel/adapters/module6/pn40r_module.h"
#include "zel/adapters/module6/pn40r_nvm.h"
#include "zel/adapters/module6/pn40r_queues.h"
#include "zel/adapters/module6/pn40r_txrx.h"

namespace zkt::test {
namespace pn40r_table_ids {
namespace {

using namespace function_table_ids;

using Id = DeviceId;

// The table does not change with the device ID: every row holds always.
std::vector<Row<Id>> SlotTable()
{
    return {
        // Life cycle and the register window.
        {0, ZKT_OP(_ZelPn40rInitializeAdapter)},
        {1, ZKT_OP(_ZelPn40rReleaseAdapter)},
        {2, ZKT_OP(_ZelPn40rStartAdapter)},
        {3, ZKT_OP(_ZelPn40rStopAdapter)},
        {4, ZKT_OP(_ZelPn40rResetAdapter)},
        {223, ZKT_OP(_ZelPn40rInitAdapterFunctions)},
        {20, ZKT_OP(_ZelPn40rGetRegisterSetAddress)},
        {21, ZKT_OP(_ZelPn40rReadMacRegister32)},
        {24, ZKT_OP(_ZelPn40rWriteMacRegister32)},
        // PHY, link, statistics, interrupts, PEP number and offloads.
        {6, ZKT_OP(_ZelPn40rResetPhy)},
        {30, ZKT_OP(_ZelPn40rGetMsixMemorySize)},
        {32, ZKT_OP(_ZelPn40rGetPhyId)},
        {65, ZKT_OP(_ZelPn40rSetInterrupts)},
        {83, ZKT_OP(_ZelPn40rResetLink)},
        {84, ZKT_OP(_ZelPn40rGetLinkState)},
        {85, ZKT_OP(_ZelPn40rGetLinkSettings)},
        {88, ZKT_OP(_ZelPn40rGetLinkCapabilities)},
        {89, ZKT_OP(_ZelPn40rHasLinkChanged)},
        {183, ZKT_OP(_ZelPn40rGetAdapterStatistics)},
        {184, ZKT_OP(_ZelPn40rClearAdapterStatistics)},
        {191, ZKT_OP(_ZelPn40rGetMediaType)},
        {236, ZKT_OP(_ZelPn40rGetPepNumber)},
        {237, ZKT_OP(_ZelPn40rReadPepNumber)},
        {241, ZKT_OP(_ZelPn40rInitOffloadCapabilities)},
        {242, ZKT_OP(_ZelPn40rSetOffloadMode)},
        {243, ZKT_OP(_ZelPn40rIsVlanIdEnabled)},
        {244, ZKT_OP(_ZelPn40rSetupVlanFiltering)},
        {247, ZKT_OP(_ZelPn40rGetAdapterMsiXInterruptMask)},
        {251, ZKT_OP(_ZelPn40rIsRscCapable)},
        {257, ZKT_OP(_ZelPn40rGetAdapterFamily)},
        {262, ZKT_OP(_ZelPn40rUpdatePacketContextInfo)},
        {269, ZKT_OP(_ZelPn40rSetPromiscuousMode)},
        {273, ZKT_OP(_ZelPn40rGetRssHwSpecs)},
        {275, ZKT_OP(_ZelPn40rGetQueueFromRDTable)},
        {277, ZKT_OP(_ZelPn40rGetLinkMode)},
        {278, ZKT_OP(_ZelPn40rSetLinkMode)},
        {279, ZKT_OP(_ZelPn40rGetSupportedLinkMode)},
        // Flash identity, ownership and the MAC address.
        {118, ZKT_OP(_ZelPn40rGetFlashSize)},
        {119, ZKT_OP(_ZelPn40rGetFlashChipId)},
        {121, ZKT_OP(_ZelPn40rGetFlashInfoStructure)},
        {145, ZKT_OP(_ZelPn40rFlashWriteEnable)},
        {146, ZKT_OP(_ZelPn40rFlashWriteDisable)},
        {164, ZKT_OP(_ZelPn40rAcquireFlashOwnership)},
        {165, ZKT_OP(_ZelPn40rReleaseFlashOwnership)},
        {179, ZKT_OP(_ZelPn40rWriteStatusRegister)},
        {270, ZKT_OP(_ZelPn40rSetMacAddress)},
        // Flash reads, writes and erases.
        {140, ZKT_OP(_ZelPn40rReadFlash32)},
        {141, ZKT_OP(_ZelPn40rReadFlash16)},
        {142, ZKT_OP(_ZelPn40rReadFlash8)},
        {143, ZKT_OP(_ZelPn40rReadFlashImage)},
        {147, ZKT_OP(_ZelPn40rWriteFlash32)},
        {148, ZKT_OP(_ZelPn40rWriteFlash16)},
        {149, ZKT_OP(_ZelPn40rWriteFlash8)},
        {150, ZKT_OP(_ZelPn40rEraseFlashImage)},
        {151, ZKT_OP(_ZelPn40rEraseFlashRegion)},
        {159, ZKT_OP(_ZelPn40rWriteFlashRegion)},
        {160, ZKT_OP(_ZelPn40rWriteFlashRegionEx)},
        // NVM modules, checksums and the eTrack ID.
        {102, ZKT_OP(_ZelPn40rUpdateNvmChecksums)},
        {103, ZKT_OP(_ZelPn40rValidateNvmChecksums)},
        {115, ZKT_OP(_ZelPn40rReadETrackId)},
        {116, ZKT_OP(_ZelPn40rWriteETrackId)},
        {124, ZKT_OP(_ZelPn40rIsFlashModuleSupported)},
        {127, ZKT_OP(_ZelPn40rGetFlashModuleSize)},
        {128, ZKT_OP(_ZelPn40rGetFlashModuleSizeFromBuffer)},
        {129, ZKT_OP(_ZelPn40rGetModuleFromComboImage)},
        {130, ZKT_OP(_ZelPn40rGetFlashModulePointer)},
        {132, ZKT_OP(_ZelPn40rGetFlashModuleOffset)},
        {144, ZKT_OP(_ZelPn40rReadFlashModule)},
        {154, ZKT_OP(_ZelPn40rUpdateModuleChecksum)},
        {169, ZKT_OP(_ZelPn40rVerifyNvm)},
        {170, ZKT_OP(_ZelPn40rVerifyNvmModule)},
        {171, ZKT_OP(_ZelPn40rValidateImageForUpdate)},
        {288, ZKT_OP(_ZelPn40rGetEepromVersion)},
        // Image update.
        {152, ZKT_OP(_ZelPn40rUpdateFlashModule)},
        {155, ZKT_OP(_ZelPn40rWriteFlashImage)},
        {156, ZKT_OP(_ZelPn40rWriteFlashImageEx)},
        {161, ZKT_OP(_ZelPn40rWriteSharedFlashImageEx)},
        // Queues, resources and the MAC address from the NVM.
        {55, Forwarded(ZKT_OP(_ZelPn40rAllocateTransmitResources))},
        {57, Forwarded(ZKT_OP(_ZelPn40rAllocateReceiveResources))},
        {58, ZKT_OP(_ZelPn40rFreeTransmitResources)},
        {59, ZKT_OP(_ZelPn40rFreeReceiveResources)},
        {62, ZKT_OP(_ZelPn40rDisableRxQueue)},
        {63, ZKT_OP(_ZelPn40rSetTransmitUnit)},
        {64, ZKT_OP(_ZelPn40rSetReceiveUnit)},
        {75, ZKT_OP(_ZelPn40rGetTxMode)},
        {76, ZKT_OP(_ZelPn40rSetTxMode)},
        {77, ZKT_OP(_ZelPn40rSetRxDescriptorType)},
        {79, ZKT_OP(_ZelPn40rGetRxDescriptorType)},
        {81, ZKT_OP(_ZelPn40rSetResourceCalculationMethod)},
        {82, ZKT_OP(_ZelPn40rGetSupportedResourceMethods)},
        {92, ZKT_OP(_ZelPn40rReadAdapterMacAddress)},
        {185, ZKT_OP(_ZelPn40rUpdateTxRxStatistics)},
        {186, ZKT_OP(_ZelPn40rGetHwStatFailures)},
        {194, ZKT_OP(_ZelPn40rGetRxControlStructure)},
        {195, ZKT_OP(_ZelPn40rGetRxControlStructureForQueue)},
        {196, ZKT_OP(_ZelPn40rGetTxControlStructure)},
        {197, ZKT_OP(_ZelPn40rGetTxControlStructureForQueue)},
        {201, ZKT_OP(_ZelPn40rSetCurrentTxQueue)},
        {202, ZKT_OP(_ZelPn40rSetCurrentRxQueue)},
        {204, ZKT_OP(_ZelPn40rGetCurrentTxQueue)},
        {205, ZKT_OP(_ZelPn40rGetCurrentRxQueue)},
        {206, ZKT_OP(_ZelPn40rGetTxQueueCount)},
        {207, ZKT_OP(_ZelPn40rGetRxQueueCount)},
        {209, ZKT_OP(_ZelPn40rIsQueueEnabled)},
        {210, ZKT_OP(_ZelPn40rGetTxResourceAllocationAmount)},
        {211, ZKT_OP(_ZelPn40rGetRxResourceAllocationAmount)},
        {230, ZKT_OP(_ZelPn40rCalculateMaxPacketSize)},
        {258, ZKT_OP(_ZelPn40rSetStoreBadPacket)},
        {282, ZKT_OP(_ZelPn40rReadMacAddressFromEeprom)},
        // Packets.
        {66, ZKT_OP(_ZelPn40rTransmitDataOnQueue)},
        {67, ZKT_OP(_ZelPn40rTransmitDataOnQueueAndConfirm)},
        {68, ZKT_OP(_ZelPn40rTransmitDataAndDescOnQueueAndConfirm)},
        {69, ZKT_OP(_ZelPn40rTransmitDescriptorOnQueue)},
        {70, ZKT_OP(_ZelPn40rReceiveDataOnQueue)},
        {71, ZKT_OP(_ZelPn40rReceiveDataAndDescriptorOnQueue)},
        {72, ZKT_OP(_ZelPn40rGetTransmitResourceCountOnQueue)},
        {73, ZKT_OP(_ZelPn40rGetReceiveResourceCountOnQueue)},
        {74, ZKT_OP(_ZelPn40rTransmitDataAndDescriptorOnQueue)},
        {214, ZKT_OP(_ZelPn40rLoadPackets)},
        {216, ZKT_OP(_ZelPn40rTransmitPackets)},
        {266, ZKT_OP(_ZelPn40rGetTransmitDescriptorCountOnQueue)},
        // The core's generic operations.
        {28, ZKT_OP(_ZelGenericReadMsixMemory32)},
        {29, ZKT_OP(_ZelGenericWriteMsixMemory32)},
        {166, ZKT_OP(_ZelVerifyFlash)},
        {235, ZKT_OP(_ZelGenericGetMsiXCapabilities)},
    };
}

struct Function {
    const char *name;
    const char *address;
    u16 device_id;
    const char *settings;
};
const Function kFunctions[] = {
    {"PF 0x6A40", "0009:00:00.0", 0x6A40, ""},
    {"PF 0x6A41", "0009:00:01.0", 0x6A41, ""},
    {"PF 0x6A42", "0009:00:02.0", 0x6A42, ""},
    {"VF 0x6A4F", "0009:00:00.1", 0x6A4F, "  setting role vf\n  setting vf-index 0\n"},
};

const std::vector<NotCalled> kNotCalled = {
    {0, "the opening: the test's open goes down it"},
    {1, "the release ends the handle: the test's release goes down it"},
    {223, "the filler itself, no public call"},
    {179, "ZelUnprotectFlash answers nothing, so Not Implemented cannot show"},
    {251, "the RSC capability has no public call"},
};

class Pn40rFunctionTableIds : public Pn40rHostTest {
protected:
    std::string Topology() override
    {
        std::string text;
        for (const Function &f : kFunctions)
            text += Pn40rFunction(f.address, f.device_id, f.settings);
        return text;
    }

    // Runs check on every function, opened without and with the flash
    // identified, and releases it again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (const Function &f : kFunctions) {
            for (INIT_FLAGS flags : {0u, 0x40000000u}) {
                SCOPED_TRACE(std::string(f.name) + (flags ? ", flash identified" : ""));
                ADAPTER_HANDLE handle = nullptr;
                ASSERT_EQ(ZelInitializeAdapter(Location(f.address), nullptr, &handle, flags), ZEL_SUCCESS);
                ADAPTER_STRUCTURE &adapter = *_ZelHandleToStructurePtr(handle);
                EXPECT_EQ(adapter.DeviceId, f.device_id);
                EXPECT_EQ(adapter.MacType, f.device_id == PN40R_VF_DEVICE_ID ? PN40R_MAC_TYPE_VF : PN40R_MAC_TYPE_PF);
                check(handle, adapter, Resolve(table_, Id{adapter.DeviceId}));
                EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
            }
        }
    }

    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(Pn40rFunctionTableIds, EverySlotHoldsTheOperationOfItsRow)
{
    ForEachOpened([&](ADAPTER_HANDLE, const ADAPTER_STRUCTURE &adapter, const std::vector<Operation> &expected) {
        EXPECT_EQ(Differences(adapter, table_, expected), "");
        ASSERT_NE(adapter.VfOperations, nullptr);
        EXPECT_EQ(reinterpret_cast<const void *>(adapter.VfOperations->Slot[ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET]),
                  ZKT_OP(_ZelPn40rGetOriginalETrackIdOffset).address);
    });
}

// Operations that answer Not Implemented themselves: the PHY reset, the PHY
// ID, the interrupt set-up, the store-bad-packet setting and the MAC address
// setting are empty operations of this family.
bool AnswersNotImplementedItself(u32 slot)
{
    for (u32 own : {ZEL_SLOT_ResetPhy, ZEL_SLOT_GetPhyId, ZEL_SLOT_SetInterrupts, ZEL_SLOT_SetStoreBadPacket,
                    ZEL_SLOT_SetMacAddress}) {
        if (slot == own)
            return true;
    }
    return false;
}

TEST_F(Pn40rFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = CasesWith({});
    ForEachOpened([&](ADAPTER_HANDLE handle, const ADAPTER_STRUCTURE &, const std::vector<Operation> &expected) {
        EXPECT_EQ(SlotsLeftUncalled(expected, cases, kNotCalled), "") << "filled slots no call reaches";
        EXPECT_EQ(NotImplementedAnswers(handle, expected, cases, AnswersNotImplementedItself), "")
            << "these answer Not Implemented";
    });
}

} // namespace
} // namespace pn40r_table_ids
} // namespace zkt::test
