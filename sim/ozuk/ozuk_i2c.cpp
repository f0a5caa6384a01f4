// The 100-gigabit firmware peer's I2C commands: reads and writes of up to
// four bytes of a link-topology device (0x06E2/0x06E3) and the module
// EEPROM command (0x06EE) with its page select, all on the plug-in module.
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// Reads or writes bytes of one I2C address from a register address; false
// when the module does not answer.
bool Transfer(SfpModule &module, u8 address, u8 offset, u8 *data, size_t count, bool write)
{
    if (!module.Start(address, false) || !module.WriteByte(offset))
        return module.Stop(), false;
    if (write) {
        for (size_t i = 0; i < count; i++)
            module.WriteByte(data[i]);
    } else {
        if (!module.Start(address, true))
            return module.Stop(), false;
        for (size_t i = 0; i < count; i++)
            data[i] = module.ReadByte();
    }
    module.Stop();
    return true;
}

} // namespace

u8 OzukFirmware::I2cCommand(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    u8 port_rc = 0;
    if (PortModuleCommand(desc, buffer, &port_rc))
        return port_rc;
    const u16 opcode = DescGet16(desc, 2);
    if (opcode == 0x06EE) {
        const u16 word = DescGet16(desc, 18);
        const u8 address = word & 0x7F;
        const u16 offset = DescGet16(desc, 20);
        if (offset > 255 || offset + buffer.size() > 256)
            return ozuk_rc::kInvalid;
        if ((word >> 11) & 3) {
            u8 page = desc[23];
            if (!Transfer(module, address, SfpModule::kPageSelect, &page, 1, true))
                return ozuk_rc::kNoEntry;
        }
        return Transfer(module, address, (u8)offset, buffer.data(), buffer.size(), word & 0x8000) ? ozuk_rc::kOk
                                                                                                  : ozuk_rc::kNoEntry;
    }
    u8 address = (u8)DescGet16(desc, 26);
    // The plug-in module's cage: a command that names no device reaches its
    // serial-ID page.
    if (DescGet16(desc, 20) == kPlugInCageHandle && address == 0)
        address = SfpModule::kIdAddress;
    const u8 offset = (u8)DescGet16(desc, 22);
    const u8 count = desc[24] & 0xF;
    if (opcode == 0x06E3) {
        if (count > 4)
            return ozuk_rc::kInvalid;
        return Transfer(module, address, offset, &desc[28], count, true) ? ozuk_rc::kOk : ozuk_rc::kNoEntry;
    }
    if (count > 16)
        return ozuk_rc::kInvalid;
    u8 data[16] = {};
    if (!Transfer(module, address, offset, data, count, false))
        return ozuk_rc::kNoEntry;
    for (u8 i = 0; i < count; i++)
        desc[16 + i] = data[i];
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
