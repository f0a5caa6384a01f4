// The copper PHY's connection-state sequencer (7.0xC810 bits 13:9): after a
// restart it walks a scripted list of states, each for its time, and holds
// the last one; before any restart it shows the initial state. States the
// agent tells apart: 2 autonegotiation, 3 training, 4 link up.
//
// Settings:
//   connection-script  state[:ms],... (e.g. "2:5,3:10.5,4"): the walk after a
//                      restart; a state without a time is held for good
//   connection-initial 0-31 (default 4): the state before the first restart
#ifndef ZKT_SIM_LDRV_LDRV_CONNECTION_SEQUENCER_H
#define ZKT_SIM_LDRV_LDRV_CONNECTION_SEQUENCER_H

#include <string>
#include <vector>

#include "sim/core/device_model.h"

namespace zkt::sim {

class LdrvConnectionSequencer {
public:
    static constexpr const char *kSettings[] = {"connection-script", "connection-initial"};
    static constexpr u64 kForever = ~0ull;

    struct Step {
        u32 state;
        u64 ns; // kForever: held
    };

    // False when the key is not the sequencer's; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Whether a script was set (otherwise the register is plain storage).
    bool Active() const { return !script_.empty(); }
    void Restart(u64 now_ns);
    u32 State(u64 now_ns) const;
    u32 Restarts() const { return restarts_; }

private:
    std::vector<Step> script_;
    u32 initial_ = 4;
    bool restarted_ = false;
    u64 start_ns_ = 0;
    u32 restarts_ = 0;
};

} // namespace zkt::sim

#endif
