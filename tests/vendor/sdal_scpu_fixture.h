// A SerDes access library handle after discovery of the simulated chip on
// the agent's road, with views of the chip's processors and of the SBus
// commands an operation sent.
#ifndef ZKT_TESTS_VENDOR_SDAL_SCPU_FIXTURE_H
#define ZKT_TESTS_VENDOR_SDAL_SCPU_FIXTURE_H

#include <set>
#include <utility>

#include "sdal_fixture.h"

namespace zkt::test {

class SdalScpuTest : public SdalTest {
protected:
    // A fresh handle (discovery keeps what it knew) on the agent's road.
    void Discover()
    {
        sdal_destruct(sdal_);
        sdal_ = sdal_construct();
        UseAgentRoad();
        sdal_->return_code = 0;
        sdal_get_ip_info(sdal_, 0);
        ASSERT_EQ(sdal_->return_code, 0) << Log();
        chip_.ClearAccesses();
    }
    zkt::sim::ScpuModel &Scpu() { return chip_.Scpu(); }
    // Debug messages up to this level go to the handle's log too.
    void Verbose(uint level)
    {
        sdal_->debug = level;
        sdal_->debug_to_log_fn = 1;
    }
    // (command, register) pairs sent to one 16-bit address since the last clear.
    std::set<std::pair<int, int>> Touched(std::uint32_t address) const
    {
        std::set<std::pair<int, int>> seen;
        for (std::uint32_t access : chip_.Accesses()) {
            if ((access >> 8 & 0xFFFF) == address)
                seen.insert({(int)(access >> 24), (int)(access & 0xFF)});
        }
        return seen;
    }
    bool Logged(const std::string &text) const { return Log().find(text) != std::string::npos; }
    // The codes of the interrupt requests written to register 3 of an address.
    std::vector<std::uint32_t> RequestCodes(std::uint32_t address) const
    {
        std::vector<std::uint32_t> codes;
        for (std::uint32_t value : chip_.WritesTo(address, 3))
            codes.push_back(value >> 16);
        return codes;
    }
};

} // namespace zkt::test

#endif
