// A two-wire bus seen line by line: the master drives the clock and data
// lines (open drain: it pulls a line low or lets it go high), the slaves on
// the bus follow the conditions and bits it makes and pull the data line low
// for their acknowledges and the 0 bits they send. Start and stop are data
// changes while the clock is high; a bit is sampled on the clock's rising
// edge; the ninth clock of each byte is the acknowledge. Faults a test can
// set: a data line stuck low, a slave that holds the clock low (clock
// stretching) for a number of the master's clock reads, slaves that do
// not answer, and slaves that acknowledge late (the data line senses high
// for a number of reads into the acknowledge before it goes low) or never.
#ifndef ZKT_SIM_I2C_LINE_BUS_H
#define ZKT_SIM_I2C_LINE_BUS_H

#include <vector>

#include "sim/blocks/i2c_slave.h"

namespace zkt::sim {

class I2cLineBus {
public:
    void Attach(I2cSlave *slave) { slaves_.push_back(slave); }

    // The master's outputs: true lets the line go high.
    void Drive(bool clock, bool data);
    // The lines as sensed.
    bool Clock();
    bool Data() const;
    // The data line as a master's read senses it: a late acknowledge is
    // not there for the first reads.
    bool SenseData();

    // Faults.
    void SetDataStuckLow(bool stuck) { data_stuck_low_ = stuck; }
    // The next n senses of the clock line after a rising edge read it low.
    void StretchClock(unsigned senses) { stretch_ = senses; }
    // Every rising clock edge is stretched this many senses.
    void SetStretchEveryEdge(unsigned senses) { stretch_every_ = senses; }
    // Every slave leaves its acknowledges out.
    void SetNeverAcknowledge(bool never) { never_ack_ = never; }
    // Each acknowledge reads high for this many senses first.
    void SetLateAcknowledge(unsigned senses) { late_ack_ = senses; }

    // What the bus saw, for tests.
    unsigned starts() const { return starts_; }
    unsigned stops() const { return stops_; }
    unsigned nacks() const { return nacks_; }
    unsigned clocks() const { return clocks_; }

private:
    enum class Phase { Idle, Address, AddressAck, WriteByte, WriteAck, ReadByte, ReadAck };
    void RisingEdge();
    void FallingEdge();
    void StartCondition();
    void StopCondition();

    std::vector<I2cSlave *> slaves_;
    I2cSlave *active_ = nullptr;
    bool master_clock_ = true;
    bool master_data_ = true;
    bool slave_data_ = true; // the slave's pull on the data line
    bool data_stuck_low_ = false;
    unsigned stretch_ = 0;
    unsigned stretch_every_ = 0;
    bool never_ack_ = false;
    unsigned late_ack_ = 0;
    unsigned late_left_ = 0;

    Phase phase_ = Phase::Idle;
    u8 shift_ = 0;
    unsigned bits_ = 0;
    bool read_ = false;
    bool acked_ = false;

    unsigned starts_ = 0, stops_ = 0, nacks_ = 0, clocks_ = 0;
};

} // namespace zkt::sim

#endif
