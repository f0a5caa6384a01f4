// The 40-gigabit family's admin-queue loopback test: the firmware version
// read on a fresh queue, then two phases of echo commands whose cookie the
// firmware posts back on the receive queue, and an adapter reset.
#include "dorv_internal.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "../../zel/adapters/module5/ulvo_adminq.h"
#include "../../zel/adapters/module5/ulvo_common.h"
#include "../../zel/adapters/module5/ulvo_glue.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoDAdminQueueTestMask = 0x100000;
constexpr u32 kUlvoDAdminQueueErrorMask = 0x900000;
constexpr STATUS_CODE kAdminFailed = 0xC86A0A02u;
constexpr u16 kEchoOpcode = 0x0803;
constexpr u16 kEchoFlags = 0x2000;
constexpr u32 kQueueLength = 2;
constexpr u32 kPollMs = 100, kPollLimitMs = 80000;

// Waits for the echo of one command on the receive queue.
STATUS_CODE AwaitEcho(hw_40g *hw, u32 cookie)
{
    for (u32 waited = 0;; waited += kPollMs) {
        ulvo_arq_event_info event = {};
        u16 pending = 0;
        if (ulvo_clean_arq_element(hw, &event, &pending) == ULVO_SUCCESS && event.desc.opcode == kEchoOpcode)
            return event.desc.retval == 0 && event.desc.cookie_low == cookie ? ZEL_SUCCESS : kAdminFailed;
        if (waited >= kPollLimitMs)
            return kAdminFailed;
        ZelDelayMilliseconds(kPollMs);
    }
}

// Starts the queue the test's commands go out on. A tools queue (a base
// driver owns the main one) comes up disarmed: it is taken here, else the
// commands would wait out their time-out and no echo would come back; the
// shutdown gives it back.
void StartQueue(ADAPTER_HANDLE handle)
{
    ZelInitializeAdminQ(handle, kQueueLength);
    _ZelUlvoAquireToolsAq(handle, 1);
}

// One phase: `commands` echo commands with the phase number as cookie. A
// command that cannot be sent fails the phase, even after earlier echoes
// came back: the phase has not seen all its commands through the queue.
STATUS_CODE Phase(ADAPTER_HANDLE handle, hw_40g *hw, u32 phase, u32 commands)
{
    StartQueue(handle);
    STATUS_CODE result = kAdminFailed;
    for (u32 i = 0; i < commands; i++) {
        ulvo_aq_desc desc;
        ulvo_fill_default_direct_cmd_desc(&desc, kEchoOpcode);
        desc.flags |= kEchoFlags;
        desc.cookie_high = 0;
        desc.cookie_low = phase;
        if (ulvo_asq_send_command(hw, &desc, nullptr, 0, nullptr) != ULVO_SUCCESS) {
            result = kAdminFailed;
            break;
        }
        result = AwaitEcho(hw, phase);
        if (result != ZEL_SUCCESS)
            break;
    }
    ZelShutdownAdminQ(handle);
    return result;
}

} // namespace

STATUS_CODE _DorvUlvoTestAdminQueue(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDAdminQueueTestMask, "Starting Admin Queue test");
    ZelShutdownAdminQ(handle);
    StartQueue(handle);
    u16 major = 0, minor = 0, api_major = 0, api_minor = 0;
    u32 build = 0;
    const s32 version = ulvo_aq_get_firmware_version(hw, &major, &minor, &build, &api_major, &api_minor, nullptr);
    ZelShutdownAdminQ(handle);
    STATUS_CODE result = ZEL_SUCCESS;
    if (version != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDAdminQueueErrorMask, "ERROR: Reading FW version failed");
        result = kAdminFailed;
    }
    for (u32 phase = 1; phase <= 2 && result == ZEL_SUCCESS; phase++) {
        result = Phase(handle, hw, phase, phase == 1 ? 2 : 4);
        if (result != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kUlvoDAdminQueueErrorMask, "ERROR: AQ Loopback phase %d test failed", (int)phase);
    }
    ZelResetAdapter(handle);
    return result;
}
