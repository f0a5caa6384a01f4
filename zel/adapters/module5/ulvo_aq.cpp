// The admin-queue and control-queue operations of a 40-gigabit adapter: start
// and stop, send, receive and clear, the tools queue borrowed while a base
// driver owns the main queue (taken and given back by reference count, with
// a test for a foreign owner), and the wait for a firmware event.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "ulvo_adapter.h"
#include "ulvo_adminq.h"
#include "ulvo_adminq_cmd.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_status.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kPfSendLength = 0x80200;
constexpr u32 kToolsSendBaseLow = 0x80040;
constexpr u32 kToolsSendBaseHigh = 0x80140;
constexpr u32 kToolsSendLength = 0x80240;
constexpr u32 kToolsReceiveLength = 0x802C0;
constexpr u32 kToolsPfSelector = 0x9C4F8;
constexpr u32 kLengthEnable = 0x80000000u;
constexpr u32 kLengthInUse = 0xF0000000u;
constexpr u32 kDescriptorSize = 32;
constexpr u32 kEventBufferSize = 4096;
constexpr u32 kAq = ZEL_DEBUG_SHARED_CODE;

struct QueueContext {
    ADAPTER_STRUCTURE *adapter;
    ULVO_ADAPTER_INTERFACE *interface;
    hw_40g *hw;
};

bool Context(ADAPTER_HANDLE handle, QueueContext *context)
{
    context->adapter = _ZelHandleToStructurePtr(handle);
    context->interface = _ZelUlvoInterfaceFromHandle(handle);
    context->hw = context->interface ? &context->interface->hw : nullptr;
    return context->adapter && context->interface;
}

bool DriverlessWithConnection(const ADAPTER_STRUCTURE *adapter)
{
    return _ZelUlvoIsDriverless() && adapter->BaseDriverDescriptor >= 0;
}

// The tools send queue's ring base as its registers hold it, against this
// queue's own ring; a read that failed is the answer (a base never read is
// nobody's).
STATUS_CODE ToolsBaseIsOurs(hw_40g *hw, bool *ours)
{
    u32 high = 0, low = 0;
    s32 status = ulvo_rd32_status(hw, kToolsSendBaseHigh, &high);
    if (status == ULVO_SUCCESS)
        status = ulvo_rd32_status(hw, kToolsSendBaseLow, &low);
    *ours = status == ULVO_SUCCESS && ((u64)high << 32 | low) == hw->asq.desc_buf.pa;
    return (STATUS_CODE)status;
}

// Every register is cleared; the first write that failed is the answer.
STATUS_CODE ClearToolsRegisters(hw_40g *hw)
{
    s32 first = ULVO_SUCCESS;
    for (u32 reg : {hw->arq.len, hw->arq.tail, hw->arq.head, hw->asq.len, hw->asq.tail, hw->asq.head}) {
        const s32 written = ulvo_wr32_status(hw, reg, 0);
        if (first == ULVO_SUCCESS)
            first = written;
    }
    return (STATUS_CODE)first;
}

STATUS_CODE SendStatus(s32 status, const ulvo_aq_desc *desc)
{
    switch (status) {
    case ULVO_SUCCESS:
        return ZEL_SUCCESS;
    case ULVO_ERR_ADMIN_QUEUE_TIMEOUT:
        ZelMaskedDebugPrint(kAq, "ERROR: Send Admin Queue timeout\n");
        return 0xC86A0A04u;
    case ULVO_ERR_ADMIN_QUEUE_ERROR:
        ZelMaskedDebugPrint(kAq, "ERROR: Admin Queue command failed (AQ retval: 0x%X)\n", desc->retval);
        return 0xC86A0A02u;
    case ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR:
        ZelMaskedDebugPrint(kAq, "ERROR: Admin Queue critical error (AQ retval: 0x%X)\n", desc->retval);
        return 0xC86A0A06u;
    default:
        ZelMaskedDebugPrint(kAq, "ERROR: Send Admin Queue command failed (HW error 0x%X)\n", (u32)status);
        return 0xC86A0A03u;
    }
}

constexpr STATUS_CODE kNoEvent = ULVO_STATUS_NO_EVENT;

} // namespace

STATUS_CODE _ZelUlvoInitializeAdminQ(ADAPTER_HANDLE handle, u32 entries)
{
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (c.interface->aq_running) {
        ZelMaskedDebugPrint(kAq, "ERROR: Failed to initialize AQ - AQ is already running\n");
        return ULVO_STATUS_AQ_RUNNING;
    }
    if (c.adapter->InitFlags < 0x10000000u || _ZelUlvoIsDriverless()) {
        ZelMaskedDebugPrint(kAq, "ERROR: Failed to initialize AQ - adapter is in ZERO init or Driver Less mode\n");
        return ULVO_STATUS_AQ_FAILED;
    }
    if (c.hw->tools_queue) {
        // A length that cannot be read does not show the queue free, and a
        // selector that cannot be read is not written over its other bits:
        // the read's failure is the answer.
        u32 length = 0, selector = 0;
        s32 read = ulvo_rd32_status(c.hw, kToolsSendLength, &length);
        if (read == ULVO_SUCCESS && (length & kLengthInUse)) {
            ZelMaskedDebugPrint(kAq, "ERROR: Failed to initialize Tools AQ - AQ is in use\n");
            return ULVO_STATUS_TOOLS_AQ_IN_USE;
        }
        if (read != ULVO_SUCCESS || (read = ulvo_rd32_status(c.hw, kToolsPfSelector, &selector)) != ULVO_SUCCESS)
            return (STATUS_CODE)read;
        ulvo_wr32(c.hw, kToolsPfSelector, (selector & ~0xFu) | (c.hw->pf_id & 0xF));
    }
    c.hw->num_asq_entries = (u16)entries;
    c.hw->num_arq_entries = (u16)entries;
    const s32 started = ulvo_init_adminq(c.hw);
    if (started != ULVO_SUCCESS) {
        ulvo_wr32(c.hw, kToolsSendLength, 0);
        ulvo_wr32(c.hw, kToolsReceiveLength, 0);
        ZelMaskedDebugPrint(kAq, "ERROR: Failed to initialize Admin Queue (HW status: 0x%x)\n", (u32)started);
        return started == ULVO_ERR_FIRMWARE_API_VERSION ? ULVO_STATUS_AQ_API_VERSION : ULVO_STATUS_AQ_FAILED;
    }
    ZelMaskedDebugPrint(kAq, "Admin Queue initialized successfully\n");
    c.interface->aq_running = 1;
    c.interface->aq_initialized = 1;
    if (c.hw->tools_queue) {
        // Allocated but disarmed until the first take.
        c.hw->tools_aq_initialized = true;
        c.hw->tools_aq_refcount = 0;
        ClearToolsRegisters(c.hw);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoShutdownAdminQ(ADAPTER_HANDLE handle)
{
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (c.hw->tools_aq_refcount > 0) {
        c.hw->tools_aq_refcount = 1;
        _ZelUlvoReleaseToolsAq(handle);
    }
    if (!c.interface->aq_running)
        return ZEL_SUCCESS;
    if (ulvo_shutdown_adminq(c.hw) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kAq, "Failed to stop Admin Queue\n");
        return 0xC86A0A02u;
    }
    c.interface->aq_running = 0;
    c.hw->tools_aq_initialized = false;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoAquireToolsAq(ADAPTER_HANDLE handle, u8 set_pf_context)
{
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (DriverlessWithConnection(c.adapter) || !c.hw->tools_queue)
        return ZEL_SUCCESS;
    if (!c.interface->aq_running) {
        const STATUS_CODE started = _ZelUlvoInitializeAdminQ(handle, c.hw->num_asq_entries);
        if (started == ULVO_STATUS_TOOLS_AQ_IN_USE)
            return ULVO_STATUS_TOOLS_AQ_TAKEN;
        if (started != ZEL_SUCCESS)
            return started;
    }
    // A length register that cannot be read tells neither whether another
    // owner holds the queue nor whether it is armed: the take fails with it.
    u32 length = 0;
    STATUS_CODE read = (STATUS_CODE)ulvo_rd32_status(c.hw, kToolsSendLength, &length);
    if (read != ZEL_SUCCESS)
        return read;
    if (length & kLengthInUse) {
        bool ours = false;
        if ((read = ToolsBaseIsOurs(c.hw, &ours)) != ZEL_SUCCESS)
            return read;
        if (!ours)
            return ULVO_STATUS_TOOLS_AQ_TAKEN;
        if ((read = (STATUS_CODE)ulvo_rd32_status(c.hw, kToolsSendLength, &length)) != ZEL_SUCCESS)
            return read;
        if (length & kLengthEnable) {
            c.hw->tools_aq_refcount++;
            return ZEL_SUCCESS;
        }
    }
    // A re-arm that failed leaves no ring of ours to take: the queue is
    // disarmed again (a half-programmed ring would read as another owner's
    // to every later take and release) and the take fails as a queue that
    // does not start does.
    if (ulvo_resume_aq(c.hw) != ULVO_SUCCESS) {
        ulvo_idle_aq(c.hw);
        return ULVO_STATUS_AQ_FAILED;
    }
    if (set_pf_context && ulvo_aq_set_pf_context(c.hw, c.hw->pf_id, nullptr) != ULVO_SUCCESS)
        ZelMaskedDebugPrint(kAq, "ERROR: Failed to set PF context for TOOLS AQ\n");
    c.hw->tools_aq_refcount++;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReleaseToolsAq(ADAPTER_HANDLE handle)
{
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (DriverlessWithConnection(c.adapter))
        return ZEL_SUCCESS;
    if (!c.interface->aq_running || !c.hw->tools_queue)
        return ULVO_STATUS_TOOLS_AQ_TAKEN;
    bool ours = false;
    STATUS_CODE read = ToolsBaseIsOurs(c.hw, &ours);
    if (read != ZEL_SUCCESS)
        return read;
    u32 length = 0;
    if (ours && (read = (STATUS_CODE)ulvo_rd32_status(c.hw, c.hw->asq.len, &length)) != ZEL_SUCCESS)
        return read;
    if (!ours || !(length & kLengthInUse))
        return ULVO_STATUS_TOOLS_AQ_TAKEN;
    if (c.hw->tools_aq_refcount > 1) {
        c.hw->tools_aq_refcount--;
        return ZEL_SUCCESS;
    }
    c.hw->tools_aq_refcount = 0;
    return ClearToolsRegisters(c.hw);
}

STATUS_CODE _ZelUlvoGiveBackToolsAq(ADAPTER_HANDLE handle)
{
    const STATUS_CODE released = _ZelUlvoReleaseToolsAq(handle);
    return released == ULVO_STATUS_TOOLS_AQ_TAKEN ? ZEL_SUCCESS : released;
}

STATUS_CODE _ZelUlvoSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                  u32 buffer_size, s32 asynchronous)
{
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const bool tools = c.hw->tools_queue;
    STATUS_CODE result = ULVO_STATUS_SEND_NOT_RUNNING;
    if (tools) {
        result = _ZelUlvoAquireToolsAq(handle, 1);
        if (result != ZEL_SUCCESS)
            return result;
    }
    // The length register says whether the queue is armed; one that cannot
    // be read sends nothing and is the answer.
    u32 length = 0;
    const STATUS_CODE read = (STATUS_CODE)ulvo_rd32_status(c.hw, tools ? kToolsSendLength : kPfSendLength, &length);
    if (read != ZEL_SUCCESS) {
        result = read;
    } else if (descriptor_size != kDescriptorSize || !descriptor || (buffer && !buffer_size) ||
               (!buffer && buffer_size)) {
        result = ZEL_INVALID_PARAMETER;
    } else if (c.interface->aq_running && (length & kLengthEnable)) {
        auto *desc = static_cast<ulvo_aq_desc *>(descriptor);
        ulvo_asq_cmd_details details = {};
        if (asynchronous == 1) {
            details.cookie = (u64)desc->cookie_high << 32 | desc->cookie_low;
            details.async = 1;
            details.postpone = 1;
        }
        result = SendStatus(ulvo_asq_send_command(c.hw, desc, buffer, (u16)buffer_size, &details), desc);
    }
    if (tools) {
        const STATUS_CODE given = _ZelUlvoGiveBackToolsAq(handle);
        if (result == ZEL_SUCCESS)
            result = given;
    }
    return result;
}

STATUS_CODE _ZelUlvoClearSendAdminQ(ADAPTER_HANDLE handle)
{
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 0);
    if (taken != ZEL_SUCCESS)
        return taken;
    if (c.interface->aq_running)
        ulvo_clean_asq(c.hw);
    _ZelUlvoReleaseToolsAq(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                     u32 buffer_size, s32 *pending)
{
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (descriptor_size != kDescriptorSize || !descriptor)
        return ZEL_INVALID_PARAMETER;
    ulvo_arq_event_info event = {};
    event.buf_len = kEventBufferSize;
    event.msg_buf = static_cast<u8 *>(ZelAllocateMemory(kEventBufferSize));
    if (!event.msg_buf)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    STATUS_CODE result = _ZelUlvoAquireToolsAq(handle, 1);
    if (result == ZEL_SUCCESS) {
        u16 left = 0;
        const s32 taken = ulvo_clean_arq_element(c.hw, &event, &left);
        result = taken == ULVO_SUCCESS                   ? ZEL_SUCCESS
                 : taken == ULVO_ERR_ADMIN_QUEUE_NO_WORK ? kNoEvent
                                                         : 0xC86A0A02u;
        memcpy(descriptor, &event.desc, kDescriptorSize);
        if (buffer && buffer_size)
            memcpy(buffer, event.msg_buf, event.msg_len < buffer_size ? event.msg_len : buffer_size);
        if (pending)
            *pending = left;
        _ZelUlvoReleaseToolsAq(handle);
    }
    ZelFreeMemory(event.msg_buf);
    return result;
}

u8 _ZelUlvoIsControlQSupported(ADAPTER_HANDLE)
{
    return 1; // the admin queue, queue type 1
}

STATUS_CODE _ZelUlvoInitializeControlQ(ADAPTER_HANDLE handle, u32 queue_type, u32 entries)
{
    return queue_type == 1 ? _ZelUlvoInitializeAdminQ(handle, entries) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoShutdownControlQ(ADAPTER_HANDLE handle, u32 queue_type)
{
    return queue_type == 1 ? _ZelUlvoShutdownAdminQ(handle) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoSendControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor, u32 descriptor_size,
                                    u8 *buffer, u32 buffer_size, s32 asynchronous)
{
    return queue_type == 1
               ? _ZelUlvoSendAdminQCmd(handle, descriptor, descriptor_size, buffer, buffer_size, asynchronous)
               : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoClearSendControlQ(ADAPTER_HANDLE handle, u32 queue_type)
{
    return queue_type == 1 ? _ZelUlvoClearSendAdminQ(handle) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoReceiveControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor, u32 descriptor_size,
                                       u8 *buffer, u32 buffer_size, s32 *pending)
{
    return queue_type == 1
               ? _ZelUlvoReceiveAdminQCmd(handle, descriptor, descriptor_size, buffer, buffer_size, pending)
               : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoWaitForAqEvent(ADAPTER_HANDLE handle, u16 opcode, u32 timeout_ms, void *descriptor, u32 size)
{
    ZelMaskedDebugPrint(kAq, "Entering function %s\n", __func__);
    QueueContext c;
    if (!Context(handle, &c))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u64 ticks = ZelGetTimeStampsPerMillisecond() ? ZelGetTimeStampsPerMillisecond() : 1;
    const u64 start = ZelGetTimeStamp() / ticks;
    const u64 limit = timeout_ms ? timeout_ms : 10;
    STATUS_CODE result = kNoEvent;
    ulvo_arq_event_info event = {};
    event.buf_len = kEventBufferSize;
    event.msg_buf = static_cast<u8 *>(ZelAllocateMemory(kEventBufferSize));
    if (!event.msg_buf)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    for (bool done = false; !done;) {
        u16 left = 0;
        const s32 taken = ulvo_clean_arq_element(c.hw, &event, &left);
        if (taken == ULVO_ERR_ADMIN_QUEUE_NO_WORK) {
            result = kNoEvent;
            if (timeout_ms)
                ZelDelayMilliseconds(100);
        } else if (taken != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kAq, "%s - SC error %d on AQ (0x%X) \n", __func__, taken, c.hw->arq_last_status);
            if (event.desc.opcode == opcode) {
                result = 0xC86A0A02u;
                break;
            }
        } else if (event.desc.opcode == opcode) {
            if (descriptor)
                memcpy(descriptor, &event.desc, size < kDescriptorSize ? size : kDescriptorSize);
            result = event.desc.retval == 0 ? ZEL_SUCCESS : 0xC86A0A02u;
            break;
        } else if (ZelGetTimeStamp() / ticks - start >= limit) {
            result = 0xC86A0A04u;
            break;
        } else if (left) {
            continue;
        }
        if (!timeout_ms)
            break;
        ZelDelayMilliseconds(2);
        done = ZelGetTimeStamp() / ticks - start >= timeout_ms;
    }
    ZelFreeMemory(event.msg_buf);
    ZelMaskedDebugPrint(kAq, "Function %s returned status 0x%X\n", __func__, result);
    return result;
}
