// A SerDes access library handle on the agent's road: an SBus routine that
// reaches the simulated chip through the handle's client_data the way the
// agent's PHY object does (0 without an adapter, 1 for the resets), the
// library's clock hook on the virtual clock, and helpers to read the log.
#ifndef ZKT_TESTS_VENDOR_SDAL_FIXTURE_H
#define ZKT_TESTS_VENDOR_SDAL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sdal.h"
#include "sim/core/virtual_clock.h"
#include "sim/serdes/sbus_chip_model.h"

namespace zkt::test {

// The agent's routine: the chip model stands where the adapter's SBus
// read and write operations are.
inline uint AgentSbusRoutine(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data)
{
    auto *chip = static_cast<zkt::sim::SbusChipModel *>(sdal->client_data);
    if (!chip)
        return 0;
    if (command != 1 && command != 2)
        return 1;
    std::uint32_t word = *data;
    const bool ok = chip->Command(addr, reg, command, &word);
    if (command == 2)
        *data = word;
    return ok ? 1 : 0;
}

inline int AgentOpenClose(Sdal_t *) { return 0; }

class SdalTest : public testing::Test {
protected:
    SdalTest()
    {
        sdal_set_sleep_hook(
            [](void *context, uint ms) {
                auto *clock = static_cast<zkt::sim::VirtualClock *>(context);
                clock->Advance(static_cast<u64>(ms) * 1000000ull);
            },
            &clock_);
        sdal_ = sdal_construct();
    }
    ~SdalTest() override
    {
        sdal_destruct(sdal_);
        sdal_set_sleep_hook(nullptr, nullptr);
    }

    // The agent's set-up: quiet logging, method 0, the chip as client data
    // and its routine registered.
    void UseAgentRoad()
    {
        sdal_->stream_err_logging = 0;
        sdal_->debug = 0;
        sdal_->communication_method = 0;
        sdal_->client_data = &chip_;
        sdal_register_sbus_fn(sdal_, AgentSbusRoutine, AgentOpenClose, AgentOpenClose);
        sdal_register_logging_fn(sdal_, sdal_built_in_logging_fn, nullptr, nullptr);
        UseDebugLevelFromEnvironment();
    }
    // ZKT_SDAL_DEBUG="<level>" re-runs a test with the library's debug lines
    // on up to that level, streamed to the null device: every line's
    // formatting and the stream road run under the sanitizers while the
    // log the test reads keeps only what it expects.
    void UseDebugLevelFromEnvironment()
    {
        const char *level = std::getenv("ZKT_SDAL_DEBUG");
        if (!level || !*level)
            return;
        sdal_->debug = (uint)std::strtoul(level, nullptr, 0) & 0xF;
        if (std::getenv("ZKT_SDAL_STREAM")) {
            sdal_->stream_logging = 1;
            sdal_start_file_logging(sdal_, "/dev/null");
        }
    }
    void Set(const std::string &key, const std::string &value)
    {
        std::string error;
        ASSERT_TRUE(chip_.Configure(key, value, &error)) << error;
    }
    std::string Log() const { return sdal_->log ? sdal_->log : ""; }

    zkt::sim::VirtualClock clock_;
    zkt::sim::SbusChipModel chip_;
    Sdal_t *sdal_ = nullptr;
};

} // namespace zkt::test

#endif
