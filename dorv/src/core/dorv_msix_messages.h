/* What the families' MSI-X tests share: a vector's message dword in DMA
 * memory (read, written), whether a message arrived (the message is the
 * vector's cause bits inverted, so every other bit must be set), and the
 * first dword of the function's MSI-X capability. */
#ifndef DORV_MSIX_MESSAGES_H
#define DORV_MSIX_MESSAGES_H

#include "dorv.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace dorv::msix {

inline u32 Message(const _DORV_MSIX_VECTOR &vector)
{
    u32 value = 0;
    ZelKtoUMemcpy(&value, vector.Address, sizeof(value));
    return value;
}

inline void SetMessage(const _DORV_MSIX_VECTOR &vector, u32 value)
{
    ZelUtoKMemcpy(vector.Address, &value, sizeof(value));
}

inline bool Arrived(const _DORV_MSIX_VECTOR &vector, u32 message)
{
    return (message | vector.Bit) == 0xFFFFFFFFu;
}

/* Message control in bits 31:16 (table size - 1 in its bits 10:0). */
inline u32 CapabilityDword(_ADAPTER_NODE *node)
{
    u32 dword = 0;
    ZelReadPciConfig32(node->DeviceLocation, node->MsiXCapabilityOffset / 4, &dword);
    return dword;
}

} // namespace dorv::msix

#endif
