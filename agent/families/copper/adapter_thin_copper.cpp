// The thin gigabit copper families: their register rows and the IEEE
// PHY-setting operations read and written from them.
#include "adapter_thin_copper.h"

#include "dorv_tests.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"

namespace {

// Serves IEEE PHY settings for several families with one set of methods, taking registers and bits
// from the constant row bound at construction. Getters read through ReadPhyField or ReadMacBit,
// which leave the outcome in lastStatus, then store the translated bit in a member for callers to
// pick up. An operation the row marks absent goes to CZKTAdapter's version. A setter given a value
// outside its range writes nothing and answers lastStatus, the outcome of an earlier access.
constexpr CopperPhyField kNone = {false, 0, 0, 0};
// Both states of a setting are non-zero, so a raw register bit has to be translated before it is
// stored.
constexpr u32 kForcedOn = 1, kReleased = 2, kCopperMdi = 3, kMdix = 1, kSmartOn = 2, kSmartOff = 1;

} // namespace

// Forced link is read on page 0 but set on page 193, so the two fields cannot be merged.
const CopperFamilyBits kHesrakBits = {
    "Adapter_Hesrak", {true, 0, 16, 10}, kNone, {true, 0, 17, 6}, false, kNone, {true, 193, 16, 0}, 0x40,
    false,            false,             false};
const CopperFamilyBits kStavenorBits = {
    "Adapter_Stavenor", {true, 0, 19, 0}, {true, 0, 22, 11}, {true, 0, 18, 9}, true, {true, 0, 31, 10},
    {true, 0, 19, 0},   0x1,              true,              true,             true};
// Smart speed can be read here but not set: the read field is present while smartSpeedSet is
// false.
const CopperFamilyBits kCalderwynBits = {
    "Adapter_Calderwyn", {true, 0, 16, 10}, {true, 0, 16, 11}, {true, 0, 17, 6}, true, {true, 5, 21, 0},
    {true, 0, 16, 0},    0x400,             false,             true,             false};

u32 Adapter_ThinCopper::ReadPhyField(const CopperPhyField &field, u32 width, u32 *bits)
{
    u16 value = 0;
    lastStatus = ReadPhy(field.page, field.reg, &value);
    // A failed read counts as all bits clear, so the caller still gets a defined field along with
    // the error status.
    if (lastStatus != 0)
        value = 0;
    *bits = (value >> field.lsb) & ((1u << width) - 1);
    return lastStatus;
}

u32 Adapter_ThinCopper::ReadMacBit(u32 reg, u32 bit, bool *flag)
{
    u32 value = 0;
    lastStatus = ReadMac(reg, &value);
    if (lastStatus != 0)
        value = 0;
    *flag = (value >> bit) & 1;
    return lastStatus;
}

u32 Adapter_ThinCopper::getForceLink()
{
    u32 bit = 0;
    const u32 status = ReadPhyField(bits_.forceLink, 1, &bit);
    ieeeSettings.ForceLink = bit ? kForcedOn : kReleased;
    return status;
}

u32 Adapter_ThinCopper::getSmartSpeed()
{
    if (!bits_.smartSpeed.used)
        return CZKTAdapter::getSmartSpeed();
    u32 bit = 0;
    const u32 status = ReadPhyField(bits_.smartSpeed, 1, &bit);
    ieeeSettings.SmartSpeed = bit ? kSmartOn : kSmartOff;
    return status;
}

u32 Adapter_ThinCopper::getMDI()
{
    u32 bit = 0;
    const u32 status = ReadPhyField(bits_.mdi, 1, &bit);
    // The bit's sense differs by family: a set bit gives 1 (MDIX) where mdiSetIsMdix is true, and
    // 3 for Hesrak, where it is false.
    ieeeSettings.MdiType = (bit != 0) == bits_.mdiSetIsMdix ? kMdix : kCopperMdi;
    return status;
}

u32 Adapter_ThinCopper::getPolarity()
{
    if (!bits_.polarity.used)
        return CZKTAdapter::getPolarity();
    u32 pairs = 0;
    const u32 status = ReadPhyField(bits_.polarity, 4, &pairs);
    // With the field at bit 10, a register value of 0x1400 gives 5, which marks pairs 0 and 2.
    for (int pair = 0; pair < 4; pair++)
        pairPolarity[pair] = (pairs >> pair) & 1;
    return status;
}

u32 Adapter_ThinCopper::getSPD()
{
    return bits_.macSettings ? ReadMacBit(kSpd, 0, &smartSpeedDownshift) : CZKTAdapter::getSPD();
}

u32 Adapter_ThinCopper::get10BaseTE()
{
    return bits_.macSettings ? ReadMacBit(kTenBaseTe, 1, &tenBaseTe) : CZKTAdapter::get10BaseTE();
}

u32 Adapter_ThinCopper::getEee()
{
    if (!bits_.macSettings)
        return CZKTAdapter::getEee();
    if (!DorvIsTestSupported(&adapterNode, kEeeTest))
        return ZEL_NOT_IMPLEMENTED;
    // EEE counts as on only if all three parameters have a non-zero low byte; word starts at 0, so
    // a query that leaves it unwritten counts as off.
    bool on = true;
    for (u32 parameter = 1; parameter <= 3; parameter++) {
        u32 word = 0;
        (void)ZelGetEeeParameter(Handle(), parameter, &word);
        on = on && (word & 0xFF) != 0;
    }
    eeeEnabled = on;
    return lastStatus;
}

i32 Adapter_ThinCopper::ThermalReading(u32 word)
{
    const u32 nine = word & 0x1FF;
    if (nine == 0x100)
        return 0;
    // For example 0x019 gives 25, and 0x1F6 gives 502 - 512 = -10.
    return (nine & 0x100) ? static_cast<i32>(nine) - 0x200 : static_cast<i32>(nine & 0xFF);
}

u32 Adapter_ThinCopper::getThermalData()
{
    if (!bits_.thermal)
        return CZKTAdapter::getThermalData();
    u32 word = 0;
    lastStatus = ReadMac(kThermal, &word);
    // Bit 31 marks the reading as valid; without it thermalData keeps its former value.
    if (!(word & 0x80000000u))
        return ZEL_NOT_IMPLEMENTED;
    thermalData = ThermalReading(word);
    return lastStatus;
}

u32 Adapter_ThinCopper::setForceLink(_IEEE_FORCE_LINK value)
{
    if (value != kForcedOn && value != kReleased)
        return lastStatus;
    // The mask alone selects the bit to write; the field's lsb is not used here.
    const CopperPhyField &field = bits_.forceLinkSet;
    return WritePhyBits(field.page, field.reg, bits_.forceLinkMask, value == kForcedOn);
}

u32 Adapter_ThinCopper::setSmartSpeed(_IEEE_SMART_SPEED value)
{
    if (!bits_.smartSpeedSet)
        return CZKTAdapter::setSmartSpeed(value);
    if (value != kSmartOn && value != kSmartOff)
        return lastStatus;
    // Bit 11, the one Stavenor's getter reads, is written before bit 10.
    WritePhyBits(0, 22, 0x800, value == kSmartOn);
    return WritePhyBits(0, 22, 0x400, value == kSmartOn);
}

// The MDI type is the PHY's own choice in every family: nothing is written.
u32 Adapter_ThinCopper::setMDI(_IEEE_MDI_TYPE)
{
    return lastStatus;
}

u32 Adapter_ThinCopper::setEee(u8 value)
{
    if (!bits_.macSettings)
        return CZKTAdapter::setEee(value);
    (void)ZelSetEeeSupport(Handle(), value);
    return lastStatus;
}

u32 Adapter_ThinCopper::set10BASETE(u8 value)
{
    if (!bits_.macSettings)
        return CZKTAdapter::set10BASETE(value);
    if (value > 1)
        return lastStatus;
    return WriteMacBits(kTenBaseTe, 0x2, value == 1);
}
