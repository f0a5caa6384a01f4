// The register windows of the simulated 40-gigabit function that the family
// adapter reaches through its MAC registers: the SerDes (TESK) window
// 0xA4038/0xA403C into the family's SerDes block model (the address reads
// back unless told not to; a rising bit 0 of a lane's 0x660 starts its VOM
// engine), the port MAC registers 0x8C200 and 0x8C260 (+ 4 * port) of that
// model (a write of the function's own 0x8C260 with bit 31 set restarts its
// link), the analog PCIe window 0xBA000/0xBA004 (lane n at n * 0x1000, the
// model's PCIe margin readings) and the PCIe LCB
// window 0x9C4C0/0x9C4C4 (bit 31 of the address register busy for a
// settable number of reads) into the PCIe core (sim/blocks/ondel_pcie_core.h), and
// the port's flow-control register 0x1E4640 + 4 * port, which may refuse to
// clear a number of times.
#ifndef ZKT_SIM_BRENMOOR_WINDOWS_H
#define ZKT_SIM_BRENMOOR_WINDOWS_H

#include <functional>

#include "sim/blocks/ondel_pcie_core.h"
#include "sim/blocks/ondel_pcie_counters.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/tesk_space.h"
#include "sim/brenmoor/brenmoor_hss_model.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

class BrenmoorWindows {
public:
    static constexpr u32 kTeskAddress = 0xA4038, kTeskData = 0xA403C;
    static constexpr u32 kAnalogAddress = 0xBA000, kAnalogData = 0xBA004;
    static constexpr u32 kLcbAddress = 0x9C4C0, kLcbData = 0x9C4C4;
    static constexpr u32 kLcbBusy = 0x80000000u;
    static constexpr u32 kFlowControl = 0x1E4640;

    BrenmoorWindows();
    void Install(RegisterFile *registers, u32 port, VirtualClock *clock);

    // Settings: the LCB address register reads busy for the next n reads;
    // the flow-control register starts non-zero and refuses n writes of 0;
    // the TESK address register reads back what was written (or not).
    void SetLcbBusyReads(u32 reads) { lcb_busy_reads_ = reads; }
    void SetFlowControlRefusals(u32 refusals);
    void SetTeskReadBack(bool reads_back) { tesk_reads_back_ = reads_back; }
    // Who hears the function's own port restart its link: a write of its
    // link-mode configuration (0x8C260 + 4 * port) with bit 31 set.
    void SetLinkRestartSink(std::function<void()> sink) { link_restart_ = std::move(sink); }

    // The spaces behind the windows: the SerDes block (its SerDes device 0,
    // MAC device and analog device) and the PCIe core (LCB space, device 0).
    BrenmoorHssModel &serdes() { return serdes_; }
    // Whether a read of this MAC register fails: the TESK window's two
    // registers do while they address a SerDes register armed with a read
    // fault (serdes().FailReads), and the block's port MAC registers do
    // while they are armed themselves (serdes().FailReads on the MAC
    // device), so the fault reaches the driver.
    bool FailsRead(u64 offset) const;
    OndelPcieCore &lcb() { return lcb_; }
    // The PCIe device event counters (MAC registers 0x9C48C-0x9C4B0).
    OndelPcieCounters &counters() { return counters_; }
    // Reads of the LCB address register so far.
    u32 lcb_address_reads() const { return lcb_address_reads_; }

private:
    RegisterFile *registers_ = nullptr;
    u32 port_ = 0;
    BrenmoorHssModel serdes_;
    OndelPcieCore lcb_;
    OndelPcieCounters counters_;
    u32 lcb_busy_reads_ = 0;
    u32 lcb_address_reads_ = 0;
    u32 flow_control_refusals_ = 0;
    bool tesk_reads_back_ = true;
    std::function<void()> link_restart_;
};

} // namespace zkt::sim

#endif
