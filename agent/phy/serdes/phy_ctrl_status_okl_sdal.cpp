// The 100-gigabit PHY's SerDes-library side: binding to the OKL PHY's
// handle, the lazy switch of its SBus path between the PCIe and Ethernet
// SerDes, per-SerDes flags, sensors, PCIe transmit equalisation, PCIe
// receive status and the library-side firmware versions.
#include <cstdio>

#include "adapter.h"
#include "json_writer.h"
#include "orvu_screen.h"
#include "phy_ctrl_status_okl.h"
#include "phy_okl.h"
#include "sdal_sensor.h"
#include "sdal_serdes.h"

namespace {

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

} // namespace

u32 PhyCtrlStatusOKL::initSDAL()
{
    auto *okl = dynamic_cast<PhyOKL *>(adapter_->selectPhy(std::string("OKL")));
    if (!okl || !okl->sdal)
        return 1;
    sdal_ = okl->sdal;
    pciePath_ = okl->pcieSbus != 0;
    return 0;
}

// The rediscovery judges the new path alone (the handle's return code is
// cleared first); on failure the message is printed, the old callback put
// back and the path kept, so that the next use tries again.
u32 PhyCtrlStatusOKL::SwitchPath(bool toPcie)
{
    if (pciePath_ == toPcie)
        return 0;
    const auto fn = toPcie ? &PhyOKL::SDALReadWriteSBUSPCIe : &PhyOKL::SDALReadWriteSBUSEthernet;
    const auto back = toPcie ? &PhyOKL::SDALReadWriteSBUSEthernet : &PhyOKL::SDALReadWriteSBUSPCIe;
    sdal_register_sbus_fn(sdal_, fn, nullptr, nullptr);
    sdal_->return_code = 0;
    sdal_get_ip_info(sdal_, 0);
    if (sdal_->return_code < 0) {
        OrvuPrintText(toPcie ? "PCIe API Init Failed.\r\n" : "Ethernet API Init Failed.\r\n");
        sdal_register_sbus_fn(sdal_, back, nullptr, nullptr);
        return 1;
    }
    pciePath_ = toPcie;
    return 0;
}

u32 PhyCtrlStatusOKL::ConfigureSDALForPCIe()
{
    return sdal_ ? SwitchPath(true) : ZEL_NOT_IMPLEMENTED;
}

u32 PhyCtrlStatusOKL::ConfigureSDALForEthernet()
{
    return sdal_ ? SwitchPath(false) : ZEL_NOT_IMPLEMENTED;
}

u32 PhyCtrlStatusOKL::SerdesFlag(int (*read)(Sdal_t *, uint), u16 address, bool &flag)
{
    if (!sdal_) {
        flag = false;
        return 0;
    }
    if (const u32 status = SwitchPath(false))
        return status;
    flag = read(sdal_, address) != 0;
    return 0;
}

u32 PhyCtrlStatusOKL::GetFreqLock(u16 address, bool &locked)
{
    return SerdesFlag(kelvra_serdes_get_frequency_lock, address, locked);
}

u32 PhyCtrlStatusOKL::GetRxInvertPolarity(u16 address, bool &inverted)
{
    return SerdesFlag(kelvra_serdes_get_rx_invert, address, inverted);
}

u32 PhyCtrlStatusOKL::GetTxInvertPolarity(u16 address, bool &inverted)
{
    return SerdesFlag(kelvra_serdes_get_tx_invert, address, inverted);
}

u32 PhyCtrlStatusOKL::SdalGetVoltage(u32 &millivolts)
{
    if (!sdal_) {
        millivolts = 0xFFFFFFFFu;
        return 0;
    }
    if (const u32 status = SwitchPath(false))
        return status;
    millivolts = static_cast<u32>(kelvra_sensor_get_voltage(sdal_, adapter_->ownPortMapping.sensorAddress, 0, 0));
    return 0;
}

u32 PhyCtrlStatusOKL::SdalGetTemperature(s32 &degrees)
{
    if (!sdal_) {
        degrees = 2147483647;
        return 0;
    }
    if (const u32 status = SwitchPath(false))
        return status;
    degrees = kelvra_sensor_get_temperature(sdal_, adapter_->ownPortMapping.sensorAddress, 0, 0) / 1000;
    return 0;
}

u32 PhyCtrlStatusOKL::PcieTxEq(bool pcie, u16 address, TXFFE_COEF &coefficients, bool set)
{
    if (!pcie || !sdal_)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = SwitchPath(true))
        return status;
    Kelvra_serdes_tx_eq_t record;
    kelvra_serdes_tx_eq_init(&record);
    if (set) {
        record.pre = coefficients.pre;
        record.atten = coefficients.main;
        record.post = coefficients.post;
        return kelvra_serdes_set_tx_eq(sdal_, address, &record) < 0 ? 1 : 0;
    }
    if (kelvra_serdes_get_tx_eq(sdal_, address, &record) < 0)
        return 1;
    coefficients.pre = record.pre;
    coefficients.main = record.atten;
    coefficients.post = record.post;
    return 0;
}

u32 PhyCtrlStatusOKL::SDALGetTXFFECoef(bool pcie, u16 address, TXFFE_COEF &coefficients)
{
    return PcieTxEq(pcie, address, coefficients, false);
}

u32 PhyCtrlStatusOKL::SDALSetTXFFECoef(bool pcie, u16 address, TXFFE_COEF coefficients)
{
    return PcieTxEq(pcie, address, coefficients, true);
}

u32 PhyCtrlStatusOKL::PCIeRxGetStatus(u16 address, std::string &json)
{
    if (!sdal_) {
        json = "NA";
        return 0;
    }
    if (const u32 status = SwitchPath(true))
        return status;
    JSONWriter writer;
    writer.AddKeyValue("CDR-LOCK", static_cast<s32>(kelvra_serdes_get_frequency_lock(sdal_, address)));
    Kelvra_serdes_dfe_state_t state = {};
    kelvra_serdes_get_dfe_state(sdal_, address, &state);
    const std::pair<const char *, int> fields[] = {
        {"CTLE-DC", state.dc},
        {"CTLE-LF", state.lf},
        {"CTLE-HF", state.hf},
        {"CTLE-BW", state.bw},
        {"CTLE-GAINSHAPE-1", state.hal9_values[0]},
        {"CTLE-GAINSHAPE-2", state.hal9_values[1]},
        {"CTLE-SHORT-CHANNEL-ENABLE", state.hal9_values[2]},
        {"DFE-GAIN-TAP", state.dfe_gain},
        {"DFE-GAIN-TAP-2", state.dfe_gain2},
    };
    for (const auto &[key, value] : fields)
        writer.AddKeyValue(key, static_cast<u32>(value));
    json = writer.GetJsonString();
    return 0;
}

u32 PhyCtrlStatusOKL::TextOnPath(bool pcie, std::string &text, std::string (*read)(Sdal_t *))
{
    if (!sdal_) {
        text = "NA";
        return 0;
    }
    if (const u32 status = SwitchPath(pcie))
        return status;
    text = read(sdal_);
    return 0;
}

u32 PhyCtrlStatusOKL::GetCM4VersionSDAL(std::string &text)
{
    return TextOnPath(false, text, [](Sdal_t *sdal) {
        const unsigned ipRev = sdal_get_ip_rev(sdal, 2);
        const unsigned build = sdal_get_firmware_build(sdal, 1);
        const unsigned fwRev = sdal_get_firmware_rev(sdal, 7);
        const unsigned lsbRev = static_cast<unsigned>(sdal_get_lsb_rev(sdal, 2));
        return "0x" + Hex(fwRev) + Hex(build) + " Rev:" + Hex(ipRev) + " LSB Rev:" + Hex(lsbRev);
    });
}

u32 PhyCtrlStatusOKL::GetD6VersionSDAL(std::string &text)
{
    return TextOnPath(true, text, [](Sdal_t *sdal) {
        const unsigned build = sdal_get_firmware_build(sdal, 3);
        const unsigned fwRev = sdal_get_firmware_rev(sdal, 7);
        return "0x" + Hex(fwRev) + Hex(build);
    });
}
