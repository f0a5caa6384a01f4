// The Drummet chipset personality of the 40-gigabit function (MAC type
// 0x50003): the function's SerDes (TESK) space behind the side-band window
// 0xBE708/0xBE70C. The window's command register (bits 15:0 the register,
// bits 30:28 the side-band port; bit 16, the module's LAN bit, is not
// decoded) starts an access: bit 31 reads busy for `busy_reads` reads, then
// bits 19:18 carry the response error; a data write after the command makes
// it a write. Side-band ports 0 and 1 are the devices of a Ravesk TESK space
// (sim/ravesk/), each holding two PHY ports in the block layout (the second
// at +0x4000), each with its link state machine and the lane firmware's
// execution tracker. Read and write faults injected into the space complete
// the access with the response error; a side-band port above 1 answers it
// too. A register may answer 0xDEADBEEF for its next n reads (a register the
// fabric has not made ready).
//
// Also: the PHY-port word of the function (0x1C0480 + 4 pf, bits 1:0 the
// PHY port), the MAC's link status 0x1E2420 + 4 pf whose link-up bit 30
// follows the link of that PHY port, the EMP-reset request register
// 0xB818C (counted and logged;
// the reset itself is the module's firmware reset), and admin-queue return
// codes injected per opcode (on the plain 40-gigabit function too).
//
// Each PHY port has its eye-height monitor (sim/ravesk/ravesk_ehm.h, at
// 0x4000 and 0x8000 of its side-band port), and the firmware RAM behind the
// MAC window 0x83240/0x83248 (sim/ravesk/ravesk_fw_ram.h) holds the
// monitor calibration: the word at 0x505C (0x905C for the second PHY port
// of a side-band port) points at the global block, whose words +0x14 and
// +0x18 give the first PHY port's table and the stride between the PHY
// ports' tables; a table is 21 words, the monitor code in bits 8:0 and the
// slicer level in millivolts in bits 24:16 (both signed), the codes
// -200 + 20 i + the PHY port.
//
// Settings (with "platform drummet"; admin-return-code also without):
//   platform             none | drummet                       (default none)
//   phy-port-word        the function's port word (default: the port)
//   side-band-not-ready  target:register:reads: that register answers
//                        0xDEADBEEF for its next reads (repeatable)
//   side-band-trace      a file: every side-band access appended as a line
//                        "R|W <target> <register in hex> <value in hex>"
//   admin-return-code    opcode:code: the firmware answers every command of
//                        that opcode with the return code (repeatable)
#ifndef ZKT_SIM_DRUMMET_DRUMMET_PLATFORM_H
#define ZKT_SIM_DRUMMET_DRUMMET_PLATFORM_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/register_file.h"
#include "sim/ravesk/ravesk_ehm.h"
#include "sim/ravesk/ravesk_fw_ram.h"
#include "sim/ravesk/ravesk_link.h"
#include "sim/ravesk/ravesk_tesk.h"
#include "sim/ravesk/ravesk_tracker.h"

namespace zkt::sim {

class BrenmoorFirmware;
class VirtualClock;

class DrummetPlatform {
public:
    static constexpr const char *kSettings[] = {"platform", "phy-port-word", "side-band-not-ready", "side-band-trace",
                                                "admin-return-code"};
    static constexpr u32 kSideBandCommand = 0xBE708, kSideBandData = 0xBE70C, kBusy = 0x80000000u,
                         kResponseError = 3u << 18, kPortWords = 0x1C0480, kEmpResetRequest = 0xB818C,
                         kMacLinkStatus = 0x1E2420, kMacLinkUp = 1u << 30,
                         kNotReady = 0xDEADBEEF, kSideBandPorts = 2, kPhyPortsPerSideBand = 2,
                         kKeptAccesses = 4096, kCalibrationPointer = 0x105C, kCalibrationGlobal = 0x1000,
                         kCalibrationTables = 0x2000, kCalibrationWords = 21;

    DrummetPlatform();
    ~DrummetPlatform();

    // False when the key is not the platform's; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    bool active() const { return active_; }
    // Installs the window and the registers on the function (after the
    // 40-gigabit blocks, whose side-band window it replaces); `log` takes
    // the lines of the model's admin log.
    void Install(RegisterFile *registers, VirtualClock *clock, u32 pf, u32 port, BrenmoorFirmware *firmware,
                 std::function<void(const std::string &)> log);

    RaveskTeskModel &space() { return space_; }
    RaveskLinkModel &link(u32 sideBandPort) { return *links_.at(sideBandPort); }
    // The eye-height monitor of a PHY port (0-3).
    RaveskEhmModel &eye(u32 phyPort) { return *eyes_.at(phyPort); }
    RaveskFirmwareRam &ram() { return ram_; }
    // The calibration word i of a PHY port as the firmware keeps it.
    static u32 CalibrationWord(u32 phyPort, u32 i);
    // Knobs: the register answers 0xDEADBEEF for its next `reads` reads;
    // accesses stay busy for this many command-register reads.
    void NotReady(u32 target, u32 reg, u32 reads) { not_ready_[{target, reg}] = reads; }
    void SetBusyReads(u32 reads) { busy_reads_ = reads; }
    u32 emp_requests() const { return emp_requests_; }
    // The latest accesses the window completed (up to 4096), as the trace
    // writes them.
    const std::vector<std::string> &accesses() const { return accesses_; }

private:
    void Command(u32 command);
    void Data(u32 value);
    u32 DataRead(u32 value);
    void Trace(bool write, u32 value);
    // Whether the link of the PHY port the port word names is up.
    bool PhyPortUp() const;

    bool active_ = false;
    bool has_port_word_ = false;
    u32 port_word_ = 0;
    std::map<std::pair<u32, u32>, u32> not_ready_;
    std::string trace_;
    std::vector<std::pair<u16, u16>> return_codes_;

    RegisterFile *registers_ = nullptr;
    u32 pf_ = 0;
    RaveskTeskModel space_{0};
    std::vector<std::unique_ptr<RaveskLinkModel>> links_;
    std::vector<std::unique_ptr<RaveskTracker>> trackers_;
    std::vector<std::unique_ptr<RaveskEhmModel>> eyes_;
    RaveskFirmwareRam ram_;
    u32 busy_reads_ = 1, busy_left_ = 0;
    u32 target_ = 0, reg_ = 0;
    u32 emp_requests_ = 0;
    std::vector<std::string> accesses_;
    std::function<void(const std::string &)> log_;
};

} // namespace zkt::sim

#endif
