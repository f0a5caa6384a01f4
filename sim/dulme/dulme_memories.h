// The internal memories of the simulated 10-gigabit port: the receive and
// transmit packet FIFOs behind their row windows (control 0x3600/0xC600 with
// the byte offset in bits 4-18, doubled for the later MACs' transmit FIFO,
// bit 30 read and bit 31 write; rows at 0x3610/0xC610 of 16 bytes, 32 for
// the later MACs' receive FIFO), the descriptor caches (ZV58: controls
// 0x2F08/0x7F08 with the row in bits 11 up and the start bit 23, data
// 0x2F10/0x7F10; later MACs: the transmit cache's row written to 0x82CC,
// ready in its bit 31, data 0x82B0, the receive cache is receive DMA memory
// 1) and the ZV59's receive DMA memories (command 0x2F30: the row in bits
// 0-8, the word within the row in bits 9-12, the kind in bits 13-16; data
// 0x2F34). The caches and DMA memories hold a pattern of their place: kind
// k, word w reads 0x0D000000 | k << 16 | w; transmit cache word t reads
// 0x7C000000 | t; the ZV58's receive cache word w reads 0x2C000000 | w.
// While the ECC error-injection register of a FIFO (0x3F70 receive, 0xCF70
// transmit) is non-zero, a read of that FIFO's rows gives 0. Shorted bits
// (setting "fifo-shorted-bits <dword>:<mask>", may repeat) tie the bits of
// the mask of one FIFO dword (dwords counted receive FIFO first) together: a
// read gives all of them set when any was written 1.
#ifndef ZKT_SIM_DULME_MEMORIES_H
#define ZKT_SIM_DULME_MEMORIES_H

#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class DulmeMemories {
public:
    static constexpr const char *kSettings[] = {"fifo-shorted-bits"};
    static constexpr u32 kRxEccInject = 0x3F70, kTxEccInject = 0xCF70;
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    void Install(RegisterFile *registers, bool zv58, u32 rx_fifo_bytes, u32 tx_fifo_bytes);
    // The FIFO bytes (tests).
    std::vector<u8> &rx_fifo() { return rx_fifo_; }
    std::vector<u8> &tx_fifo() { return tx_fifo_; }
    static u32 DmaMemoryWord(u32 kind, u32 word) { return 0x0D000000u | kind << 16 | word; }
    static u32 TxCacheWord(u32 word) { return 0x7C000000u | word; }
    static u32 Zv58RxCacheWord(u32 word) { return 0x2C000000u | word; }

private:
    void FifoCommand(bool receive, u32 value);
    RegisterFile *registers_ = nullptr;
    bool zv58_ = false;
    std::vector<u8> rx_fifo_, tx_fifo_;
    std::vector<std::pair<u32, u32>> shorts_; // FIFO dword, bits tied together
};

} // namespace zkt::sim

#endif
