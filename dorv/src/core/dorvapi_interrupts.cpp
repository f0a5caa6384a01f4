// Interrupt-test resources of a node: the MSI-X vectors with the DMA page
// their messages write, and the DMA page of the MSI test.
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

constexpr u32 kDmaPageBytes = 4096;

} // namespace

void _DorvFreeInterruptResources(_ADAPTER_NODE *node)
{
    if (!node)
        return;
    if (node->MsiXVectors)
        ZelFreeMemory(node->MsiXVectors);
    if (node->MsiXDmaPage)
        ZelFreeDeviceDmaMemory(node->AdapterHandle, node->MsiXDmaPage);
    if (node->MsiDmaPage)
        ZelFreeDeviceDmaMemory(node->AdapterHandle, node->MsiDmaPage);
    node->MsiXVectors = nullptr;
    node->MsiXDmaPage = nullptr;
    node->MsiXVectorCount = 0;
    node->MsiDmaPage = nullptr;
    node->MsiDmaPagePhysical = 0;
}

void DorvSetExtendedInterruptCapabilities(_ADAPTER_NODE *node)
{
    if (!node)
        return;
    // A second set-up replaces the first one's pages instead of losing them.
    _DorvFreeInterruptResources(node);
    const ADAPTER_HANDLE handle = node->AdapterHandle;

    u32 mask = 0;
    u8 present = 0;
    if (ZelGetMsiXCapabilities(handle, &mask, &node->MsiXTableAddress, &node->MsiXTableOffset,
                               &node->MsiXCapabilityOffset, &present) == ZEL_SUCCESS &&
        present == 1) {
        u32 count = 0;
        for (u32 bits = mask; bits; bits &= bits - 1)
            count++;
        node->MsiXVectorCount = count;
        auto *vectors = static_cast<_DORV_MSIX_VECTOR *>(ZelAllocateMemory(count * sizeof(_DORV_MSIX_VECTOR)));
        u64 physical = 0;
        u32 *page = nullptr;
        if (vectors)
            page = static_cast<u32 *>(ZelAllocateDeviceDmaMemory(handle, kDmaPageBytes, kDmaPageBytes, &physical));
        if (!vectors || !page) {
            if (vectors)
                ZelFreeMemory(vectors);
            node->MsiXVectorCount = 0;
        } else {
            node->MsiXVectors = vectors;
            node->MsiXDmaPage = page;
            u32 entry = 0;
            for (u32 bit = 0; bit < 32; bit++) {
                if (!(mask & (1u << bit)))
                    continue;
                vectors[entry].PhysicalAddress = physical + 4ull * entry;
                vectors[entry].Address = page + entry;
                vectors[entry].ClearMask = ~(1u << bit);
                vectors[entry].Bit = 1u << bit;
                entry++;
            }
        }
    }

    present = 0;
    if (ZelGetMsiCapabilities(handle, &node->MsiCapabilityOffset, &present) == ZEL_SUCCESS && present == 1) {
        node->MsiDmaPage =
            ZelAllocateDeviceDmaMemory(handle, kDmaPageBytes, kDmaPageBytes, &node->MsiDmaPagePhysical);
        if (!node->MsiDmaPage)
            node->MsiDmaPagePhysical = 0;
    }
}
