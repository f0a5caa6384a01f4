/* What the families' MSI-X tests share: a vector's message dword in DMA
 * memory (read, written), whether a message arrived (the message is the
 * vector's cause bits inverted, so every other bit must be set), the first
 * dword of the function's MSI-X capability and its table's size, the
 * auto-clear pass's verdict, and the MSI-X state a test changes. */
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
 * back; the area is freed by Release or at the end of the session. A switch
 * that fails makes Begin false. */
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
        // A switch that failed has put back what it changed: nothing to test.
        if (_DorvGenericSetMsiTypeInterrupts(node, 0, 1, &msi_saved, &msix_saved) != ZEL_SUCCESS) {
            Release();
            return false;
        }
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

/* The entries of the function's MSI-X table (message control bits 10:0,
 * plus 1); false, with "Cannot read the MSI-X message control word" under
 * 0x900000, when the capability cannot be read: a test that does not know
 * its table cannot say how many vectors it is to judge. */
inline bool TableEntries(_ADAPTER_NODE *node, u32 *entries)
{
    u32 dword = 0;
    if (ZelReadPciConfig32(node->DeviceLocation, node->MsiXCapabilityOffset / 4, &dword) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSessionFailMask, "Cannot read the MSI-X message control word\n");
        return false;
    }
    *entries = ((dword >> 16) & 0x7FF) + 1;
    return true;
}

/* Reads the extended cause register at `eicr` for an auto-clear verdict:
 * false (value 0, "Cannot read EICR" under 0x900000) when the read fails,
 * since a cause register that cannot be read proves nothing cleared. */
inline bool ReadCauses(ADAPTER_HANDLE handle, u32 eicr, u32 *value)
{
    *value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, eicr, value);
    if (read == ZEL_SUCCESS)
        return true;
    *value = 0;
    ZelMaskedDebugPrint(0x900000, "Cannot read EICR (0x%05x): %s\n", eicr, ZelGetStatusCodeDescription(read));
    return false;
}

/* The auto-clear pass's verdict: all n vectors passed and the extended cause
 * register at `eicr` reads back with its low 16 bits clear. A cause register
 * that cannot be read fails the pass like a cause left set. The failure lines
 * go out under 0x900000. */
inline bool AutoClearHeld(ADAPTER_HANDLE handle, u32 eicr, u32 passed, u32 n)
{
    u32 value = 0;
    const bool read = ReadCauses(handle, eicr, &value);
    value &= 0xFFFF;
    if (read && passed == n && value == 0)
        return true;
    ZelMaskedDebugPrint(0x900000, "MSI-X Interrupt Test:  Failed Auto-Clear test.");
    ZelMaskedDebugPrint(0x900000, "Vectors test %d out of %d. InterruptRegister = 0x%08x (should be 0).", passed, n,
                        value);
    return false;
}

} // namespace dorv::msix

#endif
