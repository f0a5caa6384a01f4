// The first 10-gigabit family's tests: the register pattern test over the
// family's register table, the interrupt test and propagation check over
// ICR/ICS/IMS/IMC, the EEPROM test, the loopback engine and MAC loopback.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_mac_steps.h"
#include "dorv_traffic.h"
#include "kzv5x_d.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

const DORV_PATTERN_REGISTER_ROW Global_kzv5xRegTestMatrix[KZV5X_D_REGISTER_ROWS] = {
    {0x0138, 0x0000FFFF, 0xFFFFFFFF, 1},   {0x0118, 0xFFFFFFF0, 0xFFFFFFFF, 1},
    {0x011C, 0xFFFFFFFF, 0xFFFFFFFF, 1},   {0x0120, 0x000FFF80, 0x000FFFFF, 1},
    {0x0128, 0x0000FFFF, 0x0000FFFF, 1},   {0x0130, 0x0000FFFF, 0x0000FFFF, 1},
    {0x0200, 0xFFFFFFFF, 0xFFFFFFFF, 128}, {0x0400, 0xFFFFFFFF, 0xFFFFFFFF, 128},
    {0x0110, 0x0000FFF8, 0x0000FFF8, 1},   {0x0108, 0x8000FFF8, 0x8000FFF8, 1},
    {0x0608, 0xFFFFFFF0, 0xFFFFFFFF, 1},   {0x060C, 0xFFFFFFFF, 0xFFFFFFFF, 1},
    {0x0610, 0x000FFF80, 0x000FFFFF, 1},   {0x0618, 0x0000FFFF, 0x0000FFFF, 1},
    {0x0620, 0x0000FFFF, 0x0000FFFF, 1},   {0x0628, 0x0000FFFF, 0x0000FFFF, 1},
    {0x0640, 0x0000FFFF, 0x0000FFFF, 1},
};

namespace {

constexpr u32 kKzv5xDTestsTestMask = 0x100000;
constexpr u32 kKzv5xDTestsErrorMask = 0x900000;
constexpr u32 kNoFailure = 0xFFFFFFFFu;
constexpr u32 kExtraCauseMac = 0x20001;

using dorv::mac::Read;
using dorv::mac::Write;

void MaskAllCauses(ADAPTER_HANDLE handle)
{
    Write(handle, KZV5X_D_IMC, 0xFFFFFFFFu);
    ZelDelayMilliseconds(10);
    Read(handle, KZV5X_D_ICR);
}

} // namespace

STATUS_CODE _DorvKzv5xTestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelStopAdapter(handle);
    for (u32 row = 0; row < KZV5X_D_REGISTER_ROWS; row++) {
        const DORV_PATTERN_REGISTER_ROW &r = Global_kzv5xRegTestMatrix[row];
        if (_DorvPatternTest(node, r.Offset, r.ReadMask, r.WriteMask, r.Count, stop) == 0)
            continue;
        if (failing_offset)
            *failing_offset = r.Offset;
        ZelMaskedDebugPrint(kKzv5xDTestsErrorMask, "Register Test Failing, Loop index: %d, Register: %08X\n", row, r.Offset);
        ZelResetAdapter(handle);
        return DORV_REGISTER_TEST_FAILED;
    }
    if (failing_offset)
        *failing_offset = kNoFailure;
    ZelResetAdapter(handle);
    return ZEL_SUCCESS;
}

u32 _DorvKzv5xInterruptCauses(u32 mac_type)
{
    return 0xDFu | (mac_type == kExtraCauseMac ? 1u << 9 : 0);
}

STATUS_CODE _DorvKzv5xTestAdapterInterrupt(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    MaskAllCauses(handle);
    ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Resetting Adapter\n");
    ZelResetAdapter(handle);
    const u32 causes = _DorvKzv5xInterruptCauses(ZelGetMacType(handle));
    bool passed = true;
    for (u32 bit = 0; bit < 32 && passed; bit++) {
        if (!(causes & (1u << bit)))
            continue;
        MaskAllCauses(handle);
        ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Pass %d, Setting ICS for bit %x\n", bit, 1u << bit);
        Write(handle, KZV5X_D_ICS, 1u << bit);
        ZelDelayMilliseconds(10);
        const u32 icr = Read(handle, KZV5X_D_ICR);
        ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Pass %d, Read ICR: %x\n", bit, icr);
        passed = (icr & (1u << bit)) != 0;
        if (passed)
            ZelDelayMilliseconds(10);
    }
    MaskAllCauses(handle);
    ZelStopAdapter(handle);
    return passed ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
}

u8 _DorvKzv5xTestInterruptPropagation(_ADAPTER_NODE *node)
{
    if (!node)
        return 0;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Initializing Interrupts\n");
    if (ZelInitializeInterrupts(handle) != ZEL_SUCCESS)
        return 0;
    ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Beginning Interrupt Propogation Test\n");
    Write(handle, KZV5X_D_IMC, 0xFFFFFFFFu);
    ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Setting 1 Interrupt\n");
    Write(handle, KZV5X_D_IMS, 1);
    ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Causing 1 interrupt\n");
    Write(handle, KZV5X_D_ICS, 1);
    ZelDelayMilliseconds(10);
    Read(handle, KZV5X_D_ICR);
    const bool seen = ZelHasInterruptOccurred(handle) != 0;
    ZelMaskedDebugPrint(seen ? kKzv5xDTestsTestMask : kKzv5xDTestsErrorMask, seen ? "Interrupt HAS been propagated to the system\n"
                                                            : "Interrupt has not been propagated to the system\n");
    ZelUninitializeInterrupts(handle);
    ZelMaskedDebugPrint(kKzv5xDTestsTestMask, "Masking off all interrupts on the adapter\n");
    MaskAllCauses(handle);
    return seen ? 1 : 0;
}

STATUS_CODE _DorvKzv5xTestEeprom(_ADAPTER_NODE *node)
{
    return _DorvGenericTestEeprom(node, 0x3F);
}

STATUS_CODE _DorvKzv5xLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, settings, &state);
    std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
    if (state.LoopbackMode != settings->LoopbackMode)
        return DORV_LOOPBACK_FAILED;
    return _DorvRunLockStepOverUnits(node, p, data_length, data, stop, "_DorvKzv5xLoopback: Zero packets sent\n");
}

STATUS_CODE _DorvKzv5xTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                      u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    return _DorvRunLoopbackInMode(_DorvKzv5xLoopback, node, p, settings, data_length, data, stop, 1);
}
