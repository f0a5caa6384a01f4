// The MDIO bridge and the I2C slave of the simulated chip.
#include "sim/serdes/mdio_i2c_models.h"

#include "sim/blocks/model_log.h"

namespace zkt::sim {

// Turns MDIO writes and I2C frames into SBus commands on the chip. MDIO writes land in a register
// map per port: writing 3 to 0x8005 runs the command set up there, while an enabled burst port
// runs one write per pair of halves. An I2C read takes two steps, since a frame with operation 2
// fetches the word into read_data_ and a later Read hands out its bytes.
std::uint32_t MdioBridgeModel::Operate(int op, unsigned port, unsigned device, unsigned reg_addr, unsigned data)
{
    if (device != 8)
        return 0;
    switch (op) {
    case 1: Write(port, reg_addr, data & 0xFFFF); return data & 0xFFFF;
    case 2: return regs_[port][reg_addr] & 0xFFFF;
    default: return 0;
    }
}

void MdioBridgeModel::Write(unsigned port, unsigned reg, unsigned value)
{
    AppendToLog(writes_[port], {reg, value});
    auto &r = regs_[port];
    const bool serdes_burst = r[0x800C] == 1, master_burst = r[0x800A] == 1;
    // Burst halves return before the plain store, so register 0x8003 keeps its old value. With
    // both enables at 1 the 0x800D target is used.
    if (reg == 0x8003 && (serdes_burst || master_burst)) {
        auto &half = halves_[port];
        half.push_back(value);
        if (half.size() == 2) {
            const unsigned target = serdes_burst ? r[0x800D] : r[0x800B];
            // The low half arrives first. A target of 0x0305 writes register 3 at address 5,
            // always on ring 0.
            std::uint32_t word = half[0] | half[1] << 16;
            chip_->Command(port << 12 | (target & 0xFF), (std::uint8_t)(target >> 8), 1, &word);
            half.clear();
        }
        return;
    }
    r[reg] = value;
    // Writing either enable, with whatever value, drops an unpaired half, so the next pair starts
    // with its low half.
    if (reg == 0x800C || reg == 0x800A)
        halves_[port].clear();
    if (reg != 0x8005)
        return;
    if (value == 2) {
        r[0x8006] &= ~1u;
        return;
    }
    if (value != 3)
        return;
    const std::uint8_t command = r[0x8000] & 0x1F;
    std::uint32_t word = r[0x8003] | r[0x8004] << 16;
    const bool ok = chip_->Command(port << 12 | (r[0x8001] & 0xFFF), (std::uint8_t)r[0x8002], command, &word);
    if (command == 2) {
        r[0x8007] = word & 0xFFFF;
        r[0x8008] = word >> 16;
    }
    if (stuck_) {
        r[0x8006] |= 1;
        return;
    }
    const std::uint32_t result = command == 2 && ok ? 4 : 1;
    // From status 0 a good read gives 0x13, and a write after it gives 0x05. A failed read reports
    // 1 in bits 2-4, as a write does.
    r[0x8006] = ((r[0x8006] ^ 2) & 2) | result << 2 | 1;
}

std::uint32_t I2cSlaveModel::Address(unsigned device, unsigned sbus) const
{
    // Callers must refuse devices below 0x40 first, or the unsigned index wraps. Device 0x41
    // becomes 0x1000 on a one-ring chip and 0x100 otherwise.
    const unsigned index = device - 0x40;
    const unsigned chip = chip_->rings() > 1 ? 0 : index, ring = chip_->rings() > 1 ? index : 0;
    return chip << 12 | ring << 8 | (sbus & 0xFF);
}

int I2cSlaveModel::Write(unsigned device, unsigned length, const unsigned char *bytes)
{
    std::vector<unsigned> frame{device};
    for (unsigned i = 0; i < length; i++)
        frame.push_back(bytes[i]);
    AppendToLog(frames_, std::move(frame), kModelCommandLogEntries);
    if (device < 0x40 || length < 3)
        return -1;
    std::uint32_t data = length >= 7 ? (std::uint32_t)bytes[3] | (std::uint32_t)bytes[4] << 8 |
                                           (std::uint32_t)bytes[5] << 16 | (std::uint32_t)bytes[6] << 24
                                     : 0;
    switch (bytes[0]) {
    case 1: chip_->Command(Address(device, bytes[2]), bytes[1], 1, &data); break;
    case 2:
        // Cleared first, so a command that fails without filling the word reads back as 0.
        read_data_ = 0;
        chip_->Command(Address(device, bytes[2]), bytes[1], 2, &read_data_);
        break;
    case 3: chip_->Command(Address(device, bytes[2]), 0, 0, &data); break;
    case 4:
        core_resets_++;
        chip_->Command(Address(device, 0xFE), 0, 3, &data);
        break;
    default: return -1;
    }
    return (int)length;
}

int I2cSlaveModel::Read(unsigned device, unsigned length, unsigned char *buffer)
{
    AppendToLog(frames_, {device, 0x100 + length}, kModelCommandLogEntries); // a read, marked above the byte range
    if (device < 0x40)
        return -1;
    for (unsigned i = 0; i < length && i < 4; i++)
        buffer[i] = (unsigned char)(read_data_ >> (8 * i));
    return length <= 4 ? (int)length : 4;
}

} // namespace zkt::sim
