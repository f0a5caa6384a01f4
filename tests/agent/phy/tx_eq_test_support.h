// Helpers of the transmit equaliser tests: an adapter whose SerDes (TESK)
// accesses go to the simulated Ravesk register space (by port or bank) or
// the Ondel SerDes (side 0), whose OR4223 I2C accesses go to the simulated
// fibre PHY at its address, and whose SerDes object maps lanes to the Ondel
// quads and answers a scripted initial-tap offset, whose PHY registers are
// the simulated M46K copper PHY's, with the
// MAC registers beside the Ondel SerDes and scripted link and forced modes;
// the independent packer's expected register values; the status object's
// text.
#ifndef ZKT_TESTS_AGENT_PHY_TX_EQ_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_PHY_TX_EQ_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../shell/json_writer_check.h"
#include "adapter.h"
#include "hss_base.h"
#include "json_writer.h"
#include "os_process.h"
#include "sim/blocks/ext_phy_eeprom.h"
#include "sim/brenmoor/ondel_serdes.h"
#include "sim/m46k/m46k_phy.h"
#include "sim/ravesk/ravesk_tesk.h"
#include "tests/support/test_paths.h"
#include "tx_eq_ctrl.h"

namespace zkt::test {

// The SerDes object of the Ondel tests: lane count and quads from the
// model; GetTxffeAddress logs the lane text and answers the script.
class TxEqHss : public HSS_Base {
public:
    u32 GetTxffeAddress(std::string lane, unsigned &offset, bool &trained) override
    {
        lanesAsked.push_back(lane);
        if (status)
            return status;
        offset = initialOffset;
        trained = modeTrained;
        return 0;
    }
    u32 status = 0;
    unsigned initialOffset = 0x82C;
    bool modeTrained = true;
    std::vector<std::string> lanesAsked;
};

class TxEqAdapter : public CAdapter {
public:
    TxEqAdapter() : ondel({0, 0, 1, 1, 2, 2, 3, 3, 4, 5})
    {
        hss.laneCount = static_cast<u8>(ondel.laneQuads().size());
        hss.physicalLanes = ondel.laneQuads();
        currentHss = &hss;
        retimerI2cAddress = 0xBE;
    }
    ~TxEqAdapter() override { currentHss = nullptr; }

    // Port-relative accesses: the Ravesk space by port.
    u32 ReadTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 *value) override
    {
        return ravesk.Read(port, offset, msb, lsb, *value);
    }
    u32 WriteTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 value) override
    {
        return ravesk.WriteField(port, offset, msb, lsb, value);
    }
    // Bank or side accesses: the Ondel SerDes, or the Ravesk space.
    u32 ReadTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 *value) override
    {
        return Side().Read(device, offset, msb, lsb, *value);
    }
    u32 WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value) override
    {
        return Side().WriteField(device, offset, msb, lsb, value);
    }
    // The fibre PHY answers at its address only.
    u32 ReadCI2C(u8 device, u16 reg, u16 *value) override
    {
        i2cLog.push_back({'R', reg});
        if (device != fibreAddress || failingI2c.count(reg))
            return ZEL_HARDWARE_FAILURE;
        *value = fibre.Read(reg);
        return 0;
    }
    u32 WriteCI2C(u8 device, u16 reg, u16 value) override
    {
        i2cLog.push_back({'W', reg});
        if (device != fibreAddress || failingI2c.count(reg))
            return ZEL_HARDWARE_FAILURE;
        fibre.Write(reg, value);
        i2cWrites.push_back({reg, value});
        return 0;
    }
    // Clause-45 PHY registers: the M46K copper PHY, the page as its device.
    u32 ReadPhy(u32 page, u32 reg, u16 *value) override { return m46k.Read(page, reg, *value); }
    u32 WritePhy(u32 page, u32 reg, u16 value) override { return m46k.Write(page, reg, value); }
    u32 GetTxffeAddress(u16 quad, u32 &offset) override
    {
        quadsAsked.push_back(quad);
        if (txffeStatus)
            return txffeStatus;
        offset = hss.initialOffset;
        return 0;
    }

    // MAC registers: the Ondel model's MAC device.
    u32 ReadMac(u32 reg, u32 *value) override
    {
        return ondel.Read(zkt::sim::OndelSerdesModel::kMacDevice, reg, 31, 0, *value);
    }
    u32 WriteMac(u32 reg, u32 value) override
    {
        return ondel.WriteField(zkt::sim::OndelSerdesModel::kMacDevice, reg, 31, 0, value);
    }
    // The lane's current link mode and forced transmit mode, as scripted.
    struct ModeAnswer {
        u32 status = 0;
        std::string mode, type;
    };
    ModeAnswer currentLinkMode, txForceMode;
    std::vector<std::string> modeLanes;
    static u32 Answer(const ModeAnswer &answer, std::string &mode, std::string &type)
    {
        if (answer.status)
            return answer.status;
        mode = answer.mode;
        type = answer.type;
        return 0;
    }
    u32 GetCurrentLinkMode(std::string lane, std::string &mode, std::string &type) override
    {
        modeLanes.push_back(lane);
        return Answer(currentLinkMode, mode, type);
    }
    u32 GetTxForceMode(std::string lane, std::string &mode, std::string &type) override
    {
        modeLanes.push_back(lane);
        return Answer(txForceMode, mode, type);
    }

    std::string Status()
    {
        JSONWriter *writer = selectJsonObj(std::string(kTxStatusTag));
        return writer ? writer->GetJsonString() : "";
    }

    bool ondelSide = false;
    zkt::sim::RaveskTeskModel ravesk;
    zkt::sim::OndelSerdesModel ondel;
    TxEqHss hss;
    zkt::sim::PhyEepromModel fibre;
    zkt::sim::M46kPhyModel m46k;
    u8 fibreAddress = 0xBE;
    std::set<u16> failingI2c;
    std::vector<std::pair<char, u16>> i2cLog;
    std::vector<std::pair<u16, u16>> i2cWrites;
    u32 txffeStatus = 0;
    std::vector<u16> quadsAsked;

private:
    zkt::sim::TeskSpace &Side() { return ondelSide ? static_cast<zkt::sim::TeskSpace &>(ondel) : ravesk; }
};

// The adapter of the Ondel tests: bank and side accesses go to the Ondel
// SerDes.
struct OndelAdapter : TxEqAdapter {
    OndelAdapter() { ondelSide = true; }
};

// The status object's text in Python's compact form, after Python's JSON
// check accepted it.
inline std::string CompactStatus(TxEqAdapter &adapter)
{
    std::string compact;
    EXPECT_EQ(json_check::Parse(adapter.Status(), &compact), 0) << adapter.Status();
    return compact;
}

// One logged or expected write: device, register, msb, lsb, value.
using WriteStep = std::tuple<u32, u32, u32, u32, u32>;

// The writes of one case in a data file of this folder: lines "case device
// register msb lsb value" (numbers with 0x in hexadecimal), "#" comments.
inline std::vector<WriteStep> ExpectedWrites(const std::string &file, const std::string &name)
{
    std::ifstream lines(std::string(ZKT_SOURCE_DIR) + "/tests/agent/phy/" + file);
    std::vector<WriteStep> steps;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string caseName, device, reg, msb, lsb, value;
        fields >> caseName >> device >> reg >> msb >> lsb >> value;
        auto number = [](const std::string &text) { return static_cast<u32>(std::stoul(text, nullptr, 0)); };
        if (caseName == name)
            steps.emplace_back(number(device), number(reg), number(msb), number(lsb), number(value));
    }
    return steps;
}

inline std::vector<WriteStep> Logged(const zkt::sim::TeskSpace &space)
{
    std::vector<WriteStep> steps;
    for (const zkt::sim::TeskSpace::Write &w : space.writes())
        steps.emplace_back(w.device, w.offset, w.msb, w.lsb, w.value);
    return steps;
}

// The register values the independent packer computes, by case name.
inline std::map<std::string, u32> PackedValues()
{
    const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/phy/tx_eq_packer.py";
    const std::string out = ::testing::TempDir() + "tx_eq_packed_" + std::to_string(::getpid());
    std::map<std::string, u32> values;
    if (zel::os::RunProgram("/usr/bin/python3", {script, out}) != 0)
        return values;
    std::ifstream lines(out);
    std::string name;
    u32 value = 0;
    while (lines >> name >> std::hex >> value)
        values[name] = value;
    std::remove(out.c_str());
    return values;
}

inline const std::map<std::string, u32> &Packed()
{
    static const std::map<std::string, u32> values = PackedValues();
    return values;
}

// A TxEqAdapter whose PHY port is set before any component copies it.
template <u32 Port>
struct TxEqPortAdapter : TxEqAdapter {
    TxEqPortAdapter() { phyPort = Port; }
};

} // namespace zkt::test

#endif
