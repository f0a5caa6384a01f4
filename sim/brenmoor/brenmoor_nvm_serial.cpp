// The simulated 40-gigabit flash part behind the serial bit interface.
#include "sim/brenmoor/brenmoor_nvm_serial.h"

#include <algorithm>

namespace zkt::sim {

void BrenmoorSerialFlash::Configure(u16 id, u32 bytes, VirtualClock *clock)
{
    SpiFlashConfig config;
    config.manufacturer = (u8)(id >> 8);
    config.memory_type = (u8)id;
    u8 capacity = 0;
    while ((1ull << capacity) < bytes)
        capacity++;
    config.capacity = capacity;
    config.size = bytes;
    config.jedec = id != 0;
    chip_.Configure(config);
    chip_.SetClock(clock);
    selected_ = false;
    operations_seen_ = 0;
}

void BrenmoorSerialFlash::Drive(u32 value, std::vector<u16> &words)
{
    const bool select = !(value & kSelect);
    if (select && !selected_)
        Load(words);
    chip_.Pins(value & kClock, value & kSelect, value & kDataIn);
    if (!select && selected_ && chip_.operations().size() != operations_seen_)
        Store(words);
    selected_ = select;
}

void BrenmoorSerialFlash::Release(std::vector<u16> &words)
{
    chip_.Release();
    if (chip_.operations().size() != operations_seen_)
        Store(words);
    selected_ = false;
}

void BrenmoorSerialFlash::Load(const std::vector<u16> &words)
{
    FlashStore &store = chip_.store();
    const u64 bytes = std::min<u64>(store.size(), (u64)words.size() * 2);
    for (u64 i = 0; i < bytes; i++) {
        const u8 cell = (u8)(words[i / 2] >> (8 * (i % 2)));
        if (store.Byte(i) != cell)
            store.Poke(i, cell);
    }
}

void BrenmoorSerialFlash::Store(std::vector<u16> &words)
{
    FlashStore &store = chip_.store();
    const u64 bytes = std::min<u64>(store.size(), (u64)words.size() * 2);
    for (u64 i = 0; i + 1 < bytes; i += 2)
        words[i / 2] = (u16)(store.Byte(i) | store.Byte(i + 1) << 8);
    operations_seen_ = chip_.operations().size();
}

} // namespace zkt::sim
