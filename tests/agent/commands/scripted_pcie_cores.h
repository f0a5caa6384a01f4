// The simulated PCIe cores behind a scripted adapter: the 40-gigabit
// function's core (LCB window, and the analog window into its SerDes
// block's PCIe lanes) and the 100-gigabit core with its LTSSM logger (LCB
// register spaces 0 and 1), reached through their windows in one register
// file as a family adapter reaches them.
#ifndef ZKT_TESTS_AGENT_COMMANDS_SCRIPTED_PCIE_CORES_H
#define ZKT_TESTS_AGENT_COMMANDS_SCRIPTED_PCIE_CORES_H

#include "adapter_types.h"
#include "sim/blocks/register_file.h"
#include "sim/brenmoor/brenmoor_windows.h"
#include "sim/ozuk/ozuk_lcb_window.h"

class ScriptedPcieCores {
public:
    ScriptedPcieCores() : file_(0x200000)
    {
        ondel_.Install(&file_, 0, nullptr);
        okl_.Install(&file_);
    }
    // The three-argument LCB access: the 40-gigabit core.
    u32 OndelLcb(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode)
    {
        file_.Write32(zkt::sim::BrenmoorWindows::kLcbAddress, address);
        return Data(zkt::sim::BrenmoorWindows::kLcbData, value, mode == PCIE_LCB_READ);
    }
    // The four-argument LCB access: the 100-gigabit core's space (0 or 1).
    u32 OklLcb(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode, E_REGISTER_SPACE_PCIE_LCB space)
    {
        if (static_cast<u32>(space) > 1)
            return ZEL_INVALID_PARAMETER;
        const u32 code = space ? zkt::sim::OzukLcbWindow::kSpace1Code : zkt::sim::OzukLcbWindow::kSpace0Code;
        file_.Write32(zkt::sim::OzukLcbWindow::kControl, address | code << 20);
        return Data(zkt::sim::OzukLcbWindow::kData, value, mode == PCIE_LCB_READ);
    }
    u32 Analog(u32 address, u32 &value, bool read)
    {
        file_.Write32(zkt::sim::BrenmoorWindows::kAnalogAddress, address);
        return Data(zkt::sim::BrenmoorWindows::kAnalogData, value, read);
    }

    zkt::sim::BrenmoorWindows &ondel() { return ondel_; }
    zkt::sim::OzukLcbWindow &okl() { return okl_; }

private:
    u32 Data(u32 reg, u32 &value, bool read)
    {
        if (read)
            value = file_.Read32(reg);
        else
            file_.Write32(reg, value);
        return 0;
    }

    zkt::sim::RegisterFile file_;
    zkt::sim::BrenmoorWindows ondel_;
    zkt::sim::OzukLcbWindow okl_;
};

#endif
