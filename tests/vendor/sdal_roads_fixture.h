// The MDIO, I2C and JTAG roads of a SerDes access library handle to the
// simulated chip: the application functions a board would register, reaching
// the chip's MDIO bridge, I2C slave and JTAG TAP through client_data.
#ifndef ZKT_TESTS_VENDOR_SDAL_ROADS_FIXTURE_H
#define ZKT_TESTS_VENDOR_SDAL_ROADS_FIXTURE_H

#include <memory>

#include "sdal_scpu_fixture.h"
#include "sim/serdes/jtag_tap_model.h"
#include "sim/serdes/mdio_i2c_models.h"

namespace zkt::test {

struct SimRoads {
    zkt::sim::SbusChipModel *chip;
    zkt::sim::MdioBridgeModel mdio;
    zkt::sim::I2cSlaveModel i2c;
    std::unique_ptr<zkt::sim::JtagTapModel> tap;
    explicit SimRoads(zkt::sim::SbusChipModel *c) : chip(c), mdio(c), i2c(c) {}
};

inline SimRoads *RoadsOf(Sdal_t *sdal) { return static_cast<SimRoads *>(sdal->client_data); }

inline uint RoadMdio(Sdal_t *sdal, int op, uint port, uint device, uint reg_addr, uint data)
{
    return RoadsOf(sdal)->mdio.Operate(op, port, device, reg_addr, data);
}
inline int RoadI2cRead(Sdal_t *sdal, uint device, uint length, unsigned char *bytes)
{
    return RoadsOf(sdal)->i2c.Read(device, length, bytes);
}
inline int RoadI2cWrite(Sdal_t *sdal, uint device, uint length, unsigned char *bytes)
{
    return RoadsOf(sdal)->i2c.Write(device, length, bytes);
}
inline int RoadJtagCycle(Sdal_t *sdal, int tms, int tdi, int trst_l, int)
{
    return RoadsOf(sdal)->tap->Cycle(tms, tdi, trst_l);
}

class SdalRoadsTest : public SdalScpuTest {
protected:
    // A fresh handle with quiet logging, client data on the roads.
    Sdal_t *Fresh()
    {
        sdal_destruct(sdal_);
        sdal_ = sdal_construct();
        sdal_->stream_err_logging = 0;
        roads_ = std::make_unique<SimRoads>(&chip_);
        sdal_->client_data = roads_.get();
        sdal_register_logging_fn(sdal_, sdal_built_in_logging_fn, nullptr, nullptr);
        return sdal_;
    }
    void UseMdioRoad() { sdal_register_mdio_fn(Fresh(), RoadMdio, AgentOpenClose, AgentOpenClose); }
    void UseI2cRoad() { sdal_register_i2c_fn(Fresh(), RoadI2cRead, RoadI2cWrite, AgentOpenClose, AgentOpenClose); }
    void UseJtagRoad()
    {
        Fresh();
        roads_->tap = std::make_unique<zkt::sim::JtagTapModel>(&chip_);
        sdal_register_bit_banged_jtag_fn(sdal_, RoadJtagCycle, AgentOpenClose, AgentOpenClose);
    }
    // Discovery over the road registered last.
    void DiscoverOnRoad()
    {
        sdal_->chips = 0;
        sdal_get_ip_info(sdal_, 0);
        ASSERT_EQ(sdal_->return_code, 0) << Log();
        chip_.ClearAccesses();
    }
    SimRoads &Roads() { return *roads_; }

    std::unique_ptr<SimRoads> roads_;
};

} // namespace zkt::test

#endif
