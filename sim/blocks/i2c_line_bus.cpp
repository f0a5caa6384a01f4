// The two-wire bus's conditions, bits, bytes and acknowledges.
#include "sim/blocks/i2c_line_bus.h"

namespace zkt::sim {

// Follows the bus from the master's pin changes: Drive compares the lines before and after each
// change and picks a start or stop condition or a clock edge. Rising edges sample bits, and
// falling edges advance phase_, call the device in active_ and set slave_data_ for the next rise.
// The data line is high only while master and device both release it and it is not stuck low.
// SenseData and Clock are the master's readings, and they use up the late-acknowledge and stretch
// counts.
bool I2cLineBus::Data() const
{
    return master_data_ && slave_data_ && !data_stuck_low_;
}

bool I2cLineBus::SenseData()
{
    const bool acknowledging = (phase_ == Phase::AddressAck || phase_ == Phase::WriteAck) && acked_;
    if (acknowledging && late_left_ > 0) {
        // With a count of 2, two readings leave out the device's pull and the third shows the
        // acknowledge.
        late_left_--;
        return master_data_ && !data_stuck_low_;
    }
    return Data();
}

bool I2cLineBus::Clock()
{
    if (!master_clock_)
        return false;
    // Only readings with the clock released use up the stretch. The phases do not wait for it,
    // since Drive acts on the master's own clock.
    if (stretch_ > 0) {
        stretch_--;
        return false;
    }
    return true;
}

void I2cLineBus::Drive(bool clock, bool data)
{
    const bool old_data = Data();
    const bool old_clock = master_clock_;
    master_data_ = data;
    master_clock_ = clock;
    const bool new_data = Data();
    // The combined line is compared, so a master change hidden by a device holding data low makes
    // no condition.
    if (old_clock && clock && old_data != new_data) {
        if (!new_data)
            StartCondition();
        else
            StopCondition();
        return;
    }
    if (!old_clock && clock)
        RisingEdge();
    else if (old_clock && !clock)
        FallingEdge();
}

void I2cLineBus::StartCondition()
{
    starts_++;
    // active_ is left alone, so a repeated start is offered first to the device already in hand.
    phase_ = Phase::Address;
    shift_ = 0;
    bits_ = 0;
    slave_data_ = true;
}

void I2cLineBus::StopCondition()
{
    stops_++;
    if (active_)
        active_->Stop();
    active_ = nullptr;
    phase_ = Phase::Idle;
    slave_data_ = true;
}

void I2cLineBus::RisingEdge()
{
    clocks_++;
    stretch_ += stretch_every_;
    const bool bit = Data();
    switch (phase_) {
    case Phase::Address:
    case Phase::WriteByte:
        shift_ = (u8)((shift_ << 1) | (bit ? 1 : 0));
        bits_++;
        break;
    case Phase::ReadAck:
        acked_ = !bit; // the master's acknowledge of a byte read
        break;
    default:
        break;
    }
}

void I2cLineBus::FallingEdge()
{
    switch (phase_) {
    case Phase::Address:
        // The clock's fall right after a start condition also lands here, with no bits yet.
        if (bits_ < 8)
            return;
        // A byte of 0xA1 is a read from address 0x50.
        read_ = (shift_ & 1) != 0;
        acked_ = false;
        if (active_ && active_->Start((u8)(shift_ >> 1), read_)) {
            acked_ = true; // a repeated start to the device in hand
        } else {
            active_ = nullptr;
            for (I2cSlave *slave : slaves_) {
                if (slave->Start((u8)(shift_ >> 1), read_)) {
                    active_ = slave;
                    acked_ = true;
                    break;
                }
            }
        }
        if (never_ack_ && acked_) {
            acked_ = false;
            active_ = nullptr;
        }
        if (!acked_)
            nacks_++;
        slave_data_ = !acked_;
        late_left_ = late_ack_;
        phase_ = Phase::AddressAck;
        return;
    case Phase::AddressAck:
    case Phase::WriteAck:
        slave_data_ = true;
        if (!acked_) {
            phase_ = Phase::Idle; // nobody talks until the next start
            return;
        }
        if (read_) {
            // Fetched as the acknowledge clock falls, so that the top bit is on the line before
            // the master's next rise.
            shift_ = active_->ReadByte();
            bits_ = 0;
            phase_ = Phase::ReadByte;
            slave_data_ = (shift_ & 0x80) != 0;
        } else {
            shift_ = 0;
            bits_ = 0;
            phase_ = Phase::WriteByte;
        }
        return;
    case Phase::WriteByte:
        if (bits_ < 8)
            return;
        // never_ack_ is tested last, so the device still receives the byte.
        acked_ = active_ && active_->WriteByte(shift_) && !never_ack_;
        if (!acked_)
            nacks_++;
        slave_data_ = !acked_;
        late_left_ = late_ack_;
        phase_ = Phase::WriteAck;
        return;
    case Phase::ReadByte:
        // Bit 7 is already out: falls 1 to 7 put out bits 6 to 0, and the eighth releases the
        // line.
        bits_++;
        if (bits_ < 8) {
            slave_data_ = ((shift_ << bits_) & 0x80) != 0;
            return;
        }
        slave_data_ = true; // the master acknowledges or not
        phase_ = Phase::ReadAck;
        return;
    case Phase::ReadAck:
        if (acked_) {
            shift_ = active_->ReadByte();
            bits_ = 0;
            phase_ = Phase::ReadByte;
            slave_data_ = (shift_ & 0x80) != 0;
        } else {
            // active_ stays set, so a stop condition still reaches the device.
            phase_ = Phase::Idle;
        }
        return;
    case Phase::Idle:
        return;
    }
}

} // namespace zkt::sim
