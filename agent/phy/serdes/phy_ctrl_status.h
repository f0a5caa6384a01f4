// PhyCtrlStatus: the SerDes control and status role of a PHY (SerDes
// library binding, versions, sensors, eye capture, transmit equalisation,
// polarity, firmware DFX lane commands, FEC, PCS and autonegotiation
// status), with its defaults.
#ifndef AGENT_PHY_PHY_CTRL_STATUS_H
#define AGENT_PHY_PHY_CTRL_STATUS_H

#include <list>
#include <string>
#include <utility>

#include "phy_component.h"
#include "tx_param_records.h"  // TXFFE_COEF

#define NOT_IMPL ZEL_NOT_IMPLEMENTED
// The operations after the virtual destructor, in slot order. "address" is a
// SerDes SBus address, "port lane" a lane of the adapter's port, "lane" a
// physical lane as the firmware counts it.
#define PHY_CTRL_STATUS_SLOTS(X)                                                                                       \
    X(u32, initSDAL, (), NOT_IMPL)                                                                                     \
    X(u32, IsSDALConfiguredForPCIeStatus, (), 1)                                                                       \
    X(u32, ConfigureSDALForPCIe, (), NOT_IMPL)                                                                         \
    X(u32, ConfigureSDALForEthernet, (), NOT_IMPL)                                                                     \
    X(u32, GetCM4VersionSDAL, (std::string &), NOT_IMPL)                                                               \
    X(u32, GetD6VersionSDAL, (std::string &), NOT_IMPL)                                                                \
    X(u32, PCIeRxGetStatus, (u16 /*address*/, std::string &), NOT_IMPL)                                                \
    X(u32, RxGetEyeData, (u16 /*address*/, s64, s64, u16, u16, bool, bool, std::string &), NOT_IMPL)                   \
    X(u32, SDALGetTXFFECoef, (bool /*pcie*/, u16 /*address*/, TXFFE_COEF &), NOT_IMPL)                                 \
    X(u32, SDALSetTXFFECoef, (bool /*pcie*/, u16 /*address*/, TXFFE_COEF), NOT_IMPL)                                   \
    X(u32, SdalGetVoltage, (u32 &), NOT_IMPL)                                                                          \
    X(u32, SdalGetTemperature, (s32 &), NOT_IMPL)                                                                      \
    X(u32, GetFreqLock, (u16 /*address*/, bool &), NOT_IMPL)                                                           \
    X(u32, GetDfxRxEqData, (u16 /*lane*/, u16 /*selector*/, s32 &), NOT_IMPL)                                          \
    X(u32, SetDfxTxffeValues, (u16 /*port lane*/, TXFFE_COEF), NOT_IMPL)                                               \
    X(u32, GetDfxTemperature, (s32 &), NOT_IMPL)                                                                       \
    X(u32, GetRxInvertPolarity, (u16 /*address*/, bool &), NOT_IMPL)                                                   \
    X(u32, GetTxInvertPolarity, (u16 /*address*/, bool &), NOT_IMPL)                                                   \
    X(u32, SetDfxRxInvertPolarity, (u16 /*port lane*/, bool), NOT_IMPL)                                                \
    X(u32, SetDfxTxInvertPolarity, (u16 /*port lane*/, bool), NOT_IMPL)                                                \
    X(u32, GetDfxTxffeData, (u16 /*lane*/, u16 /*tap*/, s32 &), NOT_IMPL)                                              \
    X(u32, GetDfxTxffeDataAll, (u16 /*port lane*/, std::list<s32> &), NOT_IMPL)                                        \
    X(u32, GetDfxPhyFirmwareVersion, (std::string &), NOT_IMPL)                                                        \
    X(u32, SetDfxEnableTXSerdes, (u16 /*port lane*/, bool), NOT_IMPL)                                                  \
    X(u32, SetDfxTxffeData, (u16 /*lane*/, u16 /*selector and value*/), NOT_IMPL)                                      \
    X(u32, SetDfxPattern, (u16 /*port lane*/, std::string, u32), NOT_IMPL)                                             \
    X(u32, SetDfxSpeed, (u16 /*port lane*/, u32), NOT_IMPL)                                                            \
    X(u32, SetDfxRxLoopback, (u16 /*port lane*/, std::string, bool), NOT_IMPL)                                         \
    X(u32, GetDfxErrorCounters, (u16 /*port lane*/, bool, u32 &), NOT_IMPL)                                            \
    X(u32, DfxInjectErrorsToTx, (u16 /*port lane*/, u16), NOT_IMPL)                                                    \
    X(u32, DfxTuneReceiver, (u16 /*port lane*/, u32), NOT_IMPL)                                                        \
    X(u32, GetBaseRFecStats, (bool &, u16 &, u16 &), NOT_IMPL)                                                         \
    X(u32, GetRSFecStats, (bool &), NOT_IMPL)                                                                          \
    X(u32, GetPCSStatusEthW, (bool &), NOT_IMPL)                                                                       \
    X(u32, GetSignalStatusEthw, (u16 /*lane*/, bool &, bool &), NOT_IMPL)                                              \
    X(u32, GetANAbilitiesMTIP, (), NOT_IMPL)                                                                           \
    X(u32, ClearAllFECCounters, (), NOT_IMPL)                                                                          \
    X(u32, GetRsFecCountersMTIP, (u64 &, u64 &), NOT_IMPL)                                                             \
    X(u32, GetDfxRxffeDataAll, (u16 /*port lane*/, std::list<std::pair<std::string, s32>> &), NOT_IMPL)

class PhyCtrlStatus : public PhyComponentObject {
public:
    // Keeps the adapter; registers no tag.
    explicit PhyCtrlStatus(CAdapter *adapter) : adapter_(adapter) {}
    ~PhyCtrlStatus() override = default;
    CAdapter *GetCurrentAdapter() const { return adapter_; }
    PHY_CTRL_STATUS_SLOTS(PHY_DECLARE_SLOT)

private:
    CAdapter *adapter_;
};
static_assert(1 PHY_CTRL_STATUS_SLOTS(PHY_COUNT_SLOT) == 40, "SerDes control and status has 40 slots");

#undef NOT_IMPL
#endif
