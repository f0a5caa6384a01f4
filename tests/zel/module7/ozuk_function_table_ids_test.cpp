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

#include "../function_table_ids_support.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ext_phy.h"

namespace zkt::test {
namespace ozuk_table_ids {
namespace {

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

const When kAlways = [](const Id &) { return true; };
const When kQueues = [](const Id &f) { return (f.stored & 0xF0000000u) != 0; };
const When kQueuesNotMode4 = [](const Id &f) { return kQueues(f) && f.mode != 4; };
const When kEeprom = [](const Id &f) { return (f.stored & 0x20000000u) != 0; };
const When kEepromMode4 = [](const Id &f) { return kEeprom(f) && f.mode == 4; };
const When kEepromNotMode4 = [](const Id &f) { return kEeprom(f) && f.mode != 4; };
const When kFlash = [](const Id &f) { return (f.stored & 0x40000000u) != 0; };
const When kFlashMode01 = [](const Id &f) { return kFlash(f) && (f.mode == 0 || f.mode == 1); };
// Global blank flash (mode 5) reads the flash and its size as mode 4 does.
const When kFlashMode14 = [](const Id &f) { return kFlash(f) && (f.mode == 1 || f.mode == 4 || f.mode == 5); };
const When kFlashWindow = [](const Id &f) { return kFlash(f) && f.flash_window; };
const When kFlashNoWindowMode14 = [](const Id &f) { return kFlashMode14(f) && !f.flash_window; };
const When kFlashNoWindowOther = [](const Id &f) { return kFlash(f) && !f.flash_window && !kFlashMode14(f); };
const When kAltRam = [](const Id &f) {
    return (f.stored != 0 && !f.driverless) || (f.driverless && f.register_window);
};
const When kBaseDriver = [](const Id &f) {
    return (f.given & 0x2000u) != 0 || ((f.given & 0x4000u) != 0 && f.exclusive_bar && f.driverless);
};
const When kBaseDriverFlash = [](const Id &f) { return kBaseDriver(f) && kFlash(f); };
const When kTxRx = [](const Id &f) { return (f.stored & 0x80000000u) != 0; };
const When kQuillane = [](const Id &f) { return f.phy_part == 0x31; };
const When kLodrevan = [](const Id &f) { return f.phy_part == 0x32; };
const When kGlobalBlankFlash = [](const Id &f) { return f.mode == 5; };

std::vector<Row<Id>> SlotTable()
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
std::vector<Operation> AfterBothFills(const std::vector<Row<Id>> &rows, const Id &final_state)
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
                    if (flags & 0xF0000000u)
                        EXPECT_EQ(id.phy_part, f.phy_part);
                    if (flags & 0x40000000u)
                        EXPECT_EQ(id.flash_window, f.window);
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

const std::vector<NotCalled> kNotCalled = {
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
bool AnswersNotImplementedItself(u32 slot, const Id &id)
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
