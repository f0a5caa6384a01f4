// The 40-gigabit family's NVM tests: the EEPROM test (the module's NVM
// diagnostic under the tools queue and flash ownership), the shadow-RAM
// commit test (the bank indicator of flash word 0 moving with each checksum
// update) and the NVM auto-load verification, alone or after a global reset.
#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "../../zel/adapters/module5/ulvo_glue.h"
#include "../../zel/adapters/module5/ulvo_nvm.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_status.h"

namespace {

constexpr u32 kUlvoDNvmTestsEntryMask = 0x10000;
constexpr u32 kUlvoDNvmTestsTestMask = 0x100000;
constexpr u32 kUlvoDNvmTestsErrorMask = 0x900000;

// ---- Shadow RAM ----

// The bank indicator of flash word 0: bits 7:6 other than 01.
bool BankIndicator(u16 word)
{
    return (word & 0xC0) != 0x40;
}

bool ReadBankIndicator(ADAPTER_HANDLE handle, bool *indicator)
{
    u16 word = 0;
    if (ZelReadFlash16(handle, 0, &word) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsTestMask, "ERROR - failed to read first basic bank control word\n");
        return false;
    }
    *indicator = BankIndicator(word);
    return true;
}

// One checksum update and the indicator it leaves; false on a failure.
bool CommitAndRead(ADAPTER_HANDLE handle, bool *indicator)
{
    if (ZelUpdateEepromChecksum(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "Shadow RAM test failed: Update SW XSum failed!\n");
        return false;
    }
    return ReadBankIndicator(handle, indicator);
}

bool ShadowRamCommits(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kUlvoDNvmTestsTestMask, "Shadow RAM test: Verifying firmware status.");
    u32 firmware = 1;
    // Without a valid flash a commit proves nothing: the test fails here.
    if (ZelGetFirmwareStatus(handle, &firmware) != ZEL_SUCCESS || firmware != 0) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "Shadow RAM test failed: Flash not present or not valid!\n");
        return false;
    }
    bool first = false, after = false;
    if (!ReadBankIndicator(handle, &first) || !CommitAndRead(handle, &after))
        return false;
    if (after == first) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "Shadow RAM test failed: ShadowRAM commit failed!\n");
        return false;
    }
    if (!CommitAndRead(handle, &after))
        return false;
    if (after != first) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "Shadow RAM test failed: ShadowRAM commit failed!\n");
        return false;
    }
    return true;
}

// ---- NVM auto-load ----

constexpr u32 kAutoLoadSkip[4] = {4, 32, 128, 0};
constexpr u32 kAllowedMismatches = 24;
constexpr u16 kGlobalResetModule = 0x3B, kCoreResetModule = 0x3C;

// What the walk of one module compared.
struct AutoLoadWalk {
    u32 mismatches = 0;
    u32 record_offset = 0;
    u32 csr = 0, nvm = 0; // the last values compared
    // The first NVM or register read that failed: a module the shadow RAM
    // does not hold (a blank pointer, one past its end), or a register that
    // does not answer, has nothing verified, and is no pass.
    STATUS_CODE read_status = ZEL_SUCCESS;
};

u16 Word(ADAPTER_HANDLE handle, u32 offset, AutoLoadWalk &walk)
{
    u16 value = 0;
    const STATUS_CODE status = ZelReadEeprom16(handle, offset, &value);
    if (status != ZEL_SUCCESS && walk.read_status == ZEL_SUCCESS)
        walk.read_status = status;
    return status == ZEL_SUCCESS ? value : 0;
}

void Compare(ADAPTER_HANDLE handle, u32 reg, u32 nvm, AutoLoadWalk &walk, bool print, u32 index, u32 data_offset)
{
    // A register that could not be read verifies nothing: its 0 would match
    // an NVM value of 0, and a mismatch would hide in the allowance.
    u32 csr = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(handle, reg, &csr); read != ZEL_SUCCESS) {
        if (walk.read_status == ZEL_SUCCESS)
            walk.read_status = read;
        return;
    }
    walk.csr = csr;
    walk.nvm = nvm;
    if (csr == nvm)
        return;
    walk.mismatches++;
    if (print)
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "ERROR: auto load (%d) structure offset 0x%X to reg 0x%X. CSR: 0x%X != NVM: 0x%X\n",
                            (int)index, data_offset, reg, csr, nvm);
}

// The length in words of the record at `at`; compares its registers.
u32 WalkRecord(ADAPTER_HANDLE handle, u32 at, AutoLoadWalk &walk)
{
    walk.record_offset = at;
    const u32 w0 = Word(handle, at, walk), w1 = Word(handle, at + 1, walk), w2 = Word(handle, at + 2, walk);
    if (walk.read_status != ZEL_SUCCESS)
        return 3;
    u32 reg = (w1 << 16 | w0) >> 4;
    const u32 type = w0 & 0xF, count = w2 >> 5, skip = kAutoLoadSkip[(w2 >> 3) & 3];
    switch (type) {
    case 1:
        Compare(handle, reg, w2 | (u32)Word(handle, at + 3, walk) << 16, walk, false, 0, at + 2);
        return 4;
    case 2:
        for (u32 i = 0; i < count && walk.read_status == ZEL_SUCCESS; i++, reg += skip) {
            const u32 data = at + 3 + 2 * i;
            Compare(handle, reg, Word(handle, data, walk) | (u32)Word(handle, data + 1, walk) << 16, walk, true, i,
                    data);
        }
        return 3 + count * 2;
    case 3:
        return 3 + skip * count * 2;
    case 4:
        return 3 + (skip + 2) * count * 2;
    default:
        return 3;
    }
}

} // namespace

STATUS_CODE _DorvUlvoTestEeprom(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDNvmTestsEntryMask, "Entering %s\n", __func__);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelStopAdapter(handle);
    if (_ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS)
        return DORV_EEPROM_TEST_FAILED;
    STATUS_CODE status = DORV_EEPROM_TEST_FAILED;
    if (ZelAcquireFlashOwnership(handle, 0) == ZEL_SUCCESS) {
        hw_40g *hw = _ZelUlvoHwFromHandle(handle);
        const bool passed = hw && ulvo_diag_eeprom_test(hw) == ULVO_SUCCESS;
        ZelReleaseFlashOwnership(handle);
        status = passed ? ZEL_SUCCESS : DORV_EEPROM_TEST_FAILED;
    }
    _ZelUlvoReleaseToolsAq(handle);
    return status;
}

STATUS_CODE _DorvUlvoTestShadowRam(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return ShadowRamCommits(node->AdapterHandle) ? ZEL_SUCCESS : DORV_FLASH_TEST_FAILED;
}

STATUS_CODE _DorvUlvoVerifyNvmAutoLoadModule(ADAPTER_HANDLE handle, u16 pointer_word)
{
    ZelMaskedDebugPrint(kUlvoDNvmTestsTestMask, "%s: for module offset 0x%X\n", __func__, pointer_word);
    u16 start = 0;
    const STATUS_CODE read = ZelReadEeprom16(handle, pointer_word, &start);
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "ERROR: auto load structure offset 0x%X. CSR: 0x%X != NVM: 0x%X\n", 0, 0, 0);
        return read;
    }
    AutoLoadWalk walk;
    const u32 length = Word(handle, start, walk);
    for (u32 at = (u32)start + 1; at < (u32)start + length && walk.read_status == ZEL_SUCCESS;)
        at += WalkRecord(handle, at, walk);
    if (walk.read_status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "ERROR: auto load structure offset 0x%X cannot be read: %s\n",
                            walk.record_offset ? walk.record_offset : (u32)start,
                            ZelGetStatusCodeDescription(walk.read_status));
        return walk.read_status;
    }
    if (walk.mismatches <= kAllowedMismatches)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "ERROR: auto load structure offset 0x%X. CSR: 0x%X != NVM: 0x%X\n",
                        walk.record_offset, walk.csr, walk.nvm);
    return ULVO_AUTOLOAD_MISMATCH;
}

STATUS_CODE _DorvUlvoVerifyNvmAutoLoad(ADAPTER_HANDLE handle, u32 reset_type)
{
    ZelMaskedDebugPrint(kUlvoDNvmTestsTestMask, "%s: for reset type 0x%X\n", __func__, reset_type);
    if (reset_type == 5)
        return _DorvUlvoVerifyNvmAutoLoadModule(handle, kGlobalResetModule);
    if (reset_type == 6)
        return _DorvUlvoVerifyNvmAutoLoadModule(handle, kCoreResetModule);
    return ZEL_INVALID_PARAMETER;
}

STATUS_CODE _DorvUlvoTestResetAndCheckNvmAutoLoad(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDNvmTestsTestMask, "%s", __func__);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    constexpr u32 kGlobalReset = 5;
    const STATUS_CODE reset = ZelResetAdapterEx(handle, kGlobalReset);
    if (reset != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "ERROR: Reset (0x%X) falied.\n", kGlobalReset);
        return reset;
    }
    const STATUS_CODE verified = _DorvUlvoVerifyNvmAutoLoad(handle, kGlobalReset);
    if (verified != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoDNvmTestsErrorMask, "ERROR: Autoload verification failed.\n");
    return verified;
}
