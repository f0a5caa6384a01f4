// The rows of the 100-gigabit function table as the family's table gives
// them (slot, operation, the state it holds in), resolved for one opened
// function's state after both of the open's fills, and what the per-ID
// table tests leave uncalled or let answer Not Implemented: shared by the
// test of the kernel driver's and network driver's roads and by the one of
// the driverless road on the FreeBSD layer, whose memory device maps the
// registers.
#ifndef ZKT_TESTS_ZEL_MODULE7_OZUK_TABLE_ROWS_H
#define ZKT_TESTS_ZEL_MODULE7_OZUK_TABLE_ROWS_H

#include <functional>
#include <vector>

#include "../function_table_ids_support.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"

namespace zkt::test::ozuk_table_ids {

using namespace function_table_ids;

// What the rows look at: the opened function's state as the filler sees it.
struct Id {
    INIT_FLAGS stored; // the adapter's INIT_FLAGS after the open's flag step
    INIT_FLAGS given;  // the flags the open was given
    u32 mode;          // the flash programming mode
    bool flash_window;
    bool register_window; // the tools queue uses the register window
    u8 phy_part;          // the external PHY's node part number
    bool driverless;      // the library runs without its kernel driver
    bool exclusive_bar;   // the core found the memory BAR exclusive
};
using When = std::function<bool(const Id &)>;

inline const When kAlways = [](const Id &) { return true; };
inline const When kQueues = [](const Id &f) { return (f.stored & 0xF0000000u) != 0; };
inline const When kQueuesNotMode4 = [](const Id &f) { return kQueues(f) && f.mode != 4; };
inline const When kEeprom = [](const Id &f) { return (f.stored & 0x20000000u) != 0; };
inline const When kEepromMode4 = [](const Id &f) { return kEeprom(f) && f.mode == 4; };
inline const When kEepromNotMode4 = [](const Id &f) { return kEeprom(f) && f.mode != 4; };
inline const When kFlash = [](const Id &f) { return (f.stored & 0x40000000u) != 0; };
inline const When kFlashMode01 = [](const Id &f) { return kFlash(f) && (f.mode == 0 || f.mode == 1); };
// Global blank flash (mode 5) reads the flash and its size as mode 4 does.
inline const When kFlashMode14 = [](const Id &f) { return kFlash(f) && (f.mode == 1 || f.mode == 4 || f.mode == 5); };
inline const When kFlashWindow = [](const Id &f) { return kFlash(f) && f.flash_window; };
inline const When kFlashNoWindowMode14 = [](const Id &f) { return kFlashMode14(f) && !f.flash_window; };
inline const When kFlashNoWindowOther = [](const Id &f) { return kFlash(f) && !f.flash_window && !kFlashMode14(f); };
inline const When kAltRam = [](const Id &f) {
    return (f.stored != 0 && !f.driverless) || (f.driverless && f.register_window);
};
inline const When kBaseDriver = [](const Id &f) {
    return (f.given & 0x2000u) != 0 || ((f.given & 0x4000u) != 0 && f.exclusive_bar && f.driverless);
};
inline const When kBaseDriverFlash = [](const Id &f) { return kBaseDriver(f) && kFlash(f); };
inline const When kTxRx = [](const Id &f) { return (f.stored & 0x80000000u) != 0; };
inline const When kQuillane = [](const Id &f) { return f.phy_part == 0x31; };
inline const When kLodrevan = [](const Id &f) { return f.phy_part == 0x32; };
inline const When kGlobalBlankFlash = [](const Id &f) { return f.mode == 5; };

inline std::vector<Row<Id>> SlotTable()
{
    return {
        // 1. Always: adapter, registers, interrupts, firmware, PFA, wake-up, lock-down, DDP and update; the
    // is-FPGA and serial-number slots.
        {0, Named("_ZelOzukInitializeAdapter"), kAlways},
        {1, Named("_ZelOzukReleaseAdapter"), kAlways},
        {2, Named("_ZelOzukStartAdapter"), kAlways},
        {3, Named("_ZelOzukStopAdapter"), kAlways},
        {4, Named("_ZelOzukResetAdapter"), kAlways},
        {5, Named("_ZelOzukResetAdapterEx"), kAlways},
        {20, Named("_ZelOzukGetRegisterSetAddress"), kAlways},
        {21, Named("_ZelOzukReadMacRegister32"), kAlways},
        {24, Named("_ZelOzukWriteMacRegister32"), kAlways},
        {28, Named("_ZelGenericReadMsixMemory32"), kAlways},
        {29, Named("_ZelGenericWriteMsixMemory32"), kAlways},
        {65, Named("_ZelOzukSetInterrupts"), kAlways},
        {122, Named("_ZelOzukGetFlashProgrammingMode"), kAlways},
        {123, Named("_ZelOzukGetFlashImageType"), kAlways},
        {134, Named("_ZelOzukFindPfaSubmoduleOffsetInBuffer"), kAlways},
        {135, Named("_ZelOzukGetTlvOffset"), kAlways},
        {136, Named("_ZelOzukGetTlvSize"), kAlways},
        {137, Named("_ZelOzukGetTlvsFromPfa"), kAlways},
        {138, Named("_ZelOzukFindPfaSubmoduleInBuffer"), kAlways},
        {139, Named("_ZelOzukGetPfa"), kAlways},
        {157, Named("_ZelOzukWriteActivate"), kAlways},
        {158, Named("_ZelOzukGetFwLog"), kAlways},
        {171, Named("_ZelOzukValidateImageForUpdate"), kAlways},
        {172, Named("_ZelOzukIsOptInSupported"), kAlways},
        {173, Named("_ZelOzukUpdateMinimalSecurityRevision"), kAlways},
        {212, Named("_ZelOzukBlinkAdapterLed"), kAlways},
        {213, Named("_ZelOzukBlinkAdapterLed"), kAlways},
        {223, Named("_ZelOzukInitAdapterFunctions"), kAlways},
        {239, Named("_ZelGenericGetMsiCapabilities"), kAlways},
        {257, Named("_ZelOzukGetAdapterFamily"), kAlways},
        {303, Named("_ZelOzukSetWakeUpFilters"), kAlways},
        {304, Named("_ZelOzukClearWakeUpStatus"), kAlways},
        {305, Named("_ZelOzukGetWakeUpStatus"), kAlways},
        {322, Named("_ZelOzukGetFirmwareVersion"), kAlways},
        {323, Named("_ZelOzukGetFirmwareStatus"), kAlways},
        {324, Named("_ZelOzukGetFirmwareRecoveryMode"), kAlways},
        {325, Named("_ZelOzukGetFwLockdownSupport"), kAlways},
        {326, Named("_ZelOzukGetFwLockdownStatus"), kAlways},
        {389, Named("_ZelOzukWriteDdpPackage"), kAlways},
        {390, Named("_ZelOzukReadDdpPackageSelected"), kAlways},
        {391, Named("_ZelOzukGetDdpPackageInfo"), kAlways},
        {392, Named("_ZelOzukGetDdpPackageInfoFromBuffer"), kAlways},
        {393, Named("_ZelOzukTestDdpPackage"), kAlways},
        {394, Named("_ZelOzukActivateNewFirmware"), kAlways},
        {395, Named("_ZelOzukIsPendingUpdate"), kAlways},
        {397, Named("_ZelOzukIsEomDone"), kAlways},
        {398, Named("_ZelOzukPrepareUpdate"), kAlways},
        {400, Named("_ZelOzukIsFpgaDevice"), kAlways},
        {402, Named("_ZelOzukReadSerialNumber"), kAlways},
        // 2. Queues: admin and control queues, NVM configuration, factory settings, the API check.
        {9, Named("_ZelOzukInitializeAdminQ"), kQueues},
        {10, Named("_ZelOzukShutdownAdminQ"), kQueues},
        {11, Named("_ZelOzukSendAdminQCmd"), kQueues},
        {12, Named("_ZelOzukClearSendAdminQ"), kQueues},
        {13, Named("_ZelOzukReceiveAdminQCmd"), kQueues},
        {14, Named("_ZelOzukInitializeControlQ"), kQueues},
        {15, Named("_ZelOzukShutdownControlQ"), kQueues},
        {16, Named("_ZelOzukSendControlQCmd"), kQueues},
        {17, Named("_ZelOzukClearSendControlQ"), kQueues},
        {18, Named("_ZelOzukReceiveControlQCmd"), kQueues},
        {19, Named("_ZelOzukIsControlQSupported"), kQueues},
        {92, Named("_ZelOzukReadAdapterMacAddressAq"), kQueuesNotMode4},
        {270, Named("_ZelOzukSetAdapterMacAddressAq"), kQueuesNotMode4},
        {373, Named("_ZelOzukReadNvmImmediateFields"), kQueues},
        {374, Named("_ZelOzukWriteNvmImmediateFields"), kQueues},
        {375, Named("_ZelOzukWriteNvmFeatureConfig"), kQueues},
        {376, Named("_ZelOzukReadNvmFeatureConfig"), kQueues},
        {377, Named("_ZelOzukSaveFactorySettings"), kQueues},
        {396, Named("_ZelOzukCheckFwApiSupport"), kQueues},
        // 3. EEPROM: shadow RAM, versions, eTrack, part number and MAC addresses.
        {92, Named("_ZelOzukReadAdapterMacAddress"), kEeprom},
        {93, Named("_ZelOzukGetShadowRamSize"), kEeprom},
        {98, Named("_ZelOzukReadShadowRam16"), kEeprom},
        {99, Named("_ZelOzukReadShadowRamBuffer16"), kEeprom},
        {100, Named("_ZelOzukWriteShadowRam16"), kEeprom},
        {102, Named("_ZelOzukUpdateShadowRamSwChecksum"), kEepromNotMode4},
        {102, Named("_ZelOzukSpiUpdateChecksum"), kEepromMode4},
        {103, Named("_ZelOzukVerifyShadowRamSwChecksum"), kEeprom},
        {104, Named("_ZelOzukCalculateShadowRamSwChecksum"), kEeprom},
        {107, Named("_ZelOzukWriteShadowRamImage"), kEeprom},
        {109, Named("_ZelOzukWriteSharedShadowRamImage"), kEeprom},
        {114, Named("_ZelOzukReadPartNumberString"), kEeprom},
        {115, Named("_ZelOzukReadETrackId"), kEeprom},
        {116, Named("_ZelOzukWriteETrackId"), kEeprom},
        {161, Named("_ZelOzukSpiWriteFlashImageEx"), kEepromMode4},
        {270, Named("_ZelOzukSetAdapterMacAddress"), kEeprom},
        {282, Named("_ZelOzukReadMacAddressFromEeprom"), kEeprom},
        {283, Named("_ZelOzukWriteMacAddressToEeprom"), kEeprom},
        {284, Named("_ZelOzukReadMacAddressByIndex"), kEeprom},
        {285, Named("_ZelOzukWriteMacAddressByIndex"), kEepromNotMode4},
        {285, Named("_ZelOzukSpiWriteMacAddressByIndex"), kEepromMode4},
        {288, Named("_ZelOzukGetEepromVersion"), kEeprom},
        {289, Named("_ZelOzukGetEepromVersionEx"), kEeprom},
        {290, Named("_ZelOzukGetNetlistVersion"), kEeprom},
        {292, Named("_ZelOzukIsShadowRamWordAPointer"), kEeprom},
        // 4. Flash.
        {118, Named("_ZelOzukSpiGetFlashSize"), kFlashMode14},
        {124, Named("_ZelOzukIsFlashModuleSupported"), kFlash},
        {125, Named("_ZelOzukIsFlashModuleSigned"), kFlash},
        {127, Named("_ZelOzukGetFlashModuleSize"), kFlashMode01},
        {128, Named("_ZelOzukGetFlashModuleSizeFromBuffer"), kFlash},
        {129, Named("_ZelOzukGetModuleFromComboImage"), kFlash},
        {130, Named("_ZelOzukGetFlashModulePointerOffset"), kFlashMode01},
        {132, Named("_ZelOzukGetFlashModuleOffset"), kFlashMode01},
        {140, Named("ZelMemReadFlash32"), kFlashWindow},
        {140, Named("_ZelOzukSpiReadFlash32"), kFlashNoWindowMode14},
        {140, Named("_ZelOzukReadFlash32"), kFlashNoWindowOther},
        {141, Named("ZelMemReadFlash16"), kFlashWindow},
        {141, Named("_ZelOzukSpiReadFlash16"), kFlashNoWindowMode14},
        {141, Named("_ZelOzukReadFlash16"), kFlashNoWindowOther},
        {142, Named("ZelMemReadFlash8"), kFlashWindow},
        {142, Named("_ZelOzukSpiReadFlash8"), kFlashNoWindowMode14},
        {142, Named("_ZelOzukReadFlash8"), kFlashNoWindowOther},
        {143, Named("_ZelOzukReadFlashImageByPages"), kFlash},
        {144, Named("_ZelOzukReadFlashModule"), kFlashMode01},
        {150, Named("_ZelOzukSpiEraseFlashImage"), kFlashMode14},
        {152, Named("_ZelOzukUpdateFlashModule"), kFlashMode01},
        {153, Named("_ZelOzukUpdateFlashModuleEx"), kFlashMode01},
        {155, Named("_ZelOzukSpiWriteFlashImage"), kFlashMode14},
        {156, Named("_ZelOzukSpiWriteFlashImageEx"), kFlashMode14},
        {161, Named("_ZelOzukWriteSharedFlashImageEx"), kFlashMode01},
        {164, Named("_ZelOzukAcquireFlashOwnership"), kFlash},
        {165, Named("_ZelOzukReleaseFlashOwnership"), kFlash},
        {166, Named("_ZelVerifyFlash"), kFlash},
        {169, Named("_ZelOzukVerifyNvm"), kFlashMode01},
        {170, Named("_ZelGenericVerifyNvmModule"), kFlashMode01},
        {377, Named("_ZelOzukSaveFactorySettings"), kFlashMode01},
        // 5. Alternate RAM.
        {347, Named("_ZelOzukReadAltRam32"), kAltRam},
        {348, Named("_ZelOzukWriteAltRam32"), kAltRam},
        {351, Named("_ZelOzukGetAltRamSize"), kAltRam},
        // 6. Base-driver register access.
        {21, Named("_ZelBaseDriverReadRegister32"), kBaseDriver},
        {24, Named("_ZelBaseDriverWriteRegister32"), kBaseDriver},
        {140, Named("_ZelOzukReadFlash32"), kBaseDriverFlash},
        {141, Named("_ZelOzukReadFlash16"), kBaseDriverFlash},
        {142, Named("_ZelOzukReadFlash8"), kBaseDriverFlash},
        // 7. Transmit and receive.
        {55, Named("_ZelOzukAllocateTransmitResources"), kTxRx},
        {57, Named("_ZelOzukAllocateReceiveResources"), kTxRx},
        {58, Named("_ZelOzukFreeTransmitResources"), kTxRx},
        {59, Named("_ZelOzukFreeReceiveResources"), kTxRx},
        {60, Named("_ZelOzukFreeReceiveResourcesPerQueue"), kTxRx},
        {62, Named("_ZelOzukDisableRxQueue"), kTxRx},
        {63, Named("_ZelOzukSetTransmitUnit"), kTxRx},
        {64, Named("_ZelOzukSetReceiveUnit"), kTxRx},
        {66, Named("_ZelOzukTransmitDataOnQueue"), kTxRx},
        {67, Named("_ZelOzukTransmitDataOnQueueAndConfirm"), kTxRx},
        {68, Named("_ZelOzukTransmitDataAndDescOnQueueAndConfirm"), kTxRx},
        {69, Named("_ZelOzukTransmitDescriptorOnQueue"), kTxRx},
        {70, Named("_ZelOzukReceiveDataOnQueue"), kTxRx},
        {71, Named("_ZelOzukReceiveDataAndDescriptorOnQueue"), kTxRx},
        {72, Named("_ZelGetTransmitResourceCountOnQueue"), kTxRx},
        {73, Named("_ZelOzukGetReceiveResourceCountOnQueue"), kTxRx},
        {74, Named("_ZelOzukTransmitDataAndDescriptorOnQueue"), kTxRx},
        {77, Named("_ZelOzukSetRxDescriptorType"), kTxRx},
        {79, Named("_ZelOzukGetRxDescriptorType"), kTxRx},
        {81, Named("_ZelOzukSetResourceCalculationMethod"), kTxRx},
        {82, Named("_ZelOzukGetSupportedResourceMethods"), kTxRx},
        {88, Named("_ZelOzukGetLinkCapabilities"), kTxRx},
        {89, Named("_ZelOzukHasLinkChanged"), kTxRx},
        {183, Named("_ZelOzukGetAdapterStatistics"), kTxRx},
        {184, Named("_ZelOzukClearAdapterStatistics"), kTxRx},
        {185, Named("_ZelOzukUpdateTxRxStatistics"), kTxRx},
        {191, Named("_ZelOzukGetMediaType"), kTxRx},
        {193, Named("_ZelOzukGetSfpType"), kTxRx},
        {194, Named("_ZelOzukGetRxControlStructure"), kTxRx},
        {195, Named("_ZelOzukGetRxControlStructureForQueue"), kTxRx},
        {196, Named("_ZelOzukGetTxControlStructure"), kTxRx},
        {197, Named("_ZelOzukGetTxControlStructureForQueue"), kTxRx},
        {201, Named("_ZelOzukSetCurrentTxQueue"), kTxRx},
        {202, Named("_ZelOzukSetCurrentRxQueue"), kTxRx},
        {204, Named("_ZelOzukGetCurrentTxQueue"), kTxRx},
        {205, Named("_ZelOzukGetCurrentRxQueue"), kTxRx},
        {206, Named("_ZelOzukGetTxQueueCount"), kTxRx},
        {207, Named("_ZelOzukGetRxQueueCount"), kTxRx},
        {209, Named("_ZelOzukIsQueueEnabled"), kTxRx},
        {210, Named("_ZelOzukGetTxResourceAllocationAmount"), kTxRx},
        {211, Named("_ZelOzukGetRxResourceAllocationAmount"), kTxRx},
        {214, Named("_ZelOzukLoadPackets"), kTxRx},
        {216, Named("_ZelOzukTransmitPackets"), kTxRx},
        {230, Named("_ZelOzukCalculateMaxPacketSize"), kTxRx},
        {266, Named("_ZelOzukGetTransmitDescriptorCountOnQueueWb"), kTxRx},
        {269, Named("_ZelOzukSetPromiscuousMode"), kTxRx},
        {277, Named("_ZelOzukGetLinkMode"), kTxRx},
        // 8. Always, after the others: link, PHY-register stubs, I2C, side band, FEC.
        {33, Named("_ZelOzukReadPhyRegister16"), kAlways},
        {34, Named("_ZelOzukReadPhyRegister16Ex"), kAlways},
        {35, Named("_ZelOzukWritePhyRegister16"), kAlways},
        {36, Named("_ZelOzukWritePhyRegister16Ex"), kAlways},
        {43, Named("_ZelOzukReadI2CEeprom8"), kAlways},
        {44, Named("_ZelOzukWriteI2CEeprom8"), kAlways},
        {45, Named("_ZelOzukReadI2CByte"), kAlways},
        {48, Named("_ZelOzukWriteI2CByte"), kAlways},
        {83, Named("_ZelOzukResetLink"), kAlways},
        {84, Named("_ZelOzukGetLinkState"), kAlways},
        {85, Named("_ZelOzukGetLinkSettings"), kAlways},
        {174, Named("_ZelOzukReadSBOxbrRegister32"), kAlways},
        {175, Named("_ZelOzukWriteSBOxbrRegister32"), kAlways},
        {383, Named("_ZelOzukGetFecCapabilities"), kAlways},
        {384, Named("_ZelOzukGetFecMode"), kAlways},
        {385, Named("_ZelOzukSetFecMode"), kAlways},
        // 9. The external PHY, by the node part number of the link topology.
        {386, Named("_ZelOzukAcquirePhyInterface"), kAlways},
        {387, Named("_ZelOzukReleasePhyInterface"), kAlways},
        {352, Named("_ZelOzukAcquirePhyFlashOwnership"), kAlways},
        {353, Named("_ZelOzukReleasePhyFlashOwnership"), kAlways},
        {378, Named("_ZelOzukIsPhyIdNvmSupported"), kAlways},
        {381, Named("_ZelOzukWritePhyIdNvmImage"), kAlways},
        {382, Named("_ZelOzukReadPhyIdNvmImage"), kAlways},
        {32, Named("_ZelOzukGetPhyId"), kAlways},
        {6, Named("_ZelOzukQsmResetPhy"), kQuillane},
        {352, Named("_ZelOzukQsmPrepareEepromAccess"), kQuillane},
        {353, Named("_ZelOzukQsmReleaseEepromAccess"), kQuillane},
        {366, Named("_ZelUlvoQsmWritePhyEeprom8"), kQuillane},
        {367, Named("_ZelUlvoQsmWritePhyEepromImage"), kQuillane},
        {368, Named("_ZelUlvoQsmReadPhyEeprom8"), kQuillane},
        {369, Named("_ZelUlvoQsmReadPhyEepromImage"), kQuillane},
        {370, Named("_ZelUlvoQsmErasePhyEeprom"), kQuillane},
        {371, Named("_ZelUlvoQsmDetectPhyEeprom"), kQuillane},
        {41, Named("_ZelOzukQsmGetFirmwareVersionEx"), kQuillane},
        {42, Named("_ZelOzukQsmGetFirmwareVersionExString"), kQuillane},
        {354, Named("_ZelNeridaWritePhyFlash8"), kLodrevan},
        {355, Named("_ZelWritePhyFlash16"), kLodrevan},
        {356, Named("_ZelWritePhyFlash32"), kLodrevan},
        {357, Named("_ZelNeridaWritePhyFlashImage"), kLodrevan},
        {358, Named("_ZelNeridaReadPhyFlash8"), kLodrevan},
        {359, Named("_ZelReadPhyFlash16"), kLodrevan},
        {360, Named("_ZelReadPhyFlash32"), kLodrevan},
        {361, Named("_ZelNeridaReadPhyFlashImage"), kLodrevan},
        {362, Named("_ZelNeridaErasePhyFlash"), kLodrevan},
        {363, Named("_ZelOzukDiscoverPhyNvmHandle"), kLodrevan},
        {40, Named("_ZelNeridaGetExternalPhyFirmwareVersion"), kLodrevan},
        // 10. The flash driven pin by pin in global blank flash mode.
        {143, Named("_ZelOzukBitBangReadFlashImage"), kGlobalBlankFlash},
        {150, Named("_ZelOzukBitBangEraseFlashImage"), kGlobalBlankFlash},
        {155, Named("_ZelOzukBitBangWriteFlashImage"), kGlobalBlankFlash},
        {161, Named("_ZelOzukBitBangWriteSharedFlashImageEx"), kGlobalBlankFlash},
        {166, Named("_ZelOzukBitBangVerifyFlash"), kGlobalBlankFlash},
    };
}

// What the table holds after the open's two fills.
inline std::vector<Operation> AfterBothFills(const std::vector<Row<Id>> &rows, const Id &final_state)
{
    Id first = final_state;
    first.mode = 0;
    first.flash_window = false;
    first.register_window = false;
    first.phy_part = 0;
    std::vector<Operation> expected = Resolve(rows, first);
    const std::vector<Operation> second = Resolve(rows, final_state);
    for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
        if (*second[slot].name)
            expected[slot] = second[slot];
    }
    return expected;
}

inline const std::vector<NotCalled> kNotCalled = {
    {0, "the opening: the test's open goes down it"},
    {1, "the release ends the handle: the test's release goes down it"},
    {223, "the filler itself, no public call"},
    {19, "ZelIsControlQSupported answers a flag, so Not Implemented cannot show"},
    {292, "ZelIsEepromWordPointer answers a flag"},
    {378, "ZelIsPhyIdNvmSupported answers a flag"},
    {400, "ZelIsFpgaDevice answers a flag"},
};

// Public calls and operations that answer Not Implemented themselves in a
// state the opened function is in.
inline bool AnswersNotImplementedItself(u32 slot, const Id &id)
{
    // The MSI-X table calls ask the MSI-X memory size first and answer Not
    // Implemented for a size of 0: the family's table fills no size slot.
    if (slot == ZEL_SLOT_ReadMsixMemory32 || slot == ZEL_SLOT_WriteMsixMemory32)
        return true;
    // The four PHY-register slots are stubs that answer Not Implemented.
    if (slot >= ZEL_SLOT_ReadPhyRegister16 && slot <= ZEL_SLOT_WritePhyRegister16Ex)
        return true;
    // The TLV lookups, the factory-settings save, the firmware activation,
    // the EOM check, the update preparation, the NVM fields and the PHY's
    // flash and EEPROM take the NVM's ownership or read it through the
    // shadow-RAM and flash slots, which stay empty without the NVM flags.
    if (id.stored & 0x60000000u)
        return false;
    for (u32 through_nvm : {ZEL_SLOT_GetTlvOffset, ZEL_SLOT_GetTlvSize, ZEL_SLOT_SaveFactorySettings,
                            ZEL_SLOT_ActivateNewFirmware, ZEL_SLOT_IsEomDone, ZEL_SLOT_PrepareUpdate,
                            ZEL_SLOT_ReadNvmImmediateFields, ZEL_SLOT_WriteNvmImmediateFields,
                            ZEL_SLOT_ReadNvmFeatureConfig, ZEL_SLOT_WriteNvmFeatureConfig,
                            ZEL_SLOT_AcquirePhyFlashOwnership}) {
        if (slot == through_nvm)
            return true;
    }
    return (slot >= ZEL_SLOT_WritePhyFlash8 && slot <= ZEL_SLOT_GetPhyFlashInfo) ||
           (slot >= ZEL_SLOT_WritePhyEeprom8 && slot <= ZEL_SLOT_ErasePhyEeprom);
}

} // namespace zkt::test::ozuk_table_ids

#endif
