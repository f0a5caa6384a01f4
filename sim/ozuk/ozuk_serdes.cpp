// The simulated 100-gigabit function's Ethernet and PCIe SerDes chips behind
// the side-band messages, laid out by controller variant.
#include "sim/ozuk/ozuk_serdes.h"

#include "agent/phy/core/okl_config.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

constexpr u32 kPcieSerdes = 32;
// The design every SerDes of both chips starts as: process, revision, LSB
// revision, firmware revision (one whose firmware serves the eye gather).
const std::pair<const char *, const char *> kDesign[] = {
    {"process", "192"}, {"revision", "0"}, {"lsb-rev", "3"}, {"fw-rev", "0x1065"}, {"fw-build", "0x2047"}};
constexpr u32 kSensorIpType = 17, kSerdesIpType = 1;
constexpr u32 kReadyRegister = 38;
constexpr u16 kTxRxReady = 0x3;

} // namespace

OzukSerdes::OzukSerdes() : device_id_limit_(okl_config::kEightSerdesLastDeviceId)
{
    for (SbusChipModel *chip : {&ethernet_, &pcie_}) {
        for (const auto &[key, value] : kDesign)
            Set(*chip, key, value, nullptr);
    }
    Set(pcie_, "devices", std::to_string(kPcieSerdes), nullptr);
    // The PCIe link is up: its SerDes are ready.
    for (u32 address = 1; address <= kPcieSerdes; address++)
        pcie_.Scpu().SetLsb(address, 0, kReadyRegister, kTxRxReady);
    Layout();
}

bool OzukSerdes::Set(SbusChipModel &chip, const std::string &key, const std::string &value, std::string *error)
{
    std::string ignored;
    return chip.Configure(key, value, error ? error : &ignored);
}

void OzukSerdes::Layout()
{
    const u32 serdes = eight_ ? 8 : 2;
    std::string types;
    for (u32 i = 0; i < serdes; i++)
        types += std::to_string(kSerdesIpType) + ",";
    types += std::to_string(kSensorIpType);
    Set(ethernet_, "devices", std::to_string(serdes + 1), nullptr);
    Set(ethernet_, "ip-types", types, nullptr);
    // The firmware has brought the port's lanes up: transmitter and receiver
    // enabled and ready (LSB register 38, bits 1-0).
    for (u32 address = 1; address <= serdes; address++)
        ethernet_.Scpu().SetLsb(address, 0, kReadyRegister, kTxRxReady);
}

void OzukSerdes::Attach(u16 device_id)
{
    eight_ = variant_ == Variant::kEight || (variant_ == Variant::kByDeviceId && device_id <= device_id_limit_);
    Layout();
}

bool OzukSerdes::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    if (key == "variant") {
        if (value != "eight" && value != "two")
            return RefuseSetting(error, "variant is eight or two");
        variant_ = value == "eight" ? Variant::kEight : Variant::kTwo;
        return true;
    }
    if (key == "device-id-limit") {
        unsigned long number = 0;
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "device-id-limit is a 16-bit device ID");
        device_id_limit_ = (u32)number;
        return true;
    }
    if (key == "serdes" || key == "pcie-serdes") {
        const size_t colon = value.find(':');
        if (colon == std::string::npos)
            return RefuseSetting(error, key + " is key:value");
        return Set(key == "serdes" ? ethernet_ : pcie_, value.substr(0, colon), value.substr(colon + 1), error);
    }
    *handled = false;
    return false;
}

bool OzukSerdes::Message(u8 destination, bool write, u32 address, u32 *value, bool *ok)
{
    if (destination != kEthernet && destination != kPcie)
        return false;
    // An SBus register: bus address in bits 31-20, register in bits 9-2.
    if (address & 0xFFC03u)
        return false;
    const u32 bus = address >> 20;
    const u32 devices = destination == kPcie ? kPcieSerdes : (eight_ ? 9u : 3u);
    const bool device = bus >= 1 && bus <= devices;
    if (!device && bus < 0xE0)
        return false;
    SbusChipModel &chip = destination == kPcie ? pcie_ : ethernet_;
    *ok = chip.Command(bus, (u8)(address >> 2), write ? 1 : 2, value);
    return true;
}

} // namespace zkt::sim
