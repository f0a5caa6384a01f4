// The simulated 100-gigabit device's SPI flash controller over the flash
// image: control 0xB7020 (a write with bit 31 starts the operation that
// 0xB70F4 names — 0x11000 read, 0x21000 write, 0x41000 4 KiB sector erase —
// at the byte address 0xB70F8 for the 0xB70FC bytes; bit 31 reads back as
// busy), status 0xB7024 (bit 31 error, bit 30 the dword count of the start
// differs from the length), write data 0xB7100 and read data 0xB7300, one
// dword per access. Reads at or beyond the readable size answer an error.
// Knobs: the readable size, a controller stuck busy, a busy time counted in
// control reads, and status bits for the next n operations.
#ifndef ZKT_SIM_OZUK_SPI_H
#define ZKT_SIM_OZUK_SPI_H

#include <functional>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class OzukSpiController {
public:
    static constexpr u32 kControl = 0xB7020, kStatus = 0xB7024, kOperation = 0xB70F4, kAddress = 0xB70F8,
                         kLength = 0xB70FC, kWriteData = 0xB7100, kReadData = 0xB7300;
    static constexpr u32 kRead = 0x11000, kWrite = 0x21000, kErase = 0x41000;

    // The image is fetched at each operation, so that it can be made lazily.
    void Install(RegisterFile *file, std::function<std::vector<u8> &()> image);

    void SetReadableBytes(u32 bytes) { readable_ = bytes; }
    void SetStuckBusy(bool busy) { stuck_ = busy; }
    void FailNext(u32 operations, u32 status_bits)
    {
        fail_count_ = operations;
        fail_bits_ = status_bits;
    }
    // Reads of the control register that still show busy after each start.
    void SetBusyReads(u32 reads) { busy_reads_ = reads; }
    u32 operations() const { return operations_; }
    // Every started operation: its kind and byte address.
    struct Started {
        u32 operation, address;
    };
    const std::vector<Started> &started() const { return started_; }
    void ClearStarted() { started_.clear(); }
    u32 last_control() const { return last_control_; }

private:
    void Start(u32 control);

    RegisterFile *file_ = nullptr;
    std::function<std::vector<u8> &()> image_;
    std::vector<u32> write_data_;
    std::vector<u32> read_data_;
    size_t read_at_ = 0;
    u32 readable_ = 0xFFFFFFFFu;
    bool stuck_ = false;
    u32 fail_count_ = 0;
    u32 fail_bits_ = 0;
    u32 operations_ = 0;
    u32 last_control_ = 0;
    u32 busy_reads_ = 0;
    u32 busy_left_ = 0;
    std::vector<Started> started_;
};

} // namespace zkt::sim

#endif
