// The 100-megabit rings and traffic: the command-block and RFD rings (their
// allocation, initialisation at start, and release), reclaiming and counting
// free blocks, transmit and confirm, loading and transmitting packets, the
// receive unit with its no-resources recovery, receive and counting, the
// control structures and allocation amounts. Every DMA block access copies
// the whole block through a scratch image.
#include <string.h>

#include "kzq7x.h"
#include "kzq7x_blocks.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

using namespace zel::kzq7x;

namespace {

// A ring of nodes with a DMA block each, allocated as one array.
template <typename Node> struct RingKind {
    u32 block_bytes;
    const char *allocating;
    const char *failed;
    const char *placed;
};

constexpr RingKind<KZQ7X_CB_NODE> kCbRing = {KZQ7X_CB_BYTES, "Allocating %d command block descriptors\n",
                                             "CB resource allocation failed.\n",
                                             "CB descriptor ring at physical addr: 0x%08X'%08X\n"};
constexpr RingKind<KZQ7X_RFD_NODE> kRfdRing = {KZQ7X_RFD_BYTES, "Allocating %d receive resources\n",
                                               "RX resource allocation failed.\n",
                                               "RX descriptor ring at physical addr: 0x%08X'%08X\n"};

void FreeNodeBlocks(ADAPTER_HANDLE adapter, KZQ7X_CB_NODE *node)
{
    _ZelFreeDeviceDmaMemory(adapter, node->Block, __FILE__, __LINE__);
    _ZelFreeMemory(node->Packet, __FILE__, __LINE__);
    node->Block = nullptr;
    node->Packet = nullptr;
}

void FreeNodeBlocks(ADAPTER_HANDLE adapter, KZQ7X_RFD_NODE *node)
{
    _ZelFreeDeviceDmaMemory(adapter, node->Block, __FILE__, __LINE__);
    node->Block = nullptr;
}

bool TakeHostBuffer(KZQ7X_CB_NODE *node)
{
    node->Packet = _ZelAllocateMemory(KZQ7X_CB_BYTES, __FILE__, __LINE__);
    return node->Packet != nullptr;
}

bool TakeHostBuffer(KZQ7X_RFD_NODE *)
{
    return true;
}

template <typename Node>
STATUS_CODE AllocateRing(ADAPTER_HANDLE adapter, const RingKind<Node> &kind, u32 count, Node **ring, u32 *ring_count)
{
    if (count == 0 || count == 0xFFFFFFFFu)
        count = sizeof(Node) == sizeof(KZQ7X_CB_NODE) ? KZQ7X_DEFAULT_CBS : KZQ7X_DEFAULT_RFDS;
    Node *nodes = static_cast<Node *>(ZelAllocateArray(count, sizeof(Node)));
    if (!nodes)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(nodes, 0, count * sizeof(Node));
    ZelMaskedDebugPrint(0x200000, kind.allocating, count);
    for (u32 i = 0; i < count; i++) {
        nodes[i].Next = &nodes[(i + 1) % count];
        nodes[i].Prev = &nodes[(i + count - 1) % count];
    }
    for (u32 i = 0; i < count; i++) {
        Node &node = nodes[i];
        node.Block = _ZelAllocateDeviceDmaMemory(adapter, kind.block_bytes, 4096, &node.Physical, __FILE__, __LINE__);
        if (!node.Block || !TakeHostBuffer(&node)) {
            for (u32 j = 0; j <= i; j++)
                FreeNodeBlocks(adapter, &nodes[j]);
            _ZelFreeMemory(nodes, __FILE__, __LINE__);
            ZelMaskedDebugPrint(0x200000, "%s", kind.failed);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        ZelKMemset(node.Block, 0, kind.block_bytes);
    }
    *ring = nodes;
    *ring_count = count;
    ZelMaskedDebugPrint(0x200000, kind.placed, (u32)(nodes[0].Physical >> 32), (u32)nodes[0].Physical);
    return ZEL_SUCCESS;
}

template <typename Node> void FreeRing(ADAPTER_HANDLE adapter, Node **ring, u32 *count)
{
    if (*ring) {
        for (u32 i = 0; i < *count; i++)
            FreeNodeBlocks(adapter, &(*ring)[i]);
        _ZelFreeMemory(*ring, __FILE__, __LINE__);
    }
    *ring = nullptr;
    *count = 0;
}

u16 BlockStatus(const void *dma_block)
{
    u8 header[2];
    ZelKtoUMemcpy(header, dma_block, sizeof(header));
    return Get16(header, 0);
}

} // namespace

STATUS_CODE _ZelKzq7xAllocateTransmitResources(ADAPTER_HANDLE adapter, u32 count, u64)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // An existing ring stays, as the other families keep theirs: a new one
    // laid over it would lose the old blocks, and the controller, suspended
    // on one of them, would never see the next. A caller after another
    // count frees the ring first.
    if (data->CbRing)
        return ZEL_SUCCESS;
    data->CbToCleanUp = data->CbToSend = nullptr;
    const STATUS_CODE status = AllocateRing(adapter, kCbRing, count, &data->CbRing, &data->CbCount);
    data->CbToCleanUp = data->CbToSend = data->CbRing;
    return status;
}

STATUS_CODE _ZelKzq7xAllocateReceiveResources(ADAPTER_HANDLE adapter, u32 count, u64)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // An existing ring stays, as the transmit ring does.
    if (data->RfdRing)
        return ZEL_SUCCESS;
    const STATUS_CODE status = AllocateRing(adapter, kRfdRing, count, &data->RfdRing, &data->RfdCount);
    data->RxToProcess = data->RfdRing;
    return status;
}

STATUS_CODE _ZelKzq7xFreeTransmitResources(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data) {
        ZelMaskedDebugPrint(0x400, "_ZelKzq7xFreeTransmitResources: Handle is not valid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    // The command unit may be suspended on a block of the ring, and goes on
    // along its links when resumed: it is stopped before the ring goes, and
    // a unit that would not stop keeps it.
    if (data->CommandUnitRunning && data->CbRing) {
        const STATUS_CODE stopped = _ZelKzq7xSetTransmitUnit(adapter, 0);
        if (stopped != ZEL_SUCCESS)
            return stopped;
    }
    ZelMaskedDebugPrint(0x400, "_ZelKzq7xFreeTransmitResources: freeing virtual memory.\n");
    FreeRing(adapter, &data->CbRing, &data->CbCount);
    data->CbToSend = data->CbToCleanUp = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xFreeReceiveResources(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data) {
        ZelMaskedDebugPrint(0x400, "_ZelKzq7xFreeReceiveResources: Handle is not valid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    // A running receive unit writes the next frame into the ring's frame
    // descriptors: it is stopped before the ring goes, and a unit that would
    // not stop keeps it.
    if (data->ReceiveUnitRunning && data->RfdRing) {
        const STATUS_CODE stopped = _ZelKzq7xSetReceiveUnit(adapter, 0);
        if (stopped != ZEL_SUCCESS)
            return stopped;
    }
    ZelMaskedDebugPrint(0x400, "_ZelKzq7xFreeReceiveResources: freeing virtual memory.\n");
    FreeRing(adapter, &data->RfdRing, &data->RfdCount);
    data->RxToProcess = nullptr;
    return ZEL_SUCCESS;
}

// A clean command block: all zero but the link and the descriptor array
// address.
void _ZelKzq7xCleanCb(u8 *block)
{
    const u32 link = Get32(block, 4);
    memset(block, 0, KZQ7X_CB_BYTES);
    Put32(block, 4, link);
    Put32(block, 8, 0xFFFFFFFFu);
}

namespace {

// One line per ring node: its header read through a scratch copy. The walk
// follows the successors from the first node and stops where the ring
// closes, at a missing node, or after as many nodes as the ring holds.
template <typename Node>
void PrintRing(const Node *first, u32 count, u8 *header, u32 block_bytes, const char *line_format)
{
    const Node *node = first;
    for (u32 i = 0; node && i < count; i++) {
        ZelKtoUMemcpy(header, node->Block, block_bytes);
        ZelMaskedDebugPrint(0x20, line_format, (int)i, Get16(header, 0), Get16(header, 2), Get32(header, 4),
                            ShowAddress(node).text, ShowAddress(node->Next).text, (u32)node->Physical);
        node = node->Next;
        if (node == first)
            return;
    }
    if (!node)
        ZelMaskedDebugPrint(0x20, "Current = NULL\n");
}

void PrintTransmitRing(const KZQ7X_ADAPTER_DATA *data)
{
    if (!(ZelGetCurrentDebugPrintMask() & 0x20))
        return;
    ZelMaskedDebugPrint(0x20, "Tx pointers: CbToSend=%s, CbToCleanUp=%s\n", ShowAddress(data->CbToSend).text,
                        ShowAddress(data->CbToCleanUp).text);
    Image scratch(KZQ7X_CB_BYTES);
    if (!scratch) {
        ZelMaskedDebugPrint(0x20, "No memory for CB\n");
        return;
    }
    PrintRing(data->CbRing, data->CbCount, scratch.get(), KZQ7X_CB_BYTES,
              "Tx-%02i) Stat=%04x Cmd=%04x Link=%08x Cur=%s Next=%s, Phys=%08x\n");
}

} // namespace

void _ZelKzq7xDebugPrintTransmitRing(ADAPTER_HANDLE adapter)
{
    if (const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter)))
        PrintTransmitRing(data);
}

void _ZelKzq7xDebugPrintReceiveRing(ADAPTER_HANDLE adapter)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data || !(ZelGetCurrentDebugPrintMask() & 0x20))
        return;
    if (!data->RxToProcess) {
        ZelMaskedDebugPrint(0x20, "Rx pointer is NULL\n");
        return;
    }
    ZelMaskedDebugPrint(0x20, "Rx pointers: RxToProcess=%s\n", ShowAddress(data->RxToProcess).text);
    Image scratch(KZQ7X_RFD_BYTES);
    if (!scratch) {
        ZelMaskedDebugPrint(0x20, "No memory for CB\n");
        return;
    }
    PrintRing(data->RfdRing, data->RfdCount, scratch.get(), KZQ7X_RFD_BYTES,
              "Rx-%02i) Stat=%04x Cmd=%04x Link=%08x Cur=%s Next=%s, Phys=%08x\n");
}

// A ring whose block image cannot be had is left as it was and the set-up
// answers 0xC86A2013, so that the start does not run the units over a ring
// it never laid out.
STATUS_CODE _ZelKzq7xSetupTransmitStructures(ADAPTER_STRUCTURE *adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data || !data->CbRing)
        return ZEL_SUCCESS;
    Image image(KZQ7X_CB_BYTES);
    if (!image)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    for (u32 i = 0; i < data->CbCount; i++) {
        KZQ7X_CB_NODE &node = data->CbRing[i];
        memset(image.get(), 0, KZQ7X_CB_BYTES);
        Put32(image.get(), 4, (u32)node.Next->Physical);
        Put32(image.get(), 8, 0xFFFFFFFFu);
        Put16(image.get(), 12, 0x8000);
        ZelUtoKMemcpy(node.Block, image.get(), KZQ7X_CB_BYTES);
        node.ByteCount = 0;
    }
    data->CbToSend = data->CbToCleanUp = data->CbRing;
    PrintTransmitRing(data);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xSetupReceiveStructures(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(0x10000, "Entering _ZelKzq7xSetupReceiveStructures\n");
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data || !data->RfdRing)
        return ZEL_SUCCESS;
    Image image(KZQ7X_RFD_BYTES);
    if (!image)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    for (u32 i = 0; i < data->RfdCount; i++) {
        KZQ7X_RFD_NODE &node = data->RfdRing[i];
        memset(image.get(), 0, KZQ7X_RFD_BYTES);
        Put16(image.get(), 2, node.Next == data->RfdRing ? 0x8000 : 0);
        Put32(image.get(), 4, (u32)node.Next->Physical);
        Put32(image.get(), 8, 0xFFFFFFFFu);
        Put16(image.get(), 14, KZQ7X_RFD_DATA);
        ZelUtoKMemcpy(node.Block, image.get(), KZQ7X_RFD_BYTES);
    }
    data->RxToProcess = data->RfdRing;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xGetTransmitResourceCountOnQueue(ADAPTER_HANDLE adapter, u32, u32 *count)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    Image image(KZQ7X_CB_BYTES);
    if (!image) {
        ZelMaskedDebugPrint(0xA00000, "_ZelKzq7xGetTransmitResourceCountOnQueue: Memory allocation failed\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    *count = 0;
    if (!data->CbRing)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (data->CbToSend != data->CbToCleanUp) {
        // The newest completed block between the oldest unreclaimed one
        // (excluded) and the next to fill (included).
        KZQ7X_CB_NODE *newest = nullptr;
        for (KZQ7X_CB_NODE *node = data->CbToSend; node != data->CbToCleanUp; node = node->Prev) {
            if (BlockStatus(node->Block) & KZQ7X_CB_COMPLETE) {
                newest = node;
                break;
            }
        }
        if (newest) {
            for (KZQ7X_CB_NODE *node = data->CbToCleanUp; node != newest; node = node->Next) {
                ZelKtoUMemcpy(image.get(), node->Block, KZQ7X_CB_BYTES);
                if (Get16(image.get(), 0) & KZQ7X_CB_COMPLETE)
                    data->Statistics[21] += node->ByteCount;
                node->ByteCount = 0;
                _ZelKzq7xCleanCb(image.get());
                ZelUtoKMemcpy(node->Block, image.get(), KZQ7X_CB_BYTES);
            }
            data->CbToCleanUp = newest;
        }
    }
    u32 free_blocks = 0;
    for (KZQ7X_CB_NODE *node = data->CbToSend->Next; node != data->CbToCleanUp; node = node->Next)
        free_blocks++;
    if (data->CbToSend == data->CbToCleanUp)
        free_blocks = data->CbCount - 1;
    *count = free_blocks;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xGetTransmitResourceCount(ADAPTER_HANDLE adapter, u32 *count)
{
    return _ZelKzq7xGetTransmitResourceCountOnQueue(adapter, 0, count);
}

STATUS_CODE _ZelKzq7xTransmitDataOnQueue(ADAPTER_HANDLE adapter, u32, void *frame, u32 length, void *)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data->CommandUnitRunning) {
        ZelMaskedDebugPrint(0x20, "_ZelKzq7xTransmitData: ZEL_ADAPTER_START_REQUIRED!!!\n");
        return KZQ7X_START_REQUIRED;
    }
    // A missing frame is refused before a block is taken: there is nothing
    // to copy into it.
    if (!frame)
        return ZEL_INVALID_PARAMETER;
    // A frame past the largest the controller sends is refused, as the
    // other modules refuse theirs: cut to 1518 bytes with status 0 it would
    // pass for the frame that was asked.
    if (length > KZQ7X_MAX_FRAME)
        return 0xC86A2022u;
    return _ZelKzq7xExecuteCb(adapter, frame, length, &_ZelKzq7xTransmitFrame);
}

STATUS_CODE _ZelKzq7xTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE adapter, u32 queue, void *frame, u32 length,
                                                   u32 polls, void *)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    Image image(KZQ7X_CB_BYTES);
    if (!image)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    if (!data->CommandUnitRunning) {
        ZelMaskedDebugPrint(0x20, "_ZelKzq7xTransmitData: ZEL_ADAPTER_START_REQUIRED!!!\n");
        return KZQ7X_START_REQUIRED;
    }
    const STATUS_CODE status = _ZelKzq7xTransmitDataOnQueue(adapter, queue, frame, length, nullptr);
    if (status != ZEL_SUCCESS)
        return status;
    const KZQ7X_CB_NODE *sent = data->CbToSend->Prev;
    for (u32 i = 0; i < polls; i++) {
        if (BlockStatus(sent->Block) & KZQ7X_CB_COMPLETE)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(1);
    }
    return 0xC86A2024u;
}

STATUS_CODE _ZelKzq7xTransmitData(ADAPTER_HANDLE adapter, void *frame, u32 length, void *ignored)
{
    return _ZelKzq7xTransmitDataOnQueue(adapter, 0, frame, length, ignored);
}

STATUS_CODE _ZelKzq7xTransmitDataAndConfirm(ADAPTER_HANDLE adapter, void *frame, u32 length, u32 polls, void *ignored)
{
    return _ZelKzq7xTransmitDataOnQueueAndConfirm(adapter, 0, frame, length, polls, ignored);
}

// A buffer length that is not a multiple of the packet size would make the
// last copy run past the buffer's end: that packet is cut at the buffer's end.
STATUS_CODE _ZelKzq7xLoadPackets(ADAPTER_HANDLE handle, u32, void *buffer, u32 buffer_length, u32 packet_size,
                                 u32 *count)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || !count || buffer_length == 0 || packet_size == 0 || packet_size > adapter->MaxPacketSize)
        return ZEL_INVALID_PARAMETER;
    u32 free_blocks = 0;
    ZelGetTransmitResourceCount(handle, &free_blocks);
    if (*count > free_blocks)
        *count = free_blocks;
    const u8 *bytes = static_cast<const u8 *>(buffer);
    u32 offset = 0;
    KZQ7X_CB_NODE *node = data->CbToSend;
    for (u32 i = 0; i < *count && node; i++, node = node->Next) {
        if (offset >= buffer_length)
            offset = 0;
        const u32 length = buffer_length - offset < packet_size ? buffer_length - offset : packet_size;
        memcpy(node->Packet, bytes + offset, length);
        node->PacketLength = length;
        offset += packet_size;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xTransmitPackets(ADAPTER_HANDLE adapter, u32 queue, void *buffer, u32 buffer_length,
                                     s32 packet_size, u32 *count)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    KZQ7X_CB_NODE *first = data->CbToSend;
    STATUS_CODE status = ZEL_SUCCESS;
    if (buffer) {
        status = ZelLoadPackets(adapter, queue, buffer, buffer_length, (u32)packet_size, count);
        ZelMaskedDebugPrint(0x20, "Packet Count from ZelLoadPackets = %d\n", *count);
        // A refused load put no packet of this call into the blocks: sending
        // them would put stale or empty frames on the wire under a success.
        if (status != ZEL_SUCCESS)
            return status;
    } else {
        u32 free_blocks = 0;
        ZelGetTransmitResourceCount(adapter, &free_blocks);
        if (*count > free_blocks)
            *count = free_blocks;
        ZelMaskedDebugPrint(0x20, "Packet Count = %d\n", *count);
    }
    KZQ7X_CB_NODE *node = first;
    for (u32 i = 0; i < *count && node; i++, node = node->Next)
        status = ZelTransmitData(adapter, node->Packet, node->PacketLength, nullptr);
    return status;
}

namespace {

// The receive unit status bits with the read's status: a unit whose status
// could not be read has not been seen to start or to stop.
STATUS_CODE ReadReceiveUnitStatus(ADAPTER_HANDLE adapter, u8 *ru)
{
    u16 status = 0;
    const STATUS_CODE read = ZelReadMacRegister16(adapter, KZQ7X_CSR_STATUS, &status);
    *ru = (u8)(status & 0x3C);
    return read;
}

} // namespace

u8 _ZelKzq7xGetReceiveUnitStatus(ADAPTER_HANDLE adapter)
{
    u8 ru = 0;
    (void)ReadReceiveUnitStatus(adapter, &ru);
    return ru;
}

STATUS_CODE _ZelKzq7xSetReceiveUnit(ADAPTER_HANDLE adapter, u8 enable)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (enable == 1 && !data->ReceiveUnitRunning) {
        ZelMaskedDebugPrint(0x800, "Enabling the receive unit\n");
        if (!data->RfdRing)
            return KZQ7X_START_REQUIRED;
        const STATUS_CODE status = _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_RU_START, data->RfdRing->Physical);
        ZelDelayMilliseconds(10);
        u8 ru = 0;
        if (const STATUS_CODE read = ReadReceiveUnitStatus(adapter, &ru)) {
            data->ReceiveUnitRunning = 0;
            return read;
        }
        if (ru == KZQ7X_RU_READY) {
            data->ReceiveUnitRunning = 1;
            return status;
        }
        ZelMaskedDebugPrint(0x800, "RU did not start RuStatus = %02X\n", ru);
        data->ReceiveUnitRunning = 0;
        return KZQ7X_START_REQUIRED;
    }
    if (enable == 0 && data->ReceiveUnitRunning) {
        ZelMaskedDebugPrint(0x800, "Stopping the receive unit\n");
        const STATUS_CODE status = _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_RU_ABORT, 0);
        ZelDelayMilliseconds(10);
        u8 ru = 0;
        if (const STATUS_CODE read = ReadReceiveUnitStatus(adapter, &ru))
            return read; // still counted as running
        if (ru == KZQ7X_RU_READY) {
            ZelMaskedDebugPrint(0x800, "RU did not stop\n");
            return KZQ7X_START_REQUIRED;
        }
        data->ReceiveUnitRunning = 0;
        return status;
    }
    return ZEL_SUCCESS;
}

void _ZelKzq7xCheckReceiveNoResources(ADAPTER_HANDLE adapter)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    if (!data || !data->RxToProcess || _ZelKzq7xGetReceiveUnitStatus(adapter) != KZQ7X_RU_NO_RESOURCES)
        return;
    ZelMaskedDebugPrint(0x20, "RNR at Rx pointers: RxToProcess=%s\n", ShowAddress(data->RxToProcess).text);
    _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_RU_START, data->RxToProcess->Physical);
}

namespace {

// Gives the RFD at RxToProcess back to the receive frame area, through a
// scratch image of one RFD: cleared, with the end-of-list mark, which its
// predecessor loses.
void GiveRfdBack(const KZQ7X_ADAPTER_DATA *data, u8 *image)
{
    const KZQ7X_RFD_NODE *node = data->RxToProcess;
    ZelKtoUMemcpy(image, node->Block, KZQ7X_RFD_BYTES);
    Put16(image, 0, 0);
    Put16(image, 2, 0x8000);
    Put32(image, 8, 0xFFFFFFFFu);
    Put16(image, 12, 0);
    Put16(image, 14, KZQ7X_RFD_DATA);
    ZelUtoKMemcpy(node->Block, image, KZQ7X_RFD_BYTES);
    ZelKtoUMemcpy(image, node->Prev->Block, KZQ7X_RFD_BYTES);
    Put16(image, 2, 0);
    ZelUtoKMemcpy(node->Prev->Block, image, KZQ7X_RFD_BYTES);
}

} // namespace

void _ZelKzq7xReturnRfdToRfa(ADAPTER_HANDLE adapter)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    Image image(KZQ7X_RFD_BYTES);
    if (!image) {
        ZelMaskedDebugPrint(0xA00000, "_ZelKzq7xReturnRfdToRfa: Memory allocation failed\n");
        return;
    }
    GiveRfdBack(data, image.get());
}

STATUS_CODE _ZelKzq7xReceiveDataOnQueue(ADAPTER_HANDLE adapter, u32, void *buffer, u32 *length, s32 *end_of_frame)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    Image image(KZQ7X_RFD_BYTES);
    if (!image) {
        ZelMaskedDebugPrint(0xA00000, "_ZelKzq7xReceiveDataOnQueue: Memory allocation failed\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    if (!data->RfdRing || !data->RxToProcess)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZelKtoUMemcpy(image.get(), data->RxToProcess->Block, KZQ7X_RFD_BYTES);
    if (!(Get16(image.get(), 0) & 0x8000)) {
        _ZelKzq7xCheckReceiveNoResources(adapter);
        return 0xC86A2023u;
    }
    const u16 actual = Get16(image.get(), 12);
    const STATUS_CODE status = (actual & 0xC000) == 0xC000 ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
    if (end_of_frame)
        *end_of_frame = (actual & 0x8000) ? 1 : 0;
    u32 frame_length = actual & 0x3FFF;
    if (frame_length > KZQ7X_RFD_DATA)
        frame_length = KZQ7X_RFD_DATA;
    if (buffer && length && *length) {
        if (*length > frame_length)
            *length = frame_length;
        memcpy(buffer, image.get() + 16, *length);
    }
    data->Statistics[22] += frame_length;
    // The frame is copied out: the RFD goes back through the scratch image
    // this receive already holds, so it cannot be left out for want of
    // memory (it would come round again as a frame received twice).
    GiveRfdBack(data, image.get());
    _ZelKzq7xCheckReceiveNoResources(adapter);
    data->RxToProcess = data->RxToProcess->Next;
    return status;
}

STATUS_CODE _ZelKzq7xGetReceiveResourceCountOnQueue(ADAPTER_HANDLE adapter, u32, u32 *count)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    Image image(KZQ7X_RFD_BYTES);
    if (!image)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    *count = 0;
    if (!data->RfdRing || !data->RxToProcess)
        return ZEL_RESOURCE_UNAVAILABLE;
    const KZQ7X_RFD_NODE *node = data->RxToProcess;
    do {
        ZelKtoUMemcpy(image.get(), node->Block, KZQ7X_RFD_BYTES);
        if (!(Get16(image.get(), 0) & 0x8000))
            break;
        (*count)++;
        node = node->Next;
    } while (node != data->RxToProcess);
    if (*count == 0)
        _ZelKzq7xCheckReceiveNoResources(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xReceiveData(ADAPTER_HANDLE adapter, void *buffer, u32 *length, s32 *end_of_frame)
{
    return _ZelKzq7xReceiveDataOnQueue(adapter, 0, buffer, length, end_of_frame);
}

STATUS_CODE _ZelKzq7xGetReceivePacketsPending(ADAPTER_HANDLE adapter, u32 *count)
{
    return _ZelKzq7xGetReceiveResourceCountOnQueue(adapter, 0, count);
}

namespace {

// The first node of a ring copied out; 0xC86A2003 without a ring.
template <typename Node> STATUS_CODE CopyFirstNode(ADAPTER_HANDLE adapter, void *out, Node *KZQ7X_ADAPTER_DATA::*ring)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!out)
        return ZEL_INVALID_PARAMETER;
    if (!(data->*ring))
        return KZQ7X_START_REQUIRED;
    memcpy(out, data->*ring, sizeof(Node));
    return ZEL_SUCCESS;
}

// The node count of a ring; 0 and 0xC86A2014 without a ring.
template <typename Node>
STATUS_CODE RingAmount(ADAPTER_HANDLE adapter, u32 *count, Node *KZQ7X_ADAPTER_DATA::*ring,
                       u32 KZQ7X_ADAPTER_DATA::*nodes)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = data->*ring ? data->*nodes : 0;
    return data->*ring ? ZEL_SUCCESS : ZEL_RESOURCE_UNAVAILABLE;
}

} // namespace

STATUS_CODE _ZelKzq7xGetTxControlStructure(ADAPTER_HANDLE adapter, TX_QUEUE_CONTROL *node)
{
    return CopyFirstNode(adapter, node, &KZQ7X_ADAPTER_DATA::CbRing);
}

STATUS_CODE _ZelKzq7xGetRxControlStructure(ADAPTER_HANDLE adapter, RX_QUEUE_CONTROL *node)
{
    return CopyFirstNode(adapter, node, &KZQ7X_ADAPTER_DATA::RfdRing);
}

STATUS_CODE _ZelKzq7xGetTxResourceAllocationAmount(ADAPTER_HANDLE adapter, u32 *count)
{
    return RingAmount(adapter, count, &KZQ7X_ADAPTER_DATA::CbRing, &KZQ7X_ADAPTER_DATA::CbCount);
}

STATUS_CODE _ZelKzq7xGetRxResourceAllocationAmount(ADAPTER_HANDLE adapter, u32 *count)
{
    return RingAmount(adapter, count, &KZQ7X_ADAPTER_DATA::RfdRing, &KZQ7X_ADAPTER_DATA::RfdCount);
}
