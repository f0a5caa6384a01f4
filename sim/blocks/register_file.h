// A register file: 32-bit registers with reset values, write masks,
// write-one-to-clear, read-to-clear and self-clearing bits (cleared after a
// delay on the virtual clock). Offsets nobody declared behave as plain
// read/write storage that resets to 0. Accesses of 1, 2, 4 or 8 bytes are
// split into the 32-bit registers they cover.
#ifndef ZKT_SIM_REGISTER_FILE_H
#define ZKT_SIM_REGISTER_FILE_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

struct RegisterSpec {
    u64 offset = 0;
    u32 reset = 0;
    u32 write_mask = 0xFFFFFFFFu; // bits a write changes
    u32 write_one_to_clear = 0;   // bits a written 1 clears
    u32 read_to_clear = 0;        // bits a read clears
    u32 self_clear = 0;           // bits that clear themselves after self_clear_ns
    u64 self_clear_ns = 0;
};

class RegisterFile {
public:
    explicit RegisterFile(u64 size = 0) : size_(size) {}
    RegisterFile(const RegisterFile &) = delete;
    RegisterFile &operator=(const RegisterFile &) = delete;

    void SetSize(u64 size) { size_ = size; }
    u64 size() const { return size_; }
    void SetClock(VirtualClock *clock) { clock_ = clock; }

    // Declares a register; false with the reason for a bad offset.
    bool Define(const RegisterSpec &spec, std::string *error);

    // Accesses with side effects. Width 1, 2, 4 or 8; parts outside the file
    // read as all ones and are not written.
    u64 Read(u64 offset, unsigned width);
    void Write(u64 offset, unsigned width, u64 value);
    u32 Read32(u64 offset) { return (u32)Read(offset, 4); }
    void Write32(u64 offset, u32 value) { Write(offset, 4, value); }

    // The stored value without side effects, and a store that bypasses the
    // masks (for models and tests).
    u32 Peek(u64 offset) const;
    void Poke(u64 offset, u32 value);
    // A counter's step, Poke(offset, Peek(offset) + amount) under one lock;
    // Add64 steps the 64-bit counter of two registers from the low one.
    void Add(u64 offset, u32 amount);
    void Add64(u64 low, u64 amount);

    // Back to the reset values.
    void Reset();

    // Hooks for models: a read hook may change the value a read returns; a
    // write hook sees the register's value before and after a write.
    using ReadHook = std::function<u32(u64 offset, u32 value)>;
    using WriteHook = std::function<void(u64 offset, u32 before, u32 after)>;
    void OnRead(u64 offset, ReadHook hook);
    void OnWrite(u64 offset, WriteHook hook);

    // Ranges of registers a model keeps something derived from (say, which
    // of a table's entries are on): every store that may change a register
    // in one of them (write, poke, read-to-clear, self-clear, reset) counts,
    // so the model works out its derived state again only when the count
    // moved.
    void Watch(u64 first, u64 last);
    u64 WatchedStores() const;

private:
    struct Slot {
        u32 value = 0;
        int spec = -1; // index into specs_, -1 for plain storage
        bool read_hook = false, write_hook = false;
    };
    // The registers of 4 KiB of the file, by dword. Offsets below kPagedBytes
    // are found by indexing (an access is a few loads, no hashing); any
    // further out (a model's Peek or Poke may reach past the file) are kept
    // by offset in far_.
    static constexpr u64 kPageBytes = 4096;
    static constexpr u64 kPagedBytes = 1ull << 28;
    struct Page {
        Slot slots[kPageBytes / 4];
    };
    // The slot of a dword offset: Find answers nullptr for one never stored
    // (which reads as plain storage holding 0), At makes it. With mutex_ held.
    const Slot *Find(u64 offset) const;
    Slot *Find(u64 offset) { return const_cast<Slot *>(static_cast<const RegisterFile *>(this)->Find(offset)); }
    Slot &At(u64 offset);
    u32 ReadDword(u64 offset, u32 byte_mask);
    void NoteStore(u64 offset); // with mutex_ held
    void WriteDword(u64 offset, u32 value, u32 byte_mask);
    void ClearLater(u64 offset, u32 bits, u64 delay_ns);

    u64 size_;
    VirtualClock *clock_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::unordered_map<u64, Slot> far_;
    std::vector<RegisterSpec> specs_;
    // Shared so that an access takes its hook without copying the callable.
    std::unordered_map<u64, std::shared_ptr<const ReadHook>> read_hooks_;
    std::unordered_map<u64, std::shared_ptr<const WriteHook>> write_hooks_;
    std::vector<std::pair<u64, u64>> watched_;
    // The span of the watched ranges, so a store outside them all is told
    // apart with two compares.
    u64 watched_first_ = ~0ull, watched_last_ = 0;
    u64 watched_stores_ = 0;
};

} // namespace zkt::sim

#endif
