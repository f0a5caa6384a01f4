// Pieces the traffic loops share: packet buffers that free themselves, the
// count tests, the rebuild rule, and the lines every lock-step loop prints.
#ifndef DORVDIAG_TRAFFIC_INTERNAL_H
#define DORVDIAG_TRAFFIC_INTERNAL_H

#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "zel_link_calls.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace dorv::traffic {

constexpr u32 kEntryMask = 0x10000;
constexpr u32 kTestMask = 0x100000;
constexpr u32 kErrorMask = 0x900000;
constexpr u32 kTransmitMask = 0x18;
constexpr u32 kQueueMask = 0x20;
constexpr u32 kConfirmTimeoutMs = 500;

// A zeroed 16 KiB packet buffer from the access layer's allocator, freed
// when it goes out of scope; null when memory ran out.
class PacketBuffer {
public:
    explicit PacketBuffer(bool wanted = true)
        : data_(wanted ? static_cast<u8 *>(ZelAllocateMemory(DORV_PACKET_BUFFER_BYTES)) : nullptr)
    {
    }
    ~PacketBuffer()
    {
        if (data_)
            ZelFreeMemory(data_);
    }
    PacketBuffer(const PacketBuffer &) = delete;
    PacketBuffer &operator=(const PacketBuffer &) = delete;
    u8 *get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    void Clear() { std::memset(data_, 0, DORV_PACKET_BUFFER_BYTES); }

private:
    u8 *data_;
};

// The family's default link without loopback, after a loopback test.
inline void ResetToDefaultLink(_ADAPTER_NODE *node)
{
    LINK_SETTINGS defaults = {};
    if (_DorvGetDefaultLinkSettings(node, &defaults) == ZEL_SUCCESS) {
        defaults.LoopbackMode = 0;
        ZelResetLink(node->AdapterHandle, &defaults, nullptr);
    }
}

// PacketsToSend and PacketsToReceive of 0 and 0xFFFFFFFF set no limit.
inline bool Limited(u64 count)
{
    return count != 0 && count != DORV_NO_PACKET_LIMIT;
}

// Random content makes every round build a fresh packet.
inline bool RandomContent(const _DORV_TXRX_PARAMETERS &p)
{
    return p.GenerateRandomPacketData == 1 || p.GenerateRandomPayloadData == 1 || p.GenerateRandomPacketSize == 1;
}
inline bool AnyRandomFlag(const _DORV_TXRX_PARAMETERS &p)
{
    return RandomContent(p) || p.GenerateRandomPayloadSize == 1;
}

inline const char *StatusText(STATUS_CODE status)
{
    return _DorvLookupStatusCodeString(status, nullptr);
}

// The parameter record and the banner of a lock-step loop, its entering
// line first.
void PrintLockStepBanner(const _DORV_TXRX_PARAMETERS *parameters, const char *entering_line);
// The banner, then the node and link checks that open a lock-step loop: 0
// to go on, 1 without a node or record, 0xC86A2008 without a valid link or
// loopback state.
STATUS_CODE BeginLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const char *entering_line,
                          _DORV_EVENT *stop);
// The two lines of a round whose packet never came.
void PrintMissingPacket(const _ADAPTER_NODE *node);
// The lines of a rejected packet; with_status adds "Status = %x.".
void PrintRejected(const _ADAPTER_NODE *node, bool with_status, STATUS_CODE status);
// The finish block of a lock-step loop and its result line.
void PrintFinishStats(const _ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, const char *title,
                      STATUS_CODE result);
// A transmit that failed: the queue, the status and its text.
void PrintTransmitFailure(u32 queue, STATUS_CODE status);

// The receive-done and transmit-done checks that end every lock-step round.
// The sent count is taken from the node's count at the start when
// count_from_baseline is set; the received count only when
// receive_from_baseline is set too (frames of earlier runs then do not meet
// this run's target).
struct DoneChecks {
    bool transmit = false;
    bool receive = false;
    u64 baseline = 0;
    u64 receive_baseline = 0;
    bool from_baseline = true;
    void Start(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p, bool count_from_baseline,
               bool receive_from_baseline = false);
    // True once both are done.
    bool Update(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p);
};

// The ring modes: the five explanation lines after the entering line, the
// packets one ring call asks for (the ring's size into *ring), loading the
// current transmit queue's ring, and counting what a ring call sent.
void PrintRingExplanation(const char *entering_line);
u32 RingPacketsPerCall(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p, u32 *ring);
STATUS_CODE LoadRing(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination, u8 *packet,
                     u32 length, u32 per_call);
void CountRingPackets(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 sent);

} // namespace dorv::traffic

#endif
