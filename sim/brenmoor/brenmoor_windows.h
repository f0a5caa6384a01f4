// The register windows of the simulated 40-gigabit function that the family
// adapter reaches through its MAC registers: the SerDes (TESK) window
// 0xA4038/0xA403C (the address reads back unless told not to), the analog
// PCIe window 0xBA000/0xBA004 (lane n at n * 0x1000) and the PCIe LCB
// window 0x9C4C0/0x9C4C4 (bit 31 of the address register busy for a
// settable number of reads) into the Ondel PCIe core's register spaces
// (ondel_pcie_core.h), and
// the port's flow-control register 0x1E4640 + 4 * port, which may refuse to
// clear a number of times.
#ifndef ZKT_SIM_BRENMOOR_WINDOWS_H
#define ZKT_SIM_BRENMOOR_WINDOWS_H

#include "sim/blocks/register_file.h"
#include "sim/blocks/tesk_space.h"
#include "sim/brenmoor/ondel_pcie_core.h"

namespace zkt::sim {

class BrenmoorWindows {
public:
    static constexpr u32 kTeskAddress = 0xA4038, kTeskData = 0xA403C;
    static constexpr u32 kAnalogAddress = 0xBA000, kAnalogData = 0xBA004;
    static constexpr u32 kLcbAddress = 0x9C4C0, kLcbData = 0x9C4C4;
    static constexpr u32 kLcbBusy = 0x80000000u;
    static constexpr u32 kFlowControl = 0x1E4640;
    // The LCB register of the LTSSM position and its value with the link up.
    static constexpr u32 kLtssmRegister = 0x7068, kLtssmLinkUp = 0x00000311u;

    BrenmoorWindows();
    void Install(RegisterFile *registers, u32 port);

    // Settings: the LCB address register reads busy for the next n reads;
    // the flow-control register starts non-zero and refuses n writes of 0;
    // the TESK address register reads back what was written (or not).
    void SetLcbBusyReads(u32 reads) { lcb_busy_reads_ = reads; }
    void SetFlowControlRefusals(u32 refusals);
    void SetTeskReadBack(bool reads_back) { tesk_reads_back_ = reads_back; }

    // The spaces behind the windows (device 0 of each).
    TeskSpace &serdes() { return serdes_; }
    TeskSpace &analog() { return analog_; }
    TeskSpace &lcb() { return lcb_; }
    // The Ondel PCIe core behind the LCB and analog windows.
    OndelPcieCore &pcie() { return pcie_; }
    // Reads of the LCB address register so far.
    u32 lcb_address_reads() const { return lcb_address_reads_; }

private:
    RegisterFile *registers_ = nullptr;
    u32 port_ = 0;
    TeskSpace serdes_, analog_, lcb_;
    OndelPcieCore pcie_;
    u32 lcb_busy_reads_ = 0;
    u32 lcb_address_reads_ = 0;
    u32 flow_control_refusals_ = 0;
    bool tesk_reads_back_ = true;
};

} // namespace zkt::sim

#endif
