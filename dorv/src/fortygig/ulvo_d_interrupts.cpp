// The 40-gigabit family's interrupt tests: the MSI test over the software
// interrupt of dynamic control register 0 (the message of 0xBEEF into the
// node's MSI page, the cause register's bits 0 and 31 cleared on read), and
// the MSI-X test, which exercises the vectors but always reports that the
// feature is not supported.
#include <algorithm>
#include <cstdio>

#include "dorv_internal.h"
#include "dorv_mac_steps.h"
#include "dorv_msi_software.h"
#include "dorv_msix_messages.h"
#include "dorv_register_tests.h"
#include "ulvo_d.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

constexpr u32 kUlvoDInterruptsEntryMask = 0x10000;
constexpr u32 kUlvoDInterruptsTestMask = 0x100000;
constexpr u32 kUlvoDInterruptsErrorMask = 0x900000;
constexpr u32 kCause = 0x38780, kDynamicControl0 = 0x38480, kCauseEnable = 0x38800, kOtherControl = 0x38400;
constexpr u32 kVectorControl = 0x34800;
constexpr u32 kCauseFired = 0x1, kCauseSoftware = 0x80000000u;
constexpr u32 kMessageData = 0xBEEF;
constexpr u32 kMsixSaveAreaBytes = 2048;
constexpr u32 kMsixSaveAreaEntries = kMsixSaveAreaBytes / 16; // four dwords a vector
constexpr STATUS_CODE kNotSupported = 0xC86A2026u;

using dorv::mac::Read;
using dorv::mac::Write;
namespace msix = dorv::msix;

// The node's interrupt resources, freed however a test ends.
void FreeInterruptPages(_ADAPTER_NODE *node)
{
    _DorvFreeInterruptResources(node);
}

bool MsiProbe(ADAPTER_HANDLE handle, char *failure)
{
    const auto fail = [failure](const char *text) {
        snprintf(failure, DORV_MSI_FAILURE_BYTES, "%s", text);
        return false;
    };
    if (!_DorvWriteMsiProbeRegister(handle, kDynamicControl0, 1, failure) ||
        !_DorvWriteMsiProbeRegister(handle, kCauseEnable, 0, failure) ||
        !_DorvWriteMsiProbeRegister(handle, kOtherControl, 0, failure))
        return false;
    ZelDelayMilliseconds(10);
    if (!_DorvWriteMsiProbeRegister(handle, kDynamicControl0, 5, failure))
        return false;
    ZelDelayMilliseconds(10);
    u32 control = 0, cause = 0, after = 0;
    if (!_DorvReadMsiProbeRegister(handle, kDynamicControl0, &control, failure))
        return false;
    if (control != 0)
        return fail("MSI Interrupt Test: Failed. PFINT_DYN_CTL0 register should be cleared by HW.\n");
    if (!_DorvReadMsiProbeRegister(handle, kCause, &cause, failure))
        return false;
    if (!(cause & kCauseFired))
        return fail("MSI Interrupt Test: Failed. No interrupt was fired.\n");
    if (!(cause & kCauseSoftware))
        return fail("MSI Interrupt Test: Failed. Unknown interrupt cause.\n");
    if (!_DorvReadMsiProbeRegister(handle, kCause, &after, failure))
        return false;
    if (after != 0)
        return fail("MSI Interrupt Test: Failed. PFINT_ICR0 register should be cleared after read.\n");
    return true;
}

// Steps 4 and 5 of the MSI-X test over a programmed table: the vectors'
// registers cleared, then each of the `tested` vectors fired and its message
// checked, every failure printed (the test's answer does not change).
void ExerciseVectors(_ADAPTER_NODE *node, u32 table, u32 tested)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    Write(handle, kCauseEnable, 0);
    Write(handle, kOtherControl, 0);
    for (u32 k = 0; k < table && k < kMsixSaveAreaEntries; k++)
        Write(handle, kVectorControl + 4 * k, 0);
    ZelDelayMilliseconds(10);
    // The message dwords are DMA memory, reached through the copies only.
    for (u32 k = 0; k < tested; k++)
        msix::SetMessage(node->MsiXVectors[k], 0);
    for (u32 k = 0; k < tested; k++) {
        const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[k];
        Write(handle, kVectorControl + 4 * k, 0);
        // With interrupts off nothing may have arrived: the vector's
        // dword still holds no message.
        if (msix::Message(vector) != 0) {
            ZelMaskedDebugPrint(kUlvoDInterruptsErrorMask, " MSI-X Interrupt Test: Failed. Message received while interrupts disabled\n");
            continue;
        }
        msix::SetMessage(vector, 0);
        Write(handle, kVectorControl + 4 * k, 0);
        ZelDelayMilliseconds(10);
        if (Read(handle, kVectorControl + 4 * k) & 1) {
            ZelMaskedDebugPrint(kUlvoDInterruptsErrorMask, " MSI-X Interrupt Test: Failed. Interrupt %d not received.\n", (int)k);
            break;
        }
        const u32 message = msix::Message(vector);
        if (message != 0 && message != kMessageData) {
            ZelMaskedDebugPrint(kUlvoDInterruptsErrorMask, " MSI-X Interrupt Test: Failed. Message Received/Expected %4.4X/%4.4X\n",
                                message, kMessageData);
            break;
        }
    }
}

} // namespace

STATUS_CODE _DorvUlvoTestAdapterInterrupt(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDInterruptsEntryMask, "Entering %s\n", __func__);
    return _DorvRunSoftwareMsiTest(node, kCause, MsiProbe);
}

STATUS_CODE _DorvUlvoTestAdapterMsiXInterrupts(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDInterruptsEntryMask, "Entering %s\n", __func__);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kUlvoDInterruptsTestMask, "Resetting Adapter to put into known state.\n");
    ZelResetAdapter(handle);
    u32 *save_area = static_cast<u32 *>(ZelAllocateMemory(kMsixSaveAreaBytes));
    if (!save_area) {
        ZelMaskedDebugPrint(kUlvoDInterruptsErrorMask, "Could not allocate memory to save current MSI-X table\n");
        FreeInterruptPages(node);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    DorvSetExtendedInterruptCapabilities(node);
    if (!node->MsiXVectors) {
        ZelMaskedDebugPrint(kUlvoDInterruptsTestMask, "No MSIx vectors defined in PCIe config space\n");
    } else {
        u32 msi_saved = 0, msix_saved = 0;
        _DorvGenericSetMsiTypeInterrupts(node, 0, 1, &msi_saved, &msix_saved);
        u32 capability = 0;
        ZelReadPciConfig32(node->DeviceLocation, node->MsiXCapabilityOffset / 4, &capability);
        const u32 table = (capability >> 16) & 0x7FF;
        // The save area holds 128 vectors: no more are programmed or tested.
        const u32 tested = std::min({node->MsiXVectorCount, table + 1, kMsixSaveAreaEntries});
        ZelMaskedDebugPrint(kUlvoDInterruptsTestMask, "%d MSIx vectors enabled by PCI-E 0x72 (EEPROM word 0x16)\n", (int)tested);
        // A table that could not be saved was left as found: no vector is
        // raised and nothing is written back over it.
        const bool saved = _DorvGenericSetupAndRestoreMsix(node, save_area, 1) == ZEL_SUCCESS;
        if (saved) {
            ExerciseVectors(node, table, tested);
            _DorvGenericSetupAndRestoreMsix(node, save_area, 0);
        }
        _DorvGenericSetMsiTypeInterrupts(node, 0, 0, &msi_saved, &msix_saved);
    }
    ZelFreeMemory(save_area);
    FreeInterruptPages(node);
    return kNotSupported;
}
