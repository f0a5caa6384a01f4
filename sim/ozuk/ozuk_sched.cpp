// The 100-gigabit firmware peer's transmit scheduler: the default topology
// of a port, the scheduling elements added, configured, queried,
// suspended, resumed, moved and deleted by TEID, with each parent's room checked,
// and the rate-limit profiles per level.
#include <string.h>

#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// Answers the scheduler's commands by working on two maps: elements keyed by TEID, whose stored
// 24-byte record names the parent in its first four bytes, and rate-limit profiles keyed by level
// and ID. The tree exists as those parent fields alone. Scheduler picks its path by opcode, checks
// sizes, then changes the maps and writes results back into the caller's buffer and descriptor.
// The topology query also fills in default elements, which later adds and moves can name as
// parents.
constexpr size_t kRecord = 24, kBranch = 224, kBranchHeader = 8;

// Little-endian; each byte is widened to u32 before its shift, so a top byte of 0x80 or more does
// not land in the sign bit of an int.
u32 Get32(const u8 *at)
{
    return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24;
}

void Put32(u8 *at, u32 value)
{
    for (int i = 0; i < 4; i++)
        at[i] = (u8)(value >> (8 * i));
}

// A record's data part for an element type: generic, CIR and EIR sections
// with weight 1 (the root port has none).
std::array<u8, 24> Record(u32 parent, u32 teid, u8 type)
{
    std::array<u8, 24> record{};
    Put32(record.data(), parent);
    Put32(record.data() + 4, teid);
    record[8] = type;
    record[9] = type == 1 ? 0 : 7;
    record[14] = 1;
    record[18] = 1;
    return record;
}

} // namespace

u8 OzukFirmware::Scheduler(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    const u16 count = DescGet16(desc, 16);
    // Elements keep no child list, so this scans the map for records that name teid as parent. The
    // root's record has parent 0 and TEID 0, and the id test keeps it from counting as its own
    // child.
    auto children = [&](u32 teid) {
        size_t n = 0;
        for (const auto &[id, element] : sched)
            n += Get32(element.record.data()) == teid && id != teid;
        return n;
    };
    if (opcode == 0x0400) {
        std::fill(buffer.begin(), buffer.end(), 0);
        // A branch takes 224 bytes, an 8-byte header and room for nine 24-byte records, so two
        // branches need 448. The k < 9 bound below keeps a long branch out of the next one.
        if (sched_branches.size() * kBranch > buffer.size())
            return ozuk_rc::kInvalid;
        // A port that holds none of the elements a driver added (a new one,
        // or one whose driver released everything it built) has its whole
        // default topology again, as after the PF reset of the next open:
        // the default elements a driver deleted come back.
        bool fresh = true;
        for (const auto &[id, element] : sched)
            fresh = fresh && id < kFirstAddedTeid;
        for (size_t b = 0; b < sched_branches.size(); b++) {
            const std::vector<u8> &types = sched_branches[b];
            u8 *branch = buffer.data() + b * kBranch;
            branch[4] = (u8)types.size();
            u32 parent = 0;
            for (size_t k = 0; k < types.size() && k < 9; k++) {
                // The branch number goes above bit 8 and the depth below it: branch 1, depth 2 is
                // 0x102. Depth 0 is TEID 0 in each branch, so the branches share one root.
                const u32 teid = k == 0 ? 0 : (u32)(b << 8 | k);
                const std::array<u8, 24> record = Record(k == 0 ? 0 : parent, teid, types[k]);
                if (fresh && !sched.count(teid))
                    sched[teid].record = record;
                // A stored record wins over the default one, so the answer shows what a driver has
                // configured.
                memcpy(branch + kBranchHeader + k * kRecord, sched.count(teid) ? sched[teid].record.data() : record.data(),
                       kRecord);
                parent = teid;
            }
        }
        desc[17] = (u8)sched_branches.size();
        return ozuk_rc::kOk;
    }
    // The three profile commands share a 12-byte record with the level in byte 0 and the ID in
    // bytes 2-3. Query and removal stop at the first unknown ID, with the records before it
    // already handled.
    if (opcode == 0x0410 || opcode == 0x0411 || opcode == 0x0415) {
        if ((size_t)count * 12 > buffer.size())
            return ozuk_rc::kInvalid;
        for (u16 i = 0; i < count; i++) {
            u8 *record = buffer.data() + 12 * i;
            const u8 level = record[0];
            u16 id = (u16)(record[2] | record[3] << 8);
            if (opcode == 0x0410) {
                // IDs count up separately for each level, and removing a profile does not lower
                // the counter. The new ID goes back into the buffer, which is how the driver
                // learns it.
                id = ++next_profile_[level];
                record[2] = (u8)id;
                record[3] = (u8)(id >> 8);
                std::copy(record, record + 12, rl_profiles[{level, id}].begin());
                continue;
            }
            const auto found = rl_profiles.find({level, id});
            if (found == rl_profiles.end())
                return ozuk_rc::kNoEntry;
            if (opcode == 0x0411)
                std::copy(found->second.begin(), found->second.end(), record);
            else
                rl_profiles.erase(found);
        }
        DescPut16(desc, 18, count);
        return ozuk_rc::kOk;
    }
    if (opcode == 0x0401) {
        if (buffer.size() < 8)
            return ozuk_rc::kInvalid;
        const u32 parent = Get32(buffer.data());
        const u16 n = (u16)(buffer[4] | buffer[5] << 8);
        // The header is 8 bytes and each new element 24, so n = 2 needs 56 bytes.
        if (8 + n * kRecord > buffer.size())
            return ozuk_rc::kInvalid;
        if (!sched.count(parent))
            return ozuk_rc::kNoEntry;
        // Checked for the whole group before the loop, so a group that does not fit adds nothing.
        if (children(parent) + n > sched_fanout)
            return ozuk_rc::kNoSpace;
        for (u16 i = 0; i < n; i++) {
            u8 *record = buffer.data() + 8 + i * kRecord;
            const u32 teid = next_teid_++;
            // The group's parent replaces whatever the record carried, and the assigned TEID is
            // returned in place for later commands to use.
            Put32(record, parent);
            Put32(record + 4, teid);
            memcpy(sched[teid].record.data(), record, kRecord);
        }
        DescPut16(desc, 18, 1);
        return ozuk_rc::kOk;
    }
    if (opcode == 0x040F) {
        if (buffer.size() < 12)
            return ozuk_rc::kInvalid;
        const u32 parent = Get32(buffer.data());
        const u16 n = (u16)(buffer[4] | buffer[5] << 8);
        if (8 + 4u * n > buffer.size())
            return ozuk_rc::kInvalid;
        // The whole list is checked before anything is erased, so a refusal leaves the tree as it
        // was. An element with children is refused even when those children are in the same list;
        // they have to go in an earlier command.
        for (u16 i = 0; i < n; i++) {
            const u32 teid = Get32(buffer.data() + 8 + 4 * i);
            const auto found = sched.find(teid);
            if (found == sched.end() || Get32(found->second.record.data()) != parent)
                return ozuk_rc::kNoEntry;
            if (children(teid))
                return ozuk_rc::kInvalid;
        }
        for (u16 i = 0; i < n; i++)
            sched.erase(Get32(buffer.data() + 8 + 4 * i));
        DescPut16(desc, 18, n);
        return ozuk_rc::kOk;
    }
    if (opcode == 0x0408) {
        // Groups of 16 bytes: source parent, destination parent, count, TEIDs.
        if (buffer.size() < 16)
            return ozuk_rc::kInvalid;
        const u32 from = Get32(buffer.data()), to = Get32(buffer.data() + 4);
        const u16 n = (u16)(buffer[8] | buffer[9] << 8);
        if (12 + 4u * n > buffer.size() || !sched.count(to))
            return ozuk_rc::kNoEntry;
        if (children(to) + n > sched_fanout)
            return ozuk_rc::kNoSpace;
        // As with deletion, each TEID must exist under the stated source parent before the first
        // one moves. Children follow a moved element without being touched, because their records
        // name its TEID.
        for (u16 i = 0; i < n; i++) {
            const auto found = sched.find(Get32(buffer.data() + 12 + 4 * i));
            if (found == sched.end() || Get32(found->second.record.data()) != from)
                return ozuk_rc::kNoEntry;
        }
        for (u16 i = 0; i < n; i++)
            Put32(sched[Get32(buffer.data() + 12 + 4 * i)].record.data(), to);
        DescPut16(desc, 18, 1);
        return ozuk_rc::kOk;
    }
    // Suspend and resume carry bare 4-byte TEIDs; configure and query carry full records, with the
    // TEID at offset 4.
    const size_t size = opcode == 0x0409 || opcode == 0x040A ? 4 : kRecord;
    if ((size_t)count * size > buffer.size())
        return ozuk_rc::kInvalid;
    for (u16 i = 0; i < count; i++) {
        u8 *at = buffer.data() + i * size;
        const auto found = sched.find(Get32(size == 4 ? at : at + 4));
        if (found == sched.end())
            return ozuk_rc::kNoEntry;
        SchedElement &element = found->second;
        if (opcode == 0x0403) {
            // The type and flags stay the firmware's; the sections change.
            element.record[9] = at[9];
            element.record[10] = at[10];
            // Bytes 0-7 are not copied, so configuring an element cannot change its parent or
            // TEID.
            memcpy(element.record.data() + 12, at + 12, 12);
        }
        else if (opcode == 0x0404)
            memcpy(at, element.record.data(), kRecord);
        else
            element.suspended = opcode == 0x0409;
    }
    DescPut16(desc, 18, count);
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
