// The firmware peer's whole reset for tests of replay: the switch state,
// the scheduler beyond its default topology with the rate-limit profiles,
// the classification tables updates changed and the resource IDs handed
// out are forgotten.
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

void OzukFirmware::ForgetAfterReset()
{
    ForgetSwitch();
    // The next default-topology query seeds the elements afresh, so TEIDs
    // handed out restart too.
    sched.clear();
    next_teid_ = kFirstAddedTeid;
    rl_profiles.clear();
    next_profile_.clear();
    pkg_store().ForgetUpdates();
    // Every resource ID handed out (profile TCAM entries, profiles, lists,
    // recipes) is free again and handed out from the start.
    allocated_ids.clear();
    next_ids_.clear();
}

} // namespace zkt::sim
