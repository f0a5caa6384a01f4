// The simulated firmware's PMD training: control, configuration, statistics
// and the training state word.
#include "sim/serdes/pmd_firmware.h"

namespace zkt::sim {

// Answers the training interrupts and moves the status word on: PmdAnswer marks training as
// started, and each PmdPoll counts the reads down until the restart and trained values show.
bool PmdAnswer(PmdState &pmd, std::map<std::uint32_t, std::uint16_t> &lsb, std::uint32_t status_reg,
               std::uint16_t code, std::uint16_t data, std::uint32_t *answer)
{
    if (code == 0x04) {
        if (data & 3) {
            pmd.training = true;
            lsb[status_reg] = (std::uint16_t)((lsb[status_reg] & ~7u) | 1u); // training in progress
        }
        *answer = 0x04;
        return true;
    }
    if (code != 0x3D)
        return false;
    // Tested before the masked compare, which would match 0xD000 too and look it up instead of
    // clearing.
    if (data == 0xD000) {
        pmd.stats.clear();
        pmd.clears++;
        *answer = 0x3D;
    } else if ((data & 0xF000) == 0xD000) {
        const auto found = pmd.stats.find(data);
        *answer = found == pmd.stats.end() ? 0 : found->second;
    } else {
        *answer = 0x3D;
    }
    return true;
}

void PmdPoll(PmdState &pmd, std::map<std::uint32_t, std::uint16_t> &lsb, std::uint32_t status_reg)
{
    std::uint16_t &status = lsb[status_reg];
    if (!pmd.never_restarts && !(status & 0x10)) {
        // With restart_reads at 2, two polls count down and the third sets bit 4.
        if (pmd.restart_reads > 0)
            pmd.restart_reads--;
        else
            status |= 0x10;
    }
    if (pmd.training && !pmd.never_trains) {
        if (pmd.train_reads > 0) {
            pmd.train_reads--;
        } else {
            // Replaces the whole word: bit 0 goes, and bit 4 shows even if the restart never did.
            status = 0x34;
            pmd.training = false;
        }
    }
}

} // namespace zkt::sim
