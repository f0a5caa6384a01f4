// The copper PHY's scripted connection-state walk.
#include "sim/ldrv/ldrv_connection_sequencer.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Turns a comma-separated script into timed steps and answers which state is showing at a given
// time. Nothing ticks: a restart only records its time, and each query adds up step durations from
// there. A script must hold at least one step, so parsing fails on an empty list.
bool ParseScript(const std::string &text, std::vector<LdrvConnectionSequencer::Step> *steps)
{
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const size_t colon = item.find(':');
        char *end = nullptr;
        const std::string state = item.substr(0, colon);
        const unsigned long number = std::strtoul(state.c_str(), &end, 10);
        if (state.empty() || *end != '\0' || number > 31)
            return false;
        u64 ns = LdrvConnectionSequencer::kForever;
        if (colon != std::string::npos) {
            const std::string time = item.substr(colon + 1);
            const double ms = std::strtod(time.c_str(), &end);
            // The negated comparison also refuses NaN, which a plain ms < 0 would let through; the
            // upper limit is one hour.
            if (time.empty() || *end != '\0' || !(ms >= 0) || ms > 3600000)
                return false;
            ns = (u64)std::llround(ms * 1e6);
        }
        steps->push_back({(u32)number, ns});
    }
    return !steps->empty();
}

} // namespace

bool LdrvConnectionSequencer::Configure(const std::string &key, const std::string &value, std::string *error,
                                        bool *handled)
{
    *handled = true;
    if (key == "connection-script") {
        // Parsing into a local list keeps the previous script when the new one is refused.
        std::vector<Step> steps;
        if (!ParseScript(value, &steps))
            return RefuseSetting(error, "connection-script is state[:ms],... with states 0 to 31");
        script_ = steps;
        return true;
    }
    if (key == "connection-initial") {
        unsigned long number = 0;
        if (!ParseSettingNumber(value, 31, &number))
            return RefuseSetting(error, "connection-initial is 0 to 31");
        initial_ = (u32)number;
        return true;
    }
    *handled = false;
    return false;
}

void LdrvConnectionSequencer::Restart(u64 now_ns)
{
    restarted_ = true;
    start_ns_ = now_ns;
    restarts_++;
}

u32 LdrvConnectionSequencer::State(u64 now_ns) const
{
    if (!restarted_)
        return initial_;
    u64 at = start_ns_;
    for (const Step &step : script_) {
        // kForever is tested first because adding it to at would wrap. With "2:5,3:10.5,4"
        // restarted at 0, state 2 shows below 5000000 ns, 3 below 15500000 ns, then 4.
        if (step.ns == kForever || now_ns < at + step.ns)
            return step.state;
        at += step.ns;
    }
    // Reached once a last step with a time has run out; its state stays.
    return script_.back().state;
}

} // namespace zkt::sim
