// NVM auto-load modules of the simulated 40-gigabit function.
#include "sim/brenmoor/brenmoor_autoload.h"

namespace zkt::sim::brenmoor_autoload {

namespace {

constexpr u32 kSkip[4] = {4, 32, 128, 0};
constexpr u32 kBlockBase = 0xE2000, kBlockCount = 32;
constexpr u32 kSingleBase = 0xE3000, kCoreSingle = 0xE3100;

// A record's first two words for a register and type.
void Head(std::vector<u16> &out, u32 reg, u16 type)
{
    const u32 packed = reg << 4 | type;
    out.push_back((u16)packed);
    out.push_back((u16)(packed >> 16));
}

void Single(std::vector<u16> &out, u32 reg, u32 value)
{
    Head(out, reg, 1);
    out.push_back((u16)value);
    out.push_back((u16)(value >> 16));
}

void Place(std::vector<u16> &image, u16 pointer_word, u16 start, const std::vector<u16> &records)
{
    image[pointer_word] = start;
    image[start] = (u16)(records.size() + 1);
    for (size_t i = 0; i < records.size(); i++)
        image[start + 1 + i] = records[i];
}

} // namespace

void AddDefaultModules(std::vector<u16> &image, u32 sr_words)
{
    if (sr_words < 2048) {
        image[kGlobalResetPointerWord] = image[kCoreResetPointerWord] = 0xFFFF;
        return;
    }
    std::vector<u16> global;
    // A block record without values: three words.
    Head(global, kBlockBase + 0x800, 2);
    global.push_back(0x001F);
    // The block of 32 registers, 4 bytes apart.
    Head(global, kBlockBase, 2);
    global.push_back((u16)(kBlockCount << 5));
    for (u32 i = 0; i < kBlockCount; i++) {
        const u32 value = 0xA5000000u | i * 0x10101u;
        global.push_back((u16)value);
        global.push_back((u16)(value >> 16));
    }
    // Skipped records whose words would read as type 1 records if their
    // lengths were taken wrongly: type 3 and 4 of one value at skip 4, and a
    // type 7 record.
    Head(global, 0xE4000, 3);
    global.push_back(1 << 5);
    for (u32 i = 0; i < 8; i++)
        global.push_back(0x0001);
    Head(global, 0xE4100, 4);
    global.push_back(1 << 5);
    for (u32 i = 0; i < 12; i++)
        global.push_back(0x0001);
    Head(global, 0xE4200, 7);
    global.push_back(0x0001);
    Single(global, kSingleBase, 0x12345678u);
    Single(global, kSingleBase + 4, 0x9ABCDEF0u);
    Place(image, kGlobalResetPointerWord, kGlobalResetModule, global);

    std::vector<u16> core;
    Single(core, kCoreSingle, 0x0BADF00Du);
    Place(image, kCoreResetPointerWord, kCoreResetModule, core);
}

std::vector<std::pair<u32, u32>> Registers(const std::vector<u16> &image, u16 pointer_word)
{
    std::vector<std::pair<u32, u32>> out;
    if (pointer_word >= image.size())
        return out;
    const u32 start = image[pointer_word];
    if (start >= image.size())
        return out;
    const u32 end = start + image[start];
    auto word = [&image](u32 at) -> u32 { return at < image.size() ? image[at] : 0xFFFF; };
    for (u32 at = start + 1; at < end && at < image.size();) {
        const u32 w0 = word(at), w1 = word(at + 1), w2 = word(at + 2);
        u32 reg = (w1 << 16 | w0) >> 4;
        const u32 type = w0 & 0xF, count = w2 >> 5, skip = kSkip[(w2 >> 3) & 3];
        switch (type) {
        case 1:
            out.push_back({reg, w2 | word(at + 3) << 16});
            at += 4;
            break;
        case 2:
            for (u32 i = 0; i < count; i++, reg += skip)
                out.push_back({reg, word(at + 3 + 2 * i) | word(at + 4 + 2 * i) << 16});
            at += 3 + count * 2;
            break;
        case 3:
            at += 3 + skip * count * 2;
            break;
        case 4:
            at += 3 + (skip + 2) * count * 2;
            break;
        default:
            at += 3;
            break;
        }
    }
    return out;
}

} // namespace zkt::sim::brenmoor_autoload
