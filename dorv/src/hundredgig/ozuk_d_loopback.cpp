// The 100-gigabit family's loopback loop (the 40-gigabit family's, sending to
// the broadcast address), its MAC loopback test and its external loopback
// test over up to six speeds.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_traffic.h"
#include "ozuk_d.h"
#include "ulvo_d.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kOzukTestMask = 0x100000;
constexpr u32 kOzukErrorMask = 0x900000;
constexpr u32 kTrackMask = 0x900020;
// Compared with byte 0 of the plugged module's EEPROM, and only on adapters of family 7.
constexpr u8 kQsfp28Identifier = 0x11;

// The six speeds of the external test in order: the speed bit and its count.
struct OzukSpeed {
    u32 bit;
    u32 ULVO_EXTERNAL_LOOPBACK_COUNTS::*count;
};
// The array order is the running order, not the numeric order of the bits: 0x1000 runs before
// 0x200. The member pointers let the check for an empty record and the test loop walk the same
// table, so a new speed needs only a new row.
constexpr OzukSpeed kOzukSpeeds[] = {
    {0x80, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets10G},  {0x100, &ULVO_EXTERNAL_LOOPBACK_COUNTS::PacketsBit100},
    {0x1000, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets25G}, {0x200, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets40G},
    {0x2000, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets50G}, {0x4000, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets100G},
};

// A null node gives a null adapter and so false; the short circuit keeps null away from the
// structure check.
bool ValidAdapter(_ADAPTER_NODE *node)
{
    ADAPTER_STRUCTURE *adapter = node ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    return adapter && _ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__);
}

const char *StatusText(STATUS_CODE status)
{
    return _DorvLookupStatusCodeString(status, nullptr);
}

// The function name is fixed text, so the macro fits _DorvOzukTestMacLoopback alone; used
// elsewhere it would log under the wrong name.
#define TRACK(mask, ...) _ZelMaskedDebugPrintWithTrackFunction((mask), "_DorvOzukTestMacLoopback", __LINE__, __VA_ARGS__)

} // namespace

// The 40-gigabit family's loop, with the broadcast address as destination
// (the adapter's own outside switch loopback) and the sent count taken from
// the received count after every restart.
STATUS_CODE _DorvOzukLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                              u16 packet_type, u8 *packet_data, _DORV_EVENT *stop)
{
    // The mode is read from the settings below, so null must stop here; node and p go on to the
    // shared loop unchecked.
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Mode 6 passes no destination; every other mode, 0 of the external test included, passes the
    // broadcast address. The style and the address live on this stack frame and hold only for the
    // duration of the call.
    const ULVO_LOOP_STYLE style = {settings->LoopbackMode == 6 ? nullptr : broadcast, 1, __func__};
    return _DorvUlvoLoopbackStyled(node, p, settings, packet_type, packet_data, stop, &style);
}

STATUS_CODE _DorvOzukTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                  u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, u32 mode)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelClearAdapterStatistics(handle);
    // This is the answer when the start fails; once the adapter runs, the loop's own status
    // replaces it.
    STATUS_CODE status = OZUK_D_LOOPBACK_FAILED;
    LINK_SETTINGS local = {};
    local.Size = sizeof(local);
    if (ZelStartAdapter(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Start adapter failed.");
    } else {
        // Without settings from the caller the loop works on the link's current ones, kept in the
        // local copy.
        if (!settings) {
            ZelGetLinkSettings(handle, &local);
            settings = &local;
        }
        settings->LoopbackMode = mode;
        status = _DorvOzukLoopback(node, p, settings, packet_type, packet_data, stop);
        // Cleared before the reset below, which takes the same structure and would otherwise put
        // the link back into loopback. A caller's structure therefore comes back with mode 0,
        // whatever it held before.
        settings->LoopbackMode = 0;
    }
    // The link and the adapter are put back whatever the loop did.
    if (ZelResetLink(handle, settings, nullptr) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Reset link after test failed.");
    if (ZelStopAdapter(handle) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Stop adapter after test failed.");
    // A failed reset or stop is only logged and does not change the loop's result.
    return status;
}

// Unlike _DorvOzukTestLoopback this neither starts nor stops the adapter: it switches the loopback
// on and off with two link resets around the loop.
STATUS_CODE _DorvOzukTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                     u16 packet_type, u8 *packet_data, _DORV_EVENT *stop)
{
    if (!ValidAdapter(node)) {
        TRACK(kTrackMask, "Adapter handle is not valid: %p, %p\n", (void *)node,
              node ? (void *)_ZelHandleToStructurePtr(node->AdapterHandle) : nullptr);
        return ZEL_INVALID_PARAMETER;
    }
    ADAPTER_HANDLE handle = node->AdapterHandle;
    TRACK(kOzukTestMask, "Performing MAC Loopback test\n");
    LINK_SETTINGS local = {};
    local.Size = sizeof(local);
    // Read even when the caller brings settings, because the link is restored from this copy at
    // the end.
    STATUS_CODE status = ZelGetLinkSettings(handle, &local);
    if (status != ZEL_SUCCESS)
        TRACK(kTrackMask, "Failed to get Link Settings: %s\n", StatusText(status));
    LINK_SETTINGS *used = settings ? settings : &local;
    used->LoopbackMode = 1;
    status = ZelResetLink(handle, used, nullptr);
    if (status != ZEL_SUCCESS) {
        TRACK(kTrackMask, "Failed to enable MAC Loopback: %s\n", StatusText(status));
        return OZUK_D_LOOPBACK_SETUP_FAILED;
    }
    const STATUS_CODE loop = _DorvOzukLoopback(node, p, used, packet_type, packet_data, stop);
    if (loop != ZEL_SUCCESS)
        TRACK(kTrackMask, "Loopback test failes: %s\n", StatusText(loop));
    // Both are cleared because they may be two structures: the caller's is handed back without the
    // loopback mode, and the local one is what the next reset applies.
    used->LoopbackMode = 0;
    local.LoopbackMode = 0;
    status = ZelResetLink(handle, &local, nullptr);
    // Status 0xC86A2008 counts as a completed restore too, so the loop's result is still returned.
    if (status == ZEL_SUCCESS || status == 0xC86A2008u)
        return loop;
    TRACK(kTrackMask, "Failed to disable MAC Loopback: %s\n", StatusText(status));
    // A failed restore outranks the loop: even a loop that passed is answered with the set-up
    // failure.
    return OZUK_D_LOOPBACK_SETUP_FAILED;
}

STATUS_CODE _DorvOzukTestExternalLoopback(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kOzukTestMask, "Performing External Loopback test\n");
    if (!ValidAdapter(node)) {
        ZelMaskedDebugPrint(kOzukErrorMask, "Adapter handle is not valid.\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!counts) {
        ZelMaskedDebugPrint(kOzukErrorMask, "Loopback parameters are not passed to function.\n");
        return ZEL_INVALID_PARAMETER;
    }
    auto *record = static_cast<ULVO_EXTERNAL_LOOPBACK_COUNTS *>(counts);
    bool any = false;
    // One count other than zero is enough; speeds with a zero count are skipped later.
    for (const OzukSpeed &speed : kOzukSpeeds)
        any = any || record->*speed.count != 0;
    if (!any) {
        ZelMaskedDebugPrint(0x810000, "Incorrect number of packets set for all supported speeds");
        return ZEL_INVALID_PARAMETER;
    }
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (ZelGetAdapterFamily(handle) == 7) {
        u8 identifier = 0;
        if (ZelReadI2CEeprom8(handle, 0, &identifier) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukErrorMask, "Could not read dongle type.\n");
            return ZEL_INVALID_PARAMETER;
        }
        // The 10G count is cleared in the caller's own record, so the caller sees 0 there
        // afterwards.
        if (identifier == kQsfp28Identifier)
            record->Packets10G = 0;
    }
    // The text is only emptied; failures are reported through the status and the debug print.
    if (message)
        message[0] = '\0';
    // One parameter set serves all speeds; only PacketsToSend changes between runs.
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketSize = 1008;
    p.MinRandomPacketSize = 100;
    p.MaxRandomPacketSize = 1024;
    p.HwStatErrorThreshold = 1;
    p.PacketFormat = 0xFFFFFFFFFF020001ull;
    p.PacketVerifyPercentage = 100;
    p.ClearStatsCounts = p.StopOnDescWbError = p.ConfirmEveryTransmit = p.ContinueOnMissingPacket = 1;
    p.GenerateRandomPacketData = p.GenerateRandomPayloadData = p.GenerateRandomPacketSize = 1;
    p.StopOnHwStatError = p.VerifyReceiveData = 1;
    LINK_SETTINGS link = {};
    link.Size = sizeof(link);
    const STATUS_CODE read = ZelGetLinkSettings(handle, &link);
    if (read != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukErrorMask, "Failed to get Link Settings: %s\n", StatusText(read));
    // No loopback inside the adapter: the packets have to come back from outside. Mode 0 also
    // makes _DorvOzukLoopback send to the broadcast address.
    link.LoopbackMode = 0;
    link.AutoNegEnabled = 1;
    link.WaitForAutoNeg = 1;
    // Stays the answer if no speed runs. A record with only Packets10G set passes the check above,
    // loses that count to identifier 0x11, and ends here with ZEL_INVALID_PARAMETER.
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    for (const OzukSpeed &speed : kOzukSpeeds) {
        const u32 count = record->*speed.count;
        if (count == 0)
            continue;
        node->CurrentTestStatus = 2;
        // Advertising a single speed leaves auto-negotiation no other to settle on, so each count
        // is sent at its own speed.
        link.AutoNegAdvertisedSpeedDuplex = speed.bit;
        p.PacketsToSend = count;
        status = _DorvOzukLoopback(node, &p, &link, 0, nullptr, stop);
        // The first failing speed ends the test and later ones are not tried. The loop's status
        // goes to the log only; the caller gets the family's status.
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukErrorMask, "External Loopback test failes: %s\n", StatusText(status));
            return OZUK_D_EXTERNAL_LOOPBACK_FAILED;
        }
    }
    return status;
}
