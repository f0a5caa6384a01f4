// The reset requests shared by the 100-gigabit shared code and the
// simulator model's copy: the reset trigger, and the PF reset with its
// states read with the read's answer, the request written and read back,
// and the poll of the request bit.
#include "ozuk_pf_reset.h"

#include "ozuk_hw.h"
#include "zel_adapter.h"

namespace {

constexpr u32 kPfResetStatus = 0xB8188;
constexpr u32 kPfResetNvmLoaded = 0xB6008;
constexpr u32 kPfResetRequest = 0x91000;
constexpr u32 kPfResetLoadedBits = 0x18;
constexpr u32 kResetTriggerRegister = 0xB8190;

// A register that could not be read read as 0, which showed no global
// reset running, a device not done loading (the reset then only waited and
// did nothing) or a request already finished (the reset answered before
// the device had reset). A state the reset cannot read fails it.
bool ReadPfResetState(void *adapter, u32 reg, u32 *value)
{
    *value = 0;
    if (ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(adapter), reg, value) == ZEL_SUCCESS)
        return true;
    ozuk_debug(nullptr, 2, "PF reset could not read register 0x%X.\n", reg);
    return false;
}

} // namespace

s32 ozuk_pf_reset_run(void *adapter, const OzukPfResetPace &pace, const std::function<s32()> &wait_for_global)
{
    u32 state = 0;
    if (!ReadPfResetState(adapter, kPfResetStatus, &state))
        return OZUK_ERR_RESET_FAILED;
    bool settled = (state & 0x3) == 0;
    if (settled) {
        if (!ReadPfResetState(adapter, kPfResetNvmLoaded, &state))
            return OZUK_ERR_RESET_FAILED;
        settled = (state & kPfResetLoadedBits) == kPfResetLoadedBits;
    }
    if (!settled)
        return wait_for_global() == OZUK_SUCCESS ? OZUK_SUCCESS : OZUK_ERR_RESET_FAILED;
    // A request that never reached the device would read back clear at
    // once and pass for a finished reset.
    u32 control = 0;
    if (!ReadPfResetState(adapter, kPfResetRequest, &control) ||
        ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(adapter), kPfResetRequest, control | 1) != ZEL_SUCCESS) {
        ozuk_debug(nullptr, 2, "PF reset could not be requested.\n");
        return OZUK_ERR_RESET_FAILED;
    }
    const u64 start = ozuk_time_stamp();
    for (u32 polls = 0; polls < pace.polls && ozuk_elapsed_ms(start) < pace.limit_ms; polls++) {
        if (!ReadPfResetState(adapter, kPfResetRequest, &control))
            return OZUK_ERR_RESET_FAILED;
        if (!(control & 1))
            return OZUK_SUCCESS;
        ozuk_msec_delay(pace.poll_ms);
    }
    ozuk_debug(nullptr, 2, "PF reset polling failed to complete.\n");
    return OZUK_ERR_RESET_FAILED;
}

s32 ozuk_trigger_reset(void *adapter, u32 bits)
{
    // A trigger that never reached the device starts no reset: the wait
    // for its end would find none running and pass for a finished one.
    u32 trigger = 0;
    if (!ReadPfResetState(adapter, kResetTriggerRegister, &trigger) ||
        ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(adapter), kResetTriggerRegister, trigger | bits) !=
            ZEL_SUCCESS) {
        ozuk_debug(nullptr, 2, "Reset could not be requested.\n");
        return OZUK_ERR_RESET_FAILED;
    }
    return OZUK_SUCCESS;
}
