// The gigabit open: the MAC type code from the PCI identity, the private
// block with the shared-code record, the register and MSI-X windows, the
// choice of the register path with its fall-backs, the shared-code set-up and
// the queue counts; and the helpers every gigabit operation shares.
#include <string.h>

#include "gbe_device_ids.h"
#include "kzq6x_adapter.h"
#include "kzq6x_eeprom.h"
#include "kzq6x_offload.h"
#include "kzq6x_flash.h"
#include "kzq6x_loopback.h"
#include "module_entries.h"
#include "module_table.h"
#include "public_call.h"
#include "shared/tavo_api.h"
#include "shared/tavo_oldmac.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_phy_copper.h"
#include "shared/tavo_phy_ids.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_zv15.h"
#include "zel_debug.h"
#include "zel_pci.h"

namespace {

using namespace zel::module0;

constexpr u32 kKzq6xOpenInit = ZEL_DEBUG_INIT;
constexpr u32 kPowerControlDword = 51; // power-management control and status (0xCC)
constexpr u32 kMaxPacketSize = 0x4000;

// The virtual-function device IDs: the ZV16 and JQ80 virtual functions.
constexpr u16 kVirtualFunctionIds[] = {0x1350, 0x1351, 0x1360, 0x1361};
// The ZV14 board whose shared code is set up without its PHY: the second
// revision's copper board, whose M88 PHY (kZv14BoardM88PhyId) its MDIO path
// reaches without the PHY acquire the set-up takes away. (The server adapter
// named here before is a fibre board to the shared code: no PHY answers
// there, so its identity read found nothing and the polarity check below
// never applied; on the emulation platform the M88 path does nothing at all
// without the acquire.)
constexpr u16 kZv14NoPhyDeviceId = 0x1210;
constexpr u32 kZv14BoardM88PhyId = TAVO_PHY_ID_M88_CD0;
// The YKH10/WKH boards with a single transmit queue.
constexpr u16 kSingleQueueDeviceIds[] = {0x1250, 0x1251, 0x1260, 0x1261};

bool IsSingleQueueDevice(u16 device_id)
{
    for (u16 id : kSingleQueueDeviceIds) {
        if (id == device_id)
            return true;
    }
    return false;
}

// Maps the register window of the device's first memory resource; a window
// that cannot be mapped, or whose STATUS reads all ones, is given up.
void MapRegisterWindow(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    const u64 bar = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
    adapter->RegisterBasePhysical = bar;
    bool usable = adapter->RegisterBase != nullptr;
    if (!usable && bar) {
        u32 length = KZQ6X_REGISTER_WINDOW_SIZE;
        usable = ZelMmapAddress(&adapter->RegisterBase, bar, &length) == ZEL_SUCCESS && adapter->RegisterBase;
    }
    if (usable && _ZelKzq6xTestRegisterAccess(adapter) != ZEL_SUCCESS) {
        ZelUnmapAddress(adapter->RegisterBase, bar, KZQ6X_REGISTER_WINDOW_SIZE);
        usable = false;
    }
    if (!usable) {
        adapter->RegisterBase = nullptr;
        adapter->RegisterBasePhysical = 0;
    }
}

// The MSI-X table window of the generations that have one.
void _ZelKzq6xGetMsixAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    const u32 code = CodeOf(adapter);
    if (code != 31 && code <= 60)
        return;
    u64 bar = ZelGetMemoryResource(device, 2, ZEL_RESOURCE_MEMORY);
    if (!bar)
        bar = ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY);
    if (!bar)
        return;
    u32 length = KZQ6X_MSIX_WINDOW_SIZE;
    if (ZelMmapAddress(&adapter->MsixTable, bar, &length) == ZEL_SUCCESS && adapter->MsixTable)
        adapter->MsixTablePhysical = bar;
    else
        adapter->MsixTable = nullptr;
}

bool BaseDriverPath(const ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    return (flags & KZQ6X_FLAG_BASE_DRIVER) ||
           ((flags & KZQ6X_FLAG_BASE_DRIVER_IF_EXCLUSIVE) && adapter->MemoryBarExclusive);
}

// Step 9 of the open: without a usable window (or when asked), the PCI
// configuration window, else port I/O; the chosen flags go back into the
// adapter. Answers 0xC86A2002 when no path reaches the registers.
STATUS_CODE ChooseRegisterPath(ADAPTER_STRUCTURE *adapter, INIT_FLAGS *flags)
{
    if ((adapter->RegisterBase && !(*flags & KZQ6X_FLAG_REGISTER_PATH)) || BaseDriverPath(adapter, *flags))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kKzq6xOpenInit, "Device could not get mapped memory address or access CSR via PCI I/O or Port I/O "
                               "was forced\n");
    *flags = (*flags | KZQ6X_FLAG_CONFIG_WINDOW) & ~KZQ6X_FLAG_PORT_IO;
    adapter->InitFlags = *flags;
    _ZelKzq6xInitAdapterFunctions(adapter, *flags);
    if (!ZelIsPciCsrSupported(adapter)) {
        *flags = (*flags | KZQ6X_FLAG_PORT_IO) & ~KZQ6X_FLAG_CONFIG_WINDOW;
        adapter->InitFlags = *flags;
        _ZelKzq6xInitAdapterFunctions(adapter, *flags);
        if (!ZelOsSupportsIoMode() || adapter->IoBase == 0 || _ZelOsInitIoPort(adapter->IoBase) != ZEL_SUCCESS ||
            _ZelKzq6xTestRegisterPortIoAccess(adapter) != ZEL_SUCCESS)
            return ZEL_ADAPTER_INIT_FAILED;
    }
    adapter->InitFlags = *flags;
    return ZEL_SUCCESS;
}

// Step 15 for code 67 with the external PHY: its mode sets the media type.
STATUS_CODE SetExternalPhyMedia(ADAPTER_STRUCTURE *adapter)
{
    tavo_hw *hw = HwOf(adapter);
    if (CodeOf(adapter) != 67 || hw->phy.id != TAVO_PHY_ID_M88_JQ84)
        return ZEL_SUCCESS;
    u16 value = 0;
    if (_ZeIKzq6xReadPhyRegister16Ex(adapter, 2, 16, &value) != ZEL_SUCCESS)
        return ZEL_SUCCESS; // no mode read: nothing changes
    const u32 mode = (value >> 7) & 0x7;
    if (mode == 2 || mode == 3)
        return _ZelKzq6xSetCurrentMediaType(adapter, mode);
    if (mode == 1)
        return KZQ6X_PHY_MODE_NOT_SUPPORTED;
    return ZEL_SUCCESS;
}

// The shared code's operation tables. Its own set-up refuses a record whose
// register window is not mapped; on the other roads (the PCI configuration
// window, port I/O, the OS network driver) the same tables are installed
// here: the generic operations first, then the family's hooks over them.
s32 SetUpSharedTables(tavo_hw *hw)
{
    if (hw->register_base)
        return tavo_setup_init_funcs(hw, false);
    tavo_init_mac_ops_generic(hw);
    tavo_init_phy_ops_generic(hw);
    tavo_init_nvm_ops_generic(hw);
    tavo_init_mbx_ops_generic(hw);
    const tavo_family_installer installer = tavo_get_family_installer(hw->mac.type);
    if (!installer)
        return TAVO_E_CONFIG;
    installer(hw);
    return TAVO_OK;
}

// The MAC, NVM, PHY and mailbox parameters in that order; the first failure.
s32 RunSharedParameters(tavo_hw *hw)
{
    s32 (*const steps[])(tavo_hw *) = {tavo_init_mac_params, tavo_init_nvm_params, tavo_init_phy_params,
                                       tavo_init_mbx_params};
    for (auto step : steps) {
        const s32 status = step(hw);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

void Kzq6xOpenSetDefaultLinkSettings(ADAPTER_STRUCTURE *adapter)
{
    _ZelKzq6xSetDefaultLinkSettings(adapter, &adapter->LinkSettings);
    _ZelKzq6xMapLinkSettingsToShared(&adapter->LinkSettings, HwOf(adapter));
}

} // namespace

namespace zel::module0 {

ADAPTER_STRUCTURE *OpenAdapter(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return nullptr;
    ADAPTER_STRUCTURE *adapter = zel::core::Adapter(handle);
    return adapter->FamilyPrivate ? adapter : nullptr;
}

u32 ReadRegister(ADAPTER_STRUCTURE *adapter, u32 offset)
{
    u32 value = 0;
    ZelReadMacRegister32(adapter, offset, &value);
    return value;
}

STATUS_CODE WriteRegister(ADAPTER_STRUCTURE *adapter, u32 offset, u32 value)
{
    return ZelWriteMacRegister32(adapter, offset, value);
}

STATUS_CODE ModifyRegister(ADAPTER_STRUCTURE *adapter, u32 offset, u32 clear, u32 set)
{
    u32 value = 0;
    STATUS_CODE status = ZelReadMacRegister32(adapter, offset, &value);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(adapter, offset, (value & ~clear) | set);
    return status;
}

STATUS_CODE ReadRegisters(ADAPTER_STRUCTURE *adapter, const u32 *offsets, u32 *values, u32 count)
{
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < count && status == ZEL_SUCCESS; i++)
        status = ZelReadMacRegister32(adapter, offsets[i], &values[i]);
    return status;
}

DebugClassScope::DebugClassScope(u32 check_mask, u32 added_mask) : check_mask_(check_mask)
{
    pushed_ = (ZelGetCurrentDebugPrintMask() & check_mask) == check_mask;
    if (pushed_)
        pushed_ = ZelDebugPrintCheckAndPushMask(check_mask, added_mask, &depth_, 1) == ZEL_SUCCESS;
}

DebugClassScope::~DebugClassScope()
{
    if (pushed_)
        ZelDebugPrintCheckAndPopMask(check_mask_, depth_);
}

} // namespace zel::module0

u8 _ZelKzq6xSetMacIdFromPci(ADAPTER_STRUCTURE *adapter)
{
    PCI_DEVICE identity = {};
    identity.VendorId = adapter->VendorId;
    identity.DeviceId = adapter->DeviceId;
    identity.SubsystemVendorId = adapter->SubsystemVendorId;
    identity.SubsystemId = adapter->SubsystemId;
    identity.RevisionId = adapter->RevisionId;
    const u32 code = _ZelKzq6xGetMacIdFromPci(&identity, HwOf(adapter));
    adapter->MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, code);
    return code != ZEL_KZQ6X_CODE_NONE ? 1 : 0;
}

u8 _ZelKzq6xIsVirtualFunction(u16 device_id)
{
    for (u16 id : kVirtualFunctionIds) {
        if (id == device_id)
            return 1;
    }
    return 0;
}

STATUS_CODE _ZelKzq6xVfResetAdapter(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xInitializeAdapter(DEVICE_LOCATION, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(kKzq6xOpenInit, "Entering _ZelKzq6xInitializeAdapter\n");
    if (!device || !handle)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq6xOpenInit, "  DeviceInfo      = 0x%p\n", device);
    ZelMaskedDebugPrint(kKzq6xOpenInit, "  Handle          = 0x%p\n", (void *)handle);
    ZelMaskedDebugPrint(kKzq6xOpenInit, "  InitFlags       = 0x%08X\n", flags);
    const ZEL_DEVICE *info = static_cast<const ZEL_DEVICE *>(device);
    if (_ZelKzq6xIsVirtualFunction(info->DeviceId))
        flags &= 0xFFu;

    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if ((flags & KZQ6X_FLAG_REGISTER_PATH) == KZQ6X_FLAG_REGISTER_PATH)
        return ZEL_INVALID_PARAMETER;

    auto *block = static_cast<KZQ6X_PRIVATE *>(ZelAllocateMemory(sizeof(KZQ6X_PRIVATE)));
    if (!block) {
        ZelMaskedDebugPrint(kKzq6xOpenInit, "Failed to allocate memory for adapter interface\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(block, 0, sizeof(*block));
    adapter->FamilyPrivate = block;
    // An open that fails from here on is undone by the access layer through
    // the release slot, so the release is in place before anything else.
    ZEL_SET_SLOT(&adapter->Functions, ReleaseAdapter, _ZelKzq6xReleaseAdapter);
    tavo_hw *hw = &block->Hw;

    if (!_ZelKzq6xSetMacIdFromPci(adapter)) {
        ZelMaskedDebugPrint(kKzq6xOpenInit, "Device appears to not be a supported 1gb device\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    const u32 code = CodeOf(adapter);
    if (code == 55) {
        u32 power = 0;
        ZelReadPciConfig32(adapter->Location, kPowerControlDword, &power);
        if (power & 0x3) {
            ZelMaskedDebugPrint(kKzq6xOpenInit, "Resources not available - D3 state\n");
            return KZQ6X_RESOURCES_NOT_AVAILABLE;
        }
    }
    if (flags & KZQ6X_FLAG_PCI_COMMAND) {
        ZelMaskedDebugPrint(kKzq6xOpenInit, "Setting up command register through PCI\n");
        _ZelSetUpCommandRegister(&adapter->Location, ZelOsSupportsIoMode() && code > 5 ? 1 : 0);
    }

    MapRegisterWindow(adapter, info);
    u16 port = 0;
    _ZelGenericGetIoAddress(adapter, info, &port);
    adapter->IoBase = port;
    _ZelKzq6xGetMsixAddress(adapter, info);

    STATUS_CODE status = ChooseRegisterPath(adapter, &flags);
    if (status != ZEL_SUCCESS)
        return status;

    ZelMaskedDebugPrint(kKzq6xOpenInit, "Setting up default function mappings ...\n");
    _ZelKzq6xInitAdapterFunctions(adapter, flags);
    _ZelKzq6xDetectFlash(adapter, info);
    // The OTP's geometry, for the families with one (the others answer
    // that they have no such operation).
    ZelInitializeOtp(*handle);

    memset(block->Statistics, 0, sizeof(block->Statistics));
    hw->back = adapter;
    hw->register_base = static_cast<u8 *>(adapter->RegisterBase);
    hw->io_base = adapter->IoBase;
    memset(hw->mac.addr, 0, sizeof(hw->mac.addr));
    hw->mac.get_link_status = false;

    Stopped(adapter) = 1;
    if (flags & KZQ6X_FLAG_TXRX) {
        flags |= KZQ6X_FLAG_FLASH;
        adapter->InitFlags = flags;
    }

    // The shared code's set-up, then the link settings.
    status = MapChipsetFlashForNvm(adapter, flags);
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelKzq6xInitializeSharedCode(adapter, flags);
    if (status != ZEL_SUCCESS)
        return status; // the access layer releases what the open took
    _ZelKzq6xGetBusInfo(adapter, 0);
    if (flags & KZQ6X_FLAG_TXRX) {
        status = SetExternalPhyMedia(adapter);
        if (status != ZEL_SUCCESS)
            return status;
    }
    Kzq6xOpenSetDefaultLinkSettings(adapter);
    if ((flags & KZQ6X_FLAG_TXRX) && IsChipsetLan(code)) {
        u32 words = 0;
        ZelGetEepromSize(*handle, &words);
    }

    if (flags & KZQ6X_FLAG_FLASH) {
        ZelMaskedDebugPrint(kKzq6xOpenInit, "FLASH init specified. Detecting FLASH registers\n");
    } else {
        ZelMaskedDebugPrint(kKzq6xOpenInit, "Skipping flash identification. FLASH BAR = 0x%08X'%08X.\n",
                            (u32)(adapter->Flash.FlashPhysicalAddress >> 32), (u32)adapter->Flash.FlashPhysicalAddress);
    }
    InitFlashAtOpen(adapter, flags);

    _ZelKzq6xDetermineQueueCounts(adapter, flags);
    block->TxQueues = static_cast<TX_QUEUE_CONTROL *>(ZelAllocateMemory(block->TxQueueCount * sizeof(TX_QUEUE_CONTROL)));
    block->RxQueues = static_cast<RX_QUEUE_CONTROL *>(ZelAllocateMemory(block->RxQueueCount * sizeof(RX_QUEUE_CONTROL)));
    if (!block->TxQueues || !block->RxQueues) {
        ZelMaskedDebugPrint(kKzq6xOpenInit, "Failed to allocate memory for the queue records\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(block->TxQueues, 0, block->TxQueueCount * sizeof(TX_QUEUE_CONTROL));
    memset(block->RxQueues, 0, block->RxQueueCount * sizeof(RX_QUEUE_CONTROL));

    ZelMaskedDebugPrint(kKzq6xOpenInit, "  PCI-X mode = %s\n", hw->bus.type == tavo_bus_type_pcix ? "TRUE" : "FALSE");
    ZelMaskedDebugPrint(kKzq6xOpenInit, "  Memory BAR = 0x%08X'%08X\n", (u32)(adapter->RegisterBasePhysical >> 32),
                        (u32)adapter->RegisterBasePhysical);
    ZelMaskedDebugPrint(kKzq6xOpenInit, "  IO BAR     = 0x%04X\n", adapter->IoBase);
    ZelMaskedDebugPrint(kKzq6xOpenInit, "  Flash BAR  = 0x%08X'%08X\n", (u32)(adapter->Flash.FlashPhysicalAddress >> 32),
                        (u32)adapter->Flash.FlashPhysicalAddress);

    const u32 contiguous = ZelGetMaximumContiguousAllocationSize();
    adapter->MaxPacketSize = contiguous < kMaxPacketSize ? contiguous : kMaxPacketSize;

    if (flags & KZQ6X_FLAG_TXRX) {
        _ZelKzq6xSetDriverLoadedBit(adapter, 1);
        ZelMaskedDebugPrint(kKzq6xOpenInit, "TXRX init flag specified. Repartitioning FIFO\n");
        {
            DebugClassScope scope(ZEL_DEBUG_INIT, ZEL_DEBUG_MAC_WRITES);
            _ZelKzq6xPartitionFifo(adapter, 0);
        }
        if (code == 40) {
            ZelMaskedDebugPrint(kKzq6xOpenInit, "Storing EXT Status register for Tembrix loopback restoration\n");
            block->SavedExtendedControl = static_cast<u32 *>(ZelAllocateMemory(8));
            if (!block->SavedExtendedControl)
                return ZEL_RESOURCE_ALLOCATION_FAILED;
            memset(block->SavedExtendedControl, 0, 8);
            // A word that could not be read is not kept: the restore would
            // write its 0 over the register; without one it writes back
            // what the register then holds.
            if (ZelReadMacRegister32(adapter, TAVO_CTRL_EXT, block->SavedExtendedControl) != ZEL_SUCCESS) {
                ZelFreeMemory(block->SavedExtendedControl);
                block->SavedExtendedControl = nullptr;
            }
        }
        _ZelKzq6xInitializeOffloadCapabilities(adapter);
        _ZelKzq6xInitOffloadDefaults(adapter);
        if (code == 67) {
            _ZelKzq6xSetMphyGbeMode(adapter);
            u16 control = 0;
            if (_ZeIKzq6xReadPhyRegister16Ex(adapter, 0, 0, &control) == ZEL_SUCCESS)
                _ZelKzq6xWritePhyRegister16Ex(adapter, 0, 0, (u16)(control & ~0x0800));
        }
    }
    if (code == 67)
        adapter->SocDevice = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xInitializeSharedCode(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    s32 status = SetUpSharedTables(hw);
    if (adapter->DeviceId == kZv14NoPhyDeviceId) {
        if (status == TAVO_OK)
            status = tavo_init_mac_params(hw);
        if (status == TAVO_OK && (flags & KZQ6X_FLAG_NVM))
            status = _ZelKzq6xInitNvmParams(adapter);
        if (status == TAVO_OK && (flags & KZQ6X_FLAG_TXRX)) {
            status = tavo_init_phy_params(hw);
            hw->phy.ops.acquire = nullptr;
            hw->phy.ops.release = nullptr;
            tavo_get_phy_id(hw);
            if (hw->phy.id == kZv14BoardM88PhyId)
                hw->phy.ops.check_polarity = tavo_check_polarity_m88;
        }
    } else {
        if (!(flags & KZQ6X_FLAG_PHY_RESET)) {
            ZelMaskedDebugPrint(kKzq6xOpenInit, "Disabling phy reset due to no unload driver init flag\n");
            hw->phy.reset_disable = true;
        }
        if (flags & KZQ6X_FLAG_TXRX) {
            if (status == TAVO_OK)
                status = RunSharedParameters(hw);
        } else {
            if (status == TAVO_OK)
                status = tavo_init_mac_params(hw);
            if (status == TAVO_OK && (flags & KZQ6X_FLAG_NVM))
                status = _ZelKzq6xInitNvmParams(adapter);
            if (status == TAVO_OK && !IsChipsetLan(code))
                _ZelKzq6xInitPhyWithoutReset(adapter);
        }
    }
    if (IsChipsetLan(code)) {
        hw->phy.ops.acquire = tavo_acquire_swflag_ykh8lan_zkt;
        hw->phy.ops.release = tavo_release_swflag_ykh8lan_zkt;
    }
    if (status != TAVO_OK) {
        ZelMaskedDebugPrint(kKzq6xOpenInit, "Shared code set-up failed: %d\n", (int)status);
        return ZEL_ADAPTER_INIT_FAILED;
    }
    return ZEL_SUCCESS;
}

void _ZelKzq6xInitPhyWithoutReset(ADAPTER_STRUCTURE *adapter)
{
    tavo_hw *hw = HwOf(adapter);
    hw->phy.ops.read_i2c_byte = tavo_read_i2c_byte_generic;
    hw->phy.ops.write_i2c_byte = tavo_write_i2c_byte_generic;
    hw->phy.ops.commit = tavo_phy_sw_reset_generic;
    // The register access first: the identity is read through it. An older
    // family's port gets the road its own PHY set-up binds (its page scheme,
    // bit-banged lines and semaphore), the ZV15 generation its register
    // road with the ZV15 PHY semaphore.
    if (!tavo_set_phy_access_oldmac(hw)) {
        tavo_set_phy_access_zv15(hw);
        hw->phy.ops.acquire = tavo_acquire_phy_zv15;
        hw->phy.ops.release = tavo_release_phy_zv15;
    }
    if (hw->phy.addr == 0 && hw->phy.id == 0)
        tavo_determine_phy_address_by(hw, tavo_get_maker_phy_type);
    else
        tavo_get_phy_id(hw);
    // Only the identifier is read here: the type is the family's to record,
    // as the open for traffic does (a ZQ61's ZGQ, no PHY on a fibre or SerDes
    // port), by the ZV15 generation's copper binding below or else by the
    // family's PHY set-up, which the first PHY access runs. The maker's paged
    // M88s, which no family binds, are classed here for the module's paged
    // access.
    if (tavo_is_paged_m88(hw->phy.id))
        hw->phy.type = tavo_phy_m88;
    // A copper port of the ZV15 generation gets its PHY's own routines too
    // (forcing, polarity, cable length): the family's copper link set-up
    // works through them.
    if (hw->phy.ops.init_params == tavo_init_phy_params_zv15 && hw->phy.media_type == tavo_media_type_copper)
        tavo_bind_phy_zv15(hw);
    // Extended control that cannot be read is left as it is, not written
    // as the I2C bit over 0.
    constexpr u32 kI2cEnable = 0x02000000u;
    if (tavo_sgmii_active_zv15(hw)) {
        hw->phy.ops.reset = tavo_phy_hw_reset_sgmii_zv15;
        (void)ModifyRegister(adapter, TAVO_CTRL_EXT, 0, kI2cEnable);
    } else {
        hw->phy.ops.reset = tavo_phy_hw_reset_generic;
        (void)ModifyRegister(adapter, TAVO_CTRL_EXT, kI2cEnable, 0);
    }
}

void _ZelKzq6xDetermineQueueCounts(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const u32 code = CodeOf(adapter);
    u32 tx = 1, rx = 1;
    if (code == 50 || code == 51) {
        u16 value = 0;
        if ((flags & KZQ6X_FLAG_TXRX) && block->Hw.phy.type != tavo_phy_zfq &&
            _ZeIKzq6xReadPhyRegister16Ex(adapter, 776, 19, &value) == ZEL_SUCCESS && (value == 0x1FF || value == 0x3C7))
            tx = rx = 2;
    } else if ((code >= 20 && code <= 49) || (code >= 52 && code <= 60)) {
        const bool single = IsSingleQueueDevice(adapter->DeviceId);
        tx = single ? 1 : 2;
        const bool two_rx = code == 31 || (code >= 52 && code <= 55) || (code >= 57 && code <= 60);
        rx = two_rx && !single ? 2 : 1;
    } else if (code == 61 || code == 68 || code == 70) {
        tx = rx = 4;
    } else if (code == 62) {
        tx = rx = 16;
    } else if (code == 64 || code == 65 || code == 67) {
        tx = rx = 8;
    } else if (code == 69) {
        tx = rx = 2;
    }
    block->TxQueueCount = tx;
    block->RxQueueCount = rx;
}
