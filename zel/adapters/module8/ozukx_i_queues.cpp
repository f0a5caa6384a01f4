// Module 8's admin-queue slots over the simulator's one admin queue: no
// tools queue, a send that needs the queue flag and the enable bit of the
// simulator's send-length register, a failed initialisation that clears
// both length registers, and status translation.
#include <string.h>

#include "mapped_register.h"
#include "ozukx_i.h"
#include "zel_debug.h"

namespace {

using namespace zel::ozukx;

constexpr u32 kSimEntry = 0x10000;
constexpr u32 kSimQueues = 0x200;
constexpr u32 kSimEventBuffer = 4096;
constexpr u32 kSimDescriptorSize = 32;
constexpr STATUS_CODE kSimAqInitFailed = 0xC86A0A00u;
constexpr STATUS_CODE kSimAqRunning = 0xC86A0A01u;
constexpr STATUS_CODE kOzukxIQueuesSimAqFailed = 0xC86A0A02u;
constexpr STATUS_CODE kSimAqSendFailed = 0xC86A0A03u;
constexpr STATUS_CODE kSimAqTimeout = 0xC86A0A04u;
constexpr STATUS_CODE kSimNoReceive = 0xC86A2023u;

STATUS_CODE Leave(const char *function, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kSimEntry, "Exiting %s with status 0x%08X\n", function, status);
    return status;
}

STATUS_CODE SimSendResult(s32 status, const ozuk_aq_desc *desc)
{
    switch (status) {
    case OZUK_SUCCESS:
        return ZEL_SUCCESS;
    case OZUK_ERR_AQ_TIMEOUT:
        ZelMaskedDebugPrint(kSimQueues, "ERROR: Send Admin Queue timeout\n");
        return kSimAqTimeout;
    case OZUK_ERR_AQ_ERROR:
        ZelMaskedDebugPrint(kSimQueues, "ERROR: Admin Queue command failed (AQ retval: 0x%X)\n", desc->retval);
        return kOzukxIQueuesSimAqFailed;
    default:
        ZelMaskedDebugPrint(kSimQueues, "ERROR: Send Admin Queue command failed (HW error 0x%X)\n", (u32)status);
        return kSimAqSendFailed;
    }
}

} // namespace

STATUS_CODE _ZelOzukxInitializeAdminQ(ADAPTER_HANDLE handle, u32 entries)
{
    ZelMaskedDebugPrint(kSimEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUKX_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return Leave(__func__, ZEL_INVALID_ADAPTER_HANDLE);
    if (block->AdminQueueEnabled) {
        ZelMaskedDebugPrint(kSimQueues, "ERROR: Failed to initialize AQ - AQ is already running\n");
        return Leave(__func__, kSimAqRunning);
    }
    if (!(adapter->InitFlags & OZUK_FLAG_QUEUES)) {
        ZelMaskedDebugPrint(kSimQueues, "ERROR: Failed to initialize AQ - adapter is in ZERO init or Driver Less mode\n");
        return Leave(__func__, kSimAqInitFailed);
    }
    // An entry count the ring's length field cannot hold is refused.
    if (entries == 0 || entries > OZUK_MAX_QUEUE_ENTRIES) {
        ZelMaskedDebugPrint(kSimQueues, "ERROR: %u entries do not fit the admin-queue ring\n", entries);
        return Leave(__func__, ZEL_INVALID_PARAMETER);
    }
    hw_100g_sim *hw = &block->Hw;
    hw->aq.rq_slots = hw->aq.sq_slots = (u16)entries;
    const s32 status = ozukx_init_ctrlq(hw, 1);
    if (status != OZUK_SUCCESS) {
        ozukx_wr32(hw, OZUKX_SQ_LEN, 0);
        ozukx_wr32(hw, OZUKX_RQ_LEN, 0);
        ZelMaskedDebugPrint(kSimQueues, "ERROR: Failed to initialize Admin Queue (HW status: 0x%x)\n", (u32)status);
        return Leave(__func__, kSimAqInitFailed);
    }
    ZelMaskedDebugPrint(kSimQueues, "Admin Queue initialized successfully\n");
    block->AdminQueueEnabled = 1;
    return Leave(__func__, ZEL_SUCCESS);
}

STATUS_CODE _ZelOzukxShutdownAdminQ(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kSimEntry, "Entering %s\n", __func__);
    OZUKX_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return Leave(__func__, ZEL_INVALID_ADAPTER_HANDLE);
    if (block->AdminQueueEnabled) {
        ozukx_shutdown_ctrlq(&block->Hw, 1);
        block->AdminQueueEnabled = 0;
    }
    return Leave(__func__, ZEL_SUCCESS);
}

STATUS_CODE _ZelOzukxSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                   u32 buffer_size, s32)
{
    ZelMaskedDebugPrint(kSimEntry, "Entering %s\n", __func__);
    OZUKX_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return Leave(__func__, ZEL_INVALID_ADAPTER_HANDLE);
    hw_100g_sim *hw = &block->Hw;
    if (!block->AdminQueueEnabled)
        return Leave(__func__, ZEL_FEATURE_NOT_ENABLED);
    // The length register says whether the queue is armed; one that cannot
    // be read sends nothing and is the answer.
    u32 length = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, OZUKX_SQ_LEN, &length);
    if (read != ZEL_SUCCESS)
        return Leave(__func__, read);
    if (!(length & OZUKX_QUEUE_ENABLE))
        return Leave(__func__, ZEL_FEATURE_NOT_ENABLED);
    if (descriptor_size != kSimDescriptorSize || !descriptor)
        return Leave(__func__, ZEL_INVALID_PARAMETER);
    ozuk_aq_desc *desc = static_cast<ozuk_aq_desc *>(descriptor);
    // A head read that failed while the ring was cleaned or polled cannot
    // stand for a command sent and done.
    const zel::core::RegisterAccessWatch watch;
    const s32 status = ozukx_aq_send_command(hw, desc, buffer, buffer_size, nullptr);
    return Leave(__func__, watch.Checked(SimSendResult(status, desc)));
}

STATUS_CODE _ZelOzukxReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                      u32 buffer_size, s32 *pending)
{
    ZelMaskedDebugPrint(kSimEntry, "Entering %s\n", __func__);
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return Leave(__func__, ZEL_INVALID_ADAPTER_HANDLE);
    if (descriptor_size != kSimDescriptorSize || !descriptor)
        return Leave(__func__, ZEL_INVALID_PARAMETER);
    u8 *events = static_cast<u8 *>(ozukx_calloc(kSimEventBuffer, 1));
    if (!events)
        return Leave(__func__, ZEL_RESOURCE_ALLOCATION_FAILED);
    ozuk_received_event event = {};
    event.buf_len = kSimEventBuffer;
    event.copy_buf = events;
    u16 waiting = 0;
    const s32 status = ozukx_clean_rq_element(hw, &hw->aq, &event, &waiting);
    memcpy(descriptor, &event.desc, kSimDescriptorSize);
    if (buffer && buffer_size)
        memcpy(buffer, events, buffer_size < kSimEventBuffer ? buffer_size : kSimEventBuffer);
    if (pending)
        *pending = waiting;
    ozukx_free(events);
    if (status == OZUK_SUCCESS)
        return Leave(__func__, ZEL_SUCCESS);
    return Leave(__func__, status == OZUK_ERR_AQ_NO_WORK ? kSimNoReceive : kOzukxIQueuesSimAqFailed);
}

STATUS_CODE _ZelOzukxAquireToolsAq(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukxReleaseToolsAq(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}
