// The library bindings of the Quillon PHYs (driver record, MDIO callbacks
// into the adapter's clause-45 access) and of the OKL PHY (SerDes-library
// handle, SBus callbacks into the adapter's PCIe and Ethernet SBus paths).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "../shell/function_info_capture.h"
#include "adapter.h"
#include "phy_okl.h"
#include "phy_quillon.h"
#include "sdal.h"
#include "quillon_test_support.h"

namespace {

const char kQxdFailText[] = "Error:Failed to Initialize. QXD_FAIL returned from API call.";

using zkt::test::BindingAdapter;
using zkt::test::kFailStatus;
using PhyBindingTest = zkt::test::QuillonPhyTest;

int CountSends(const CaptureChannel &channel, const std::string &text)
{
    int count = 0;
    for (const std::string &sent : channel.sends)
        count += sent == text;
    return count;
}

TEST_F(PhyBindingTest, QuillonPhysInitialiseTheirDriverOverTheAdaptersMdio)
{
    for (u32 internalType : {4u, 15u, 0u}) {
        adapter_.internalPhyType = internalType;
        OutputCapture capture;
        PhyOSML osml(&adapter_);
        PhyQLLN qlln(&adapter_);
        for (PhyQuillonDriven *phy : {(PhyQuillonDriven *)&osml, (PhyQuillonDriven *)&qlln}) {
            EXPECT_EQ(phy->initStatus, QXD_OK) << internalType;
            EXPECT_EQ(phy->qxdDev.hostPointer, &adapter_);
            EXPECT_EQ(phy->adapter, &adapter_);
            EXPECT_NE(phy->qxdDev.devEnabled, 0u);
            EXPECT_EQ(phy->qxdDev.mdioPort, 0u);
        }
        EXPECT_EQ(CountSends(*capture.channel, kQxdFailText), 0);
    }
}

TEST_F(PhyBindingTest, OnlyQxdFailIsReportedAndConstructionGoesOn)
{
    struct Case {
        const char *name;
        void (*breakIt)(zkt::sim::QuillonPhyModel &);
        QXD_STATUS status;
        int reports;
    };
    const Case cases[] = {
        // The chip reset write fails: the driver answers QXD_FAIL.
        {"reset fails", [](zkt::sim::QuillonPhyModel &m) { m.FailWrite(31, 0xF404); }, QXD_FAIL, 1},
        // The identity read fails: another code, not reported.
        {"identity fails", [](zkt::sim::QuillonPhyModel &m) { m.FailRead(1, 0x0000); }, 19, 0},
    };
    for (const Case &c : cases) {
        BindingAdapter adapter;
        c.breakIt(adapter.quillon);
        OutputCapture capture;
        PhyOSML phy(&adapter);
        EXPECT_EQ(phy.initStatus, c.status) << c.name;
        EXPECT_EQ(CountSends(*capture.channel, kQxdFailText), c.reports) << c.name;
        // Still a PHY: its roles can be filled and read back.
        phy.setTag("OSML");
        EXPECT_EQ(phy.getTag(), "OSML");
    }
}

TEST_F(PhyBindingTest, MdioCallbacksIgnoreThePortAndMapFailures)
{
    adapter_.quillon.Poke(7, 0x0030, 0x0018);
    QXD_DEV dev = {};
    dev.hostPointer = &adapter_;
    for (uint16_t port : {0, 5}) {
        uint16_t value = 0;
        EXPECT_EQ(PhyQuillonDriven::Read_MDIO(&dev, port, 7, 0x0030, &value), QXD_OK);
        EXPECT_EQ(value, 0x0018) << port;
        EXPECT_EQ(PhyQuillonDriven::Write_MDIO(&dev, port, 3, 0x1234 + port, 0xBEEF), QXD_OK);
        EXPECT_EQ(adapter_.quillon.Peek(3, 0x1234 + port), 0xBEEF);
    }
    adapter_.quillon.FailRead(7, 0x0030);
    adapter_.quillon.FailWrite(3, 0x1234);
    uint16_t value = 0;
    EXPECT_EQ(PhyQuillonDriven::Read_MDIO(&dev, 0, 7, 0x0030, &value), QXD_FAIL);
    EXPECT_EQ(PhyQuillonDriven::Write_MDIO(&dev, 0, 3, 0x1234, 1), QXD_FAIL);
    // A record without its adapter fails instead of reaching through null.
    QXD_DEV unbound = {};
    EXPECT_EQ(PhyQuillonDriven::Read_MDIO(&unbound, 0, 7, 0x0030, &value), QXD_FAIL);
}

TEST_F(PhyBindingTest, OklBuildsItsHandleOverThePcieSbusPath)
{
    PhyOKL phy(&adapter_);
    ASSERT_NE(phy.sdal, nullptr);
    EXPECT_EQ(phy.pcieSbus, 1);
    EXPECT_EQ(phy.adapter, &adapter_);
    EXPECT_EQ(phy.sdal->client_data, &adapter_);
    EXPECT_EQ(phy.sdal->debug, 0u);
    EXPECT_EQ(phy.sdal->stream_err_logging, 0u);
    EXPECT_EQ(phy.sdal->communication_method, 0u);
    // The discovery ran through the PCIe path only.
    ASSERT_FALSE(adapter_.ops.empty());
    for (const auto &op : adapter_.ops)
        EXPECT_EQ(std::get<0>(op).rfind("pcie-", 0), 0u) << std::get<0>(op);
    EXPECT_EQ(PhyOKL::OpenCloseSDAL(phy.sdal), 0);
}

TEST_F(PhyBindingTest, OklSbusCallbacksByCommandAndStatus)
{
    using Callback = uint (*)(Sdal_t *, uint, unsigned char, unsigned char, uint *);
    struct Case {
        const char *name;
        Callback callback;
        unsigned char command;
        u32 adapterStatus;
        uint answer;
        const char *op;  // the adapter operation expected, or null for none
    };
    const Case cases[] = {
        {"pcie write", PhyOKL::SDALReadWriteSBUSPCIe, 1, 0, 1, "pcie-w"},
        {"pcie write fails", PhyOKL::SDALReadWriteSBUSPCIe, 1, kFailStatus, 0, "pcie-w"},
        {"pcie read", PhyOKL::SDALReadWriteSBUSPCIe, 2, 0, 1, "pcie-r"},
        {"pcie reset untouched", PhyOKL::SDALReadWriteSBUSPCIe, 0, kFailStatus, 1, nullptr},
        {"pcie other untouched", PhyOKL::SDALReadWriteSBUSPCIe, 3, kFailStatus, 1, nullptr},
        {"eth write", PhyOKL::SDALReadWriteSBUSEthernet, 1, 0, 1, "eth-w"},
        {"eth read fails", PhyOKL::SDALReadWriteSBUSEthernet, 2, kFailStatus, 0, "eth-r"},
        {"eth other untouched", PhyOKL::SDALReadWriteSBUSEthernet, 0, 0, 1, nullptr},
    };
    Sdal_t *handle = sdal_construct();
    ASSERT_NE(handle, nullptr);
    handle->client_data = &adapter_;
    for (const Case &c : cases) {
        adapter_.ops.clear();
        adapter_.sbusStatus = c.adapterStatus;
        uint data = 0x1234ABCD;
        EXPECT_EQ(c.callback(handle, 0x0102, 0x2A, c.command, &data), c.answer) << c.name;
        if (!c.op) {
            EXPECT_TRUE(adapter_.ops.empty()) << c.name;
            EXPECT_EQ(data, 0x1234ABCDu) << c.name;
            continue;
        }
        ASSERT_EQ(adapter_.ops.size(), 1u) << c.name;
        EXPECT_EQ(std::get<0>(adapter_.ops[0]), c.op) << c.name;
        EXPECT_EQ(std::get<1>(adapter_.ops[0]), 0x0102u) << c.name;
        EXPECT_EQ(std::get<2>(adapter_.ops[0]), 0x2Au) << c.name;
        if (c.command == 1) {
            EXPECT_EQ(std::get<3>(adapter_.ops[0]), 0x1234ABCDu) << c.name;
        }
    }
    // A handle without its adapter answers failure.
    handle->client_data = nullptr;
    uint data = 0;
    EXPECT_EQ(PhyOKL::SDALReadWriteSBUSPCIe(handle, 1, 2, 2, &data), 0u);
    sdal_destruct(handle);
}

} // namespace
