// The cells of a simulated flash chip and their image file.
#include "sim/blocks/flash_store.h"

#include "sim/core/file_compat.h"

namespace zkt::sim {

FlashStore::~FlashStore()
{
    if (fd_ >= 0)
        close(fd_);
}

void FlashStore::Reset(u64 size)
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
    bytes_.assign(size, 0xFF);
}

bool FlashStore::OpenImage(const std::string &path, u64 size, std::string *error)
{
    auto fail = [&](const std::string &reason) {
        if (error)
            *error = "flash image " + path + ": " + reason;
        return false;
    };
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail("cannot be opened");
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail("is not a regular file");
    }
    if ((u64)info.st_size > size) {
        close(fd);
        return fail("is larger than the chip");
    }
    std::vector<u8> content(size, 0xFF);
    u64 done = 0;
    while (done < (u64)info.st_size) {
        const ssize_t got = pread(fd, content.data() + done, info.st_size - done, (off_t)done);
        if (got <= 0) {
            close(fd);
            return fail("cannot be read");
        }
        done += (u64)got;
    }
    Reset(0);
    bytes_ = std::move(content);
    fd_ = fd;
    path_ = path;
    if ((u64)info.st_size < size)
        WriteThrough(info.st_size, size - info.st_size);
    return true;
}

void FlashStore::WriteThrough(u64 offset, u64 length)
{
    if (listener_ && offset < bytes_.size())
        listener_(offset, length);
    if (fd_ < 0 || offset >= bytes_.size())
        return;
    if (length > bytes_.size() - offset)
        length = bytes_.size() - offset;
    u64 done = 0;
    while (done < length) {
        const ssize_t put = pwrite(fd_, bytes_.data() + offset + done, length - done, (off_t)(offset + done));
        if (put <= 0)
            return;
        done += (u64)put;
    }
}

void FlashStore::Program(u64 offset, const u8 *data, u64 length)
{
    ProgramPart(offset, data, length, 1000);
}

void FlashStore::Erase(u64 offset, u64 length)
{
    ErasePart(offset, length, 1000);
}

void FlashStore::ProgramPart(u64 offset, const u8 *data, u64 length, u32 per_mille)
{
    if (offset >= bytes_.size())
        return;
    if (length > bytes_.size() - offset)
        length = bytes_.size() - offset;
    const u64 done = length * per_mille / 1000;
    for (u64 i = 0; i < done; i++)
        bytes_[offset + i] &= data[i];
    if (done < length)
        bytes_[offset + done] &= (u8)(data[done] | 0xF0); // the cut byte: only its low bits took
    WriteThrough(offset, done < length ? done + 1 : length);
}

void FlashStore::ErasePart(u64 offset, u64 length, u32 per_mille)
{
    if (offset >= bytes_.size())
        return;
    if (length > bytes_.size() - offset)
        length = bytes_.size() - offset;
    const u64 done = length * per_mille / 1000;
    for (u64 i = 0; i < done; i++)
        bytes_[offset + i] = 0xFF;
    if (done < length)
        bytes_[offset + done] |= 0xF0; // the cut byte: half its cells erased
    WriteThrough(offset, done < length ? done + 1 : length);
}

void FlashStore::Poke(u64 offset, u8 value)
{
    if (offset >= bytes_.size())
        return;
    bytes_[offset] = value;
    WriteThrough(offset, 1);
}

} // namespace zkt::sim
