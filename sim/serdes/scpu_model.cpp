// The simulated SCPU processors: power-on state, the load registers and
// bursts, the interrupt protocol with its latency, the SerDes memory ports of
// each design, the ESB window and the firmware's interrupt answers.
#include "sim/serdes/scpu_model.h"

namespace zkt::sim {

namespace {

// Keeps the chip and ring bits of the address and swaps the low byte for the controller's, so
// device 0x0105 asks 0x01FE. Each ring therefore has its own process code.
std::uint32_t ScpuControllerProcess(SbusRegisters &regs, std::uint32_t address)
{
    return regs.Get((address & 0xFF00) | 0xFE, 0xFE);
}

bool ScpuProcessE(SbusRegisters &regs, std::uint32_t address) { return ScpuControllerProcess(regs, address) == 197; }

bool ScpuProcessB(SbusRegisters &regs, std::uint32_t address)
{
    const std::uint32_t p = ScpuControllerProcess(regs, address);
    return p == 192 || p == 194 || p == 195;
}

// The SBus controller of a test chip (IP revision below 0xBE).
bool ScpuTestChip(SbusRegisters &regs, std::uint32_t address) { return ScpuControllerProcess(regs, address) < 0xBE; }

// A key never written reads as 0, and the lookup adds no entry, so reading leaves the memories and
// their sums unchanged.
std::uint16_t ScpuWord(const std::map<std::uint32_t, std::uint16_t> &memory, std::uint32_t key)
{
    const auto found = memory.find(key);
    return found == memory.end() ? 0 : found->second;
}

// Answer to master interrupt 0x1C on a test chip, where the configured sdi_start is not used.
const std::uint32_t kScpuSwapTestChipBase = 0x400;

} // namespace

// Hashes address and word together over [from, from + count), so a moved word changes the sum as
// well as an altered one. The map is walked in key order, which makes the result independent of
// the order of the writes.
std::uint64_t ScpuModel::Sum(const std::map<std::uint32_t, std::uint16_t> &memory, std::uint32_t from,
                             std::uint32_t count)
{
    std::uint64_t sum = 0xCBF29CE484222325ull;
    for (auto at = memory.lower_bound(from); at != memory.end() && at->first < from + count; ++at) {
        if (at->second == 0)
            continue; // an unwritten word and a zero word are the same memory
        // The factor 0x10001 is larger than any 16-bit word, so two different address and word
        // pairs never enter the hash as the same number.
        sum = (sum ^ (at->first * 0x10001ull + at->second)) * 0x100000001B3ull;
    }
    return sum;
}

// Lookup for the const views: null when no processor exists at the address, whereas At() would
// create one. Both use only the low 16 bits of the address.
const ScpuModel::Processor *ScpuModel::Find(std::uint32_t address) const
{
    const auto found = processors_.find(address & 0xFFFF);
    return found == processors_.end() ? nullptr : &found->second;
}

void ScpuModel::PowerOn(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type)
{
    Processor &p = At(address);
    // Drops everything the processor held, including fixed answers, served interrupts and lane
    // state, so test settings for this address have to be made after power-on.
    p = Processor{};
    const bool run = firmware_->running;
    if (ip_type == 3) {
        regs.Set(address, 1, run ? 0x140 : 0x40);
        regs.Set(address, 0x0A, run ? 0x100 : 2);
        regs.Set(address, 0x0F, run ? 1 : 0);
        return;
    }
    regs.Set(address, 7, run ? 2 : 0);
    regs.Set(address, 0x25, run ? 0x100 : 2);
    regs.Set(address, 0x2A, run ? 1 : 0);
    // Design() reads this field back: the default revision 3 is stored as 0x3000, while 8 can turn
    // a design 1 into a design 4.
    p.lsb[38] = (std::uint16_t)(firmware_->lsb_revision << 12);
    p.lsb[0x27] = run ? 0x20 : 0;
}

// Running takes the run bit set and the halt bits clear; a SerDes has two of those, in registers
// 0x20 and 9. Evaluated afresh for each interrupt, so halting takes effect without any stored
// state.
bool ScpuModel::Runs(SbusRegisters &regs, std::uint32_t address, bool master)
{
    if (master)
        return (regs.Get(address, 1) & 0x100) && !(regs.Get(address, 5) & 1);
    return (regs.Get(address, 7) & 2) && !(regs.Get(address, 0x20) & 1) && !(regs.Get(address, 9) & 1);
}

// The SerDes design revision as discovery derives it (the memory ports differ
// only on designs 1 and 4).
unsigned ScpuModel::Design(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type)
{
    // The order of the tests matters: the IP type decides first, then the process code, and the
    // LSB revision only separates what is left.
    if (ip_type == 22)
        return 3;
    const std::uint32_t rev = regs.Get(address, 0xFE) >> 8 & 0xFF; // the SerDes IP revision
    if (ip_type == 21)
        return ScpuProcessB(regs, address) ? 7 : rev == 0xE4 ? 6 : 5;
    if (ScpuProcessB(regs, address))
        return rev == 0x39 || rev == 0x48 || rev == 0x4B || rev == 0x56 || rev == 0x59 ? 9 : 2;
    if (ScpuProcessE(regs, address))
        return 10;
    return (ScpuWord(At(address).lsb, 38) >> 12 & 0xF) == 8 ? 4 : 1;
}

// LSB registers 128-383 of an octal SerDes sit behind the slice selection.
std::uint32_t ScpuModel::LsbKey(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, std::uint32_t reg)
{
    // The slice goes above the register number: slice 3, register 200 gives key 0x300C8. Registers
    // outside the window are shared by all slices. The interrupt path takes its slice from the
    // code instead of register 45.
    if (ip_type == 22 && reg >= 128 && reg <= 383)
        return (regs.Get(address, 45) & 7) << 16 | reg;
    return reg;
}

// A read can change state: it may poll the lane or PMD firmware and it counts down the ready
// delay. Test views that must not disturb this use Lsb().
std::uint16_t ScpuModel::LsbRead(Processor &p, std::uint32_t key)
{
    // Register 50 is the data side of the ESB window; register 48 holds the 14-bit ESB address.
    if (key == 50)
        return ScpuWord(p.esb, ScpuWord(p.lsb, 48) & 0x3FFF);
    if (key == 38)
        LaneReadyPoll(p.lane, p.lsb);
    std::uint16_t aux = 0;
    if (LaneAuxRead(p.lane, key, &aux))
        return aux;
    if (key == 0x27 || key == 0xEF)
        PmdPoll(p.pmd, p.lsb, key);
    // With a delay of 3, the first two counted reads show the bit clear and the third already
    // returns it set.
    if (key == 0x27 && p.ready_reads > 0 && --p.ready_reads == 0)
        p.lsb[0x27] |= 0x20; // interrupts become enabled
    return ScpuWord(p.lsb, key);
}

void ScpuModel::LsbWrite(Processor &p, std::uint32_t key, std::uint16_t value)
{
    const std::uint16_t before = ScpuWord(p.lsb, key);
    p.lsb[key] = value;
    // Only the rising edge of bit 15 commits, taking the address from the new value and the data
    // from register 49. The data must be written first, and bit 15 must be dropped before the next
    // ESB write.
    if (key == 48 && (value & 0x8000) && !(before & 0x8000))
        p.esb[value & 0x3FFF] = ScpuWord(p.lsb, 49);
}

// Runs on the rising edge of the run bit, for a SerDes and a master alike. It freezes the extent
// and sum of the instruction memory, which the image CRC interrupts later compare with the current
// contents.
void ScpuModel::Start(SbusRegisters &regs, std::uint32_t address, bool master)
{
    Processor &p = At(address);
    // An incomplete 12-bit group must not be joined to the first writes of the next load.
    p.burst12.clear();
    // The image is what the instruction memory holds when the load releases.
    p.image_top = p.imem.empty() ? 0 : p.imem.rbegin()->first + 1;
    p.image_sum = Sum(p.imem, 0, p.image_top);
    if (master) {
        regs.Set(address, 0x0A, 0x100);
        regs.Set(address, 0x0F, 1);
    } else {
        regs.Set(address, 0x25, 0x100);
        regs.Set(address, 0x2A, 1);
        p.ready_reads = ready_delay_;
        if (ready_delay_)
            p.lsb[0x27] &= (std::uint16_t)~0x20;
        else
            p.lsb[0x27] |= 0x20;
    }
}

// A master's writes while its firmware stays loaded (register 1 bit 8) and
// it is halted for them (register 5 bit 0) fill the swap area.
void ScpuModel::ImemWrite(Processor &p, std::uint32_t at, std::uint16_t word, bool master)
{
    p.imem[at] = word;
    if (!master || !p.swap_session)
        return;
    // The first word of a session fixes the start of the area and restarts the count. A halt
    // without writes therefore leaves the previous area valid.
    if (!p.swap_written) {
        p.swap_written = true;
        p.swap_from = at;
        p.swap_count = 0;
    }
    // The count is a span, not a number of writes: words at 0x2000 and 0x20FF give 0x100, with the
    // gap included. Words below the start are stored but do not extend the area.
    if (at >= p.swap_from && at - p.swap_from + 1 > p.swap_count)
        p.swap_count = at - p.swap_from + 1;
}

// Unpacks one burst write at the running address burst_at, which carries on from write to write.
// The process code selects between 12-bit groups spread over three writes and up to three 10-bit
// words in one write.
void ScpuModel::Burst(SbusRegisters &regs, std::uint32_t address, Processor &p, std::uint32_t value, bool master)
{
    if (ScpuProcessE(regs, address)) {
        p.burst12.push_back(value);
        if (p.burst12.size() < 3)
            return;
        const std::uint32_t a = p.burst12[0], b = p.burst12[1], c = p.burst12[2];
        // Three writes hold 96 bits, eight words with the lowest first. Words 2 and 5 straddle two
        // writes: a = 0xAB000000 and b = 0xC make word 2 equal to 0xCAB.
        const std::uint32_t words[8] = {a & 0xFFF,
                                        a >> 12 & 0xFFF,
                                        (a >> 24 & 0xFF) | (b & 0xF) << 8,
                                        b >> 4 & 0xFFF,
                                        b >> 16 & 0xFFF,
                                        (b >> 28 & 0xF) | (c & 0xFF) << 4,
                                        c >> 8 & 0xFFF,
                                        c >> 20 & 0xFFF};
        for (std::uint32_t word : words)
            ImemWrite(p, p.burst_at++, (std::uint16_t)word, master);
        p.burst12.clear();
        return;
    }
    // The top two bits say how many words follow, lowest first: 0x80000C05 stores 0x005 and then
    // 0x003. A count of 0 stores nothing.
    const unsigned count = value >> 30;
    for (unsigned k = 0; k < count; k++)
        ImemWrite(p, p.burst_at++, (std::uint16_t)(value >> (10 * k) & 0x3FF), master);
}

// The register already holds the new value here; the old one is passed in so that run, halt, load
// and start bits act on their edges and not on repeated writes.
void ScpuModel::Written(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg,
                        std::uint32_t value, std::uint32_t before)
{
    Processor &p = At(address);
    if (ip_type == 3) {
        switch (reg) {
        case 7:
            if ((value & 1) && !(before & 1)) {
                // The firmware takes the request and drops the start bit, so a
                // caller that only ever writes 1 starts each interrupt too.
                regs.Set(address, 7, value & ~1u);
                // The master's request has the code in the low half and the data in the high half,
                // the reverse of SerDes register 3. Register 2 must be filled before the start bit
                // is written.
                const std::uint32_t request = regs.Get(address, 2);
                Interrupt(regs, address, ip_type, true, (std::uint16_t)request, (std::uint16_t)(request >> 16));
            }
            break;
        case 1:
            if ((value & 0x100) && !(before & 0x100))
                Start(regs, address, true);
            if ((value & 0x300) == 0x200 && (before & 0x300) != 0x200) {
                p.burst_at = 0; // a load begins at the start of the memory
                p.burst12.clear();
            }
            break;
        case 3:
            // Stores one 12-bit word and points the burst at the same address, not the next one,
            // so a following burst begins by overwriting this word.
            if (value & 0x80000000u) {
                p.burst_at = value & 0xFFFF;
                p.burst12.clear();
                ImemWrite(p, value & 0xFFFF, (std::uint16_t)(value >> 16 & 0xFFF), true);
            }
            break;
        case 4:
            // Single 16-bit word at a 15-bit address; the burst address stays where it was.
            if (value & 0x8000)
                ImemWrite(p, value & 0x7FFF, (std::uint16_t)(value >> 16), true);
            break;
        case 0x14: Burst(regs, address, p, value, true); break;
        case 5:
            // Only a halt with the run bit set opens a swap session; halting during an ordinary
            // load does not, so those words count as image only.
            if ((value & 1) && !(before & 1) && (regs.Get(address, 1) & 0x100)) {
                p.swap_session = true;
                p.swap_written = false;
            }
            // Releasing the halt freezes the sum of the swap area, which interrupts 0x04 and 0x1A
            // check.
            if ((before & 1) && !(value & 1) && p.swap_session) {
                if (p.swap_written)
                    p.swap_sum = Sum(p.imem, p.swap_from, p.swap_count);
                p.swap_session = false;
            }
            break;
        case 0:
            if (value == 5)
                regs.Set(address, 0, 5 | 0x08); // RAM self-test done, passed
            break;
        default: break;
        }
        return;
    }
    const unsigned design = Design(regs, address, ip_type);
    const bool split = design == 1 || design == 4; // LSB on register 2, DMEM on register 1
    switch (reg) {
    // The write itself is the request, with no separate start bit, so writing the same value again
    // raises another interrupt.
    case 3: Interrupt(regs, address, ip_type, false, (std::uint16_t)(value >> 16), (std::uint16_t)value); break;
    case 7:
        if ((value & 2) && !(before & 2))
            Start(regs, address, false);
        // Comes after the start check on purpose of order: a write of 0x13 first starts the
        // processor and then leaves register 0x25 at 2 with interrupts disabled.
        if ((value & 0x11) == 0x11) {
            regs.Set(address, 0x25, 2);
            p.lsb[0x27] &= (std::uint16_t)~0x20;
        }
        break;
    case 0:
        if ((value & 0xC0000000u) == 0xC0000000u) {
            p.imem[value & 0xFFFF] = (std::uint16_t)(value >> 16 & 0xFFF);
            p.burst_at = value & 0xFFFF;
            p.burst12.clear();
        }
        break;
    case 0x0A: Burst(regs, address, p, value, false); break;
    case 9:
        if ((value & 3) == 3)
            regs.Set(address, 9, value | 0x20); // RAM self-test done, passed
        break;
    case 1:
        if (split) {
            // Design 4 needs bits 31 and 29 for a write and has 10 address bits; design 1 needs
            // bit 31 alone and has 12. The data is in bits 27-12 for both.
            const bool write = design == 4 ? (value & 0xA0000000u) == 0xA0000000u : (value & 0x80000000u) != 0;
            if (write)
                p.dmem[value & (design == 4 ? 0x3FF : 0xFFF)] = (std::uint16_t)(value >> 12);
        } else if (value & 0x80000000u) {
            LsbWrite(p, LsbKey(regs, address, ip_type, value & 0xFFF), (std::uint16_t)(value >> 12));
        }
        break;
    case 2:
        if (split && (value & 0x80000000u))
            LsbWrite(p, value >> 16 & 0x1FF, (std::uint16_t)value);
        break;
    default: break;
    }
}

std::uint32_t ScpuModel::Read(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg,
                              std::uint32_t stored)
{
    Processor &p = At(address);
    const std::uint8_t result_reg = ip_type == 3 ? 8 : 4;
    if (reg == result_reg) {
        // The value fetched before the countdown is returned, so a latency of 2 gives two busy
        // reads and the answer on the third.
        if (p.pending > 0 && --p.pending == 0)
            regs.Set(address, reg, p.result); // the next read sees the answer
        return stored;
    }
    if (ip_type == 3)
        return stored;
    const unsigned design = Design(regs, address, ip_type);
    const bool split = design == 1 || design == 4;
    switch (reg) {
    case 0:
        // Bit 30 without bit 31 is a read request left in the register. The word is looked up at
        // each read, so it follows later memory writes.
        if ((stored & 0x40000000u) && !(stored & 0x80000000u))
            return (stored & 0x4000FFFFu) | (std::uint32_t)ScpuWord(p.imem, stored & 0xFFFF) << 16;
        return stored;
    case 1:
        if (split) {
            const bool read = design == 4 ? (stored & 0x60000000u) == 0x60000000u : (stored & 0x40000000u) != 0;
            if (read && !(stored & 0x80000000u))
                return (stored & 0xF0000FFFu) |
                       (std::uint32_t)ScpuWord(p.dmem, stored & (design == 4 ? 0x3FF : 0xFFF)) << 12;
        } else if ((stored & 0x40000000u) && !(stored & 0x80000000u)) {
            // Goes through LsbRead, so polling this register advances the ready delay and the lane
            // and PMD firmware.
            return (stored & 0xF0000FFFu) | (std::uint32_t)LsbRead(p, LsbKey(regs, address, ip_type, stored & 0xFFF))
                                                << 12;
        }
        return stored;
    // On split designs the LSB number comes from bits 24-16 of register 2, which must be written
    // before this read.
    case 64: return split ? LsbRead(p, regs.Get(address, 2) >> 16 & 0x1FF) : stored;
    default: return stored;
    }
}

void ScpuModel::Interrupt(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, bool master,
                          std::uint16_t code, std::uint16_t data)
{
    Processor &p = At(address);
    const std::uint8_t reg = master ? 8 : 4;
    const bool newer = !ScpuTestChip(regs, address);
    // A test chip's master has no busy mark; its status reads 0 while the interrupt is in
    // progress.
    const std::uint32_t busy = master ? (newer ? 0x8000u : 0u) : 0x10000u;
    if (!Runs(regs, address, master)) {
        regs.Set(address, reg, busy); // a halted processor never answers
        p.pending = 0;
        return;
    }
    // Recorded only once the processor is known to run, so requests to a halted one do not show up
    // in Interrupts().
    p.served.push_back((std::uint32_t)code << 16 | data);
    const std::uint32_t answer = master ? MasterAnswer(regs, address, p, code, data)
                                        : SerdesAnswer(regs, address, ip_type, p, code, data);
    // The master packs its answer above the status: 0x1055 with status 1 reads 0x10550001. The
    // status is cut to 15 bits to keep bit 15 free for the busy mark.
    const std::uint32_t done = master ? (answer & 0xFFFF) << 16 | (master_status_ & 0x7FFF) : answer & 0xFFFF;
    if (firmware_->latency == 0) {
        regs.Set(address, reg, done);
        return;
    }
    // The answer was computed above, so its side effects on memories and lane state have already
    // happened; latency delays only the visible result.
    regs.Set(address, reg, busy);
    p.pending = firmware_->latency;
    p.result = done;
}

// Answers are tried in a fixed order: by code and data, by code alone, register access, PMD, lane
// control, then the plain codes below. A fixed answer therefore suppresses the side effects of the
// interrupt it replaces.
std::uint32_t ScpuModel::SerdesAnswer(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, Processor &p,
                                      std::uint16_t code, std::uint16_t data)
{
    unsigned slice = 0;
    std::uint16_t base = code;
    if (ip_type == 22) {
        // Octal codes carry a slice. Register code 0x8C85 is slice 3, base 0x8085, and so key
        // 0x30085; command 0x0326 is slice 3, base 0x26. A register code with bit 12 set goes to
        // slice 0.
        if (code & 0xC000) {
            slice = code & 0x1000 ? 0 : code >> 10 & 7;
            base = (std::uint16_t)(code & 0xC3FF);
        } else {
            slice = code >> 8 & 7;
            base = code & 0xFF;
        }
    }
    const auto by_data = p.data_answers.find((std::uint32_t)code << 16 | data);
    if (by_data != p.data_answers.end())
        return by_data->second;
    const auto fixed = p.answers.find(base);
    if (fixed != p.answers.end())
        return fixed->second;
    if (base & 0xC000) {
        const std::uint32_t reg = base & (ip_type == 22 ? 0x3FF : 0xFFF);
        const std::uint32_t key = ip_type == 22 && reg >= 128 && reg <= 383 ? slice << 16 | reg : reg;
        // Bit 15 makes it a write, answered with the low byte of the code; bit 14 alone is a read.
        if (base & 0x8000) {
            LsbWrite(p, key, data);
            return base & 0xFF;
        }
        return LsbRead(p, key);
    }
    const unsigned design = Design(regs, address, ip_type);
    const LaneMemory memory{design == 1 || design == 4 ? p.esb : p.lsb, p.lsb, p.fw, design, firmware_->revision};
    const std::uint16_t lane_code = ip_type == 22 && (code & 0x2000) ? code : base;
    std::uint32_t lane_answer = 0;
    if (PmdAnswer(p.pmd, p.lsb, design == 3 ? 0xEF : 0x27, base, data, &lane_answer))
        return lane_answer;
    if (LaneAnswer(p.lane, memory, lane_code, data, &lane_answer))
        return lane_answer;
    auto &space = [&]() -> std::map<std::uint32_t, std::uint16_t> & { return p.fw_esb ? p.esb : p.fw; }();
    switch (base) {
    case 0x00: return data == 1 ? firmware_->engineering : firmware_->revision;
    case 0x3F: return firmware_->build;
    case 0x18:
        // Bit 14 of the data selects the ESB: 0x4010 points at ESB word 0x10, while 0x0010 points
        // at firmware register 0x10. Interrupts 0x19 and 0x1A then use this address and advance it
        // by one each time.
        p.fw_esb = (data & 0x4000) != 0;
        p.fw_address = p.fw_esb ? data & 0x3FFF : data;
        return 0x18;
    case 0x19: space[p.fw_address++] = data; return 0x19;
    case 0x1A: return ScpuWord(space, p.fw_address++);
    case 0x2C: p.hal_selected = data; return ScpuWord(p.hal, data);
    case 0x6C: p.hal[p.hal_selected] = data; return 0x2C;
    case 0x3C: return Sum(p.imem, 0, p.image_top) == p.image_sum ? 0 : 0x0BAD;
    default: return base & 0xFF;
    }
}

std::uint32_t ScpuModel::MasterAnswer(SbusRegisters &regs, std::uint32_t address, Processor &p, std::uint16_t code,
                                      std::uint16_t data)
{
    // Without the count test an empty area would match its own empty sum and pass before any swap
    // was loaded.
    const bool swap_ok = p.swap_count != 0 && Sum(p.imem, p.swap_from, p.swap_count) == p.swap_sum;
    const bool image_ok = Sum(p.imem, 0, p.image_top) == p.image_sum;
    const auto by_data = p.data_answers.find((std::uint32_t)code << 16 | data);
    if (by_data != p.data_answers.end())
        return by_data->second;
    const auto fixed = p.answers.find(code);
    if (fixed != p.answers.end())
        return fixed->second;
    switch (code) {
    case 0x00: return firmware_->revision;
    case 0x01: return firmware_->build;
    case 0x02: return image_ok ? 1 : 0;
    case 0x1C: return ScpuTestChip(regs, address) ? kScpuSwapTestChipBase : firmware_->sdi_start;
    // Passes for a separately written swap area, or for an intact image that reaches past
    // sdi_start: with 0x2000, an image ending at 0x23FF has image_top 0x2400 and qualifies.
    case 0x1A: return swap_ok || (image_ok && p.image_top > firmware_->sdi_start) ? 1 : 0;
    case 0x04: return swap_ok ? 1 : 0;
    case 0x26: return SupervisorAnswer(p.supervisor, firmware_->supervisor_settle, data);
    case 0x2F: {
        // A command with 1 in its top four bits names the lane in its low byte; the others use the
        // lane the eye service reports. The lane is looked up on the master's own chip and ring.
        const std::uint32_t lane_addr = (data >> 12) == 1 ? data & 0xFF : eye_.lane();
        LaneState &lane = At((address & 0xFF00) | lane_addr).lane;
        return eye_.Command(data, lane.timer_words, lane.eye_select == 6 ? -1 : lane.eye_select);
    }
    default: return code & 0xFF;
    }
}

std::vector<std::uint16_t> ScpuModel::Imem(std::uint32_t address, std::uint32_t from, std::uint32_t count) const
{
    std::vector<std::uint16_t> words;
    const Processor *p = Find(address);
    for (std::uint32_t i = 0; i < count; i++)
        words.push_back(p ? ScpuWord(p->imem, from + i) : 0);
    return words;
}

// Reads the stored word directly: no polling, no countdown and no ESB window, unlike LsbRead.
std::uint16_t ScpuModel::Lsb(std::uint32_t address, unsigned slice, std::uint32_t reg) const
{
    const Processor *p = Find(address);
    return p ? ScpuWord(p->lsb, slice << 16 | reg) : 0;
}

// Stores the word only; setting bit 15 of register 48 here does not commit anything to the ESB.
void ScpuModel::SetLsb(std::uint32_t address, unsigned slice, std::uint32_t reg, std::uint16_t value)
{
    At(address).lsb[slice << 16 | reg] = value;
}

std::uint16_t ScpuModel::Esb(std::uint32_t address, std::uint32_t reg) const
{
    const Processor *p = Find(address);
    return p ? ScpuWord(p->esb, reg) : 0;
}

void ScpuModel::SetEsb(std::uint32_t address, std::uint32_t reg, std::uint16_t value) { At(address).esb[reg] = value; }

std::uint16_t ScpuModel::Dmem(std::uint32_t address, std::uint32_t reg) const
{
    const Processor *p = Find(address);
    return p ? ScpuWord(p->dmem, reg) : 0;
}

void ScpuModel::SetDmem(std::uint32_t address, std::uint32_t reg, std::uint16_t value) { At(address).dmem[reg] = value; }

std::uint16_t ScpuModel::FirmwareReg(std::uint32_t address, std::uint32_t reg) const
{
    const Processor *p = Find(address);
    return p ? ScpuWord(p->fw, reg) : 0;
}

void ScpuModel::SetFirmwareReg(std::uint32_t address, std::uint32_t reg, std::uint16_t value)
{
    At(address).fw[reg] = value;
}

std::vector<std::uint32_t> ScpuModel::Interrupts(std::uint32_t address) const
{
    const Processor *p = Find(address);
    return p ? p->served : std::vector<std::uint32_t>{};
}

// The code is compared after the slice has been removed, so on an octal SerDes one entry serves
// all slices.
void ScpuModel::SetAnswer(std::uint32_t address, std::uint16_t code, std::uint16_t answer)
{
    At(address).answers[code] = answer;
}

// The code is compared as received, slice bits included, so an octal SerDes needs one entry per
// slice.
void ScpuModel::SetAnswer(std::uint32_t address, std::uint16_t code, std::uint16_t data, std::uint16_t answer)
{
    At(address).data_answers[(std::uint32_t)code << 16 | data] = answer;
}

} // namespace zkt::sim
