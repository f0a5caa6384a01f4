// The 100-gigabit PHY's SerDes-library side over two simulated SBus chips,
// one behind the PCIe path and one behind the Ethernet path: answers without
// a handle, the lazy path switch with one rediscovery per switch and the
// refused switch that keeps its path, the sensors, PCIe transmit
// equalisation, the PCIe receive status keys and the version texts.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

#include "adapter.h"
#include "phy_ctrl_status_okl.h"
#include "phy_okl.h"
#include "sim/serdes/sbus_chip_model.h"
#include "tests/zel/zel_test_support.h"
#include "zel_os.h"

namespace {

constexpr u32 kSbusFailure = 0xC86A0005u;

class TwoPathAdapter : public CAdapter {
public:
    u32 WritePCIeSBus(u32 address, u32 reg, u32 value) override { return Run(pcie, address, reg, 1, &value, false); }
    u32 ReadPCIeSBus(u32 address, u32 reg, u32 *value) override { return Run(pcie, address, reg, 2, value, false); }
    u32 WriteEthW32(u32 address, u32 reg, u32 value) override { return Run(eth, address, reg, 1, &value, true); }
    u32 ReadEthW32(u32 address, u32 reg, u32 *value) override { return Run(eth, address, reg, 2, value, true); }

    u32 Run(zkt::sim::SbusChipModel &chip, u32 address, u32 reg, u8 command, u32 *value, bool ethernet)
    {
        (ethernet ? ethOps : pcieOps)++;
        if (ethernet && failEthernet)
            return kSbusFailure;
        return chip.Command(address, static_cast<u8>(reg), command, value) ? 0 : kSbusFailure;
    }
    zkt::sim::SbusChipModel pcie, eth;
    u64 pcieOps = 0, ethOps = 0;
    bool failEthernet = false;
};

void Configure(zkt::sim::SbusChipModel &chip, const char *key, const std::string &value)
{
    std::string error;
    ASSERT_TRUE(chip.Configure(key, value, &error)) << key << ": " << error;
}

class OklSdalTest : public ::testing::Test {
protected:
    OklSdalTest()
    {
        sdal_set_sleep_hook([](void *, uint ms) { ZelDelayMilliseconds(ms); }, nullptr);
        // SerDes at 1 to 7 (the library reads its revisions at 1, 2 and 7),
        // the sensor block at 8.
        Configure(adapter_.eth, "devices", "8");
        Configure(adapter_.eth, "ip-types", "1,1,1,1,1,1,1,17");
        Configure(adapter_.eth, "fw-rev", "0x1");
        Configure(adapter_.eth, "fw-build", "0x2");
        Configure(adapter_.pcie, "devices", "7");
        Configure(adapter_.pcie, "fw-rev", "0x10AB");
        Configure(adapter_.pcie, "fw-build", "0x3");
        adapter_.ownPortMapping.sensorAddress = 8;
    }
    ~OklSdalTest() override { sdal_set_sleep_hook(nullptr, nullptr); }
    // The OKL PHY over the PCIe path, bound to the component.
    void Bind()
    {
        auto *okl = new PhyOKL(&adapter_);
        okl->setTag("OKL");
        adapter_.addPhy(okl);
        ASSERT_EQ(ctrl_.initSDAL(), 0u);
    }
    zkt::test::VirtualHost host_;
    TwoPathAdapter adapter_;
    PhyCtrlStatusOKL ctrl_{&adapter_};
};

TEST_F(OklSdalTest, WithoutAHandle)
{
    EXPECT_EQ(ctrl_.initSDAL(), 1u); // no PHY tagged "OKL"
    bool flag = true;
    u32 millivolts = 0;
    s32 degrees = 0;
    std::string json, cm4, d6;
    TXFFE_COEF coef = {1, 2, 3, 4, 5};
    EXPECT_EQ(ctrl_.GetFreqLock(1, flag), 0u);
    EXPECT_FALSE(flag);
    EXPECT_EQ(ctrl_.SdalGetVoltage(millivolts), 0u);
    EXPECT_EQ(millivolts, 0xFFFFFFFFu);
    EXPECT_EQ(ctrl_.SdalGetTemperature(degrees), 0u);
    EXPECT_EQ(degrees, 2147483647);
    EXPECT_EQ(ctrl_.PCIeRxGetStatus(1, json), 0u);
    EXPECT_EQ(json, "NA");
    EXPECT_EQ(ctrl_.GetCM4VersionSDAL(cm4), 0u);
    EXPECT_EQ(ctrl_.GetD6VersionSDAL(d6), 0u);
    EXPECT_EQ(cm4 + d6, "NANA");
    EXPECT_EQ(ctrl_.SDALGetTXFFECoef(true, 1, coef), 0xC86A0003u);
    EXPECT_EQ(ctrl_.SDALSetTXFFECoef(true, 1, coef), 0xC86A0003u);
    EXPECT_EQ(coef.pre, 1);
    EXPECT_EQ(adapter_.pcieOps + adapter_.ethOps, 0u);
}

TEST_F(OklSdalTest, PathSwitchesOnlyWhenTheSideChanges)
{
    Bind();
    EXPECT_EQ(ctrl_.IsSDALConfiguredForPCIeStatus(), 1u);
    bool flag = false;
    ASSERT_EQ(ctrl_.GetFreqLock(1, flag), 0u);
    const u64 firstEthernet = adapter_.ethOps;
    EXPECT_GT(firstEthernet, 10u); // the rediscovery of the Ethernet chip
    EXPECT_EQ(ctrl_.IsSDALConfiguredForPCIeStatus(), 0u);
    ASSERT_EQ(ctrl_.GetRxInvertPolarity(1, flag), 0u);
    const u64 secondEthernet = adapter_.ethOps - firstEthernet;
    EXPECT_LT(secondEthernet, 10u); // no second rediscovery
    // A PCIe read-out between two Ethernet ones makes each switch.
    const u64 pcieBefore = adapter_.pcieOps;
    std::string json;
    ASSERT_EQ(ctrl_.PCIeRxGetStatus(1, json), 0u);
    EXPECT_GT(adapter_.pcieOps - pcieBefore, 10u);
    const u64 ethBefore = adapter_.ethOps;
    ASSERT_EQ(ctrl_.GetTxInvertPolarity(1, flag), 0u);
    EXPECT_GT(adapter_.ethOps - ethBefore, 10u);
}

// A path whose rediscovery fails would leave later read-outs reporting a
// half-discovered library as success, with no retry: the switch answers 1,
// keeps the old path, and the next read-out tries again.
TEST_F(OklSdalTest, FailedSwitchKeepsThePathAndRetries)
{
    Bind();
    adapter_.failEthernet = true;
    bool flag = true;
    u32 millivolts = 7;
    EXPECT_EQ(ctrl_.GetFreqLock(1, flag), 1u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(ctrl_.SdalGetVoltage(millivolts), 1u);
    EXPECT_EQ(millivolts, 7u);
    EXPECT_EQ(ctrl_.IsSDALConfiguredForPCIeStatus(), 1u);
    std::string json;
    EXPECT_EQ(ctrl_.PCIeRxGetStatus(1, json), 0u); // the PCIe side still works
    adapter_.failEthernet = false;
    EXPECT_EQ(ctrl_.GetFreqLock(1, flag), 0u);
    EXPECT_EQ(ctrl_.IsSDALConfiguredForPCIeStatus(), 0u);
}

TEST_F(OklSdalTest, SensorsInWholeDegreesTowardZero)
{
    Bind();
    const struct {
        const char *raw;
        s32 degrees;
    } cases[] = {{"0xFF4", -1}, {"311", 38}, {"200", 25}}; // -1500, 38875, 25000 thousandths
    for (const auto &c : cases) {
        Configure(adapter_.eth, "sensor-temp", c.raw);
        s32 degrees = 0;
        ASSERT_EQ(ctrl_.SdalGetTemperature(degrees), 0u) << c.raw;
        EXPECT_EQ(degrees, c.degrees) << c.raw;
    }
    Configure(adapter_.eth, "sensor-volt", "875");
    u32 millivolts = 0;
    ASSERT_EQ(ctrl_.SdalGetVoltage(millivolts), 0u);
    EXPECT_EQ(millivolts, 875u);
}

TEST_F(OklSdalTest, PcieTransmitEqualisation)
{
    Bind();
    ASSERT_EQ(ctrl_.ConfigureSDALForEthernet(), 0u);
    const u64 before = adapter_.pcieOps + adapter_.ethOps;
    TXFFE_COEF coef = {9, 9, 9, 9, 9};
    EXPECT_EQ(ctrl_.SDALSetTXFFECoef(false, 1, coef), 0xC86A0003u);
    EXPECT_EQ(ctrl_.SDALGetTXFFECoef(false, 1, coef), 0xC86A0003u);
    EXPECT_EQ(adapter_.pcieOps + adapter_.ethOps, before); // no switch
    EXPECT_EQ(ctrl_.IsSDALConfiguredForPCIeStatus(), 0u);

    ASSERT_EQ(ctrl_.SDALSetTXFFECoef(true, 1, {2, 12, 4, 0, 0}), 0u);
    TXFFE_COEF read = {0, 0, 0, 77, 78};
    ASSERT_EQ(ctrl_.SDALGetTXFFECoef(true, 1, read), 0u);
    EXPECT_EQ(read.pre, 2);
    EXPECT_EQ(read.main, 12);
    EXPECT_EQ(read.post, 4);
    EXPECT_EQ(read.extra1, 77); // entries 3 and 4 keep their values
    EXPECT_EQ(read.extra2, 78);
}

TEST_F(OklSdalTest, PcieReceiveStatusKeysInOrder)
{
    Bind();
    std::string json = "kept";
    ASSERT_EQ(ctrl_.PCIeRxGetStatus(1, json), 0u);
    std::istringstream in(json);
    boost::property_tree::ptree tree;
    ASSERT_NO_THROW(boost::property_tree::read_json(in, tree)) << json;
    std::vector<std::string> keys;
    for (const auto &child : tree)
        keys.push_back(child.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"CDR-LOCK", "CTLE-DC", "CTLE-LF", "CTLE-HF", "CTLE-BW",
                                              "CTLE-GAINSHAPE-1", "CTLE-GAINSHAPE-2", "CTLE-SHORT-CHANNEL-ENABLE",
                                              "DFE-GAIN-TAP", "DFE-GAIN-TAP-2"}));
}

TEST_F(OklSdalTest, VersionTextsRunRevisionAndBuildTogether)
{
    Configure(adapter_.eth, "lsb-rev", "5");
    Bind();
    std::string cm4, d6;
    ASSERT_EQ(ctrl_.GetCM4VersionSDAL(cm4), 0u);
    // The IP revision as the library reads it for SerDes 2, in hexadecimal.
    char ipRev[16];
    std::snprintf(ipRev, sizeof ipRev, "%x", sdal_get_ip_rev(static_cast<PhyOKL *>(adapter_.selectPhy(0u))->sdal, 2));
    EXPECT_EQ(cm4, std::string("0x12 Rev:") + ipRev + " LSB Rev:5");
    ASSERT_EQ(ctrl_.GetD6VersionSDAL(d6), 0u);
    EXPECT_EQ(d6, "0x10ab3");
}

} // namespace

namespace {

// The simulated SerDes serves no eye capture: the capture fails with 1 and
// the text stays as it was.
TEST_F(OklSdalTest, FailedCaptureLeavesTheText)
{
    Bind();
    for (bool qValues : {false, true}) {
        std::string json = "kept";
        EXPECT_EQ(ctrl_.RxGetEyeData(1, 1000, 100000, 2, 32, true, qValues, json), 1u);
        EXPECT_EQ(json, "kept");
    }
}

} // namespace
