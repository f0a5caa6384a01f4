// A SerDes (TESK) register space: 32-bit registers addressed by a device
// number (a bank, port or side) and an offset, with reset values, whole and
// field reads and read-modify-write field writes, a log of every write and
// per-register failure injection. Registers nobody declared read as 0.
// Observers are told of every field write (state machines behind the
// registers).
#ifndef ZKT_SIM_TESK_SPACE_H
#define ZKT_SIM_TESK_SPACE_H

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class TeskSpace {
public:
    // One write as it was asked for, and the register after it.
    struct Write {
        u32 device;
        u32 offset;
        u32 msb;
        u32 lsb;
        u32 value;
        u32 after;
        bool operator==(const Write &other) const = default;
    };

    void Define(u32 device, u32 offset, u32 reset);
    void Reset();

    // Bits msb..lsb of the register, shifted down; 0 or the injected status
    // (value untouched then).
    u32 Read(u32 device, u32 offset, u32 msb, u32 lsb, u32 &value);
    // Replaces bits msb..lsb with the low bits of value; the rest stays.
    u32 WriteField(u32 device, u32 offset, u32 msb, u32 lsb, u32 value);

    u32 Peek(u32 device, u32 offset) const;
    void Poke(u32 device, u32 offset, u32 value);

    // Accesses of the register answer status (0 clears the fault).
    void FailReads(u32 device, u32 offset, u32 status);
    void FailWrites(u32 device, u32 offset, u32 status);
    // The status reads of the register are failed with (0: none armed).
    u32 ReadFault(u32 device, u32 offset) const;

    // Called after every write the space took, in the order the observers
    // were added (models reacting to it: a link state machine, a MAC side).
    void AddWriteObserver(std::function<void(u32 device, u32 offset, u32 after)> observer)
    {
        observers_.push_back(std::move(observer));
    }

    const std::vector<Write> &writes() const { return writes_; }
    void ClearLog() { writes_.clear(); }
    u32 reads() const { return reads_; }

private:
    using Key = std::pair<u32, u32>;
    static u32 Mask(u32 msb, u32 lsb);

    std::map<Key, u32> reset_;
    std::map<Key, u32> values_;
    std::map<Key, u32> readFaults_;
    std::map<Key, u32> writeFaults_;
    std::vector<Write> writes_;
    u32 reads_ = 0;
    std::vector<std::function<void(u32, u32, u32)>> observers_;
};

} // namespace zkt::sim

#endif
