// Status registers of a register space whose written bits clear them (the
// mask holds the bits that can): applied after a write took its word.
#ifndef ZKT_SIM_BLOCKS_CLEAR_BY_WRITE_H
#define ZKT_SIM_BLOCKS_CLEAR_BY_WRITE_H

#include <span>

#include "sim/blocks/tesk_space.h"

namespace zkt::sim {

struct ClearByWrite {
    u32 offset, mask;
};

// When the offset is in the table, the register becomes its value before
// the write less the written bits of the mask; true then.
inline bool ApplyClearByWrite(std::span<const ClearByWrite> table, TeskSpace &space, u32 offset, u32 before,
                              u32 written)
{
    for (const ClearByWrite &entry : table)
        if (entry.offset == offset) {
            space.Poke(0, offset, before & ~(written & entry.mask));
            return true;
        }
    return false;
}

} // namespace zkt::sim

#endif
