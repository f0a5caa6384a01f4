// Loads of short packets over an area so large that the list of their pool
// buffers does not fit a block: each is an allocation failure, not a
// wrapped list that the copies run past.
#ifndef ZKT_TESTS_ZEL_OVERSIZED_LOAD_SUPPORT_H
#define ZKT_TESTS_ZEL_OVERSIZED_LOAD_SUPPORT_H

#include <gtest/gtest.h>

#include <vector>

#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

// Loads on queue 0 of handle whose lists of 0x40000001 entries (4 bytes
// each) would wrap to one entry; no pool buffer stays taken.
inline void ExpectOversizedLoadsRefused(ADAPTER_HANDLE handle)
{
    const u32 pool = _ZelGetTransmitBufferCount(_ZelHandleToStructurePtr(handle));
    std::vector<u8> area(1024, 0x5A); // the copies never get past the pool's size
    const struct {
        u32 total, size;
    } loads[] = {{0x40000001u, 1}, {0x80000002u, 2}, {0xC0000003u, 3}};
    for (const auto &load : loads) {
        SCOPED_TRACE(load.size);
        u32 count = 4;
        EXPECT_EQ(ZelLoadPackets(handle, 0, area.data(), load.total, load.size, &count),
                  ZEL_RESOURCE_ALLOCATION_FAILED);
    }
    EXPECT_EQ(_ZelGetTransmitBufferCount(_ZelHandleToStructurePtr(handle)), pool) << "no buffer kept";
}

} // namespace zkt::test

#endif
