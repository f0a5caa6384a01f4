// The core analog control register of a 10-gigabit function (0x14F00 on the
// ZV59): byte registers of the analog front end and the SerDes behind one
// MAC register, in pages of 256. A write of register << 8 | byte stores the
// byte in the current page; register 1 is the page select, so a write of
// 0x0100 | page changes the page for the writes and reads after it (the
// access layer's page selects and the agent's TESK spaces are both such
// writes). A write of 0x10000 | register << 8 asks for the register of the
// current page, whose byte then reads back in bits 7:0 of the MAC register.
// One per function; the SerDes models of the same function share it and may
// watch its writes.
#ifndef ZKT_SIM_CORE_ANALOG_H
#define ZKT_SIM_CORE_ANALOG_H

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class CoreAnalog {
public:
    static constexpr u32 kRead = 0x10000;
    static constexpr u8 kPageSelect = 1;

    void Install(RegisterFile *registers, u32 offset);

    // Without a page: the last byte written to the register in any page; a
    // poke shows in every page.
    u8 Peek(u8 reg) const { return last_[reg]; }
    void Poke(u8 reg, u8 value);
    // A register of one page.
    u8 Peek(u32 page, u8 reg) const;
    void Poke(u32 page, u8 reg, u8 value) { pages_[page & 0xFF][reg] = value; }
    u8 page() const { return page_; }
    // The (register, byte) writes, page selects included, the most recent
    // ones (sim/blocks/model_log.h), for tests.
    const std::vector<std::pair<u8, u8>> &writes() const { return writes_; }
    // Told every byte write after it is stored: (page, register, byte).
    void OnByteWrite(std::function<void(u32, u8, u8)> watcher) { watcher_ = std::move(watcher); }

private:
    RegisterFile *registers_ = nullptr;
    u32 offset_ = 0;
    u8 page_ = 0;
    std::map<u32, std::array<u8, 256>> pages_;
    std::array<u8, 256> last_{};
    std::vector<std::pair<u8, u8>> writes_;
    std::function<void(u32, u8, u8)> watcher_;
};

} // namespace zkt::sim

#endif
