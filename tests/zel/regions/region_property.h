// The region property of flash writes and erases: a call that writes or
// erases part of a flash changes exactly its region. A seeded stream picks
// starts (on an erase unit, one byte past it, anywhere, the last unit) and
// lengths (one byte, one page, one unit, across page and unit boundaries, up
// to the part's end) and fills the data from the same stream, so no two
// pages of it are alike. After each call the chip model's cells are compared
// with the ones taken before it: the bytes outside the erase units the call
// may take are as they were, the bytes it wrote hold the data and the bytes
// it erased read 0xFF, or the call answered a failure and left the cells
// outside its units alone.
//
// ZKT_REGION_SEED and ZKT_REGION_ITERATIONS change the seed and the number
// of calls of each entry on each chip (the suite's own are fixed and small).
#ifndef ZKT_TESTS_ZEL_REGIONS_REGION_PROPERTY_H
#define ZKT_TESTS_ZEL_REGIONS_REGION_PROPERTY_H

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sim/blocks/flash_store.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_types.h"

namespace zkt::test {

inline u32 RegionSeed()
{
    const char *text = std::getenv("ZKT_REGION_SEED");
    return text && *text ? (u32)std::strtoul(text, nullptr, 0) : 20270101u;
}

inline u32 RegionIterations(u32 suite_default)
{
    const char *text = std::getenv("ZKT_REGION_ITERATIONS");
    return text && *text ? (u32)std::strtoul(text, nullptr, 0) : suite_default;
}

// What the property needs of a chip: its cells as the calls address them,
// the bytes the calls may reach, the program page and the erase unit the
// access layer erases by.
struct RegionChip {
    std::function<std::vector<u8>()> cells;
    std::function<void(std::mt19937 &)> scramble; // fills the cells with the stream, bypassing the calls
    std::function<void(u32 offset, u32 length)> erase_cells; // erases cells, bypassing the calls
    u32 size = 0;
    u32 page = 256;
    u32 unit = 4096;
    // The calls keep the bytes of a unit outside their range (they read and
    // program them back), so nothing outside the range may change.
    bool exact = false;
};

// One call under test. `run` answers the call's status; `kind` says what it
// leaves inside its range.
struct RegionCall {
    enum Kind { Write, Erase } kind;
    u32 offset;
    std::vector<u8> data; // the bytes of a write
    u32 length;
};

class RegionStream {
public:
    explicit RegionStream(u32 seed) : random_(seed) {}
    std::mt19937 &random() { return random_; }
    u32 Below(u32 limit) { return limit ? (u32)(random_() % limit) : 0; }
    std::vector<u8> Bytes(u32 length)
    {
        std::vector<u8> bytes(length);
        for (u8 &byte : bytes)
            byte = (u8)(random_() >> 13);
        return bytes;
    }
    // A start on the chip: on a unit, one past it, a page boundary less one,
    // anywhere, or inside the last unit.
    u32 Start(const RegionChip &chip)
    {
        const u32 units = chip.size / chip.unit;
        switch (Below(5)) {
        case 0:
            return Below(units) * chip.unit;
        case 1:
            return Below(units) * chip.unit + 1;
        case 2:
            return (Below(chip.size / chip.page - 1) + 1) * chip.page - 1;
        case 3:
            return Below(chip.size);
        default:
            return (units - 1) * chip.unit + Below(chip.unit);
        }
    }
    // A length from a start: one byte, one page, one unit, across a page and
    // a unit boundary, a few units, or up to the part's end.
    u32 Length(const RegionChip &chip, u32 start, u32 most)
    {
        const u32 room = chip.size - start;
        u32 length = 1;
        switch (Below(6)) {
        case 0:
            length = 1;
            break;
        case 1:
            length = chip.page;
            break;
        case 2:
            length = chip.unit;
            break;
        case 3:
            length = chip.page + 1 + Below(chip.page);
            break;
        case 4:
            length = chip.unit + 1 + Below(2 * chip.unit);
            break;
        default:
            length = room;
            break;
        }
        if (length > most)
            length = most;
        return length < room ? length : room;
    }

private:
    std::mt19937 random_;
};

// Checks one call's effect on the cells; empty when it holds, else the first
// byte that breaks it.
inline std::string RegionBreak(const RegionChip &chip, const std::vector<u8> &before, const std::vector<u8> &after,
                               const RegionCall &call, bool succeeded)
{
    const u64 first_unit = (u64)call.offset / chip.unit * chip.unit;
    const u64 end = (u64)call.offset + call.length;
    const u64 last_unit = (end + chip.unit - 1) / chip.unit * chip.unit;
    char text[200];
    for (u64 i = 0; i < after.size(); i++) {
        const bool in_range = i >= call.offset && i < end;
        const bool in_units = chip.exact ? in_range : i >= first_unit && i < last_unit;
        bool good = true;
        const char *what = "";
        if (!in_units || (!succeeded && !in_range)) {
            good = after[i] == before[i];
            what = "outside the call's erase units (or a failed call's range) changed";
        } else if (!succeeded) {
            good = true;
        } else if (in_range) {
            const u8 want = call.kind == RegionCall::Write ? call.data[i - call.offset] : (u8)0xFF;
            good = after[i] == want;
            what = call.kind == RegionCall::Write ? "inside the write does not hold the data"
                                                  : "inside the erase is not erased";
        } else if (i < call.offset && call.kind == RegionCall::Write) {
            good = after[i] == before[i];
            what = "before the write in its first unit changed";
        } else {
            good = after[i] == before[i] || after[i] == 0xFF;
            what = "in the call's units neither kept nor erased";
        }
        if (!good) {
            snprintf(text, sizeof(text), "byte 0x%llx: %s (was 0x%02x, now 0x%02x)", (unsigned long long)i, what,
                     before[i], after[i]);
            return text;
        }
    }
    return "";
}

// Runs `iterations` random calls of one kind on a chip. `run` makes the call
// and answers its status; `refused` says whether a failure is what the call
// should answer for that range (a range the entry cannot take). A failure
// the call should not give is a fault, as is a success it should not give.
inline void RunRegionProperty(const std::string &name, const RegionChip &chip, RegionCall::Kind kind,
                              u32 iterations, u32 most,
                              const std::function<STATUS_CODE(const RegionCall &)> &run,
                              const std::function<bool(const RegionCall &)> &refused, u32 seed_offset = 0)
{
    RegionStream stream(RegionSeed() + seed_offset);
    chip.scramble(stream.random());
    for (u32 n = 0; n < iterations; n++) {
        RegionCall call{kind, stream.Start(chip), {}, 0};
        call.length = stream.Length(chip, call.offset, most);
        if (kind == RegionCall::Write)
            call.data = stream.Bytes(call.length);
        const std::vector<u8> before = chip.cells();
        const STATUS_CODE status = run(call);
        const std::vector<u8> after = chip.cells();
        const bool refuse = refused(call);
        const std::string where = name + (kind == RegionCall::Write ? " write" : " erase") + " of " +
                                  std::to_string(call.length) + " bytes at " + std::to_string(call.offset) +
                                  " (seed " + std::to_string(RegionSeed() + seed_offset) + ", call " +
                                  std::to_string(n) + ")";
        if (refuse) {
            EXPECT_NE(status, ZEL_SUCCESS) << where << ": taken, though the chip cannot take it as asked";
        } else {
            EXPECT_EQ(status, ZEL_SUCCESS) << where;
        }
        const std::string broken = RegionBreak(chip, before, after, call, status == ZEL_SUCCESS);
        EXPECT_EQ(broken, "") << where;
        if (!broken.empty() || (refuse == (status == ZEL_SUCCESS)))
            return; // one fault per chip and entry is enough to read
    }
}

// Word writes: the calls program the cells as they are, so the test erases
// the cells first (bypassing the calls) and then expects the value's bytes,
// low byte first, and nothing else changed.
// `widest` is the widest write the entry has (1, 2 or 4 bytes);
// `high_first`: the entry stores a value's high byte first; `refused`: the
// chip's mode cannot take the entry, which must answer a failure and leave
// every cell as it was.
inline void RunWordWriteProperty(const std::string &name, const RegionChip &chip, u32 iterations, u32 widest,
                                 const std::function<STATUS_CODE(u32 width, u32 offset, u32 value)> &write,
                                 u32 seed_offset = 0, bool high_first = false, bool refused = false)
{
    RegionStream stream(RegionSeed() + seed_offset);
    chip.scramble(stream.random());
    for (u32 n = 0; n < iterations; n++) {
        const u32 width = 1u << stream.Below(widest == 4 ? 3 : widest == 2 ? 2 : 1);
        u32 offset = stream.Start(chip);
        if (offset > chip.size - width)
            offset = chip.size - width;
        const u32 value = (u32)stream.random()();
        chip.erase_cells(offset, width);
        const std::vector<u8> before = chip.cells();
        const STATUS_CODE status = write(width, offset, value);
        const std::vector<u8> after = chip.cells();
        const std::string where = name + " " + std::to_string(width * 8) + "-bit write of 0x" +
                                  [&] { char t[12]; snprintf(t, sizeof(t), "%x", value); return std::string(t); }() +
                                  " at " + std::to_string(offset) + " (seed " +
                                  std::to_string(RegionSeed() + seed_offset) + ", call " + std::to_string(n) + ")";
        if (refused) {
            EXPECT_NE(status, ZEL_SUCCESS) << where;
            ASSERT_TRUE(after == before) << where << ": a refused write changed the cells";
            continue;
        }
        ASSERT_EQ(status, ZEL_SUCCESS) << where;
        std::vector<u8> want = before;
        for (u32 i = 0; i < width; i++)
            want[offset + i] = (u8)(value >> 8 * (high_first ? width - 1 - i : i));
        if (after == want)
            continue;
        u32 i = 0;
        while (after[i] == want[i])
            i++;
        FAIL() << where << ": byte " << i << (i >= offset && i < offset + width ? " inside" : " outside")
               << " is 0x" << std::hex << (int)after[i] << ", not 0x" << (int)want[i];
    }
}

// NVM words (an EEPROM part, a shadow RAM): runs of words from random
// starts (the last words among them), one word, a write page, across pages,
// up to the end, each changing exactly its words as `words_now` reads them
// from the model. The buffer write is the entry; where the family leaves
// it to its callers ("not implemented") the word write is.
inline void RunNvmWordProperty(const std::string &name, ADAPTER_HANDLE handle, u32 words, u32 iterations,
                               const std::function<std::vector<u16>()> &words_now)
{
    RegionStream stream(RegionSeed() + 3);
    for (u32 n = 0; n < iterations; n++) {
        const u32 start = stream.Below(3) == 0 ? words - 1 - stream.Below(40) : stream.Below(words);
        const u32 lengths[] = {1, 32, 33 + stream.Below(64), words - start};
        u32 count = lengths[stream.Below(4)];
        if (count > words - start)
            count = words - start;
        std::vector<u16> data(count);
        for (u16 &word : data)
            word = (u16)(stream.random()() >> 7);
        std::vector<u16> want = words_now();
        std::copy(data.begin(), data.end(), want.begin() + start);
        const std::string where = name + ": " + std::to_string(count) + " words at " + std::to_string(start) +
                                  " (seed " + std::to_string(RegionSeed() + 3) + ", call " + std::to_string(n) + ")";
        STATUS_CODE status = ZelWriteEepromBuffer16(handle, start, count, data.data());
        if (status == ZEL_NOT_IMPLEMENTED) {
            status = ZEL_SUCCESS;
            for (u32 i = 0; status == ZEL_SUCCESS && i < count; i++)
                status = ZelWriteEeprom16(handle, start + i, data[i]);
        }
        ASSERT_EQ(status, ZEL_SUCCESS) << where;
        const std::vector<u16> after = words_now();
        for (u32 i = 0; i < words; i++)
            ASSERT_EQ(after[i], want[i]) << where << ": word " << i;
    }
}

// Fills a flash store from the stream at once: erased, then programmed
// (programming from 0xFF leaves the bytes as given).
template <typename Store> void ScrambleStore(Store &store, std::mt19937 &random)
{
    std::vector<u8> bytes(store.size());
    for (u8 &byte : bytes)
        byte = (u8)(random() >> 11);
    store.Erase(0, bytes.size());
    store.Program(0, bytes.data(), bytes.size());
}

// A chip whose cells are a flash store as the calls address it.
inline void BindStore(RegionChip &chip, zkt::sim::FlashStore &store)
{
    chip.cells = [&store] { return store.bytes(); };
    chip.scramble = [&store](std::mt19937 &random) { ScrambleStore(store, random); };
    chip.erase_cells = [&store](u32 offset, u32 length) { store.Erase(offset, length); };
}

// The first `words` words of a model's NVM part, as RunNvmWordProperty
// reads them.
template <typename Part> std::function<std::vector<u16>()> ModelWords(const Part &part, u32 words)
{
    return [&part, words] {
        std::vector<u16> all(words);
        for (u32 i = 0; i < words; i++)
            all[i] = part.Word(i);
        return all;
    };
}

// The region write and erase of the public calls under the property. A
// region write erases the units it covers and programs its bytes; a start
// off a unit boundary would take the bytes before it in that unit with it,
// so such a write is refused. A region erase takes every unit its range
// touches, the first one from its start whether on its boundary or not.
inline void RunRegionWrites(const std::string &name, const RegionChip &chip, ADAPTER_HANDLE handle,
                            u32 iterations, u32 most)
{
    const u32 unit = chip.unit;
    RunRegionProperty(
        name, chip, RegionCall::Write, iterations, most,
        [&](const RegionCall &call) {
            std::vector<u8> data = call.data;
            return ZelWriteFlashRegion(handle, data.data(), call.length, call.offset, nullptr);
        },
        [&](const RegionCall &call) { return call.offset % unit != 0; });
}

// `past_end_refused`: the entry refuses a range whose last unit runs past
// the flash size it answers, rather than erase beyond it.
inline void RunRegionErases(const std::string &name, const RegionChip &chip, ADAPTER_HANDLE handle,
                            u32 iterations, u32 most, bool past_end_refused = false)
{
    const u32 unit = chip.unit;
    const u32 size = chip.size;
    RunRegionProperty(
        name, chip, RegionCall::Erase, iterations, most,
        [&](const RegionCall &call) { return ZelEraseFlashRegion(handle, call.offset, call.length); },
        [&](const RegionCall &call) {
            return past_end_refused && ((u64)call.offset + call.length + unit - 1) / unit * unit > size;
        },
        1);
}

// A parameter's name as a test name: its `name` field with every other
// character than letters and digits turned into '_'.
template <typename Param> std::string RegionCaseName(const ::testing::TestParamInfo<Param> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; c++)
        name += std::isalnum((unsigned char)*c) ? *c : '_';
    return name;
}

} // namespace zkt::test

#endif
