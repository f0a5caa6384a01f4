// The 40-gigabit controller's LAN host memory cache as the device sees it:
// the object maxima and sizes it reports, the segment descriptors the driver
// programs (SD data high/low and the SD command), page-descriptor
// invalidation, the object base and count registers, and the lookup of one
// queue's context through the SD and PD tables in host memory with its own
// unpacking of the fields the data path needs.
#ifndef ZKT_SIM_BRENMOOR_HMC_H
#define ZKT_SIM_BRENMOOR_HMC_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class PhysicalMemory;
class RegisterFile;

// The fields of a queue context the model acts on.
struct BrenmoorQueueContext {
    u64 ring = 0;           // bus address of the descriptor ring
    u32 length = 0;         // descriptors
    // Transmit.
    bool head_write_back = false;
    u64 head_address = 0;
    // Receive.
    u32 buffer_size = 0;    // bytes
    bool wide = false;      // 32-byte descriptors
    u32 largest_frame = 0;
};

class BrenmoorHmc {
public:
    static constexpr u32 kLanQueueMax = 0xC2008, kTxObjectSize = 0xC2004, kRxObjectSize = 0xC200C,
                         kFcoeMax = 0xC2014, kFcoeObjectSize = 0xC2010, kFilterObjectSize = 0xC2018,
                         kSdCommand = 0xC0000, kSdLow = 0xC0100, kSdHigh = 0xC0200, kPdInvalidate = 0xC0300,
                         kTxBase = 0xC6200, kTxCount = 0xC6300, kRxBase = 0xC6400, kRxCount = 0xC6500;
    static constexpr u32 kQueueMax = 1536;

    struct Segment {
        bool valid = false;
        bool direct = false;
        u64 address = 0;
    };

    void Install(RegisterFile *registers, PhysicalMemory *memory, u32 pf);
    // The queue's context (type 1 transmit, 2 receive); false when no valid
    // segment or page backs it.
    bool Context(u32 type, u32 queue, BrenmoorQueueContext *context) const;
    // The raw bytes of a queue's context.
    bool ContextBytes(u32 type, u32 queue, std::vector<u8> *bytes) const;
    u32 valid_segments() const;
    u32 pd_invalidations() const { return pd_invalidations_; }
    const std::map<u32, Segment> &segments() const { return segments_; }
    // Told of every segment programmed ("hmc-sd <index> valid|invalid").
    void SetLog(std::function<void(const std::string &)> log) { log_ = std::move(log); }
    // Told of every value written to the PD invalidation register, which the
    // iWARP engine's memory cache shares.
    void OnPdInvalidate(std::function<void(u32)> listener) { pd_listener_ = std::move(listener); }

private:
    bool ObjectAddress(u32 type, u32 queue, u64 *bus) const;
    RegisterFile *registers_ = nullptr;
    PhysicalMemory *memory_ = nullptr;
    u32 pf_ = 0;
    std::map<u32, Segment> segments_;
    u32 pd_invalidations_ = 0;
    std::function<void(const std::string &)> log_;
    std::function<void(u32)> pd_listener_;
};

} // namespace zkt::sim

#endif
