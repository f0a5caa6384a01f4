// The circuit-breaker diagnostics of the integrated LANs and the ZV15: is
// the block there, programming and clearing its two IPv4 filters, the
// filter test (a 52-byte frame sent through PHY loopback in three rounds:
// held back by the transmit filter, diverted by the receive filter, then
// passing with both filters off) and the ZV15's register test of the block.
#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pci.h"

#include <cstring>

namespace {

constexpr u32 kKzq6xDCircuitBreakerFailMask = 0x900000;
constexpr u32 kKzq6xDCircuitBreakerTestMask = 0x100000;
constexpr u32 kMissing = 0xFFFFF;
constexpr u32 kIrnokTestType = 61;

// The block's registers by map index, in the integrated LANs' window
// (entries 8 bytes apart) and among the ZV15's MAC registers (4 apart).
constexpr u32 kYkhxMap[20] = {0x1000, 0x1100, 0x1200, 0x1300, 0x2000, 0x2100, 0x2200, 0x2300, 0x2400,  0x2500,
                              0x2600, kMissing, 0x3000, 0x3100, 0x3200, 0x3300, 0x3400, 0x3500, 0x3600, kMissing};
constexpr u32 kIrnokMap[20] = {0xA000, 0xA010, 0xA040, 0xA0C0, 0xA800, 0xA880, 0xA8C0, 0xA940, 0xA9C0, 0xAA40,
                               0xAAC0, 0xAB40, 0xAC00, 0xAC80, 0xACC0, 0xAD40, 0xADC0, 0xAE40, 0xAEC0, 0xAF40};

// A broadcast frame carrying an IPv4 header from 192.168.0.127 to
// 192.168.0.101, then 18 fixed bytes.
constexpr u8 kTestFrame[52] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0xaa, 0x00, 0x02, 0x34, 0x12, 0x08,
                               0x00, 0x45, 0x00, 0x00, 0x62, 0x00, 0x01, 0x00, 0x00, 0xff, 0x11, 0x00, 0x00,
                               0xc0, 0xa8, 0x00, 0x7f, 0xc0, 0xa8, 0x00, 0x65, 0x11, 0x22, 0x33, 0x44, 0x55,
                               0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xee, 0xff, 0x00, 0x11, 0x22, 0x33};
constexpr u32 kFrameBuffer = 100;
constexpr u32 kSourceLow = 0x1D, kDestinationLow = 0x21;

// The ZV15's register rows: register, entries 4 bytes apart, the value read
// after 0x55555555 and after 0xAAAAAAAA is written.
struct CbRow {
    u32 offset;
    u32 count;
    u32 after_fives;
    u32 after_tens;
};
constexpr CbRow kIrnokRows[18] = {
    {0xA87C, 1, 0x00000005, 0x0000000B},  {0xAC7C, 1, 0x00000005, 0x0000000B},  {0xA040, 32, 0x00001001, 0x00000002},
    {0xA0C0, 31, 0x55555555, 0xAAAAAAAA}, {0xA800, 31, 0x01010155, 0x0202022A}, {0xA8C0, 31, 0x55555555, 0xAAAAAAAA},
    {0xA940, 31, 0x00000015, 0x8000002A}, {0xA9C0, 31, 0x55555555, 0xAAAAAAAA}, {0xAA40, 31, 0x00000055, 0x000000AA},
    {0xAAC0, 31, 0x00000015, 0x0000002A}, {0xAB40, 31, 0x00000555, 0x00000AAA}, {0xAC00, 31, 0x01010155, 0x0202022A},
    {0xACC0, 31, 0x55555555, 0xAAAAAAAA}, {0xAD40, 31, 0x00000015, 0x8000002A}, {0xADC0, 31, 0x55555555, 0xAAAAAAAA},
    {0xAE40, 31, 0x00000055, 0x000000AA}, {0xAEC0, 31, 0x00000015, 0x0000002A}, {0xAF40, 31, 0x00000555, 0x00000AAA},
};

u16 DeviceIdOf(ADAPTER_HANDLE handle)
{
    DEVICE_LOCATION location = {};
    u32 identity = 0;
    if (ZelGetAdapterLocation(handle, &location) != ZEL_SUCCESS ||
        ZelGetPciDeviceInformation(location, &identity, 1) != ZEL_SUCCESS)
        return 0;
    return (u16)(identity >> 16);
}

// Entry `entry` of the table at map index `index` (entries a stride apart).
void Write(ADAPTER_HANDLE handle, const u32 *map, u32 stride, u32 index, u32 entry, u32 value)
{
    if (map[index] != kMissing)
        _ZelWriteCircuitBreakerReg32(handle, map[index] + entry * stride, value);
}

u32 ReadMac(ADAPTER_HANDLE handle, u32 offset)
{
    u32 value = 0;
    ZelReadMacRegister32(handle, offset, &value);
    return value;
}

// One round's counters: transmitted, received and the receive head.
struct RoundCounters {
    u32 transmitted;
    u32 received;
    u32 head;
};

// Reads a round's counters; false (with the line) when one cannot be read:
// a counter read as 0 is what the first round expects, so a failed read
// must not stand in for it.
constexpr u32 kUncounted = 0xFFFFFFFFu;

bool ReadRound(ADAPTER_HANDLE handle, RoundCounters *seen)
{
    constexpr u32 kOffsets[3] = {0x4080, 0x4074, 0x2810};
    u32 *values[3] = {&seen->transmitted, &seen->received, &seen->head};
    for (u32 i = 0; i < 3; i++) {
        *values[i] = 0;
        const STATUS_CODE status = ZelReadMacRegister32(handle, kOffsets[i], values[i]);
        if (status != ZEL_SUCCESS) {
            *values[i] = 0;
            ZelMaskedDebugPrint(kKzq6xDCircuitBreakerFailMask, "Circuit breaker: cannot read register 0x%04x: %s\n", kOffsets[i],
                                ZelGetStatusCodeDescription(status));
            return false;
        }
    }
    return true;
}

} // namespace

u8 _DorvIsCBDiagnosticEnabled(ADAPTER_HANDLE handle)
{
    const u32 code = ZelGetMacType(handle);
    if (zel::module0::IsChipsetLan(code)) {
        u32 control = 0;
        _ZelWriteCircuitBreakerReg32(handle, kYkhxMap[0], 3);
        _ZelReadCircuitBreakerReg32(handle, kYkhxMap[0], &control);
        _ZelWriteCircuitBreakerReg32(handle, kYkhxMap[0], 0);
        return (control & 3u) == 3u;
    }
    if (code == kIrnokTestType)
        return DeviceIdOf(handle) == KZQ6X_DEVICE_ZV15_CB || (ReadMac(handle, 0x5B84) & 0x8u) != 0;
    return 0;
}

void _EnableCBFilter(ADAPTER_HANDLE handle, const u32 *map, u32 stride, u8 transmit_filter)
{
    // Filter 0 of each direction: 192.168.0.101/32 on transmit, 192.168.0.100/32 on receive.
    const struct {
        u32 index, entry, value;
    } writes[] = {{0, 0, 3},
                  {2, 0, 1},
                  {2, 1, 3},
                  {3, 0, 0x80000000u},
                  {3, 1, 0x80000000u},
                  {4, 0, transmit_filter == 1 ? 0x00020205u : 0x00020201u},
                  {12, 0, transmit_filter == 1 ? 0x00010205u : 0x00010201u},
                  {7, 0, 32},
                  {6, 0, 0xC0A80065u},
                  {15, 0, 32},
                  {14, 0, 0xC0A80064u}};
    for (const auto &write : writes)
        Write(handle, map, stride, write.index, write.entry, write.value);
}

void _DisableCBFilter(ADAPTER_HANDLE handle, const u32 *map, u32 stride)
{
    const u32 cleared[][2] = {{0, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {7, 0}, {6, 0}, {12, 0}, {15, 0}, {14, 0}};
    for (const auto &entry : cleared)
        Write(handle, map, stride, entry[0], entry[1], 0);
}

STATUS_CODE _DorvKZV15TestCircuitBreakerFilter(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 code = _DorvKzq6xMacType(node);
    u8 *frame = static_cast<u8 *>(ZelAllocateMemory(kFrameBuffer));
    const u32 *map = zel::module0::IsChipsetLan(code) ? kYkhxMap : code == kIrnokTestType ? kIrnokMap : nullptr;
    if (!frame || !map || !_DorvIsCBDiagnosticEnabled(handle)) {
        ZelFreeMemory(frame);
        return DORV_TEST_NOT_SUPPORTED;
    }
    std::memset(frame, 0, kFrameBuffer);
    const u32 stride = map == kYkhxMap ? 8 : 4;
    const bool cb_device = DeviceIdOf(handle) == KZQ6X_DEVICE_ZV15_CB;
    std::memcpy(frame, kTestFrame, sizeof(kTestFrame));
    ZelResetAdapter(handle);

    // Clear the block.
    for (u32 index : {0u, 1u, 5u, 13u})
        Write(handle, map, stride, index, 0, 0);
    if (code == kIrnokTestType) {
        _ZelWriteCircuitBreakerReg32(handle, 0xAC7C, 0);
        _ZelWriteCircuitBreakerReg32(handle, 0xA87C, 0);
        Write(handle, map, stride, 5, 1, 0);
        Write(handle, map, stride, 13, 1, 0);
    }
    for (u32 i = 0; i < 32; i++)
        Write(handle, map, stride, 2, i, 0);
    for (u32 i = 0; i < 31; i++) {
        for (u32 index : {3u, 4u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 14u, 15u, 16u, 17u, 18u, 19u})
            Write(handle, map, stride, index, i, 0); // indexes 11 and 19 only exist on the ZV15
    }

    _DORV_TXRX_PARAMETERS p = {};
    p.PacketCountLimit = 100;
    p.PacketsToSend = 100;
    p.PacketsToReceive = 100;
    p.PacketSize = 100;
    p.PacketPacingMicrosecondValue = 1000;
    p.PacketFormat = 0xFFFFFFFFFF000003ull;
    p.ConfirmEveryTransmit = 1;
    p.DontResetAdapter = 1;
    p.AcceptBroadcastPackets = 1;
    p.CalculatePacketDataCrc = 1;

    LINK_SETTINGS kept = {};
    kept.Size = sizeof(kept);
    ZelGetLinkSettings(handle, &kept);
    LINK_SETTINGS settings = kept;
    u32 capabilities = 0;
    _ZelKzq6xGetLinkCapabilities(handle, &capabilities);
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = capabilities;
    settings.LoopbackMode = 2;
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, &settings, &state);
    _DorvKzq6xSetUnits(node, 1);

    _EnableCBFilter(handle, map, stride, 1);
    if (cb_device)
        ZelDelayMilliseconds(1000);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 round = 0; round < 3 && status == ZEL_SUCCESS; round++) {
        DorvClearAdapterStatistics(node);
        const STATUS_CODE transfer =
            _DorvTransmitAndReceive(node, &p, node->PermanentNetAddress, (u16)kFrameBuffer, frame, nullptr);
        if (cb_device)
            ZelDelayMilliseconds(1000);
        RoundCounters seen = {};
        const bool counted = ReadRound(handle, &seen);
        ZelMaskedDebugPrint(kKzq6xDCircuitBreakerTestMask, "Circuit breaker round %d: status 0x%08x, sent %d, received %d, head %d\n",
                            round, transfer, seen.transmitted, seen.received, seen.head);
        // A round whose counters cannot be read shows nothing: it fails.
        bool passed = false;
        switch (counted ? round : kUncounted) {
        case kUncounted:
            break;
        case 0: // held back by the transmit filter
            passed = seen.transmitted == 0 && seen.received == 0;
            frame[kSourceLow] = 100;
            frame[kDestinationLow] = 127;
            break;
        case 1: // diverted to the manageability path by the receive filter
            if (transfer != ZEL_SUCCESS) {
                status = transfer;
                continue;
            }
            passed = seen.transmitted != 0 && seen.received != 0 && seen.head == 0;
            _EnableCBFilter(handle, map, stride, 0);
            frame[kDestinationLow] = 0x65;
            p.PacketsToSend = 400;
            p.PacketsToReceive = 400;
            break;
        default: // both filters off: the host sees the frames
            if (transfer != ZEL_SUCCESS) {
                status = transfer;
                continue;
            }
            passed = seen.transmitted >= 400 && seen.received >= 400 && seen.head != 0;
            break;
        }
        if (!passed) {
            ZelMaskedDebugPrint(kKzq6xDCircuitBreakerFailMask, "Circuit breaker round %d failed\n", round);
            status = KZQ6X_CB_TEST_FAILED;
        }
    }

    // The kept settings may say "leave the loopback as it is" (0xFFFF),
    // which would leave the PHY loopback of this test on.
    if (kept.LoopbackMode == 0xFFFF)
        kept.LoopbackMode = 0;
    ZelResetLink(handle, &kept, &state);
    ZelStopAdapter(handle);
    _DisableCBFilter(handle, map, stride);
    ZelFreeMemory(frame);
    return status;
}

STATUS_CODE _DorvKZV15TestCircuitBreakerRegisters(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kKzq6xDCircuitBreakerTestMask, "Entering Gigabit ZV15 Circuit Breaker Register Test\n");
    u32 capability = ReadMac(handle, 0x5B84);
    const bool cb_device = DeviceIdOf(handle) == KZQ6X_DEVICE_ZV15_CB;
    // The block's switch bits go into its control word as it stands: a word
    // that could not be read is not written from 0 (its other bits wiped),
    // neither to switch the block on nor off, and the test fails.
    u32 control = 0;
    bool switched = false;
    if (cb_device && ZelReadMacRegister32(handle, 0xA000, &control) == ZEL_SUCCESS) {
        ZelWriteMacRegister32(handle, 0xA000, control | 3u);
        switched = true;
    }
    if (cb_device)
        capability |= 0x8u;
    STATUS_CODE status = ZEL_SUCCESS;
    if ((cb_device && !switched) || (ReadMac(handle, 0xA000) & 3u) != 3u || !(capability & 0x8u))
        status = DORV_REGISTER_TEST_FAILED;
    for (u32 pass = 0; pass < 2 && status == ZEL_SUCCESS; pass++) {
        const u32 written = pass == 0 ? 0x55555555u : 0xAAAAAAAAu;
        for (const CbRow &row : kIrnokRows) {
            const u32 expected = pass == 0 ? row.after_fives : row.after_tens;
            for (u32 i = 0; i < row.count && status == ZEL_SUCCESS; i++) {
                ZelWriteMacRegister32(handle, row.offset + 4 * i, written);
                const u32 read = ReadMac(handle, row.offset + 4 * i);
                if (read != expected) {
                    ZelMaskedDebugPrint(kKzq6xDCircuitBreakerFailMask,
                                        "Offset 0x%08x not expected value. Expected = 0x%08x, Register = 0x%08x\n",
                                        row.offset, expected, read);
                    status = DORV_REGISTER_TEST_FAILED;
                }
            }
            if (status != ZEL_SUCCESS)
                break;
        }
    }
    if (switched) {
        if (ZelReadMacRegister32(handle, 0xA000, &control) == ZEL_SUCCESS)
            ZelWriteMacRegister32(handle, 0xA000, control & ~3u);
        else
            status = DORV_REGISTER_TEST_FAILED;
    }
    return status;
}
