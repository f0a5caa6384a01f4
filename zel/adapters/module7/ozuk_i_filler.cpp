// The 100-gigabit function-table filler: one declarative table of (slot,
// operation, condition) rows in the order of the filling blocks; a later row
// overrides an earlier one, and a slot no row names keeps what it had. A row
// whose operation a later issue builds is pending: its slot is left empty
// (not implemented) and the name is kept for the listing.
#include <string.h>

#include "netdriver.h"
#include "zel_debug.h"
#include "ozuk_adapter.h"
#include "ozuk_ext_phy.h"
#include "ozuk_txrx.h"
#include "ozuk_i_ddp.h"
#include "ozuk_i_ops.h"
#include "ozuk_i_reset.h"
#include "ozuk_i_update.h"
#include "ozuk_i_validate.h"
#include "ozuk_link.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "../module5/ulvo_phy_memory.h"

namespace {

using namespace zel::ozuk;

struct FillState {
    INIT_FLAGS stored; // the adapter's INIT_FLAGS
    INIT_FLAGS given;  // the filler's flag argument
    u32 mode;          // the flash programming mode
    bool flash_window;
    bool driverless;
    bool register_window_tools_queue;
    bool exclusive_bar;
    u8 phy_part; // the external PHY's node part number
};

enum class When {
    Always,
    Queues,
    QueuesNotMode4,
    Eeprom,
    EepromMode4,
    EepromNotMode4,
    Flash,
    FlashWindow,
    FlashMode01,
    FlashMode14,
    FlashNoWindowMode14,
    FlashNoWindowOther,
    AltRam,
    BaseDriver,
    BaseDriverFlash,
    TxRx,
    Quillane,
    Lodrevan,
    GlobalBlankFlash,
};

// Forced base-driver mode, or a memory BAR the core found exclusive while the
// library runs driverless: the registers go through the OS network driver.
bool BaseDriverAccess(const FillState &s)
{
    return (s.given & OZUK_FLAG_BASE_DRIVER) ||
           ((s.given & OZUK_FLAG_BASE_DRIVER_IF_EXCLUSIVE) && s.exclusive_bar && s.driverless);
}

bool Holds(When when, const FillState &s)
{
    const bool queues = s.stored & OZUK_FLAG_QUEUES;
    const bool eeprom = s.stored & OZUK_FLAG_EEPROM;
    const bool flash = s.stored & OZUK_FLAG_FLASH;
    const bool mode01 = s.mode == 0 || s.mode == 1;
    // Global blank flash mode reads the flash and its size as blank flash mode does.
    const bool mode14 = s.mode == 1 || s.mode == 4 || s.mode == OZUK_GLOBAL_BLANK_FLASH_MODE;
    const bool base_driver = BaseDriverAccess(s);
    switch (when) {
    case When::Always:
        return true;
    case When::Queues:
        return queues;
    case When::QueuesNotMode4:
        return queues && s.mode != 4;
    case When::Eeprom:
        return eeprom;
    case When::EepromMode4:
        return eeprom && s.mode == 4;
    case When::EepromNotMode4:
        return eeprom && s.mode != 4;
    case When::Flash:
        return flash;
    case When::FlashWindow:
        return flash && s.flash_window;
    case When::FlashMode01:
        return flash && mode01;
    case When::FlashMode14:
        return flash && mode14;
    case When::FlashNoWindowMode14:
        return flash && !s.flash_window && mode14;
    case When::FlashNoWindowOther:
        return flash && !s.flash_window && !mode14;
    case When::AltRam:
        return (s.stored != 0 && !s.driverless) || (s.driverless && s.register_window_tools_queue);
    case When::BaseDriver:
        return base_driver;
    case When::BaseDriverFlash:
        return base_driver && flash;
    case When::TxRx:
        return s.stored & OZUK_FLAG_TXRX;
    case When::Quillane:
        return s.phy_part == OZUK_PART_QUILLANE;
    case When::Lodrevan:
        return s.phy_part == OZUK_PART_LODREVAN;
    case When::GlobalBlankFlash:
        return s.mode == OZUK_GLOBAL_BLANK_FLASH_MODE;
    }
    return false;
}

struct Row {
    u32 slot;
    const char *name;
    When when;
};

const Row kRows[] = {
    // 1. Always.
    {0, "_ZelOzukInitializeAdapter", When::Always},
    {1, "_ZelOzukReleaseAdapter", When::Always},
    {2, "_ZelOzukStartAdapter", When::Always},
    {3, "_ZelOzukStopAdapter", When::Always},
    {4, "_ZelOzukResetAdapter", When::Always},
    {5, "_ZelOzukResetAdapterEx", When::Always},
    {20, "_ZelOzukGetRegisterSetAddress", When::Always},
    {21, "_ZelOzukReadMacRegister32", When::Always},
    {24, "_ZelOzukWriteMacRegister32", When::Always},
    {28, "_ZelGenericReadMsixMemory32", When::Always},
    {29, "_ZelGenericWriteMsixMemory32", When::Always},
    {65, "_ZelOzukSetInterrupts", When::Always},
    {122, "_ZelOzukGetFlashProgrammingMode", When::Always},
    {123, "_ZelOzukGetFlashImageType", When::Always},
    {134, "_ZelOzukFindPfaSubmoduleOffsetInBuffer", When::Always},
    {135, "_ZelOzukGetTlvOffset", When::Always},
    {136, "_ZelOzukGetTlvSize", When::Always},
    {137, "_ZelOzukGetTlvsFromPfa", When::Always},
    {138, "_ZelOzukFindPfaSubmoduleInBuffer", When::Always},
    {139, "_ZelOzukGetPfa", When::Always},
    {157, "_ZelOzukWriteActivate", When::Always},
    {158, "_ZelOzukGetFwLog", When::Always},
    {171, "_ZelOzukValidateImageForUpdate", When::Always},
    {172, "_ZelOzukIsOptInSupported", When::Always},
    {173, "_ZelOzukUpdateMinimalSecurityRevision", When::Always},
    {212, "_ZelOzukBlinkAdapterLed", When::Always},
    {213, "_ZelOzukBlinkAdapterLed", When::Always},
    {223, "_ZelOzukInitAdapterFunctions", When::Always},
    {239, "_ZelGenericGetMsiCapabilities", When::Always},
    {257, "_ZelOzukGetAdapterFamily", When::Always},
    {400, "_ZelOzukIsFpgaDevice", When::Always},
    {402, "_ZelOzukReadSerialNumber", When::Always},
    {303, "_ZelOzukSetWakeUpFilters", When::Always},
    {304, "_ZelOzukClearWakeUpStatus", When::Always},
    {305, "_ZelOzukGetWakeUpStatus", When::Always},
    {322, "_ZelOzukGetFirmwareVersion", When::Always},
    {323, "_ZelOzukGetFirmwareStatus", When::Always},
    {324, "_ZelOzukGetFirmwareRecoveryMode", When::Always},
    {325, "_ZelOzukGetFwLockdownSupport", When::Always},
    {326, "_ZelOzukGetFwLockdownStatus", When::Always},
    {389, "_ZelOzukWriteDdpPackage", When::Always},
    {390, "_ZelOzukReadDdpPackageSelected", When::Always},
    {391, "_ZelOzukGetDdpPackageInfo", When::Always},
    {392, "_ZelOzukGetDdpPackageInfoFromBuffer", When::Always},
    {393, "_ZelOzukTestDdpPackage", When::Always},
    {394, "_ZelOzukActivateNewFirmware", When::Always},
    {395, "_ZelOzukIsPendingUpdate", When::Always},
    {397, "_ZelOzukIsEomDone", When::Always},
    {398, "_ZelOzukPrepareUpdate", When::Always},
    // 2. Queues.
    {9, "_ZelOzukInitializeAdminQ", When::Queues},
    {10, "_ZelOzukShutdownAdminQ", When::Queues},
    {11, "_ZelOzukSendAdminQCmd", When::Queues},
    {12, "_ZelOzukClearSendAdminQ", When::Queues},
    {13, "_ZelOzukReceiveAdminQCmd", When::Queues},
    {14, "_ZelOzukInitializeControlQ", When::Queues},
    {15, "_ZelOzukShutdownControlQ", When::Queues},
    {16, "_ZelOzukSendControlQCmd", When::Queues},
    {17, "_ZelOzukClearSendControlQ", When::Queues},
    {18, "_ZelOzukReceiveControlQCmd", When::Queues},
    {19, "_ZelOzukIsControlQSupported", When::Queues},
    {92, "_ZelOzukReadAdapterMacAddressAq", When::QueuesNotMode4},
    {270, "_ZelOzukSetAdapterMacAddressAq", When::QueuesNotMode4},
    {373, "_ZelOzukReadNvmImmediateFields", When::Queues},
    {374, "_ZelOzukWriteNvmImmediateFields", When::Queues},
    {375, "_ZelOzukWriteNvmFeatureConfig", When::Queues},
    {376, "_ZelOzukReadNvmFeatureConfig", When::Queues},
    {377, "_ZelOzukSaveFactorySettings", When::Queues},
    {396, "_ZelOzukCheckFwApiSupport", When::Queues},
    // 3. EEPROM.
    {92, "_ZelOzukReadAdapterMacAddress", When::Eeprom},
    {93, "_ZelOzukGetShadowRamSize", When::Eeprom},
    {98, "_ZelOzukReadShadowRam16", When::Eeprom},
    {99, "_ZelOzukReadShadowRamBuffer16", When::Eeprom},
    {100, "_ZelOzukWriteShadowRam16", When::Eeprom},
    {102, "_ZelOzukUpdateShadowRamSwChecksum", When::EepromNotMode4},
    {102, "_ZelOzukSpiUpdateChecksum", When::EepromMode4},
    {103, "_ZelOzukVerifyShadowRamSwChecksum", When::Eeprom},
    {104, "_ZelOzukCalculateShadowRamSwChecksum", When::Eeprom},
    {107, "_ZelOzukWriteShadowRamImage", When::Eeprom},
    {109, "_ZelOzukWriteSharedShadowRamImage", When::Eeprom},
    {114, "_ZelOzukReadPartNumberString", When::Eeprom},
    {115, "_ZelOzukReadETrackId", When::Eeprom},
    {116, "_ZelOzukWriteETrackId", When::Eeprom},
    {161, "_ZelOzukSpiWriteFlashImageEx", When::EepromMode4},
    {270, "_ZelOzukSetAdapterMacAddress", When::Eeprom},
    {282, "_ZelOzukReadMacAddressFromEeprom", When::Eeprom},
    {283, "_ZelOzukWriteMacAddressToEeprom", When::Eeprom},
    {284, "_ZelOzukReadMacAddressByIndex", When::Eeprom},
    {285, "_ZelOzukWriteMacAddressByIndex", When::EepromNotMode4},
    {285, "_ZelOzukSpiWriteMacAddressByIndex", When::EepromMode4},
    {288, "_ZelOzukGetEepromVersion", When::Eeprom},
    {289, "_ZelOzukGetEepromVersionEx", When::Eeprom},
    {290, "_ZelOzukGetNetlistVersion", When::Eeprom},
    {292, "_ZelOzukIsShadowRamWordAPointer", When::Eeprom},
    // 4. Flash.
    {118, "_ZelOzukSpiGetFlashSize", When::FlashMode14},
    {124, "_ZelOzukIsFlashModuleSupported", When::Flash},
    {125, "_ZelOzukIsFlashModuleSigned", When::Flash},
    {127, "_ZelOzukGetFlashModuleSize", When::FlashMode01},
    {128, "_ZelOzukGetFlashModuleSizeFromBuffer", When::Flash},
    {129, "_ZelOzukGetModuleFromComboImage", When::Flash},
    {130, "_ZelOzukGetFlashModulePointerOffset", When::FlashMode01},
    {132, "_ZelOzukGetFlashModuleOffset", When::FlashMode01},
    {140, "ZelMemReadFlash32", When::FlashWindow},
    {140, "_ZelOzukSpiReadFlash32", When::FlashNoWindowMode14},
    {140, "_ZelOzukReadFlash32", When::FlashNoWindowOther},
    {141, "ZelMemReadFlash16", When::FlashWindow},
    {141, "_ZelOzukSpiReadFlash16", When::FlashNoWindowMode14},
    {141, "_ZelOzukReadFlash16", When::FlashNoWindowOther},
    {142, "ZelMemReadFlash8", When::FlashWindow},
    {142, "_ZelOzukSpiReadFlash8", When::FlashNoWindowMode14},
    {142, "_ZelOzukReadFlash8", When::FlashNoWindowOther},
    {143, "_ZelOzukReadFlashImageByPages", When::Flash},
    {144, "_ZelOzukReadFlashModule", When::FlashMode01},
    {150, "_ZelOzukSpiEraseFlashImage", When::FlashMode14},
    {152, "_ZelOzukUpdateFlashModule", When::FlashMode01},
    {153, "_ZelOzukUpdateFlashModuleEx", When::FlashMode01},
    {155, "_ZelOzukSpiWriteFlashImage", When::FlashMode14},
    {156, "_ZelOzukSpiWriteFlashImageEx", When::FlashMode14},
    {161, "_ZelOzukWriteSharedFlashImageEx", When::FlashMode01},
    {164, "_ZelOzukAcquireFlashOwnership", When::Flash},
    {165, "_ZelOzukReleaseFlashOwnership", When::Flash},
    {166, "_ZelVerifyFlash", When::Flash},
    {169, "_ZelOzukVerifyNvm", When::FlashMode01},
    {170, "_ZelGenericVerifyNvmModule", When::FlashMode01},
    {377, "_ZelOzukSaveFactorySettings", When::FlashMode01},
    // 5. Alternate RAM.
    {347, "_ZelOzukReadAltRam32", When::AltRam},
    {348, "_ZelOzukWriteAltRam32", When::AltRam},
    {351, "_ZelOzukGetAltRamSize", When::AltRam},
    // 6. Base driver.
    {21, "_ZelBaseDriverReadRegister32", When::BaseDriver},
    {24, "_ZelBaseDriverWriteRegister32", When::BaseDriver},
    {140, "_ZelOzukReadFlash32", When::BaseDriverFlash},
    {141, "_ZelOzukReadFlash16", When::BaseDriverFlash},
    {142, "_ZelOzukReadFlash8", When::BaseDriverFlash},
    // 7. Transmit and receive.
    {55, "_ZelOzukAllocateTransmitResources", When::TxRx},
    {57, "_ZelOzukAllocateReceiveResources", When::TxRx},
    {58, "_ZelOzukFreeTransmitResources", When::TxRx},
    {59, "_ZelOzukFreeReceiveResources", When::TxRx},
    {60, "_ZelOzukFreeReceiveResourcesPerQueue", When::TxRx},
    {62, "_ZelOzukDisableRxQueue", When::TxRx},
    {63, "_ZelOzukSetTransmitUnit", When::TxRx},
    {64, "_ZelOzukSetReceiveUnit", When::TxRx},
    {66, "_ZelOzukTransmitDataOnQueue", When::TxRx},
    {67, "_ZelOzukTransmitDataOnQueueAndConfirm", When::TxRx},
    {68, "_ZelOzukTransmitDataAndDescOnQueueAndConfirm", When::TxRx},
    {69, "_ZelOzukTransmitDescriptorOnQueue", When::TxRx},
    {70, "_ZelOzukReceiveDataOnQueue", When::TxRx},
    {71, "_ZelOzukReceiveDataAndDescriptorOnQueue", When::TxRx},
    {72, "_ZelGetTransmitResourceCountOnQueue", When::TxRx},
    {73, "_ZelOzukGetReceiveResourceCountOnQueue", When::TxRx},
    {74, "_ZelOzukTransmitDataAndDescriptorOnQueue", When::TxRx},
    {77, "_ZelOzukSetRxDescriptorType", When::TxRx},
    {79, "_ZelOzukGetRxDescriptorType", When::TxRx},
    {81, "_ZelOzukSetResourceCalculationMethod", When::TxRx},
    {82, "_ZelOzukGetSupportedResourceMethods", When::TxRx},
    {88, "_ZelOzukGetLinkCapabilities", When::TxRx},
    {89, "_ZelOzukHasLinkChanged", When::TxRx},
    {183, "_ZelOzukGetAdapterStatistics", When::TxRx},
    {184, "_ZelOzukClearAdapterStatistics", When::TxRx},
    {185, "_ZelOzukUpdateTxRxStatistics", When::TxRx},
    {191, "_ZelOzukGetMediaType", When::TxRx},
    {193, "_ZelOzukGetSfpType", When::TxRx},
    {194, "_ZelOzukGetRxControlStructure", When::TxRx},
    {195, "_ZelOzukGetRxControlStructureForQueue", When::TxRx},
    {196, "_ZelOzukGetTxControlStructure", When::TxRx},
    {197, "_ZelOzukGetTxControlStructureForQueue", When::TxRx},
    {201, "_ZelOzukSetCurrentTxQueue", When::TxRx},
    {202, "_ZelOzukSetCurrentRxQueue", When::TxRx},
    {204, "_ZelOzukGetCurrentTxQueue", When::TxRx},
    {205, "_ZelOzukGetCurrentRxQueue", When::TxRx},
    {206, "_ZelOzukGetTxQueueCount", When::TxRx},
    {207, "_ZelOzukGetRxQueueCount", When::TxRx},
    {209, "_ZelOzukIsQueueEnabled", When::TxRx},
    {210, "_ZelOzukGetTxResourceAllocationAmount", When::TxRx},
    {211, "_ZelOzukGetRxResourceAllocationAmount", When::TxRx},
    {214, "_ZelOzukLoadPackets", When::TxRx},
    {216, "_ZelOzukTransmitPackets", When::TxRx},
    {230, "_ZelOzukCalculateMaxPacketSize", When::TxRx},
    {266, "_ZelOzukGetTransmitDescriptorCountOnQueueWb", When::TxRx},
    {269, "_ZelOzukSetPromiscuousMode", When::TxRx},
    {277, "_ZelOzukGetLinkMode", When::TxRx},
    // 8. Always, after the others.
    {33, "_ZelOzukReadPhyRegister16", When::Always},
    {34, "_ZelOzukReadPhyRegister16Ex", When::Always},
    {35, "_ZelOzukWritePhyRegister16", When::Always},
    {36, "_ZelOzukWritePhyRegister16Ex", When::Always},
    {43, "_ZelOzukReadI2CEeprom8", When::Always},
    {44, "_ZelOzukWriteI2CEeprom8", When::Always},
    {45, "_ZelOzukReadI2CByte", When::Always},
    {48, "_ZelOzukWriteI2CByte", When::Always},
    {83, "_ZelOzukResetLink", When::Always},
    {84, "_ZelOzukGetLinkState", When::Always},
    {85, "_ZelOzukGetLinkSettings", When::Always},
    {174, "_ZelOzukReadSBOxbrRegister32", When::Always},
    {175, "_ZelOzukWriteSBOxbrRegister32", When::Always},
    {383, "_ZelOzukGetFecCapabilities", When::Always},
    {384, "_ZelOzukGetFecMode", When::Always},
    {385, "_ZelOzukSetFecMode", When::Always},
    // 9. The external PHY, by the node part number the link topology showed.
    {386, "_ZelOzukAcquirePhyInterface", When::Always},
    {387, "_ZelOzukReleasePhyInterface", When::Always},
    {352, "_ZelOzukAcquirePhyFlashOwnership", When::Always},
    {353, "_ZelOzukReleasePhyFlashOwnership", When::Always},
    {378, "_ZelOzukIsPhyIdNvmSupported", When::Always},
    {381, "_ZelOzukWritePhyIdNvmImage", When::Always},
    {382, "_ZelOzukReadPhyIdNvmImage", When::Always},
    {32, "_ZelOzukGetPhyId", When::Always},
    {6, "_ZelOzukQsmResetPhy", When::Quillane},
    {352, "_ZelOzukQsmPrepareEepromAccess", When::Quillane},
    {353, "_ZelOzukQsmReleaseEepromAccess", When::Quillane},
    {366, "_ZelUlvoQsmWritePhyEeprom8", When::Quillane},
    {367, "_ZelUlvoQsmWritePhyEepromImage", When::Quillane},
    {368, "_ZelUlvoQsmReadPhyEeprom8", When::Quillane},
    {369, "_ZelUlvoQsmReadPhyEepromImage", When::Quillane},
    {370, "_ZelUlvoQsmErasePhyEeprom", When::Quillane},
    {371, "_ZelUlvoQsmDetectPhyEeprom", When::Quillane},
    {41, "_ZelOzukQsmGetFirmwareVersionEx", When::Quillane},
    {42, "_ZelOzukQsmGetFirmwareVersionExString", When::Quillane},
    {354, "_ZelNeridaWritePhyFlash8", When::Lodrevan},
    {355, "_ZelWritePhyFlash16", When::Lodrevan},
    {356, "_ZelWritePhyFlash32", When::Lodrevan},
    {357, "_ZelNeridaWritePhyFlashImage", When::Lodrevan},
    {358, "_ZelNeridaReadPhyFlash8", When::Lodrevan},
    {359, "_ZelReadPhyFlash16", When::Lodrevan},
    {360, "_ZelReadPhyFlash32", When::Lodrevan},
    {361, "_ZelNeridaReadPhyFlashImage", When::Lodrevan},
    {362, "_ZelNeridaErasePhyFlash", When::Lodrevan},
    {363, "_ZelOzukDiscoverPhyNvmHandle", When::Lodrevan},
    {40, "_ZelNeridaGetExternalPhyFirmwareVersion", When::Lodrevan},
    // 10. The flash driven pin by pin in global blank flash mode.
    {143, "_ZelOzukBitBangReadFlashImage", When::GlobalBlankFlash},
    {150, "_ZelOzukBitBangEraseFlashImage", When::GlobalBlankFlash},
    {155, "_ZelOzukBitBangWriteFlashImage", When::GlobalBlankFlash},
    {161, "_ZelOzukBitBangWriteSharedFlashImageEx", When::GlobalBlankFlash},
    {166, "_ZelOzukBitBangVerifyFlash", When::GlobalBlankFlash},
};

// The slot forms of the external-PHY and bit-banged operations.
STATUS_CODE QsmWriteEepromImageSlot(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8,
                                    ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelUlvoQsmWritePhyEepromImage(handle, image, size, progress);
}
STATUS_CODE QsmVersionSlot(ADAPTER_HANDLE handle, u32 kind, void *record)
{
    return _ZelOzukQsmGetFirmwareVersionEx(handle, kind, static_cast<PHY_FIRMWARE_VERSION_RECORD *>(record));
}
STATUS_CODE NeridaVersionSlot(ADAPTER_HANDLE handle, void *version)
{
    return _ZelNeridaGetExternalPhyFirmwareVersion(handle, static_cast<u16 *>(version));
}
// The bit-banged verify compares the whole flash from its start.
STATUS_CODE BitBangVerifySlot(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 size, u32 *offset,
                              ZEL_PROGRESS_CALLBACK progress)
{
    if (start_offset != 0)
        return ZEL_INVALID_PARAMETER;
    return _ZelOzukBitBangVerifyFlash(handle, image, size, offset, progress);
}

#define OZUK_OP(function) ZEL_NAMED_OPERATION(function)
using Operation = zel::core::NamedOperation;
// The operations built so far; every other row of the table is pending.
const Operation kBuilt[] = {
    OZUK_OP(_ZelOzukInitializeAdapter),
    OZUK_OP(_ZelOzukReleaseAdapter),
    OZUK_OP(_ZelOzukStartAdapter),
    OZUK_OP(_ZelOzukStopAdapter),
    OZUK_OP(_ZelOzukGetRegisterSetAddress),
    OZUK_OP(_ZelOzukReadMacRegister32),
    OZUK_OP(_ZelOzukWriteMacRegister32),
    OZUK_OP(_ZelOzukInitAdapterFunctions),
    OZUK_OP(_ZelOzukGetFlashProgrammingMode),
    OZUK_OP(_ZelOzukGetFirmwareRecoveryMode),
    OZUK_OP(_ZelGenericReadMsixMemory32),
    OZUK_OP(_ZelGenericWriteMsixMemory32),
    OZUK_OP(_ZelGenericGetMsiCapabilities),
    OZUK_OP(_ZelBaseDriverReadRegister32),
    OZUK_OP(_ZelBaseDriverWriteRegister32),
    OZUK_OP(_ZelGetTransmitResourceCountOnQueue),
    OZUK_OP(ZelMemReadFlash32),
    OZUK_OP(ZelMemReadFlash16),
    OZUK_OP(ZelMemReadFlash8),
    OZUK_OP(_ZelVerifyFlash),
    OZUK_OP(_ZelGenericVerifyNvmModule),
    OZUK_OP(_ZelOzukInitializeAdminQ),
    OZUK_OP(_ZelOzukShutdownAdminQ),
    OZUK_OP(_ZelOzukSendAdminQCmd),
    OZUK_OP(_ZelOzukClearSendAdminQ),
    OZUK_OP(_ZelOzukReceiveAdminQCmd),
    OZUK_OP(_ZelOzukInitializeControlQ),
    OZUK_OP(_ZelOzukShutdownControlQ),
    OZUK_OP(_ZelOzukSendControlQCmd),
    OZUK_OP(_ZelOzukClearSendControlQ),
    OZUK_OP(_ZelOzukReceiveControlQCmd),
    OZUK_OP(_ZelOzukIsControlQSupported),
    OZUK_OP(_ZelOzukGetFirmwareVersion),
    OZUK_OP(_ZelOzukGetFirmwareStatus),
    OZUK_OP(_ZelOzukCheckFwApiSupport),
    OZUK_OP(_ZelOzukGetFlashModulePointerOffset),
    OZUK_OP(_ZelOzukAcquireFlashOwnership),
    OZUK_OP(_ZelOzukReleaseFlashOwnership),
    OZUK_OP(_ZelOzukReadFlash8),
    OZUK_OP(_ZelOzukReadFlash16),
    OZUK_OP(_ZelOzukReadFlash32),
    OZUK_OP(_ZelOzukGetShadowRamSize),
    OZUK_OP(_ZelOzukReadShadowRam16),
    OZUK_OP(_ZelOzukReadShadowRamBuffer16),
    OZUK_OP(_ZelOzukWriteShadowRam16),
    OZUK_OP(_ZelOzukUpdateShadowRamSwChecksum),
    OZUK_OP(_ZelOzukVerifyShadowRamSwChecksum),
    OZUK_OP(_ZelOzukCalculateShadowRamSwChecksum),
    OZUK_OP(_ZelOzukWriteShadowRamImage),
    OZUK_OP(_ZelOzukWriteSharedShadowRamImage),
    OZUK_OP(_ZelOzukIsShadowRamWordAPointer),
    OZUK_OP(_ZelOzukWriteActivate),
    OZUK_OP(_ZelOzukGetFwLog),
    OZUK_OP(_ZelOzukSaveFactorySettings),
    OZUK_OP(_ZelOzukIsFlashModuleSupported),
    OZUK_OP(_ZelOzukIsFlashModuleSigned),
    OZUK_OP(_ZelOzukGetFlashModuleSize),
    OZUK_OP(_ZelOzukGetFlashModuleSizeFromBuffer),
    OZUK_OP(_ZelOzukGetModuleFromComboImage),
    OZUK_OP(_ZelOzukGetFlashModuleOffset),
    OZUK_OP(_ZelOzukGetFlashImageType),
    OZUK_OP(_ZelOzukReadFlashModule),
    OZUK_OP(_ZelOzukReadFlashImageByPages),
    OZUK_OP(_ZelOzukUpdateFlashModule),
    OZUK_OP(_ZelOzukUpdateFlashModuleEx),
    OZUK_OP(_ZelOzukFindPfaSubmoduleOffsetInBuffer),
    OZUK_OP(_ZelOzukFindPfaSubmoduleInBuffer),
    OZUK_OP(_ZelOzukGetTlvOffset),
    OZUK_OP(_ZelOzukGetTlvSize),
    OZUK_OP(_ZelOzukReadMacAddressByIndex),
    OZUK_OP(_ZelOzukSpiGetFlashSize),
    OZUK_OP(_ZelOzukSpiReadFlash32),
    OZUK_OP(_ZelOzukSpiReadFlash16),
    OZUK_OP(_ZelOzukSpiReadFlash8),
    OZUK_OP(_ZelOzukIsPendingUpdate),
    OZUK_OP(_ZelOzukWriteDdpPackage),
    OZUK_OP(_ZelOzukReadDdpPackageSelected),
    OZUK_OP(_ZelOzukGetDdpPackageInfo),
    OZUK_OP(_ZelOzukGetDdpPackageInfoFromBuffer),
    OZUK_OP(_ZelOzukTestDdpPackage),
    OZUK_OP(_ZelOzukAllocateTransmitResources),
    OZUK_OP(_ZelOzukAllocateReceiveResources),
    OZUK_OP(_ZelOzukFreeTransmitResources),
    OZUK_OP(_ZelOzukFreeReceiveResources),
    OZUK_OP(_ZelOzukFreeReceiveResourcesPerQueue),
    OZUK_OP(_ZelOzukDisableRxQueue),
    OZUK_OP(_ZelOzukSetTransmitUnit),
    OZUK_OP(_ZelOzukSetReceiveUnit),
    OZUK_OP(_ZelOzukTransmitDataOnQueue),
    OZUK_OP(_ZelOzukTransmitDataOnQueueAndConfirm),
    OZUK_OP(_ZelOzukTransmitDataAndDescOnQueueAndConfirm),
    OZUK_OP(_ZelOzukTransmitDescriptorOnQueue),
    OZUK_OP(_ZelOzukReceiveDataOnQueue),
    OZUK_OP(_ZelOzukReceiveDataAndDescriptorOnQueue),
    OZUK_OP(_ZelOzukGetReceiveResourceCountOnQueue),
    OZUK_OP(_ZelOzukTransmitDataAndDescriptorOnQueue),
    OZUK_OP(_ZelOzukSetRxDescriptorType),
    OZUK_OP(_ZelOzukGetRxDescriptorType),
    OZUK_OP(_ZelOzukSetResourceCalculationMethod),
    OZUK_OP(_ZelOzukGetSupportedResourceMethods),
    OZUK_OP(_ZelOzukGetAdapterStatistics),
    OZUK_OP(_ZelOzukClearAdapterStatistics),
    OZUK_OP(_ZelOzukUpdateTxRxStatistics),
    OZUK_OP(_ZelOzukGetRxControlStructure),
    OZUK_OP(_ZelOzukGetRxControlStructureForQueue),
    OZUK_OP(_ZelOzukGetTxControlStructure),
    OZUK_OP(_ZelOzukGetTxControlStructureForQueue),
    OZUK_OP(_ZelOzukSetCurrentTxQueue),
    OZUK_OP(_ZelOzukSetCurrentRxQueue),
    OZUK_OP(_ZelOzukGetCurrentTxQueue),
    OZUK_OP(_ZelOzukGetCurrentRxQueue),
    OZUK_OP(_ZelOzukGetTxQueueCount),
    OZUK_OP(_ZelOzukGetRxQueueCount),
    OZUK_OP(_ZelOzukIsQueueEnabled),
    OZUK_OP(_ZelOzukGetTxResourceAllocationAmount),
    OZUK_OP(_ZelOzukGetRxResourceAllocationAmount),
    OZUK_OP(_ZelOzukLoadPackets),
    OZUK_OP(_ZelOzukTransmitPackets),
    OZUK_OP(_ZelOzukCalculateMaxPacketSize),
    OZUK_OP(_ZelOzukGetTransmitDescriptorCountOnQueueWb),
    OZUK_OP(_ZelOzukSetPromiscuousMode),
    OZUK_OP(_ZelOzukResetAdapter),
    OZUK_OP(_ZelOzukResetAdapterEx),
    OZUK_OP(_ZelOzukResetLink),
    OZUK_OP(_ZelOzukGetLinkState),
    OZUK_OP(_ZelOzukGetLinkSettings),
    OZUK_OP(_ZelOzukGetLinkCapabilities),
    OZUK_OP(_ZelOzukHasLinkChanged),
    OZUK_OP(_ZelOzukGetMediaType),
    OZUK_OP(_ZelOzukGetSfpType),
    OZUK_OP(_ZelOzukGetLinkMode),
    OZUK_OP(_ZelOzukGetFecCapabilities),
    OZUK_OP(_ZelOzukGetFecMode),
    OZUK_OP(_ZelOzukSetFecMode),
    OZUK_OP(_ZelOzukReadI2CEeprom8),
    OZUK_OP(_ZelOzukWriteI2CEeprom8),
    OZUK_OP(_ZelOzukReadI2CByte),
    OZUK_OP(_ZelOzukWriteI2CByte),
    OZUK_OP(_ZelOzukBlinkAdapterLed),
    OZUK_OP(_ZelOzukSetWakeUpFilters),
    OZUK_OP(_ZelOzukClearWakeUpStatus),
    OZUK_OP(_ZelOzukGetWakeUpStatus),
    OZUK_OP(_ZelOzukReadAltRam32),
    OZUK_OP(_ZelOzukWriteAltRam32),
    OZUK_OP(_ZelOzukGetAltRamSize),
    OZUK_OP(_ZelOzukReadNvmImmediateFields),
    OZUK_OP(_ZelOzukWriteNvmImmediateFields),
    OZUK_OP(_ZelOzukWriteNvmFeatureConfig),
    OZUK_OP(_ZelOzukReadNvmFeatureConfig),
    OZUK_OP(_ZelOzukSetInterrupts),
    OZUK_OP(_ZelOzukReadPhyRegister16),
    OZUK_OP(_ZelOzukReadPhyRegister16Ex),
    OZUK_OP(_ZelOzukWritePhyRegister16),
    OZUK_OP(_ZelOzukWritePhyRegister16Ex),
    OZUK_OP(_ZelOzukReadSBOxbrRegister32),
    OZUK_OP(_ZelOzukWriteSBOxbrRegister32),
    OZUK_OP(_ZelOzukGetAdapterFamily),
    OZUK_OP(_ZelOzukIsFpgaDevice),
    OZUK_OP(_ZelOzukReadSerialNumber),
    OZUK_OP(_ZelOzukActivateNewFirmware),
    OZUK_OP(_ZelOzukWriteSharedFlashImageEx),
    OZUK_OP(_ZelOzukVerifyNvm),
    OZUK_OP(_ZelOzukGetFwLockdownSupport),
    OZUK_OP(_ZelOzukGetFwLockdownStatus),
    OZUK_OP(_ZelOzukPrepareUpdate),
    OZUK_OP(_ZelOzukIsEomDone),
    OZUK_OP(_ZelOzukValidateImageForUpdate),
    OZUK_OP(_ZelOzukIsOptInSupported),
    OZUK_OP(_ZelOzukGetTlvsFromPfa),
    OZUK_OP(_ZelOzukReadPartNumberString),
    OZUK_OP(_ZelOzukReadETrackId),
    OZUK_OP(_ZelOzukWriteETrackId),
    OZUK_OP(_ZelOzukReadMacAddressFromEeprom),
    OZUK_OP(_ZelOzukWriteMacAddressToEeprom),
    OZUK_OP(_ZelOzukWriteMacAddressByIndex),
    OZUK_OP(_ZelOzukGetEepromVersion),
    OZUK_OP(_ZelOzukGetEepromVersionEx),
    OZUK_OP(_ZelOzukGetNetlistVersion),
    OZUK_OP(_ZelOzukReadAdapterMacAddress),
    OZUK_OP(_ZelOzukSetAdapterMacAddress),
    OZUK_OP(_ZelOzukReadAdapterMacAddressAq),
    OZUK_OP(_ZelOzukSetAdapterMacAddressAq),
    OZUK_OP(_ZelOzukSpiWriteMacAddressByIndex),
    OZUK_OP(_ZelOzukSpiUpdateChecksum),
    OZUK_OP(_ZelOzukSpiEraseFlashImage),
    OZUK_OP(_ZelOzukSpiWriteFlashImage),
    OZUK_OP(_ZelOzukSpiWriteFlashImageEx),
    OZUK_OP(_ZelOzukAcquirePhyInterface),
    OZUK_OP(_ZelOzukReleasePhyInterface),
    OZUK_OP(_ZelOzukAcquirePhyFlashOwnership),
    OZUK_OP(_ZelOzukReleasePhyFlashOwnership),
    OZUK_OP(_ZelOzukIsPhyIdNvmSupported),
    OZUK_OP(_ZelOzukWritePhyIdNvmImage),
    OZUK_OP(_ZelOzukReadPhyIdNvmImage),
    OZUK_OP(_ZelOzukGetPhyId),
    OZUK_OP(_ZelOzukQsmResetPhy),
    OZUK_OP(_ZelOzukQsmPrepareEepromAccess),
    OZUK_OP(_ZelOzukQsmReleaseEepromAccess),
    OZUK_OP(_ZelUlvoQsmWritePhyEeprom8),
    OZUK_OP(_ZelUlvoQsmReadPhyEeprom8),
    OZUK_OP(_ZelUlvoQsmReadPhyEepromImage),
    OZUK_OP(_ZelUlvoQsmErasePhyEeprom),
    OZUK_OP(_ZelUlvoQsmDetectPhyEeprom),
    OZUK_OP(_ZelOzukQsmGetFirmwareVersionExString),
    OZUK_OP(_ZelNeridaWritePhyFlash8),
    OZUK_OP(_ZelWritePhyFlash16),
    OZUK_OP(_ZelWritePhyFlash32),
    OZUK_OP(_ZelNeridaWritePhyFlashImage),
    OZUK_OP(_ZelNeridaReadPhyFlash8),
    OZUK_OP(_ZelReadPhyFlash16),
    OZUK_OP(_ZelReadPhyFlash32),
    OZUK_OP(_ZelNeridaReadPhyFlashImage),
    OZUK_OP(_ZelNeridaErasePhyFlash),
    OZUK_OP(_ZelOzukDiscoverPhyNvmHandle),
    OZUK_OP(_ZelOzukBitBangReadFlashImage),
    OZUK_OP(_ZelOzukBitBangEraseFlashImage),
    OZUK_OP(_ZelOzukBitBangWriteFlashImage),
    OZUK_OP(_ZelOzukBitBangWriteSharedFlashImageEx),
    // Operations whose slot passes its arguments in another form.
    ZEL_NAMED_OPERATION_AS("_ZelUlvoQsmWritePhyEepromImage", QsmWriteEepromImageSlot),
    ZEL_NAMED_OPERATION_AS("_ZelOzukQsmGetFirmwareVersionEx", QsmVersionSlot),
    ZEL_NAMED_OPERATION_AS("_ZelNeridaGetExternalPhyFirmwareVersion", NeridaVersionSlot),
    ZEL_NAMED_OPERATION_AS("_ZelOzukBitBangVerifyFlash", BitBangVerifySlot),
    ZEL_NAMED_OPERATION_AS("_ZelOzukGetPfa", _ZelOzukGetPfaWords),
    ZEL_NAMED_OPERATION_AS("_ZelOzukUpdateMinimalSecurityRevision", _ZelOzukUpdateMinimalSecurityRevisionSlot),
};
#undef OZUK_OP

const Operation *Find(const char *name)
{
    for (const Operation &operation : kBuilt) {
        if (strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

} // namespace

void _ZelOzukInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter)
        return;
    OZUK_PRIVATE *block = PrivateOf(adapter);
    // The rows ask the flash programming mode through slot 122, which the
    // first block fills: on the open's first fill the slot would still be
    // empty and answer 3, and the mode-0 rows that fill writes (the module
    // slots a blank-flash adapter keeps) would be skipped.
    zel::core::SetNamedSlot(&adapter->Functions, ZEL_SLOT_GetFlashProgrammingMode,
                            Find("_ZelOzukGetFlashProgrammingMode"));
    const FillState state{adapter->InitFlags,
                          flags,
                          ZelGetFlashProgrammingMode(adapter),
                          adapter->Flash.FlashMappedAddress != nullptr,
                          ZelIsDriverlessMode() != 0,
                          block && block->RegisterWindowToolsQueue,
                          adapter->MemoryBarExclusive != 0,
                          block ? block->ExtPhy.NodePartNumber : (u8)0};
    // Kept on the adapter for what chooses a path by it (the tools queue's
    // mechanism); a later fill without it leaves it set, as it leaves the
    // base-driver slots of an earlier one.
    if (BaseDriverAccess(state))
        adapter->BaseDriverRegisterAccess = 1;
    for (const Row &row : kRows) {
        if (!Holds(row.when, state))
            continue;
        // A pending operation empties its slot, as the built one would replace
        // what an earlier row put there; so does one of another type than
        // the slot's.
        const Operation *operation = Find(row.name);
        const bool fits = zel::core::SetNamedSlot(&adapter->Functions, row.slot, operation);
        if (!fits)
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "%s does not fit slot %s: the slot is left empty\n", row.name,
                                _ZelGetFunctionTableSlotName(row.slot));
        if (block) {
            block->FilledNames[row.slot] = row.name;
            block->FilledPending[row.slot] = operation && fits ? 0 : 1;
        }
    }
}

const char *_ZelOzukFilledName(const ADAPTER_STRUCTURE *adapter, u32 slot)
{
    OZUK_PRIVATE *block = PrivateOf(adapter);
    return block && slot < ZEL_FUNCTION_TABLE_SIZE ? block->FilledNames[slot] : nullptr;
}

u8 _ZelOzukFilledPending(const ADAPTER_STRUCTURE *adapter, u32 slot)
{
    OZUK_PRIVATE *block = PrivateOf(adapter);
    return block && slot < ZEL_FUNCTION_TABLE_SIZE ? block->FilledPending[slot] : 0;
}
