// PhyCtrlStatusOKL: the SerDes control and status component of the
// 100-gigabit PHY. Its lane-level test and debug operations are commands of
// the PHY firmware sent through the adapter's admin queue (opcode 0x0682,
// one command word per command, answered in place).
#ifndef AGENT_PHY_PHY_CTRL_STATUS_OKL_H
#define AGENT_PHY_PHY_CTRL_STATUS_OKL_H

#include <array>
#include <string>

#include "phy_ctrl_status.h"
#include "sdal.h"
#include "sdal_eye.h"

class PhyCtrlStatusOKL : public PhyCtrlStatus {
public:
    using Descriptor = std::array<u8, 32>;
    using Buffer = std::array<u8, 16>;

    explicit PhyCtrlStatusOKL(CAdapter *adapter);

    // SerDes-library binding: the OKL PHY's handle, whose SBus path is
    // switched lazily between the PCIe and the Ethernet SerDes. A switch
    // whose rediscovery fails answers 1 and keeps the path it had.
    u32 initSDAL() override;
    u32 IsSDALConfiguredForPCIeStatus() override { return pciePath_ ? 1 : 0; }
    u32 ConfigureSDALForPCIe() override;
    u32 ConfigureSDALForEthernet() override;
    u32 GetFreqLock(u16 address, bool &locked) override;
    u32 GetRxInvertPolarity(u16 address, bool &inverted) override;
    u32 GetTxInvertPolarity(u16 address, bool &inverted) override;
    // Millivolts; whole degrees Celsius (thousandths cut toward zero).
    u32 SdalGetVoltage(u32 &millivolts) override;
    u32 SdalGetTemperature(s32 &degrees) override;
    // PCIe SerDes only (0xC86A0003 otherwise, and without a handle).
    u32 SDALGetTXFFECoef(bool pcie, u16 address, TXFFE_COEF &coefficients) override;
    u32 SDALSetTXFFECoef(bool pcie, u16 address, TXFFE_COEF coefficients) override;
    u32 PCIeRxGetStatus(u16 address, std::string &json) override;
    u32 GetCM4VersionSDAL(std::string &text) override;
    u32 GetD6VersionSDAL(std::string &text) override;

    // Eye capture: the eye's height and width, or the full eye as Q values.
    u32 RxGetEyeData(u16 address, s64 minDwellBits, s64 maxDwellBits, u16 yStep, u16 xResolution, bool pcie,
                     bool qValues, std::string &json) override;
    // The Q-value report of a captured eye (rows top first, scales, bathtub
    // metrics); 1 without its error or bit array, the text untouched.
    static u32 PlotEyeUsingQValues(const Kelvra_serdes_eye_data_t *eye, std::string &json);
    // The size-mode report: "EYE-HEIGHT" then "EYE-WIDTH".
    static std::string EyeSizeReport(const Kelvra_serdes_eye_data_t &eye);

    // Firmware DFX lane commands. Port lanes at or above the adapter's lane
    // count answer 1 with nothing sent; a failed command leaves every
    // out-parameter as it was.
    u32 SetDfxEnableTXSerdes(u16 lane, bool enable) override;
    u32 SetDfxSpeed(u16 lane, u32 speed) override;
    u32 SetDfxTxInvertPolarity(u16 lane, bool invert) override;
    u32 SetDfxRxInvertPolarity(u16 lane, bool invert) override;
    u32 SetDfxTxffeData(u16 physicalLane, u16 word) override;
    // Three taps, a fourth (the second pre-cursor) on devices up to the
    // fourth-tap device-ID limit.
    u32 SetDfxTxffeValues(u16 lane, TXFFE_COEF coefficients) override;
    u32 SetDfxPattern(u16 lane, std::string pattern, u32 mode) override;
    u32 GetDfxErrorCounters(u16 lane, bool clear, u32 &count) override;
    u32 DfxInjectErrorsToTx(u16 lane, u16 count) override;
    u32 GetDfxRxEqData(u16 physicalLane, u16 selector, s32 &value) override;
    u32 DfxTuneReceiver(u16 lane, u32 mode) override;
    // Only "EXTERNAL".
    u32 SetDfxRxLoopback(u16 lane, std::string kind, bool enable) override;
    u32 GetDfxTxffeData(u16 physicalLane, u16 tap, s32 &value) override;
    u32 GetDfxPhyFirmwareVersion(std::string &text) override;
    // Asks again while the firmware answers busy, at most the configured
    // number of times; 0xC86A0004 when it stays busy.
    u32 GetDfxTemperature(s32 &degrees) override;

    // FEC, PCS and autonegotiation status of the port, read through the
    // current PHY's register explorer (0xC86A0003 without one). The FEC
    // accumulators grow with every read until ClearAllFECCounters.
    u32 GetRsFecCountersMTIP(u64 &uncorrected, u64 &corrected) override;
    // The counts are the accumulators' low 16 bits.
    u32 GetBaseRFecStats(bool &errorsSeen, u16 &uncorrected, u16 &corrected) override;
    u32 ClearAllFECCounters() override;
    u32 GetRSFecStats(bool &status) override;
    u32 GetPCSStatusEthW(bool &status) override;
    u32 GetSignalStatusEthw(u16 physicalLane, bool &frameLock, bool &signalOk) override;
    // Reads the MAC's autonegotiation registers and keeps their description.
    u32 GetANAbilitiesMTIP() override;
    // The description of the last complete GetANAbilitiesMTIP read.
    const std::string &ANAbilitiesReport() const { return anAbilities_; }

protected:
    // Sends one command; the firmware's answer replaces the buffer's first
    // word. Tests replace it.
    virtual u32 SendDfxCommand(Descriptor &descriptor, Buffer &buffer);

private:
    u32 SwitchPath(bool toPcie);
    u32 PcieTxEq(bool pcie, u16 address, TXFFE_COEF &coefficients, bool set);
    // "NA" without a handle, else the text read on the path.
    u32 TextOnPath(bool pcie, std::string &text, std::string (*read)(Sdal_t *));
    // An Ethernet-side flag of one SerDes.
    u32 SerdesFlag(int (*read)(Sdal_t *, uint), u16 address, bool &flag);

    struct Sent {
        u32 status;
        u32 answer;
    };
    // A fresh descriptor and buffer with the command word (and the pattern
    // words), sent.
    Sent Command(u32 code, u32 physicalLane, u32 data, const std::array<u32, 3> &extra = {}, bool versionQuery = false);
    // Sets the fields every DFX command carries: flags, opcode, port byte
    // (0 for the version query) and the service value. The other fields stay
    // as they are: zero in a fresh descriptor, what the completed command
    // left when the descriptor is sent again.
    void Stamp(Descriptor &descriptor, bool versionQuery) const;
    // The descriptor, with a fresh buffer holding the command word (and the
    // pattern words), sent; the descriptor then holds the completion.
    Sent Send(Descriptor &descriptor, u32 code, u32 physicalLane, u32 data, const std::array<u32, 3> &extra = {});
    // The physical lane of a port lane: 0, 1 when the lane is out of range,
    // 0xC86A0003 when the port has no SerDes lane of its own.
    u32 PhysicalLane(u16 lane, u32 *physical);
    // The set commands whose answer must repeat the code.
    u32 Acknowledged(u16 lane, u32 code, u32 data, u32 expected);
    u32 SignedReadBack(u32 code, u16 physicalLane, u32 data, s32 &value);
    // A register of the MAC (neighbour device 2): a register number of a
    // block, or a full address with no block.
    u32 ReadMacRegister(u32 block, u32 address, u32 &value);
    // The register at base + quad * 0x100.
    u32 ReadQuadRegister(u32 base, u32 &value);

    CAdapter *adapter_;
    Sdal_t *sdal_ = nullptr;
    bool pciePath_ = false;
    u64 baseRCorrected_ = 0, baseRUncorrected_ = 0, rsFecCorrected_ = 0, rsFecUncorrected_ = 0;
    std::string anAbilities_;
};

#endif
