// The PMD-training part of a simulated SerDes processor's firmware: the
// training control interrupt 0x04 (echoed; bit 0 or 1 starts training),
// interrupt 0x3D (configuration words answered with their code, statistics
// reads 0xD0xx and 0xD3xx from a scripted table, 0xD000 clearing it), and the
// training state in o_core_status (LSB 0x27, 0xEF on the octal design): bit 4
// once the PMD restart shows, 0x34 once trained.
#ifndef ZKT_SIM_SERDES_PMD_FIRMWARE_H
#define ZKT_SIM_SERDES_PMD_FIRMWARE_H

#include <cstdint>
#include <map>

namespace zkt::sim {

struct PmdState {
    unsigned restart_reads = 0;   // o_core_status reads before bit 4 shows
    bool never_restarts = false;  // bit 4 never shows
    unsigned train_reads = 0;     // o_core_status reads after a start before 0x34
    bool never_trains = false;
    bool training = false;
    std::map<std::uint16_t, std::uint16_t> stats; // statistics by read code
    unsigned clears = 0;                          // 0xD000 requests seen
};

// Answers interrupts 0x04 and 0x3D; false for other codes.
bool PmdAnswer(PmdState &pmd, std::map<std::uint32_t, std::uint16_t> &lsb, std::uint32_t status_reg,
               std::uint16_t code, std::uint16_t data, std::uint32_t *answer);
// A read of o_core_status: restart and training catch up.
void PmdPoll(PmdState &pmd, std::map<std::uint32_t, std::uint16_t> &lsb, std::uint32_t status_reg);

} // namespace zkt::sim

#endif
