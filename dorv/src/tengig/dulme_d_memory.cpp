// The 10-gigabit family's FIFO test: the generic FIFO pattern test, then a
// walk of single bits through every FIFO dword (memory shorts), then the
// packet buffers' ECC check through the error-injection registers.
#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "dulme_d.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kDulmeDMemoryFailMask = 0x900000, kProgressMask = 0x100000;
// ECC error injection of the receive and transmit packet buffers.
constexpr u32 kEccInject[] = {0x3F70, 0xCF70};
constexpr u32 kEccStride = 8; // dwords between two checked ones

void SetEccInjection(ADAPTER_HANDLE handle, u32 value)
{
    for (u32 offset : kEccInject)
        ZelWriteMacRegister32(handle, offset, value);
}

// A FIFO dword; a read that fails is reported and fails the check that made
// it (its 0 would pass the ECC step's "must read 0").
bool ReadFifo(ADAPTER_HANDLE handle, u32 dword, u32 *value)
{
    const STATUS_CODE status = ZelReadFifo32(handle, dword, value);
    if (status == ZEL_SUCCESS)
        return true;
    ZelMaskedDebugPrint(kDulmeDMemoryFailMask, " Error: Cannot read DWORD offset %d in FIFO: %s\n", dword,
                        ZelGetStatusCodeDescription(status));
    return false;
}

} // namespace

STATUS_CODE _DorvDulmeTestMemoryShorts(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kProgressMask, "Starting memory shorts test. Writing 0x1, 0x10, 0x100 etc to each memory "
                                       "DWORD and reading it back.\n");
    const u32 dwords = ZelGetFifoSize(handle) / 4;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 k = 0; k < dwords && status == ZEL_SUCCESS; k++) {
        for (u32 shift = 0; shift < 32; shift += 4) {
            const u32 pattern = 1u << shift;
            ZelWriteFifo32(handle, k, pattern);
            u32 read = 0;
            if (!ReadFifo(handle, k, &read)) {
                status = DORV_FIFO_TEST_FAILED;
                break;
            }
            if (read != pattern) {
                ZelMaskedDebugPrint(kDulmeDMemoryFailMask, " Error: Expected 0x%08x but read 0x%08X from DWORD offset %d in FIFO\n",
                                    pattern, read, k);
                status = DORV_FIFO_TEST_FAILED;
                break;
            }
        }
    }
    ZelMaskedDebugPrint(kProgressMask, "Completed memory shorts test\n");
    return status;
}

STATUS_CODE _DorvDulmeTestEcc(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 dwords = ZelGetFifoSize(handle) / 4;
    ZelResetAdapter(handle);
    if (_DorvDulmeMacType(node) <= 0x30001)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kProgressMask, "Starting ECC test.\n");
    // The injection registers go back to what they held before the check,
    // whichever way it ends.
    u32 saved[2] = {};
    for (u32 i = 0; i < 2; i++)
        ZelReadMacRegister32(handle, kEccInject[i], &saved[i]);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 k = 0; k < dwords && status == ZEL_SUCCESS; k += kEccStride) {
        SetEccInjection(handle, 0);
        ZelWriteFifo32(handle, k, 1);
        SetEccInjection(handle, 1);
        ZelDelayMicroseconds(2);
        u32 read = 0;
        if (!ReadFifo(handle, k, &read)) {
            status = DORV_FIFO_TEST_FAILED;
            break;
        }
        if (read != 0) {
            ZelMaskedDebugPrint(kDulmeDMemoryFailMask, " Error (ECC on): Expected 0 but read 0x%08X from DWORD offset %d in FIFO\n",
                                read, k);
            status = DORV_FIFO_TEST_FAILED;
            break;
        }
        SetEccInjection(handle, 0);
        ZelDelayMicroseconds(2);
        if (!ReadFifo(handle, k, &read)) {
            status = DORV_FIFO_TEST_FAILED;
            break;
        }
        if (read != 1) {
            ZelMaskedDebugPrint(kDulmeDMemoryFailMask, " Error (ECC on): Expected 1 but read 0x%08X from DWORD offset %d in FIFO\n",
                                read, k);
            status = DORV_FIFO_TEST_FAILED;
        }
    }
    for (u32 i = 0; i < 2; i++)
        ZelWriteMacRegister32(handle, kEccInject[i], saved[i]);
    return status;
}

STATUS_CODE _DorvDulmeTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _DorvGenericTestFifo(node, stop);
    if (status == ZEL_SUCCESS)
        status = _DorvDulmeTestMemoryShorts(node, stop);
    if (status == ZEL_SUCCESS)
        status = _DorvDulmeTestEcc(node, stop);
    return status;
}
