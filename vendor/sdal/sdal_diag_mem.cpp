// SerDes memory dumps: the data and instruction memories in rows or one word
// a line, and the LSB and ESB registers one per line or side by side.
#include <string>
#include <utility>
#include <vector>

#include "sdal.h"
#include "sdal_serdes_util.h"

namespace {

using sdal_serdes::Design;
using sdal_serdes::Process;

struct Range {
    uint first, last;
};

std::vector<Range> DmemRanges(Sdal_t *s, uint a)
{
    const uint process = Process(s, a);
    if (process == PROCESS_B)
        return {{0, 0x57F}};
    if (process == PROCESS_E)
        return {{0, 0x7F}, {0x400, 0x5FF}, {0x800, 0xFFF}};
    if (process == PROCESS_F && sdal_get_lsb_rev(s, a) < 5)
        return {{0x200, 0x3FF}};
    return {{0, 0x3FF}};
}

uint ImemLast(Sdal_t *s, uint a)
{
    const int lsb = sdal_get_lsb_rev(s, a);
    if (Process(s, a) == PROCESS_E || lsb > 13)
        return 0x7FFF;
    if (lsb <= 2)
        return 0x1FFF;
    return lsb <= 5 ? 0x2FFF : 0x5FFF;
}

void PrintRange(Sdal_t *s, uint a, Kelvra_serdes_mem_type_t type, Range r, bool columns)
{
    std::string row;
    for (uint at = r.first; at <= r.last; at++) {
        const uint word = kelvra_serdes_mem_rd(s, a, type, at) & 0xFFFF;
        if (!columns) {
            SDAL_LOG(s, SDAL_INFO, "0x%04x: %04x\n", at, word);
            continue;
        }
        char cell[16];
        if ((at & 0xF) == (r.first & 0xF)) {
            if (!row.empty())
                SDAL_LOG(s, SDAL_INFO, "%s\n", row.c_str());
            snprintf(cell, sizeof cell, "0x%04x:", at);
            row = cell;
        }
        snprintf(cell, sizeof cell, " %04x", word);
        row += cell;
    }
    if (!row.empty())
        SDAL_LOG(s, SDAL_INFO, "%s\n", row.c_str());
}

// One register of the DMA dump: address, value, bits when asked, and the
// symbol text (no symbol table is kept).
std::string DmaCell(uint reg, uint value, bool bits)
{
    char text[96], binary[48] = "";
    if (bits)
        sdal_hex_2_bin(binary, value, 1, 16);
    snprintf(text, sizeof text, "0x%03x 0x%04x %s %16.16s", reg, value, binary, "");
    return text;
}

struct DmaSection {
    const char *title;
    Kelvra_serdes_mem_type_t type;
    Range range;
    bool lsb; // the left column of the side-by-side layout
};

std::vector<DmaSection> DmaSections(Sdal_t *s, uint a)
{
    const bool d10 = Design(s, a) == 10, lsb8 = sdal_get_lsb_rev(s, a) == 8;
    std::vector<DmaSection> list;
    if (!lsb8)
        list.push_back({"LSB DMA dump:\n", KELVRA_LSB_DIRECT, {0, d10 ? 0x3FFu : 0x60u}, true});
    list.push_back({lsb8 ? "ESB DMA dump:\n" : "RX ESB DMA dump:\n", KELVRA_ESB, d10 ? Range{0x400, 0x7FF} : Range{0, 0xFF},
                    false});
    if (!d10 && !lsb8)
        list.push_back({"TX ESB DMA dump:\n", KELVRA_ESB, {0x200, 0x2FF}, false});
    if (!d10)
        list.push_back({"CLK ESB DMA dump:\n", KELVRA_ESB, {0x300, 0x305}, false});
    return list;
}

void DmaDump(Sdal_t *s, uint a, bool bits, bool columns)
{
    SDAL_LOG(s, SDAL_INFO, "SerDes LSB/ESB DMA dump for SBus address %s.\n", sdal_addr_to_str(a));
    std::vector<std::string> left, right;
    for (const DmaSection &section : DmaSections(s, a)) {
        if (!columns)
            SDAL_LOG(s, SDAL_INFO, "%s", section.title);
        for (uint reg = section.range.first; reg <= section.range.last; reg++) {
            const uint value = kelvra_serdes_mem_rd(s, a, section.type, reg) & 0xFFFF;
            if (value == 0 && !s->verbose)
                continue;
            const std::string cell = DmaCell(reg, value, bits);
            if (!columns)
                SDAL_LOG(s, SDAL_INFO, "%s\n", cell.c_str());
            else
                (section.lsb ? left : right).push_back(cell);
        }
    }
    if (!columns)
        return;
    if (bits) {
        SDAL_LOG(s, SDAL_INFO, "%-51s%-45s\n", "   LSB DMA", "   ESB DMA");
        SDAL_LOG(s, SDAL_INFO, "%-51s%-45s\n", " Addr   Data   Bits", " Addr   Data   Bits");
        SDAL_LOG(s, SDAL_INFO, "%s    %s\n", std::string(47, '-').c_str(), std::string(47, '-').c_str());
    } else {
        SDAL_LOG(s, SDAL_INFO, "   LSB DMA         ESB DMA  \n");
        SDAL_LOG(s, SDAL_INFO, " Addr   Data     Addr   Data\n");
        SDAL_LOG(s, SDAL_INFO, "------------    ------------\n");
    }
    const std::size_t width = left.empty() ? (right.empty() ? 0 : right.front().size()) : left.front().size();
    for (std::size_t i = 0; i < left.size() || i < right.size(); i++) {
        std::string line = i < left.size() ? left[i] : std::string(width, ' ');
        if (i < right.size())
            line += "    " + right[i];
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        SDAL_LOG(s, SDAL_INFO, "%s\n", line.c_str());
    }
}

} // namespace

extern "C" {

void serdes_dmem_imem_dump(Sdal_t *sdal, uint addr, char memory, int columns)
{
    const bool data = memory == 'D';
    SDAL_LOG(sdal, SDAL_INFO, "SerDes %cMEM dump for SBus address %s.\n", data ? 'D' : 'I', sdal_addr_to_str(addr));
    const std::vector<Range> ranges = data ? DmemRanges(sdal, addr) : std::vector<Range>{{0, ImemLast(sdal, addr)}};
    Kelvra_serdes_mem_type_t type = data ? KELVRA_DMEM_PREHALTED : KELVRA_IMEM_PREHALTED;
    uint halt_word = 0, reg_b = 0;
    const bool interrupts = sdal->scpu_int_only != 0;
    const bool halt = !interrupts && !(data && sdal_get_lsb_rev(sdal, addr) > 4);
    const uint bit = data ? 1u << 19 : 1u << 18;
    if (interrupts) {
        SDAL_LOG(sdal, SDAL_INFO,
                 "NOTE: SerDes diag called in SCPU interrupt only mode. The memory dump will be performed via "
                 "interrupts while the processor is running meaning that the memory dump will not taken from a "
                 "single moment in time.\n");
        type = data ? KELVRA_DMEM : KELVRA_IMEM;
    } else {
        if (halt)
            halt_word = kelvra_scpu_halt(sdal, addr);
        reg_b = kelvra_sbus_rd(sdal, addr, 0x0B);
        kelvra_sbus_wr(sdal, addr, 0x0B, reg_b & ~bit);
    }
    SDAL_LOG(sdal, SDAL_INFO, "        0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x0a 0x0b 0x0c 0x0d 0x0e 0x0f\n");
    for (const Range &r : ranges)
        PrintRange(sdal, addr, type, r, columns != 0);
    if (!interrupts) {
        kelvra_sbus_wr(sdal, addr, 0x0B, reg_b);
        if (halt)
            kelvra_scpu_resume(sdal, addr, halt_word);
    }
}

void kelvra_serdes_mem_dump(Sdal_t *sdal, uint addr, int show_bits, int columns, int dma_dump, int dmem_dump,
                            int imem_dump, int reserved36)
{
    (void)reserved36;
    if (imem_dump)
        serdes_dmem_imem_dump(sdal, addr, 'I', 1);
    const int lsb = sdal_get_lsb_rev(sdal, addr);
    const uint process = Process(sdal, addr);
    if (lsb >= 5 || process == PROCESS_B || process == PROCESS_E) {
        serdes_dmem_imem_dump(sdal, addr, 'D', columns);
        if (lsb != 8)
            return;
        columns = 1;
    }
    if (dmem_dump)
        serdes_dmem_imem_dump(sdal, addr, 'D', 1);
    if (dma_dump)
        DmaDump(sdal, addr, show_bits != 0, columns != 0);
}

} // extern "C"
