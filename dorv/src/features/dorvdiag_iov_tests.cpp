// The SR-IOV tests: two virtual functions enabled on the physical function,
// traffic on each, the PF-VF mailbox, and one VF sending to the other
// through the adapter's internal switch.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_queue_tests.h"
#include "dorv_traffic.h"
#include "dorv_txrx_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::StatusText;

constexpr u32 kIovTestsLogMask = 0x100000;
constexpr u32 kVfCount = 2;
constexpr u32 kNoVf = 0xC86B8014u;
constexpr u32 kIovTestsNoLink = 0xC86A2008u;
constexpr u32 kNoBuffer = 0xC86A2013u;
constexpr u32 kFrameBytes = 1008;
constexpr u32 kAttempts = 500;
constexpr u32 kConfirmMs = 500;

// A buffer of the access layer's allocator, freed when it goes.
struct IovTestsBuffer {
    u8 *data = static_cast<u8 *>(ZelAllocateMemory(kFrameBytes));
    ~IovTestsBuffer()
    {
        if (data)
            ZelFreeMemory(data);
    }
};

// The traffic tests on each VF of the list, then the mailbox and the switch.
STATUS_CODE RunOnVfs(_ADAPTER_NODE *node, _ADAPTER_NODE_LIST *list, _ADAPTER_NODE *vfs[kVfCount], _DORV_EVENT *stop)
{
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 i = 0; i < kVfCount; i++) {
        _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(list, i);
        if (!entry) {
            ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: VF[%X] not found.\n", i);
            result = kNoVf;
            continue;
        }
        vfs[i] = &entry->Node;
        const STATUS_CODE status = DorvTestIovTransmitAndReceive(vfs[i], stop);
        if (status != ZEL_SUCCESS)
            return status;
    }
    // A missing VF's failure stands even when the other one passed.
    if (result != ZEL_SUCCESS)
        return result;
    result = _DorvTestIovMailbox(node, vfs[0], stop);
    if (result == ZEL_SUCCESS)
        result = _DorvTestIovTwoVfTxRx(vfs[0], vfs[1], stop);
    return result;
}

STATUS_CODE Returning(STATUS_CODE status)
{
    ZelMaskedDebugPrint(kIovTestsLogMask, "_DorvGenericTestIov: returning code 0x%08x - %s\n", status, StatusText(status));
    return status;
}

} // namespace

STATUS_CODE _DorvTestIovMailbox(_ADAPTER_NODE *node, _ADAPTER_NODE *vf, _DORV_EVENT *stop)
{
    if (!node || !vf || !stop)
        return ZEL_INVALID_PARAMETER;
    return DORV_CALL_SLOT(node, TestIovMailbox, vf, stop);
}

STATUS_CODE _DorvGenericTestIov(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kIovTestsLogMask, "Entering _DorvGenericTestIov and enabling virtual functions\n");
    if (ZelGetNoOfVfsSupported(handle) < kVfCount) {
        ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: Error no supported VF's.\n");
        return Returning(kNoVf);
    }
    ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: Enabling %d VFs for testing.\n", (int)kVfCount);
    ZelResetAdapter(handle);
    STATUS_CODE result = _DorvSetPreferredLoopbackMode(node, nullptr);
    if (result != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: Could not setup loopback mode code 0x%08x - %s\n",
                            result, StatusText(result));
        return Returning(result);
    }
    if (!_DorvPollForValidLinkState(node, stop, 0, 0)) {
        ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: Could establish link error code 0x%08x - %s\n", kIovTestsNoLink,
                            StatusText(kIovTestsNoLink));
        return Returning(kIovTestsNoLink);
    }
    result = ZelEnableVirtualDevices(handle, kVfCount, 1);
    if (result != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: Could not enable VFs error code 0x%08x - %s\n", result,
                            StatusText(result));
        return Returning(result);
    }
    _ADAPTER_NODE_LIST *list = DorvFindAndInitVfs(node, kVfCount);
    _ADAPTER_NODE *vfs[kVfCount] = {};
    if (!list) {
        ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: VF adapter list not found.\n");
        result = kNoVf;
    } else {
        result = RunOnVfs(node, list, vfs, stop);
    }
    for (u32 i = 0; i < kVfCount; i++) {
        if (!vfs[i])
            continue;
        ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: Releasing virtual adapter %d\n", (int)i);
        DorvReleaseAdapter(vfs[i]);
    }
    DorvFreeAdapterList(&list);
    ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvGenericTestIov: Disabling virtual functions in config space\n");
    ZelEnableVirtualDevices(handle, kVfCount, 0);
    return Returning(result);
}

STATUS_CODE _DorvTestIovTwoVfTxRx(_ADAPTER_NODE *sending_vf, _ADAPTER_NODE *receiving_vf, _DORV_EVENT *stop)
{
    if (!sending_vf || !receiving_vf)
        return ZEL_INVALID_PARAMETER;
    IovTestsBuffer tx, rx;
    ZelMaskedDebugPrint(kIovTestsLogMask, "\nEntering _DorvTestIovTwoVfTxRx to test switch packet buffer\n");
    if (!tx.data || !rx.data)
        return kNoBuffer;
    ADAPTER_HANDLE sender = sending_vf->AdapterHandle;
    ADAPTER_HANDLE receiver = receiving_vf->AdapterHandle;
    ZelResetAdapter(sender);
    ZelResetAdapter(receiver);
    const u32 length = _DorvBuildSimplePacket(sending_vf, receiving_vf->PermanentNetAddress, 2, 0, kFrameBytes,
                                              nullptr, 0, tx.data);
    ZelSetTransmitUnit(sender, 1);
    ZelSetReceiveUnit(receiver, 1);
    ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvTestIovTwoVfTxRx: Transmitting packet from VF1 to VF2\n");
    STATUS_CODE result = ZelTransmitDataAndConfirm(sender, tx.data, length, kConfirmMs, nullptr);
    std::memset(rx.data, 0, kFrameBytes);
    if (result != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvTestIovTwoVfTxRx:Transmit failed code 0x%08x - %s\n", result,
                            StatusText(result));
    } else {
        for (u32 attempt = 0; attempt < kAttempts; attempt++) {
            if (stop && *stop == 1)
                break;
            ZelDelayMilliseconds(1);
            u32 size = kFrameBytes;
            s32 word = 0;
            result = ZelReceiveData(receiver, rx.data, &size, &word);
            if (result != ZEL_SUCCESS)
                continue;
            ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvTestIovTwoVfTxRx:Packet received\n");
            if (size <= length && std::memcmp(rx.data, tx.data, size) == 0) {
                ZelMaskedDebugPrint(kIovTestsLogMask, " _DorvTestIovTwoVfTxRx:Packet validated correctly.\n");
                break;
            }
            ZelMaskedDebugPrint(kIovTestsLogMask,
                                " _DorvTestIovTwoVfTxRx:Packet failed validation. Will see if another packet exists.\n");
            result = DORV_VALIDATION_FAILED;
        }
    }
    ZelStopAdapter(sender);
    ZelStopAdapter(receiver);
    return result;
}
