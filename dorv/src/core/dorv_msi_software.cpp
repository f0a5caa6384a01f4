// The MSI test over a function's software interrupt.
#include "dorv_msi_software.h"

#include <cstdio>

#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "zel_debug.h"
#include "zel_pci.h"

namespace {

constexpr u32 kMsiSoftwareTestMask = 0x100000;
constexpr u32 kMsiSoftwareErrorMask = 0x900000;
constexpr u32 kMessageData = 0xBEEF;

// The three configuration dwords after the MSI capability's header.
struct MsiMessage {
    _ADAPTER_NODE *node;
    u32 saved[3] = {};
    bool written = false; // the dwords hold the test's message (or part of it)
    u32 Dword(u32 i) const { return node->MsiCapabilityOffset / 4 + 1 + i; }
    // The dwords saved, then the message written; false with the failure's
    // text when one cannot be read (nothing is written over a dword whose
    // value could not be saved) or written.
    bool Program(char *failure)
    {
        for (u32 i = 0; i < 3; i++) {
            const STATUS_CODE read = ZelReadPciConfig32(node->DeviceLocation, Dword(i), &saved[i]);
            if (read != ZEL_SUCCESS)
                return Failed(failure, "read", i, read);
        }
        const u64 address = node->MsiDmaPagePhysical;
        const u32 message[3] = {(u32)address, (u32)(address >> 32), kMessageData};
        for (u32 i = 0; i < 3; i++) {
            written = true;
            const STATUS_CODE wrote = ZelWritePciConfig32(node->DeviceLocation, Dword(i), message[i]);
            if (wrote != ZEL_SUCCESS)
                return Failed(failure, "write", i, wrote);
        }
        return true;
    }
    // The saved dwords back; false with the failure's text when one of them
    // cannot be written.
    bool Restore(char *failure)
    {
        if (!written)
            return true;
        bool restored = true;
        for (u32 i = 0; i < 3; i++) {
            const STATUS_CODE wrote = ZelWritePciConfig32(node->DeviceLocation, Dword(i), saved[i]);
            if (wrote != ZEL_SUCCESS && restored)
                restored = Failed(failure, "restore", i, wrote);
        }
        return restored;
    }
    bool Failed(char *failure, const char *what, u32 i, STATUS_CODE status) const
    {
        snprintf(failure, DORV_MSI_FAILURE_BYTES, "MSI Interrupt Test: Failed. Cannot %s MSI message dword %u: %s\n",
                 what, (unsigned)(i + 1), ZelGetStatusCodeDescription(status));
        return false;
    }
};

// A probe's register access that failed: false, with its line.
bool MsiRegisterFailed(char *failure, const char *what, u32 offset, STATUS_CODE status)
{
    snprintf(failure, DORV_MSI_FAILURE_BYTES, "MSI Interrupt Test: Failed. Cannot %s register 0x%X: %s\n", what, offset,
             ZelGetStatusCodeDescription(status));
    return false;
}

// A failure's line, printed as it comes (the test's answer is already the
// failure's code).
void PrintMsiFailure(const char *failure)
{
    ZelMaskedDebugPrint(kMsiSoftwareErrorMask, "%s", failure);
}

// The function switched to MSI with the test's message, probed, and put
// back. A function not switched or whose message was not written says
// nothing of its interrupt, and one left in the test's MSI set-up is no pass
// either: each of these fails the test.
STATUS_CODE MsiMessageProbed(_ADAPTER_NODE *node, DORV_MSI_PROBE probe)
{
    u32 msi_saved = 0, msix_saved = 0;
    if (_DorvGenericSetMsiTypeInterrupts(node, 1, 1, &msi_saved, &msix_saved) != ZEL_SUCCESS) {
        PrintMsiFailure("MSI Interrupt Test: Failed. Cannot switch the function to MSI.\n");
        return DORV_INTERRUPT_TEST_FAILED; // what the switch changed is back already
    }
    STATUS_CODE status = DORV_INTERRUPT_TEST_FAILED;
    MsiMessage message{node};
    char failure[DORV_MSI_FAILURE_BYTES] = "";
    if (message.Program(failure) && probe(node->AdapterHandle, failure))
        status = ZEL_SUCCESS;
    else
        PrintMsiFailure(failure);
    if (_DorvGenericSetMsiTypeInterrupts(node, 1, 0, &msi_saved, &msix_saved) != ZEL_SUCCESS) {
        PrintMsiFailure("MSI Interrupt Test: Failed. Cannot switch the function back from MSI.\n");
        status = DORV_INTERRUPT_TEST_FAILED;
    }
    if (!message.Restore(failure)) {
        PrintMsiFailure(failure);
        status = DORV_INTERRUPT_TEST_FAILED;
    }
    return status;
}

} // namespace

bool _DorvReadMsiProbeRegister(ADAPTER_HANDLE handle, u32 offset, u32 *value, char *failure)
{
    *value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, offset, value);
    if (status == ZEL_SUCCESS)
        return true;
    *value = 0;
    return MsiRegisterFailed(failure, "read", offset, status);
}

bool _DorvWriteMsiProbeRegister(ADAPTER_HANDLE handle, u32 offset, u32 value, char *failure)
{
    const STATUS_CODE status = ZelWriteMacRegister32(handle, offset, value);
    return status == ZEL_SUCCESS || MsiRegisterFailed(failure, "write", offset, status);
}

bool _DorvFunctionHasMsi(_ADAPTER_NODE *node)
{
    u32 offset = 0;
    u8 present = 0;
    return node && ZelGetMsiCapabilities(node->AdapterHandle, &offset, &present) == ZEL_SUCCESS && present == 1;
}

STATUS_CODE _DorvRunSoftwareMsiTest(_ADAPTER_NODE *node, u32 cause_register, DORV_MSI_PROBE probe)
{
    if (!node || !probe)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 discarded = 0;
    ZelReadMacRegister32(handle, cause_register, &discarded);
    ZelMaskedDebugPrint(kMsiSoftwareTestMask, "Resetting Adapter to put into known state.\n");
    STATUS_CODE status = DORV_INTERRUPT_TEST_FAILED;
    // An adapter the reset did not put into its known state is not tested.
    const STATUS_CODE reset = ZelResetAdapter(handle);
    if (reset != ZEL_SUCCESS) {
        char failure[DORV_MSI_FAILURE_BYTES];
        snprintf(failure, sizeof(failure), "MSI Interrupt Test: Failed. Cannot reset the adapter: %s\n",
                 ZelGetStatusCodeDescription(reset));
        PrintMsiFailure(failure);
    } else {
        DorvSetExtendedInterruptCapabilities(node);
        if (node->MsiDmaPage)
            status = MsiMessageProbed(node, probe);
        else
            ZelMaskedDebugPrint(kMsiSoftwareTestMask, "MSI test is unsupported.\n");
    }
    _DorvFreeInterruptResources(node);
    ZelStopAdapter(handle);
    return status;
}
