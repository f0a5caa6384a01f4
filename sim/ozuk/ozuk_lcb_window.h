// The PCIe link-control-block (LCB) window of the simulated 100-gigabit
// function: the control register 0x9E944 (bits 19-0 the LCB register, bits
// 26-20 the window code, bit 31 busy for a settable number of reads) and the
// data register 0x9E940, which reach the PCIe core's register file: window
// code 0x7E register space 0, code 0x7F register space 1. The LTSSM logger
// (ozuk_ltssm_logger.h) answers its registers of space 0; the error and
// count registers 0x620, 0x624, 0x99C and 0xB8C of space 0 clear the bits
// written to them (sim/blocks/clear_by_write.h); the link's registers
// follow the PCIe link (ozuk_pcie_link.h); every other register is 32-bit
// storage (device = space in the register file).
#ifndef ZKT_SIM_OZUK_LCB_WINDOW_H
#define ZKT_SIM_OZUK_LCB_WINDOW_H

#include "sim/blocks/register_file.h"
#include "sim/blocks/tesk_space.h"
#include "sim/ozuk/ozuk_ltssm_logger.h"
#include "sim/ozuk/ozuk_pcie_link.h"

namespace zkt::sim {

class OzukLcbWindow {
public:
    static constexpr u32 kControl = 0x9E944, kData = 0x9E940;
    static constexpr u32 kBusy = 0x80000000u, kAddressMask = 0xFFFFF;
    static constexpr u32 kSpace0Code = 0x7E, kSpace1Code = 0x7F;

    void Install(RegisterFile *registers);
    // The control register reads busy for the next n reads.
    void SetBusyReads(u32 reads) { busy_reads_ = reads; }
    u32 control_reads() const { return control_reads_; }
    // Once the control register selects this LCB register it reads busy for
    // good, so the next access through the window times out; a fault the
    // tests inject. 0xFFFFFFFF (the default) sticks none.
    void SetStuckAddress(u32 address) { stuck_address_ = address; }

    // The PCIe core's register spaces (device 0 and 1) and the logger.
    TeskSpace &core() { return core_; }
    OzukLtssmLogger &logger() { return logger_; }
    OzukPcieLink &link() { return link_; }

private:
    // The space the window code selects, or -1 for a code that reaches none.
    int Space() const;
    u32 Read();
    void Write(u32 value);

    RegisterFile *registers_ = nullptr;
    TeskSpace core_;
    OzukLtssmLogger logger_;
    OzukPcieLink link_;
    u32 busy_reads_ = 0;
    u32 control_reads_ = 0;
    u32 stuck_address_ = 0xFFFFFFFFu;
};

} // namespace zkt::sim

#endif
