// What an adapter offers the WCEEP command: programming the retimer's
// EEPROM from a script of register writes. Families with a retimer on a
// software-driven I2C bus implement it; the command answers "not
// implemented" for the others.
#ifndef AGENT_ADAPTER_RETIMER_EEPROM_H
#define AGENT_ADAPTER_RETIMER_EEPROM_H

#include <string>

#include "zel_types.h"

class RetimerEepromWriter {
public:
    virtual ~RetimerEepromWriter() = default;
    // Applies the "write <register> <value>" lines of the script to the
    // retimer at the device address; 0 or a status.
    virtual u32 WriteOrrimoEEPROM(u32 device, const std::string &source) = 0;
};

#endif
