// The gigabit port's register layout by MAC type: the bits each plain
// register keeps, the reset values of the ZV15 generation, the stuck-bit
// setting and the read log.
#include "sim/gigabit/gbe_register_layout.h"

#include <iterator>

#include "sim/blocks/model_log.h"
#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

constexpr u32 kEecd = 0x10;
constexpr u32 kEecdFlashWriteBits = 0x30;
constexpr u32 kEecdFlashWritesOff = 0x10; // the flash write-enable field after reset
constexpr u32 kEecdFlashDetected = 0x00080000u;
constexpr u32 kEecdCommitBits = 0x06800000u; // the JQ40 shadow-RAM commit bits
constexpr u32 kEerd = 0x14;
constexpr u32 kEerdStartAndDone = 3;

// A run of registers 4 bytes apart keeping the same bits.
struct KeptBits {
    u32 offset;
    u32 bits;
    u32 count;
};

// The older parts (MAC type codes below 3).
const KeptBits kFirstGeneration[] = {
    {0x38, 0xFFFF, 1},      {0x2800, 0xFFFFF000, 1}, {0x2900, 0xFFFFF000, 1}, {0x2804, ~0u, 1},
    {0x2904, ~0u, 1},       {0x2808, 0xFFF80, 1},    {0x2908, 0xFFF80, 1},    {0x2810, 0xFFFF, 1},
    {0x2910, 0xFFFF, 1},    {0x2818, 0xFFFF, 1},     {0x2918, 0xFFFF, 1},     {0x5200, ~0u, 128},
    {0x2168, 0xFFF8, 1},    {0x2160, 0x8000FFF8, 1}, {0x170, 0xFFFF, 1},      {0x178, 0xC000FFFF, 1},
    {0x408, 0xFFFFFFC0, 1}, {0x40C, ~0u, 1},         {0x410, 0x3FFFFFFF, 1},  {0x3800, 0xFFFFF000, 1},
    {0x3804, ~0u, 1},       {0x3808, 0xFFF80, 1},    {0x3810, 0xFFFF, 1},     {0x3818, 0xFFFF, 1},
    {0x3820, 0xFFFF, 1},
};

// The later discrete parts and the integrated LANs (their multicast table
// has 32 entries).
const KeptBits kSecondGeneration[] = {
    {0x38, 0xFFFF, 1},      {0x2820, 0xFFFF, 1},     {0x2800, 0xFFFFFFF0, 1}, {0x2804, ~0u, 1},
    {0x2808, 0xFFF80, 1},   {0x2810, 0xFFFF, 1},     {0x2818, 0xFFFF, 1},     {0x5200, ~0u, 128},
    {0x2168, 0xFFF8, 1},    {0x2160, 0x8000FFF8, 1}, {0x170, 0xFFFF, 1},      {0x178, 0xC000FFFF, 1},
    {0x410, 0x3FFFFFFF, 1}, {0x3800, 0xFFFFFFF0, 1}, {0x3804, ~0u, 1},        {0x3808, 0xFFF80, 1},
    {0x3810, 0xFFFF, 1},    {0x3818, 0xFFFF, 1},     {0x3820, 0xFFFF, 1},
};

// Reset values of the ZV15 generation: offset, value, the codes that have it.
struct ResetValue {
    u32 offset;
    u32 value;
    bool (*applies)(u32 code, u16 device_id);
};
bool AllOfGeneration(u32, u16)
{
    return true;
}
bool Jq63(u32 code, u16)
{
    return code == 70;
}
bool BeforeJq63(u32 code, u16)
{
    return code != 70;
}
bool Jq40(u32 code, u16)
{
    return code == 68;
}
bool Jq40Generation(u32 code, u16)
{
    return code >= 68 && code <= 70;
}
bool Zv16(u32 code, u16)
{
    return code == 62;
}
constexpr u32 kControlResetValue = 0x00000200;
const ResetValue kResetValues[] = {
    {0x0000, kControlResetValue, BeforeJq63},      {0x0000, 0x081C0641, Jq63},
    {0x0028, 0x00C28001, AllOfGeneration},
    {0x002C, 0x00000100, AllOfGeneration}, {0x0030, 0x00008808, AllOfGeneration}, {0x0038, 0x81008100, AllOfGeneration},
    {0x5B00, 0x00041804, Jq40},  {0x4200, 0x00000008, Jq40},  {0x0100, 0x00400000, Jq63},
    {0x0400, 0xA40400F8, Jq63},
    // The packet-buffer sizes in KiB, six bits a field: receive 34 and
    // management receive 2 (0x2404 bits 5:0 and 11:6); transmit 20 in the
    // first queue's field and management transmit 4 (0x3404 bits 5:0 and
    // 29:24). The ZV16's two 16-bit halves in 0x2404 are another layout.
    {0x2404, 0x000000A2, Jq40Generation}, {0x3404, 0x04000014, Jq40Generation},
    // The ZV16's receive packet buffer, 64 KiB in the low half's seven bits
    // (its transmit halves in 0x3404 and 0x3004 read 0 here: the simulated
    // buffer holds the receive region alone), so its FIFO test has a buffer
    // to walk as on the board.
    {0x2404, 0x00000040, Zv16},
};

} // namespace

bool GbeRegisterLayout::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = key == StuckLevels::kSetting;
    return !*mine || stuck_.Configure(value, 0x20000, error);
}

void GbeRegisterLayout::Attach(RegisterFile &registers, u32 code, u16 device_id)
{
    registers_ = &registers;
    code_ = code;
    if (code <= 60) {
        const bool first = code < 3;
        const KeptBits *runs = first ? kFirstGeneration : kSecondGeneration;
        const size_t count = first ? std::size(kFirstGeneration) : std::size(kSecondGeneration);
        for (size_t r = 0; r < count; r++) {
            for (u32 i = 0; i < runs[r].count; i++)
                registers.Define({.offset = runs[r].offset + 4 * i, .write_mask = runs[r].bits}, nullptr);
        }
        // The device control register comes out of reset with the speed
        // bits of a gigabit link, as on the later parts: never 0.
        registers.Define({.offset = 0x0000, .reset = kControlResetValue}, nullptr);
        return;
    }
    for (const ResetValue &row : kResetValues) {
        if (row.applies(code, device_id))
            registers.Define({.offset = row.offset, .reset = row.value}, nullptr);
    }
    registers.Define({.offset = kEecd, .reset = kEecdFlashWritesOff}, nullptr);
    if (code >= 68)
        registers.Define({.offset = kEerd, .reset = kEerdStartAndDone}, nullptr);
}

u32 GbeRegisterLayout::AfterRead(u64 offset, u32 value)
{
    if (logging_)
        AppendToLog(read_log_, (u32)offset);
    if (offset == kEecd && code_ > 60 && registers_) {
        // The flash write-enable field reads as kept; the JQ80 and JQ84
        // report their flash, the earlier parts have no commit bits.
        value = (value & ~kEecdFlashWriteBits) | (registers_->Peek(kEecd) & kEecdFlashWriteBits);
        if (code_ == 65 || code_ == 67)
            value |= kEecdFlashDetected;
        if (code_ < 68)
            value &= ~kEecdCommitBits;
    }
    return stuck_.Apply(offset, value);
}

} // namespace zkt::sim
