// Finding, mapping and identifying a gigabit adapter's flash: the flash
// window from the device's memory resources or the MAC's flash registers,
// the chip behind it (parallel, serial, the chipset's controller, the JQ40
// generation's secured flash, the ZV13/ZV14 flash shared with the NVM), the
// size the NVM configures, and the size, ID, information and address slots.
#include <string.h>

#include "kzq6x_eeprom.h"
#include "kzq6x_flash.h"
#include "public_call.h"
#include "shared/tavo_ykh8lan_nvm.h"
#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_pci.h"

using namespace zel::module0;

namespace {

constexpr u32 kTrace = ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_INIT;
constexpr u32 kFlashInit = ZEL_DEBUG_FLASH | ZEL_DEBUG_INIT;
constexpr const char *kKzq6xFlashDetectSourcePath = "../adapters/module0/kzq6x_flash";

constexpr u32 kTrialSize = 0x100000;
constexpr u32 kTrialBuffer = 4096;
constexpr u32 kTrialFlashByte0 = 0x46;
constexpr u32 kTrialFlashByte1 = 0x1046;
constexpr u32 kSharedFlashSize = 0x80000;
constexpr u32 kChipsetSector = 4096;
constexpr u32 kPage = 4096;
constexpr STATUS_CODE kTrialAllocationFailed = 0xC86A2014u;

// The start of an NVM image the ZV13 trial identification commits to the
// shadow RAM: a placeholder MAC address, the configuration words, the PCI
// identity and the flash opcode words; the rest of the 80 words is blank.
constexpr u16 kTrialImage[80] = {
    0x5A02, 0x001E, 0x0100, 0x0000, 0xFFFF, 0x2050, 0xFFFF, 0xFFFF, // 0x00: MAC, compatibility, version
    0xFAFA, 0x0030, 0x446B, 0x0001, 0x11F0, 0x1E5A, 0x1E5A, 0x3C00, // 0x08: part number, init control 1, IDs
    0x0000, 0x2000, 0x7E14, 0x0000, 0x0000, 0x0000, 0xFFFF, 0xFFFF, // 0x10: flash opcodes and layout
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, // 0x18
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, // 0x20
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, // 0x28
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, // 0x30
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, // 0x38
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, // 0x40
    0x6000, 0xFFFF, 0x6000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, // 0x48: chip-erase opcode word
};
static_assert(sizeof(kTrialImage) == 160, "the trial image is 160 bytes");

ZEL_FLASH_INFORMATION &Flash(ADAPTER_STRUCTURE *adapter)
{
    return adapter->Flash;
}

void Unmap(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    if (flash.FlashMappedAddress)
        ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
    flash.FlashMappedAddress = nullptr;
    flash.FlashMappingLength = 0;
}

// Maps `length` bytes of the flash window; the OS layer answers the length it mapped.
STATUS_CODE Map(ADAPTER_STRUCTURE *adapter, u32 *length)
{
    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    Unmap(adapter);
    void *address = nullptr;
    const STATUS_CODE status = ZelMmapAddress(&address, flash.FlashPhysicalAddress, length);
    if (status != ZEL_SUCCESS || !address)
        return status != ZEL_SUCCESS ? status : KZQ6X_FLASH_NOT_PRESENT;
    flash.FlashMappedAddress = address;
    flash.FlashMappingLength = *length;
    return ZEL_SUCCESS;
}

// No flash: the identity every later flash call fails fast on.
void SetNoFlash(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    flash.FlashChipSize = 0;
    flash.FlashSize = 0;
    flash.FlashId = KZQ6X_FLASH_ID_NONE;
    flash.FlashModuleFlag = 0;
    flash.ChipInformation.FlashId = KZQ6X_FLASH_ID_NONE;
}

u16 Kzq6xFlashDetectReadWord(ADAPTER_STRUCTURE *adapter, u32 word)
{
    u16 value = 0;
    ZelReadEeprom16(adapter, word, &value);
    return value;
}

// The size the flash size register names: 64 KiB << bits 10:8, less the
// 128 KiB the register window takes when the full-size bit is clear.
u32 SizeFromRegister(ADAPTER_STRUCTURE *adapter)
{
    const u32 value = ReadRegister(adapter, CodeOf(adapter) == 64 ? KZQ6X_FLASH_SIZE_ZV20 : KZQ6X_FLASH_SIZE_JQ80);
    u32 size = 0x10000u << ((value >> 8) & 7);
    if (size >= 0x40000 && !(value & KZQ6X_FLASH_SIZE_FULL))
        size -= 0x20000;
    return size;
}

u32 ProgrammingMode(ADAPTER_STRUCTURE *adapter)
{
    return ZelGetFlashProgrammingMode(adapter);
}

// Fills the flash information from the chip row of an ID with a size.
STATUS_CODE PopulateById(ADAPTER_STRUCTURE *adapter, u16 id, u32 size)
{
    const FLASH_CHIP_INFORMATION *row = nullptr;
    u16 wanted = id;
    _ZelGetFlashChipInformationById(&wanted, &row);
    if (!row)
        return KZQ6X_FLASH_ID_UNKNOWN;
    return _ZelSerialPopulateFlashInformation(adapter, row, size);
}

// The chipset flash controller: its region register names the flash's
// first and last 4-KB blocks.
STATUS_CODE MapChipsetController(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    ZelMaskedDebugPrint(kFlashInit, "Flash Address: %08X'%08X\n", (u32)(flash.FlashPhysicalAddress >> 32),
                        (u32)flash.FlashPhysicalAddress);
    if (!flash.FlashPhysicalAddress)
        return KZQ6X_FLASH_NOT_PRESENT;
    ZelMaskedDebugPrint(kFlashInit, "Mapping YKH8 Flash Controller\n");
    u32 length = KZQ6X_CHIPSET_FLASH_WINDOW;
    const STATUS_CODE status = Map(adapter, &length);
    if (status != ZEL_SUCCESS)
        return status;
    HwOf(adapter)->flash_address = static_cast<u8 *>(flash.FlashMappedAddress);
    ZelMaskedDebugPrint(kFlashInit, "YKH8 Flash Controller Registers Mapped to: %8.8x",
                        (u32)(uintptr_t)flash.FlashMappedAddress);
    ZelMaskedDebugPrint(kFlashInit, "Reading flash size from YKH8 flash controller register 0\n");
    u32 size = 0;
    if (CodeOf(adapter) >= 57 && CodeOf(adapter) <= 60) {
        // The controller in the register space has no region register: the
        // region is two banks of the size the straps give, as the shared
        // code's NVM set-up takes it.
        size = 2 * 2 * tavo_strapped_bank_words_ykh8lan(ReadRegister(adapter, TAVO_YKH_HW_STRAPS));
    } else {
        const u32 region = ZelReadRegister32(flash.FlashMappedAddress);
        const u32 first = region & 0x1FFF;
        const u32 last = (region >> 16) & 0x1FFF;
        size = last >= first ? (last - first + 1) * kChipsetSector : 0;
    }
    ZelMaskedDebugPrint(kFlashInit, "Flash Size = 0x%08x\n", size);
    flash.FlashId = KZQ6X_FLASH_ID_CHIPSET;
    flash.FlashModuleFlag = 0;
    flash.ChipInformation.FlashId = KZQ6X_FLASH_ID_NONE;
    flash.FlashChipSize = size;
    flash.FlashSize = size;
    return ZEL_SUCCESS;
}

// The ZV13/ZV14 flash that keeps the NVM, after its identification failed.
STATUS_CODE IdentifyBramilFlash(ADAPTER_STRUCTURE *adapter, u32 *size, u16 *id)
{
    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    // Both paths write to the NVM (the protected one corrects it, the trial
    // overwrites an invalid one): a control register that cannot be read
    // decides neither, and identifies nothing.
    u32 control = 0;
    STATUS_CODE read = ZelReadMacRegister32(adapter, KZQ6X_EECD, &control);
    if (read != ZEL_SUCCESS)
        return read;
    if (control & KZQ6X_EECD_UNPROTECTED) {
        flash.ChipInformation.UnprotectRequired = 1;
        ZelUnprotectFlash(adapter);
        // The NVM's validity, as the EEPROM check reads it on these parts.
        read = ZelReadMacRegister32(adapter, KZQ6X_EECD, &control);
        if (read != ZEL_SUCCESS)
            return read;
        const bool valid = (control & KZQ6X_EECD_NVM_VALID) != 0;
        // The trial's marker bytes go through the window the probe mapped:
        // the flash slots take it now, as for the parallel identification.
        if (!valid && flash.FlashMappedAddress)
            _ZelKzq6xInitAdapterFunctions(adapter, adapter->InitFlags);
        const STATUS_CODE status = valid ? _ZelKzq6xGetConfiguredBramilFlashIdAndSize(adapter, size, id)
                                         : _ZelKzq6xGetBramilFlashIdAndSize(adapter, size, id);
        if (status == ZEL_SUCCESS && !_ZelKzq6xIsEepromValid(adapter))
            _ZelKzq6xSetFlashOpcodesInRegisterSet(adapter);
        return status;
    }
    // Shared with the NVM and write-protected: the chip comes from FLOP.
    flash.FlashSize = 0;
    flash.FlashInformationValid = 0;
    ZelMaskedDebugPrint(kFlashInit, "Shared and protected flash. Reading configuration data from register set\n");
    const STATUS_CODE status = _ZelKzq6xSetSerialCommandsFromRegisterSet(adapter);
    *id = ZelGetMakerVendorId();
    *size = kSharedFlashSize;
    flash.FlashId = *id;
    u32 eeprom_size = 0;
    ZelGetEepromSize(adapter, &eeprom_size);
    ZelMaskedDebugPrint(kFlashInit, "Validating and correcting EEPROM checksum\n");
    tavo_validate_nvm_checksum(HwOf(adapter));
    return status;
}

STATUS_CODE MapAndIdentify(ADAPTER_STRUCTURE *adapter, bool for_nvm);

} // namespace

namespace zel::module0 {

void ClearFlashIdentity(ADAPTER_STRUCTURE *adapter)
{
    Unmap(adapter);
    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    flash.FlashId = 0;
    flash.FlashSize = 0;
    flash.FlashChipSize = 0;
    if (KZQ6X_PRIVATE *block = PrivateOf(adapter))
        block->FlashIdentified = 0;
}

void ApplyJqFlashFunctions(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    if (code != 68 && code != 70)
        return;
    using Installer = void (*)(ADAPTER_HANDLE);
    const Operation *found = FindOperation(code == 68 ? "_ZelJQ40InitFlashFunctions" : "_ZelJQ63InitFlashFunctions");
    if (found && found->type == &zel::core::kFunctionTypeToken<Installer>)
        reinterpret_cast<Installer>(found->function)(adapter);
}

} // namespace zel::module0

STATUS_CODE _ZelKzq6xDetectFlash(ADAPTER_HANDLE handle, const ZEL_DEVICE *device)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!device)
        return ZEL_INVALID_PARAMETER;
    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    const u32 code = CodeOf(adapter);
    const u64 r0 = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
    const u64 r1 = ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY);
    const u64 r2 = ZelGetMemoryResource(device, 2, ZEL_RESOURCE_MEMORY);
    auto at = [&](u64 address) {
        flash.FlashPhysicalAddress = address;
        return address ? ZEL_SUCCESS : KZQ6X_FLASH_NOT_PRESENT;
    };
    // The newer parts report the flash in a size register; the window
    // follows the register window.
    auto after_registers = [&](u32 size_register) {
        if (ReadRegister(adapter, size_register) & KZQ6X_FLASH_SIZE_PRESENT)
            return at(r0 ? r0 + KZQ6X_FLASH_AFTER_REGISTERS : 0);
        return at(0);
    };

    if (code > 67) {
        // An ID register that cannot be read finds no flash, as one that
        // reads all ones, not a chip of ID 0.
        u32 value = 0;
        if (ZelReadMacRegister32(adapter, KZQ6X_FLASH_ID_JQ, &value) != ZEL_SUCCESS)
            value = 0xFFFFFFFFu;
        if ((value & 0xFF) == 0xFF || (value >> 8) == 0xFFFFFF) {
            flash.FlashId = KZQ6X_FLASH_ID_NONE;
            return at(0);
        }
        const u8 byte1 = (u8)(value >> 8), byte2 = (u8)(value >> 16), byte3 = (u8)(value >> 24);
        flash.FlashId = byte1 == 0xBF ? (u16)(0xBF00 | byte3) : (u16)(byte1 << 8 | byte2);
        return after_registers(KZQ6X_FLASH_SIZE_JQ80);
    }
    if ((code >= 61 && code <= 63) || code == 31)
        return r2 ? at(r1) : at(0);
    // From generation 25 on the controller's registers sit in the register
    // window at 0xE000.
    if (code >= 57 && code <= 60)
        return at(r0 ? r0 + KZQ6X_CHIPSET_FLASH_IN_MAC : 0);
    if (code < 64)
        return at(r1);
    return after_registers(code == 64 ? KZQ6X_FLASH_SIZE_ZV20 : KZQ6X_FLASH_SIZE_JQ80);
}

u8 _ZelKzq6xHasFlashWindow(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    ZEL_DEVICE device = {};
    if (ZelGetDeviceInformation(adapter->Location, &device) != ZEL_SUCCESS)
        return 0;
    // The detection writes what it places into the flash record: it runs
    // on the record's copy, which then goes back.
    const ZEL_FLASH_INFORMATION kept = Flash(adapter);
    Flash(adapter).FlashPhysicalAddress = 0;
    const bool window = _ZelKzq6xDetectFlash(handle, &device) == ZEL_SUCCESS && Flash(adapter).FlashPhysicalAddress != 0;
    Flash(adapter) = kept;
    return window ? 1 : 0;
}

STATUS_CODE _ZelKzq6xMapAndIdFlash(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return MapAndIdentify(adapter, false);
}

namespace {

// `for_nvm`: the open maps a chipset LAN's flash controller for its NVM,
// whether or not the flash itself is to be initialised.
STATUS_CODE MapAndIdentify(ADAPTER_STRUCTURE *adapter, bool for_nvm)
{

    ZEL_FLASH_INFORMATION &flash = Flash(adapter);
    const u32 code = CodeOf(adapter);
    ZelMaskedDebugPrint(kTrace, "Entering ZelKzq6xMapAndIdFlash, MacType: %x\n", code);

    // 1. No flash, or flash not to be initialised.
    if (code == 67 || (!(adapter->InitFlags & KZQ6X_FLAG_FLASH) && !for_nvm)) {
        SetNoFlash(adapter);
        return KZQ6X_FLASH_NOT_PRESENT;
    }
    // 2. Done before.
    const u32 mode = (code == 68 || code == 70) ? ProgrammingMode(adapter) : 0;
    if ((code == 68 || code == 70) && mode != 2 && flash.FlashSize != 0)
        return ZEL_SUCCESS;
    if (flash.FlashMappedAddress)
        return ZEL_SUCCESS;
    // 3. A JQ40 without flash.
    if (code == 68 && mode == 2) {
        SetNoFlash(adapter);
        return ZEL_SUCCESS;
    }
    // 4. ZV13/ZV14 without their NVM in flash.
    const bool onboard = _ZelKzq6xIsBramilOnboardNvmFlash(adapter) != 0;
    if ((code == 30 || code == 31) && !onboard) {
        flash.FlashChipSize = 0;
        flash.FlashId = 0;
        flash.FlashSize = 0;
        return ZEL_SUCCESS;
    }
    // 5. The chipset's flash controller.
    if (IsChipsetLan(code) && !HwOf(adapter)->mac.emulation_device)
        return MapChipsetController(adapter);

    // 6. Identification through the window or the flash registers.
    ZelMaskedDebugPrint(kFlashInit, "Flash Address: %08X'%08X\n", (u32)(flash.FlashPhysicalAddress >> 32),
                        (u32)flash.FlashPhysicalAddress);
    const bool window = flash.FlashPhysicalAddress != 0;
    if (!window && code != 68 && code != 70)
        return KZQ6X_FLASH_NOT_PRESENT;
    if (window) {
        u32 length = KZQ6X_FLASH_PROBE_LENGTH;
        const STATUS_CODE status = Map(adapter, &length);
        if (status != ZEL_SUCCESS) {
            flash.FlashSize = 0;
            return status;
        }
        flash.FlashSize = length;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    u32 size = 0;
    u16 id = 0;
    if (window && code <= 10 && code != 7) {
        // The command cycles go through the flash slots: they take the
        // window now, over the pages the probe mapped (the unlock address
        // 0x5555 included).
        flash.FlashSize = (flash.FlashSize + kPage - 1) & ~(kPage - 1);
        _ZelKzq6xInitAdapterFunctions(adapter, adapter->InitFlags);
        status = _ZelGetFlashIdAndSize(adapter, &size, &id);
        flash.ChipInformation.FlashSize = size;
        ZelMaskedDebugPrint(kFlashInit, "Flash ID: %04X Size: %08X\n", id, size);
        Unmap(adapter);
        if (status != ZEL_SUCCESS)
            size = 0;
    } else {
        if (code > 67 && mode == 0)
            status = _ZelJQ40GetSecuredFlashId(adapter);
        else
            status = _ZelSerialGetFlashInformation(adapter);
        size = flash.FlashChipSize;
        id = flash.FlashId;
        // 7. What follows the identification.
        if (status != ZEL_SUCCESS && code == 40) {
            status = _ZelGetFlashIdAndSize(adapter, &size, &id);
        } else if (status == ZEL_SUCCESS && code > 60) {
            _ZelKzq6xSetFlashOpcodesInRegisterSet(adapter);
        } else if ((code == 30 || code == 31) && onboard) {
            if (status != ZEL_SUCCESS)
                status = IdentifyBramilFlash(adapter, &size, &id);
            else if (!_ZelKzq6xIsEepromValid(adapter))
                _ZelKzq6xSetFlashOpcodesInRegisterSet(adapter);
        }
        // A chip nobody could place has no usable size; the shared and
        // protected ZV13/ZV14 flash keeps the size its path settled.
        const bool shared_protected = (code == 30 || code == 31) && id == ZelGetMakerVendorId();
        if (status != ZEL_SUCCESS && !shared_protected)
            size = 0;
        flash.ChipInformation.FlashSize = size;
        if (flash.FlashMappedAddress) {
            ZelMaskedDebugPrint(kFlashInit, "Flash ID: %04X Size: %08X\n", id, size);
            Unmap(adapter);
        }
    }

    // 8. The size the NVM configures.
    u32 configured = size;
    if (code != 30 && code != 31)
        configured = code < 64 ? _ZelKzq6xGetEepromFlashSize(adapter) : SizeFromRegister(adapter);
    flash.FlashChipSize = size;
    if (configured < size) {
        ZelMaskedDebugPrint(kFlashInit, "Physical flash size is larger than EEPROM setting - setting flash size to %d\n",
                            configured);
        size = configured;
    }
    // 9. Nothing usable.
    if (size == 0) {
        // The window's probe length is no size: a later call must not take
        // it for an identified flash.
        flash.FlashSize = 0;
        flash.FlashChipSize = 0;
        flash.FlashPhysicalAddress = 0;
        flash.FlashId = 0;
        Unmap(adapter);
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelKzq6xMapAndIdFlash: Cannot detect flash size (it is 0!)\n");
        return KZQ6X_FLASH_NOT_PRESENT;
    }
    // 10. The window over the usable size.
    if (window) {
        u32 length = size;
        status = Map(adapter, &length);
        if (status != ZEL_SUCCESS) {
            SetNoFlash(adapter);
            return status;
        }
    }
    flash.FlashModuleFlag = 0;
    flash.FlashId = id;
    flash.FlashSize = size;
    // 11. Per family.
    if (code == 64 && flash.FlashMappedAddress) {
        const u8 first = ZelReadRegister8(flash.FlashMappedAddress);
        ZelMaskedDebugPrint(kFlashInit, "Workaround for first FLASH read: value 0x%02X (0x%08x)\n", first,
                            (u32)(uintptr_t)flash.FlashMappedAddress);
    }
    if (code == 68 || code == 70) {
        ApplyJqFlashFunctions(adapter);
        Unmap(adapter);
        flash.FlashSize = flash.FlashChipSize;
    }
    return ZEL_SUCCESS;
}

} // namespace

namespace zel::module0 {

STATUS_CODE MapChipsetFlashForNvm(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!IsChipsetLan(CodeOf(adapter)) || !(flags & (KZQ6X_FLAG_NVM | KZQ6X_FLAG_TXRX)))
        return ZEL_SUCCESS;
    return MapAndIdentify(adapter, true);
}

void InitFlashAtOpen(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!(flags & KZQ6X_FLAG_FLASH)) {
        ClearFlashIdentity(adapter);
        return;
    }
    _ZelKzq6xSerialFlashDetectRegisters(adapter);
    _ZelKzq6xFlswFlashDetectRegisters(adapter);
    u32 size = 0;
    _ZelKzq6xGetFlashSize(adapter, &size);
    _ZelKzq6xInitAdapterFunctions(adapter, flags);
    ApplyJqFlashFunctions(adapter);
}

void ReleaseFlash(ADAPTER_STRUCTURE *adapter)
{
    Unmap(adapter);
    if (tavo_hw *hw = HwOf(adapter))
        hw->flash_address = nullptr;
}

} // namespace zel::module0

STATUS_CODE _ZelKzq6xGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    STATUS_CODE status = ZEL_SUCCESS;
    if (!block->FlashIdentified) {
        status = _ZelKzq6xMapAndIdFlash(handle);
        if (status == ZEL_SUCCESS) {
            _ZelLookupFlashChipIdAndStatus(adapter->Flash.FlashId, nullptr);
            block->FlashIdentified = 1;
        }
    }
    *size = adapter->Flash.FlashSize;
    return status;
}

STATUS_CODE _ZelKzq6xGetFlashChipId(ADAPTER_HANDLE handle, u16 *id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!id)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq6xMapAndIdFlash(handle);
    *id = adapter->Flash.FlashId;
    return _ZelLookupFlashChipIdAndStatus(*id, nullptr);
}

STATUS_CODE _ZelKzq6xGetFlashInfoStructure(ADAPTER_HANDLE handle, void *destination)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!destination)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq6xMapAndIdFlash(handle);
    const STATUS_CODE status = _ZelLookupFlashChipIdAndStatus(adapter->Flash.FlashId, nullptr);
    memcpy(destination, adapter->FlashState, ZEL_FLASH_INFORMATION_SIZE);
    return status;
}

STATUS_CODE _ZelKzq6xGetFlashAddress(ADAPTER_HANDLE handle, void **mapped_address, u64 *bus_address)
{
    if (!_ZelIsHandleValidFunc(handle, kKzq6xFlashDetectSourcePath, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mapped_address)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq6xMapAndIdFlash(handle);
    const ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashId == 0 || flash.FlashPhysicalAddress == 0 || !flash.FlashMappedAddress)
        return KZQ6X_FLASH_NOT_PRESENT;
    *mapped_address = flash.FlashMappedAddress;
    if (bus_address)
        *bus_address = flash.FlashPhysicalAddress;
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetEepromFlashSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    if (!_ZelKzq6xIsEepromValid(handle))
        return 0x10000;
    const u32 code = CodeOf(adapter);
    u32 size = 0;
    if (code == 65) {
        size = 0x10000u << ((Kzq6xFlashDetectReadWord(adapter, 0x28) >> 1) & 7);
    } else if (code < 68) {
        const u16 word = Kzq6xFlashDetectReadWord(adapter, 0x0F);
        size = code >= 20 ? 0x10000u << ((word >> 8) & 7) : 0x10000u << ((word >> 9) & 3);
    } else {
        const u32 field = Kzq6xFlashDetectReadWord(adapter, 0x11) & 7;
        size = field < 3 ? 0 : 0x10000u << field;
    }
    if (code < 64)
        return size;
    const bool full = code == 64 ? (Kzq6xFlashDetectReadWord(adapter, 0x0F) & 0x20) != 0 : (Kzq6xFlashDetectReadWord(adapter, 0x28) & 1) != 0;
    if (!full && size >= 0x40000)
        size -= 0x20000;
    return size;
}

u8 _ZelKzq6xIsEepromValid(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelKzq6xIsEepromValid\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    if ((code == 30 || code == 31) && _ZelKzq6xIsBramilOnboardNvmFlash(handle))
        return (ReadRegister(adapter, KZQ6X_EECD) & KZQ6X_EECD_NVM_VALID) ? 1 : 0;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Validating EEPROM checksum\n");
    u16 calculated = 0, stored = 0;
    if (_ZelKzq6xCalculateEepromChecksum(handle, &calculated) != ZEL_SUCCESS ||
        ZelReadEeprom16(handle, 0x3F, &stored) != ZEL_SUCCESS)
        return 0;
    return calculated == stored ? 1 : 0;
}

u8 _ZelKzq6xIsBramilOnboardNvmFlash(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    return (code == 30 || code == 31) && (u32)HwOf(adapter)->nvm.type == (u32)tavo_nvm_flash_hw ? 1 : 0;
}

STATUS_CODE _ZelKzq6xGetBramilFlashIdAndSize(ADAPTER_HANDLE handle, u32 *size, u16 *id)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelKzq6xGetBramilFlashIdAndSize - using protected flash trial and error "
                                "mechanism to detect the flash\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size || !id)
        return ZEL_INVALID_PARAMETER;
    *size = kTrialSize;
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(kTrialBuffer));
    if (!buffer)
        return kTrialAllocationFailed;
    memset(buffer, 0xFF, kTrialBuffer);
    for (u32 i = 0; i < 80; i++) {
        buffer[2 * i] = (u8)kTrialImage[i];
        buffer[2 * i + 1] = (u8)(kTrialImage[i] >> 8);
    }
    // An EECD that cannot be read ends the trial before anything is written.
    const STATUS_CODE cleared = ModifyRegister(adapter, KZQ6X_EECD, KZQ6X_EECD_TRIAL_CLEAR, 0);
    if (cleared != ZEL_SUCCESS) {
        *id = KZQ6X_FLASH_ID_NONE;
        *size = 0;
        ZelFreeMemory(buffer);
        return cleared;
    }
    // Two marker bytes that a committing erase wipes.
    _ZelKzq6xEnableFlashWrites(handle);
    ZelWriteFlash8(handle, kTrialFlashByte0, 0);
    ZelDelayMilliseconds(100);
    ZelWriteFlash8(handle, kTrialFlashByte1, 0);
    _ZelKzq6xDisableFlashWrites(handle);
    ZelDelayMilliseconds(100);
    for (u32 word = 0; word < kTrialBuffer / 2; word++)
        ZelWriteEeprom16(handle, word, (u32)(buffer[2 * word] | buffer[2 * word + 1] << 8));

    struct Trial {
        u8 chip_erase, sector_erase;
        u32 sector_size;
        u8 non_sst;
        u16 id;
    };
    static const Trial kTrials[] = {
        {0x60, 0x20, 4096, 0, 0xBF86}, {0xC7, 0xD7, 4096, 1, 0x9D86}, {0x00, 0xDB, 256, 1, 0x2086}};
    STATUS_CODE status = KZQ6X_FLASH_ID_UNKNOWN;
    for (const Trial &trial : kTrials) {
        status = _ZelKzq6xFillAndCommitShadowRam(handle, trial.chip_erase, trial.sector_erase, trial.sector_size,
                                                 trial.non_sst);
        if (status == ZEL_SUCCESS) {
            *id = trial.id;
            break;
        }
    }
    if (status != ZEL_SUCCESS) {
        *id = KZQ6X_FLASH_ID_NONE;
        *size = 0;
        ZelFreeMemory(buffer);
        return status;
    }
    PopulateById(adapter, *id, kTrialSize);
    ZelFreeMemory(buffer);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetConfiguredBramilFlashIdAndSize(ADAPTER_HANDLE handle, u32 *size, u16 *id)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelKzq6xGetConfiguredBramilFlashIdAndSize - reading and setting flash ID "
                                "and size from the NVM\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size || !id)
        return ZEL_INVALID_PARAMETER;
    // The size and chip come from EECD and the opcode register: one that
    // cannot be read answers its failure, not the chip of a field of 0.
    const u32 offsets[2] = {KZQ6X_EECD, KZQ6X_FLOP};
    u32 values[2] = {};
    if (const STATUS_CODE read = ReadRegisters(adapter, offsets, values, 2); read != ZEL_SUCCESS)
        return read;
    *size = 128u << ((values[0] >> KZQ6X_EECD_FLASH_SIZE_SHIFT) & 0xF);
    switch (values[1] & 0xFF) {
    case 0x60: *id = 0xBF86; break;
    case 0x62: *id = 0x1F86; break;
    case 0xC7: *id = 0x9D86; break;
    case 0x00: *id = 0x2086; break;
    default: *id = 0; break;
    }
    return PopulateById(adapter, *id, *size);
}

STATUS_CODE _ZelKzq6xFillAndCommitShadowRam(ADAPTER_HANDLE handle, u8 chip_erase, u8 sector_erase, u32 sector_size,
                                            u8 non_sst)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelKzq6xFillAndCommitShadowRam - Filling and committing shadow RAM with "
                                "test image\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const bool four_k = sector_size == 4096;
    WriteRegister(adapter, KZQ6X_FLOP,
                  (u32)chip_erase | (u32)sector_erase << 8 | (four_k ? KZQ6X_FLOP_4K_SECTORS : 0) |
                      (non_sst ? KZQ6X_FLOP_NON_SST : 0));
    ZelWriteEeprom16(handle, 0x11, (u32)sector_erase << 8);
    ZelWriteEeprom16(handle, 0x12, four_k ? 0x7E14 : 0x7E10);
    ZelWriteEeprom16(handle, 0x4A, (u32)chip_erase << 8 | (u32)(non_sst ? 1 : 0) << 5);
    // Nothing is committed over an EECD that cannot be read.
    const STATUS_CODE commit = ModifyRegister(adapter, KZQ6X_EECD, 0, KZQ6X_EECD_COMMIT);
    if (commit != ZEL_SUCCESS)
        return commit;
    ZelDelayMilliseconds(200);
    u8 first = 0, second = 0;
    ZelReadFlash8(handle, kTrialFlashByte0, &first);
    ZelReadFlash8(handle, kTrialFlashByte1, &second);
    return first == 0xFF || second == 0xFF ? ZEL_SUCCESS : KZQ6X_FLASH_ID_UNKNOWN;
}

STATUS_CODE _ZelKzq6xSetFlashOpcodesInRegisterSet(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH | kTrace, "Entering _ZelKzq6xSetFlashOpcodesInRegisterSet - programming FLOP "
                                                  "register\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const FLASH_CHIP_INFORMATION &chip = adapter->Flash.ChipInformation;
    const u32 code = CodeOf(adapter);
    u32 value = 0;
    if (code > 60 || code == 30 || code == 31) {
        value = (u32)chip.ChipEraseCommand | (u32)chip.SectorEraseCommand << 8;
        if (code == 30 || code == 31) {
            if (chip.SectorSize == 4096)
                value |= KZQ6X_FLOP_4K_SECTORS;
            if ((chip.FlashId >> 8) != 0xBF)
                value |= KZQ6X_FLOP_NON_SST;
        }
        WriteRegister(adapter, KZQ6X_FLOP, value);
    }
    ZelMaskedDebugPrint(kFlashInit, "Wrote 0x%08X to FLOP offset 0x%08X register\n", value, KZQ6X_FLOP);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetSerialCommandsFromRegisterSet(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 id = 0;
    switch ((ReadRegister(adapter, KZQ6X_FLOP) >> 8) & 0xFF) {
    case 0x20: id = 0xBF00; break;
    case 0xD7: id = 0x9D00; break;
    case 0xDB: id = 0x2000; break;
    default: return KZQ6X_FLASH_ID_UNKNOWN;
    }
    return PopulateById(adapter, id, kSharedFlashSize);
}

STATUS_CODE _ZelJQ40GetSecuredFlashId(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    u16 id = flash.FlashId;
    _ZelGetFlashChipInformationById(&id, &row);
    u16 protected_id = KZQ6X_FLASH_ID_PROTECTED;
    _ZelGetFlashChipInformationById(&protected_id, &row);
    u32 size = row ? row->FlashSize : 0;
    if (row && row->FlashSize == 0) {
        // Without the access register the secured size is unknown: the
        // flash information is left as it is, not sized as 64 KiB.
        u32 access = 0;
        if (ZelReadMacRegister32(adapter, KZQ6X_FLA, &access) != ZEL_SUCCESS)
            return ZEL_SUCCESS;
        flash.FlashId = KZQ6X_FLASH_ID_PROTECTED;
        size = 0x10000u << ((access >> KZQ6X_FLA_SECURED_SIZE_SHIFT) & 7);
    }
    if (row)
        _ZelSerialPopulateFlashInformation(handle, row, size);
    return ZEL_SUCCESS;
}

void _ZelKzq6xSerialFlashDetectRegisters(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    const u32 code = CodeOf(adapter);
    flash.EnableBitBangInterface = _ZelKzq6xSerialFlashEnableBitInterface;
    flash.DisableBitBangInterface = _ZelKzq6xSerialFlashDisableBitInterface;
    if (code == 7) {
        flash.BitBangControlRegister = 0x18;
        flash.BitBangClockMask = 0x40;
        flash.BitBangChipSelectMask = 0x80;
        flash.BitBangDataRegister = 0x00;
        flash.BitBangDataInMask = 0x80000;
        flash.BitBangDataOutMask = 0x40000;
        flash.BitBangDataOutShift = 18;
        return;
    }
    const u32 lines = (code == 68 || code == 70) ? KZQ6X_FLA_JQ : KZQ6X_FLA;
    flash.BitBangControlRegister = lines;
    flash.BitBangDataRegister = lines;
    flash.BitBangClockMask = KZQ6X_FLA_CLOCK;
    flash.BitBangChipSelectMask = KZQ6X_FLA_SELECT;
    flash.BitBangDataInMask = KZQ6X_FLA_DATA_IN;
    flash.BitBangDataOutMask = KZQ6X_FLA_DATA_OUT;
    flash.BitBangDataOutShift = 3;
}

void _ZelKzq6xFlswFlashDetectRegisters(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    flash.FlswControlRegister = 0;
    flash.FlswDataRegister = 0;
    flash.FlswCountRegister = 0;
    const u32 code = CodeOf(adapter);
    if (code == 68 || code == 70) {
        flash.FlswControlRegister = KZQ6X_FLSW_CONTROL;
        flash.FlswDataRegister = KZQ6X_FLSW_DATA;
        flash.FlswCountRegister = KZQ6X_FLSW_COUNT;
    }
}

STATUS_CODE _ZelKzq6xGetFlashVerifyStartOffset(ADAPTER_HANDLE handle, const u8 *, u32, u32 *offset)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (adapter && offset && CodeOf(adapter) == 31)
        *offset += 8192;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xForceAccessToFlashByRegisters(ADAPTER_HANDLE handle, u32 flags)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelZQ6xForceAccessToFlashByRegisters\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter) {
        ZelMaskedDebugPrint(kTrace, "Returning early, parameter invalid\n");
        return ZEL_INVALID_PARAMETER;
    }
    ZEL_DEVICE device = {};
    STATUS_CODE status = ZelGetDeviceInformation(adapter->Location, &device);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTrace, "ZelGetDeviceInformation error\n");
        return status;
    }
    ClearFlashIdentity(adapter);
    adapter->Flash.FlashPhysicalAddress = 0;
    if (!adapter->RegisterBase) {
        // Only an adapter without a register window switches the process to
        // mapping device memory itself: windows the kernel driver mapped
        // stay readable the way they were mapped.
        ZelEnableMapMemoryToUserSpace();
        const u64 bar = ZelGetMemoryResource(&device, 0, ZEL_RESOURCE_MEMORY);
        u32 length = KZQ6X_REGISTER_WINDOW_SIZE;
        if (bar && ZelMmapAddress(&adapter->RegisterBase, bar, &length) == ZEL_SUCCESS && adapter->RegisterBase) {
            adapter->RegisterBasePhysical = bar;
            HwOf(adapter)->register_base = static_cast<u8 *>(adapter->RegisterBase);
        } else {
            adapter->RegisterBase = nullptr;
        }
    }
    const INIT_FLAGS register_flags = flags & ~KZQ6X_FLAG_REGISTER_PATH;
    // The table is refilled for the detection below and only kept when the
    // flash is identified: a failed identification leaves the adapter's
    // operations (and its flags) as they were, its flash access among them.
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const INIT_FLAGS saved_flags = adapter->InitFlags;
    const ADAPTER_FUNCTION_TABLE saved_table = adapter->Functions;
    const char *saved_names[ZEL_FUNCTION_TABLE_SIZE];
    memcpy(saved_names, block->FilledNames, sizeof(saved_names));
    adapter->InitFlags = (adapter->InitFlags & ~KZQ6X_FLAG_REGISTER_PATH) | KZQ6X_FLAG_FLASH;
    _ZelKzq6xInitAdapterFunctions(adapter, register_flags);
    _ZelKzq6xDetectFlash(handle, &device);
    _ZelKzq6xSerialFlashDetectRegisters(handle);
    _ZelKzq6xFlswFlashDetectRegisters(handle);
    status = _ZelKzq6xMapAndIdFlash(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTrace, "_ZelKzq6xMapAndIdFlash\n");
        adapter->InitFlags = saved_flags;
        adapter->Functions = saved_table;
        memcpy(block->FilledNames, saved_names, sizeof(saved_names));
        return status;
    }
    block->FlashIdentified = 1;
    _ZelKzq6xInitAdapterFunctions(adapter, register_flags);
    ApplyJqFlashFunctions(adapter);
    ZelMaskedDebugPrint(kTrace, "_ZelReInitializeAdapter returning %x\n", status);
    return status;
}
