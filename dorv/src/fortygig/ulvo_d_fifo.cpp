// The 40-gigabit family's FIFO backpressure test of the QSM ports: 256
// broadcast packets loaded on a ring of 256 and sent at once in PHY
// loopback, the MAC seeing the backpressure signal that goes inactive again
// once the FIFO drained; link settings and queue resources restored on every
// path.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_mac_steps.h"
#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_nvm_mac.h"
#include "../../zel/adapters/module5/ulvo_txrx.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kFailMask = 0x800000;
constexpr u32 kUlvoDFifoTestMask = 0x100000;
constexpr u32 kPortConfig = 0x88108, kBackpressureState = 0x8817C, kBackpressureControl = 0x88180;
constexpr u32 kPackets = 256;
constexpr u32 kBufferBytes = 16384;

using dorv::mac::Read;

// The side of the port configuration this function's port is on.
u32 BackpressureBit(u32 port_config, u32 physical_port)
{
    return (port_config & 0x8) || (port_config & 0x3) != physical_port ? 0x1000 : 0x0004;
}

bool UlvoDFifoFail(const char *line)
{
    ZelMaskedDebugPrint(kFailMask, "%s", line);
    return false;
}

// The backpressure state register; false (with its line) when it cannot be
// read.
bool ReadState(ADAPTER_HANDLE handle, u32 *value)
{
    *value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, kBackpressureState, value);
    if (status == ZEL_SUCCESS)
        return true;
    ZelMaskedDebugPrint(kFailMask, "Can't read the backpressure state (0x%X): %s\n", kBackpressureState,
                        ZelGetStatusCodeDescription(status));
    return false;
}

// The steps between the set-up and the restore; false on a failure.
bool Backpressure(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *looped, u8 *buffer)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 port = 0;
    if (_ZelUlvoReadPfPortNum(handle, _DorvUlvoPfNumber(node), &port, nullptr, 0) != ZEL_SUCCESS)
        return UlvoDFifoFail("Can't start adapter for the tests.\n");
    const u32 bit = BackpressureBit(Read(handle, kPortConfig), port);
    ZelFreeTransmitResources(handle);
    if (ZelAllocateTransmitResources(handle, kPackets, 0) != ZEL_SUCCESS)
        return UlvoDFifoFail("Can't allocate transmit resources.\n");
    if (_DorvStartAdapterForTest(node, p, looped, 1))
        return UlvoDFifoFail("Can't start adapter for the tests.\n");
    // The state is compared with itself before and after: a read that fails
    // answers 0, which could match, so either read failing fails the test.
    u32 reference = 0;
    if (!ReadState(handle, &reference))
        return false;
    reference &= bit;
    if (!buffer)
        return UlvoDFifoFail("ERROR - Can't load packets.\n");
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    static const u8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const u32 length = _DorvBuildPacket(node, p, kBroadcast, 0, nullptr, buffer);
    const u32 queue = ZelGetCurrentTxQueue(handle);
    u32 count = kPackets;
    if (ZelLoadPackets(handle, queue, buffer, length, length, &count) != ZEL_SUCCESS)
        return UlvoDFifoFail("ERROR - Can't load packets.\n");
    ZelWriteMacRegister32(handle, kBackpressureControl, bit);
    count = kPackets;
    _ZelUlvoTransmitPackets(handle, queue, nullptr, 0, 0, &count);
    ZelDelayMilliseconds(200);
    if (!(Read(handle, kBackpressureControl) & bit))
        return UlvoDFifoFail("MAC did't get backpressure signal.\n");
    u32 state = 0;
    if (!ReadState(handle, &state))
        return false;
    if ((state & bit) != reference)
        return UlvoDFifoFail("Backpressure signal didn't switch to inactive.\n");
    ZelMaskedDebugPrint(kUlvoDFifoTestMask, "FIFO test succeeded.\n");
    return true;
}

} // namespace

STATUS_CODE _DorvUlvoTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    // The rings come back at the size they had: restoring them with the
    // queue count as their size would shrink them for every later test.
    u32 descriptors = 0xFFFFFFFFu;
    ZelGetTxResourceAllocationAmount(handle, &descriptors);
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = kPackets;
    p.PacketSize = 1008;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.ClearStatsCounts = p.IgnoreLinkStatus = p.ContinueOnMissingPacket = p.AcceptBroadcastPackets = 1;
    LINK_SETTINGS saved = {};
    saved.Size = sizeof(saved);
    ZelGetLinkSettings(handle, &saved);
    LINK_SETTINGS looped = saved;
    looped.LoopbackMode = 2;
    looped.ForcedSpeedDuplex = 0;
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(kBufferBytes));
    if (buffer)
        std::memset(buffer, 0, kBufferBytes);
    const bool passed = Backpressure(node, &p, &looped, buffer);
    ZelResetLink(handle, &saved, nullptr);
    if (buffer)
        ZelFreeMemory(buffer);
    ZelFreeTransmitResources(handle);
    ZelAllocateTransmitResources(handle, descriptors, 0);
    ZelStopAdapter(handle);
    if (passed)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kFailMask, "FIFO test failed.\n");
    return DORV_FIFO_TEST_FAILED;
}
