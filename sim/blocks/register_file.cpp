// The register file and its side effects.
#include "sim/blocks/register_file.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Read and Write cut an access into dwords and pass each on with a mask of the bytes it really
// touches, so that side effects stay within those bytes. ReadDword and WriteDword apply the
// register's rules to its slot under mutex_, then run the model's hook after releasing it. Peek,
// Poke and the Add methods go to the slots directly, with neither masks nor hooks. Stores made
// after set-up go through NoteStore, or are counted by Reset itself, which moves the count that
// watching models compare.
u32 ByteMaskBits(unsigned first_byte, unsigned count)
{
    u32 mask = 0;
    for (unsigned i = first_byte; i < first_byte + count && i < 4; i++)
        mask |= 0xFFu << (8 * i);
    return mask;
}

} // namespace

const RegisterFile::Slot *RegisterFile::Find(u64 offset) const
{
    if (offset >= kPagedBytes) {
        auto it = far_.find(offset);
        return it == far_.end() ? nullptr : &it->second;
    }
    const u64 page = offset / kPageBytes;
    if (page >= pages_.size() || !pages_[page])
        return nullptr;
    return &pages_[page]->slots[(offset % kPageBytes) / 4];
}

RegisterFile::Slot &RegisterFile::At(u64 offset)
{
    if (offset >= kPagedBytes)
        return far_[offset];
    const u64 page = offset / kPageBytes;
    if (page >= pages_.size())
        pages_.resize(page + 1);
    // Pages are held by pointer, so a Slot reference stays valid when pages_ grows; Add64 holds
    // one across a second call of At.
    if (!pages_[page])
        pages_[page] = std::make_unique<Page>();
    return pages_[page]->slots[(offset % kPageBytes) / 4];
}

// The offset is checked against the current size, so the size has to be set first. Declaring an
// offset again replaces its spec in place, which keeps the indexes held by other slots right.
bool RegisterFile::Define(const RegisterSpec &spec, std::string *error)
{
    if (spec.offset % 4 != 0 || spec.offset + 4 > size_) {
        if (error)
            *error = "register offset " + std::to_string(spec.offset) + " is not a dword inside the BAR of " +
                     std::to_string(size_) + " bytes";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Slot &slot = At(spec.offset);
    auto found = std::find_if(specs_.begin(), specs_.end(), [&](const RegisterSpec &s) { return s.offset == spec.offset; });
    if (found != specs_.end()) {
        *found = spec;
        slot.spec = (int)(found - specs_.begin());
    } else {
        specs_.push_back(spec);
        slot.spec = (int)specs_.size() - 1;
    }
    slot.value = spec.reset;
    return true;
}

u32 RegisterFile::ReadDword(u64 offset, u32 byte_mask)
{
    u32 value;
    std::shared_ptr<const ReadHook> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot *slot = Find(offset);
        if (!slot) {
            value = 0;
        } else {
            value = slot->value;
            if (slot->spec >= 0) {
                // Only bits in the bytes being read are cleared. The caller and the hook still get
                // the value from before the clearing.
                const u32 clear = specs_[(size_t)slot->spec].read_to_clear & byte_mask;
                if (value & clear) {
                    slot->value &= ~clear;
                    NoteStore(offset);
                }
            }
            if (slot->read_hook)
                hook = read_hooks_.find(offset)->second;
        }
    }
    // The hook runs without mutex_, which is not recursive, so it may call back into this file.
    // The shared pointer keeps it alive if another thread replaces it meanwhile.
    return hook && *hook ? (*hook)(offset, value) : value;
}

void RegisterFile::WriteDword(u64 offset, u32 value, u32 byte_mask)
{
    u32 before, after, self_clear = 0;
    u64 delay = 0;
    std::shared_ptr<const WriteHook> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot &slot = At(offset);
        before = slot.value;
        if (slot.spec < 0) {
            after = (before & ~byte_mask) | (value & byte_mask);
        } else {
            const RegisterSpec &spec = specs_[(size_t)slot.spec];
            const u32 plain = spec.write_mask & ~spec.write_one_to_clear & byte_mask;
            const u32 cleared = spec.write_one_to_clear & byte_mask & value;
            // Example for a full write of 0x1F over 0xF0, with write mask 0xFF and
            // write-one-to-clear bits 0x30: plain is 0xCF and cleared is 0x10, so the result is
            // 0x2F. Bit 5 was written 0 and stays set.
            after = ((before & ~plain) | (value & plain)) & ~cleared;
            self_clear = after & spec.self_clear & byte_mask & value;
            delay = spec.self_clear_ns;
            // With no delay the bits never reach the slot, and the write hook sees them as 0 in
            // its after value. With a delay it sees them set.
            if (self_clear && delay == 0) {
                after &= ~self_clear;
                self_clear = 0;
            }
        }
        slot.value = after;
        NoteStore(offset);
        if (slot.write_hook)
            hook = write_hooks_.find(offset)->second;
    }
    // Must come after the lock is released, since ClearLater takes mutex_ itself.
    if (self_clear)
        ClearLater(offset, self_clear, delay);
    if (hook && *hook)
        (*hook)(offset, before, after);
}

void RegisterFile::ClearLater(u64 offset, u32 bits, u64 delay_ns)
{
    if (!clock_) {
        std::lock_guard<std::mutex> lock(mutex_);
        At(offset).value &= ~bits;
        NoteStore(offset);
        return;
    }
    // The callback holds a bare this, so the file has to outlive any clearing still pending on the
    // clock.
    clock_->ScheduleAfter(delay_ns, [this, offset, bits] {
        std::lock_guard<std::mutex> lock(mutex_);
        At(offset).value &= ~bits;
        NoteStore(offset);
    });
}

u64 RegisterFile::Read(u64 offset, unsigned width)
{
    u64 result = 0;
    for (unsigned done = 0; done < width;) {
        const u64 at = offset + done;
        const u64 dword = at & ~3ull;
        const unsigned first = (unsigned)(at - dword);
        // Takes what is left of this dword or of the access, whichever is less: 4 bytes at offset
        // 6 become bytes 2-3 of dword 4 and bytes 0-1 of dword 8. Each dword is locked separately,
        // so a wide access is not atomic as a whole.
        const unsigned count = (4 - first) < (width - done) ? (4 - first) : (width - done);
        u32 part;
        if (dword + 4 > size_)
            part = 0xFFFFFFFFu; // past the end of the file: nothing answers
        else
            part = ReadDword(dword, ByteMaskBits(first, count));
        const u64 bytes = (part >> (8 * first)) & (count == 4 ? 0xFFFFFFFFull : ((1ull << (8 * count)) - 1));
        result |= bytes << (8 * done);
        done += count;
    }
    return result;
}

void RegisterFile::Write(u64 offset, unsigned width, u64 value)
{
    for (unsigned done = 0; done < width;) {
        const u64 at = offset + done;
        const u64 dword = at & ~3ull;
        const unsigned first = (unsigned)(at - dword);
        const unsigned count = (4 - first) < (width - done) ? (4 - first) : (width - done);
        if (dword + 4 <= size_) {
            // Writing 0xAABBCCDD at offset 6 gives 0xCCDD0000 for dword 4, then 0xAABB for dword
            // 8; the byte mask discards surplus bits.
            const u32 part = (u32)((value >> (8 * done)) << (8 * first));
            WriteDword(dword, part, ByteMaskBits(first, count));
        }
        done += count;
    }
}

u32 RegisterFile::Peek(u64 offset) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Slot *slot = Find(offset & ~3ull);
    return slot ? slot->value : 0;
}

// The size is not checked, so a model may keep values past the end that Read does not show.
void RegisterFile::Poke(u64 offset, u32 value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    At(offset & ~3ull).value = value;
    NoteStore(offset & ~3ull);
}

void RegisterFile::Add(u64 offset, u32 amount)
{
    std::lock_guard<std::mutex> lock(mutex_);
    At(offset & ~3ull).value += amount;
    NoteStore(offset & ~3ull);
}

void RegisterFile::Add64(u64 low, u64 amount)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Slot &low_slot = At(low & ~3ull);
    Slot &high_slot = At((low & ~3ull) + 4);
    // Joining both halves carries across them: low 0xFFFFFFFF and high 0 plus 1 give low 0 and
    // high 1.
    const u64 value = ((u64)high_slot.value << 32 | low_slot.value) + amount;
    low_slot.value = (u32)value;
    NoteStore(low & ~3ull);
    high_slot.value = (u32)(value >> 32);
    NoteStore((low & ~3ull) + 4);
}

void RegisterFile::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // One step is enough for the whole reset, as watchers only compare the count for a change.
    if (!watched_.empty())
        watched_stores_++;
    // Plain storage goes back to 0, as if never stored; hooks stay.
    auto reset = [&](Slot &slot) { slot.value = slot.spec < 0 ? 0 : specs_[(size_t)slot.spec].reset; };
    for (const std::unique_ptr<Page> &page : pages_) {
        if (page) {
            for (Slot &slot : page->slots)
                reset(slot);
        }
    }
    for (auto &[offset, slot] : far_)
        reset(slot);
}

void RegisterFile::OnRead(u64 offset, ReadHook hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    read_hooks_[offset & ~3ull] = std::make_shared<const ReadHook>(std::move(hook));
    // The flag spares accesses without a hook the map lookup. It is set under the same lock as the
    // map entry, because ReadDword uses the lookup's result unchecked.
    At(offset & ~3ull).read_hook = true;
}

void RegisterFile::OnWrite(u64 offset, WriteHook hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    write_hooks_[offset & ~3ull] = std::make_shared<const WriteHook>(std::move(hook));
    At(offset & ~3ull).write_hook = true;
}

void RegisterFile::Watch(u64 first, u64 last)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The start is rounded down because NoteStore is given dword offsets; the end is inclusive.
    const std::pair<u64, u64> range(first & ~3ull, last);
    if (std::find(watched_.begin(), watched_.end(), range) == watched_.end()) {
        watched_.push_back(range);
        watched_first_ = std::min(watched_first_, range.first);
        watched_last_ = std::max(watched_last_, range.second);
    }
    // Counts even for a range already watched, so a count remembered from earlier no longer
    // matches and the derived state is worked out anew.
    watched_stores_++;
}

u64 RegisterFile::WatchedStores() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return watched_stores_;
}

void RegisterFile::NoteStore(u64 offset)
{
    // While nothing is watched the span is empty (first above last), and this test turns every
    // register offset away.
    if (offset < watched_first_ || offset > watched_last_)
        return;
    for (const auto &[first, last] : watched_) {
        if (offset >= first && offset <= last) {
            watched_stores_++;
            // Stops at the first match, so overlapping ranges count a store once.
            return;
        }
    }
}

} // namespace zkt::sim
