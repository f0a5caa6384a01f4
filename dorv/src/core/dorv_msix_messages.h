/* What the families' MSI-X tests share: a vector's message dword in DMA
 * memory (read, written), whether a message arrived (the message is the
 * vector's cause bits inverted, so every other bit must be set), the first
 * dword of the function's MSI-X capability, and the MSI-X state a test
 * changes. */
#ifndef DORV_MSIX_MESSAGES_H
#define DORV_MSIX_MESSAGES_H

#include "dorv.h"
#include "dorv_register_tests.h"
#include "zel_debug.h"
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

/* The MSI-X state a test changes: a save area for the table (four dwords a
 * vector) and the saved MSI and MSI-X control words. Begin allocates the area
 * and switches the function to MSI-X, SwitchBack puts the control words
 * back; the area is freed by Release or at the end of the session. */
constexpr u32 kSaveAreaBytes = 2048;
constexpr u32 kSaveAreaEntries = kSaveAreaBytes / 16;
constexpr u32 kSessionFailMask = 0x900000;

struct Session {
    _ADAPTER_NODE *node;
    u32 *save_area = nullptr;
    u32 msi_saved = 0, msix_saved = 0;

    explicit Session(_ADAPTER_NODE *n) : node(n) {}
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() { Release(); }

    bool Begin()
    {
        save_area = static_cast<u32 *>(_ZelAllocateMemory(kSaveAreaBytes, __FILE__, __LINE__));
        if (!save_area) {
            ZelMaskedDebugPrint(kSessionFailMask, "Could not allocate memory to save current MSI-X table\n");
            return false;
        }
        _DorvGenericSetMsiTypeInterrupts(node, 0, 1, &msi_saved, &msix_saved);
        return true;
    }
    void SwitchBack() { _DorvGenericSetMsiTypeInterrupts(node, 0, 0, &msi_saved, &msix_saved); }
    void Release()
    {
        if (save_area)
            _ZelFreeMemory(save_area, __FILE__, __LINE__);
        save_area = nullptr;
    }
};

} // namespace dorv::msix

#endif
