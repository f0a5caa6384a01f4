// Update buffers applied to the peer's classification store, package
// downloads and section uploads, and the package list.
#include "sim/ozuk/ozuk_pkg_store.h"

#include <algorithm>
#include <cstring>

namespace zkt::sim {

namespace {

// Serves package buffers that share one layout: a 16-bit section count, a 16-bit end offset, then
// 8-byte headers of type, offset and size. Download gathers buffers in pending until the last one
// moves them to active, which then feeds the table blocks and the package list. Update checks a
// buffer and writes it over the blocks or into boost_tcam, while Upload copies sections from
// active and so does not show updates.
constexpr u8 kPkgRcOk = 0, kPkgRcInvalid = 14;
constexpr u32 kMaxSections = 511, kBoostEntrySize = 88;
constexpr u32 kBoostTcam = 56, kBoostTcam2 = 66;

u16 LeGet16(const std::vector<u8> &b, size_t at)
{
    return (u16)(b[at] | b[at + 1] << 8);
}
u32 LeGet32(const std::vector<u8> &b, size_t at)
{
    return (u32)LeGet16(b, at) | (u32)LeGet16(b, at + 2) << 16;
}
void LePut32(std::vector<u8> &b, size_t at, u32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (u8)(v >> (8 * i));
}

// Refuses the buffer: the offset of the fault and its information go into
// the buffer's first 8 bytes, as the sender reads them back.
u8 Refuse(std::vector<u8> &buffer, u32 offset, u32 info, u8 rc = kPkgRcInvalid)
{
    if (buffer.size() >= 8) {
        LePut32(buffer, 0, offset);
        LePut32(buffer, 4, info);
    }
    return rc;
}

} // namespace

u8 OzukPkgStore::Update(std::vector<u8> &buffer, u32 length, bool last)
{
    if (refuse.rc)
        return Refuse(buffer, refuse.offset, refuse.info, refuse.rc);
    if (length < 4 || buffer.size() < length)
        return Refuse(buffer, 0, 1);
    const u32 sections = LeGet16(buffer, 0);
    const u32 data_end = LeGet16(buffer, 2);
    if (sections == 0 || sections > kMaxSections)
        return Refuse(buffer, 0, 2);
    if (data_end > length || 4 + 8 * sections > data_end)
        return Refuse(buffer, 2, 3);
    // Checked whole before anything changes: a refused buffer changes nothing.
    for (u32 i = 0; i < sections; i++) {
        const u32 at = 4 + 8 * i;
        const u32 type = LeGet32(buffer, at), offset = LeGet16(buffer, at + 4), size = LeGet16(buffer, at + 6);
        if (offset + size > data_end)
            return Refuse(buffer, at, 4);
        // A size below 4 is refused before the entry count is read. Two entries need 4 + 88 * 2 =
        // 180 bytes.
        if ((type == kBoostTcam || type == kBoostTcam2) &&
            (size < 4 || 4 + kBoostEntrySize * (u32)LeGet16(buffer, offset) > size))
            return Refuse(buffer, offset, 5);
        if (const u32 info = CheckTableSection(type, buffer.data() + offset, size))
            return Refuse(buffer, offset, info);
    }
    for (u32 i = 0; i < sections; i++) {
        const u32 at = 4 + 8 * i;
        const u32 type = LeGet32(buffer, at), offset = LeGet16(buffer, at + 4);
        if (type != kBoostTcam && type != kBoostTcam2) {
            ApplyTableSection(type, buffer.data() + offset);
            continue;
        }
        for (u32 e = 0; e < LeGet16(buffer, offset); e++) {
            const size_t entry = offset + 4 + (size_t)kBoostEntrySize * e;
            // The entry's first two bytes are its address and stay part of the stored 88; an entry
            // already at that address is replaced.
            boost_tcam[type][LeGet16(buffer, entry)] =
                std::vector<u8>(buffer.begin() + (long)entry, buffer.begin() + (long)(entry + kBoostEntrySize));
        }
    }
    updates.push_back({(u16)sections, last});
    return kPkgRcOk;
}

u8 OzukPkgStore::Download(std::vector<u8> &buffer, bool last)
{
    constexpr u32 kBufSize = 4096;
    download_marks.push_back(last);
    if (refuse.rc)
        return Refuse(buffer, refuse.offset, refuse.info, refuse.rc);
    if (buffer.size() != kBufSize)
        return Refuse(buffer, 0, 1);
    const u32 sections = LeGet16(buffer, 0);
    if (sections == 0 || sections > kMaxSections)
        return Refuse(buffer, 0, 2);
    if (LeGet16(buffer, 2) > kBufSize || 4 + 8 * sections > LeGet16(buffer, 2))
        return Refuse(buffer, 2, 3);
    pending.push_back(buffer);
    if (last) {
        // LoadTables and ActivateDownloaded both read active, so it is filled first. A moved-from
        // vector has no specified content, hence the clear.
        active = std::move(pending);
        pending.clear();
        LoadTables();
        ActivateDownloaded();
    }
    return kPkgRcOk;
}

u8 OzukPkgStore::Upload(std::vector<u8> &buffer, u32 length) const
{
    if (length < 4 || buffer.size() < length)
        return kPkgRcInvalid;
    const u32 sections = LeGet16(buffer, 0);
    if (sections > kMaxSections || 4 + 8 * sections > length)
        return kPkgRcInvalid;
    for (u32 i = 0; i < sections; i++) {
        const u32 at = 4 + 8 * i;
        const u32 type = LeGet32(buffer, at), offset = LeGet16(buffer, at + 4), size = LeGet16(buffer, at + 6);
        // Tested section by section, so earlier sections may already be filled when a later one is
        // refused.
        if (offset + size > length)
            return Refuse(buffer, at, 4);
        const std::vector<u8> *found = nullptr;
        u32 from = 0, found_size = 0;
        for (const std::vector<u8> &b : active) {
            for (u32 j = 0; j < LeGet16(b, 0) && !found && 4 + 8 * (j + 1) <= b.size(); j++) {
                if (LeGet32(b, 4 + 8 * j) != type)
                    continue;
                from = LeGet16(b, 8 + 8 * j);
                found_size = LeGet16(b, 10 + 8 * j);
                // A section that runs past its buffer is passed over, and the search goes on to
                // the next one of that type.
                if (from + found_size <= b.size())
                    found = &b;
            }
        }
        // If 100 bytes are asked for and 60 found, 60 are copied and the other 40 stay as sent. A
        // type not found leaves its section as sent and is no error.
        if (found)
            std::copy_n(found->begin() + from, std::min(size, found_size), buffer.begin() + offset);
    }
    return kPkgRcOk;
}

void OzukPkgStore::ActivateDownloaded()
{
    constexpr u32 kMetaSection = 0x80000001u;
    Package loaded = {{0, 0, 0, 0}, "", false, true, false, false};
    for (const std::vector<u8> &b : active) {
        for (u32 j = 0; j < LeGet16(b, 0) && 4 + 8 * (j + 1) <= b.size() && loaded.name.empty(); j++) {
            const u32 from = LeGet16(b, 8 + 8 * j), size = LeGet16(b, 10 + 8 * j);
            // 4 version bytes and 32 name bytes make the least size of 36. A section with an empty
            // name does not end the search, so a later one can replace its version.
            if (LeGet32(b, 4 + 8 * j) != kMetaSection || size < 36 || from + size > b.size())
                continue;
            std::copy_n(b.begin() + from, 4, loaded.version.begin());
            const char *name = reinterpret_cast<const char *>(b.data() + from + 4);
            loaded.name.assign(name, strnlen(name, 31));
        }
    }
    for (Package &p : packages)
        p.active = false;
    // An earlier download goes away here, while packages in the NVM stay listed as inactive.
    packages.erase(std::remove_if(packages.begin(), packages.end(), [](const Package &p) { return !p.in_nvm; }),
                   packages.end());
    packages.push_back(loaded);
}

u8 OzukPkgStore::InfoList(std::vector<u8> &buffer) const
{
    constexpr size_t kEntrySize = 40;
    if (buffer.size() < 4)
        return kPkgRcInvalid;
    std::fill(buffer.begin(), buffer.end(), 0);
    // The count covers the whole list even when entries do not fit: 164 bytes hold (164 - 4) / 40
    // = 4 entries.
    LePut32(buffer, 0, (u32)packages.size());
    for (size_t i = 0; i < packages.size() && 4 + kEntrySize * (i + 1) <= buffer.size(); i++) {
        const Package &p = packages[i];
        u8 *entry = buffer.data() + 4 + kEntrySize * i;
        std::copy(p.version.begin(), p.version.end(), entry);
        // At most 31 characters are copied, so a zero from the fill above ends the 32-byte field.
        std::copy_n(p.name.begin(), std::min<size_t>(p.name.size(), 31), entry + 4);
        entry[36] = p.in_nvm;
        entry[37] = p.active;
        entry[38] = p.active_at_boot;
        entry[39] = p.modified;
    }
    return kPkgRcOk;
}

} // namespace zkt::sim
