// Device set-ups of the 10-gigabit module: the CM tag, the CTS/SIA test
// headers, double VLAN, wake-up filters, the VXLAN port, interrupts and their
// throttle timer, the pause time, the physical function's mail and the VF
// count.
#include <stdlib.h>

#include "dulme_device_ids.h"
#include "dulme_queue.h"
#include "dulme_setups.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pciexp.h"

namespace {

using namespace zel::dulme;

constexpr u32 kZv58 = 0x30001;
constexpr u32 kCmTagControl = 0x4A90, kCmTagEtherType = 0x8B00, kDmaTxControl = 0x4A80, kCtrlExt = 0x18,
              kWakeUpControl = 0x5808, kWakeUpStatus = 0x5810, kVxlanPort = 0x507C, kInterruptSet = 0x880,
              kAutoClear = 0x810, kInterruptClear = 0x888, kCause = 0x800, kExtendedMask = 0x11068,
              kMailboxCause = 0x00710, kPauseTime = 0x3200;
constexpr u32 kMailTries = 1000, kMailPollMs = 5, kVfCountDword = 91;

// The three header types: header word, control word.
struct HeaderRegisters {
    u32 header, control;
};
constexpr HeaderRegisters kHeaders[] = {{0x5B80, 0x5B84}, {0x5B88, 0x5B8C}, {0x5B00, 0x5B04}};

// The header a selector names: CTS layer 2 (0x10000000), CTS layer 3
// (0x20000000) or SIA (0x40000000), the first one present; -1 for none.
int HeaderOf(u32 selector)
{
    for (int i = 0; i < 3; i++) {
        if (selector & (0x10000000u << i))
            return i;
    }
    return -1;
}

int (*g_random)(void) = rand;

u32 Random()
{
    return (u32)g_random();
}

template <typename Body> STATUS_CODE OnAdapter(ADAPTER_HANDLE handle, Body body)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? body(adapter) : ZEL_INVALID_ADAPTER_HANDLE;
}

} // namespace

namespace zel::dulme {

void SetHeaderRandom(int (*generator)(void))
{
    g_random = generator ? generator : rand;
}

} // namespace zel::dulme

STATUS_CODE _ZelDulmeSetupCmTagOffload(ADAPTER_HANDLE handle, u8 on)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        if (CodeOf(adapter) == kZv58)
            return on ? ZEL_FEATURE_NOT_SUPPORTED : ZEL_SUCCESS;
        // The tag control changes over its value as read: one that could not
        // be read is left as it is and its failure is the answer.
        const STATUS_CODE status = ModifyRegChecked(adapter, kCmTagControl, 0x800000FFu, on ? 0xFFu : 0);
        if (status != ZEL_SUCCESS)
            return status;
        if (on)
            ModifyReg(adapter, kCmTagEtherType, 0, 0x88860000u);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeEnableCtsSiaHeader(ADAPTER_HANDLE handle, u32 mode, u8 on)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        for (const HeaderRegisters &h : kHeaders)
            SetReg(adapter, h.control, 0x7FFFFFFF);
        if (!on)
            return ZEL_SUCCESS;
        const int type = HeaderOf(mode);
        if (type == 0) {
            SetReg(adapter, kHeaders[0].header, (Random() % 30 + 2) << 18);
            SetReg(adapter, kHeaders[0].control, 0x80008909u);
        } else if (type == 1) {
            SetReg(adapter, kHeaders[1].header, 1);
            SetReg(adapter, kHeaders[1].control, (Random() % 15 + 1) << 19 | 0x80003263u);
        } else if (type == 2) {
            const u32 r1 = Random(), r2 = Random(), r3 = Random();
            SetReg(adapter, kHeaders[2].header, (r3 % 2) << 17 | (r2 % 2) << 16 | (r1 % 28 + 2) << 18);
            SetReg(adapter, kHeaders[2].control, 0x80000000u);
        }
        return ZEL_SUCCESS;
    });
}

// The header is named by the same selector bits as the offload mode's; the
// shifts answered go with the settings' bit fields: the length field (18,
// or 19 for CTS layer 3) and, for SIA, its two flags (16 and 17).
STATUS_CODE _ZelDulmeGetCtsSiaHeaderInfo(ADAPTER_HANDLE handle, u32 selector, void *header, void *control,
                                         void *length, void *second, void *third)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        auto put = [](void *out, u32 value) {
            if (out)
                *static_cast<u32 *>(out) = value;
        };
        const int type = HeaderOf(selector);
        if (type < 0) {
            put(header, 0);
            put(control, 0);
            return ZEL_SUCCESS;
        }
        // A word that could not be read is the answer, nothing put out.
        const HeaderRegisters &h = kHeaders[type];
        u32 words[2] = {};
        const STATUS_CODE status = ReadInOrder(adapter, {{h.header, &words[0]}, {h.control, &words[1]}});
        if (status != ZEL_SUCCESS)
            return status;
        put(header, words[0]);
        put(control, words[1]);
        put(length, type == 1 ? 19 : 18);
        if (type == 2) {
            put(second, 16);
            put(third, 17);
        }
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeUpdateSiaHeaderInfo(ADAPTER_HANDLE handle, u32 header, u32 control)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        if (Reg(adapter, kHeaders[2].header) != header)
            SetReg(adapter, kHeaders[2].header, header);
        if (Reg(adapter, kHeaders[2].control) != control)
            SetReg(adapter, kHeaders[2].control, control);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeEnableDoubleVlanTag(ADAPTER_HANDLE handle, u8 on)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        constexpr u32 kDmaBit = 0x8, kExtBit = 1u << 26;
        // Both controls change over their values as read: with either unread
        // neither is written (nor taken as already set) and the failure is the
        // answer.
        u32 dma = 0, ext = 0;
        const STATUS_CODE status = ReadInOrder(adapter, {{kDmaTxControl, &dma}, {kCtrlExt, &ext}});
        if (status != ZEL_SUCCESS)
            return status;
        const bool both_set = (dma & kDmaBit) && (ext & kExtBit), both_clear = !(dma & kDmaBit) && !(ext & kExtBit);
        if (on ? both_set : both_clear)
            return ZEL_SUCCESS;
        SetReg(adapter, kDmaTxControl, on ? dma | kDmaBit : dma & ~kDmaBit);
        SetReg(adapter, kCtrlExt, on ? ext | kExtBit : ext & ~kExtBit);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeSetWakeUpFilters(ADAPTER_HANDLE handle, u32 mask)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        return ZelWriteMacRegister32(adapter, kWakeUpControl, mask);
    });
}

STATUS_CODE _ZelDulmeClearWakeUpStatus(ADAPTER_HANDLE handle)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        // A clear that did not come through leaves the bits an earlier
        // wake-up latched, which the next status read would report as new.
        return ZelWriteMacRegister32(adapter, kWakeUpStatus, 0xFFFFFFFFu);
    });
}

STATUS_CODE _ZelDulmeGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *status)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        if (!status)
            return ZEL_INVALID_PARAMETER;
        // A status that could not be read is not reported as no wake-up.
        return ZelReadMacRegister32(adapter, kWakeUpStatus, status);
    });
}

STATUS_CODE _ZelWQ72ConfigureVxlanUdpPort(ADAPTER_HANDLE handle, u16 port)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        SetReg(adapter, kVxlanPort, port);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeSetInterrupts(ADAPTER_HANDLE handle, u8 on)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        if (on) {
            SetReg(adapter, kInterruptSet, 0xFFFFFFFFu);
            return ZEL_SUCCESS;
        }
        SetReg(adapter, kAutoClear, 0);
        ZelDelayMicroseconds(1);
        SetReg(adapter, kInterruptClear, 0xFFFFFFFFu);
        ZelDelayMicroseconds(1);
        (void)Reg(adapter, kCause);
        ZelDelayMicroseconds(1);
        SetReg(adapter, kExtendedMask, 0xFFFFF);
        ZelDelayMicroseconds(1);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeStartInterruptThrottleTimer(ADAPTER_HANDLE handle, u32 vector, u32 interval)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        const dulme_hw *hw = HwOf(adapter);
        // The WQ70 (shared-code MAC type 4) and the WQ72 family built on its
        // operations triple the interval on a slow platform.
        const bool tripled = hw->mac.type == kMacWq70 || hw->mac.type == kMacWq72 || hw->mac.type == kMacWq72EmX ||
                             hw->mac.type == kMacWq72EmA;
        if (tripled && hw->mac.slow_platform)
            interval = interval * 3 < 511 ? interval * 3 : 511;
        const u32 reg = vector < 24 ? 0x820 + 4 * vector : 0x12300 + 4 * (vector - 24);
        SetReg(adapter, reg, (interval << 3) & ~0xF007u);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *value)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        if (!value)
            return ZEL_INVALID_PARAMETER;
        // A pause time that could not be read is not reported as 0.
        const u32 queue = PrivateOf(adapter)->CurrentTxQueue;
        u32 pair = 0;
        const STATUS_CODE read = ZelReadMacRegister32(adapter, kPauseTime + 4 * (queue / 2), &pair);
        if (read != ZEL_SUCCESS)
            return read;
        *value = (pair >> (queue % 2 ? 16 : 0)) & 0xFFFF;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelDulmeSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 value)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        const u32 queue = PrivateOf(adapter)->CurrentTxQueue;
        const u32 shift = queue % 2 ? 16 : 0;
        // The register pairs two queues: the other queue's half is kept, so
        // a register that could not be read is not written.
        return ModifyRegChecked(adapter, kPauseTime + 4 * (queue / 2), 0xFFFFu << shift, (value & 0xFFFF) << shift);
    });
}

STATUS_CODE _ZelDulmeSendPhysicalFunctionMail(ADAPTER_HANDLE handle, void *mail)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        if (!mail)
            return ZEL_INVALID_PARAMETER;
        auto *record = static_cast<DULME_VIRTUAL_MAIL *>(mail);
        return dulme_write_mbx(HwOf(adapter), record->Message, record->Length, record->VfNumber) == DULME_OK
                   ? ZEL_SUCCESS
                   : ZEL_TIMEOUT_ERROR;
    });
}

STATUS_CODE _ZelDulmeRcvPhysicalFunctionMail(ADAPTER_HANDLE handle, void *mail)
{
    return OnAdapter(handle, [&](ADAPTER_STRUCTURE *adapter) {
        if (!mail)
            return ZEL_INVALID_PARAMETER;
        auto *record = static_cast<DULME_VIRTUAL_MAIL *>(mail);
        const u32 vf = record->VfNumber;
        for (u32 tries = 0; tries < kMailTries; tries++) {
            if (Reg(adapter, kMailboxCause) & (1u << (vf & 31)))
                return dulme_read_mbx(HwOf(adapter), record->Message, record->Length, vf) == DULME_OK
                           ? ZEL_SUCCESS
                           : ZEL_TIMEOUT_ERROR;
            ZelDelayMilliseconds(kMailPollMs);
        }
        return ZEL_TIMEOUT_ERROR;
    });
}

u32 _ZelDulmeGetNumOfSupportedVfs(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) == kZv58)
        return 0;
    u32 value = 0;
    if (ZelReadPciExConfig32(adapter->Location, kVfCountDword, &value) != ZEL_SUCCESS)
        return 0;
    return value >> 16;
}
