// The traffic of the common adapter: the transmit worker that runs the
// library's transmit-and-receive test until told to stop, the polled
// transmit/receive step the shell runs for every open adapter, the packet
// size and the throughput in JSON.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>

#include "dorv_packet.h"
#include "io_controller.h"
#include "json_writer.h"
#include "traffic_library.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"
#include "zkt_adapter.h"

namespace {

constexpr u32 kStateIdle = 1;
constexpr u32 kStateTransmit = 3;
constexpr u32 kStateReceive = 4;
constexpr u32 kStateBoth = 5;
constexpr u32 kRandomData = 1;
constexpr u32 kFortyGigabitSpeed = 0x0200;
constexpr u64 kFortyGigabitMac = 0x50001;

_DORV_TXRX_PARAMETERS WorkerParameters(const IEEE_ADAPTER_SETTINGS &settings)
{
    _DORV_TXRX_PARAMETERS p;
    std::memset(&p, 0, sizeof(p));
    p.PacketsToSend = settings.PacketsCount ? settings.PacketsCount : 0xFFFFFFFFu;
    p.PacketSize = settings.PacketSize;
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = 1024;
    p.TxQueueNumber = 0;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.PacketVerifyPercentage = 100;
    p.IgnoreLinkStatus = p.DontResetAdapter = p.DontStartAdapter = p.AcceptBroadcastPackets = 1;
    return p;
}

// The receive part's message for a failing resource count.
void ReportReceiveCount(STATUS_CODE status)
{
    switch (status) {
    case 1: vexasend("ERROR!! Invalid Parameter in ReceiveData (Internal error)\r\n", PRI_SILENT); return;
    case ZEL_NOT_IMPLEMENTED: vexasend("ERROR!! ZelGetReceiveResourcesCount NOT Implemented\r\n", PRI_SILENT); return;
    case 0xC86A2001u: vexasend("ERROR!! Invalid Adapter Handle (Internal error)\r\n", PRI_SILENT); return;
    case 0xC86A2003u: vexasend("ERROR!! Adapter START required (Internal error)\r\n", PRI_SILENT); return;
    case 0xC86A2013u: vexasend("ERROR!! Resource Allocation in ReceiveData\r\n", PRI_SILENT); return;
    default: {
        char text[256];
        std::snprintf(text, sizeof(text), "UNKNOWN ERROR 0X%X !! Calling ZelGetReceiveResourcesCount\r\n", status);
        vexasend(text, PRI_SILENT);
    }
    }
}

} // namespace

// The worker's body: the library's test on the node, its result dropped.
static void TransmitPacketsThread(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *params, u8 *destination,
                                  _DORV_EVENT *stop)
{
    Traffic().testTransmitAndReceive(node, nullptr, destination, 0, nullptr, stop, *params);
}

_DORV_TXRX_PARAMETERS CZKTAdapter::TransmitParameters()
{
    return WorkerParameters(ieeeSettings);
}

u32 CZKTAdapter::ThreadedTransmit()
{
    if (txThreadRunning && txThread) {
        vexasend("WARNING: TX Thread not created.\r\n", PRI_SILENT);
        return 0;
    }
    // A worker left from an earlier run whose flag another command cleared:
    // stopped and joined, so that two never share the node and the stop word.
    if (txThread)
        KillTxThread();
    _DORV_TXRX_PARAMETERS parameters = TransmitParameters();
    std::atomic_ref<u32>(txStopEvent).store(0);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The worker keeps its own copies of the parameters and the destination.
    std::array<u8, 8> destination;
    std::memcpy(destination.data(), packetDestAddress, destination.size());
    try {
        txThread = std::make_unique<std::thread>([this, parameters, destination, done]() mutable {
            TransmitPacketsThread(&adapterNode, &parameters, destination.data(), &txStopEvent);
            done->store(true);
        });
    } catch (const std::exception &e) {
        std::unique_ptr<char[]> text(new (std::nothrow) char[0xFFFF]);
        if (text) {
            std::snprintf(text.get(), 0xFFFF, "Error: %s", e.what());
            vexasend(text.get(), PRI_SILENT);
        }
        return 0;
    }
    txThreadDone = done;
    txThreadRunning = true;
    return 0;
}

// The library clears the stop word when its test starts, so a stop asked for
// before then would be lost: the word is set again until the worker is done.
u32 CZKTAdapter::KillTxThread()
{
    std::atomic_ref<u32> stop(txStopEvent);
    stop.store(1);
    if (txThread) {
        if (txThread->joinable()) {
            while (txThreadDone && !txThreadDone->load()) {
                stop.store(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            txThread->join();
        }
        txThread.reset();
        txThreadDone.reset();
    }
    txThreadRunning = false;
    return 0;
}

u32 CZKTAdapter::setPacketSize(unsigned size)
{
    CAdapter::setPacketSize(size);
    packetBuffer.reset();
    return 0;
}

u32 CZKTAdapter::TransmitReceive()
{
    const u32 state = ieeeSettings.TxRxState;
    if (state != kStateReceive && state != kStateBoth && state != kStateTransmit)
        return 0;
    STATUS_CODE status = 0;
    if (state == kStateReceive || state == kStateBoth) {
        u32 count = 0;
        status = ZelGetReceiveResourceCount(Handle(), &count);
        if (status == 0) {
            for (u32 i = 0; i < count; i++) {
                u32 length = 0;
                s32 descriptor = 0;
                status = ZelReceiveData(Handle(), nullptr, &length, &descriptor);
                if (status != 0)
                    vexasend("ERROR!! In ReceiveData \r\n", PRI_SILENT);
            }
        } else {
            ReportReceiveCount(status);
        }
        if (state == kStateReceive)
            return status;
    }
    return TransmitStep(state, status);
}

u32 CZKTAdapter::TransmitStep(u32 state, u32 receiveStatus)
{
    IEEE_ADAPTER_SETTINGS &s = ieeeSettings;
    if (!packetBuffer) {
        // A size that cannot be allocated builds nothing, and the size setting
        // stays as the user gave it for the next step to try again (the load
        // below refuses the missing packet). The builder fills up to its own
        // packet buffer's size (the smallest frame, headers longer than the
        // size asked for), so the buffer is never smaller than that.
        packetBuffer.reset(new (std::nothrow) u8[std::max<u32>(s.PacketSize, DORV_PACKET_BUFFER_BYTES)]());
        if (packetBuffer)
            s.PacketSize = Traffic().buildSimplePacket(&adapterNode, packetDestAddress, s.PacketHeader, s.PacketData,
                                                       s.PacketSize, s.Pattern, s.PatternSize, packetBuffer.get());
        ZelGetTxResourceAllocationAmount(Handle(), &txResourceCount);
        loadCount = packetsToTxPerLoop = 0xFFFFFFFFu;
        const STATUS_CODE status =
            ZelLoadPackets(Handle(), 0, packetBuffer.get(), s.PacketSize, s.PacketSize, &loadCount);
        packetsToSendCount = s.PacketsCount;
        return status;
    }
    if (packetsCountSet) {
        txCount = 0;
        packetsCountSet = false;
    }
    if (s.TestMode != 0) {
        _DORV_EVENT stop = 1;
        Traffic().ieeeTransmitReceive(&adapterNode, &s, &stop);
        return state == kStateBoth ? receiveStatus : 0;
    }
    // The result is the status of the last call made: on a road that sends
    // nothing after receiving, the receive part's.
    STATUS_CODE status = state == kStateBoth ? receiveStatus : 0;
    auto burst = [&] {
        loadCount = packetsToTxPerLoop;
        status = ZelTransmitPackets(Handle(), 0, nullptr, 0, 0, &loadCount);
        txCount += loadCount;
        if (packetsToSendCount != 0)
            packetsToSendCount -= loadCount;
    };
    if (s.PacketData == kRandomData) {
        status = ZelTransmitData(Handle(), packetBuffer.get(), s.PacketSize, nullptr);
        txCount++;
    } else if (txResourceCount > packetsToSendCount && packetsToSendCount > 0) {
        ZelDelayMilliseconds(50);
        status = ZelTransmitData(Handle(), packetBuffer.get(), s.PacketSize, nullptr);
        txCount++;
        packetsToSendCount--;
    } else if (s.SpeedDuplex == kFortyGigabitSpeed && macType == kFortyGigabitMac) {
        if (state == kStateTransmit) {
            for (u32 pass = 0; pass <= txBurstCount; pass++)
                burst();
        }
    } else {
        burst();
    }
    if (s.PacketsCount != 0 && txCount >= s.PacketsCount) {
        char text[64];
        std::snprintf(text, sizeof(text), "TX count reached: %d\r\n", static_cast<int>(s.PacketsCount));
        vexasend(text, PRI_SILENT);
        txCount = 0;
        s.TxRxState = kStateIdle;
        packetsToSendCount = s.PacketsCount;
    }
    return status;
}

u32 CZKTAdapter::GetTxRxBandwidth(std::string &json)
{
    STATUS_CODE status = GetStats();
    if (status != 0)
        return status;
    status = Traffic().calculateCurrentWireSpeed(&adapterNode);
    if (status != 0)
        return status;
    const _DIAG_STATS *stats = DorvGetDiagsStatsStruct(&adapterNode);
    if (!stats)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter writer;
    writer.AddKeyValue("TX-MBPS", static_cast<uint32_t>(stats->TransmitMbps));
    writer.AddKeyValue("RX-MBPS", static_cast<uint32_t>(stats->ReceiveMbps));
    json = writer.GetJsonString();
    return 0;
}
