// The Ravesk73 transmit equaliser family: one tap set per link mode in the
// port's TESK space (TxEqCtrlRavesk73, the virtual base of the rest), the
// stored-mode, balance-leg and calibration writers (TxEqCtrlRavesk73Int),
// the KR-only Ravesk equaliser, the Ravesk73MLW equaliser with its 2.5G KX
// mode, and TxEqCtrlRavesk73MLWInt that joins the last two lines.
#ifndef AGENT_PHY_TX_EQ_RAVESK73_H
#define AGENT_PHY_TX_EQ_RAVESK73_H

#include <string>

#include "tx_eq_ctrl.h"

class TxEqCtrlRavesk73 : public TxEqCtrl {
public:
    explicit TxEqCtrlRavesk73(CAdapter *adapter);

    u32 getTxCoefs(std::string lane) override;
    u32 setTxCoefs(PHY_PARAM param) override;
    u32 setForceTxCoefs(std::string, bool) override { return ZEL_NOT_IMPLEMENTED; }
    using TxEqCtrl::print;
    u32 print() override { return 0; }
    u32 print(std::string) override { return 0; }
    u32 get10GSFPCoeffs(JSONWriter &out) override;
    u32 get10GANCoeffs(JSONWriter &out) override;
    u32 get1GCoeffs(JSONWriter &out) override;
    u32 SetTxffeStored1GKX(PHY_PARAM) override { return ZEL_NOT_IMPLEMENTED; }
    u32 SetTxffeStored1GSX(PHY_PARAM) override { return ZEL_NOT_IMPLEMENTED; }
    u32 SetTxffeStored1GLX(PHY_PARAM) override { return ZEL_NOT_IMPLEMENTED; }
    u32 SetTxffeStored10GSR(PHY_PARAM) override { return ZEL_NOT_IMPLEMENTED; }
    u32 SetTxffeStored10GLR(PHY_PARAM) override { return ZEL_NOT_IMPLEMENTED; }
    u32 SetTxffeBalanceLeg(PHY_PARAM) override { return ZEL_NOT_IMPLEMENTED; }
    u32 SetTxffeSFI10G(PHY_PARAM param) override;
    u32 SetTxffe10GOpticalObs(PHY_PARAM param) override;
    u32 SetTxffe10GKRPreset(PHY_PARAM param) override;
    u32 SetTxffe10GKRInit(PHY_PARAM param) override;
    u32 SetTxffe10GKRObs(PHY_PARAM param) override;
    u32 SetTxffe1GObs(PHY_PARAM param) override;

    // The mode names in table order (numbers 1 to 11).
    static constexpr int kModeCount = 11;
    static const char *ModeName(int number);

protected:
    // Adapter null, port 0, no tag: the classes that share this part as a
    // virtual base fill it themselves.
    TxEqCtrlRavesk73() = default;
    void Bind(CAdapter *adapter);
    // Registers one more status object with the adapter.
    void AddStatusWriter();

    // The checks of a force request: a known mode (number, 0 for none),
    // a tap sum at most 63, a balance-leg code at most legLimit (unsigned)
    // and every tap within its 6-bit field. 0 or 1.
    static u32 CheckForce(const PHY_PARAM &param, u32 legLimit);
    // Runs the checks, the balance-leg writer and the mode's writer.
    u32 ForceMode(const PHY_PARAM &param, u32 legLimit);
    // The balance leg goes first; the classes without one answer
    // "not implemented", which does not stop the taps.
    u32 ForceBalanceLeg(const PHY_PARAM &param);
    // Reads the modes (table numbers) into out, each under its name.
    u32 AddModes(JSONWriter &out, std::initializer_list<int> numbers);
    // Publishes the collected modes under "TX-COEFFS" in the status object.
    u32 Publish(const JSONWriter &modes);
    // Writes the taps of mode number into its register in its layout.
    u32 WriteModeTaps(int number, const PHY_PARAM &param);

    u32 Read(u32 reg, u32 &value);
    u32 Write(u32 reg, u32 value);

    CAdapter *adapter_ = nullptr;
    u32 port_ = 0;
    std::string statusTag_;
};

// The stored-mode, balance-leg and calibration writers; created by no PHY.
class TxEqCtrlRavesk73Int : public virtual TxEqCtrlRavesk73 {
public:
    explicit TxEqCtrlRavesk73Int(CAdapter *adapter);

    u32 GetTxCalibrationData() override;
    u32 SetTxffeStored1GKX(PHY_PARAM param) override;
    u32 SetTxffeStored1GSX(PHY_PARAM param) override;
    u32 SetTxffeStored1GLX(PHY_PARAM param) override;
    u32 SetTxffeStored10GSR(PHY_PARAM param) override;
    u32 SetTxffeStored10GLR(PHY_PARAM param) override;
    u32 SetTxffeBalanceLeg(PHY_PARAM param) override;

protected:
    TxEqCtrlRavesk73Int() = default;
};

// The Ravesk equaliser of the KestrolmDE family: the KR taps only, the
// adapter's initial taps, and "IXFI" in place of "KR-INIT" and no KR preset
// on device 0x15B0 function 1.
class TxEqCtrlRavesk : public virtual TxEqCtrlRavesk73 {
public:
    explicit TxEqCtrlRavesk(CAdapter *adapter);

    u32 SetTxffe10GKRPreset(PHY_PARAM param) override;
    u32 SetTxffe10GKRInit(PHY_PARAM param) override;
    u32 setTxCoefs(PHY_PARAM param) override;
    u32 getTxCoefs(std::string lane) override;

private:
    bool IsIxfiAdapter() const;
};

// The Ravesk73MLW equaliser: the Ravesk73 modes and 2.5G KX.
class TxEqCtrlRavesk73MLW : public virtual TxEqCtrlRavesk73 {
public:
    explicit TxEqCtrlRavesk73MLW(CAdapter *adapter);

    u32 getTxCoefs(std::string lane) override;
    u32 setTxCoefs(PHY_PARAM param) override;
    u32 get2p5GCoeffs(JSONWriter &out) override;
    virtual u32 SetTxffe2p5GKX(PHY_PARAM param);

protected:
    TxEqCtrlRavesk73MLW() = default;
};

// The Ravesk73MLW equaliser with the Ravesk73Int writers; created by no PHY.
class TxEqCtrlRavesk73MLWInt : public TxEqCtrlRavesk73Int, public TxEqCtrlRavesk73MLW {
public:
    explicit TxEqCtrlRavesk73MLWInt(CAdapter *adapter);
};

#endif
