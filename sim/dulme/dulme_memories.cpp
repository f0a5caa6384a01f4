// The simulated 10-gigabit port's FIFO windows, descriptor caches and
// receive DMA memories.
#include "sim/dulme/dulme_memories.h"

#include <stdlib.h>
#include <string.h>

#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Words per row of the receive DMA memories by kind (0 and 9: none).
constexpr u32 kRows[] = {1, 4, 7, 4, 9, 4, 4, 5, 4, 1, 8, 8};
// Words held by each kind, used as the upper bound in the 0x2F30 handler. Kind 2 has 336 words,
// which is 48 rows of 7, so row 48 is its first refused row. The zeros make kinds 0 and 9 fail for
// every word.
constexpr u32 kSizes[] = {0, 540, 336, 128, 2304, 32, 256, 2560, 128, 0, 1024, 256};

} // namespace

// A false result with *handled still false means the key belongs to someone else; with *handled
// true it means the value was refused.
bool DulmeMemories::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = key == kSettings[0];
    if (!*handled)
        return false;
    char *end = nullptr;
    const unsigned long dword = strtoul(value.c_str(), &end, 0);
    char *mask_end = nullptr;
    // Without a colon the mask is never parsed and mask_end stays null, which the check below
    // turns into a refusal. A zero mask or one above 32 bits is refused too.
    const unsigned long long mask = *end == ':' ? strtoull(end + 1, &mask_end, 0) : 0;
    if (value.empty() || *end != ':' || !mask_end || *mask_end || mask == 0 || mask > 0xFFFFFFFFull)
        return RefuseSetting(error, "fifo-shorted-bits is <FIFO dword>:<bits>");
    shorts_.emplace_back((u32)dword, (u32)mask);
    return true;
}

void DulmeMemories::Install(RegisterFile *registers, bool zv58, u32 rx_fifo_bytes, u32 tx_fifo_bytes)
{
    registers_ = registers;
    zv58_ = zv58;
    rx_fifo_.assign(rx_fifo_bytes, 0);
    tx_fifo_.assign(tx_fifo_bytes, 0);
    registers_->OnWrite(0x3600, [this](u64, u32, u32 after) { FifoCommand(true, after); });
    registers_->OnWrite(0xC600, [this](u64, u32, u32 after) { FifoCommand(false, after); });
    if (zv58_) {
        // The caches answer at once: the start bit clears with the data in place.
        for (const bool receive : {true, false}) {
            const u32 control = receive ? 0x2F08 : 0x7F08, data = receive ? 0x2F10 : 0x7F10;
            // The receive row field is 12 bits wide (11-22) and the transmit one 11 bits (11-21),
            // so bit 22 is ignored for transmit.
            const u32 field = receive ? 0x7FF800u : 0x3FF800u;
            registers_->OnWrite(control, [this, receive, control, data, field](u64, u32, u32 after) {
                if (!(after & (1u << 23)))
                    return;
                const u32 row = (after & field) >> 11;
                for (u32 k = 0; k < 4; k++)
                    registers_->Poke(data + 4 * k, receive ? Zv58RxCacheWord(4 * row + k) : TxCacheWord(4 * row + k));
                registers_->Poke(control, after & ~(1u << 23));
            });
        }
        return;
    }
    registers_->OnWrite(0x82CC, [this](u64, u32, u32 after) {
        const u32 row = after & 0x7FFFFFFFu;
        for (u32 k = 0; k < 4; k++)
            registers_->Poke(0x82B0 + 4 * k, TxCacheWord(4 * row + k));
        registers_->Poke(0x82CC, row | 0x80000000u);
    });
    registers_->OnWrite(0x2F30, [this](u64, u32, u32 after) {
        const u32 kind = (after >> 13) & 0xF;
        const u32 row = after & 0x1FF, in_row = (after >> 9) & 0xF;
        // The fallback width keeps kinds 12 to 15 from indexing past kRows. Kind 2, row 3, word 2
        // is word 3 * 7 + 2 = 23 and reads 0x0D020017.
        const u32 width = kind < 12 ? kRows[kind] : 1;
        const u32 word = row * width + in_row;
        const bool inside = kind < 12 && in_row < width && word < kSizes[kind];
        registers_->Poke(0x2F34, inside ? DmaMemoryWord(kind, word) : 0xDEADBEEFu);
    });
}

void DulmeMemories::FifoCommand(bool receive, u32 value)
{
    std::vector<u8> &fifo = receive ? rx_fifo_ : tx_fifo_;
    const u32 row = receive && !zv58_ ? 32 : 16;
    u32 offset = value & 0x7FFF0u;
    // Commands to this FIFO carry twice the byte offset, so 0x40 means byte 0x20 of tx_fifo_.
    if (!receive && !zv58_)
        offset >>= 1;
    // Works because row is a power of two: with 32-byte rows, offset 0x30 falls back to 0x20.
    offset &= ~(row - 1);
    const u32 data = receive ? 0x3610 : 0xC610;
    // A row past the end leaves both the FIFO and the data registers as they were.
    if (offset + row > fifo.size())
        return;
    // Read wins when bits 30 and 31 are both set.
    if (value & (1u << 30)) {
        const bool injected = registers_->Peek(receive ? kRxEccInject : kTxEccInject) != 0;
        // Transmit dwords are numbered after the receive FIFO's: with 0x80000 receive bytes,
        // transmit offset 0x20 starts at dword 0x20008.
        const u32 first_dword = ((receive ? 0 : (u32)rx_fifo_.size()) + offset) / 4;
        for (u32 k = 0; k < row / 4; k++) {
            u32 word;
            memcpy(&word, &fifo[offset + 4 * k], 4);
            // Shorts change what is read, not the stored bytes. A stored 0x1 under mask 0x3 reads
            // 0x3, and a later entry for the same dword sees that result.
            for (const auto &[dword, bits] : shorts_) {
                if (dword == first_dword + k && (word & bits))
                    word |= bits;
            }
            registers_->Poke(data + 4 * k, injected ? 0 : word);
        }
    } else if (value & (1u << 31)) {
        for (u32 k = 0; k < row / 4; k++) {
            const u32 word = registers_->Peek(data + 4 * k);
            memcpy(&fifo[offset + 4 * k], &word, 4);
        }
    }
}

} // namespace zkt::sim
