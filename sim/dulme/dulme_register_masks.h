// Write masks of the 10-gigabit model's registers that keep only some bits
// (the descriptor bases' low seven bits, the packet-buffer sizes, the LED
// and a few control registers, by MAC generation), bits a setting holds at 0,
// and a log of every register write.
#ifndef ZKT_SIM_DULME_REGISTER_MASKS_H
#define ZKT_SIM_DULME_REGISTER_MASKS_H

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class DulmeRegisterMasks {
public:
    static constexpr const char *kSettings[] = {"stuck-bits", "register-write-log"};
    // Generations: 0 ZV58, 1 ZV59, 2 WQ70, 3 and above the WQ72 parts.
    DulmeRegisterMasks() = default;
    DulmeRegisterMasks(const DulmeRegisterMasks &) = delete;
    DulmeRegisterMasks &operator=(const DulmeRegisterMasks &) = delete;
    ~DulmeRegisterMasks();

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Defines the masked registers of the generation (their values reset).
    void Install(RegisterFile *registers, int generation);
    // Every write of the register BAR goes through here.
    void LogWrite(u64 offset, unsigned width, u64 value);

private:
    std::vector<std::pair<u32, u32>> stuck_; // offset, bits held at 0
    FILE *log_ = nullptr;
    RegisterFile *registers_ = nullptr;
    int generation_ = 1;
};

} // namespace zkt::sim

#endif
