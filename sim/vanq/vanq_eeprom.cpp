// The iWARP cluster board's EEPROM: the section chain of a generated image
// and the word-at-a-time controller with its busy time.
#include "sim/vanq/vanq_eeprom.h"

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

void VanqSectionStarts(const std::vector<u16> &words, u16 starts[5])
{
    auto word = [&](u32 index) -> u16 { return index < words.size() ? words[index] : 0; };
    const u8 b = (u8)word(0);
    // Bit 7 doubles the lower seven bits: 0x03 gives v = 3 and start 13, 0x83 gives v = 6 and
    // start 25.
    u16 v = b & 0x7F;
    if (b & 0x80)
        v = (u16)(v * 2);
    starts[0] = (u16)(4 * v + 1);
    u16 low_sum = 0;
    for (int k = 0; k < 4; k++) {
        const u16 header = word(starts[k] + 1u);
        const u16 low = header & 0xFF, high = header >> 8;
        low_sum = (u16)(low_sum + low);
        // Section 5 departs from the rule of the others and adds four times the sum of the four
        // low bytes. The default headers give 13, 29 (13 + 4*2*2), 93 (29 + 4*16*1), 109 and 213
        // (109 + 4*26).
        if (k < 3)
            starts[k + 1] = (u16)(starts[k] + 4 * low * (high + 1));
        else
            starts[k + 1] = (u16)(starts[k] + 4 * low_sum);
    }
}

std::vector<u16> VanqEepromImage(const VanqEepromDescription &d)
{
    std::vector<u16> words(VanqEeprom::kWords, 0xFFFF);
    if (!d.blank) {
        for (u16 &w : words)
            w = 0;
        words[0] = d.word0;
        // The chain is followed as the image is laid out: each header word
        // sits one past its section's start.
        u16 starts[5] = {};
        for (int k = 0; k < 5; k++) {
            // Each start depends on the headers before it, so the chain is worked out again after
            // every header stored; the starts from the previous round still counted this one as
            // zero.
            VanqSectionStarts(words, starts);
            if (starts[k] + 2u >= words.size())
                break;
            words[starts[k] + 1u] = d.headers[k];
            words[starts[k] + 2u] = kVanqSignatures[k];
        }
        VanqSectionStarts(words, starts);
        const u32 s2 = starts[1];
        auto put = [&](u32 index, u16 value) {
            if (index < words.size())
                words[index] = value;
        };
        put(s2 + 5, (u16)(d.mac[0] << 8 | d.mac[1]));
        put(s2 + 6, (u16)(d.mac[2] << 8 | d.mac[3]));
        put(s2 + 7, (u16)(d.mac[4] << 8 | d.mac[5]));
        put(s2 + 12, (u16)(d.phy_type[0] << 8 | d.phy_type[1]));
        put(s2 + 56, (u16)(d.phy_address[0] << 8 | d.phy_address[1]));
        u16 sum = 0;
        // The sum has to come after the MAC and PHY words it covers. With section 2 at word 29 it
        // takes words 29 to 91 and lands in 92, the last word before section 3.
        for (u32 i = 0; i < 63 && s2 + i < words.size(); i++)
            sum = (u16)(sum + words[s2 + i]);
        put(s2 + 63, sum);
    }
    for (const auto &[index, value] : d.overrides) {
        if (index < words.size())
            words[index] = value;
    }
    return words;
}

void VanqEeprom::SetImage(const std::vector<u16> &words)
{
    words_.assign(kWords, 0xFFFF);
    for (u32 i = 0; i < kWords && i < words.size(); i++)
        words_[i] = words[i];
}

u64 VanqEeprom::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

bool VanqEeprom::Busy() const
{
    return Now() < done_at_;
}

u32 VanqEeprom::ReadCommand()
{
    // The read and write bits read back set while the part works or hangs, so a caller polls for
    // them to clear.
    if (Busy() || hung_)
        return command_;
    return command_ & ~0x30000u;
}

void VanqEeprom::WriteCommand(u32 value)
{
    if (Busy())
        return; // the part takes no command while it works
    command_ = value;
    hung_ = false;
    const u32 index = value & 0xFFFF;
    if (((value & 0x20000) && failing_writes_.count(index)) || ((value & 0x10000) && failing_reads_.count(index))) {
        // done_at_ is left alone, so the part does not count as busy and accepts the next command,
        // which ends the hang.
        hung_ = true;
        return;
    }
    // Read wins when both bits are set. The data moves at once and only the busy time follows; an
    // index past the last word reads 0xFFFF and writes nothing, yet takes the same time.
    if (value & 0x10000) {
        data_ = (data_ & 0xFFFF0000u) | Word(index);
    } else if (value & 0x20000) {
        if (index < kWords) {
            words_[index] = (u16)data_;
            AppendToLog(writes_, {index, (u16)data_});
        }
    } else {
        return;
    }
    done_at_ = Now() + busy_ns_;
}

} // namespace zkt::sim
