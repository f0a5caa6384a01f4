// One port of a Ravesk SerDes as the MAC's side band reaches it: the TESK
// register space of the port (the side-band target is the space's device
// number, the offset its register) with the link state machine watching it.
#ifndef ZKT_SIM_RAVESK_PORT_H
#define ZKT_SIM_RAVESK_PORT_H

#include <utility>

#include "sim/ravesk/ravesk_an_restart.h"
#include "sim/ravesk/ravesk_tesk.h"

namespace zkt::sim {

class RaveskPort {
public:
    RaveskPort() = default;
    RaveskPort(const RaveskPort &) = delete;
    RaveskPort &operator=(const RaveskPort &) = delete;

    // `port` 0 or 1: which LAN port's blocks the link state machine watches.
    void Attach(u32 port, RaveskAnRestart::Settle settle) { link_.Attach(&space_, port, std::move(settle)); }

    RaveskTeskModel &space() { return space_; }
    const RaveskTeskModel &space() const { return space_; }
    RaveskAnRestart &link() { return link_; }

private:
    RaveskTeskModel space_;
    RaveskAnRestart link_;
};

} // namespace zkt::sim

#endif
