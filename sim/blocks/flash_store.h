// The cells of a simulated flash chip: bytes that programming can only
// clear and erasing sets back to 0xFF, kept in memory or in an image file
// (each change is written through to the file, so the file always holds the
// chip's content). Power-loss faults: an operation cut off part way leaves
// the bytes before the cut done, the byte at the cut half done and the rest
// untouched.
#ifndef ZKT_SIM_FLASH_STORE_H
#define ZKT_SIM_FLASH_STORE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class FlashStore {
public:
    FlashStore() = default;
    ~FlashStore();
    FlashStore(const FlashStore &) = delete;
    FlashStore &operator=(const FlashStore &) = delete;

    // An erased chip of the given size in memory (an open file is closed).
    void Reset(u64 size);
    // The content of an image file: a shorter file is extended with 0xFF, a
    // missing one created; a longer file is refused. Regular files only.
    bool OpenImage(const std::string &path, u64 size, std::string *error);
    const std::string &image_path() const { return path_; }

    u64 size() const { return bytes_.size(); }
    u8 Byte(u64 offset) const { return offset < bytes_.size() ? bytes_[offset] : 0xFF; }
    const std::vector<u8> &bytes() const { return bytes_; }

    // Programming clears bits; erasing sets a range to 0xFF. Ranges are cut
    // at the chip's end.
    void Program(u64 offset, const u8 *data, u64 length);
    void Erase(u64 offset, u64 length);
    // The same, stopped at the given fraction (per mille) of the range.
    void ProgramPart(u64 offset, const u8 *data, u64 length, u32 per_mille);
    void ErasePart(u64 offset, u64 length, u32 per_mille);
    // A byte as a test wants it, whatever programming allows.
    void Poke(u64 offset, u8 value);
    // Told of every range that programming, erasing or a poke changed (a
    // controller that keeps a copy of part of the cells follows them).
    void SetChangeListener(std::function<void(u64 offset, u64 length)> listener) { listener_ = std::move(listener); }

private:
    void WriteThrough(u64 offset, u64 length);

    std::vector<u8> bytes_;
    std::string path_;
    int fd_ = -1;
    std::function<void(u64, u64)> listener_;
};

} // namespace zkt::sim

#endif
