// RxEyeCtrlRavesk and its variants: the eye-height monitor of the Ravesk
// SerDes. A run sweeps the monitor slicer once below and once above the eye,
// reads the eight-word result FIFO once a second, fits a quadratic to each
// side's log10 error ratios and reports where each reaches 10^-12, as text
// or JSON. The chipset variant reads the monitor calibration from firmware
// RAM; the MLW variant reaches the registers by port.
#ifndef AGENT_PHY_RX_EYE_CTRL_RAVESK_H
#define AGENT_PHY_RX_EYE_CTRL_RAVESK_H

#include <list>
#include <map>
#include <string>
#include <utility>

#include "rx_eye_ctrl.h"
#include "rx_fifo_status.h"

class JSONWriter;

class RxEyeCtrlRavesk : public RxEyeCtrl {
public:
    // The monitor's registers, in the order of the register set.
    enum EhmRegister : u32 {
        kSetup1, kSetup2, kSetup3, kSetup4, kSetup5, kSweepRange, kMonitorControl, kSetup6, kFifoStatus, kAnControl,
        kFifoData0, kCalibrationPointer = kFifoData0 + 8, kEhmRegisters
    };
    static constexpr const char *kTag = "RX-EYE-CTRL-EHM";

    // Registers "RX-EYE-CTRL-EHM" besides the base's "RXEYECTRL".
    explicit RxEyeCtrlRavesk(CAdapter *adapter);

    using RxEyeCtrl::runEhm;
    // A measuring run, a results-only run or a calibration reset: 0, or the
    // status of the first monitor register access that failed (a measuring
    // run then ends at once, without results).
    u32 runEhm(_EHM_PARAMS record) override;

    void initEhm();
    void startEhm(s32 first, s32 second, s32 min, s32 max, s32 err);
    void negative_poll(const _EHM_PARAMS &record);
    void positive_poll(const _EHM_PARAMS &record);
    u32 pollEhm();
    void stopEhm();
    void resetMonCal();
    void restartAn();
    double runCurveFit();
    void printResults(const std::string &selector);
    void storeAllResultsInJson();
    // Empties this component's own result objects (no other component's).
    void clearAllJsonResults();
    void resetData() {}
    void resetPhy() {}

    const std::list<RxFifoStatus> &negativeSamples() const { return negative_; }
    const std::list<RxFifoStatus> &positiveSamples() const { return positive_; }
    double negativeCrossing() const { return negativeCrossing_; }
    double positiveCrossing() const { return positiveCrossing_; }
    const std::list<std::pair<s32, float>> &calibration() const { return calibration_; }
    u32 registerAddress(EhmRegister reg) const { return set_[reg]; }
    u32 page() const { return page_; }

protected:
    // A monitor register access; the first failing one of a run is kept.
    u32 ReadEhm(EhmRegister reg, u32 msb, u32 lsb, u32 &value);
    u32 WriteEhm(EhmRegister reg, u32 msb, u32 lsb, u32 value);
    // Register access of the variant: by sideband page and register set.
    virtual u32 TeskRead(EhmRegister reg, u32 msb, u32 lsb, u32 &value);
    virtual u32 TeskWrite(EhmRegister reg, u32 msb, u32 lsb, u32 value);
    virtual void SendPortLine();
    virtual bool RealRootsInWarning() const { return false; }
    void Verbose(const std::string &text) const;
    void Sweep(const _EHM_PARAMS &record, bool negative);

    CAdapter *adapter_;
    u32 port_;
    u32 page_ = 0;
    u32 set_[kEhmRegisters] = {};
    u8 verbose_ = 0;
    std::string format_;
    std::list<RxFifoStatus> run_;
    std::map<u32, RxFifoStatus> levels_;
    std::list<RxFifoStatus> negative_, positive_;
    double negativeCrossing_ = 0, positiveCrossing_ = 0;
    std::list<std::pair<s32, float>> calibration_;
    JSONWriter *eyeWriter_ = nullptr;  // "RXEYECTRL": the printed results
    JSONWriter *ehmWriter_ = nullptr;  // "RX-EYE-CTRL-EHM": the stored results
    u32 failure_ = 0;                  // the run's first failing access
};

class RxEyeCtrlRavesk73 : public RxEyeCtrlRavesk {
public:
    explicit RxEyeCtrlRavesk73(CAdapter *adapter) : RxEyeCtrlRavesk(adapter) {}
    // Fills the calibration list from the firmware RAM block: 0, or the
    // status of the first access that failed (the list is then empty).
    u32 getCalibrationData() override;
    // One firmware RAM word through the MAC window; first is not used.
    u32 getRamByAddress(u32 first, u32 address);

private:
    u32 ramFailure_ = 0;  // the first failing window access of a calibration read
};

class RxEyeCtrlRavesk73MLW : public RxEyeCtrlRavesk73 {
public:
    // A second "RX-EYE-CTRL-EHM" writer; lookups keep finding the first.
    explicit RxEyeCtrlRavesk73MLW(CAdapter *adapter);

protected:
    u32 TeskRead(EhmRegister reg, u32 msb, u32 lsb, u32 &value) override;
    u32 TeskWrite(EhmRegister reg, u32 msb, u32 lsb, u32 value) override;
    void SendPortLine() override;
    bool RealRootsInWarning() const override { return true; }
};

class RxEyeCtrlRavesk73Int : public RxEyeCtrlRavesk73 {
public:
    explicit RxEyeCtrlRavesk73Int(CAdapter *adapter) : RxEyeCtrlRavesk73(adapter) {}
};

#endif
