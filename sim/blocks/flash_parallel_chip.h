// A simulated byte-wide parallel flash behind the flash window, driven by
// the classic command cycles. Three kinds: "toggle" parts (unlock cycles
// 0xAA/0x55 at 0x5555/0x2AAA, ID mode, byte program and six-cycle chip or
// sector erase, status by a toggling bit 6 while busy), "page" parts (the
// same unlock, then a page of bytes loaded and programmed as a whole; bytes
// of the page that were not loaded are erased), and "verify" parts (program
// set-up 0x40 and program verify 0xC0, two-cycle erase 0x20 0x20 and erase
// verify 0xA0). Faults: power cut part way through the n-th program or erase.
#ifndef ZKT_SIM_FLASH_PARALLEL_CHIP_H
#define ZKT_SIM_FLASH_PARALLEL_CHIP_H

#include <string>
#include <vector>

#include "sim/blocks/flash_store.h"

namespace zkt::sim {

class VirtualClock;

struct ParallelFlashConfig {
    enum class Kind { Toggle, Page, ProgramVerify };
    Kind kind = Kind::Toggle;
    u16 id = 0xBFD5;
    u64 size = 0x20000;
    u32 page_size = 128;
    u64 byte_program_ns = 20000;
    u64 page_program_ns = 5000000;
    u64 page_load_window_ns = 150000;
    u64 sector_erase_ns = 25000000;
    u64 chip_erase_ns = 100000000;
};

class ParallelFlashChip {
public:
    ParallelFlashChip();
    void Configure(const ParallelFlashConfig &config);
    const ParallelFlashConfig &config() const { return config_; }
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    FlashStore &store() { return store_; }
    static bool KindByName(const std::string &name, ParallelFlashConfig::Kind *kind);
    // A model's "flash-part" setting: "none" (no chip: `present` false) or
    // <JEDEC id>:<size>, which configures the chip; false with the reason for
    // another text.
    bool ConfigurePart(const std::string &value, bool *present, std::string *error);

    // A bus cycle of the window.
    u8 Read(u64 offset);
    void Write(u64 offset, u8 value);

    bool busy() const;
    void CutPowerDuring(u32 operation, u32 per_mille);
    void PowerOn();
    bool powered() const { return powered_; }

    // What happened, for tests.
    u32 programs() const { return programs_; }
    u32 erases() const { return erases_; }
    u32 page_programs() const { return page_programs_; }
    u32 command_cycles() const { return command_cycles_; }

private:
    enum class State { ReadArray, Unlock1, Unlock2, Program, EraseSetup, EraseUnlock1, EraseUnlock2, PageLoad,
                       CmdProgram, CmdEraseSetup, CmdProgramVerify, CmdEraseVerify };
    u64 Now() const;
    bool Cut(u32 *per_mille);
    void CommitPage();
    void WriteToggle(u64 offset, u8 value);
    void WriteProgramVerify(u64 offset, u8 value);

    ParallelFlashConfig config_;
    FlashStore store_;
    VirtualClock *clock_ = nullptr;
    State state_ = State::ReadArray;
    bool id_mode_ = false;
    u64 busy_until_ns_ = 0;
    bool toggle_ = false;
    u64 verify_offset_ = 0;
    u64 page_start_ = 0;
    std::vector<u8> page_;
    std::vector<bool> loaded_;
    u64 last_load_ns_ = 0;
    bool powered_ = true;
    u32 cut_countdown_ = 0;
    u32 cut_per_mille_ = 0;
    u32 programs_ = 0;
    u32 erases_ = 0;
    u32 page_programs_ = 0;
    u32 command_cycles_ = 0;
};

} // namespace zkt::sim

#endif
