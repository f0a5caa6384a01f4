// The three thin gigabit copper families' adapter classes: Adapter_Hesrak,
// Adapter_Stavenor and Adapter_Calderwyn. Each is a CZKTAdapter that answers
// the IEEE PHY-setting queries and settings (force link, MDI, smart speed,
// pair polarity, SPD, EEE, 10BASE-Te, thermal reading) from its family's
// PHY and MAC registers, as one row of data per family (CopperFamilyBits);
// an operation a family lacks keeps the common adapter's 0xC86A0003. No
// family can change its MDI type: that setting answers the last status.
#ifndef AGENT_FAMILIES_ADAPTER_THIN_COPPER_H
#define AGENT_FAMILIES_ADAPTER_THIN_COPPER_H

#include <string>

#include "zkt_adapter.h"

// One PHY register field: page, register, lowest bit; absent when !used.
struct CopperPhyField {
    bool used;
    u32 page, reg, lsb;
};

struct CopperFamilyBits {
    const char *className;
    CopperPhyField forceLink;   // bit set: forced on
    CopperPhyField smartSpeed;  // bit set: on
    CopperPhyField mdi;
    bool mdiSetIsMdix;          // the MDI bit's meaning when set
    CopperPhyField polarity;    // four bits, pair A lowest
    CopperPhyField forceLinkSet;
    u16 forceLinkMask;
    bool smartSpeedSet;         // page 0 register 22, bits 11 then 10
    bool macSettings;           // SPD (0xE14), 10BASE-Te (0xE38) and EEE
    bool thermal;               // 0x8100
};

class Adapter_ThinCopper : public CZKTAdapter {
public:
    static constexpr u32 kSpd = 0xE14, kTenBaseTe = 0xE38, kThermal = 0x8100;
    static constexpr u32 kEeeTest = 48;

    Adapter_ThinCopper(const CopperFamilyBits &bits) : bits_(bits) {}
    Adapter_ThinCopper(const CopperFamilyBits &bits, u32 slot, ZEL_DEVICE *record, u32 flags)
        : CZKTAdapter(slot, record, flags), bits_(bits)
    {
    }

    std::string GetClassName() override { return bits_.className; }
    u32 getForceLink() override;
    u32 getSmartSpeed() override;
    u32 getMDI() override;
    u32 getEee() override;
    u32 getThermalData() override;
    u32 getPolarity() override;
    u32 getSPD() override;
    u32 setForceLink(_IEEE_FORCE_LINK value) override;
    u32 setSmartSpeed(_IEEE_SMART_SPEED value) override;
    u32 setMDI(_IEEE_MDI_TYPE value) override;
    u32 setEee(u8 value) override;
    u32 set10BASETE(u8 value) override;
    u32 get10BaseTE() override;

    // The thermal reading of a valid 0x8100 word: bits 7..0, or bits 8..0 as
    // a 9-bit two's-complement number when bit 8 is set (0x100 gives 0).
    static i32 ThermalReading(u32 word);

private:
    // The field's bits (width bits from its lowest), the read's status kept.
    u32 ReadPhyField(const CopperPhyField &field, u32 width, u32 *bits);
    u32 ReadMacBit(u32 reg, u32 bit, bool *flag);

    const CopperFamilyBits &bits_;
};

extern const CopperFamilyBits kHesrakBits, kStavenorBits, kCalderwynBits;

#define ZKT_THIN_COPPER_CLASS(Name, bits)                                                                              \
    class Name : public Adapter_ThinCopper {                                                                           \
    public:                                                                                                            \
        Name() : Adapter_ThinCopper(bits) {}                                                                           \
        Name(u32 slot, ZEL_DEVICE *record, u32 flags) : Adapter_ThinCopper(bits, slot, record, flags) {}               \
    };
ZKT_THIN_COPPER_CLASS(Adapter_Hesrak, kHesrakBits)
ZKT_THIN_COPPER_CLASS(Adapter_Stavenor, kStavenorBits)
ZKT_THIN_COPPER_CLASS(Adapter_Calderwyn, kCalderwynBits)
#undef ZKT_THIN_COPPER_CLASS

#endif
