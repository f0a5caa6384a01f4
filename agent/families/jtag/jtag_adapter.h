// The adapters of boards on USB-JTAG cables: JTAGAdapter (a CAdapter with the
// board's cable record, its chain position as port index, and three pin and
// EEPROM operations of its own) and one class per board family, mapping the
// adapter operations onto the JTAG routines.
#ifndef AGENT_FAMILIES_JTAG_JTAG_ADAPTER_H
#define AGENT_FAMILIES_JTAG_JTAG_ADAPTER_H

#include "adapter.h"
#include "jtag_cables.h"

class JTAGAdapter : public CAdapter {
public:
    // After every CAdapter operation; "not implemented" here.
    virtual u32 ReadSDP(u32 *first, u32 *pins);
    virtual u32 WriteSDP(u32 high, u32 low);
    virtual u32 ReadEEPROMWord(u32 offset, u32 *word);

    JTAG_CABLE *cable = nullptr;  // not owned
    u32 portIndex = 0;

protected:
    explicit JTAGAdapter(JTAG_CABLE *record);
    // The chain position as port index and function number.
    void AtChainPosition(u32 position);
    // The board's SerDes as the internal one (kept by the adapter), behind
    // the port of the chain position.
    void WithSerdes(u32 position, HSS_Base *internal);
};

// A board whose pins and EEPROM are reached through its own MAC registers
// (the pin register 0x20 and the EEPROM read register 0x10014).
class JTAGRegisterAdapter : public JTAGAdapter {
public:
    u32 ReadSDP(u32 *first, u32 *pins) override;
    u32 WriteSDP(u32 high, u32 low) override;
    u32 ReadEEPROMWord(u32 offset, u32 *word) override;

protected:
    using JTAGAdapter::JTAGAdapter;
};

class JTAGAdapter_Brenmoor : public JTAGRegisterAdapter {
public:
    JTAGAdapter_Brenmoor(JTAG_CABLE *cable, u32 slot, u32 position);
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
    u32 ReadTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value) override;
    u32 ReadPCIe(u32 offset, u32 *value) override;
    u32 WritePCIe(u32 offset, u32 value) override;
    u32 ReadAnalogPCIe(u32 offset, u32 *value) override;
    u32 WriteAnalogPCIe(u32 offset, u32 value) override;
    u32 ReadI2C(u8 reg, u8 deviceAddress, u8 *value) override;
    u32 WriteI2C(u8 reg, u8 deviceAddress, u8 value) override;

private:
    void Select(u32 tap);
    void WindowWrite(u32 address, u32 value);
    u32 WindowRead(u32 address);
    // The I2C interface serving this port: 0 and the interface, or the failure.
    u32 I2cInterface(bool read, u32 *interface);
};

class JTAGAdapter_Wendrak : public JTAGRegisterAdapter {
public:
    JTAGAdapter_Wendrak(JTAG_CABLE *cable, u32 slot, u32 position);
    u32 ReadEEPROM(u32 offset, u16 *value) override;
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
    u32 ReadPhy(u32 device, u32 reg, u16 *value) override;
    u32 WritePhy(u32 device, u32 reg, u16 value) override;
    u32 ReadTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value) override;
    u32 ReadPCIe(u32 offset, u32 *value) override;
    u32 WritePCIe(u32 offset, u32 value) override;

private:
    u32 PcieResult();
};

class JTAGAdapter_Calderwyn : public JTAGAdapter {
public:
    JTAGAdapter_Calderwyn(JTAG_CABLE *cable, u32 slot, u32 position);
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
};

class JTAGAdapter_Ondel : public JTAGRegisterAdapter {
public:
    JTAGAdapter_Ondel(JTAG_CABLE *cable, u32 slot, u32 position);
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
    u32 ReadTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value) override;
    u32 ReadPCIe(u32 offset, u32 *value) override;
    u32 WritePCIe(u32 offset, u32 value) override;

private:
    void Select(u32 flag);
    u32 ReadSpace(u32 path, u32 space, u32 offset, u32 msb, u32 lsb, u32 *value);
    u32 WriteSpace(u32 path, u32 space, u32 offset, u32 msb, u32 lsb, u32 value);
};

// The family class of a cable record's family code (null for another code).
JTAGAdapter *CreateJTAGAdapter(JTAG_CABLE *cable, u32 slot, u32 position);

#endif
