// The 40-gigabit HSS tests' adapter: its SerDes and MAC registers are the
// simulated shared SerDes block's, its admin-queue link status, link
// management and autonegotiation restart go to the same model, and it
// reports a scripted link mode per lane. The virtual clock drives the
// autonegotiation sequencer and the waits; vexasend goes to a capture.
#ifndef ZKT_TESTS_AGENT_PHY_HSS_BRENMOOR_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_PHY_HSS_BRENMOOR_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "adapter.h"
#include "function_info.h"
#include "hss_brenmoor.h"
#include "os_platform.h"
#include "os_process.h"
#include "sim/brenmoor/brenmoor_hss_model.h"
#include "sim/core/virtual_clock.h"
#include "zel_status.h"
#include "tests/support/test_paths.h"

namespace zkt::test {

class BrenmoorTestAdapter : public CAdapter, public BrenmoorFamilyAccess {
public:
    BrenmoorTestAdapter(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u8 activePorts, u32 port)
        : model(mux0, mux1, reg2, reg3, activePorts)
    {
        phyPort = port;
    }
    u32 ReadTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 *value) override
    {
        if (failingReads.count({device, offset}))
            return ZEL_HARDWARE_FAILURE;
        return model.Read(device, offset, msb, lsb, *value);
    }
    // The (device, offset) pairs whose reads fail, the MAC's as model.kMac.
    std::set<std::pair<u32, u32>> failingReads;
    u32 WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value) override
    {
        return model.Write(device, offset, msb, lsb, value);
    }
    // PCIe analog registers: the model's analog device.
    u32 ReadAnalogPCIe(u32 address, u32 *value) override
    {
        return model.Read(model.kAnalog, address, 31, 0, *value);
    }
    u32 WriteAnalogPCIe(u32 address, u32 value) override { return model.WriteAnalog(address, value); }
    u32 ReadMac(u32 reg, u32 *value) override
    {
        if (failingReads.count({model.kMac, reg}))
            return ZEL_HARDWARE_FAILURE;
        return model.Read(model.kMac, reg, 31, 0, *value);
    }
    u32 WriteMac(u32 reg, u32 value) override { return model.WriteField(model.kMac, reg, 31, 0, value); }
    u32 GetCurrentLinkMode(std::string lane, std::string &speed, std::string &mode) override
    {
        auto found = laneModes.find(lane);
        if (found == laneModes.end())
            return 1;
        speed = "10G";
        mode = found->second;
        return 0;
    }
    // The numeric form: the mode of a physical lane, as scripted.
    u32 GetCurrentLinkMode(u16 lane, std::string &speed, std::string &mode) override
    {
        auto found = physicalModes.find(lane);
        if (found == physicalModes.end())
            return ZEL_NOT_IMPLEMENTED;
        speed = "10G";
        mode = found->second;
        return 0;
    }
    std::map<u16, std::string> physicalModes;
    // The admin queue's link status, link management and restart.
    u32 GetLinkStatus(BrenmoorLinkStatus &reply) override
    {
        reply.phyType = model.linkStatus.phyType;
        reply.speed = model.linkStatus.speed;
        reply.linkInfo = model.linkStatus.linkInfo;
        reply.anInfo = model.linkStatus.anInfo;
        return 0;
    }
    u32 AQPhyLinkManage(bool on) override
    {
        linkManage.push_back(on);
        return 0;
    }
    u32 AQRestartAN(u8) override
    {
        model.RestartAutoNegotiation(phyPort);
        return 0;
    }

    zkt::sim::BrenmoorHssModel model;
    std::map<std::string, std::string> laneModes;
    std::vector<bool> linkManage;
};

// A block with a configuration, the clock and the capture, and the HSS
// object built on it (after the test set the block up).
struct BrenmoorHssFixture {
    BrenmoorHssFixture(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u8 activePorts, u32 port)
        : adapter(mux0, mux1, reg2, reg3, activePorts, port)
    {
        zel::os::SetClock(&clock);
        adapter.model.SetClock(&clock);
    }
    ~BrenmoorHssFixture() { zel::os::SetClock(nullptr); }
    HSS_Brenmoor &Build()
    {
        hss = std::make_unique<HSS_Brenmoor>(&adapter);
        adapter.model.ClearLog();
        return *hss;
    }
    // The writes to the SerDes registers since the last call, as (offset, msb, lsb, value).
    std::vector<std::tuple<u32, u32, u32, u32>> Writes()
    {
        std::vector<std::tuple<u32, u32, u32, u32>> writes;
        for (const auto &w : adapter.model.writes())
            writes.emplace_back(w.offset, w.msb, w.lsb, w.value);
        adapter.model.ClearLog();
        return writes;
    }

    zkt::sim::VirtualClock clock;
    OutputCapture output;
    BrenmoorTestAdapter adapter;
    std::unique_ptr<HSS_Brenmoor> hss;
};

// The record's results as printed in decimal, one "key:value" each.
inline std::vector<std::string> ResultLines(CFunctionInfo &record)
{
    OutputCapture capture;
    record.PrintResults(10);
    std::vector<std::string> lines;
    for (std::string text : capture.channel->sends) {
        while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        lines.push_back(text);
    }
    return lines;
}

// The answers of a Python script of this folder to request lines, one line
// each (the script takes an input and an output file).
inline std::vector<std::string> PythonLines(const std::string &script, const std::vector<std::string> &requests)
{
    const std::string stem = ::testing::TempDir() + script + "_" + std::to_string(::getpid());
    const std::string in = stem + ".in", out = stem + ".out";
    {
        std::ofstream file(in);
        for (const std::string &line : requests)
            file << line << "\n";
    }
    const std::string path = std::string(ZKT_SOURCE_DIR) + "/tests/agent/phy/" + script;
    EXPECT_EQ(zel::os::RunProgram("/usr/bin/python3", {path, in, out}), 0);
    std::vector<std::string> answers;
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);)
        answers.push_back(line);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return answers;
}

} // namespace zkt::test

#endif
