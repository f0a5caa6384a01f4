// The loopback plug's speeds and the refused loopback modes.
#include "sim/brenmoor/brenmoor_loopback_plug.h"

#include <sstream>

#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Turns the two settings' comma lists into bit sets and answers the port's loopback questions from
// them. Configure picks the name table by key and hands the list to ParseNames; a list that fails
// there leaves the stored set as it was. RefusesCommand maps a firmware command value onto the
// same refused set that register and PHY loopbacks are checked against, so one setting covers both
// routes.
struct Name {
    const char *text;
    u32 bits;
};
constexpr Name kSpeedNames[] = {{"100m", 0x02}, {"1g", 0x04}, {"10g", 0x08}, {"40g", 0x10},
                                {"20g", 0x20},  {"25g", 0x40}, {"all", 0x7E}};
constexpr Name kModeNames[] = {{"mac", BrenmoorLoopbackPlug::kMac},
                               {"phy", BrenmoorLoopbackPlug::kPhy},
                               {"external", BrenmoorLoopbackPlug::kExternal},
                               {"switch", BrenmoorLoopbackPlug::kSwitch},
                               {"pcs", BrenmoorLoopbackPlug::kPcs},
                               {"none", 0}};

// The bits of a comma list of names; false for a name not in the table.
template <size_t N> bool ParseNames(const std::string &value, const Name (&names)[N], u32 *bits)
{
    // An empty value yields no item at all, so `any` stays false and the list is refused; a
    // doubled comma yields an empty item that matches no name. "1g,10g" gives 0x04 | 0x08 = 0x0C.
    std::stringstream list(value);
    std::string item;
    u32 result = 0;
    bool any = false;
    while (std::getline(list, item, ',')) {
        bool known = false;
        for (const Name &name : names) {
            if (item == name.text) {
                result |= name.bits;
                known = true;
            }
        }
        if (!known)
            return false;
        any = true;
    }
    *bits = result;
    return any;
}

} // namespace

bool BrenmoorLoopbackPlug::Configure(const std::string &key, const std::string &value, std::string *error,
                                     bool *handled)
{
    *handled = key == kSettings[0] || key == kSettings[1];
    // A foreign key also returns false, so the caller has to look at `handled` before taking the
    // result for a refusal.
    if (!*handled)
        return false;
    u32 bits = 0;
    if (key == kSettings[0]) {
        if (!ParseNames(value, kSpeedNames, &bits))
            return RefuseSetting(error, "loopback-plug-speeds is a comma list of 100m, 1g, 10g, 20g, 25g, 40g or all");
        speeds_ = (u8)bits;
        return true;
    }
    if (!ParseNames(value, kModeNames, &bits))
        return RefuseSetting(error, "refuse-loopback is a comma list of mac, phy, external, switch, pcs or none");
    refused_ = bits;
    return true;
}

bool BrenmoorLoopbackPlug::RefusesCommand(u8 value) const
{
    switch (value) {
    case 1:
        return Refused(kMac);
    case 5:
        // One command value stands for both modes, so refusing either of them refuses it.
        return Refused(kPhy | kPcs);
    case 6:
    case 8:
        return Refused(kExternal);
    default:
        return false;
    }
}

} // namespace zkt::sim
