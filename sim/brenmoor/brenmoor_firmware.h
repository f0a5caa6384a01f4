// The firmware peer of the simulated 40-gigabit function: it answers the
// admin commands arriving on the PF, tools-queue and VF register sets and
// posts events on their receive rings.
//
// Commands: version (0x0001), driver version (0x0002), queue shutdown
// (0x0003), PF context (0x0004), the NVM semaphore (0x0008/0x0009: owner per
// register set, granted time, busy while another set holds it, refusal as a
// knob), capability lists (0x000A/0x000B, 32-byte elements, "no memory" with
// the size needed when the buffer is short), MAC addresses (0x0107/0x0108),
// PXE mode (0x0110), NVM read, erase, update and rearrange, configuration,
// progress or the update-in-process signal, rollback revision and OEM
// post-update (0x0701-0x0707, 0x0720;
// erase and update need the semaphore, a read is refused while another set
// holds it; erase and update post completion events 0x0702/0x0703 with the
// pointer word of the flash area written through (FPA), and the last page of
// the EMP image module (pointer word 11) resets the firmware into the new
// image; completion events with
// module, offset and length; a checksum update as the last command commits
// the shadow RAM to the other flash bank), the echo command (0x0803: its
// descriptor posted back on the receive ring), alternate RAM (0x0900-0x0906, 64 dwords a PF), debug register
// read, write, modify and dump (0xFF03, 0xFF04, 0xFF07, 0xFF08) and the
// internal data of the ports' clusters (0xFF09 written, 0xFF08 read), the PHY and
// link commands of the port (sim/brenmoor/brenmoor_port.h) and the switch and
// filter commands (sim/brenmoor/brenmoor_switch.h), the traffic-feature
// commands (sim/brenmoor/brenmoor_dcb.h). An unknown opcode answers
// return code 3.
//
// Knobs: return codes per opcode (once, N times or always; before or after
// the command is carried out), no write-back
// for N commands, the critical-error bit, the head moved out of range, an
// answer delay in virtual time; the engines' logs hold every command.
#ifndef ZKT_SIM_BRENMOOR_FIRMWARE_H
#define ZKT_SIM_BRENMOOR_FIRMWARE_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/firmware_capabilities.h"
#include "sim/brenmoor/brenmoor_dcb.h"
#include "sim/brenmoor/brenmoor_nvm.h"
#include "sim/brenmoor/brenmoor_port.h"
#include "sim/brenmoor/brenmoor_switch.h"
#include "sim/core/faults.h"

namespace zkt::sim {

class VirtualClock;

using BrenmoorCapability = FirmwareCapability;

class BrenmoorFirmware {
public:
    enum Queue { kPfQueue = 0, kToolsQueue = 1, kVfQueue = 2, kQueueCount = 3 };
    static constexpr int kAlwaysAnswer = -1;
    static constexpr u32 kAltRamDwordsPerPf = 64;
    static constexpr u32 kAltRamPfs = 16;

    // What the firmware reports and holds; set from the model's settings.
    u16 fw_major = 6, fw_minor = 1, api_major = 1, api_minor = 9;
    u32 fw_build = 0x0001F2A3;
    u32 mac_generation = 2; // 1 or 2; the first refuses preservation bits in an update
    u8 pf = 0;
    u32 sr_words = 2048;
    BrenmoorNvm nvm;
    std::vector<BrenmoorCapability> device_caps;
    std::vector<BrenmoorCapability> function_caps;
    BrenmoorPort port;
    BrenmoorSwitch switch_state;
    // Scheduler, DCB, LLDP, tunnel, RSS, VF-message and DDP commands.
    BrenmoorTraffic traffic;
    u8 lan_mac[6] = {0x02, 0x1E, 0x5A, 0x4E, 0x00, 0x00};
    u8 port_mac[6] = {0x02, 0x1E, 0x5A, 0x4E, 0x10, 0x00};
    u16 mac_flags = 0x10 | 0x40;
    u32 semaphore_granted_ms = 180000;
    // Immediate fields of the NVM configuration (0x0704/0x0705 records of
    // field ID, 0 and value); an ID not held reads as zeros. Feature records
    // (field ID and value) are the entries of the NVM's feature-configuration
    // area (word 0x49) or, for an ID not there, these (zero until written).
    std::map<u16, u16> immediate_fields;
    std::map<u16, u16> feature_records;
    // A rearrangement of the flash (0x0703 without a buffer) runs this long,
    // reporting its progress on 0x0706, and ends with a completion event
    // carrying this return code; the selectors asked for, in order. A
    // rearrangement that succeeds leaves the NVM flat (32) or structured (64).
    u32 rearrange_ms = 3000;
    // Whether the running firmware answers 0x0706 (the transition firmware).
    bool transition_firmware = true;
    // 0x0706 also carries the update-in-process signal: byte 16 = 1 starts
    // an update flow, byte 16 = 0 while one is open ends it (but not from the
    // holder of the NVM, whose polls are a rearrangement's progress). A
    // refused start answers access denied (10), as under a firmware lockdown.
    bool update_start_refused = false;
    u32 update_starts() const { return update_starts_; }
    u32 update_ends() const { return update_ends_; }
    bool update_in_process() const { return update_in_process_; }
    u16 rearrange_code = 0;
    std::vector<u8> rearrangements;
    bool alternate_reset_needed = false;
    // Internal data of the ports' clusters (0xFF09 writes, 0xFF08 reads
    // them back; words never written read as the dump's pattern).
    std::map<u64, u16> internal_data;
    static u64 InternalDataKey(u8 cluster, u8 table, u32 index) { return (u64)cluster << 40 | (u64)table << 32 | index; }

    // A checksum update sent as the last command commits the shadow RAM to
    // the other flash bank: the flash's word 0 (as an NVM read of that word
    // alone shows it) then carries the other bank's indicator in bits 7:6
    // (01 and 10 swapped). With commit_flips_bank false it never moves.
    bool commit_flips_bank = true;
    u8 flash_bank = 0;
    // The admin-queue echo command 0x0803 posts its cookie back on the
    // receive queue; with echo_other_cookie the low cookie of the other of
    // the two loopback phases (1 and 2).
    bool echo_other_cookie = false;

    BrenmoorFirmware();
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    // Register access of the debug commands.
    void SetRegisterAccess(std::function<u32(u32)> read, std::function<void(u32, u32)> write)
    {
        switch_state.SetRegisterAccess(read, write);
        traffic.SetRegisterAccess(read, write);
        read_register_ = std::move(read);
        write_register_ = std::move(write);
    }
    // Which register reads of the debug commands fail (answered EIO, no
    // value): the model's register faults behind the admin queue.
    void SetRegisterReadFault(std::function<bool(u32)> fails) { register_read_fails_ = std::move(fails); }
    // The command handler of one register set's engine.
    DescriptorQueueEngine::Outcome Answer(int queue, QueueDescriptor &desc, std::vector<u8> &buffer);
    void SetEventSink(std::function<void(int queue, const QueueDescriptor &)> sink) { events_ = std::move(sink); }
    // Called when the last page of the EMP image module was written: the
    // firmware resets into the new image.
    void SetEmpReset(std::function<void()> reset) { emp_reset_ = std::move(reset); }
    // The version word of the EMP image (byte 968 of the module at pointer
    // word 11, its halves swapped) as the firmware's major and minor.
    void TakeImageVersion();
    // Writes the running firmware's version into that word of the image.
    void PutImageVersion();

    // An NVM request of the OS network driver: a read, a write (refused with
    // EACCES on a page holding a read-only word), an erase (of length 4 KiB
    // sectors) or the checksum
    // update, on the module whose pointer word is given (0 the shadow RAM);
    // 0 or an OS error number.
    int DriverNvm(u8 module, u32 offset, u8 *data, u32 length, bool write, bool erase, bool checksum);

    // Knobs.
    // The function's faults (the firmware's own until its model gives it the
    // function's): an "admin" command fault answers the command with its
    // status and carries nothing out, unless the status's result byte is
    // success, when the command is answered in full with that status.
    Faults *faults = &own_faults_;
    // An admin command fault for this opcode in place of the one armed:
    // `times` commands (kAlwaysAnswer: every one, 0: none).
    void SetReturnCode(u16 opcode, u16 code, int times = 1)
    {
        faults->SetCommandAnswer("admin", opcode, code, times < 0 ? Faults::kEvery : (u32)times);
    }
    // The command is carried out and its answer written, then fails with code.
    void SetReturnCodeAfterAnswer(u16 opcode, u16 code, int times = 1) { late_codes_[opcode] = {code, times}; }
    void SwallowCommands(int count) { swallow_ = count; }
    // NVM erases and updates raise no completion event.
    void SetNvmEventsDropped(bool dropped) { nvm_events_dropped_ = dropped; }
    void SetCriticalError(u16 opcode, int times) { critical_[opcode] = times; }
    void MoveHeadOutOfRange(int count) { head_out_of_range_ = count; }
    // The NVM semaphore held by a register set (-1: nobody) for this long.
    void HoldNvm(int owner, u64 remaining_ms);
    int nvm_owner() const;
    std::vector<u32> &alternate_ram() { return alternate_ram_; }
    const std::vector<std::string> &driver_names() const { return driver_names_; }
    u32 shutdown_requests() const { return shutdown_requests_; }
    u32 last_shutdown_unloading() const { return last_unloading_; }

private:
    u8 Nvm(int queue, QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Semaphore(int queue, QueueDescriptor &desc, bool request);
    u8 Alternate(QueueDescriptor &desc, std::vector<u8> &buffer);
    // NVM-configuration commands (brenmoor_nvm_config.cpp) and the word
    // offsets of the feature-configuration area's entries.
    u8 NvmConfig(QueueDescriptor &desc, std::vector<u8> &buffer);
    std::vector<u32> FeatureEntries() const;
    u8 Debug(QueueDescriptor &desc, std::vector<u8> &buffer);
    bool ModuleBase(u8 module, u32 *base_bytes) const;
    static u8 FpaPointer(u8 pointer);
    static constexpr u8 kEmpPointerWord = 11;
    u64 NowMs() const;

    VirtualClock *clock_ = nullptr;
    std::function<u32(u32)> read_register_;
    std::function<void(u32, u32)> write_register_;
    std::function<bool(u32)> register_read_fails_;
    std::function<void(int, const QueueDescriptor &)> events_;
    std::function<void()> emp_reset_;
    struct Code {
        u16 code;
        int times;
    };
    Faults own_faults_;
    bool answering_in_full_ = false;
    std::map<u16, Code> late_codes_;
    int link_event_queue_ = kPfQueue;
    std::map<u16, int> critical_;
    int swallow_ = 0;
    bool nvm_events_dropped_ = false;
    int head_out_of_range_ = 0;
    u8 Rearrange(int queue, QueueDescriptor &desc);
    void Echo(int queue, const QueueDescriptor &desc);
    u64 rearrange_start_ms_ = 0, rearrange_end_ms_ = 0;
    int owner_ = -1;
    u64 owner_until_ms_ = 0;
    std::vector<u32> alternate_ram_;
    std::vector<std::string> driver_names_;
    u32 shutdown_requests_ = 0;
    u32 update_starts_ = 0, update_ends_ = 0;
    bool update_in_process_ = false;
    u32 last_unloading_ = 0;
};

} // namespace zkt::sim

#endif
