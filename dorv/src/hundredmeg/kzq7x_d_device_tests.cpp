// The 100-megabit family's device tests: the register self-test through the
// PORT register and a DMA result, the interrupt test and the propagation
// check over the command and status bytes, the EEPROM test, the modem check
// and the cipher query of the security engine.
#include <cstring>

#include "kzq7x_d.h"
#include "../../zel/adapters/module1/kzq7x.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

constexpr u32 kErrorMask = 0x900000;
constexpr u32 kTestMask = 0x100000;
constexpr u32 kSelectiveReset = 2, kSelfTest = 1;
constexpr u32 kSelfTestAttempts = 100;
constexpr u32 kInterruptPolls = 100;
constexpr u8 kMaskAll = 0x01, kSoftwareInterrupt = 0x02;
constexpr u32 kModemWord = 0x0A;

struct SelfTestResult {
    u32 signature;
    u32 result;
};

u8 ReadByte(ADAPTER_HANDLE handle, u32 offset)
{
    u8 value = 0;
    ZelReadMacRegister8(handle, offset, &value);
    return value;
}

// One self-test: the result record primed, the controller told where it is,
// the answer read back after 20 ms. True when it passed.
bool RunSelfTest(ADAPTER_HANDLE handle, void *dma, u64 physical, SelfTestResult *read)
{
    const SelfTestResult primed = {0, 0xFFFFFFFFu};
    ZelUtoKMemcpy(dma, &primed, sizeof(primed));
    ZelWriteMacRegister32(handle, KZQ7X_PORT, (u32)physical | kSelfTest);
    ZelDelayMilliseconds(20);
    _ZelKzq7xSetInterrupts(handle, 0);
    ZelKtoUMemcpy(read, dma, sizeof(*read));
    ZelMaskedDebugPrint(kTestMask, "_DorvKzq7xTestAdapterRegisters: The RomSignature is 0x%X and Result is 0x%X\n",
                        read->signature, read->result);
    return read->signature != 0 && read->result == 0;
}

// Masks and raises the software interrupt and polls for it; the mask byte
// goes back as it was.
bool RaiseSoftwareInterrupt(ADAPTER_HANDLE handle, u8 mask_bits, u32 pause_us)
{
    const u8 mask = ReadByte(handle, KZQ7X_CSR_INTERRUPT_MASK);
    ZelWriteMacRegister8(handle, KZQ7X_CSR_STATUS_ACK, 0xFF);
    const u8 raised = mask_bits & kMaskAll ? (u8)(mask | kMaskAll | kSoftwareInterrupt)
                                           : (u8)((mask & 0xFC) | kSoftwareInterrupt);
    ZelWriteMacRegister8(handle, KZQ7X_CSR_INTERRUPT_MASK, raised);
    bool seen = false;
    for (u32 poll = 0; poll < kInterruptPolls && !seen; poll++) {
        seen = _ZelKzq7xHasInterruptOccurred(handle) != 0;
        if (!seen)
            ZelDelayMicroseconds(pause_us);
    }
    ZelWriteMacRegister8(handle, KZQ7X_CSR_INTERRUPT_MASK, mask);
    _ZelKzq7xSetInterrupts(handle, 0);
    return seen;
}

} // namespace

STATUS_CODE _DorvKzq7xTestAdapterRegisters(_ADAPTER_NODE *node, u32 *, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
    _ZelKzq7xStopAdapter(handle);
    auto *result = static_cast<SelfTestResult *>(ZelAllocateMemory(sizeof(SelfTestResult)));
    u64 physical = 0;
    void *dma = ZelAllocateDeviceDmaMemory(handle, sizeof(SelfTestResult), 16, &physical);
    if (!result || !dma) {
        if (result)
            ZelFreeMemory(result);
        if (dma)
            ZelFreeDeviceDmaMemory(handle, dma);
        return ZEL_INVALID_PARAMETER;
    }
    const bool self_test = _DorvKzq7xRevision(node) > 7;
    STATUS_CODE status = DORV_REGISTER_TEST_FAILED;
    for (u32 attempt = 0; attempt < kSelfTestAttempts; attempt++) {
        ZelWriteMacRegister32(handle, KZQ7X_PORT, kSelectiveReset);
        ZelDelayMicroseconds(20);
        _ZelKzq7xSetInterrupts(handle, 0);
        if (!self_test || RunSelfTest(handle, dma, physical, result)) {
            status = ZEL_SUCCESS;
            break;
        }
        ZelResetAdapter(handle);
    }
    ZelFreeDeviceDmaMemory(handle, dma);
    ZelFreeMemory(result);
    ZelResetAdapter(handle);
    _ZelKzq7xStopAdapter(handle);
    return status;
}

STATUS_CODE _DorvKzq7xTestAdapterInterrupt(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
    _ZelKzq7xStartAdapter(handle);
    _ZelKzq7xSetInterrupts(handle, 0);
    const bool seen = RaiseSoftwareInterrupt(handle, kMaskAll, 20);
    if (seen)
        ZelMaskedDebugPrint(kTestMask, "Interrupt has been registered by the adapter\n");
    else
        ZelMaskedDebugPrint(kErrorMask, "Interrupt has not been registered by the adapter\n");
    _ZelKzq7xStopAdapter(handle);
    return seen ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
}

u8 _DorvKzq7xTestInterruptPropagation(_ADAPTER_NODE *node)
{
    if (!node)
        return 0;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    _ZelKzq7xSetInterrupts(handle, 0);
    if (ZelInitializeInterrupts(handle) != ZEL_SUCCESS)
        return 0;
    ZelMaskedDebugPrint(kTestMask, "Beginning Interrupt Propogation Test\n");
    const bool seen = RaiseSoftwareInterrupt(handle, 0, 100);
    ZelMaskedDebugPrint(seen ? kTestMask : kErrorMask, seen ? "Interrupt has been propagated to the system\n"
                                                            : "Interrupt has not been propagated to the system\n");
    ZelUninitializeInterrupts(handle);
    return seen ? 1 : 0;
}

STATUS_CODE _DorvKzq7xTestEeprom(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    u32 words = 0;
    ZelGetEepromSize(node->AdapterHandle, &words);
    return _DorvGenericTestEeprom(node, words ? words - 1 : 0);
}

STATUS_CODE _DorvKzq7xTestForModem(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    u16 word = 0;
    // A word that could not be read says nothing about a modem: the read's
    // failure is the answer, not "no modem".
    if (const STATUS_CODE read = ZelReadEeprom16(node->AdapterHandle, kModemWord, &word); read != ZEL_SUCCESS)
        return read;
    return (word & 1) ? ZEL_SUCCESS : KZQ7X_D_NO_MODEM;
}

u32 _DorvKzq7xIsDesSupported(_ADAPTER_NODE *node, u32 cipher, u32, u32, u32, u32)
{
    if (!node)
        return 0;
    const u8 level = (ReadByte(node->AdapterHandle, KZQ7X_GENERAL_STATUS) >> 4) & 3;
    if (cipher == 1)
        return level == 2;
    if (cipher == 3)
        return level == 3;
    return 0;
}
