// A Quillon PHY record driven through MDIO callbacks into the simulated PHY
// (found through the record's host pointer, as the agent's PHY objects find
// their adapter), on the virtual clock for both the interface's waits and the
// SerDes access library's.
#ifndef ZKT_TESTS_VENDOR_QXD_QXD_FIXTURE_H
#define ZKT_TESTS_VENDOR_QXD_QXD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qxd.h"
#include "sdal.h"
#include "sim/quillon/quillon_phy_model.h"
#include "tests/zel/zel_test_support.h"

namespace zkt::test {

using WriteList = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

inline zkt::sim::QuillonPhyModel *PhyOf(QXD_DEV *dev) { return static_cast<zkt::sim::QuillonPhyModel *>(dev->hostPointer); }

// The agent's callbacks: 1 for any failure of the register access, else 0.
inline QXD_STATUS PhyRead(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t *value)
{
    return PhyOf(dev)->Read(port, mmd, reg, value) ? 1u : 0u;
}
inline QXD_STATUS PhyWrite(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t value)
{
    return PhyOf(dev)->Write(port, mmd, reg, value) ? 1u : 0u;
}

class QxdTest : public testing::Test {
protected:
    QxdTest()
    {
        sdal_set_sleep_hook([](void *, uint ms) { ZelDelayMilliseconds(ms); }, nullptr);
        std::memset(&dev_, 0, sizeof dev_);
        dev_.hostPointer = &phy_;
    }
    ~QxdTest() override
    {
        if (dev_.serdesDev)
            qxdUnloadDriver(&dev_);
        sdal_set_sleep_hook(nullptr, nullptr);
    }
    QXD_STATUS Init(uint16_t port = 0)
    {
        return qxdInitDriver(PhyRead, PhyWrite, port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &dev_);
    }
    void Set(const std::string &key, const std::string &value)
    {
        std::string error;
        ASSERT_TRUE(phy_.Configure(key, value, &error)) << error;
    }
    u64 Ms()
    {
        u64 now = 0;
        host_.clock().Now(&now);
        return now / 1000000ull;
    }
    // Writes since the log was cleared, as (mmd << 16 | reg, value).
    WriteList Writes() const { return phy_.Writes(); }
    static std::pair<std::uint32_t, std::uint16_t> W(unsigned mmd, unsigned reg, std::uint16_t value)
    {
        return {(std::uint32_t)mmd << 16 | reg, value};
    }

    VirtualHost host_;
    zkt::sim::QuillonPhyModel phy_;
    QXD_DEV dev_;
};

} // namespace zkt::test

#endif
