// Helpers the SCPU, firmware, SerDes memory and road modules share: the IP
// type as the caches hold it, running flags, broadcast walks, process checks
// and batched status reads over the remote server.
#ifndef SDAL_SCPU_UTIL_H
#define SDAL_SCPU_UTIL_H

#include <vector>

#include "sdal.h"

namespace sdal_scpu {

inline bool IsSerdesType(uint type) { return type == 1 || type == 21 || type == 22; }
inline bool IsScpuType(uint type) { return IsSerdesType(type) || type == 3; }

// The IP type of an address; in SCPU-interrupt-only mode the cache as
// discovery left it (0xFF), since no register but 3 and 4 may be read.
uint CachedType(Sdal_t *sdal, uint addr);
// The per-address SCPU running flag (a spare cell for chips or rings above 1).
unsigned char &RunningFlag(Sdal_t *sdal, uint addr);
// Whether a broadcast SBus address (0xFF, 0xEE, 0xED) covers a device type.
bool BroadcastCovers(uint broadcast, uint type);
uint ChipProcess(Sdal_t *sdal, uint addr);
bool ProcessSupported(Sdal_t *sdal, uint addr);
// Notes the image file each firmware device of the address was loaded from.
void RecordName(Sdal_t *sdal, uint addr, const char *name);
void ReportType(Sdal_t *sdal, uint addr, uint type, const char *caller, int line);
// True when SBus commands travel as SDRA command texts.
bool UsesSdra(Sdal_t *sdal);
// Queues a read of one register on each address (the last one flushing) and
// takes the binary answers from the reply; false after a failure report.
bool QueuedStatusReads(Sdal_t *sdal, const uint *addrs, int count, unsigned char reg, uint *values);
// Takes count binary answers of queued reads from the last reply.
bool ParseQueuedReplies(Sdal_t *sdal, int count, uint *values);

// Calls fn(single address) for the address, or for each device of a broadcast
// address (lanes ignored), until fn answers false.
template <typename Fn> void ForEachDevice(Sdal_t *sdal, uint addr, Fn fn)
{
    if (!sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 0)) {
        fn(addr);
        return;
    }
    Kelvra_addr_t record, start, stop, device;
    kelvra_addr_init(&record);
    kelvra_addr_to_struct(addr, &record);
    for (int more = sdal_broadcast_first(sdal, &record, &start, &stop, &device, 1); more;
         more = sdal_broadcast_next(sdal, &device, &start, &stop, 1)) {
        if (!fn(kelvra_make_addr3(device.chip, device.ring, device.sbus)))
            return;
    }
}

} // namespace sdal_scpu

#endif
