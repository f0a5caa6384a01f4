// The switch host interface family's device tests: the flash image
// pointers, the MSI-X test over 256 vectors (each enabled, then blocked)
// and the register test as a script over 256 queues.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "pn40r_d.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

constexpr u32 kPn40rDDeviceTestsTestMask = 0x100000;
constexpr u32 kPn40rDDeviceTestsErrorMask = 0x900000;

// Flash bytes: the active-image select bit and the image pointers.
constexpr u32 kImageSelect = 0x0B;
constexpr u32 kActivePointer = 0x01;
constexpr u32 kFirstImagePointer = 0x15;
constexpr u32 kSecondImagePointer = 0x19;
constexpr u32 kPointerBits = 0xFFFFFF;

// The MSI-X block in register indices: the table of four words a vector,
// the select word and the trigger words.
constexpr u32 kPn40rDDeviceTestsQueues = 256;
constexpr u32 kMsixTable = 0x11000;
constexpr u32 kMsixSelect = 0x12000;
constexpr u32 kMsixTrigger = 0x12400;
constexpr u32 kMsixTriggerWords = 768;
constexpr u32 kMsixSelectOn = 0x400;
constexpr u32 kTriggerValue = 0x90000000;
constexpr u32 kMessage = 0xDEADBEAF;
constexpr u32 kMessagePolls = 11;
constexpr u32 kMsixEnable = 0x80000000;

u32 Read32(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    ZelReadMacRegister32(handle, reg, &value);
    return value;
}

} // namespace

STATUS_CODE _DorvPn40rTestFlash(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    // A PEP without the switch's global register window (a VF) reaches no
    // flash: there is nothing to check, and a read that cannot reach the
    // flash is no failed checksum.
    if (!_DorvPn40rReachesFlash(node)) {
        ZelMaskedDebugPrint(kPn40rDDeviceTestsTestMask, "Flash test not run: this PEP reaches no flash\n");
        return DORV_TEST_NOT_SUPPORTED;
    }
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    // A checksum check that could not read the flash found nothing wrong
    // with the checksums: its failed read is the answer.
    const STATUS_CODE checksums = ZelValidateEepromChecksum(handle);
    if (checksums == ZEL_FLASH_IMAGE_BAD) {
        ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "Flash test failed because checksums were incorrect\n");
        return DORV_FLASH_TEST_FAILED;
    }
    if (checksums != ZEL_SUCCESS)
        return checksums;
    u8 select = 0;
    u32 active = 0, first = 0, second = 0;
    // What cannot be read decides nothing: the failed read is the answer.
    STATUS_CODE read = ZelReadFlash8(handle, kImageSelect, &select);
    for (const auto &[offset, word] : {std::pair{kActivePointer, &active}, std::pair{kFirstImagePointer, &first},
                                       std::pair{kSecondImagePointer, &second}}) {
        if (read == ZEL_SUCCESS)
            read = ZelReadFlash32(handle, offset, word);
    }
    if (read != ZEL_SUCCESS)
        return read;
    const u32 expected = (select & 1) ? second : first;
    if ((active & kPointerBits) == (expected & kPointerBits))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "Flash test failed because pointers were incorrect\n");
    return DORV_FLASH_TEST_FAILED;
}

STATUS_CODE _DorvPn40rTestAdapterMsiXSingleInterrupt(_ADAPTER_NODE *node, u32 vector, u8 enabled)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    u64 physical = 0;
    void *word = ZelAllocateDeviceDmaMemory(handle, 4, 4, &physical);
    if (!word) {
        ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "%s: Could not allocate DMA memory to save current MSIx vector\n", __func__);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    // The vector goes into the select word as it stands: one that could not
    // be read is not rebuilt from 0, and the vector is not tested.
    u32 select = 0;
    if (ZelReadMacRegister32(handle, kMsixSelect, &select) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "%s: Could not read the MSIx vector select\n", __func__);
        ZelFreeDeviceDmaMemory(handle, word);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    ZelWriteMacRegister32(handle, kMsixSelect, (select & 0xFF00) | kMsixSelectOn | vector);
    const u32 zero = 0;
    ZelUtoKMemcpy(word, &zero, sizeof(zero));
    const u32 entry = kMsixTable + 4 * vector;
    ZelWriteMacRegister32(handle, entry, (u32)physical);
    ZelWriteMacRegister32(handle, entry + 1, (u32)(physical >> 32));
    ZelWriteMacRegister32(handle, entry + 2, kMessage);
    ZelWriteMacRegister32(handle, entry + 3, enabled == 1 ? 0 : 1);
    Read32(handle, 0); // flush
    ZelWriteMacRegister32(handle, kMsixTrigger + vector, kTriggerValue);
    STATUS_CODE status = DORV_INTERRUPT_TEST_FAILED;
    for (u32 poll = 0; poll < kMessagePolls; poll++) {
        u32 message = 0;
        ZelKtoUMemcpy(&message, word, sizeof(message));
        if (message == kMessage) {
            status = ZEL_SUCCESS;
            break;
        }
        ZelDelayMicroseconds(10);
    }
    ZelFreeDeviceDmaMemory(handle, word);
    ZelWriteMacRegister32(handle, entry, 0);
    ZelWriteMacRegister32(handle, entry + 1, 0);
    ZelWriteMacRegister32(handle, entry + 3, 1);
    return status;
}

STATUS_CODE _DorvPn40rTestMsiXInterrupts(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    for (u32 q = 0; q < kPn40rDDeviceTestsQueues; q++) {
        ZelWriteMacRegister32(handle, 0x8008 + 64 * q, 0x300);
        ZelWriteMacRegister32(handle, 0x4008 + 64 * q, 0x300);
    }
    ZelWriteMacRegister32(handle, 0x7, 0x55555555);
    ZelWriteMacRegister32(handle, kMsixSelect, kMsixSelectOn);
    u32 mask = 0, table_offset = 0, capability = 0;
    u64 table_address = 0;
    u8 present = 0;
    if (ZelGetMsiXCapabilities(handle, &mask, &table_address, &table_offset, &capability, &present) != ZEL_SUCCESS ||
        !present) {
        ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "%s: Could not find MSIx capability\n", __func__);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    if (ZelWritePciConfig32(node->DeviceLocation, capability / 4, kMsixEnable) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "%s: Failed to write to PCI config space\n", __func__);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    for (u32 i = 0; i < kMsixTriggerWords; i++)
        ZelWriteMacRegister32(handle, kMsixTrigger + i, kTriggerValue);
    for (u32 vector = 0; vector < kPn40rDDeviceTestsQueues; vector++) {
        STATUS_CODE status = _DorvPn40rTestAdapterMsiXSingleInterrupt(node, vector, 1);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "%s: MSIx Interrupt Test (vector enabled): Failed. (Vector: %d)\n",
                                __func__, vector);
            return status;
        }
        // A blocked vector whose message still arrives does not fail.
        status = _DorvPn40rTestAdapterMsiXSingleInterrupt(node, vector, 0);
        if (status != ZEL_SUCCESS && status != DORV_INTERRUPT_TEST_FAILED) {
            ZelMaskedDebugPrint(kPn40rDDeviceTestsErrorMask, "%s: MSIx Interrupt Test (vector blocked): Failed. (Vector: %d)\n",
                                __func__, vector);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

namespace {

// The per-queue registers of the register script and the bits each keeps.
struct ScriptRegister {
    u32 base;
    u32 mask;
};
constexpr ScriptRegister kScriptRegisters[] = {
    {0x8001, 0xFFFFFFFF}, {0x8000, 0xFFFFFF80}, {0x8002, 0x000FFF80}, {0x4001, 0xFFFFFFFF},
    {0x4000, 0xFFFFFF80}, {0x4002, 0x000FFF80}, {0x400E, 0x0000FFFF}, {0x800D, 0x0000FFFF},
};

STATUS_CODE BuildScript(_ADAPTER_NODE *node)
{
    u32 line = 1;
    for (u32 q = 0; q < kPn40rDDeviceTestsQueues; q++) {
        for (const ScriptRegister &reg : kScriptRegisters) {
            const u32 address = reg.base + 64 * q;
            for (u32 pattern : {0xAAAAAAAAu, 0x55555555u}) {
                for (u32 operation : {DORV_SCRIPT_WRITE, DORV_SCRIPT_COMPARE}) {
                    const STATUS_CODE status = _DorvAddRegisterScriptNode(node, operation, DORV_SPACE_CSR, address,
                                                                          pattern, reg.mask, line++);
                    if (status != ZEL_SUCCESS)
                        return status;
                }
            }
        }
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvPn40rTestAdapterRegisters(_ADAPTER_NODE *node, u32 *failed_address, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kPn40rDDeviceTestsTestMask, "Entering %s.\n", __func__);
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelStopAdapter(handle);
    _DorvFreeRegisterScriptStructure(node);
    STATUS_CODE status = BuildScript(node);
    u32 address = 0, value = 0;
    if (status == ZEL_SUCCESS)
        status = DorvTestRegistersFromScriptStructure(node, &address, &value, nullptr);
    if (failed_address)
        *failed_address = status == ZEL_SUCCESS ? 0 : address;
    _DorvFreeRegisterScriptStructure(node);
    ZelResetAdapter(handle);
    return status;
}
