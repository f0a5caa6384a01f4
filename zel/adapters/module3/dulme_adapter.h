/* The 10-gigabit module's open adapters: the private data each one carries
 * (the shared-code record first, then the module's own fields), the
 * INIT_FLAGS bits the module reads, its statuses and its helpers. */
#ifndef ZEL_MODULE3_DULME_ADAPTER_H
#define ZEL_MODULE3_DULME_ADAPTER_H

#include "dulme.h"
#include "shared/dulme_hw.h"

#define DULME_FLAG_CONFIG_WINDOW 0x2u
#define DULME_FLAG_PORT_IO 0x4u
#define DULME_FLAG_REGISTER_PATH 0x6u
#define DULME_FLAG_BASE_DRIVER 0x2000u
#define DULME_FLAG_BASE_DRIVER_IF_EXCLUSIVE 0x4000u
#define DULME_FLAG_PCI_COMMAND 0x8000000u
#define DULME_FLAG_NVM 0x20000000u
#define DULME_FLAG_FULL 0x40000000u
#define DULME_FLAG_TXRX 0x80000000u

#define DULME_INVALID_REGISTER 0xC86A2006u
#define DULME_REGISTERS_UNREACHABLE 0xC86A2054u
#define DULME_HARDWARE_FAILURE 0xC86A2019u
#define DULME_WRONG_MODULE 0xC86A201Fu

#define DULME_MSIX_WINDOW_SIZE 0x4000u
#define DULME_STATUS_REGISTER 0x00008u
#define DULME_STATISTICS_WORDS 200u

typedef struct _DULME_PRIVATE {
    struct dulme_hw Hw;
    u32 TxQueueCount;
    u32 RxQueueCount;
    u32 CurrentTxQueue;
    u32 CurrentRxQueue;
    u32 TxPacketBufferLayout;
    u32 RxPacketBufferLayout;
    u32 TxFifoSize;
    u32 RxFifoSize;
    u32 TxDescriptorCacheSize;
    u32 RxDescriptorCacheSize;
    void *TxQueues;
    void *RxQueues;
    u32 LoopbackMode;
    u64 Statistics[DULME_STATISTICS_WORDS];
    /* The operation name the last fill chose per slot (null: emptied or never named). */
    const char *FilledNames[ZEL_FUNCTION_TABLE_SIZE];
    u8 FilledPending[ZEL_FUNCTION_TABLE_SIZE];
    /* A physical function: the VFs it enabled last (0 after disabling). */
    u32 VfCount;
    /* A virtual function: its number (16 for the first), hardware
     * initialised, stopped, and the link state its last change check saw. */
    u32 VfNumber;
    u8 VfInitialized;
    u8 VfStopped;
    u8 VfLinkUp;
    /* The flash was mapped and identified once (the size query runs it once). */
    u8 FlashIdentified;
} DULME_PRIVATE;

#ifdef __cplusplus
static_assert(sizeof(((DULME_PRIVATE *)0)->Statistics) == 1600, "200 statistics counters");

namespace zel::dulme {

inline u32 CodeOf(const ADAPTER_STRUCTURE *adapter)
{
    return (u32)adapter->MacType;
}
inline DULME_PRIVATE *PrivateOf(const ADAPTER_STRUCTURE *adapter)
{
    return static_cast<DULME_PRIVATE *>(adapter->FamilyPrivate);
}
inline dulme_hw *HwOf(const ADAPTER_STRUCTURE *adapter)
{
    DULME_PRIVATE *block = PrivateOf(adapter);
    return block ? &block->Hw : nullptr;
}
/* The shared-code record's start: the register base, the adapter every
 * access goes through, stopped, and the adapter's PCI identity. */
inline void StartHwRecord(dulme_hw *hw, ADAPTER_STRUCTURE *adapter, void *registers)
{
    *hw = dulme_hw{};
    hw->hw_addr = static_cast<u8 *>(registers);
    hw->back = adapter;
    hw->adapter_stopped = 1;
    hw->device_id = adapter->DeviceId;
    hw->vendor_id = adapter->VendorId;
    hw->subsystem_device_id = adapter->SubsystemId;
    hw->subsystem_vendor_id = adapter->SubsystemVendorId;
    hw->revision_id = adapter->RevisionId;
}
/* The register space: 128 KiB up to WQ70, 256 KiB from WQ72 on. */
inline u32 RegisterSpace(const ADAPTER_STRUCTURE *adapter)
{
    return CodeOf(adapter) < 0x30004 ? 0x20000u : 0x40000u;
}
/* The open adapter behind a handle with its private data, or null. */
ADAPTER_STRUCTURE *OpenAdapter(ADAPTER_HANDLE handle);
/* The adapter behind a valid handle, private data or not. */
ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle);

} // namespace zel::dulme
#endif

#endif
