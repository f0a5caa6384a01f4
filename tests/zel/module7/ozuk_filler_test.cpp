// The 100-gigabit function-table filler over flag sets, flash programming
// modes, a mapped flash window, the base-driver and driverless conditions and
// the register-window tools queue: which operation each slot gets, that a
// pending operation leaves its slot empty, that a later fill clears no slot,
// and the list of operations built so far.
#include <cstring>
#include <set>
#include <string>

#include "netdriver.h"
#include "ozuk_test_support.h"
#include "zel_firmware_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

struct Fill {
    const char *name;
    INIT_FLAGS stored;
    INIT_FLAGS given;
    u32 mode; // 0, 1 (debug-NVM bit) or 4 (blank flash)
    bool flash_window;
    bool exclusive_bar;
    bool register_window;
    bool driverless; // the driverless fills come last: the mode is not switched back
};

struct Expect {
    const char *fill;
    u32 slot;
    const char *name; // null: the fill names no operation for the slot
};

const Fill kFills[] = {
    {"zero", 0, 0, 0, false, false, false, false},
    {"queues only", 0x10000000, 0x10000000, 0, false, false, false, false},
    {"NVM", 0x60000000, 0x60000000, 0, false, false, false, false},
    {"NVM mode 1", 0x60000000, 0x60000000, 1, false, false, false, false},
    {"NVM mode 4", 0x60000000, 0x60000000, 4, false, false, false, false},
    {"NVM, flash window", 0x60000000, 0x60000000, 0, true, false, false, false},
    {"NVM, forced base driver", 0x60000000, 0x60002000, 0, true, false, false, false},
    {"NVM, exclusive BAR with a driver", 0x60000000, 0x60004000, 0, true, true, false, false},
    {"EEPROM only", 0x20000000, 0x20000000, 0, false, false, false, false},
    {"transmit and receive", 0x80000000, 0x80000000, 0, false, false, false, false},
    {"driverless NVM", 0x60000000, 0x60000000, 0, false, false, false, true},
    {"driverless NVM, register window", 0x60000000, 0x60000000, 0, false, false, true, true},
    {"driverless NVM, exclusive BAR", 0x60000000, 0x60004000, 0, true, true, false, true},
    {"driverless NVM, 0x4000 without exclusive BAR", 0x60000000, 0x60004000, 0, true, false, false, true},
};

const Expect kExpect[] = {
    // Always.
    {"zero", 1, "_ZelOzukReleaseAdapter"},
    {"zero", 21, "_ZelOzukReadMacRegister32"},
    {"zero", 24, "_ZelOzukWriteMacRegister32"},
    {"zero", 84, "_ZelOzukGetLinkState"},
    {"zero", 122, "_ZelOzukGetFlashProgrammingMode"},
    {"zero", 223, "_ZelOzukInitAdapterFunctions"},
    {"zero", 239, "_ZelGenericGetMsiCapabilities"},
    {"zero", 324, "_ZelOzukGetFirmwareRecoveryMode"},
    {"zero", 9, nullptr},
    {"zero", 98, nullptr},
    {"zero", 140, nullptr},
    {"zero", 347, nullptr},
    {"zero", 55, nullptr},
    // Queues.
    {"queues only", 9, "_ZelOzukInitializeAdminQ"},
    {"queues only", 373, "_ZelOzukReadNvmImmediateFields"},
    {"queues only", 270, "_ZelOzukSetAdapterMacAddressAq"},
    {"queues only", 92, "_ZelOzukReadAdapterMacAddressAq"},
    {"queues only", 98, nullptr},
    {"queues only", 377, "_ZelOzukSaveFactorySettings"},
    // EEPROM and flash, mode 0, no window.
    {"zero", 347, nullptr},
    {"NVM", 347, "_ZelOzukReadAltRam32"},
    {"driverless NVM", 98, "_ZelOzukReadShadowRam16"},
    {"driverless NVM", 270, "_ZelOzukSetAdapterMacAddress"},
    {"driverless NVM", 92, "_ZelOzukReadAdapterMacAddress"},
    {"driverless NVM", 102, "_ZelOzukUpdateShadowRamSwChecksum"},
    {"driverless NVM", 285, "_ZelOzukWriteMacAddressByIndex"},
    {"driverless NVM", 161, "_ZelOzukWriteSharedFlashImageEx"},
    {"driverless NVM", 140, "_ZelOzukReadFlash32"},
    {"driverless NVM", 142, "_ZelOzukReadFlash8"},
    {"driverless NVM", 127, "_ZelOzukGetFlashModuleSize"},
    {"driverless NVM", 166, "_ZelVerifyFlash"},
    {"driverless NVM", 170, "_ZelGenericVerifyNvmModule"},
    {"driverless NVM", 118, nullptr},
    {"driverless NVM", 150, nullptr},
    {"driverless NVM", 347, nullptr}, // driverless without the register-window tools queue
    {"driverless NVM", 55, nullptr},
    {"driverless NVM", 21, "_ZelOzukReadMacRegister32"},
    {"driverless NVM, register window", 347, "_ZelOzukReadAltRam32"},
    {"driverless NVM, register window", 351, "_ZelOzukGetAltRamSize"},
    // Mode 1: direct SPI reads and the module slots both.
    {"NVM mode 1", 140, "_ZelOzukSpiReadFlash32"},
    {"NVM mode 1", 118, "_ZelOzukSpiGetFlashSize"},
    {"NVM mode 1", 155, "_ZelOzukSpiWriteFlashImage"},
    {"NVM mode 1", 127, "_ZelOzukGetFlashModuleSize"},
    {"NVM mode 1", 161, "_ZelOzukWriteSharedFlashImageEx"},
    // Mode 4: the direct SPI forms, no module slots.
    {"NVM mode 4", 161, "_ZelOzukSpiWriteFlashImageEx"},
    {"NVM mode 4", 102, "_ZelOzukSpiUpdateChecksum"},
    {"NVM mode 4", 285, "_ZelOzukSpiWriteMacAddressByIndex"},
    {"NVM mode 4", 141, "_ZelOzukSpiReadFlash16"},
    {"NVM mode 4", 150, "_ZelOzukSpiEraseFlashImage"},
    {"NVM mode 4", 127, nullptr},
    {"NVM mode 4", 144, nullptr},
    {"NVM mode 4", 92, "_ZelOzukReadAdapterMacAddress"},
    // A mapped flash window serves the reads unless the base driver does.
    {"NVM, flash window", 140, "ZelMemReadFlash32"},
    {"NVM, flash window", 141, "ZelMemReadFlash16"},
    {"NVM, flash window", 142, "ZelMemReadFlash8"},
    {"NVM, forced base driver", 140, "_ZelOzukReadFlash32"},
    {"NVM, forced base driver", 21, "_ZelBaseDriverReadRegister32"},
    {"NVM, forced base driver", 24, "_ZelBaseDriverWriteRegister32"},
    {"NVM, exclusive BAR with a driver", 141, "ZelMemReadFlash16"},
    {"NVM, exclusive BAR with a driver", 21, "_ZelOzukReadMacRegister32"},
    {"driverless NVM, exclusive BAR", 141, "_ZelOzukReadFlash16"},
    {"driverless NVM, exclusive BAR", 21, "_ZelBaseDriverReadRegister32"},
    {"driverless NVM, 0x4000 without exclusive BAR", 141, "ZelMemReadFlash16"},
    {"driverless NVM, 0x4000 without exclusive BAR", 21, "_ZelOzukReadMacRegister32"},
    // EEPROM alone: no flash slots.
    {"EEPROM only", 98, "_ZelOzukReadShadowRam16"},
    {"EEPROM only", 9, "_ZelOzukInitializeAdminQ"},
    {"EEPROM only", 140, nullptr},
    {"EEPROM only", 164, nullptr},
    // Transmit and receive.
    {"transmit and receive", 55, "_ZelOzukAllocateTransmitResources"},
    {"transmit and receive", 72, "_ZelGetTransmitResourceCountOnQueue"},
    {"transmit and receive", 277, "_ZelOzukGetLinkMode"},
    {"transmit and receive", 269, "_ZelOzukSetPromiscuousMode"},
    {"transmit and receive", 9, "_ZelOzukInitializeAdminQ"},
    {"transmit and receive", 98, nullptr},
};

// The operations built so far; a later issue moves its operations here as
// it builds them.
const std::set<std::string> kBuilt = {
    "_ZelOzukResetLink",               "_ZelOzukGetLinkState",
    "_ZelOzukGetLinkSettings",         "_ZelOzukGetLinkCapabilities",
    "_ZelOzukHasLinkChanged",          "_ZelOzukGetMediaType",
    "_ZelOzukGetSfpType",              "_ZelOzukGetLinkMode",
    "_ZelOzukGetFecCapabilities",      "_ZelOzukGetFecMode",
    "_ZelOzukSetFecMode",              "_ZelOzukReadI2CEeprom8",
    "_ZelOzukWriteI2CEeprom8",         "_ZelOzukReadI2CByte",
    "_ZelOzukWriteI2CByte",            "_ZelOzukBlinkAdapterLed",
    "_ZelOzukSetWakeUpFilters",        "_ZelOzukClearWakeUpStatus",
    "_ZelOzukGetWakeUpStatus",         "_ZelOzukReadAltRam32",
    "_ZelOzukWriteAltRam32",           "_ZelOzukGetAltRamSize",
    "_ZelOzukReadNvmImmediateFields",  "_ZelOzukWriteNvmImmediateFields",
    "_ZelOzukWriteNvmFeatureConfig",   "_ZelOzukReadNvmFeatureConfig",
    "_ZelOzukResetAdapter",            "_ZelOzukResetAdapterEx",
    "_ZelOzukSetInterrupts",           "_ZelOzukReadPhyRegister16",
    "_ZelOzukReadPhyRegister16Ex",     "_ZelOzukWritePhyRegister16",
    "_ZelOzukWritePhyRegister16Ex",    "_ZelOzukReadSBOxbrRegister32",
    "_ZelOzukWriteSBOxbrRegister32",   "_ZelOzukGetAdapterFamily",
    "_ZelOzukIsFpgaDevice",            "_ZelOzukReadSerialNumber",
    "_ZelOzukActivateNewFirmware",     "_ZelOzukWriteSharedFlashImageEx",
    "_ZelOzukVerifyNvm",               "_ZelOzukGetFwLockdownSupport",
    "_ZelOzukGetFwLockdownStatus",     "_ZelOzukPrepareUpdate",
    "_ZelOzukIsEomDone",               "_ZelOzukValidateImageForUpdate",
    "_ZelOzukIsOptInSupported",        "_ZelOzukGetTlvsFromPfa",
    "_ZelOzukGetPfa",                  "_ZelOzukUpdateMinimalSecurityRevision",
    "_ZelOzukReadPartNumberString",    "_ZelOzukReadETrackId",
    "_ZelOzukWriteETrackId",           "_ZelOzukReadMacAddressFromEeprom",
    "_ZelOzukWriteMacAddressToEeprom", "_ZelOzukWriteMacAddressByIndex",
    "_ZelOzukGetEepromVersion",        "_ZelOzukGetEepromVersionEx",
    "_ZelOzukGetNetlistVersion",       "_ZelOzukReadAdapterMacAddress",
    "_ZelOzukSetAdapterMacAddress",    "_ZelOzukReadAdapterMacAddressAq",
    "_ZelOzukSetAdapterMacAddressAq",  "_ZelOzukSpiWriteMacAddressByIndex",
    "_ZelOzukSpiUpdateChecksum",       "_ZelOzukSpiEraseFlashImage",
    "_ZelOzukSpiWriteFlashImage",      "_ZelOzukSpiWriteFlashImageEx",
    "_ZelOzukInitializeAdapter",       "_ZelOzukReleaseAdapter",
    "_ZelOzukStartAdapter",            "_ZelOzukStopAdapter",
    "_ZelOzukGetRegisterSetAddress",   "_ZelOzukReadMacRegister32",
    "_ZelOzukWriteMacRegister32",      "_ZelOzukInitAdapterFunctions",
    "_ZelOzukGetFlashProgrammingMode", "_ZelOzukGetFirmwareRecoveryMode",
    "_ZelGenericReadMsixMemory32",     "_ZelGenericWriteMsixMemory32",
    "_ZelGenericGetMsiCapabilities",   "_ZelBaseDriverReadRegister32",
    "_ZelBaseDriverWriteRegister32",   "_ZelGetTransmitResourceCountOnQueue",
    "ZelMemReadFlash32",               "ZelMemReadFlash16",
    "ZelMemReadFlash8",                "_ZelVerifyFlash",
    "_ZelGenericVerifyNvmModule",      "_ZelOzukInitializeAdminQ",
    "_ZelOzukShutdownAdminQ",          "_ZelOzukSendAdminQCmd",
    "_ZelOzukClearSendAdminQ",         "_ZelOzukReceiveAdminQCmd",
    "_ZelOzukInitializeControlQ",      "_ZelOzukShutdownControlQ",
    "_ZelOzukSendControlQCmd",         "_ZelOzukClearSendControlQ",
    "_ZelOzukReceiveControlQCmd",      "_ZelOzukIsControlQSupported",
    "_ZelOzukGetFirmwareVersion",      "_ZelOzukGetFirmwareStatus",
    "_ZelOzukCheckFwApiSupport",       "_ZelOzukGetFlashModulePointerOffset",
    "_ZelOzukAcquireFlashOwnership",   "_ZelOzukReleaseFlashOwnership",
    "_ZelOzukAcquirePhyInterface",     "_ZelOzukReleasePhyInterface",
    "_ZelOzukAcquirePhyFlashOwnership", "_ZelOzukReleasePhyFlashOwnership",
    "_ZelOzukIsPhyIdNvmSupported",     "_ZelOzukWritePhyIdNvmImage",
    "_ZelOzukReadPhyIdNvmImage",       "_ZelOzukGetPhyId",
    "_ZelOzukReadFlash8",              "_ZelOzukReadFlash16",
    "_ZelOzukReadFlash32",             "_ZelOzukGetShadowRamSize",
    "_ZelOzukReadShadowRam16",         "_ZelOzukReadShadowRamBuffer16",
    "_ZelOzukWriteShadowRam16",        "_ZelOzukUpdateShadowRamSwChecksum",
    "_ZelOzukVerifyShadowRamSwChecksum", "_ZelOzukCalculateShadowRamSwChecksum",
    "_ZelOzukWriteShadowRamImage",     "_ZelOzukWriteSharedShadowRamImage",
    "_ZelOzukIsShadowRamWordAPointer", "_ZelOzukWriteActivate",
    "_ZelOzukGetFwLog",                "_ZelOzukSaveFactorySettings",
    "_ZelOzukIsFlashModuleSupported",  "_ZelOzukIsFlashModuleSigned",
    "_ZelOzukGetFlashModuleSize",      "_ZelOzukGetFlashModuleSizeFromBuffer",
    "_ZelOzukGetModuleFromComboImage", "_ZelOzukGetFlashModuleOffset",
    "_ZelOzukGetFlashImageType",       "_ZelOzukReadFlashModule",
    "_ZelOzukReadFlashImageByPages",   "_ZelOzukUpdateFlashModule",
    "_ZelOzukUpdateFlashModuleEx",     "_ZelOzukFindPfaSubmoduleOffsetInBuffer",
    "_ZelOzukFindPfaSubmoduleInBuffer", "_ZelOzukGetTlvOffset",
    "_ZelOzukGetTlvSize",              "_ZelOzukReadMacAddressByIndex",
    "_ZelOzukSpiGetFlashSize",         "_ZelOzukSpiReadFlash32",
    "_ZelOzukSpiReadFlash16",          "_ZelOzukSpiReadFlash8",
    "_ZelOzukIsPendingUpdate",         "_ZelOzukWriteDdpPackage",
    "_ZelOzukReadDdpPackageSelected",  "_ZelOzukGetDdpPackageInfo",
    "_ZelOzukGetDdpPackageInfoFromBuffer", "_ZelOzukTestDdpPackage",
    // Transmit and receive.
    "_ZelOzukAllocateTransmitResources",
    "_ZelOzukAllocateReceiveResources",
    "_ZelOzukFreeTransmitResources",
    "_ZelOzukFreeReceiveResources",
    "_ZelOzukFreeReceiveResourcesPerQueue",
    "_ZelOzukDisableRxQueue",
    "_ZelOzukSetTransmitUnit",
    "_ZelOzukSetReceiveUnit",
    "_ZelOzukTransmitDataOnQueue",
    "_ZelOzukTransmitDataOnQueueAndConfirm",
    "_ZelOzukTransmitDataAndDescOnQueueAndConfirm",
    "_ZelOzukTransmitDescriptorOnQueue",
    "_ZelOzukReceiveDataOnQueue",
    "_ZelOzukReceiveDataAndDescriptorOnQueue",
    "_ZelOzukGetReceiveResourceCountOnQueue",
    "_ZelOzukTransmitDataAndDescriptorOnQueue",
    "_ZelOzukSetRxDescriptorType",
    "_ZelOzukGetRxDescriptorType",
    "_ZelOzukSetResourceCalculationMethod",
    "_ZelOzukGetSupportedResourceMethods",
    "_ZelOzukGetAdapterStatistics",
    "_ZelOzukClearAdapterStatistics",
    "_ZelOzukUpdateTxRxStatistics",
    "_ZelOzukGetRxControlStructure",
    "_ZelOzukGetRxControlStructureForQueue",
    "_ZelOzukGetTxControlStructure",
    "_ZelOzukGetTxControlStructureForQueue",
    "_ZelOzukSetCurrentTxQueue",
    "_ZelOzukSetCurrentRxQueue",
    "_ZelOzukGetCurrentTxQueue",
    "_ZelOzukGetCurrentRxQueue",
    "_ZelOzukGetTxQueueCount",
    "_ZelOzukGetRxQueueCount",
    "_ZelOzukIsQueueEnabled",
    "_ZelOzukGetTxResourceAllocationAmount",
    "_ZelOzukGetRxResourceAllocationAmount",
    "_ZelOzukLoadPackets",
    "_ZelOzukTransmitPackets",
    "_ZelOzukCalculateMaxPacketSize",
    "_ZelOzukGetTransmitDescriptorCountOnQueueWb",
    "_ZelOzukSetPromiscuousMode",
    "_ZelOzukResetAdapter",
    "_ZelOzukResetAdapterEx",
};

class OzukFiller : public OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        ASSERT_FALSE(ZelIsDriverlessMode()) << "the fills start with the kernel driver's library";
    }
    void TearDown() override
    {
        if (handle_) {
            adapter().Flash.FlashMappedAddress = nullptr;
            adapter().MemoryBarExclusive = 0;
            block().BlankFlash = 0;
            block().ProgrammingMode1 = 0;
            adapter().InitFlags = 0;
        }
        OzukHostTest::TearDown();
    }
    // Runs the filler for a fill on a table emptied first.
    void Run(const Fill &fill, bool empty_first = true)
    {
        if (empty_first) {
            adapter().BaseDriverRegisterAccess = 0; // as the open's zeroed structure
            memset(adapter().Functions.Slot, 0, sizeof(adapter().Functions.Slot));
            memset(block().FilledNames, 0, sizeof(block().FilledNames));
            memset(block().FilledPending, 0, sizeof(block().FilledPending));
            // As after the open's first fill: the mode is asked through its slot.
            adapter().Functions.Slot[122] = reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelOzukGetFlashProgrammingMode);
        }
        static char window_stand_in;
        if (fill.driverless)
            _ZelForceDriverlessModeOs();
        ASSERT_EQ(ZelIsDriverlessMode() != 0, fill.driverless);
        adapter().InitFlags = fill.stored;
        adapter().Flash.FlashMappedAddress = fill.flash_window ? &window_stand_in : nullptr;
        adapter().MemoryBarExclusive = fill.exclusive_bar ? 1 : 0;
        block().BlankFlash = fill.mode == 4 ? 1 : 0;
        block().ProgrammingMode1 = fill.mode == 1 ? 1 : 0;
        block().RegisterWindowToolsQueue = fill.register_window ? 1 : 0;
        _ZelOzukInitAdapterFunctions(&adapter(), fill.given);
        adapter().Flash.FlashMappedAddress = nullptr;
    }
};

TEST_F(OzukFiller, SlotMatrix)
{
    for (const Fill &fill : kFills) {
        SCOPED_TRACE(fill.name);
        Run(fill);
        ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), fill.mode);
        for (const Expect &expect : kExpect) {
            if (strcmp(expect.fill, fill.name) != 0)
                continue;
            SCOPED_TRACE(expect.slot);
            const char *named = _ZelOzukFilledName(&adapter(), expect.slot);
            if (!expect.name) {
                EXPECT_EQ(named, nullptr) << named;
                continue;
            }
            ASSERT_NE(named, nullptr);
            EXPECT_STREQ(named, expect.name);
            // A built operation fills its slot; a pending one leaves it empty.
            const bool built = kBuilt.count(expect.name) != 0;
            EXPECT_EQ(_ZelOzukFilledPending(&adapter(), expect.slot), built ? 0 : 1);
            EXPECT_EQ(adapter().Functions.Slot[expect.slot] != nullptr, built);
        }
    }
}

// The adapter keeps whether its registers go through the OS network driver:
// forced base-driver mode, or driverless with the memory BAR exclusive; a
// mapped flash window, an exclusive BAR with the kernel driver's library or
// 0x4000 without an exclusive BAR leave it clear. A later fill without it
// keeps it, as the base-driver slots stay.
TEST_F(OzukFiller, BaseDriverRegisterAccessIsKeptOnTheAdapter)
{
    const std::set<std::string> set = {"NVM, forced base driver", "driverless NVM, exclusive BAR"};
    for (const Fill &fill : kFills) {
        SCOPED_TRACE(fill.name);
        Run(fill);
        EXPECT_EQ(adapter().BaseDriverRegisterAccess, set.count(fill.name) ? 1 : 0);
    }
    Run(kFills[12]);        // driverless, exclusive BAR
    Run(kFills[10], false); // driverless, no exclusive BAR
    EXPECT_EQ(adapter().BaseDriverRegisterAccess, 1);
}

TEST_F(OzukFiller, EmptyAndPendingSlotsAnswerNotImplemented)
{
    Run(kFills[0]);
    // Slot 9 (admin queue) is not filled at all; a pending slot (the first
    // one whose operation is still to be built) stays empty; slot 389 (DDP
    // package) is built and filled always.
    EXPECT_EQ(adapter().Functions.Slot[9], nullptr);
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), 0xC86A0003u);
    u32 pending = 0;
    while (pending < ZEL_FUNCTION_TABLE_SIZE && !_ZelOzukFilledPending(&adapter(), pending))
        pending++;
    if (pending < ZEL_FUNCTION_TABLE_SIZE) { // every row of this fill may be built by now
        EXPECT_EQ(adapter().Functions.Slot[pending], nullptr);
    }
    EXPECT_NE(adapter().Functions.Slot[389], nullptr);
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, OZUK_REG_PF_NUMBER, &value), ZEL_SUCCESS);
}

TEST_F(OzukFiller, LaterFillsClearNoSlot)
{
    Run(kFills[9]); // transmit and receive
    ASSERT_NE(adapter().Functions.Slot[72], nullptr);
    Run(kFills[0], false);
    EXPECT_NE(adapter().Functions.Slot[72], nullptr);
    Run(kFills[6]); // forced base driver
    ASSERT_EQ(adapter().Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelBaseDriverReadRegister32));
    Run(kFills[0], false);
    // Block 1 writes slot 21 again: the module's own read.
    EXPECT_EQ(adapter().Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelOzukReadMacRegister32));
}

TEST_F(OzukFiller, OperationsBuiltSoFar)
{
    std::set<std::string> filled;
    for (const Fill &fill : kFills) {
        Run(fill);
        for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
            const char *named = _ZelOzukFilledName(&adapter(), slot);
            if (named && !_ZelOzukFilledPending(&adapter(), slot))
                filled.insert(named);
        }
    }
    EXPECT_EQ(filled, kBuilt);
}

} // namespace
