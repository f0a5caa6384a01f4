/* What the engine glue's files share: the adapter's shared-code device and
 * hardware record from a handle, device memory kept as (address, bus
 * address) pairs, zeroed host records, and the wait for a posted control
 * command. */
#ifndef ULVO_PE_INTERNAL_H
#define ULVO_PE_INTERNAL_H

#include <initializer_list>

#include "ulvo_pe.h"
#include "zel_debug.h"

namespace ulvo_pe {

/* Debug masks of the glue. */
constexpr u32 kEntry = 0x10000u;
constexpr u32 kFailure = 0x2000000u;
constexpr u32 kSummary = 0x2000200u;

/* The shared-code device and hardware record of a handle (null when the
 * handle names no 40-gigabit adapter). */
ulviw_sc_dev *Device(ADAPTER_HANDLE handle);
ulviw_hw *Hardware(ADAPTER_HANDLE handle);

/* The device of a handle, with its control queue pair when need_cqp is set;
 * null with 0xC86A2001 or 0xC86A1005 through the status otherwise. */
ulviw_sc_dev *Engine(ADAPTER_HANDLE handle, STATUS_CODE *status, bool need_cqp = true);

/* Zeroed device memory of size bytes; false when none is left. */
bool DmaAllocate(ulviw_hw *hw, u32 size, u32 alignment, void **va, u64 *pa);
/* Several zeroed blocks at one alignment; false as soon as one is missing
 * (those taken before it stay, for the caller's clean-up). */
struct DmaRequest {
    u32 size;
    void **va;
    u64 *pa;
};
bool DmaAllocateAll(ulviw_hw *hw, u32 alignment, std::initializer_list<DmaRequest> requests);
/* Gives device memory back (nothing for a null address) and clears it. */
void DmaFreeAddress(ulviw_hw *hw, void *va);
template <typename T> void DmaFree(ulviw_hw *hw, T *&va)
{
    DmaFreeAddress(hw, (void *)va);
    va = nullptr;
}

/* A zeroed host record (null when none is left) and its release. */
void *HostAllocate(u32 size);
template <typename T> T *HostNew()
{
    return static_cast<T *>(HostAllocate(sizeof(T)));
}
void HostFreeAddress(void *record);
template <typename T> void HostFree(T *&record)
{
    HostFreeAddress((void *)record);
    record = nullptr;
}

/* Waits for the completion of the control command just posted: 0, or
 * 0xC86A8001 after the "poll_for_cqp_op_done" line. */
STATUS_CODE WaitFor(ulviw_sc_dev *dev, u8 op_code, ulviw_ccq_cqe_info *info = nullptr);
/* Logs a shared-code call that failed and gives 0xC86A8001. */
STATUS_CODE Failed(const char *operation, ulviw_status status);

} // namespace ulvo_pe

#endif
