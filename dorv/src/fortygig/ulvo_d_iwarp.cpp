// The 40-gigabit family's protocol-engine tests: the basic test (engine up,
// one ARP entry added and removed, engine down) and the iWARP loopback test
// (two connections 192.168.1.1 <-> 192.168.1.2 on port 1234, five 1024-byte
// buffers sent from queue 1 into queue 2's registered memory). Whatever step
// fails, the steering tags, both connections and the engine are released
// again, so the engine holds nothing of a run afterwards.
#include <cstring>
#include <memory>

#include "dorv_internal.h"
#include "dorv_packet.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_pe.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kPeMask = 0x2000200;
constexpr STATUS_CODE kPeFailed = 0xC86B6009u;
constexpr u32 kUlvoDIwarpBufferBytes = 1024;
constexpr u32 kBuffers = 5;
constexpr u32 kAddress1 = 0xC0A80101, kAddress2 = 0xC0A80102; // 192.168.1.1 and .2
constexpr u16 kPort = 1234;
constexpr u16 kStagAccess = 0x0F; // local and remote read and write

#define PE_LOG(...) ZelMaskedDebugPrint(kPeMask, __VA_ARGS__)

// One side of the loopback: its connection and its five registered buffers.
struct Queue {
    ULVO_IWARP_CONNECTION_INFO request = {};
    ULVO_IWARP_RESOURCES resources = {};
    bool connected = false;
    ULVO_IWARP_MEMORY_REGION tags[kBuffers] = {};
    u32 registered = 0;
};

// The request of queue n (1 or 2): to the other queue's address, its number
// as ARP entry, queue pair and completion queue.
void Describe(Queue &queue, u32 number, u8 *mac)
{
    queue.request.mac_address = mac;
    queue.request.arp_index = (u16)number;
    queue.request.qp_id = queue.request.cq_id = number;
    queue.request.local_ip = number == 1 ? kAddress1 : kAddress2;
    queue.request.remote_ip = number == 1 ? kAddress2 : kAddress1;
    queue.request.local_port = queue.request.remote_port = kPort;
}

// Frees the queue's tags and then its connection; the message and 0xC86B6009
// when the connection cannot be freed.
STATUS_CODE Release(ADAPTER_HANDLE handle, Queue &queue, u32 number)
{
    for (u32 k = 0; k < queue.registered; k++)
        _ZelUlvoFreePeSteeringTag(handle, &queue.tags[k]);
    queue.registered = 0;
    if (!queue.connected)
        return ZEL_SUCCESS;
    queue.connected = false;
    if (_ZelUlvoFreeIwarpResources(handle, &queue.resources) != ZEL_SUCCESS) {
        PE_LOG("Failed to free iWARP resources for queue #%u\n", number);
        return kPeFailed;
    }
    return ZEL_SUCCESS;
}

// Steps on a running engine with both queues' records: connect, register,
// fill, exchange, compare. 0 or 0xC86B6009.
STATUS_CODE Exchange(_ADAPTER_NODE *node, Queue &first, Queue &second)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    Queue *queues[2] = {&first, &second};
    for (u32 n = 0; n < 2; n++) {
        // The record keeps what a refused connection made before the refusal:
        // it is freed all the same.
        queues[n]->connected = true;
        if (_ZelUlvoInitializeIwarpResources(handle, &queues[n]->request, &queues[n]->resources) != ZEL_SUCCESS) {
            PE_LOG("Failed to allocate iWARP resources for queue #%u\n", n + 1);
            return kPeFailed;
        }
    }

    // Queue 1's tags with the packet data, then queue 2's (indices 1-5, 6-10).
    std::unique_ptr<u8[]> data(new u8[kBuffers * kUlvoDIwarpBufferBytes]());
    for (u32 n = 0; n < 2; n++) {
        Queue &queue = *queues[n];
        for (u32 k = 0; k < kBuffers; k++) {
            // A tag whose registration is refused may still be allocated in
            // the engine: its index and domain are kept so that it is freed.
            queue.tags[k].stag_index = n * kBuffers + k + 1;
            queue.tags[k].pd = &queue.resources.pd;
            queue.registered++;
            if (_ZelUlvoRegisterPeSteeringTag(handle, &queue.resources.pd, n * kBuffers + k + 1, kUlvoDIwarpBufferBytes,
                                              kStagAccess, &queue.tags[k]) != ZEL_SUCCESS) {
                PE_LOG("Failed to allocate STag resources for queue #%u\n", n + 1);
                return kPeFailed;
            }
            if (n == 0) {
                u8 *buffer = data.get() + k * kUlvoDIwarpBufferBytes;
                _DorvBuildPacketData(node, 1, buffer, (u16)kUlvoDIwarpBufferBytes, nullptr, 0);
                ZelUtoKMemcpy(queue.tags[k].va, buffer, kUlvoDIwarpBufferBytes);
            }
        }
    }

    // Five receives posted on queue 2, five sends on queue 1 each with its
    // completion, then queue 2's five completions.
    ulviw_cq_poll_info info = {};
    for (u32 k = 0; k < kBuffers; k++) {
        if (_ZelUlvoPostWorkRequestToIwarpReceiveQueue(&second.tags[k], &second.resources, k) != ZEL_SUCCESS) {
            PE_LOG("Failed to post receive work request #%u\n", k);
            return kPeFailed;
        }
    }
    for (u32 k = 0; k < kBuffers; k++) {
        if (_ZelUlvoPostWorkRequestToIwarpSendQueue(&first.tags[k], &first.resources, k) != ZEL_SUCCESS) {
            PE_LOG("Failed to post send work request #%u\n", k);
            return kPeFailed;
        }
        info = {};
        if (_ZelUlvoGetWorkQueueCompletion(&first.resources, &info) != ZEL_SUCCESS || info.comp_status != 0) {
            PE_LOG("Send work request #%u did not complete\n", k);
            return kPeFailed;
        }
    }
    for (u32 k = 0; k < kBuffers; k++) {
        info = {};
        if (_ZelUlvoGetWorkQueueCompletion(&second.resources, &info) != ZEL_SUCCESS || info.comp_status != 0) {
            PE_LOG("Receive work request #%u did not complete\n", k);
            return kPeFailed;
        }
    }

    std::unique_ptr<u8[]> arrived(new u8[kUlvoDIwarpBufferBytes]());
    for (u32 k = 0; k < kBuffers; k++) {
        ZelKtoUMemcpy(arrived.get(), second.tags[k].va, kUlvoDIwarpBufferBytes);
        if (std::memcmp(arrived.get(), data.get() + k * kUlvoDIwarpBufferBytes, kUlvoDIwarpBufferBytes) != 0) {
            PE_LOG("Data received on queue #2 differs from buffer #%u\n", k);
            return kPeFailed;
        }
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvUlvoPreconfiguredPeBasicTest(_ADAPTER_NODE *node)
{
    if (!node || !node->AdapterHandle)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    PE_LOG("Entering %s\n", __func__);
    STATUS_CODE status = ZEL_SUCCESS;
    // A refused bring-up keeps what it made: the release below takes it down.
    if (_ZelUlvoInitializeProtocolEngine(handle, 0, 1) != ZEL_SUCCESS) {
        PE_LOG("Failed to initialize PE: Protocol Engine is disabled\n");
        status = kPeFailed;
    } else if (ZelReadAdapterMacAddress(handle, node->PermanentNetAddress) != ZEL_SUCCESS) {
        // Without the address the engine is not exercised: no pass.
        PE_LOG("Failed to read MAC address\n");
        status = kPeFailed;
    } else if (_ZelUlvoManagePeArpTable(handle, node->PermanentNetAddress, 0) != ZEL_SUCCESS) {
        PE_LOG("Failed to initialize PE: Protocol Engine is disabled\n");
        status = kPeFailed;
    } else if (_ZelUlvoManagePeArpTable(handle, nullptr, 0) != ZEL_SUCCESS) {
        PE_LOG("Manage ARP Table failed to remove entry\n");
        status = kPeFailed;
    }
    if (_ZelUlvoReleaseProtocolEngine(handle) != ZEL_SUCCESS) {
        PE_LOG("Failed to free PE\n");
        status = kPeFailed;
    }
    return status;
}

STATUS_CODE _DorvUlvoPreconfiguredIwarpLoopbackTest(_ADAPTER_NODE *node, void *)
{
    if (!node || !node->AdapterHandle)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    PE_LOG("Entering %s\n", __func__);
    if (ZelReadAdapterMacAddress(handle, node->PermanentNetAddress) != ZEL_SUCCESS)
        return kPeFailed;
    STATUS_CODE status = ZEL_SUCCESS;
    // A refused bring-up keeps what it made: the release below takes it down.
    if (_ZelUlvoInitializeProtocolEngine(handle, 0, 1) != ZEL_SUCCESS) {
        PE_LOG("Failed to initialize PE: Protocol Engine is disabled\n");
        status = kPeFailed;
    } else {
        std::unique_ptr<Queue> first(new Queue), second(new Queue);
        Describe(*first, 1, node->PermanentNetAddress);
        Describe(*second, 2, node->PermanentNetAddress);
        status = Exchange(node, *first, *second);
        const STATUS_CODE freed2 = Release(handle, *second, 2);
        const STATUS_CODE freed1 = Release(handle, *first, 1);
        if (status == ZEL_SUCCESS)
            status = freed2 != ZEL_SUCCESS ? freed2 : freed1;
    }
    // The exchange is what this test answers for: an engine that cannot be
    // released is reported and leaves the answer as it stands.
    if (_ZelUlvoReleaseProtocolEngine(handle) != ZEL_SUCCESS)
        PE_LOG("Failed to free PE\n");
    return status;
}
