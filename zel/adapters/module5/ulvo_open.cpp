// Opening a 40-gigabit adapter: the adapter record, the register path (the
// mapped BAR 0, or no register access when a base driver holds the BAR), the
// shared-code start, the admin-queue start with capability discovery, the
// queue set-up, the operation table, and the release that gives back
// everything the open took.
#include <stdlib.h>
#include <string.h>

#include "function_table.h"
#include "mapped_register.h"
#include "ulvo_nvm_update_signal.h"
#include "ulvo_adapter.h"
#include "ulvo_i2c.h"
#include "zel_link_calls.h"
#include "zel_pciexp.h"
#include "ulvo_lan_hmc.h"
#include "ulvo_port_filters.h"
#include "ulvo_txrx.h"
#include "ulvo_dcb.h"
#include "ulvo_features.h"
#include "ulvo_vf.h"
#include "ulvo_adminq.h"
#include "ulvo_adminq_cmd.h"
#include "ulvo_base_driver.h"
#include "ulvo_common.h"
#include "ulvo_ext_phy.h"
#include "ulvo_phy_memory.h"
#include "ulvo_i2c.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_blank_flash.h"
#include "ulvo_dnh_flash.h"
#include "ulvo_flash_registers.h"
#include "ulvo_glue.h"
#include "ulvo_secure_update.h"
#include "ulvo_nvm_config.h"
#include "ulvo_sr_image.h"
#include "ulvo_nvm_mac.h"
#include "ulvo_osdep.h"
#include "ulvo_status.h"
#include "ulvo_switch.h"
#include "eeprom_slots.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

constexpr u32 kInit = ZEL_DEBUG_INIT;
// Shared by the plain, null and firmware-command register calls below, so a caller sees the same
// status for a bad offset whichever pair the operation table holds.
constexpr STATUS_CODE kRegisterOutOfRange = 0xC86A2006u;
constexpr u32 kFwDebugModeRegister = 0x78E8C;
constexpr u32 kQueueAllocationRegister = 0x1C0400;
constexpr u32 kPortConfigRegister = 0xBE480;
// 0x8000 is 32768 words, or 64 KiB of 16-bit shadow RAM. It stands in for the geometry that an
// open without register access has no way to read.
constexpr u16 kNoRegistersShadowRamWords = 0x8000;
constexpr u32 kNvmTimeout = 18000;
constexpr u32 kQueueBaseRegister = 0xBE494;
// First guess for the capability reply. _ZelUlvoDiscoverCapabilities replaces it with the size the
// firmware asks for when this one is too small.
constexpr u16 kCapabilityBufferSize = 1536;
// Configuration space is addressed in 32-bit units here: dword 38 is byte offset 0x98 and dword 39
// is byte offset 0x9C. The top bit is the enable mask stored beside them in the adapter's window
// record.
constexpr u32 kCsrAddressDword = 38, kCsrDataDword = 39, kCsrEnable = 0x80000000u;
constexpr u32 kCsrProbeRegister = 0x1C0AB4;
constexpr u32 kRetimerEepromSize = ZEL_PHY_EEPROM_SIZE;

// Offsets whose four bytes do not all lie inside the register window.
bool OutsideWindow(u32 offset)
{
    // The last offset accepted is the window size minus 4. Subtracting from the constant avoids a
    // wrap that offset + 4 would have: 0xFFFFFFFE + 4 is 2 in 32 bits and would pass as a low
    // register. Alignment is not checked.
    return offset > ULVO_REGISTER_WINDOW - 4;
}

// Builds the chain interface, RDMA record, then its hw and dev parts. It returns either the
// complete chain or nullptr with the earlier pieces given back, so callers never see a half-built
// interface. On success the adapter becomes the owner through FamilyPrivate, and
// FreeAdapterResources takes the chain apart again.
ULVO_ADAPTER_INTERFACE *NewInterface()
{
    auto *interface = static_cast<ULVO_ADAPTER_INTERFACE *>(ZelAllocateMemory(sizeof(ULVO_ADAPTER_INTERFACE)));
    if (!interface) {
        ZelMaskedDebugPrint(kInit, "Failed to allocate adapter interface\n");
        return nullptr;
    }
    auto *rdma = static_cast<ULVO_RDMA_INTERFACE *>(ZelAllocateMemory(sizeof(ULVO_RDMA_INTERFACE)));
    if (!rdma) {
        ZelMaskedDebugPrint(kInit, "Failed to allocate RDMA SC interface\n");
        ZelFreeMemory(interface);
        return nullptr;
    }
    rdma->hw = static_cast<ulviw_hw *>(ZelAllocateMemory(sizeof(ulviw_hw)));
    rdma->dev = static_cast<ulviw_sc_dev *>(ZelAllocateMemory(sizeof(ulviw_sc_dev)));
    // Both parts are requested before the test, so one branch handles the failure of either. The
    // parts go before the RDMA record because their pointers are stored inside it.
    if (!rdma->hw || !rdma->dev) {
        ZelFreeMemory(rdma->hw);
        ZelFreeMemory(rdma->dev);
        ZelMaskedDebugPrint(kInit, "Failed to allocate RDMA SC (HW part) interface\n");
        ZelFreeMemory(rdma);
        ZelFreeMemory(interface);
        return nullptr;
    }
    interface->rdma_interface = rdma;
    return interface;
}

// Gives back everything an open took: the mappings, the queue arrays, the
// switch configuration, the RDMA records, the interface record and the
// configuration window's lock; a release says each step.
void FreeAdapterResources(ADAPTER_STRUCTURE *adapter, bool announce = false)
{
    // Prints only for a release. A failed open calls the same function with announce left false
    // and frees without the messages.
    auto say = [announce](const char *text) {
        if (announce)
            ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "%s", text);
    };
    // May be null. The mappings and the configuration window belong to the adapter record itself,
    // so they are handled below even when there is no interface.
    auto *interface = static_cast<ULVO_ADAPTER_INTERFACE *>(adapter->FamilyPrivate);
    if (interface) {
        ZelFreeMemory(interface->switch_config);
        interface->switch_config = nullptr;
    }
    // A null base means nothing was mapped, since MapRegisters puts the pointer back to null when
    // mapping fails. Clearing both fields afterwards keeps a second call from unmapping again.
    if (adapter->RegisterBase) {
        say("Unmapping register set\n");
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, ULVO_REGISTER_WINDOW);
    }
    adapter->RegisterBase = nullptr;
    adapter->RegisterBasePhysical = 0;
    if (adapter->Flash.FlashMappedAddress) {
        say("Unmapping flash BAR\n");
        ZelUnmapAddress(adapter->Flash.FlashMappedAddress, adapter->Flash.FlashPhysicalAddress,
                        adapter->Flash.FlashMappingLength);
        adapter->Flash.FlashMappedAddress = nullptr;
    }
    if (adapter->MsixTable) {
        say("Unmapping Msi-x BAR\n");
        ZelUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, ULVO_MSIX_WINDOW);
    }
    adapter->MsixTable = nullptr;
    adapter->MsixTablePhysical = 0;
    // A nonzero mask doubles as the sign that the lock was initialised, because
    // _ZelUlvoIsPciCsrSupported sets the two together. Zeroing the whole record afterwards lets a
    // later open create a fresh lock.
    if (adapter->ConfigWindow.EnableMask) {
        ZelFreeSpinLock(&adapter->ConfigWindow.Lock);
        memset(&adapter->ConfigWindow, 0, sizeof(adapter->ConfigWindow));
    }
    if (!interface)
        return;
    // The hw and dev parts are freed before the record that holds their pointers, the reverse of
    // the order in NewInterface.
    if (auto *rdma = static_cast<ULVO_RDMA_INTERFACE *>(interface->rdma_interface)) {
        say("Freeing PE SC structure\n");
        ZelFreeMemory(rdma->hw);
        ZelFreeMemory(rdma->dev);
        say("Freeing Adapter Interface\n");
        ZelFreeMemory(rdma);
    }
    // The queue arrays are allocated during the open, so an open that fails after that point has
    // them given back here too.
    ZelFreeMemory(interface->tx_control);
    ZelFreeMemory(interface->rx_control);
    // The shared-code hw structure lives inside this record, so whatever still needs it, such as
    // the admin-queue shutdown, has to run before this call. Clearing FamilyPrivate then marks the
    // adapter as having no interface.
    ZelFreeMemory(interface);
    adapter->FamilyPrivate = nullptr;
}

// Reads configuration dwords 0, 2 and 11, which are byte offsets 0x00, 0x08 and 0x2C of the
// standard PCI header. The device ID has to be known before the open can tell a virtual function
// or choose the MAC type.
void ReadPciIdentifiers(ADAPTER_STRUCTURE *adapter, DEVICE_LOCATION location)
{
    u32 ids = 0, revision = 0, subsystem = 0;
    ZelReadPciConfig32(location, 0, &ids);
    ZelReadPciConfig32(location, 2, &revision);
    ZelReadPciConfig32(location, 11, &subsystem);
    // The vendor is in the low half and the device in the high half: 0x12345678 gives vendor
    // 0x5678 and device 0x1234. The subsystem dword is split the same way, and the revision is the
    // lowest byte of dword 2.
    adapter->VendorId = (u16)ids;
    adapter->DeviceId = (u16)(ids >> 16);
    adapter->RevisionId = (u8)revision;
    adapter->SubsystemVendorId = (u16)subsystem;
    adapter->SubsystemId = (u16)(subsystem >> 16);
}

// Maps BAR 0 (registers) and BAR 1 (MSI-X); true when the registers are mapped.
bool MapRegisters(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    // Without a device record there is no address to map. The value 0 then skips the first attempt
    // and makes the function return false.
    const u64 bar = device ? ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY) : 0;
    // The iWARP engine's doorbell pages lie past the register window: map
    // them with it where the BAR allows, else the register window alone.
    u32 length = ULVO_RDMA_DOORBELL_REACH;
    if (bar && (ZelMmapAddress(&adapter->RegisterBase, bar, &length) != ZEL_SUCCESS || !adapter->RegisterBase)) {
        adapter->RegisterBase = nullptr;
        // The length is passed by address, so it is set afresh for the second, smaller attempt
        // rather than reused from the failed one.
        length = ULVO_REGISTER_WINDOW;
    } else if (bar) {
        adapter->RegisterBasePhysical = bar;
        return true;
    }
    if (!bar || ZelMmapAddress(&adapter->RegisterBase, bar, &length) != ZEL_SUCCESS || !adapter->RegisterBase) {
        adapter->RegisterBase = nullptr;
        return false;
    }
    adapter->RegisterBasePhysical = bar;
    return true;
}

// A missing MSI-X table does not fail the open. The pointer is left null, which is what
// FreeAdapterResources tests, and the physical address is stored only for a mapping that
// succeeded.
void MapMsix(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    const u64 bar = device ? ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY) : 0;
    u32 length = ULVO_MSIX_WINDOW;
    if (bar && ZelMmapAddress(&adapter->MsixTable, bar, &length) == ZEL_SUCCESS && adapter->MsixTable)
        adapter->MsixTablePhysical = bar;
    else
        adapter->MsixTable = nullptr;
}

// Works out how many queues this function has and where they start, then prepares filters,
// offloads and link defaults when the open is for traffic. It runs after the admin-queue start
// because capability discovery supplies the preferred queue counts. An error returned here makes
// the open give back what it took.
STATUS_CODE _ZelUlvoInitializeAdapterTxRx(ADAPTER_STRUCTURE *adapter, ULVO_ADAPTER_INTERFACE *interface)
{
    const u32 allocation = ulvo_rd32(&interface->hw, kQueueAllocationRegister);
    // Bit 31 marks the allocation as valid. Clearing the flag in InitFlags also matters at the
    // end: _ZelUlvoReleaseAdapter tests the same flag and skips the link reset, the stop and the
    // queue teardown.
    if (!(allocation & 0x80000000u)) {
        // No queues for this function: it opens without traffic operations.
        adapter->InitFlags &= ~(INIT_FLAGS)ULVO_FLAG_QUEUES;
        ZelMaskedDebugPrint(kInit, "ERROR: Queues were not allocated for this PF, disable Tx/Rx init\n");
        return ZEL_SUCCESS;
    }
    // Bits 0 to 10 hold the first queue and bits 16 to 26 the last, both inclusive. For 0x807F0040
    // the first is 64 and the last is 127, so the count is 64. A last below the first gives 0
    // instead of a huge unsigned number.
    const u32 first = allocation & 0x7FF;
    const u32 last = (allocation >> 16) & 0x7FF;
    interface->first_queue = first;
    const u32 count = last >= first ? last - first + 1 : 0;
    hw_40g *hw = &interface->hw;
    // The count from the firmware's capabilities wins. The register's range is the fallback when
    // the capability is 0, as when no discovery filled it.
    interface->tx_queue_count = hw->func_caps.num_tx_qp ? hw->func_caps.num_tx_qp : count;
    interface->rx_queue_count = hw->func_caps.num_rx_qp ? hw->func_caps.num_rx_qp : count;
    if (adapter->InitFlags & ULVO_FLAG_QUEUES) {
        ZelMaskedDebugPrint(kInit, "Read ULVO_PFLAN_QALLOC 0x%x\n", allocation);
        ZelMaskedDebugPrint(kInit, "Queue Counts: Tx = %d, Rx = %d\n", (int)interface->tx_queue_count,
                            (int)interface->rx_queue_count);
        // One queue record per queue, kept until release.
        if (!interface->tx_control)
            interface->tx_control = ZelAllocateMemory(
                (interface->tx_queue_count ? interface->tx_queue_count : 1) * (u32)sizeof(ULVO_TX_QUEUE));
        if (!interface->rx_control)
            interface->rx_control = ZelAllocateMemory(
                (interface->rx_queue_count ? interface->rx_queue_count : 1) * (u32)sizeof(ULVO_RX_QUEUE));
        // A count of 0 was raised to one record for the allocation, so null here stands for a
        // failed allocation and not for a request of zero bytes. If one array was obtained and the
        // other was not, the interface keeps the first and the failed open frees it.
        if (!interface->tx_control || !interface->rx_control) {
            ZelMaskedDebugPrint(kInit, "ERROR: allocating memory for Tx/Rx control structures\n");
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        // Filters not named here stay disabled through the zero initialisation. A failure is only
        // printed, and the open carries on.
        ulvo_filter_control_settings filters = {};
        filters.enable_ethtype = true;
        filters.enable_macvlan = true;
        if (ulvo_set_filter_control(hw, &filters) != ULVO_SUCCESS)
            ZelMaskedDebugPrint(kInit, "ERROR: setting up filter control\n");
    }
    // Only an open for traffic changes the port's configuration, and only
    // over a value it could read (its other bits would be lost).
    u32 port_config = 0;
    // Clears bit 13 and writes the other bits back as they were read. An open without the queue
    // flag does not even read the register.
    if ((adapter->InitFlags & ULVO_FLAG_QUEUES) &&
        ulvo_rd32_status(hw, kPortConfigRegister, &port_config) == ULVO_SUCCESS)
        ulvo_wr32(hw, kPortConfigRegister, port_config & ~0x2000u);
    // The base queue places every queue of this PF among the device's: one
    // that cannot be read is not taken as 0 (the queue registers written
    // would be another PF's); an open for traffic fails with the read.
    u32 queue_base = 0;
    const s32 base_read = ulvo_rd32_status(hw, kQueueBaseRegister, &queue_base);
    // The field is eleven bits wide and starts at bit 2. A register value of 0x104 gives 0x41, or
    // 65, and on port 1 the base queue becomes 64.
    if (base_read == ULVO_SUCCESS)
        interface->base_queue = ((queue_base >> 2) & 0x7FF) - hw->port;
    else if (adapter->InitFlags & ULVO_FLAG_QUEUES)
        return (STATUS_CODE)base_read;
    // Tests the flag in the adapter record rather than a copy taken earlier, so it sees what this
    // function did to it. The link settings have to be filled before the advertised speeds are
    // read from them below.
    if (adapter->InitFlags & ULVO_FLAG_QUEUES) {
        _ZelUlvoInitOffloadCapabilities(hw->back);
        _ZelUlvoInitOffloadDefaults(hw->back);
        _ZelUlvoCalculateMaxPacketSize(adapter);
        // A link-settings record the firmware cannot complete keeps its
        // defaults; the open goes on.
        _ZelUlvoSetDefaultLinkSettings(adapter, &adapter->LinkSettings);
        // Ports advertising speed 0x200 use the other MAC loopback and
        // link-control registers.
        interface->mac_link_control_variant = (adapter->LinkSettings.AutoNegAdvertisedSpeedDuplex & 0x200) != 0;
    }
    // The firmware's LLDP agent would answer the test frames' LLDP traffic.
    const INIT_FLAGS traffic = ULVO_FLAG_QUEUES | ULVO_FLAG_LOOPBACK_TRAFFIC;
    // Both flags must be set. Masking with the pair and comparing with the whole pair rejects an
    // open that has just one of them, which a plain nonzero test would accept.
    if (adapter->MacType == ULVO_MAC_TYPE_DNH && (adapter->InitFlags & traffic) == traffic &&
        ulvo_aq_stop_lldp(hw, true, false, nullptr) != ULVO_SUCCESS)
        ZelMaskedDebugPrint(kInit, "ERROR: disable LLDP agent failed\n");
    return ZEL_SUCCESS;
}

} // namespace

// Reads through the mapped BAR. The pointer and range checks come first because the offset is
// added directly to the mapping's base address.
STATUS_CODE _ZelUlvoReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    if (OutsideWindow(offset))
        return kRegisterOutOfRange;
    // A read the OS layer could not make is reported, as a failed write is,
    // rather than handed on as a register holding 0.
    return zel::core::ReadMappedRegister((u8 *)adapter->RegisterBase + offset, value) == ZEL_SUCCESS
               ? ZEL_SUCCESS
               : ZEL_HARDWARE_FAILURE;
}

// The OS layer's write reports success as nonzero, the opposite sense of a status code, so its
// result is translated here.
STATUS_CODE _ZelUlvoWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    if (OutsideWindow(offset))
        return kRegisterOutOfRange;
    return ZelWriteRegister32((u8 *)adapter->RegisterBase + offset, value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
}

// Takes the place of the mapped read when the open may not touch the registers. It keeps the same
// argument and range checks, so a caller's mistakes show up as they would on real registers, and a
// valid read gives 0.
STATUS_CODE _ZelUlvoReadMacRegister32Null(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (!_ZelHandleToStructurePtr(handle) || !value)
        return ZEL_INVALID_PARAMETER;
    if (OutsideWindow(offset))
        return kRegisterOutOfRange;
    *value = 0;
    return ZEL_SUCCESS;
}

// Accepts a valid write and discards it. Success therefore does not mean that the device changed;
// _ZelUlvoIsReadWriteMacRegister32Accessible tells whether this version is installed.
STATUS_CODE _ZelUlvoWriteMacRegister32Null(ADAPTER_HANDLE handle, u32 offset, u32)
{
    if (!_ZelHandleToStructurePtr(handle))
        return ZEL_INVALID_PARAMETER;
    return OutsideWindow(offset) ? kRegisterOutOfRange : ZEL_SUCCESS;
}

// Polls one register until it reads as something other than all ones, which is what a PCI read
// commonly returns when the device does not answer. A read that itself fails ends the test at once
// with that status, without further attempts.
STATUS_CODE _ZelUlvoTestRegisterAccess(ADAPTER_HANDLE handle)
{
    constexpr u32 kResetStatus = 0xB8188, kAttempts = 11;
    u32 value = 0xFFFFFFFFu;
    for (u32 n = 0; n < kAttempts; n++) {
        // The wait grows with the square of the attempt: 0, 10, 40, 90 and so on up to 1000 ms.
        // Eleven attempts therefore give a device about 3.85 seconds to come back, while one that
        // is ready at once costs no delay.
        ZelDelayMilliseconds(n * n * 10);
        const STATUS_CODE read = _ZelUlvoReadMacRegister32(handle, kResetStatus, &value);
        if (read != ZEL_SUCCESS)
            return read;
        if (value != 0xFFFFFFFFu)
            return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Cannot access to registers - the read register value is 0x%X\n", value);
    return 0xC86A2054u;
}

// Through the firmware: its debug commands, or a plain access when the
// firmware runs in debug mode or the flash is being programmed.
static bool FirmwareAccessIsDirect(ADAPTER_HANDLE handle)
{
    // The interface may be null, in which case the programming mode alone decides. The read and
    // write below share this test so that both take the same path in a given state.
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    return (interface && interface->fw_debug_mode) || ZelGetFlashProgrammingMode(handle) == 1;
}

// Argument and range checks come before the choice of path, so both paths refuse the same offsets.
STATUS_CODE _ZelUlvoReadMacRegister32Aq(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !value)
        return ZEL_INVALID_PARAMETER;
    if (OutsideWindow(offset))
        return kRegisterOutOfRange;
    if (FirmwareAccessIsDirect(handle))
        return ZelReadMacRegister32(handle, offset, value);
    // The firmware command delivers 64 bits. The low 32 are handed on, and the caller's value is
    // left untouched when the command fails.
    u64 read = 0;
    if (ulvo_aq_debug_read_register(hw, offset, &read, nullptr) != ULVO_SUCCESS)
        return 0xC86A0A02u;
    *value = (u32)read;
    return ZEL_SUCCESS;
}

// The write counterpart takes the same two paths. Firmware command errors are folded into one
// status; the detailed shared-code error is not passed up.
STATUS_CODE _ZelUlvoWriteMacRegister32Aq(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    if (OutsideWindow(offset))
        return kRegisterOutOfRange;
    if (FirmwareAccessIsDirect(handle))
        return ZelWriteMacRegister32(handle, offset, value);
    return ulvo_aq_debug_write_register(hw, offset, value, nullptr) == ULVO_SUCCESS ? ZEL_SUCCESS : 0xC86A0A02u;
}

// Looks at which functions the table holds instead of touching the hardware. It answers 1 only
// when neither the read nor the write slot has its null version. The answer depends on
// _ZelUlvoInitAdapterFunctions having filled the table.
u8 _ZelUlvoIsReadWriteMacRegister32Accessible(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return 0;
    return zel::core::GetSlot<ZEL_SLOT_ReadMacRegister32>(&adapter->Functions) != &_ZelUlvoReadMacRegister32Null &&
           zel::core::GetSlot<ZEL_SLOT_WriteMacRegister32>(&adapter->Functions) != &_ZelUlvoWriteMacRegister32Null;
}

// The shadow-RAM and flash-ownership rows of the operation table, later
// rows overriding earlier ones.
static void FillNvmSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    const hw_40g *hw = _ZelUlvoHwFromHandle(adapter);
    // The answer can change during an open. The first fill runs before the shared code has set up
    // the NVM fields, so the open fills the table again once they are known.
    const bool blank = hw && hw->nvm.blank_nvm_mode;
    // Both parts are needed: the driverless mode and an open descriptor to the base driver. A
    // negative descriptor leaves the direct operations in place.
    const bool driver = _ZelUlvoIsDriverless() && adapter->BaseDriverDescriptor >= 0;
    ZEL_SET_SLOT(table, GetFlashProgrammingMode, _ZelUlvoGetFlashProgrammingMode);
    if (blank) {
        // The fill before the NVM was read took it for a valid one: a blank
        // flash has no modules to find, read, update or verify, unless the
        // OS network driver's rows below give them.
        for (u32 slot : {ZEL_SLOT_IsFlashModuleSupported, ZEL_SLOT_IsFlashModuleSigned, ZEL_SLOT_GetFlashModuleSize,
                         ZEL_SLOT_GetFlashModuleSizeFromBuffer, ZEL_SLOT_GetModuleFromComboImage,
                         ZEL_SLOT_GetFlashModulePointerOffset, ZEL_SLOT_GetFlashModuleOffset, ZEL_SLOT_VerifyNvm,
                         ZEL_SLOT_VerifyNvmModule, ZEL_SLOT_ReadFlashModule, ZEL_SLOT_UpdateFlashModule})
            table->Slot[slot] = nullptr;
    }
    // The open turns on the EEPROM and flash flags together when either is requested, so in its
    // own fills this block and the flash block run as a pair.
    if (flags & ULVO_FLAG_EEPROM) {
        ZEL_SET_SLOT(table, GetEepromSize, _ZelUlvoGetShadowRamSize);
        ZEL_SET_SLOT(table, GetEepromVersion, _ZelUlvoGetEepromVersion);
        ZEL_SET_SLOT(table, GetEepromVersionEx, _ZelUlvoGetEepromVersionEx);
        ZEL_SET_SLOT(table, IsEepromWordPointer, _ZelUlvoIsShadowRamWordAPointer);
        ZEL_SET_SLOT(table, ReadETrackId, _ZelUlvoReadETrackId);
        ZEL_SET_SLOT(table, WriteETrackId, _ZelUlvoWriteETrackId);
        ZEL_SET_SLOT(table, WriteEeprom16, _ZelUlvoWriteShadowRam16);
        // A blank NVM gets the buffer write that works through the shadow-RAM registers; a valid
        // one gets the ordinary buffer write. The MAC address and checksum rows below make the
        // same kind of choice.
        if (blank)
            ZEL_SET_SLOT(table, WriteEepromBuffer16, _ZelUlvoSrRegWriteShadowRamBuffer16);
        else
            ZEL_SET_SLOT(table, WriteEepromBuffer16, _ZelUlvoWriteShadowRamBuffer16);
        ZEL_SET_SLOT(table, ReadEeprom16, _ZelUlvoReadShadowRam16);
        ZEL_SET_SLOT(table, ReadEepromBuffer16, _ZelUlvoReadShadowRamBuffer16);
        ZEL_SET_SLOT(table, ReadMacAddressFromEeprom, _ZelUlvoReadMacAddressFromEeprom);
        ZEL_SET_SLOT(table, WriteMacAddressToEeprom, _ZelUlvoWriteMacAddressToEeprom);
        ZEL_SET_SLOT(table, ReadMacAddressFromEepromByIndex, _ZelUlvoReadMacAddressByIndex);
        if (!blank)
            ZEL_SET_SLOT(table, WriteMacAddressToEepromByIndex, _ZelUlvoWriteMacAddressByIndex);
        else
            ZEL_SET_SLOT(table, WriteMacAddressToEepromByIndex, _ZelUlvoBlankFlashWriteMacAddressByIndex);
        if (blank)
            ZEL_SET_SLOT(table, UpdateEepromChecksum, _ZelUlvoBlankFlashUpdateChecksum);
        ZEL_SET_SLOT(table, CalculateEepromChecksum, _ZelUlvoCalculateShadowRamSwChecksum);
        ZEL_SET_SLOT(table, ValidateEepromChecksum, _ZelUlvoVerifyShadowRamSwChecksum);
        if (!blank)
            ZEL_SET_SLOT(table, UpdateEepromChecksum, _ZelUlvoUpdateShadowRamSwChecksum);
        // These rows must stay last in the block because they overwrite slots set just above.
        // Slots not listed, such as the version and MAC address calls, keep their direct functions
        // with a base driver as well.
        if (driver) {
            ZEL_SET_SLOT(table, WriteEeprom16, _ZelUlvoBaseDriverWriteEeprom16);
            ZEL_SET_SLOT(table, ReadEeprom16, _ZelUlvoBaseDriverReadEeprom16);
            ZEL_SET_SLOT(table, ReadEepromBuffer16, _ZelUlvoBaseDriverReadEepromBuffer16);
            ZEL_SET_SLOT(table, UpdateEepromChecksum, _ZelUlvoBaseDriverUpdateEepromChecksum);
            ZEL_SET_SLOT(table, ValidateEepromChecksum, _ZelUlvoBaseDriverVerifyShadowRamSwChecksum);
            ZEL_SET_SLOT(table, WriteEepromBuffer16, _ZelUlvoBaseDriverWriteShadowRamBuffer16);
        }
    }
    // The counterpart of the clearing at the top: for a valid NVM it installs the module lookup
    // and verification calls that a blank flash has set to null.
    if ((flags & ULVO_FLAG_FLASH) && !blank) {
        ZEL_SET_SLOT(table, IsFlashModuleSupported, _ZelUlvoIsFlashModuleSupported);
        ZEL_SET_SLOT(table, IsFlashModuleSigned, _ZelUlvoIsFlashModuleSigned);
        ZEL_SET_SLOT(table, GetFlashModuleSize, _ZelUlvoGetFlashModuleSize);
        ZEL_SET_SLOT(table, GetFlashModuleSizeFromBuffer, _ZelUlvoGetFlashModuleSizeFromBuffer);
        ZEL_SET_SLOT(table, GetModuleFromComboImage, _ZelUlvoGetModuleFromComboImage);
        ZEL_SET_SLOT(table, GetFlashModulePointerOffset, _ZelUlvoGetFlashModulePointerOffset);
        ZEL_SET_SLOT(table, GetFlashModuleOffset, _ZelUlvoGetFlashModuleOffset);
        ZEL_SET_SLOT(table, VerifyNvm, _ZelUlvoVerifyNvm);
        ZEL_SET_SLOT(table, VerifyNvmModule, _ZelGenericVerifyNvmModule);
    }
    if (flags & ULVO_FLAG_FLASH) {
        // Read path in order of preference: the mapped flash when there is a mapping, serial
        // access for a blank part, otherwise the admin queue. The mapping is made after the
        // earlier fills, so the open repeats the fill to let this test see it.
        if (adapter->Flash.FlashMappedAddress) {
            ZEL_SET_SLOT(table, ReadFlash32, _ZelUlvoMemReadFlash32);
            ZEL_SET_SLOT(table, ReadFlash16, _ZelUlvoMemReadFlash16);
            ZEL_SET_SLOT(table, ReadFlash8, _ZelUlvoMemReadFlash8);
        } else if (blank) {
            ZEL_SET_SLOT(table, ReadFlash32, _ZelUlvoSerialReadFlash32);
            ZEL_SET_SLOT(table, ReadFlash16, _ZelUlvoSerialReadFlash16);
            ZEL_SET_SLOT(table, ReadFlash8, _ZelUlvoSerialReadFlash8);
        } else {
            ZEL_SET_SLOT(table, ReadFlash32, _ZelUlvoAqReadFlash32);
            ZEL_SET_SLOT(table, ReadFlash16, _ZelUlvoAqReadFlash16);
            ZEL_SET_SLOT(table, ReadFlash8, _ZelUlvoAqReadFlash8);
        }
        ZEL_SET_SLOT(table, ReadFlashImage, _ZelUlvoReadFlashImage);
        ZEL_SET_SLOT(table, IsOptInSupported, _ZelUlvoIsOptInSupported);
        ZEL_SET_SLOT(table, UpdateMinimalSecurityRevision, _ZelUlvoUpdateMinimalSecurityRevisionSlot);
        ZEL_SET_SLOT(table, FlashWriteEnable, _ZelFlswFlashWriteEnable);
        ZEL_SET_SLOT(table, FlashWriteDisable, _ZelFlswFlashWriteDisable);
        const ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(adapter);
        // The host writes the flash itself when the NVM is blank or the firmware is in debug mode.
        // In other cases the image erase and write slots are not set here, and updates go through
        // the module call below.
        const bool host_writes = blank || (interface && interface->fw_debug_mode);
        // This MAC type has its own image operations. Unlike the branch below, it sets no region
        // or single-word write slots.
        if (host_writes && adapter->MacType == ULVO_MAC_TYPE_DNH) {
            ZEL_SET_SLOT(table, EraseFlashImage, _ZelDnhEraseFlashImage);
            ZEL_SET_SLOT(table, WriteFlashImage, _ZelDnhWriteFlashImage);
            ZEL_SET_SLOT(table, WriteFlashImageEx, _ZelDnhWriteFlashImageEx);
            ZEL_SET_SLOT(table, WriteSharedFlashImageEx, _ZelDnhWriteFlashImageEx);
        } else if (host_writes) {
            // The host programs the flash itself.
            ZEL_SET_SLOT(table, EraseFlashImage, _ZelUlvoEraseFlashImage);
            ZEL_SET_SLOT(table, WriteFlashImage, _ZelUlvoWriteFlashImage);
            ZEL_SET_SLOT(table, WriteFlashImageEx, _ZelUlvoWriteFlashImageEx);
            ZEL_SET_SLOT(table, WriteSharedFlashImageEx, _ZelUlvoWriteFlashImageEx);
            ZEL_SET_SLOT(table, EraseFlashRegion, _ZelUlvoEraseFlashRegion);
            ZEL_SET_SLOT(table, WriteFlashRegion, _ZelUlvoWriteFlashRegion);
            ZEL_SET_SLOT(table, WriteFlashRegionEx, _ZelUlvoWriteFlashRegionEx);
            // Mapped writes need both a blank NVM and a mapping. Firmware debug mode with a valid
            // NVM takes the other set even when the flash is mapped.
            if (blank && adapter->Flash.FlashMappedAddress) {
                ZEL_SET_SLOT(table, WriteFlash32, _ZelUlvoMemWriteFlash32);
                ZEL_SET_SLOT(table, WriteFlash16, _ZelUlvoMemWriteFlash16);
                ZEL_SET_SLOT(table, WriteFlash8, _ZelUlvoMemWriteFlash8);
            } else {
                ZEL_SET_SLOT(table, WriteFlash32, _ZelUlvoEmpWriteFlash32);
                ZEL_SET_SLOT(table, WriteFlash16, _ZelUlvoEmpWriteFlash16);
                ZEL_SET_SLOT(table, WriteFlash8, _ZelUlvoEmpWriteFlash8);
            }
        }
        if (!blank) {
            ZEL_SET_SLOT(table, ReadFlashModule, _ZelUlvoReadFlashModule);
            ZEL_SET_SLOT(table, UpdateFlashModule, _ZelUlvoUpdateFlashModule);
        }
        // The size function follows the same condition as the writes above, so size and
        // programming come from one family of functions. With a base driver the choice is made
        // again below.
        if (host_writes && adapter->MacType == ULVO_MAC_TYPE_DNH)
            ZEL_SET_SLOT(table, GetFlashSize, _ZelDnhGetFlashSize);
        else
            ZEL_SET_SLOT(table, GetFlashSize, _ZelUlvoGetFlashSize);
        ZEL_SET_SLOT(table, GetFlashChipId, _ZelUlvoGetFlashChipId);
        ZEL_SET_SLOT(table, GetFlashInfoStructure, _ZelUlvoGetFlashInfoStructure);
        ZEL_SET_SLOT(table, AcquireFlashOwnership, _ZelUlvoAcquireFlashOwnership);
        ZEL_SET_SLOT(table, ReleaseFlashOwnership, _ZelUlvoReleaseFlashOwnership);
        ZEL_SET_SLOT(table, VerifyFlash, _ZelVerifyFlash);
        // Placed after the direct rows so that it overrides them. On a blank NVM this is also
        // where ReadFlashModule, UpdateFlashModule, VerifyNvm and VerifyNvmModule come back after
        // being cleared at the top; the module size and offset calls stay null.
        if (driver) {
            ZEL_SET_SLOT(table, AcquireFlashOwnership, _ZelUlvoBaseDriverAcquireFlashOwnership);
            ZEL_SET_SLOT(table, ReleaseFlashOwnership, _ZelUlvoBaseDriverReleaseFlashOwnership);
            ZEL_SET_SLOT(table, GetBaseDriverFeatures, _ZelUlvoBaseDriverGetDriverFeatures);
            ZEL_SET_SLOT(table, ReadFlash32, _ZelUlvoBaseDriverReadFlash32);
            ZEL_SET_SLOT(table, ReadFlash16, _ZelUlvoBaseDriverReadFlash16);
            ZEL_SET_SLOT(table, ReadFlash8, _ZelUlvoBaseDriverReadFlash8);
            ZEL_SET_SLOT(table, ReadFlashImage, _ZelUlvoBaseDriverReadFlashImage);
            ZEL_SET_SLOT(table, ReadFlashModule, _ZelUlvoBaseDriverReadFlashModule);
            ZEL_SET_SLOT(table, UpdateFlashModule, _ZelUlvoBaseDriverUpdateFlashModule);
            if (adapter->MacType == ULVO_MAC_TYPE_DNH)
                ZEL_SET_SLOT(table, GetFlashSize, _ZelDnhBaseDriverGetFlashSize);
            else
                ZEL_SET_SLOT(table, GetFlashSize, _ZelUlvoBaseDriverGetFlashSize);
            ZEL_SET_SLOT(table, VerifyNvm, _ZelUlvoVerifyNvm);
            ZEL_SET_SLOT(table, VerifyNvmModule, _ZelGenericVerifyNvmModule);
        }
    }
}

// Sets up the configuration-space window and then proves it with one register read. Despite the
// question in its name it changes the adapter: the window record stays filled even when the answer
// is 0, and FreeAdapterResources later clears it.
u8 _ZelUlvoIsPciCsrSupported(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return 0;
    ZelMaskedDebugPrint(kInit, "Checking if the access to CSR via PCI I/O Configuration Space is allowed\n");
    ZEL_CONFIG_WINDOW &window = adapter->ConfigWindow;
    // The lock is created once. A repeated call finds the mask set and leaves the existing lock
    // alone, which another user might be holding. The mask is therefore written after this test.
    if (!window.EnableMask)
        ZelInitializeSpinLock(&window.Lock);
    window.AddressDword = kCsrAddressDword;
    window.DataDword = kCsrDataDword;
    window.EnableMask = kCsrEnable;
    u32 value = 0;
    const STATUS_CODE status = _ZelGenericReadMacRegister32Pci(handle, kCsrProbeRegister, &value);
    ZelMaskedDebugPrint(kInit, "CSR via PCI I/O: STATUS #%08X\n", value);
    // A read that succeeds can still show a dead window, so 0 and all ones count as failure too.
    // The probe register must hold something else for the window to be accepted.
    if (status != ZEL_SUCCESS || value == 0 || value == 0xFFFFFFFFu) {
        ZelMaskedDebugPrint(kInit, "CSR via PCI I/O: STATUS RD error (#%08x)\n", status);
        return 0;
    }
    return 1;
}

// Fills the operation table from the flags and from what is known about the adapter so far. The
// open calls it more than once, as blank mode, debug mode and the flash mapping become known. It
// has to stay repeatable, and a slot whose condition no longer holds must be overwritten or
// cleared.
void _ZelUlvoInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    // Either the caller asked for no register access, or it asked to respect an exclusive BAR and
    // the BAR is in fact exclusive. The exclusive flag alone changes nothing on a free BAR.
    const bool null_registers =
        (flags & ULVO_FLAG_NULL_REGISTERS) || ((flags & ULVO_FLAG_BAR_EXCLUSIVE) && adapter->MemoryBarExclusive);
    // An open that may not touch the registers has the null operations,
    // also where the configuration window was asked for.
    if (flags & ULVO_FLAG_PCI_WINDOW)
        ZEL_SET_SLOT(table, IsPciCsrSupported, _ZelUlvoIsPciCsrSupported);
    if (null_registers) {
        ZEL_SET_SLOT(table, ReadMacRegister32, _ZelUlvoReadMacRegister32Null);
        ZEL_SET_SLOT(table, WriteMacRegister32, _ZelUlvoWriteMacRegister32Null);
    } else if (flags & ULVO_FLAG_PCI_WINDOW) {
        ZEL_SET_SLOT(table, ReadMacRegister32, _ZelGenericReadMacRegister32Pci);
        ZEL_SET_SLOT(table, WriteMacRegister32, _ZelGenericWriteMacRegister32Pci);
    } else {
        ZEL_SET_SLOT(table, ReadMacRegister32, _ZelUlvoReadMacRegister32);
        ZEL_SET_SLOT(table, WriteMacRegister32, _ZelUlvoWriteMacRegister32);
    }
    // The table's own open and fill operations are stored untyped.
    ZEL_SET_SLOT(table, InitializeAdapter, _ZelUlvoInitializeAdapter);
    ZEL_SET_SLOT(table, InitAdapterFunctions, _ZelUlvoInitAdapterFunctions);
    ZEL_SET_SLOT(table, ReleaseAdapter, _ZelUlvoReleaseAdapter);
    ZEL_SET_SLOT(table, StartAdapter, _ZelUlvoStartAdapter);
    ZEL_SET_SLOT(table, StopAdapter, _ZelUlvoStopAdapter);
    ZEL_SET_SLOT(table, ResetAdapter, _ZelUlvoResetAdapter);
    ZEL_SET_SLOT(table, ResetAdapterEx, _ZelUlvoResetAdapterEx);
    // The slot passes a handle while the family function takes no argument, so a small lambda
    // adapts one to the other.
    ZEL_SET_SLOT(table, GetAdapterFamily, [](ADAPTER_HANDLE) { return _ZelUlvoGetAdapterFamily(); });
    ZEL_SET_SLOT(table, IsFpgaDevice, _ZelUlvoIsFpgaDevice);
    ZEL_SET_SLOT(table, ReadSerialNumber, _ZelGenericReadSerialNumber);
    ZEL_SET_SLOT(table, GetRegisterSetAddress, _ZelUlvoGetRegisterSetAddress);
    ZEL_SET_SLOT(table, GetMsixMemorySize, _ZelUlvoGetMsixMemorySize);
    ZEL_SET_SLOT(table, ReadMsixMemory32, _ZelGenericReadMsixMemory32);
    ZEL_SET_SLOT(table, WriteMsixMemory32, _ZelGenericWriteMsixMemory32);
    ZEL_SET_SLOT(table, SerialFlashWriteStatusRegister, _ZelSerialFlashWriteStatusRegister);
    ZEL_SET_SLOT(table, GetFirmwareStatus, _ZelUlvoGetFirmwareStatus);
    ZEL_SET_SLOT(table, GetFirmwareVersion, _ZelUlvoGetFirmwareVersion);
    ZEL_SET_SLOT(table, GetFirmwareRecoveryMode, _ZelUlvoGetFirmwareRecoveryMode);
    ZEL_SET_SLOT(table, ValidateImageForUpdate, _ZelUlvoValidateImageForUpdate);
    FillNvmSlots(adapter, flags);
    _ZelUlvoFillNvmConfigSlots(adapter, flags);
    _ZelUlvoFillShadowRamImageSlots(adapter, flags);
    _ZelUlvoFillNvmUpdateSlots(adapter, flags);
    _ZelUlvoFillUpdateSignalSlots(adapter);
    _ZelUlvoFillQueueSlots(table);
    _ZelUlvoFillPacketSlots(table);
    _ZelUlvoFillFilterSlots(table);
    _ZelUlvoFillLinkSlots(adapter);
    _ZelUlvoFillExternalPhySlots(adapter, flags);
    _ZelUlvoFillI2cSlots(adapter);
    _ZelUlvoFillVfQueueSlots(adapter->VfOperations);
    _ZelUlvoFillVfSlots(adapter->VfOperations);
    _ZelUlvoFillFeatureSlots(adapter, flags);
    _ZelUlvoFillPhyMemorySlots(adapter, flags);
    // Queue control belongs to an open that drives the hardware itself. Flags of 0 leave these
    // slots unset, and so does the driverless mode, which gets the shorter list below.
    if (flags && !_ZelUlvoIsDriverless()) {
        ZEL_SET_SLOT(table, CheckFwApiSupport, _ZelUlvoCheckFwApiSupport);
        ZEL_SET_SLOT(table, InitializeAdminQ, _ZelUlvoInitializeAdminQ);
        ZEL_SET_SLOT(table, RunOemPostUpdate, _ZelUlvoRunOemPostUpdate);
        ZEL_SET_SLOT(table, ShutdownAdminQ, _ZelUlvoShutdownAdminQ);
        ZEL_SET_SLOT(table, SendAdminQCmd, _ZelUlvoSendAdminQCmd);
        ZEL_SET_SLOT(table, ClearSendAdminQ, _ZelUlvoClearSendAdminQ);
        ZEL_SET_SLOT(table, ReceiveAdminQCmd, _ZelUlvoReceiveAdminQCmd);
        ZEL_SET_SLOT(table, InitializeControlQ, _ZelUlvoInitializeControlQ);
        ZEL_SET_SLOT(table, ShutdownControlQ, _ZelUlvoShutdownControlQ);
        ZEL_SET_SLOT(table, SendControlQCmd, _ZelUlvoSendControlQCmd);
        ZEL_SET_SLOT(table, ClearSendControlQ, _ZelUlvoClearSendControlQ);
        ZEL_SET_SLOT(table, ReceiveControlQCmd, _ZelUlvoReceiveControlQCmd);
        ZEL_SET_SLOT(table, IsControlQSupported, _ZelUlvoIsControlQSupported);
    }
    if (_ZelUlvoIsDriverless() && adapter->BaseDriverDescriptor >= 0) {
        // The base driver carries the admin commands and the post-update step.
        ZEL_SET_SLOT(table, RunOemPostUpdate, _ZelUlvoRunOemPostUpdate);
        ZEL_SET_SLOT(table, SendAdminQCmd, _ZelUlvoSendAdminQCmd);
    }
}

// Asks the firmware for the device or the function capabilities, as list_type selects. The reply
// buffer is temporary; callers use the capability fields of hw afterwards. The tools queue is
// taken first, and the paths after that lead through its release at the end.
STATUS_CODE _ZelUlvoDiscoverCapabilities(ADAPTER_HANDLE handle, u16 list_type)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    // Asked once more at the size the firmware reports.
    u16 size = kCapabilityBufferSize;
    STATUS_CODE result = ZEL_SUCCESS;
    // Two attempts at most. If 1536 bytes are too few and the firmware reports 2048, the second
    // attempt uses 2048. A second failure is returned as it is, so a size that keeps growing
    // cannot cause an endless loop.
    for (int attempt = 0; attempt < 2; attempt++) {
        void *buffer = ZelAllocateMemory(size);
        if (!buffer) {
            result = ZEL_RESOURCE_ALLOCATION_FAILED;
            break;
        }
        u16 needed = 0;
        const s32 status = ulvo_aq_discover_capabilities(hw, buffer, size, &needed, list_type, nullptr);
        ZelFreeMemory(buffer);
        result = status == ULVO_SUCCESS                          ? ZEL_SUCCESS
                 : status == ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR ? 0xC86A0A06u
                                                                 : 0xC86A0A02u;
        // A failure that does not ask for more room has another cause, and repeating the same
        // command with the same size is pointless.
        if (status == ULVO_SUCCESS || needed <= size)
            break;
        size = needed;
    }
    _ZelUlvoReleaseToolsAq(handle);
    return result;
}

// Reads the switch's element list and stores the identifiers that the rest of the adapter code
// needs. On success the reply buffer becomes the interface's stored configuration. A failed
// command frees the new buffer and leaves the stored one in place.
STATUS_CODE _ZelUlvoGetSwitchConfiguration(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    constexpr u16 kReplySize = 512;
    constexpr u8 kElementMac = 1, kElementPf = 2, kElementVeb = 17, kElementVsi = 19;
    u8 *reply = static_cast<u8 *>(ZelAllocateMemory(kReplySize));
    if (!reply)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    u16 next = 0;
    // Cleared before the command so that a bridge seen in an earlier reading is not still reported
    // when the new list has none.
    interface->veb_present = 0;
    const s32 status = ulvo_aq_get_switch_config(hw, reply, kReplySize, &next, nullptr);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "%s: get switch config failed %d aq_err=%x\n", __func__, status,
                            hw->asq_last_status);
        ZelFreeMemory(reply);
        return 0xC86A0A02u;
    }
    // The header's numbers are little-endian and are put together byte by byte, which works for
    // any host byte order and alignment. Bytes 0x03 0x00 mean 3 elements.
    const u16 reported = (u16)(reply[0] | reply[1] << 8);
    const u16 total = (u16)(reply[2] | reply[3] << 8);
    ZelMaskedDebugPrint(kInit, "%s: header: %d reported %d total\n", __func__, reported, total);
    // The reply has a 16-byte header followed by 16-byte elements, so 512 bytes hold at most 31.
    // The clamp keeps the loop inside the buffer when the firmware reports more.
    const u16 count = reported < (kReplySize - 16) / 16 ? reported : (kReplySize - 16) / 16;
    // The previous configuration is freed before its pointer is replaced, because this function
    // can run twice in one open. With 3 elements the stored size is 16 + 48 = 64 bytes.
    ZelFreeMemory(interface->switch_config);
    interface->switch_config = reply;
    interface->switch_config_size = (u16)(16 + 16 * count);
    STATUS_CODE result = ZEL_SUCCESS;
    for (u16 i = 0; i < count; i++) {
        // Byte 0 is the element type, bytes 2 and 3 its identifier and bytes 4 and 5 the uplink.
        // Bytes 0x10 0x02 at offset 2 give identifier 0x0210, or 528.
        const u8 *element = reply + 16 + 16 * i;
        const u16 seid = (u16)(element[2] | element[3] << 8);
        const u16 uplink = (u16)(element[4] | element[5] << 8);
        switch (element[0]) {
        case kElementMac:
            interface->mac_seid = seid;
            break;
        case kElementPf:
            interface->pf_seid = seid;
            // A provisional value for the main VSI. A VSI element later in the list replaces it
            // with that element's own identifier.
            interface->main_vsi_seid = uplink;
            ZelMaskedDebugPrint(kInit, "%s pf_seid=%d main_vsi_seid=%d\n", __func__, seid, uplink);
            break;
        case kElementVeb:
            interface->veb_seid = seid;
            interface->veb_uplink_seid = interface->pf_seid;
            interface->veb_present = 1;
            break;
        case kElementVsi: {
            interface->main_vsi_seid = seid;
            // The query takes its target from the context, so the identifier must be stored before
            // the call.
            interface->vsi_context.seid = seid;
            const s32 read = ulvo_aq_get_vsi_params(hw, &interface->vsi_context, nullptr);
            if (read != ULVO_SUCCESS) {
                ZelMaskedDebugPrint(kInit, "%s: get switch config failed %d aq_err=%x\n", __func__, read,
                                    hw->asq_last_status);
                // The loop goes on after a failed query, so the remaining elements are still
                // recorded, but the error is kept and returned at the end.
                result = 0xC86A0A02u;
            }
            // Written after the query, which works on the same context, so the value that remains
            // is the uplink from the switch list.
            interface->vsi_context.uplink_seid = uplink;
            break;
        }
        default:
            break;
        }
    }
    return result;
}

// Starts the admin queue, reads both capability lists and then the switch configuration. The order
// is fixed: discovery needs a running queue, and the alternate-RAM decision needs the device
// capabilities.
STATUS_CODE _ZelUlvoInitializeAdapterAq(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    const INIT_FLAGS flags = adapter->InitFlags;
    // Has to be set before the queue is started, since the start is where a mismatch of the API
    // version is reported.
    if (flags & ULVO_FLAG_API_OVERRIDE)
        hw->api_check_override = true;
    const STATUS_CODE started = _ZelUlvoInitializeAdminQ(handle, hw->num_asq_entries);
    if (started == ZEL_SUCCESS)
        _ZelUlvoCheckFwApiSupport(handle); // its warning is only printed
    if (started != ZEL_SUCCESS) {
        // A queue another agent holds, or one not needed for what the open
        // was asked for, lets the open go on without it.
        const bool accepted = started == ULVO_STATUS_TOOLS_AQ_IN_USE || ZelGetFlashProgrammingMode(handle) == 1 ||
                              (started == ULVO_STATUS_AQ_API_VERSION && flags == ULVO_FLAG_API_OVERRIDE) ||
                              (flags == 0x60000000u && interface->fw_debug_mode);
        return accepted ? ZEL_SUCCESS : started;
    }
    if (_ZelUlvoDiscoverCapabilities(handle, ulvo_aqc_opc_list_dev_capabilities) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Device Capability discovery failed\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    if (_ZelUlvoDiscoverCapabilities(handle, ulvo_aqc_opc_list_func_capabilities) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "PF Capability discovery failed\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    // An open on the tools queue, or on firmware in recovery mode, needs no switch configuration
    // and is complete at this point. Capability discovery has already been done.
    if (!interface->aq_running || hw->tools_queue || _ZelUlvoIsRecoveryMode(handle))
        return ZEL_SUCCESS;
    const bool altram = _ZelUlvoDeviceHasRole(hw->device_id, ULVO_DEV_ALTRAM);
    const ulvo_hw_capabilities &caps = hw->dev_caps;
    // An alternate-RAM configuration left open shows as bit 0 of the flex10 status, and it is
    // looked at only in mode 1 on devices with that role.
    if (altram && (caps.flex10_enable || caps.flex10_capable) && caps.flex10_mode == 1 && (caps.flex10_status & 1)) {
        _ZelUlvoCloseAltRamConfiguration(handle);
        // The result of the close is not tested directly. The capabilities are read again instead,
        // and the status bit shows whether the configuration really was closed; if it is still
        // set, the open fails.
        if (_ZelUlvoDiscoverCapabilities(handle, ulvo_aqc_opc_list_dev_capabilities) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "Device Capability discovery failed after closing Alt RAM config\n");
            return ZEL_ADAPTER_INIT_FAILED;
        }
        if (hw->dev_caps.flex10_status & 1) {
            ZelMaskedDebugPrint(kInit, "Closing AltRAM configuration failed.\n");
            return ZEL_ADAPTER_INIT_FAILED;
        }
    }
    if (_ZelUlvoGetSwitchConfiguration(handle) == ZEL_SUCCESS)
        return ZEL_SUCCESS;
    // Devices with alternate RAM get one more chance: the configuration is closed and the switch
    // read again. Other devices fail after the first attempt.
    if (altram) {
        _ZelUlvoCloseAltRamConfiguration(handle);
        if (_ZelUlvoGetSwitchConfiguration(handle) == ZEL_SUCCESS)
            return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kInit, "Switch configuration discovery failed\n");
    return ZEL_ADAPTER_INIT_FAILED;
}

// Tells the firmware that writing the alternate RAM is finished. The firmware answers whether a
// reset is needed, and the adapter is reset only then. The result of that reset is not part of the
// returned status.
STATUS_CODE _ZelUlvoCloseAltRamConfiguration(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kInit, "Entering %s.\n", __func__);
    bool reset_needed = false;
    if (ulvo_aq_alternate_write_done(hw, 0, &reset_needed) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Can't finish AltRAM configuration.\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    if (reset_needed)
        ZelResetAdapterEx(handle, 5);
    return ZEL_SUCCESS;
}

// Opens the adapter in stages that depend on one another: identifiers, register path, shared code,
// flash, then either the base driver's variables or the admin queue and the traffic set-up. The
// caller provides the adapter record. Once the interface is attached to it, failures meet at one
// cleanup after the loop.
STATUS_CODE _ZelUlvoInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                      INIT_FLAGS flags)
{
    // The function number is in bits 5 to 7, so a DeviceFunction of 0x60 is function 3. It is used
    // for the message only.
    const u32 function = (location.DeviceFunction >> 5) & 0x7;
    ZelMaskedDebugPrint(kInit, "Entering %s: PF%d\n", __func__, (int)function);
    ADAPTER_STRUCTURE *adapter = handle ? _ZelHandleToStructurePtr(*handle) : nullptr;
    if (!adapter) {
        ZelMaskedDebugPrint(kInit, "Invalid adapter handle\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    // Port I/O is turned down before anything is allocated, so there is nothing to give back on
    // this return.
    if (flags & ULVO_FLAG_PORT_IO)
        return 1;
    ULVO_ADAPTER_INTERFACE *interface = NewInterface();
    if (!interface)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    static_cast<ULVO_RDMA_INTERFACE *>(interface->rdma_interface)->hw->back = *handle;
    // Attached before the first step that can fail, because the cleanup finds the interface, and
    // through it the queue and RDMA memory, by this pointer.
    adapter->FamilyPrivate = interface;

    ReadPciIdentifiers(adapter, location);
    // A virtual function keeps only the low eight flag bits. For example 0x20000003 becomes 0x03,
    // so requests carried in the higher bits are dropped before any of them is acted on.
    if (_ZelUlvoIsVirtualFunction(adapter->DeviceId))
        flags &= 0xFF;
    if (flags & ULVO_FLAG_PCI_COMMAND)
        _ZelSetUpCommandRegister(&location, 1); // its failure is only the OS layer's
    // The two are linked: asking for one turns on both. This is done before the flags are stored,
    // so the adapter record and the local copy agree.
    if (flags & (ULVO_FLAG_EEPROM | ULVO_FLAG_FLASH))
        flags |= ULVO_FLAG_EEPROM | ULVO_FLAG_FLASH;
    adapter->InitFlags = flags;

    STATUS_CODE status = ZEL_SUCCESS;
    hw_40g *hw = &interface->hw;
    // The loop runs once. It exists so that a break from any stage reaches the common cleanup
    // below with status already set.
    do {
        if (!_ZelUlvoSetMacTypeFromPci(adapter)) {
            ZelMaskedDebugPrint(kInit, "Mac not supported\n");
            status = ZEL_ADAPTER_INIT_FAILED;
            break;
        }
        adapter->SocDevice = adapter->MacType == ULVO_MAC_TYPE_DNH;
        const ZEL_DEVICE *information = static_cast<const ZEL_DEVICE *>(device);
        // A forced window skips the BAR entirely, including the MSI-X mapping. In the next test
        // the mapping is tried first, and the null-register flag then accepts its failure.
        if (flags & ULVO_FLAG_PCI_WINDOW) {
            ZelMaskedDebugPrint(kInit, "Access to the CSR via PCI Configuration Space I/O is forced\n");
        } else if (MapRegisters(adapter, information) || (flags & ULVO_FLAG_NULL_REGISTERS)) {
            _ZelUlvoInitAdapterFunctions(adapter, flags);
            ZelMaskedDebugPrint(kInit, "Hardware physical address: 0x%08x'%08x\n",
                                (u32)(adapter->RegisterBasePhysical >> 32), (u32)adapter->RegisterBasePhysical);
            MapMsix(adapter, information);
        } else {
            ZelMaskedDebugPrint(kInit, "Device could not get mapped memory address, we switch to PCI Configuration "
                                       "Space I/O mode\n");
            // Both the local flags and the stored copy change, because the fills below use the
            // local one while later calls read InitFlags.
            flags |= ULVO_FLAG_PCI_WINDOW;
            adapter->InitFlags = flags;
        }
        if (flags & ULVO_FLAG_PCI_WINDOW) {
            _ZelUlvoInitAdapterFunctions(adapter, flags);
            // The probe stores the window's settings as a side effect, so it is called even when
            // its answer will not stop the open. In driverless mode a failed probe is tolerated,
            // as the work can go through the base driver.
            if (!_ZelUlvoIsPciCsrSupported(*handle)) {
                ZelMaskedDebugPrint(kInit, "PCI CSR access not supported\n");
                if (!_ZelUlvoIsDriverless()) {
                    status = ZEL_ADAPTER_INIT_FAILED;
                    break;
                }
            }
        }
        // The shared code works from this structure and not from the adapter record, so the
        // handle, identifiers and queue sizes must be in place before ulvo_init_shared_code.
        hw->back = *handle;
        hw->vendor_id = adapter->VendorId;
        hw->device_id = adapter->DeviceId;
        hw->subsystem_vendor_id = adapter->SubsystemVendorId;
        hw->subsystem_device_id = adapter->SubsystemId;
        hw->revision_id = adapter->RevisionId;
        hw->get_link_info = true;
        // 32 entries with buffers of 4096 bytes come to 128 KiB for each direction when the queues
        // are created.
        hw->num_asq_entries = 32;
        hw->num_arq_entries = 32;
        hw->asq_buf_size = 4096;
        hw->arq_buf_size = 4096;
        interface->aq_running = 0;
        interface->adapter_stopped = 1;
        // Either of the two flag bits is enough to select the tools queue, unless the caller also
        // asks for the base driver to be stopped. The choice shortens the later admin-queue stage,
        // which then leaves out the switch configuration.
        if ((flags & 0x60000000u) && !(flags & ULVO_FLAG_STOP_BASE_DRIVER)) {
            ZelMaskedDebugPrint(kInit, "Switch to Tools AQ for EEPROM/NVM access\n");
            hw->tools_queue = true;
        }
        // Leaves the loop with status still at success, so the cleanup does not run and the
        // interface stays attached.
        if (_ZelUlvoIsVirtualFunction(adapter->DeviceId)) {
            _ZelUlvoInitAdapterFunctions(adapter, flags);
            break; // the virtual-function operations come with their own open
        }
        // Just the unsupported-device result ends the open here. Other errors from the shared code
        // do not stop it, so later stages must not assume that this call succeeded.
        if (ulvo_init_shared_code(hw) == ULVO_ERR_DEVICE_NOT_SUPPORTED) {
            ZelMaskedDebugPrint(kInit, "Device not supported by SharedCode.\n");
            status = ZEL_ADAPTER_INIT_FAILED;
            break;
        }
        interface->fw_debug_mode = (u8)(ulvo_rd32(hw, kFwDebugModeRegister) & 1);
        // The same condition that installs the null register calls. Without registers the values
        // from the shared code and the debug-mode read above mean nothing, so fixed ones replace
        // them before the next fill of the table uses them.
        if ((flags & ULVO_FLAG_NULL_REGISTERS) || ((flags & ULVO_FLAG_BAR_EXCLUSIVE) && adapter->MemoryBarExclusive)) {
            // No registers to read the NVM geometry from: the largest shadow RAM.
            hw->nvm.sr_size = kNoRegistersShadowRamWords;
            hw->nvm.timeout = kNvmTimeout;
            hw->nvm.blank_nvm_mode = false;
            interface->fw_debug_mode = 0;
            // Nor to look for the retimer on its I2C ports: its EEPROM is
            // taken as there, at its full 16-bit size.
            if (_ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_ORRIMO)) {
                adapter->PhyEeprom.Detected = 1;
                adapter->PhyEeprom.Size = kRetimerEepromSize;
            }
        }
        // Filled again because blank mode and debug mode are known only now, and both decide which
        // shadow-RAM and flash functions are installed.
        _ZelUlvoInitAdapterFunctions(adapter, flags);
        if (flags & ULVO_FLAG_FLASH) {
            status = _ZelUlvoStoreFlashAddress(adapter);
            _ZelUlvoSetFlashDetectRegisters(adapter);
            // Mapping needs a flash address, so it is skipped when the address could not be
            // stored. The detect registers are set in both cases.
            if (status == ZEL_SUCCESS)
                status = _ZelUlvoMapAndIdFlash(adapter);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kInit, "ERROR: Flash init/mapping failed.\n");
                break;
            }
            // One more fill, now that the mapping is settled: a mapped flash moves the read slots
            // from the serial or admin-queue functions to the memory ones.
            _ZelUlvoInitAdapterFunctions(adapter, flags);
        }
        // Firmware in recovery mode cannot be opened for traffic, but an open without the queue
        // flag goes on, which leaves a way to reach the flash.
        if ((flags & ULVO_FLAG_QUEUES) && _ZelUlvoIsRecoveryMode(*handle)) {
            status = 0xC86A2059u;
            break;
        }
        if (_ZelUlvoIsDriverless()) {
            status = _ZelUlvoInitializeVariablesForBaseDriverMode(*handle);
        } else {
            // True when any of the top four flag bits is set. 0x10000000 starts the admin queue,
            // 0x0FFFFFFF does not.
            if (flags > 0x0FFFFFFFu) {
                status = _ZelUlvoInitializeAdapterAq(*handle);
                if (status != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kInit, "ERROR: Failed to initialized AQ or get capabilities.\n");
                    break;
                }
            }
            // The second generation sizes its part through the firmware
            // once the admin queue runs.
            if ((flags & ULVO_FLAG_FLASH) && adapter->MacType == ULVO_MAC_TYPE_DNH &&
                !_ZelUlvoGetFlashProgrammingMode(*handle))
                _ZelUlvoUpdateFlashSizeFromFirmware(*handle);
            // Comes after the admin-queue stage because the queue counts are taken from the
            // function capabilities found there. A failure is not followed by a break, but the
            // status test below skips the PHY step.
            status = _ZelUlvoInitializeAdapterTxRx(adapter, interface);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kInit, "ERROR: Failed to initialized Tx/Rx structures.\n");
        }
        // Both roads end with the external PHY's information, whose absence
        // does not fail the open.
        if (status == ZEL_SUCCESS && _ZelUlvoFillExternalPhyInfo(*handle) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kInit, "Warning: Unable to retrieve external PHY information.\n");
    } while (false);

    // The admin queue goes first, since its state is in the hw structure inside the interface that
    // FreeAdapterResources frees. Afterwards FamilyPrivate is null and the caller keeps an adapter
    // record without an interface.
    if (status != ZEL_SUCCESS) {
        _ZelUlvoShutdownAdminQ(*handle);
        FreeAdapterResources(adapter);
    }
    return status;
}

// Undoes an open from the outside in: link, traffic, queue memory, host memory cache, admin queue,
// and last the mappings and records. The steps before the last use the registers or the interface,
// which no longer exist after it.
STATUS_CODE _ZelUlvoReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    constexpr u32 kRelease = ZEL_DEBUG_RELEASE;
    ZelMaskedDebugPrint(kRelease, "Entering %s\n", __func__);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    // Tests InitFlags as the open left it. A function that had no queues allocated lost this flag
    // during the open, so there is no traffic to stop.
    if (interface && (adapter->InitFlags & ULVO_FLAG_QUEUES)) {
        const bool slow = interface->hw.slow_platform;
        // After loopback traffic the link is set up again with auto-negotiation and the speeds the
        // port reports, or 0x8000 when it reports none. Without that flag it is enough to turn
        // loopback off. Slow platforms skip both.
        if (!slow && (adapter->InitFlags & ULVO_FLAG_LOOPBACK_TRAFFIC)) {
            ZelMaskedDebugPrint(kRelease, "Resetting link before release\n");
            LINK_SETTINGS settings = {};
            settings.Size = sizeof(settings);
            settings.AutoNegEnabled = 1;
            u32 speeds = 0;
            ZelGetLinkCapabilities(handle, &speeds);
            settings.AutoNegAdvertisedSpeedDuplex = speeds ? speeds : 0x8000;
            ZelGetFecMode(handle, &settings.FecRequest);
            ZelResetLink(handle, &settings, nullptr);
            ZelMaskedDebugPrint(kRelease, "Link reset done.\n");
        } else if (!slow) {
            _ZelUlvoSetLoopbackMode(handle, 0);
        }
        ZelMaskedDebugPrint(kRelease, "Stopping adapter\n");
        // The adapter is stopped before its queue memory is freed, because a running queue could
        // still use the descriptors and buffers. The queue records go last of the three, after the
        // resources they describe.
        ZelStopAdapter(handle);
        ZelMaskedDebugPrint(kRelease, "Freeing tx/rx resources\n");
        _ZelUlvoFreeTransmitResources(handle);
        _ZelUlvoFreeReceiveResources(handle);
        _ZelUlvoFreeQueueRecords(handle);
    }
    // Either pointer shows that the host memory cache was at least partly set up, so a partial
    // set-up is taken down as well.
    if (interface && (interface->hw.hmc.objects || interface->hw.hmc.sd_entries))
        ulvo_shutdown_lan_hmc(&interface->hw);
    if (interface) {
        if (interface->aq_running)
            ZelMaskedDebugPrint(kRelease, "Shutting down AQ\n");
        // Called even when the queue is not running; the flag above controls the message alone.
        _ZelUlvoShutdownAdminQ(handle); // also gives back a tools-queue reference
    }
    // Must be last: it unmaps the registers and frees the interface that the local pointer still
    // refers to, so nothing after this line may use it.
    FreeAdapterResources(adapter, true);
    return ZEL_SUCCESS;
}
