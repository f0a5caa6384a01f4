// The simulated JTAG TAP: the state machine, the chain of chips with their
// instruction and data registers, the SBus access register's command and
// status texts, and the VCD trace.
#include "sim/serdes/jtag_tap_model.h"

namespace zkt::sim {

namespace {

// All chips share one TAP state, which Cycle advances by one clock: it samples TDO, captures or
// shifts for the state being left, then updates or resets for the state being entered. In each
// register index 0 is the bit that leaves first. Capture loads status or identification; Update
// latches an instruction or passes an SBus command to the chip model, whose result waits in the
// Chip for the next capture.
const unsigned kTapIdcode = 0x2B6, kTapConfig = 0x2B4, kTapSbus = 0x180;

// Character 0 of the command text is the last bit shifted in, so it sits at the highest index, and
// a field's first character is its most significant bit. With 127 bits, the field from 21 of
// length 8 is read from index 105 down to 98.
std::uint32_t TapField(const std::vector<char> &reg, unsigned physical, unsigned from, unsigned count)
{
    std::uint32_t value = 0;
    for (unsigned c = from; c < from + count; c++)
        value = value << 1 | (unsigned)reg[physical - 1 - c];
    return value;
}

} // namespace

JtagTapModel::JtagTapModel(SbusChipModel *chip) : chip_model_(chip)
{
    const bool gen4 = chip->tap_gen() == 4;
    length_ = gen4 ? 82 : 83;
    physical_ = gen4 ? 126 : 127;
    chips_.resize(chip->chips());
    for (Chip &c : chips_) {
        c.shift_ir.assign(10, 0);
        c.config.assign(chip->config_bits(), 0);
        c.sbus[0].assign(physical_, 0);
        c.sbus[1].assign(physical_, 0);
    }
    Reset();
    state_ = kTapIdle; // as the board leaves it after its own reset
}

JtagTapModel::~JtagTapModel() { StopTrace(); }

void JtagTapModel::Reset()
{
    // Only the instruction and the toggle are reset; register contents and the last command's
    // result survive.
    for (Chip &c : chips_) {
        c.ir = kTapIdcode;
        c.toggle = 1;
    }
    state_ = kTapReset;
}

std::vector<char> &JtagTapModel::Selected(Chip &chip)
{
    if (chip.ir == kTapConfig)
        return chip.config;
    if (chip.ir == kTapSbus || chip.ir == kTapSbus + 1)
        return chip.sbus[chip.ir - kTapSbus];
    return chip.bypass; // IDCODE (32 bits) or bypass (1 bit)
}

void JtagTapModel::Capture(bool ir)
{
    for (unsigned i = 0; i < chips_.size(); i++) {
        Chip &c = chips_[i];
        if (ir) {
            c.shift_ir.assign(10, 0);
            // The captured 1 leaves first, so a host reads a 1 and then nine zeros from each chip.
            c.shift_ir[0] = 1;
            continue;
        }
        if (c.ir == kTapIdcode) {
            c.bypass.assign(32, 0);
            for (unsigned b = 0; b < 32; b++)
                c.bypass[b] = (char)(chip_model_->idcode() >> b & 1);
        } else if (c.ir == kTapSbus || c.ir == kTapSbus + 1) {
            std::vector<char> &reg = c.sbus[c.ir - kTapSbus];
            std::vector<char> text(length_, 0);
            text[46] = c.toggle;
            text[47] = c.done;
            text[48] = text[49] = c.write_bits;
            for (unsigned b = 0; b < 32 && 50 + b < length_; b++)
                text[50 + b] = (char)(c.read_data >> (31 - b) & 1);
            // Reversed so that character 0 leaves last of the status text. Bits from `length_`
            // upwards keep what was shifted in before.
            for (unsigned ch = 0; ch < length_; ch++)
                reg[length_ - 1 - ch] = text[ch];
        } else if (c.ir != kTapConfig) {
            c.bypass.assign(1, 0);
        }
    }
}

void JtagTapModel::Sbus(Chip &chip, unsigned index, unsigned ring)
{
    const std::vector<char> &reg = chip.sbus[ring];
    if (!reg[physical_ - 1 - 81])
        return; // a poll: no command
    const std::uint32_t sbus_reg = TapField(reg, physical_, 21, 8), address = TapField(reg, physical_, 29, 8);
    const std::uint32_t command = TapField(reg, physical_, 37, 8);
    std::uint32_t data = TapField(reg, physical_, 45, 32);
    // The chip model's address carries chip, ring and device: chip 1, ring 0, device 0xFE gives
    // 0x10FE. `data` goes by pointer because a read returns its result there.
    chip_model_->Command(index << 12 | ring << 8 | address, (std::uint8_t)sbus_reg, (std::uint8_t)command, &data);
    sbus_commands_++;
    chip.read_data = command == 2 ? data : 0;
    chip.write_bits = command == 2 ? 0 : 1;
    // A stuck bus still runs and counts the command; only the done bit reported by the next
    // capture is clear.
    chip.done = stuck_ ? 0 : 1;
    const bool controller_write = command == 1 && sbus_reg == 0 && address == 0xFE && data == 0x81;
    chip.toggle = controller_write ? 1 : (char)(chip.toggle ^ 1); // the controller write re-arms the handshake
}

void JtagTapModel::Update(bool ir)
{
    for (unsigned i = 0; i < chips_.size(); i++) {
        Chip &c = chips_[i];
        if (ir) {
            unsigned value = 0;
            // Index 0 becomes bit 0, so instructions are shifted in least significant bit first.
            for (unsigned b = 0; b < 10; b++)
                value |= (unsigned)c.shift_ir[b] << b;
            c.ir = value;
            if (c.ir == kTapIdcode)
                c.bypass.assign(32, 0);
            else if (c.ir != kTapConfig && c.ir != kTapSbus && c.ir != kTapSbus + 1)
                c.bypass.assign(1, 0);
        } else if (c.ir == kTapSbus || c.ir == kTapSbus + 1) {
            Sbus(c, i, c.ir - kTapSbus);
        }
    }
}

int JtagTapModel::Cycle(int tms, int tdi, int trst_l)
{
    // A low TRST_L overrides the state machine: nothing shifts, TDO reads 0, and the TAP stays in
    // reset.
    if (!trst_l) {
        Reset();
        trace_.Cycle(tms, tdi, 0);
        return 0;
    }
    const bool shift_dr = state_ == kTapShiftDr, shift_ir = state_ == kTapShiftIr;
    int tdo = 0;
    // Taken before the shift below, which drops this bit from chip 0.
    if (shift_dr || shift_ir)
        tdo = shift_ir ? chips_[0].shift_ir[0] : Selected(chips_[0])[0];
    trace_.Cycle(tms, tdi, tdo);
    if (state_ == kTapCaptureDr || state_ == kTapCaptureIr) {
        Capture(state_ == kTapCaptureIr);
    } else if (shift_dr || shift_ir) {
        char carry = (char)(tdi ? 1 : 0);
        // Goes from the chip nearest TDI down to chip 0, each chip's outgoing bit feeding the
        // next. With two chips, the bits sent first end up in chip 0.
        for (unsigned i = (unsigned)chips_.size(); i-- > 0;) {
            std::vector<char> &reg = shift_ir ? chips_[i].shift_ir : Selected(chips_[i]);
            const char out = reg[0];
            reg.erase(reg.begin());
            reg.push_back(carry);
            carry = out;
        }
    }
    // Shifting used the old state, so the cycle whose TMS leaves a shift state still moves one
    // last bit.
    state_ = TapNext(state_, tms);
    if (state_ == kTapUpdateDr || state_ == kTapUpdateIr)
        Update(state_ == kTapUpdateIr);
    else if (state_ == kTapReset)
        Reset();
    return tdo;
}

std::string JtagTapModel::ConfigText(unsigned chip) const
{
    const std::vector<char> &reg = chips_[chip].config;
    std::string text(reg.size(), '0');
    for (size_t c = 0; c < reg.size(); c++)
        text[c] = reg[reg.size() - 1 - c] ? '1' : '0';
    return text;
}

bool JtagTapModel::StartTrace(const std::string &path) { return trace_.Start(path); }

void JtagTapModel::StopTrace() { trace_.Stop(); }

} // namespace zkt::sim
