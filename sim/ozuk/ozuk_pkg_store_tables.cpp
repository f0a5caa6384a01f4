// The classification blocks of the peer's store: loaded from the active
// package when a download ends, changed by the table sections of update
// buffers (XLT1, XLT2, profile TCAM, extraction sequences).
#include <algorithm>

#include "sim/ozuk/ozuk_pkg_store.h"

namespace zkt::sim {

namespace {

// Maps section types to one of four tables in one of five blocks and copies section data into them
// as raw bytes. LoadTables rebuilds the tables from active, appending each section after the one
// before, while an update goes through CheckTableSection and then ApplyTableSection, which places
// entries by index. ApplyTableSection tests no size or range, so the check has to come first.
constexpr u32 kTableBufSize = 4096, kTableMaxSections = 511, kTcamEntry = 13;
constexpr u32 kBase[OzukPkgStore::kBlocks] = {10, 20, 30, 40, 80};
constexpr u32 kTcamEntries[OzukPkgStore::kBlocks] = {512, 512, 512, 512, 64};
constexpr u32 kSequences[OzukPkgStore::kBlocks] = {256, 128, 128, 128, 32};
constexpr u32 kWords[OzukPkgStore::kBlocks] = {48, 32, 24, 24, 24};
// Per kind: the section's offset from the block base and its header size.
constexpr u32 kKindOffset[4] = {2, 3, 4, 6};
// Three kinds start with a count and a first index; a TCAM section has only the count, as each
// entry carries its own index.
constexpr u32 kHeader[4] = {4, 4, 2, 4};

u16 TblGet16(const u8 *at)
{
    return (u16)(at[0] | at[1] << 8);
}
u32 TblGet32(const u8 *at)
{
    return (u32)TblGet16(at) | (u32)TblGet16(at + 2) << 16;
}

u32 TableEntrySize(u32 block, u32 kind)
{
    const u32 sizes[4] = {1, 2, kTcamEntry, 4 * kWords[block]};
    return sizes[kind];
}

// The table's bytes, as one array of entries.
u8 *TableBytes(OzukPkgStore::Block &b, u32 kind, size_t *size)
{
    switch (kind) {
    case 0:
        *size = b.xlt1.size();
        return b.xlt1.data();
    case 1:
        *size = b.xlt2.size() * 2;
        // Sizes are in bytes, so 768 VSIs give 1536. Section bytes are copied in as they are,
        // which gives the right u16 values on a little-endian host.
        return reinterpret_cast<u8 *>(b.xlt2.data());
    case 2:
        *size = b.tcam.size();
        return b.tcam.data();
    default:
        *size = b.es.size();
        return b.es.data();
    }
}

} // namespace

std::array<OzukPkgStore::Block, OzukPkgStore::kBlocks> OzukPkgStore::EmptyBlocks()
{
    std::array<Block, kBlocks> blocks;
    for (u32 i = 0; i < kBlocks; i++) {
        blocks[i].xlt1.assign(1024, 0);
        blocks[i].xlt2.assign(768, 0);
        blocks[i].tcam.assign((size_t)kTcamEntries[i] * kTcamEntry, 0);
        blocks[i].es.assign((size_t)kSequences[i] * kWords[i] * 4, 0);
        blocks[i].words = kWords[i];
    }
    return blocks;
}

bool OzukPkgStore::TableOf(u32 type, u32 *block, u32 *kind)
{
    for (u32 b = 0; b < kBlocks; b++) {
        for (u32 k = 0; k < 4; k++) {
            // Type 33 is 30 + 3: block 2, kind 1. The boost types 56 and 66 match no sum.
            if (type == kBase[b] + kKindOffset[k]) {
                *block = b;
                *kind = k;
                return true;
            }
        }
    }
    return false;
}

void OzukPkgStore::LoadTables()
{
    blocks = EmptyBlocks();
    // Bytes filled per table, kept across buffers, so a table split over several sections or
    // buffers continues where it stopped.
    size_t filled[kBlocks][4] = {};
    for (const std::vector<u8> &buf : active) {
        const u32 sections = TblGet16(buf.data());
        if (buf.size() != kTableBufSize || sections == 0 || sections > kTableMaxSections)
            break; // the firmware stops at a malformed buffer
        for (u32 i = 0; i < sections; i++) {
            const u8 *entry = buf.data() + 4 + 8 * i;
            const u32 type = TblGet32(entry), offset = TblGet16(entry + 4), size = TblGet16(entry + 6);
            u32 block, kind;
            if (!TableOf(type, &block, &kind) || offset + size > kTableBufSize || size < kHeader[kind])
                continue;
            size_t table_size;
            u8 *table = TableBytes(blocks[block], kind, &table_size);
            const u32 entry_size = TableEntrySize(block, kind);
            // The lesser of the stated count and the whole entries present: an XLT2 section of 11
            // bytes stating 5 entries gives min(10, 7 / 2 * 2) = 6 bytes.
            size_t length = std::min<size_t>((size_t)TblGet16(buf.data() + offset) * entry_size,
                                             (size - kHeader[kind]) / entry_size * entry_size);
            size_t &at = filled[block][kind];
            // Since `at` never passes the table's size, the subtraction cannot wrap; sections
            // beyond a full table copy nothing.
            length = std::min(length, table_size - at);
            std::copy_n(buf.data() + offset + kHeader[kind], length, table + at);
            at += length;
        }
    }
}

u32 OzukPkgStore::CheckTableSection(u32 type, const u8 *data, u32 size) const
{
    constexpr u32 kInfoSize = 5, kInfoRange = 6;
    u32 block, kind;
    if (!TableOf(type, &block, &kind))
        return 0;
    if (size < kHeader[kind])
        return kInfoSize;
    const u32 count = TblGet16(data), entry_size = TableEntrySize(block, kind);
    if (kHeader[kind] + count * entry_size > size)
        return kInfoSize;
    // In entries, and equal to the sizes EmptyBlocks gives; the two have to change together.
    const u32 capacity[4] = {1024, 768, kTcamEntries[block], kSequences[block]};
    if (kind == 2) {
        for (u32 e = 0; e < count; e++) {
            if (TblGet16(data + 2 + kTcamEntry * e) >= capacity[kind])
                return kInfoRange;
        }
        return 0;
    }
    // For XLT1, first index 1000 with 24 entries ends at 1024 and passes; 25 entries are refused.
    return TblGet16(data + 2) + count > capacity[kind] ? kInfoRange : 0;
}

void OzukPkgStore::ApplyTableSection(u32 type, const u8 *data)
{
    u32 block, kind;
    if (!TableOf(type, &block, &kind))
        return;
    const u32 count = TblGet16(data), entry_size = TableEntrySize(block, kind);
    size_t table_size;
    u8 *table = TableBytes(blocks[block], kind, &table_size);
    for (u32 e = 0; e < count; e++) {
        const u8 *entry = data + kHeader[kind] + (size_t)entry_size * e;
        // In block 0 a sequence entry has 4 * 48 = 192 bytes, so first profile 10 and e = 2 write
        // at 12 * 192 = 2304.
        const u32 index = kind == 2 ? TblGet16(entry) : TblGet16(data + 2) + e;
        std::copy_n(entry, entry_size, table + (size_t)index * entry_size);
    }
}

} // namespace zkt::sim
