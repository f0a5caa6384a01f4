// The iWARP engine peer's host memory cache: the segment descriptors (SDs)
// that update-SDs commands program per HMC function, the PD invalidation
// registers (0xC0300 for the PF, 0xC82C0 + 4 x function for a VF's
// functions), the functions whose static pages were reported allocated, the
// PBLE object's base per function as the function-memory commit left it,
// and the walk from a function-memory address through a direct SD or a paged
// SD's page directory to host memory.
#ifndef ZKT_SIM_BRENMOOR_BRENMOOR_IWARP_HMC_H
#define ZKT_SIM_BRENMOOR_BRENMOOR_IWARP_HMC_H

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "sim/blocks/model_log.h"
#include "zel_types.h"

namespace zkt::sim {

class PhysicalMemory;
class RegisterFile;

class BrenmoorIwarpHmc {
public:
    static constexpr u32 kPfPdInvalidate = 0xC0300, kVfPdInvalidate = 0xC82C0, kFunctions = 48;
    static constexpr u32 kPbleObject = 14;

    struct PdInvalidation {
        int function; // -1: the PF's register
        u32 sd;
        u32 pd;
        u32 value; // as written
    };

    // The VF functions' invalidation registers; the PF's register belongs to
    // the function's memory-cache block, which hands its values on.
    void Install(RegisterFile *file, PhysicalMemory *memory);
    void PfPdInvalidated(u32 value) { AppendToLog(invalidations, {-1, value & 0x7FFF, (value >> 16) & 0x1FF, value}); }

    // One SD programming entry of an update-SDs command: a data word with
    // the valid bit maps the SD, one without it clears it.
    void UpdateSd(u8 function, u32 command, u64 data);
    // The static pages of a function were reported allocated.
    void StaticPages(u8 function) { static_pages.insert(function); }
    // A function-memory commit's buffer after the engine answered: the
    // object bases are taken from it.
    void Committed(u8 function, u64 buffer);

    // A function-memory byte's host address through the programmed SDs.
    bool FpmToBus(u8 function, u64 fpm, u64 *bus) const;
    // PBLE index of a function: its 8-byte value.
    bool ReadPble(u8 function, u64 index, u64 *value) const;

    // What the engine keeps.
    std::map<std::pair<u8, u32>, u64> sds; // (function, SD index) -> data word
    std::vector<PdInvalidation> invalidations;
    std::set<u8> static_pages;
    std::map<u8, u64> pble_base; // function -> byte offset of the PBLE object
    u8 pf_function = 0;          // function of the PF's last commit

private:
    PhysicalMemory *memory_ = nullptr;
};

} // namespace zkt::sim

#endif
