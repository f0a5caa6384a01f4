// The receiver of a 10 GbE serial port: its mean-square error through the
// analog registers and the signal-to-noise ratio derived from it and the
// receive amplitude.
#include "dorv_cable.h"
#include "dorv_ieee.h"
#include "dorv_traffic.h"
#include "zel_generic.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_os.h"

namespace {

constexpr u32 kLinks = 0x42A4;
constexpr u32 kLinksSerialUp = 1u << 12;

struct AnalogWrite {
    u32 bank, reg;
    u8 value;
};
// The error measurement on, in this order.
constexpr AnalogWrite kMseOn[] = {{4, 0x80, 0xF0}, {4, 0x82, 0x18}, {1, 0x42, 0x89}, {1, 0x75, 0x10},
                                  {1, 0x53, 0x11}, {1, 0x74, 0x05}, {1, 0x42, 0xA9}};
constexpr AnalogWrite kMseOff[] = {{1, 0x53, 0x10}, {1, 0x42, 0x00}};
constexpr u32 kIeeeHssSettleMs = 4000;

template <size_t N> void WriteAll(ADAPTER_HANDLE handle, const AnalogWrite (&writes)[N])
{
    for (const AnalogWrite &w : writes)
        ZelWriteAnalogReg8(handle, w.bank, w.reg, w.value);
}

u8 IeeeHssAnalog(ADAPTER_HANDLE handle, u32 bank, u32 reg)
{
    u8 value = 0;
    ZelReadAnalogReg8(handle, bank, reg, &value);
    return value;
}

bool SerialMode(u32 mode)
{
    return mode == ZEL_LINK_MODE(SFI_10G) || mode == ZEL_LINK_MODE(XFI_10G);
}

} // namespace

STATUS_CODE _IeeeHssGetMse(_ADAPTER_NODE *node, u32 *mse)
{
    if (!node || !mse)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    WriteAll(handle, kMseOn);
    ZelDelayMilliseconds(kIeeeHssSettleMs);
    // A byte that cannot be read is no error figure (taken as 0, it would
    // make the ratio look better than it is): the read's status, *mse as it
    // was. The measurement goes off either way.
    u8 low = 0, high = 0;
    STATUS_CODE status = ZelReadAnalogReg8(handle, 1, 0x5E, &low);
    if (status == ZEL_SUCCESS)
        status = ZelReadAnalogReg8(handle, 1, 0x5F, &high);
    WriteAll(handle, kMseOff);
    if (status != ZEL_SUCCESS)
        return status;
    *mse = (u32)(high & 0x3F) << 8 | low;
    return ZEL_SUCCESS;
}

STATUS_CODE _IeeeHssGetSnr(_ADAPTER_NODE *node, double *snr)
{
    if (!node || !snr)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 mode = ZelGetLinkMode(handle);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelGetLinkState(handle, &state);
    u32 links = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, kLinks, &links);
    if (!state.LinkEstablished || !(SerialMode(mode) || (links & kLinksSerialUp)))
        return DORV_NO_LINK;
    u32 mse = 0;
    const STATUS_CODE measured = _IeeeHssGetMse(node, &mse);
    if (measured != ZEL_SUCCESS)
        return measured;
    const u32 amplitude = IeeeHssAnalog(handle, 1, 0x86) & 0x7F;
    if (mse == 0 || amplitude == 0)
        return IEEE_INVALID_MAC_REGISTER;
    const double swing = 5.0 * amplitude;
    *snr = 10.0 * _IeeeLog10(swing * swing / mse / 6.25);
    return read;
}
