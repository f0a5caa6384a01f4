// The parallel flash chip's command state machines.
#include "sim/blocks/flash_parallel_chip.h"

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {
// Bus writes step a state machine that collects command sequences, and bus reads return array
// data, the ID or a busy status depending on the state left behind. One of two write decoders is
// chosen by the configured kind: one wants unlock cycles, the other takes single command bytes.
// Programs and erases change the store at once, while a busy deadline on the virtual clock makes
// them appear to take time. A power cut can be armed to strike a chosen operation, after which the
// chip ignores the bus until PowerOn or Configure.
constexpr u64 kUnlockAddress1 = 0x5555;
constexpr u64 kUnlockAddress2 = 0x2AAA;
constexpr u64 kSectorSize = 4096;
} // namespace

ParallelFlashChip::ParallelFlashChip()
{
    Configure(ParallelFlashConfig{});
}

bool ParallelFlashChip::ConfigurePart(const std::string &value, bool *present, std::string *error)
{
    // "none" leaves the chip's configuration untouched and just reports it absent. On a refused
    // value, present is not written.
    if (value == "none") {
        *present = false;
        return true;
    }
    const size_t colon = value.find(':');
    unsigned long id = 0;
    std::uint64_t size = 0;
    if (colon == std::string::npos || !ParseSettingNumber(value.substr(0, colon), 0xFFFF, &id) ||
        !ParseSettingSize(value.substr(colon + 1), &size) || size == 0)
        return RefuseSetting(error, "flash-part is none or <JEDEC id>:<size>");
    ParallelFlashConfig config;
    config.id = (u16)id;
    config.size = size;
    Configure(config);
    *present = true;
    return true;
}

bool ParallelFlashChip::KindByName(const std::string &name, ParallelFlashConfig::Kind *kind)
{
    if (name == "toggle")
        *kind = ParallelFlashConfig::Kind::Toggle;
    else if (name == "page")
        *kind = ParallelFlashConfig::Kind::Page;
    else if (name == "verify")
        *kind = ParallelFlashConfig::Kind::ProgramVerify;
    else
        return false;
    return true;
}

void ParallelFlashChip::Configure(const ParallelFlashConfig &config)
{
    config_ = config;
    // The page size is used as a divisor when page starts are computed, so 0 must not get through.
    if (config_.page_size == 0)
        config_.page_size = 1;
    store_.Reset(config.size);
    state_ = State::ReadArray;
    id_mode_ = false;
    busy_until_ns_ = 0;
    powered_ = true;
}

u64 ParallelFlashChip::Now() const
{
    // Without a clock time stands at 0, so an operation with a nonzero duration stays busy until
    // PowerOn or Configure, and a page's load window does not run out.
    return clock_ ? clock_->Peek() : 0;
}

bool ParallelFlashChip::busy() const
{
    return Now() < busy_until_ns_;
}

void ParallelFlashChip::CutPowerDuring(u32 operation, u32 per_mille)
{
    // The count is in program, page or erase operations: 1 cuts the next one, 0 arms nothing.
    cut_countdown_ = operation;
    cut_per_mille_ = per_mille > 1000 ? 1000 : per_mille;
}

void ParallelFlashChip::PowerOn()
{
    // The store is not touched, so whatever a cut operation left behind can be read after power
    // returns.
    powered_ = true;
    busy_until_ns_ = 0;
    state_ = State::ReadArray;
    id_mode_ = false;
}

bool ParallelFlashChip::Cut(u32 *per_mille)
{
    *per_mille = 1000;
    // With a count of 2 the first operation passes and the second is cut. The counter then rests
    // at 0, so the cut strikes once. Callers must call this once per operation, or the count
    // drifts.
    if (cut_countdown_ > 0 && --cut_countdown_ == 0) {
        *per_mille = cut_per_mille_;
        powered_ = false;
        return true;
    }
    return false;
}

// A loaded page is programmed once the load window has passed or the bus
// is read.
void ParallelFlashChip::CommitPage()
{
    if (state_ != State::PageLoad)
        return;
    // Leaving the load state first makes a further commit do nothing.
    state_ = State::ReadArray;
    for (u64 i = 0; i < page_.size(); i++) {
        // Bytes of the page that were not loaded end up erased; their old contents are not kept,
        // so software must load the full page to preserve them.
        if (!loaded_[i])
            page_[i] = 0xFF;
    }
    page_programs_++;
    u32 cut = 1000;
    const bool cut_off = Cut(&cut);
    // The page is erased and written as one step.
    store_.ErasePart(page_start_, page_.size(), cut);
    store_.ProgramPart(page_start_, page_.data(), page_.size(), cut);
    // After a cut no deadline is set, as the chip is off and PowerOn clears it anyway.
    if (!cut_off)
        busy_until_ns_ = Now() + config_.page_program_ns;
}

u8 ParallelFlashChip::Read(u64 offset)
{
    if (!powered_)
        return 0xFF;
    // Committing comes before the busy test, so the read that ends the load already returns busy
    // status and not array data.
    if (state_ == State::PageLoad)
        CommitPage();
    if (busy()) {
        // Successive reads differ in bit 6 until the deadline passes, so software can poll until
        // two reads match.
        toggle_ = !toggle_;
        return toggle_ ? 0x40 : 0x00; // bit 6 toggles on every read while busy
    }
    // An ID of 0x1234 reads as 0x12 at offset 0 and 0x34 at offset 1.
    if (id_mode_)
        return offset == 0 ? (u8)(config_.id >> 8) : offset == 1 ? (u8)config_.id : 0xFF;
    if (state_ == State::CmdProgramVerify || state_ == State::CmdEraseVerify) {
        // Erase verify uses the address latched with its command, program verify that of this
        // read. Either serves one read, then the array is back.
        const u64 at = state_ == State::CmdEraseVerify ? verify_offset_ : offset;
        state_ = State::ReadArray;
        return store_.Byte(at);
    }
    return store_.Byte(offset);
}

void ParallelFlashChip::Write(u64 offset, u8 value)
{
    if (!powered_)
        return;
    // A byte arriving after the window starts the page program, and is then itself dropped by the
    // busy test below if the program takes time.
    if (state_ == State::PageLoad && Now() - last_load_ns_ > config_.page_load_window_ns)
        CommitPage();
    if (busy())
        return;
    command_cycles_++;
    if (config_.kind == ParallelFlashConfig::Kind::ProgramVerify)
        WriteProgramVerify(offset, value);
    else
        WriteToggle(offset, value);
}

void ParallelFlashChip::WriteToggle(u64 offset, u8 value)
{
    u32 cut = 1000;
    // States that expect data or a final erase command are handled before the 0xF0 reset, so a
    // data byte of 0xF0 is programmed and does not reset the chip.
    switch (state_) {
    case State::PageLoad:
        // The first byte fixes the page: with 128-byte pages, offset 300 gives a start of 256.
        if (page_start_ == (u64)-1)
            page_start_ = offset - offset % config_.page_size;
        // A byte for another page ends the load and is itself lost.
        if (offset - offset % config_.page_size != page_start_) {
            CommitPage();
            return;
        }
        page_[offset - page_start_] = value;
        loaded_[offset - page_start_] = true;
        last_load_ns_ = Now();
        return;
    case State::Program:
        state_ = State::ReadArray;
        programs_++;
        if (Cut(&cut)) {
            store_.ProgramPart(offset, &value, 1, cut);
            return;
        }
        store_.Program(offset, &value, 1);
        busy_until_ns_ = Now() + config_.byte_program_ns;
        return;
    case State::EraseUnlock2:
        state_ = State::ReadArray;
        // Chip erase must come at the unlock address, while for sector erase the offset names the
        // sector: 0x2345 erases from 0x2000. Other values drop the sequence.
        if (value == 0x10 && offset == kUnlockAddress1) {
            erases_++;
            const bool cut_off = Cut(&cut);
            store_.ErasePart(0, store_.size(), cut);
            if (!cut_off)
                busy_until_ns_ = Now() + config_.chip_erase_ns;
        } else if (value == 0x30) {
            erases_++;
            const u64 start = offset - offset % kSectorSize;
            const bool cut_off = Cut(&cut);
            store_.ErasePart(start, kSectorSize, cut);
            if (!cut_off)
                busy_until_ns_ = Now() + config_.sector_erase_ns;
        }
        return;
    default:
        break;
    }
    if (value == 0xF0) {
        state_ = State::ReadArray;
        id_mode_ = false;
        return;
    }
    switch (state_) {
    case State::ReadArray:
        // A wrong address or value at an unlock step falls back to reading, and the sequence must
        // start again from 0xAA.
        state_ = value == 0xAA && offset == kUnlockAddress1 ? State::Unlock1 : State::ReadArray;
        return;
    case State::Unlock1:
        state_ = value == 0x55 && offset == kUnlockAddress2 ? State::Unlock2 : State::ReadArray;
        return;
    case State::Unlock2:
        state_ = State::ReadArray;
        if (offset != kUnlockAddress1)
            return;
        if (value == 0x90) {
            // ID mode is a flag apart from the state, so it lasts through further commands until
            // 0xF0, PowerOn or Configure clears it.
            id_mode_ = true;
        } else if (value == 0xA0) {
            if (config_.kind == ParallelFlashConfig::Kind::Page) {
                state_ = State::PageLoad;
                page_start_ = (u64)-1; // set by the first byte
                page_.assign(config_.page_size, 0xFF);
                loaded_.assign(config_.page_size, false);
                last_load_ns_ = Now();
            } else {
                state_ = State::Program;
            }
        } else if (value == 0x80) {
            // An erase needs a second unlock pair: 0xAA, 0x55, 0x80, 0xAA, 0x55, then 0x10 or
            // 0x30.
            state_ = State::EraseSetup;
        }
        return;
    case State::EraseSetup:
        state_ = value == 0xAA && offset == kUnlockAddress1 ? State::EraseUnlock1 : State::ReadArray;
        return;
    case State::EraseUnlock1:
        state_ = value == 0x55 && offset == kUnlockAddress2 ? State::EraseUnlock2 : State::ReadArray;
        return;
    default:
        state_ = State::ReadArray;
        return;
    }
}

void ParallelFlashChip::WriteProgramVerify(u64 offset, u8 value)
{
    u32 cut = 1000;
    // A pending program takes this byte as data whatever its value, so the test must precede the
    // command decoding.
    if (state_ == State::CmdProgram) {
        state_ = State::ReadArray;
        programs_++;
        if (Cut(&cut)) {
            store_.ProgramPart(offset, &value, 1, cut);
            return;
        }
        store_.Program(offset, &value, 1);
        // This kind is busy for half the configured byte time, so 20000 ns becomes 10000.
        busy_until_ns_ = Now() + config_.byte_program_ns / 2;
        return;
    }
    if (state_ == State::CmdEraseSetup) {
        state_ = State::ReadArray;
        // The erase command must be written twice; a different second byte cancels it.
        if (value == 0x20) {
            erases_++;
            const bool cut_off = Cut(&cut);
            store_.ErasePart(0, store_.size(), cut);
            if (!cut_off)
                busy_until_ns_ = Now() + config_.chip_erase_ns / 10;
        }
        return;
    }
    // A new command leaves ID mode; 0x90 below turns it on again.
    id_mode_ = false;
    switch (value) {
    case 0x40:
        state_ = State::CmdProgram;
        return;
    case 0xC0:
        state_ = State::CmdProgramVerify;
        return;
    case 0x20:
        state_ = State::CmdEraseSetup;
        return;
    case 0xA0:
        state_ = State::CmdEraseVerify;
        // The address comes with the command here, and the next read returns that byte whatever
        // offset it uses.
        verify_offset_ = offset;
        return;
    case 0x90:
        id_mode_ = true;
        state_ = State::ReadArray;
        return;
    default:
        state_ = State::ReadArray;
        return;
    }
}

} // namespace zkt::sim
