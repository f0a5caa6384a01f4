// Pieces the SerDes-register families' lane operations share: the lane
// text's check against the adapter's lane count, the current PHY's
// component of one kind, the read-out of a tagged result object and the
// first failure among the components that fill it.
#ifndef AGENT_FAMILIES_FAMILY_LANES_H
#define AGENT_FAMILIES_FAMILY_LANES_H

#include <cstdlib>
#include <string>

#include "adapter.h"
#include "command_checks.h"
#include "json_writer.h"
#include "number_word.h"
#include "phy.h"

// The low 8 bits of a lane text of decimal digits, however long (a value
// past 32 or 64 bits keeps its own low bits rather than being refused or
// saturated); false for any other text.
inline bool LaneLowByte(const std::string &lane, u32 *low)
{
    if (!IsNumber(lane))
        return false;
    u32 value = 0;
    for (const char digit : lane)
        value = (value * 10 + static_cast<u32>(digit - '0')) & 0xFF;
    *low = value;
    return true;
}

// A decimal lane text whose value is below the lane count, by its low 8 bits
// (so "256" is lane 0) or, with `whole`, by its whole value: no lane past
// the count passes by its low bits or as a negative number.
inline bool FamilyLaneOk(CAdapter &adapter, const std::string &lane, bool whole = false)
{
    const u32 count = adapter.GetPhyLaneCount();
    if (whole)
        return count > 0 && ReadDecimal(lane, count - 1);
    u32 low = 0;
    return LaneLowByte(lane, &low) && low < count;
}

// The component of the current PHY, null without one.
template <typename Component> Component *CurrentComponent(CAdapter &adapter, Component *(Phy::*get)() const)
{
    Phy *phy = adapter.getCurrentPhy();
    return phy ? (phy->*get)() : nullptr;
}

// The text of the tagged result object, emptied; 0xC86A0003 without it.
inline u32 TakeFamilyResults(CAdapter &adapter, const char *tag, std::string &json)
{
    JSONWriter *writer = adapter.selectJsonObj(tag);
    if (!writer)
        return ZEL_NOT_IMPLEMENTED;
    json = writer->GetJsonString();
    writer->clear();
    return 0;
}

// Gathers the answers of the components that fill one report, each run
// whatever the others answered: the first failure, a component without the
// report (0xC86A0003) not counting, so that an unreadable register fails
// the report instead of leaving its key out of a success.
class FirstFailure {
public:
    void operator()(u32 answer)
    {
        if (status_ == ZEL_SUCCESS && answer != ZEL_SUCCESS && answer != ZEL_NOT_IMPLEMENTED)
            status_ = answer;
    }
    // The failure, else `otherwise`.
    u32 Or(u32 otherwise) const { return status_ != ZEL_SUCCESS ? status_ : otherwise; }

private:
    u32 status_ = ZEL_SUCCESS;
};

#endif
