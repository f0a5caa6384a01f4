// The 10-gigabit model's register write masks, stuck bits and write log.
#include "sim/dulme/dulme_register_masks.h"

#include <stdlib.h>

#include "sim/core/device_model.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Gives registers their write masks by generation and removes configured stuck bits from them.
// Configure collects the stuck bits and opens the log, Install turns the table and those bits into
// register definitions and write hooks, and LogWrite records writes passed to it. Install
// remembers its arguments so that a later stuck-bits setting can run it again.
struct MaskRow {
    u32 first, count, step, mask;
    int from, to; // generations the row applies to
};

constexpr int kLast = 99;
constexpr u32 kLedControl = 0x00200;
// Each row covers first + step * k for k below count: the 32-entry row at 0x06000 ends at 0x067C0,
// the 128-entry one at 0x07FC0. Their generation ranges must stay disjoint, or the shared offsets
// would be defined twice.
constexpr MaskRow kMasks[] = {
    {0x00200, 1, 0, 0xCFCFCFEF, 0, 0},         // LED control: reserved bits
    {0x05008, 1, 0, 0x00034FFF, 0, 0},         // receive control
    {0x06000, 32, 0x40, 0xFFFFFF80, 0, 1},     // transmit descriptor bases
    {0x06000, 128, 0x40, 0xFFFFFF80, 2, kLast},
    {0x01000, 64, 0x40, 0xFFFFFF80, 0, kLast}, // receive descriptor bases
    {0x0D000, 64, 0x40, 0xFFFFFF80, 2, kLast},
    {0x0CC00, 8, 4, 0x000FFC00, 0, kLast},     // packet-buffer sizes
    {0x03C00, 8, 4, 0x000FFC00, 0, kLast},
    {0x11010, 1, 0, 0xF800000F, 0, 0},
    {0x11010, 1, 0, 0xF80000FF, 1, 2},
};

} // namespace

DulmeRegisterMasks::~DulmeRegisterMasks()
{
    if (log_)
        fclose(log_);
}

bool DulmeRegisterMasks::Configure(const std::string &key, const std::string &value, std::string *error,
                                   bool *handled)
{
    *handled = key == kSettings[0] || key == kSettings[1];
    if (key == "register-write-log") {
        // The new file is opened before the old one is closed, so a refused path keeps the current
        // log running.
        FILE *file = fopen(value.c_str(), "w");
        if (!file)
            return RefuseSetting(error, "cannot write the register write log \"" + value + "\"");
        if (log_)
            fclose(log_);
        log_ = file;
        return true;
    }
    if (key == "stuck-bits") {
        char *end = nullptr;
        const unsigned long offset = strtoul(value.c_str(), &end, 0);
        char *bits_end = nullptr;
        // Without a colon bits_end stays null, which the check below relies on to refuse the
        // value.
        const unsigned long long bits = *end == ':' ? strtoull(end + 1, &bits_end, 0) : 0;
        if (value.empty() || *end != ':' || !bits_end || *bits_end || bits > 0xFFFFFFFFull || offset % 4)
            return RefuseSetting(error, "stuck-bits is <dword offset>:<bits>");
        stuck_.emplace_back((u32)offset, (u32)bits);
        // Lets a setting that arrives after installation take effect at once.
        if (registers_)
            Install(registers_, generation_);
        return true;
    }
    return false;
}

void DulmeRegisterMasks::Install(RegisterFile *registers, int generation)
{
    registers_ = registers;
    generation_ = generation;
    auto define = [&](u32 offset, u32 mask) {
        // Several entries for one offset add up. For example, 0x5008:0x2 turns the generation 0
        // mask 0x00034FFF into 0x00034FFD.
        for (const auto &stuck : stuck_) {
            if (stuck.first == offset)
                mask &= ~stuck.second;
        }
        RegisterSpec spec;
        spec.offset = offset;
        if (offset == kLedControl) {
            // The LED register keeps its own write hook: its reserved bits
            // simply do not change.
            spec.write_mask = mask;
            registers->Define(spec, nullptr);
            return;
        }
        // Bits outside the mask read 0 after any write, whatever was there.
        registers->Define(spec, nullptr);
        registers->OnWrite(offset, [registers, mask](u64 at, u32, u32 after) { registers->Poke(at, after & mask); });
    };
    for (const MaskRow &row : kMasks) {
        if (generation < row.from || generation > row.to)
            continue;
        for (u32 k = 0; k < row.count; k++)
            define(row.first + row.step * k, row.mask);
    }
    // Offsets outside this generation's rows still need a definition, here with a full mask less
    // their stuck bits. At generation 0, 0x0D000 counts as unlisted because its row starts at 2.
    for (const auto &stuck : stuck_) {
        bool listed = false;
        for (const MaskRow &row : kMasks) {
            for (u32 k = 0; k < row.count && generation >= row.from && generation <= row.to; k++)
                listed = listed || row.first + row.step * k == stuck.first;
        }
        if (!listed)
            define(stuck.first, 0xFFFFFFFFu);
    }
}

void DulmeRegisterMasks::LogWrite(u64 offset, unsigned width, u64 value)
{
    if (!log_ || width != 4)
        return;
    fprintf(log_, "%05llx %08llx\n", (unsigned long long)offset, (unsigned long long)value);
    // Flushing each line keeps the file current while the simulation is still running.
    fflush(log_);
}

} // namespace zkt::sim
