// The SerDes of the simulated 100-gigabit function behind the firmware's
// side-band messages (0x0C00): destination 2 reaches the Ethernet SerDes
// chip, destination 7 the PCIe SerDes chip (sim/serdes/sbus_chip_model.h),
// each message addressing one SBus register (bus address in bits 31-20,
// register in bits 9-2). Addresses of other neighbour blocks stay with the
// firmware's plain side-band registers.
//   - The variant: the eight-SerDes variant has SerDes at bus addresses 1-8
//     and the sensor block at 9, the two-SerDes variant SerDes at 1-2 and the
//     sensor at 3. By default the function's PCI device ID decides, against
//     the family's device-ID boundary (agent/phy/core/okl_config.h) or the
//     `device-id-limit` setting; the `variant` setting overrides both.
//   - The PCIe chip has 32 SerDes (PCIe lane L at 2L + 1).
//   - Both chips start as SerDes of one design whose firmware serves the
//     SBus master's eye gather, every lane's transmitter and receiver
//     enabled and ready, as the firmware leaves them with the links up.
//     Settings "serdes key:value" and "pcie-serdes key:value" pass a chip
//     setting through (sim/README.md, "SBus chips").
#ifndef ZKT_SIM_OZUK_SERDES_H
#define ZKT_SIM_OZUK_SERDES_H

#include <string>

#include "sim/serdes/sbus_chip_model.h"
#include "zel_types.h"

namespace zkt::sim {

class OzukSerdes {
public:
    static constexpr u8 kEthernet = 0x02, kPcie = 0x07;
    enum class Variant { kByDeviceId, kEight, kTwo };

    OzukSerdes();
    // "variant", "device-id-limit", "serdes", "pcie-serdes"; false for
    // other keys (handled is set when the key was one of these).
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Lays the Ethernet chip out for the function's device ID.
    void Attach(u16 device_id);
    bool eight_serdes() const { return eight_; }

    // One side-band message for the chips: false when the message is not
    // theirs; otherwise ok says whether the SBus command succeeded.
    bool Message(u8 destination, bool write, u32 address, u32 *value, bool *ok);

    SbusChipModel &ethernet() { return ethernet_; }
    SbusChipModel &pcie() { return pcie_; }

private:
    static bool Set(SbusChipModel &chip, const std::string &key, const std::string &value, std::string *error);
    void Layout();

    SbusChipModel ethernet_, pcie_;
    Variant variant_ = Variant::kByDeviceId;
    u32 device_id_limit_;
    bool eight_ = true;
};

} // namespace zkt::sim

#endif
