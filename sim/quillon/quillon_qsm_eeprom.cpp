// The QSM PHY's EEPROM behind its I2C registers: a write of the command
// register runs one byte read or write at the byte address, the status
// register shows busy for the chosen reads, then the done code with the byte.
#include "sim/quillon/quillon_phy_model.h"

namespace zkt::sim {

namespace {

constexpr unsigned kQsmGlobal = 31;
constexpr unsigned kEepromStatus = 0xF428, kI2cCommand = 0xF848, kI2cAddress = 0xF849, kI2cStatus = 0xF84A,
                   kI2cData = 0xF84B;

} // namespace

void QuillonPhyModel::QsmEepromWrite(unsigned reg, std::uint16_t value)
{
    if (reg != kI2cCommand)
        return;
    qsm_eeprom_operations_++;
    const unsigned address = Load(kQsmGlobal, kI2cAddress);
    std::uint8_t byte = 0;
    if (value & 0x100) {
        byte = qsm_eeprom_[address];
    } else {
        byte = (std::uint8_t)Load(kQsmGlobal, kI2cData);
        qsm_eeprom_[address] = byte;
    }
    regs_[Key(kQsmGlobal, kI2cStatus)] = (std::uint16_t)((qsm_eeprom_done_code & 7) << 8 | byte);
    qsm_eeprom_busy_left_ = qsm_eeprom_busy_reads;
}

void QuillonPhyModel::QsmEepromRead(unsigned reg, std::uint16_t *word)
{
    if (reg == kEepromStatus) {
        *word = (std::uint16_t)((*word & ~2u) | (qsm_eeprom_fitted ? 2u : 0u));
    } else if (reg == kI2cStatus && qsm_eeprom_busy_left_ > 0) {
        qsm_eeprom_busy_left_--;
        *word = (std::uint16_t)((*word & 0xF8FF) | 2u << 8);
    }
}

} // namespace zkt::sim
