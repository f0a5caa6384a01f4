// The gigabit adapter's life cycle: start, stop, reset and release, the
// hardware initialisation and reset they use, the packet-buffer partition and
// the largest packet it allows, the driver-loaded bit, interrupt masks, the
// MSI-X answers, and the work-arounds of some generations.
#include <string.h>

#include <initializer_list>

#include "kzq6x_adapter.h"
#include "kzq6x_eeprom.h"
#include "kzq6x_flash.h"
#include "kzq6x_loopback.h"
#include "kzq6x_queue.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_phy_ids.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_ykh8lan.h"
#include "zel_debug.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::module0;

constexpr u32 kInit = ZEL_DEBUG_INIT;
constexpr u32 kReset = ZEL_DEBUG_RESET;
constexpr u32 kPba = 0x1000;
constexpr u32 kEarlyReceiveThreshold = 0x2008;
constexpr u32 kInterruptMaskSet = 0xD0;
constexpr u32 kInterruptMaskClear = 0xD8;
constexpr u32 kExtendedInterruptMaskClear = 0x1528;
constexpr u32 kExtendedInterruptAutoMask = 0x5B68;
constexpr u32 kTransmitControl = 0x400;
constexpr u32 kMaxPacketLimit = 16367;

// One row of the packet-buffer table of partition type 0.
struct PbaRow {
    u32 first, last; // code range
    u32 kib;         // receive share; 0 leaves the register
    const char *text;
};
constexpr PbaRow kPbaRows[] = {
    {3, 3, 40, "Setting PBA to 40k Rx, 24k TX.\n"},
    {6, 7, 40, "Setting PBA to 40k Rx, 24k TX.\n"},
    {11, 11, 40, "Setting PBA to 40k Rx, 24k TX.\n"},
    {13, 13, 24, "Setting PBA to 24k Rx, 16k TX.\n"},
    {20, 20, 32, "Setting PBA to 32k Rx, 16k TX.\n"},
    {40, 40, 32, "Setting PBA to 32k Rx, 16k TX.\n"},
    {61, 61, 32, "Setting PBA to 32k Rx, 16k TX.\n"},
    {30, 30, 16, "Setting PBA to 16k Rx, 16k TX.\n"},
    {50, 50, 10, "Setting PBA to 10k Rx, 10k TX - enabling ERT @ 2k segments\n"},
    {51, 52, 6, "Setting PBA to 6k Rx, 18k TX - enabling ERT @ 2k segments\n"},
    {54, 55, 18, "Setting PBA to 18k Rx, 14k TX.\n"},
    {57, 60, 19, "Setting PBA to 19k Rx, 13k TX.\n"},
};

void PartitionByMacType(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    const tavo_hw *hw = HwOf(adapter);
    if (code == 8) {
        if (adapter->IoBase) {
            ZelMaskedDebugPrint(kInit, "Setting PBA to 40k Rx, 24k TX.\n");
            WriteRegister(adapter, kPba, 40);
        }
        return;
    }
    if (code == 31) {
        if (!hw->mac.special_platform) {
            ZelMaskedDebugPrint(kInit, "Setting PBA to 20k Rx, 20k TX.\n");
            WriteRegister(adapter, kPba, 20);
        }
        return;
    }
    for (const PbaRow &row : kPbaRows) {
        if (code >= row.first && code <= row.last) {
            ZelMaskedDebugPrint(kInit, "%s", row.text);
            if (code == 51 || code == 52)
                WriteRegister(adapter, kEarlyReceiveThreshold, 256);
            WriteRegister(adapter, kPba, row.kib);
            return;
        }
    }
    ZelMaskedDebugPrint(kInit, "PBA no match for mactype, leaving at default.\n");
}

// Sets and clears bits of a register whose other bits belong to another
// holder or setting (the driver-loaded bit is read by the manageability
// firmware, and codes 30 and 31 keep it in the software semaphore word; the
// reset has just set bits where the EEPROM reload sets its own; the TWQ
// work-around's words hold the chipset's settings; the first JQ40 revision's
// reset work-around changes a field of GPIE and of two queue controls; the
// ZV20's reset sets the autonegotiation bit of the PCS link control the
// start has just programmed): a read that fails is made again, and a
// register that still cannot be read is left alone rather than written over
// with 0.
constexpr int kSharedRegisterReads = 3;

bool ChangeSharedRegisterBits(ADAPTER_STRUCTURE *adapter, u32 reg, u32 set, u32 clear)
{
    for (int i = 0; i < kSharedRegisterReads; i++) {
        u32 value = 0;
        if (ZelReadMacRegister32(adapter, reg, &value) == ZEL_SUCCESS) {
            WriteRegister(adapter, reg, (value & ~clear) | set);
            return true;
        }
    }
    return false;
}

void SetDefaultLinkSettings(ADAPTER_STRUCTURE *adapter)
{
    _ZelKzq6xSetDefaultLinkSettings(adapter, &adapter->LinkSettings);
    _ZelKzq6xMapLinkSettingsToShared(&adapter->LinkSettings, HwOf(adapter));
}

} // namespace

STATUS_CODE _ZelKzq6xStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!Stopped(adapter)) {
        ZelMaskedDebugPrint(kInit, "Adapter is already started, exiting _ZelKzq6xStartAdapter\n");
        return ZEL_SUCCESS;
    }
    _ZelKzq6xStopAdapter(handle);
    const u8 top = (u8)(adapter->InitFlags >> 24);
    bool initialized = false;
    STATUS_CODE address_read = ZEL_SUCCESS;
    if (top != 0x00 && top != 0x80 && top != 0xD0) {
        initialized = _ZelKzq6xInitHardware(adapter, &address_read) == 1;
        // A MAC that never came out of its reset is not started (the
        // adapter stays marked stopped).
        if (!initialized) {
            ZelMaskedDebugPrint(kInit, "_ZelKzq6xStartAdapter: hardware initialization failed\n");
            return ZEL_ADAPTER_RESET_FAILED;
        }
    }
    const bool txrx = (adapter->InitFlags & KZQ6X_FLAG_TXRX) != 0;
    if (txrx) {
        STATUS_CODE status = ZelAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "_ZelKzq6xStartAdapter failed to allocate TX resources\n");
            return status;
        }
        status = ZelAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "_ZelKzq6xStartAdapter failed to allocate RX resources\n");
            return status;
        }
        _ZelKzq6xPerformTwqSwWorkaround(adapter);
        status = _ZelKzq6xSetupTxRxResources(handle);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "_ZelKzq6xStartAdapter setup TX and RX resources\n");
            return status;
        }
    }
    if (initialized && txrx) {
        ZelMaskedDebugPrint(kInit, "Setting up tx/rx defaults by writing to several tx and rx registers\n");
        _ZelKzq6xSetupTxDefaults(handle);
        _ZelKzq6xSetupRxDefaults(handle);
    }
    Stopped(adapter) = 0;
    // The adapter is started; a station address that could not be read is
    // still the start's answer, so a reset or a test does not pass over it.
    if (address_read != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "_ZelKzq6xStartAdapter: reading the MAC address failed\n");
    return address_read;
}

STATUS_CODE _ZelKzq6xStopAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kInit, "Stopping the transmit unit, receive unit, and masking off interrupts\n");
    _ZelKzq6xSetTransmitUnit(handle, 0);
    _ZelKzq6xSetReceiveUnit(handle, 0);
    _ZelKzq6xSetInterrupts(handle, 0);
    Stopped(adapter) = 1;
    ZelDelayMilliseconds(500);
    return ZEL_SUCCESS;
}

u8 _ZelKzq6xInitHardware(ADAPTER_STRUCTURE *adapter, STATUS_CODE *address_read)
{
    if (HardwareInitialized(adapter)) {
        ZelMaskedDebugPrint(kInit, "Initialization skipped because NIC is already initialized.\n");
        return 1;
    }
    tavo_hw *hw = HwOf(adapter);
    ZelMaskedDebugPrint(kInit, "Reading MAC Address from shared code\n");
    // The initialisation goes on whatever the read answers (an address
    // register that could not be read gives its half as 0); the read's
    // status goes to the caller that asks for it, and the start answers it.
    const STATUS_CODE address = ReadAddressRegisters(adapter, hw->mac.addr);
    memcpy(hw->mac.permanent_addr, hw->mac.addr, 6);
    if (address_read)
        *address_read = address;
    if (adapter->InitFlags & KZQ6X_FLAG_PCI_COMMAND) {
        ZelMaskedDebugPrint(kInit, "Enabling PCI command register (PCI writes)\n");
        _ZelSetUpCommandRegister(&adapter->Location, CodeOf(adapter) > 5 ? 1 : 0);
    }
    _ZelKzq6xGetBusInfo(adapter, 0);
    if (_ZelKzq6xPerformHardwareReset(adapter, 0) != ZEL_SUCCESS)
        return 0;
    ZelDelayMilliseconds(5);
    {
        DebugClassScope scope(ZEL_DEBUG_RESET, ZEL_DEBUG_SHARED_CODE);
        tavo_init_hw(hw);
        if (hw->phy.id == TAVO_PHY_ID_POWER_UP_AFTER_INIT)
            tavo_power_up_phy(hw);
        _ZelKzq6xSetReceiveUnit(adapter, 0);
        _ZelKzq6xPhyInitScripts(adapter);
        if (hw->phy.media_type == tavo_media_type_fiber && CodeOf(adapter) > 7)
            _ZelKzq6xDetectPhy(adapter);
    }
    HardwareInitialized(adapter) = 1;
    return 1;
}

STATUS_CODE _ZelKzq6xPerformHardwareReset(ADAPTER_STRUCTURE *adapter, u8 force_eeprom_reload)
{
    ZelMaskedDebugPrint(kReset, "Entering _ZelKzq6xPerformHardwareReset\n");
    tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    if (code == 40 && hw->phy.type == tavo_phy_unknown) {
        ZelMaskedDebugPrint(kReset, "Entering qrb2-qualdor PHY detection.\n");
        {
            DebugClassScope scope(ZEL_DEBUG_RESET, ZEL_DEBUG_SHARED_CODE);
            _ZelKzq6xDetectPhy(adapter);
        }
        ZelMaskedDebugPrint(kReset, "Ending qrb2-qualdor PHY detection, phy type = %d.\n", (int)hw->phy.type);
    }
    if ((code >= 53 && code <= 55) || (code >= 57 && code <= 60)) {
        for (u32 attempt = 0; attempt < 1000 && hw->phy.type == tavo_phy_unknown; attempt++) {
            ZelMaskedDebugPrint(kReset, "WKH Phy not detected, detect try #%d\n", (int)attempt);
            _ZelKzq6xDetectPhy(adapter);
            ZelDelayMilliseconds(1);
        }
    }
    {
        DebugClassScope scope(ZEL_DEBUG_RESET, ZEL_DEBUG_SHARED_CODE);
        tavo_reset_hw(hw);
        PrivateOf(adapter)->PoolMode = 0; // the MAC's reset clears the queue set-up
        _ZelKzq6xResetAllTransmitBuffers(adapter);
        if (!adapter->SkipFifoPartition)
            _ZelKzq6xPartitionFifo(adapter, 0);
        if (adapter->InitFlags & KZQ6X_FLAG_TXRX)
            _ZelKzq6xSetDriverLoadedBit(adapter, 1);
    }
    // The reset bit clears itself when the MAC's reset is over; one still
    // set after the shared code's reset (which waits for the NVM auto-read)
    // means the MAC never came out of it.
    if (ReadRegister(adapter, TAVO_CTRL) & TAVO_CTRL_RST) {
        ZelMaskedDebugPrint(kReset, "MAC reset did not complete\n");
        return ZEL_ADAPTER_RESET_FAILED;
    }
    if ((force_eeprom_reload || !HardwareInitialized(adapter)) && code != 61) {
        ZelMaskedDebugPrint(kReset, "Performing EEPROM reload using extended ctrl register\n");
        if (ChangeSharedRegisterBits(adapter, TAVO_CTRL_EXT, TAVO_CTRL_EXT_EE_RST, 0))
            ZelDelayMilliseconds(10);
        else
            ZelMaskedDebugPrint(kReset, "EEPROM reload skipped: the extended control register cannot be read\n");
    }
    ZelMaskedDebugPrint(kReset, "Updating the EECD register for EEPROM type after the reset\n");
    _ZelKzq6xUpdateEepromRegister(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzq6xStopAdapter(handle);
    tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    if (hw->phy.id) {
        ZelMaskedDebugPrint(kReset, "Calling into shared code to reset the PHY\n");
        DebugClassScope scope(ZEL_DEBUG_RESET, ZEL_DEBUG_SHARED_CODE);
        tavo_phy_hw_reset(hw);
    } else if (code == 20 && hw->phy.media_type != tavo_media_type_copper) {
        WriteRegister(adapter, 0x24, 0x400);
    }
    adapter->OffloadMode = 0x50;
    // Selecting queue 0 builds its rings where they are missing; a ring the
    // host refuses is the reset's answer, not a start that finds none. An
    // adapter opened without queues has none to select and resets on.
    const KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const STATUS_CODE transmit = ZelSetCurrentTxQueue(handle, 0);
    if (block->TxQueues && transmit != ZEL_SUCCESS)
        return transmit;
    const STATUS_CODE receive = ZelSetCurrentRxQueue(handle, 0);
    if (block->RxQueues && receive != ZEL_SUCCESS)
        return receive;
    SetDefaultLinkSettings(adapter);
    hw->mac.get_link_status = false;
    HardwareInitialized(adapter) = 0;
    PrivateOf(adapter)->LoopbackMode = 0;
    const STATUS_CODE status = ZelStartAdapter(handle);
    if (code == 40) {
        ZelMaskedDebugPrint(kReset, "Zeroing QRB-2 FIFO by writing zeroes through all of it\n");
        for (u32 offset = 0x10000; offset <= 0x17FFC; offset += 4)
            WriteRegister(adapter, offset, 0);
    }
    if (code == 64 && (ReadRegister(adapter, TAVO_CTRL_EXT) & 0x00800000u)) {
        ChangeSharedRegisterBits(adapter, TAVO_PCS_LCTL, 0x00010000u, 0x00050000u);
    }
    if (code == 53 || code == 54) {
        ZelMaskedDebugPrint(kReset, "ResetAdapter: Disabling K1\n");
        tavo_configure_k1_ykh8lan(hw, false);
    }
    if (code == 54 || code == 55 || code == 57 || code == 58) {
        ZelMaskedDebugPrint(kReset, "ResetAdapter: WKH2 disabling LinkSec\n");
        _ZelWkh2ConfigureJumboFrames(adapter, 1);
    }
    if ((code == 68 || code == 69) && adapter->RevisionId == 0) {
        ChangeSharedRegisterBits(adapter, 0x1514, 0x10u, 0);
        if (ReadRegister(adapter, 0x1700))
            ZelMaskedDebugPrint(kReset, "[CLWN WO]  IVAR0 not set to 0\n");
        if (ReadRegister(adapter, 0x1704))
            ZelMaskedDebugPrint(kReset, "[CLWN WO]  IVAR1 not set to 0\n");
        if (ReadRegister(adapter, 0x1740))
            ZelMaskedDebugPrint(kReset, "[CLWN WO]  MISC IVAR_MISC not set to 0\n");
        for (u32 offset : {0xE028u, 0xC028u})
            ChangeSharedRegisterBits(adapter, offset, 2u << 16, 0x001F0000u);
    }
    return status;
}

STATUS_CODE _ZelKzq6xReleaseAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "_ZelKzq6xReleaseAdapter: Begin ");
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = zel::core::Adapter(handle);
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (adapter->MsixTable) {
        ZelUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, KZQ6X_MSIX_WINDOW_SIZE);
        adapter->MsixTable = nullptr;
    }
    // A failed open may leave no private block: only what exists is undone.
    if (block && (adapter->InitFlags & KZQ6X_FLAG_TXRX)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "Stopping the adapter\n");
        _ZelKzq6xStopAdapter(handle);
        ZelDelayMilliseconds(10);
        if (block->Hw.phy.id) {
            ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "Resetting the PHY\n");
            tavo_phy_hw_reset(&block->Hw);
        }
        ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "Resetting the hardware\n");
        _ZelKzq6xPerformHardwareReset(adapter, 1);
        HardwareInitialized(adapter) = 0;
        _ZelKzq6xSetDriverLoadedBit(handle, 0);
        if (CodeOf(adapter) == 62)
            tavo_shutdown_fiber_serdes_link(&block->Hw);
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "Freeing tx/rx resources\n");
    if (block) {
        _ZelKzq6xDropTransmitResources(handle);
        _ZelKzq6xDropReceiveResources(handle);
        ZelFreeMemory(block->TxQueues);
        ZelFreeMemory(block->RxQueues);
        ZelFreeMemory(block->SavedExtendedControl);
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "Unmapping registerset and flash\n");
    zel::module0::ReleaseFlash(adapter);
    if (adapter->RegisterBase) {
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, KZQ6X_REGISTER_WINDOW_SIZE);
        adapter->RegisterBase = nullptr;
    }
    ZelFreeMemory(block);
    adapter->FamilyPrivate = nullptr;
    // The security-association table is the access layer's and goes back
    // with the adapter's entry, after this release.
    ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "Freed up IpSec SA Info structures.\n");
    if (adapter->ConfigWindow.EnableMask) {
        ZelFreeSpinLock(&adapter->ConfigWindow.Lock);
        memset(&adapter->ConfigWindow, 0, sizeof(adapter->ConfigWindow));
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xPartitionFifo(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (!HwOf(adapter)->mac.special_platform && code <= 61) {
        if (type == 1) {
            ZelMaskedDebugPrint(kInit, "Setting PBA to 0x%08x RX Min\n", 8u);
            WriteRegister(adapter, kPba, 8);
        } else if (type == 2) {
            const u32 size = ZelGetFifoSize(handle);
            ZelMaskedDebugPrint(kInit, "Part has a 0x%08x sized FIFO\n", size);
            if (size == 0) {
                ZelMaskedDebugPrint(kInit, "ERROR: FIFO Size not set in _ZelKzq6xGetFifoSize, not changing PBA\n");
            } else {
                ZelMaskedDebugPrint(kInit, "Setting PBA to 0x%08x RX Max\n", size / 1024 - 8);
                WriteRegister(adapter, kPba, size / 1024 - 8);
            }
        } else {
            PartitionByMacType(adapter);
        }
    }
    _ZelKzq6xCalculateMaxPacketSize(handle);
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xCalculateMaxPacketSize(ADAPTER_HANDLE handle)
{
    const u32 contiguous = ZelGetMaximumContiguousAllocationSize();
    const u32 limit = contiguous < kMaxPacketLimit ? contiguous : kMaxPacketLimit;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return limit;
    const u32 code = CodeOf(adapter);
    const bool early_receive = IsChipsetLan(code) && (ReadRegister(adapter, kEarlyReceiveThreshold) & 0x1FFF) != 0;
    // The packet-buffer split bounds the largest frame: a split that could
    // not be read gives no shares (taken as 0 they would make the largest
    // frame 0), so the size stored before stands.
    u32 pba = 0;
    if (code <= 61 && ZelReadMacRegister32(adapter, kPba, &pba) != ZEL_SUCCESS)
        return limit;
    adapter->MaxPacketSize = limit;
    if (code <= 61) {
        const u16 rx = (u16)((pba & 0xFFFF) * 1024);
        const u16 tx = (u16)((pba >> 16) * 1024);
        ZelMaskedDebugPrint(kInit, "RxPba is 0x%x, TxPba is 0x%x\n", rx, tx);
        const u32 candidate = early_receive ? tx : (rx < tx ? rx : tx);
        if (candidate < adapter->MaxPacketSize)
            adapter->MaxPacketSize = candidate >= 17 ? candidate - 17 : 0;
    }
    if (code >= 50 && adapter->MaxPacketSize > 9216)
        adapter->MaxPacketSize = 9216;
    if (IsChipsetLan(code) && HwOf(adapter)->phy.type == tavo_phy_zfq && adapter->MaxPacketSize > 1500)
        adapter->MaxPacketSize = 1500;
    return limit;
}

void _ZelKzq6xSetDriverLoadedBit(ADAPTER_HANDLE handle, u8 on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    const u32 code = CodeOf(adapter);
    u32 reg = 0, bit = 0;
    if (code == 11 || code == 13)
        reg = TAVO_MANC, bit = 0x08000000u;
    else if (code == 30 || code == 31)
        reg = TAVO_SWSM, bit = 0x00000008u;
    else if (code == 20 || code >= 32)
        reg = TAVO_CTRL_EXT, bit = 0x10000000u;
    else
        return;
    ChangeSharedRegisterBits(adapter, reg, on ? bit : 0, on ? 0 : bit);
}

STATUS_CODE _ZelKzq6xSetInterrupts(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    const u32 code = CodeOf(adapter);
    if (enable == 1) {
        WriteRegister(adapter, kInterruptMaskSet, 0xFFFFFFFFu);
    } else if (enable == 0) {
        if (code == 1) {
            WriteRegister(adapter, kInterruptMaskClear, 0xFFFFFFF7u);
            return ZEL_SUCCESS;
        }
        WriteRegister(adapter, kInterruptMaskClear, 0xFFFFFFFFu);
        if (code == 61) {
            WriteRegister(adapter, kExtendedInterruptMaskClear, 0xFFFFFFFFu);
            WriteRegister(adapter, kExtendedInterruptAutoMask, 0x3FF);
        } else if (code == 31) {
            WriteRegister(adapter, kExtendedInterruptAutoMask, 0x1F);
        } else if (code >= 62) {
            WriteRegister(adapter, kExtendedInterruptMaskClear, 0xFFFFFFFFu);
            WriteRegister(adapter, kExtendedInterruptAutoMask, 0x1FFFFFF);
        }
    }
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetMsixMemorySize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    return code == 31 || code > 60 ? KZQ6X_MSIX_WINDOW_SIZE : 0;
}

u32 _ZelKzq6xGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    if (code == 61)
        return 0xC0000F0Fu;
    if (code == 31 || code > 67)
        return 0x1F;
    if (code >= 62 && code <= 67)
        return 0x1FFFFFF;
    return 0;
}

void _ZelKzq6xPerformTwqSwWorkaround(ADAPTER_STRUCTURE *adapter)
{
    const tavo_hw *hw = HwOf(adapter);
    if (hw->mac.type != tavo_wkh_twq && hw->mac.type != tavo_wkh5lan)
        return;
    ChangeSharedRegisterBits(adapter, 0x5BBC, 1u << 13, 0);
    ChangeSharedRegisterBits(adapter, 0x3840, 1u << 29, 1u << 28);
}

void _ZelKzq6xInitializeChickenBits(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    const u32 code = CodeOf(adapter);
    if (code < 20 || code > 60)
        return;
    // A register that cannot be read is left as it is: its bits are not
    // set over 0, and a choice hanging on transmit control is not taken.
    const auto read = [adapter](u32 offset, u32 &value) {
        return ZelReadMacRegister32(adapter, offset, &value) == ZEL_SUCCESS;
    };
    u32 txdctl = 0, tarc = 0, tctl = 0, tarc1 = 0;
    const bool txdctl_read = read(0x3828, txdctl);
    const bool tarc_read = read(0x3840, tarc);
    const bool tctl_read = read(kTransmitControl, tctl);
    txdctl |= 1u << 22;
    tarc &= ~(0xFu << 27);
    const bool multiple_requests = (tctl & (1u << 28)) != 0;
    const bool copper = HwOf(adapter)->phy.media_type == tavo_media_type_copper;
    if (code == 20) {
        (void)ModifyRegister(adapter, 0x3928, 0, 1u << 22);
        if (tctl_read && read(0x3940, tarc1)) {
            tarc1 &= ~((1u << 24) | (1u << 25) | (1u << 26) | (1u << 28));
            tarc1 |= multiple_requests ? 0x07000000u : 0x17000000u;
            WriteRegister(adapter, 0x3940, tarc1);
        }
        tarc |= (1u << 21) | (1u << 23) | (1u << 24) | (1u << 25);
    } else if (code == 30 || code == 31) {
        (void)ModifyRegister(adapter, TAVO_CTRL_EXT, 1u << 23, 1u << 22);
        (void)ModifyRegister(adapter, TAVO_CTRL, 1u << 29, 0);
    } else if (code == 40) {
        if (!copper)
            tarc |= 1u << 20;
        if (tctl_read && read(0x3940, tarc1)) {
            tarc1 = multiple_requests ? tarc1 & ~(1u << 28) : tarc1 | (1u << 28);
            WriteRegister(adapter, 0x3940, tarc1);
        }
        txdctl |= 1u << 14;
        (void)ModifyRegister(adapter, 0x3928, 0, 1u << 22);
    } else if (code >= 50 && code <= 52) {
        (void)ModifyRegister(adapter, 0x3928, 0, 1u << 22);
        (void)ModifyRegister(adapter, TAVO_CTRL_EXT, 0, 1u << 22);
        tarc |= (1u << 23) | (1u << 24) | (1u << 26);
        if (tctl_read && read(0x3940, tarc1)) {
            tarc1 = multiple_requests ? tarc1 & ~(1u << 28) : tarc1 | (1u << 28);
            WriteRegister(adapter, 0x3940, tarc1 | (1u << 24) | (1u << 26));
        }
    }
    if (txdctl_read)
        WriteRegister(adapter, 0x3828, txdctl);
    if (tarc_read)
        WriteRegister(adapter, 0x3840, tarc);
}

void _ZelKzq6xResetFirmware(ADAPTER_STRUCTURE *adapter)
{
    if (!HwOf(adapter)->mac.mng_firmware_present)
        return;
    WriteRegister(adapter, TAVO_HICR, 0x40);
    ZelDelayMilliseconds(2);
    WriteRegister(adapter, TAVO_HICR, 0x80);
    ZelDelayMilliseconds(2);
}
