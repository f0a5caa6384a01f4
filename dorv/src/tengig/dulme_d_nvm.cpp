// The 10-gigabit family's EEPROM test with its boot-agent word write check,
// the shadow-RAM commit test of WQ70 and later, and the NVM auto-load check
// of the WQ72em_x.
#include "dorv_register_tests.h"
#include "dorv_word_write_check.h"
#include "dulme_d.h"
#include "../../zel/adapters/module3/dulme_adapter.h"
#include "../../zel/adapters/module3/shared/dulme_api.h"
#include "../../zel/adapters/module3/shared/dulme_wq72_api.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kDulmeDNvmFailMask = 0x900000, kDulmeDNvmProgressMask = 0x100000;
constexpr u32 kBootAgentWord = 48;
constexpr u32 kEepromPresent = 1u << 8;
constexpr u32 kBankBit = 0x02000000;
constexpr u32 kFirmwareResetCount = 0x15F40;

// A register the shared code's per-MAC table places (EEC, FWSM), or 0.
u32 TableRegister(_ADAPTER_NODE *node, u32 index)
{
    dulme_hw *hw = _DorvDulmeHw(node);
    if (!hw || !hw->rvals)
        return 0;
    u32 value = 0;
    ZelReadMacRegister32(node->AdapterHandle, hw->rvals[index], &value);
    return value;
}

} // namespace

STATUS_CODE _DorvDulmeTestEepromWrite(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(0x110000, "Entering _DorvDulmeTestEepromWrite to test EEPROM writes for OVH\n");
    // The flash-emulated EEPROM keeps the words in its shadow RAM until the
    // checksum update commits them, and the read-back answers the shadow:
    // only the update's answer shows whether the flash took them.
    return dorv::nvm::WordWriteCheck(handle, kBootAgentWord, true);
}

STATUS_CODE _DorvDulmeTestEeprom(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 size = 0;
    ZelGetEepromSize(handle, &size);
    ZelMaskedDebugPrint(kDulmeDNvmProgressMask, "Verifying EEPROM Checksum\n");
    const STATUS_CODE checksum = ZelValidateEepromChecksum(handle);
    ZelValidateManageabilityCrcs(handle, nullptr, 0);
    if (checksum != ZEL_SUCCESS)
        return DORV_EEPROM_TEST_FAILED;
    ZelMaskedDebugPrint(kDulmeDNvmProgressMask, "EEPROM Checksum check passed\n");
    ZelMaskedDebugPrint(kDulmeDNvmProgressMask, "Validating EEPROM size word and signature where applicable\n");
    STATUS_CODE result = ZEL_SUCCESS;
    const STATUS_CODE size_word = ZelVerifyEepromSizeWord(handle);
    u16 word0 = 0;
    if (size_word != ZEL_SUCCESS && size_word != ZEL_NOT_IMPLEMENTED) {
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "EEPROM configuration check failed (size word failed)\n");
        result = DORV_EEPROM_UNCONFIGURED;
    } else if (const STATUS_CODE read = ZelReadEeprom16(handle, 0, &word0); read != ZEL_SUCCESS) {
        // A word that could not be read is no configuration: the EEPROM is
        // not readable, not unconfigured.
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "EEPROM configuration check failed (word 0 cannot be read)\n");
        result = DORV_EEPROM_TEST_FAILED;
    } else if ((word0 & 0xC0) != 0x40) {
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "EEPROM configuration check failed (signature bits of word 0 are not 01)\n");
        result = DORV_EEPROM_UNCONFIGURED;
    } else if (!(TableRegister(node, DULME_RV_EEC) & kEepromPresent)) {
        ZelMaskedDebugPrint(kDulmeDNvmProgressMask, "Hardware does not believe EEPROM is present/valid in EEC bit 8.\n");
        ZelMaskedDebugPrint(kDulmeDNvmProgressMask,
                            "Delaying and rereading the EEC register again in case other port is in EEPROM "
                            "autoload.\n");
        ZelDelayMicroseconds(100);
        if (!(TableRegister(node, DULME_RV_EEC) & kEepromPresent)) {
            ZelMaskedDebugPrint(kDulmeDNvmFailMask,
                                "Hardware does not believe EEPROM is present/valid in EEC bit 8. Failing test\n");
            result = DORV_EEPROM_TEST_FAILED;
        }
    }
    const EEPROM_INFO *info = ZelGetEepromInfo(handle);
    if (!info) {
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "Failed to read EEPROM info\n");
        return DORV_EEPROM_TEST_FAILED;
    }
    if (result == ZEL_SUCCESS && info->eeprom_type == 2)
        return _DorvDulmeTestEepromWrite(node);
    return result;
}

STATUS_CODE _DorvWQ70TestShadowRam(_ADAPTER_NODE *node)
{
    constexpr STATUS_CODE kFailed = DORV_FLASH_TEST_FAILED;
    dulme_hw *hw = _DorvDulmeHw(node);
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    const bool wq70 = _DorvDulmeMacType(node) == 0x30003;
    if (wq70) {
        if (dulme_poll_flash_update_done_WQ70(hw) != 0) {
            ZelMaskedDebugPrint(kDulmeDNvmFailMask, "Shadow RAM test failed: Previous ShadowRAM commit failed!\n");
            return kFailed;
        }
    } else {
        ZelMaskedDebugPrint(kDulmeDNvmProgressMask, "Shadow RAM test: Verifying firmware status.");
        u32 firmware = 0;
        if (ZelGetFirmwareStatus(node->AdapterHandle, &firmware) != ZEL_SUCCESS || firmware != 0) {
            ZelMaskedDebugPrint(kDulmeDNvmFailMask, "Shadow RAM test failed: Flash not present or not valid!\n");
            return kFailed;
        }
    }
    auto commit = [&] { return wq70 ? dulme_update_flash_WQ70(hw) : dulme_update_flash_WQ72(hw); };
    auto bank = [&] { return TableRegister(node, DULME_RV_EEC) & kBankBit; };
    const u32 first = bank();
    ZelMaskedDebugPrint(kDulmeDNvmProgressMask, "Shadow RAM test: Commiting Shadow RAM for the first time.\n");
    if (commit() != 0) {
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "Shadow RAM test failed: First Shadow RAM commit failed!\n");
        return kFailed;
    }
    if (bank() == first)
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "Shadow RAM test warning: Shadow RAM bank haven't changed for first commit!\n");
    ZelMaskedDebugPrint(kDulmeDNvmProgressMask, "Shadow RAM test: Commiting Shadow RAM for the second time.\n");
    if (commit() != 0) {
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "Shadow RAM test failed: Second Shadow RAM commit failed!\n");
        return kFailed;
    }
    if (bank() != first)
        ZelMaskedDebugPrint(kDulmeDNvmFailMask,
                            "Shadow RAM test warning: Shadow RAM bank haven't changed for second commit!\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvWQ72emVerifyNvmAutoload(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (_DorvDulmeMacType(node) != 0x30005)
        return DORV_TEST_NOT_SUPPORTED;
    const u32 fwsm = TableRegister(node, DULME_RV_FWSM);
    if ((fwsm & 0x0DF88040) != 0x00008000) {
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "FWSM register autoload failed! Read: 0x%08x!\n", fwsm);
        return DORV_REGISTER_TEST_FAILED;
    }
    u32 count = 0;
    ZelReadMacRegister32(node->AdapterHandle, kFirmwareResetCount, &count);
    if (count != 1) {
        ZelMaskedDebugPrint(kDulmeDNvmFailMask, "FWRESETCNT register autoload failed! Expected 1, Read: 0x%08x!\n", count);
        return DORV_REGISTER_TEST_FAILED;
    }
    return ZEL_SUCCESS;
}
