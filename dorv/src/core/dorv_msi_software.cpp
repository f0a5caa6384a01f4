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
    u32 Dword(u32 i) const { return node->MsiCapabilityOffset / 4 + 1 + i; }
    void Program()
    {
        for (u32 i = 0; i < 3; i++)
            ZelReadPciConfig32(node->DeviceLocation, Dword(i), &saved[i]);
        const u64 address = node->MsiDmaPagePhysical;
        ZelWritePciConfig32(node->DeviceLocation, Dword(0), (u32)address);
        ZelWritePciConfig32(node->DeviceLocation, Dword(1), (u32)(address >> 32));
        ZelWritePciConfig32(node->DeviceLocation, Dword(2), kMessageData);
    }
    void Restore()
    {
        for (u32 i = 0; i < 3; i++)
            ZelWritePciConfig32(node->DeviceLocation, Dword(i), saved[i]);
    }
};

} // namespace

bool _DorvReadMsiProbeRegister(ADAPTER_HANDLE handle, u32 offset, u32 *value, char *failure)
{
    *value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, offset, value);
    if (status == ZEL_SUCCESS)
        return true;
    *value = 0;
    snprintf(failure, DORV_MSI_FAILURE_BYTES, "MSI Interrupt Test: Failed. Cannot read register 0x%X: %s\n", offset,
             ZelGetStatusCodeDescription(status));
    return false;
}

STATUS_CODE _DorvRunSoftwareMsiTest(_ADAPTER_NODE *node, u32 cause_register, DORV_MSI_PROBE probe)
{
    if (!node || !probe)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 discarded = 0;
    ZelReadMacRegister32(handle, cause_register, &discarded);
    ZelMaskedDebugPrint(kMsiSoftwareTestMask, "Resetting Adapter to put into known state.\n");
    ZelResetAdapter(handle);
    DorvSetExtendedInterruptCapabilities(node);
    STATUS_CODE status = DORV_INTERRUPT_TEST_FAILED;
    if (!node->MsiDmaPage) {
        ZelMaskedDebugPrint(kMsiSoftwareTestMask, "MSI test is unsupported.\n");
    } else {
        u32 msi_saved = 0, msix_saved = 0;
        _DorvGenericSetMsiTypeInterrupts(node, 1, 1, &msi_saved, &msix_saved);
        MsiMessage message{node};
        message.Program();
        char failure[DORV_MSI_FAILURE_BYTES] = "";
        if (probe(handle, failure))
            status = ZEL_SUCCESS;
        else
            ZelMaskedDebugPrint(kMsiSoftwareErrorMask, "%s", failure);
        _DorvGenericSetMsiTypeInterrupts(node, 1, 0, &msi_saved, &msix_saved);
        message.Restore();
    }
    _DorvFreeInterruptResources(node);
    ZelStopAdapter(handle);
    return status;
}
