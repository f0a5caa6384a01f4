// Helpers of the Quillon and OKL PHY tests: an adapter whose clause-45
// access is a simulated Quillon PHY and whose two SBus paths are one SBus
// chip model, with MAC registers, a trace of MDIO and MAC writes, recording SBus operations and admin-queue autonegotiation
// restarts; a fixture with the virtual clock for the driver's waits.
#ifndef ZKT_TESTS_AGENT_PHY_QUILLON_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_PHY_QUILLON_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "adapter.h"
#include "json_writer.h"
#include "phy_quillon.h"
#include "sdal.h"
#include "sim/quillon/quillon_phy_model.h"
#include "sim/serdes/sbus_chip_model.h"
#include "tests/zel/zel_test_support.h"

namespace zkt::test {

inline constexpr u32 kFailStatus = 0xC86A0005;

// MDIO writes as the simulated PHY logs them: (mmd << 16 | register, value).
using MdioWrites = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
inline std::pair<std::uint32_t, std::uint16_t> W(unsigned mmd, unsigned reg, std::uint16_t value)
{
    return {(std::uint32_t)mmd << 16 | reg, value};
}

// An adapter whose clause-45 access is a simulated Quillon PHY and whose two
// SBus paths are one SBus chip model; it records every SBus operation and can
// be told to fail them.
class BindingAdapter : public CAdapter {
public:
    u32 ReadPhy(u32 mmd, u32 reg, u16 *value) override { return quillon.Read(0, mmd, reg, value) ? kFailStatus : 0; }
    u32 WritePhy(u32 mmd, u32 reg, u16 value) override
    {
        trace.push_back(std::to_string(mmd) + "." + Hex(reg) + "=" + Hex(value));
        return quillon.Write(0, mmd, reg, value) ? kFailStatus : 0;
    }
    u32 ReadMac(u32 reg, u32 *value) override
    {
        *value = mac[reg];
        return macReadFailures.count(reg) ? kFailStatus : 0;
    }
    u32 WriteMac(u32 reg, u32 value) override
    {
        trace.push_back("MAC " + Hex(reg) + "=" + Hex(value));
        mac[reg] = value;
        return macFailures.count(reg) ? kFailStatus : 0;
    }
    static std::string Hex(u32 value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%X", value);
        return text;
    }
    u32 WritePCIeSBus(u32 address, u32 reg, u32 value) override { return Sbus("pcie-w", address, reg, 1, &value); }
    u32 ReadPCIeSBus(u32 address, u32 reg, u32 *value) override { return Sbus("pcie-r", address, reg, 2, value); }
    u32 WriteEthW32(u32 address, u32 reg, u32 value) override { return Sbus("eth-w", address, reg, 1, &value); }
    u32 ReadEthW32(u32 address, u32 reg, u32 *value) override { return Sbus("eth-r", address, reg, 2, value); }
    u32 AQRestartAN(u8 enable) override
    {
        aqRestarts.push_back(enable);
        return aqStatus;
    }

    u32 Sbus(const char *what, u32 address, u32 reg, u8 command, u32 *value)
    {
        ops.emplace_back(what, address, reg, command == 1 ? *value : 0);
        if (sbusStatus)
            return sbusStatus;
        return chip.Command(address, (u8)reg, command, value) ? 0 : kFailStatus;
    }

    zkt::sim::QuillonPhyModel quillon;
    zkt::sim::SbusChipModel chip;
    std::vector<std::tuple<std::string, u32, u32, u32>> ops;
    u32 sbusStatus = 0;
    std::vector<u8> aqRestarts;
    // MDIO writes as "mmd.REG=VALUE" and MAC writes as "MAC REG=VALUE", in hex.
    std::vector<std::string> trace;
    std::map<u32, u32> mac;
    std::set<u32> macFailures;
    std::set<u32> macReadFailures;
    u32 aqStatus = 0;
};

class QuillonPhyTest : public testing::Test {
protected:
    QuillonPhyTest()
    {
        sdal_set_sleep_hook([](void *, uint ms) { ZelDelayMilliseconds(ms); }, nullptr);
    }
    ~QuillonPhyTest() override { sdal_set_sleep_hook(nullptr, nullptr); }

    VirtualHost host_;
    BindingAdapter adapter_;
};

// An adapter of external PHY type 6 whose first and current PHY is a bare
// PhyOSML tagged "OSML" (its driver record bound to the simulated PHY).
class OsmlPhyTest : public QuillonPhyTest {
protected:
    OsmlPhyTest()
    {
        adapter_.externalPhyType = 6;
        auto *osml = new PhyOSML(&adapter_);
        osml->setTag("OSML");
        adapter_.addPhy(osml);
        adapter_.setCurrentPhy("OSML");
    }
};

// An adapter of external PHY type 10 whose current PHY is the composed QLLN
// PHY (its link status places lanes and packet blocks).
class QllnPhyTest : public QuillonPhyTest {
protected:
    QllnPhyTest()
    {
        adapter_.externalPhyType = 10;
        adapter_.addPhy(new PhyQLLN(&adapter_, "QLLN"));
        adapter_.setCurrentPhy("QLLN");
    }
    void At(const char *lane, bool host)
    {
        adapter_.laneArgument = lane;
        adapter_.phySide = host ? 1 : 0;
    }
    std::string Text(const char *tag) { return adapter_.selectJsonObj(std::string(tag))->GetJsonString(); }
};

} // namespace zkt::test

#endif
