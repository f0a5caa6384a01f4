// The record of an NVM request to an OS network driver, shared by the OS
// layers: a header of the layer's own shape and the data bytes, in
// zero-filled heap memory with 19 bytes beyond the data (the header and three
// bytes more, as the drivers expect). A length whose record would not fit a
// block size gets no memory; neither does one the heap refuses.
#ifndef ZEL_NVM_REQUEST_RECORD_H
#define ZEL_NVM_REQUEST_RECORD_H

#include <string.h>

#include "zel_os.h"

namespace zel::os {

template <typename Header> struct NvmRequestRecord {
    static constexpr u32 kExtra = 19;
    explicit NvmRequestRecord(u32 length)
    {
        if ((u64)length + kExtra <= 0xFFFFFFFFull)
            bytes = static_cast<u8 *>(ZelAllocateMemory(length + kExtra));
        if (bytes)
            memset(bytes, 0, (size_t)length + kExtra);
    }
    ~NvmRequestRecord()
    {
        if (bytes)
            ZelFreeMemory(bytes);
    }
    NvmRequestRecord(const NvmRequestRecord &) = delete;
    NvmRequestRecord &operator=(const NvmRequestRecord &) = delete;
    Header *header() { return reinterpret_cast<Header *>(bytes); }
    u8 *data() { return bytes + sizeof(Header); }
    u8 *bytes = nullptr;
};

} // namespace zel::os

#endif
