// A device on a simulated I2C bus, seen one bus event at a time: a start (or
// repeated start) with the 7-bit address and the direction, the bytes the
// master writes or reads, and the stop. A bus (a controller's I2C command
// register, or a bit-banged line pair) offers the address to its devices and
// talks to the one that acknowledged it until the stop.
#ifndef ZKT_SIM_I2C_SLAVE_H
#define ZKT_SIM_I2C_SLAVE_H

#include <cstddef>
#include <functional>
#include <utility>

#include "zel_types.h"

namespace zkt::sim {

class I2cSlave {
public:
    virtual ~I2cSlave() = default;

    // A start or repeated start addressed to a 7-bit address, read or write;
    // true when this device acknowledges the address byte.
    virtual bool Start(u8 address, bool read) = 0;
    // A byte the master sends after an acknowledged start for writing; true
    // when the device acknowledges it.
    virtual bool WriteByte(u8 value) = 0;
    // A byte the device sends after an acknowledged start for reading.
    virtual u8 ReadByte() = 0;
    // The stop condition: the transaction is over.
    virtual void Stop() = 0;
};

// A device that is on the bus only while `present` says so (a part of one
// board among those a model stands for): while it is absent no address is
// acknowledged and the device sees nothing.
class GatedI2cSlave : public I2cSlave {
public:
    GatedI2cSlave(I2cSlave *slave, std::function<bool()> present) : slave_(slave), present_(std::move(present)) {}

    bool Start(u8 address, bool read) override
    {
        return present_() && slave_->Start(address, read);
    }
    bool WriteByte(u8 value) override { return slave_->WriteByte(value); }
    u8 ReadByte() override { return slave_->ReadByte(); }
    void Stop() override { slave_->Stop(); }

private:
    I2cSlave *slave_;
    std::function<bool()> present_;
};

// Whole transactions over the events above, for buses that move bytes rather
// than bits. Each returns false when a byte or the address went unanswered
// (the stop is still sent).

// Writes the bytes (the first usually a register or memory offset).
inline bool I2cWrite(I2cSlave &slave, u8 address, const u8 *bytes, size_t count)
{
    bool ok = slave.Start(address, false);
    for (size_t i = 0; ok && i < count; i++)
        ok = slave.WriteByte(bytes[i]);
    slave.Stop();
    return ok;
}

// Writes the one-byte offset, then a repeated start for reading and the bytes.
inline bool I2cReadAt(I2cSlave &slave, u8 address, u8 offset, u8 *bytes, size_t count)
{
    bool ok = slave.Start(address, false) && slave.WriteByte(offset) && slave.Start(address, true);
    for (size_t i = 0; ok && i < count; i++)
        bytes[i] = slave.ReadByte();
    slave.Stop();
    return ok;
}

} // namespace zkt::sim

#endif
