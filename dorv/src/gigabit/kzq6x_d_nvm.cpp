// The gigabit family's NVM tests: the EEPROM test (checksum, size word and
// signature by MAC type, the hardware's EEPROM-valid bit), the integrated
// LANs' word write test with the chipset flash-configuration check behind
// it (flash status and the SPI controller's VSCC register read through the
// chipset's LPC bridge), the ZV13/ZV14 configuration check and the JQ40
// shadow-RAM commit test.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "dorv_word_write_check.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "../../zel/adapters/module0/kzq6x_flash.h"
#include "../../zel/adapters/module0/shared/tavo_osdep.h"
#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_device.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_pci.h"

const u16 Kzq6xLpcBridgeDeviceIds[KZQ6X_LPC_BRIDGE_COUNT] = {0x0C30, 0x0C31, 0x0C32, 0x0C33};

namespace {

constexpr u32 kKzq6xDNvmInfoMask = 0x100000;
constexpr u32 kKzq6xDNvmFailMask = 0x900000;
constexpr u32 kWriteTestMask = 0x110000;
constexpr u32 kEepromControl = 0x10;
constexpr u32 kEepromValid = 0x100;
constexpr u32 kPxeWord = 0x30;
constexpr u32 kSpiBarDword = 0x3C; // configuration byte 0xF0
constexpr u32 kSpiMapBytes = 16 * 1024;
constexpr u32 kYkh8Vscc = 0x30E0;
constexpr u32 kYkh9LowerVscc = 0x38C4;
constexpr u32 kYkh9UpperVscc = 0x38C8;
constexpr u32 kFlashControl = 0x12010;
constexpr u32 kFlashDetected = 1u << 6;
constexpr u32 kCommitBusy = 1u << 22;
constexpr u32 kActiveSector = 1u << 25;
constexpr u32 kDeviceReset = 0x4000000;
constexpr u32 kRal0 = 0x5400;

ZEL_FLASH_INFORMATION FlashInformation(ADAPTER_HANDLE handle)
{
    ZEL_FLASH_INFORMATION information = {};
    u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    if (ZelGetFlashInfoStructure(handle, block) == ZEL_SUCCESS)
        std::memcpy(&information, block, sizeof(information));
    return information;
}

// Bits 15:14 of an NVM word against the signature.
bool SignatureHolds(ADAPTER_HANDLE handle, u32 word, u16 signature)
{
    u16 value = 0;
    return ZelReadEeprom16(handle, word, &value) == ZEL_SUCCESS && (value >> 14) == signature;
}

bool IntegratedLan(u32 code)
{
    return code >= 50 && code <= 60;
}

const tavo_hw *HwOfNode(_ADAPTER_NODE *node)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    return adapter ? zel::module0::HwOf(adapter) : nullptr;
}

bool IsLpcBridge(const ZEL_DEVICE &device)
{
    if (device.VendorId != ZelGetMakerVendorId())
        return false;
    for (u16 id : Kzq6xLpcBridgeDeviceIds) {
        if (device.DeviceId == id)
            return true;
    }
    return false;
}

void DeviceResetAndWait(_ADAPTER_NODE *node)
{
    _DorvKzq6xWriteRegister(node, 0, _DorvKzq6xReadRegister(node, 0) | kDeviceReset);
    ZelDelayMilliseconds(500);
}

} // namespace

STATUS_CODE _DorvKZV14TestEepromConfiguration(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    u16 word12 = 0, word11 = 0;
    ZelReadEeprom16(handle, 0x12, &word12);
    if ((word12 & 0x7E00) != 0x7E00) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "EEPROM configuration check failed (word 0x12 had invalid siguature of 7E)\n");
        return DORV_EEPROM_UNCONFIGURED;
    }
    const EEPROM_INFO *info = ZelGetEepromInfo(handle);
    if (!info || info->eeprom_type != 2)
        return ZEL_SUCCESS;
    if (_DorvKzq6xMacType(node) != 30 && !(word12 & 0x80)) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "EEPROM configuration check failed (word 0x12 must be set to load FLOP from "
                                       "NVM (bit 7) for flash based EEPROMs.)\n");
        return DORV_EEPROM_UNCONFIGURED;
    }
    const ZEL_FLASH_INFORMATION flash = FlashInformation(handle);
    ZelReadEeprom16(handle, 0x11, &word11);
    const u8 small_erase = flash.ChipInformation.SectorEraseCommand;
    if ((word11 >> 8) != small_erase) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask,
                            "EEPROM configuration check failed (word 0x11 has incorrect sector erase opcode. Part "
                            "requires 0x%02x, 11h has 0x%02x)\n",
                            small_erase, word11 >> 8);
        return DORV_EEPROM_UNCONFIGURED;
    }
    const u32 sector = flash.ChipInformation.SectorSize;
    const u32 code = (word12 >> 2) & 3;
    if ((sector == 256 && code != 0) || (sector == 4096 && code != 1)) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask,
                            "EEPROM configuration check failed (Sector size not match. Sector size: %d, word 12h: "
                            "0x%04x)\n",
                            sector, word12);
        return DORV_EEPROM_UNCONFIGURED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xTestEepromWrite(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kWriteTestMask, "Entering _DorvKzq6xTestEepromWrite to test EEPROM writes for YKH\n");
    // The integrated LAN's words stay in the shadow RAM until the checksum
    // update commits them, and the read-back answers the shadow: only the
    // update's answer shows whether the flash took them.
    return dorv::nvm::WordWriteCheck(handle, kPxeWord, true);
}

u32 _DorvKzq6xReadVsccRegister(_ADAPTER_NODE *node)
{
    if (!node)
        return 0xFFFFFFFF;
    const u32 devices = ZelGetDeviceCount();
    if (devices == 0)
        return 0xFFFFFFFF;
    auto *locations =
        static_cast<DEVICE_LOCATION *>(_ZelAllocateMemory(devices * sizeof(DEVICE_LOCATION), __FILE__, __LINE__));
    if (!locations) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "ERROR: Memory allocation failed\n");
        return 0xFFFFFFFF;
    }
    u32 found = devices;
    if (ZelScanForDevices(locations, &found) != ZEL_SUCCESS || found == 0) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "No Supporting Adapter Found\n");
        _ZelFreeMemory(locations, __FILE__, __LINE__);
        return 0xFFFFFFFF;
    }
    u32 vscc = 0xFFFFFFFF;
    bool bridge = false;
    void *mapped = nullptr;
    u64 base = 0;
    u32 length = kSpiMapBytes;
    for (u32 i = 0; i < found && i < devices && !bridge; i++) {
        ZEL_DEVICE device = {};
        if (ZelGetDeviceInformation(locations[i], &device) != ZEL_SUCCESS || !IsLpcBridge(device))
            continue;
        bridge = true;
        u32 dword = 0;
        ZelReadPciConfig32(locations[i], kSpiBarDword, &dword);
        if (dword < 2) {
            ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "YKH8 SPIBAR not found - cannot read VSCC register\n");
            _ZelFreeMemory(locations, __FILE__, __LINE__);
            return 0xFFFFFFFF;
        }
        base = dword & ~1u;
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Found YKH8 - Mapping SPI BAR 0x%08X at DW offset 60 of Device 0x%04X: 0x%04X\n",
                            (u32)base, device.VendorId, device.DeviceId);
        ZelDelayMilliseconds(1);
        if (ZelMmapAddress(&mapped, base, &length) != ZEL_SUCCESS)
            mapped = nullptr;
    }
    if (!bridge) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "No YKH8 or YKH9 found in the system!\n");
    } else if (mapped) {
        const tavo_hw *hw = HwOfNode(node);
        const u32 generation = hw ? (u32)hw->mac.type : 0;
        const auto read = [mapped](u32 offset) {
            u32 value = 0;
            std::memcpy(&value, static_cast<const u8 *>(mapped) + offset, sizeof(value));
            return value;
        };
        if (generation == tavo_ykh8lan) {
            vscc = read(kYkh8Vscc) >> 8;
            ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "\nYKH8 Raw VSCC Register Value: %8.8X\n", vscc);
        } else if (generation == tavo_ykh9lan || generation == tavo_ykh10lan) {
            vscc = read(kYkh9LowerVscc);
            ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "\nYKH9 Raw LVSCC Register Value: %8.8X\n", vscc);
            ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "\nYKH9 Raw UVSCC Register Value: %8.8X\n", read(kYkh9UpperVscc));
        } else if (generation < tavo_wkhlan || generation > tavo_wkh7lan) {
            ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "\nInvalid MAC Device Id\n");
        }
    }
    // Unmapped and freed on every road.
    if (mapped)
        ZelUnmapAddress(mapped, base, length);
    _ZelFreeMemory(locations, __FILE__, __LINE__);
    return vscc;
}

STATUS_CODE _DorvValidateYkhNvmConfig(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    tavo_hw *hw = adapter ? zel::module0::HwOf(adapter) : nullptr;
    const u16 status = hw && hw->flash_address ? _ZelTAVOReadYkh8Reg16(hw, hw->flash_address, 4) : 0;
    ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Flash Status Register Value: %4.4X\n", status);
    const u32 vscc = _DorvKzq6xReadVsccRegister(node);
    if (vscc == 0xFFFFFFFF) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "VSCC register could not be read. Not doing YKH VSCC validation.\n");
        return ZEL_SUCCESS;
    }
    if (vscc == 0) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "VSCC register is 0 and not programmed - failing due to misconfigured BIOS.\n");
        return KZQ6X_YKH_FLASH_CONFIG_ERROR;
    }
    const ZEL_FLASH_INFORMATION flash = FlashInformation(handle);
    u16 id = 0;
    _ZelYkhFlashControlGetFlashId(handle, &id);
    const char *name = "Flash Unknown";
    const bool known = _ZelLookupFlashChipIdAndStatus(id, &name) == ZEL_SUCCESS;
    if (!known)
        name = "Flash Unknown";
    const u8 small_erase = flash.ChipInformation.SectorEraseCommand, large_erase = flash.ChipInformation.BlockEraseCommand;
    ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Flash Id: %4.4X - %s\n", id, name);
    ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Small Erase Opcode: %2.2X\n", small_erase);
    ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Large Erase Opcode: %2.2X\n", large_erase);
    if (!(status & 0x4000)) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "YKH Flash status register error.\n");
        return KZQ6X_YKH_FLASH_CONFIG_ERROR;
    }
    const u8 maker = (u8)(id >> 8);
    if ((maker == 0xC2 || maker == 0xBF) && !(vscc & 0x8)) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "SST Valid write status bit is not set.\n");
        return KZQ6X_YKH_FLASH_CONFIG_ERROR;
    }
    if (!known) {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Flash ID is unrecognized. Actual Flash Id = 0x%04x. SDK FlashInfo.FlashId = 0x%04x.\n",
                            id, flash.FlashId);
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Unable to validate opcodes - returning success by default.\n");
        return ZEL_SUCCESS;
    }
    const u8 erase = (u8)(vscc >> 8);
    if (erase == small_erase || erase == large_erase)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Flash ID is recognized but erase opcodes are not correct.\n");
    return KZQ6X_YKH_FLASH_CONFIG_ERROR;
}

STATUS_CODE _DorvKzq6xTestEeprom(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 code = _DorvKzq6xMacType(node);
    STATUS_CODE result = ZEL_SUCCESS;
    u32 size = 0;
    ZelGetEepromSize(handle, &size);
    if (ZelValidateEepromChecksum(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "EEPROM Checksum check failed\n");
        result = DORV_EEPROM_TEST_FAILED;
    } else {
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "EEPROM Checksum check passed\n");
        ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Validating EEPROM size word and signature where applicable\n");
        const STATUS_CODE size_word = ZelVerifyEepromSizeWord(handle);
        if (size_word != ZEL_SUCCESS && size_word != ZEL_NOT_IMPLEMENTED) {
            ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "EEPROM configuration check failed (size word failed)\n");
            result = DORV_EEPROM_UNCONFIGURED;
        } else if (code == 1) {
            ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "EEPROM configuration check skipped on ZQ62 adapters\n");
        } else if (code == 30 || code == 31) {
            result = _DorvKZV14TestEepromConfiguration(node);
        } else {
            // The signature word and bits 15:14 of the part's layout.
            const u32 word = code >= 3 && code <= 19 ? 0x0A : IntegratedLan(code) ? 0x13 : 0x12;
            const u16 signature = IntegratedLan(code) ? 2 : 1;
            if (!SignatureHolds(handle, word, signature)) {
                ZelMaskedDebugPrint(kKzq6xDNvmFailMask,
                                    "EEPROM configuration check failed (word 0x%02X had invalid siguature bits "
                                    "15:14)\n",
                                    word);
                result = DORV_EEPROM_UNCONFIGURED;
            } else if (code > 10 && !IntegratedLan(code) &&
                       !(_DorvKzq6xReadRegister(node, kEepromControl) & kEepromValid)) {
                ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "Hardware does not believe EEPROM is present/valid in EEC bit 8. "
                                               "Failing test\n");
                result = DORV_EEPROM_TEST_FAILED;
            }
        }
    }
    // The write test runs whatever the checks found; its pass does not
    // clear a failed checksum or signature.
    if (IntegratedLan(code)) {
        const STATUS_CODE write = _DorvKzq6xTestEepromWrite(node);
        if (write != ZEL_SUCCESS)
            _DorvValidateYkhNvmConfig(node);
        if (result == ZEL_SUCCESS)
            result = write;
    }
    return result;
}

STATUS_CODE _DorvJQ40TestShadowRam(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzq6xDNvmInfoMask, "Entering _DorvJQ40TestShadowRam to test Shadow RAM related operations\n");
    const u32 before = _DorvKzq6xReadRegister(node, kFlashControl);
    if (!(before & kFlashDetected)) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "Shadow RAM can't be committed because FLASH device is not detected\n");
        return KZQ6X_SHADOW_RAM_FAILED;
    }
    u16 original = 0;
    if (ZelReadEeprom16(handle, 0, &original) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "Shadow RAM can't be read\n");
        return KZQ6X_SHADOW_RAM_FAILED;
    }
    const u16 complement = (u16)~original;
    bool failed = false;
    const auto fail = [&failed](const char *text) {
        ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "%s", text);
        failed = true;
    };
    u16 value = 0;
    if (ZelWriteEeprom16(handle, 0, complement) != ZEL_SUCCESS)
        fail("Shadow RAM can't be written\n");
    else if (ZelReadEeprom16(handle, 0, &value) != ZEL_SUCCESS || value != complement)
        fail("Shadow RAM can't be read again\n");
    else if (ZelUpdateEepromChecksum(handle) != ZEL_SUCCESS)
        fail("Committing Shadow RAM to Flash failed\n");
    if (!failed) {
        // The commit's end and the sector it went to are read from the flash
        // control register: a read that failed shows neither.
        u32 control = 0;
        bool read = ZelReadMacRegister32(handle, kFlashControl, &control) == ZEL_SUCCESS;
        for (u32 poll = 0; poll < 500 && read && (control & kCommitBusy); poll++) {
            ZelDelayMilliseconds(500);
            read = ZelReadMacRegister32(handle, kFlashControl, &control) == ZEL_SUCCESS;
        }
        const u32 sector = (control & kActiveSector) ? 1 : 0;
        u16 flash_word = 0;
        if (!read) {
            fail("Shadow RAM commit status can't be read\n");
        } else if (control & kCommitBusy) {
            fail("Shadow RAM commit timeout\n");
        } else if ((control & kActiveSector) == (before & kActiveSector)) {
            ZelMaskedDebugPrint(kKzq6xDNvmFailMask, "Active sector didn't change after Shadow RAM commit and is: %d\n", sector);
            failed = true;
        } else if (ZelReadFlash16(handle, 0x1000 * sector, &flash_word) != ZEL_SUCCESS) {
            fail("Flash read failed\n");
        } else if (flash_word != complement) {
            ZelMaskedDebugPrint(kKzq6xDNvmFailMask,
                                "Value written to Shadow RAM : %04X and the one read from FLASH: %04X doesn't match\n",
                                complement, flash_word);
            failed = true;
        } else {
            DeviceResetAndWait(node);
            // A receive address that could not be read shows no reload: its
            // 0 would match the complement of a word 0 of 0xFFFF.
            u32 ral0 = 0;
            if (ZelReadMacRegister32(handle, kRal0, &ral0) != ZEL_SUCCESS)
                fail("RAL0 register can't be read\n");
            else if ((ral0 & 0xFFFF) != complement)
                fail("RAL0 register content doesn't match value set in Shadow RAM\n");
        }
    }
    // Recovery: word 0 back, committed, and the address reloaded. A recovery
    // that does not complete fails the test, so a pass never hides a changed
    // MAC address.
    if (ZelWriteEeprom16(handle, 0, original) != ZEL_SUCCESS) {
        fail("MAC address recovery failed on Shadow RAM write\n");
    } else if (ZelUpdateEepromChecksum(handle) != ZEL_SUCCESS) {
        fail("MAC address recovery failed on comitting Shadow RAM to Flash\n");
    } else {
        // A commit status that could not be read shows no end of the commit.
        for (u32 poll = 0; poll < 500; poll++) {
            u32 control = 0;
            if (ZelReadMacRegister32(handle, kFlashControl, &control) != ZEL_SUCCESS) {
                fail("MAC address recovery commit status can't be read\n");
                break;
            }
            if (!(control & kCommitBusy))
                break;
            ZelDelayMilliseconds(500);
        }
        DeviceResetAndWait(node);
    }
    return failed ? KZQ6X_SHADOW_RAM_FAILED : ZEL_SUCCESS;
}
