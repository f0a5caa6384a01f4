// The 40-gigabit firmware peer: answers per opcode, the NVM semaphore, the
// capability lists, NVM commands over the image, alternate RAM, debug
// register access and the knobs that make commands fail.
#include "sim/brenmoor/brenmoor_firmware.h"

#include <errno.h>

#include "sim/blocks/link_retrain.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

using Outcome = DescriptorQueueEngine::Outcome;

// These values go into bytes 6 and 7 of the answered descriptor. Those same bytes can also carry a
// full 16-bit status set by a fault, whose low byte alone decides between success and failure.
[[maybe_unused]] constexpr u8 kRcOk = 0, kRcEperm = 1, kRcEnoent = 2, kRcBadOpcode = 3, kRcEnomem = 9, kRcEacces = 10, kRcEbusy = 12,
             kRcEinval = 14, kRcEio = 5;
// The single resource number that Semaphore arbitrates; a request for or release of another number
// is answered with success and changes nothing.
constexpr u16 kNvmResource = 1;

// The device and function lists differ only in the valid-functions mask, 0xF against 0x3. The VF
// and queue rows scale with pf: pf 2 would give 64 in the VF row and 128 in both queue rows.
std::vector<BrenmoorCapability> DefaultCaps(bool device, u8 pf)
{
    std::vector<BrenmoorCapability> caps = {
        {1, 1, 1, 0, 0},                       // switch mode
        {2, 2, 1, 1, 0},                       // management mode, protocols over MCTP
        {5, 1, device ? 0xFu : 0x3u, 0, 0},    // valid functions
        {18, 1, 1, 0, 0},                      // SR-IOV
        {19, 1, 32, (u32)pf * 32, 0},          // VFs
        {20, 1, 1, 0, 0},                      // VMDQ
        {23, 1, 384, 0, 0},                    // VSIs
        {24, 1, 1, 0x1, 8},                    // DCB
        {33, 1, 1, 0, 0},                      // FCoE
        {64, 1, 512, 7, 0},                    // RSS
        {65, 1, 64, 0, (u32)pf * 64},          // receive queue pairs
        {66, 1, 64, 0, (u32)pf * 64},          // transmit queue pairs
        {67, 1, 129, 0, 0},                    // MSI-X vectors
        {68, 1, 5, 0, 0},                      // MSI-X vectors of a VF
        {69, 1, 8192, 8192, 0},                // flow director
        {70, 1, 1, 0, 0},                      // IEEE 1588
        {97, 1, 1, 0, 2},                      // LED pin 2
        {97, 1, 1, 0, 30},                     // LED pin 30: beyond the table
        {98, 1, 1, 0, 4},                      // SDP pin 4
        {99, 1, 1, 2, 1},                      // MDIO port 1 mode 2
        {100, 1, 0x12345, 0x1, 0},             // CSR write protection
        {241, 2, 3, 1, 2},                     // Flex10
    };
    return caps;
}

} // namespace

// The lambdas set here capture this, so a copied or moved object would hold callbacks that still
// point at the old one. The in-class defaults, sr_words and lan_mac among them, are already in
// place when the body runs.
BrenmoorFirmware::BrenmoorFirmware()
    : device_caps(DefaultCaps(true, 0)), function_caps(DefaultCaps(false, 0)),
      alternate_ram_(kAltRamDwordsPerPf * kAltRamPfs, 0)
{
    nvm.words = BrenmoorNvm::DefaultImage(sr_words);
    // clock_ is looked up when the port asks, so SetClock may come after construction. Until it
    // has, the link is never reported as held down. The retrain time is turned from milliseconds
    // into the clock's nanoseconds.
    port.link_held_down = [this] {
        const u64 retrain_ms = LinkRetrainMs(LinkMedia::Serdes, BrenmoorPort::SpeedMbps(port.state.link_speed));
        return clock_ && faults->LinkDropped(0, clock_->Peek(), retrain_ms * 1000000ull);
    };
    traffic.main_vsi = [this] { return switch_state.VsiNumber(BrenmoorSwitch::kVsiSeid); };
    switch_state.SetDefaultAddress(lan_mac);
    // The queue is read when the event is raised, so events follow the register set that last sent
    // 0x0607 with bit 0 of byte 16 set, and the PF queue before that.
    port.SetEventSink([this](const QueueDescriptor &event) {
        if (events_)
            events_(link_event_queue_, event);
    });
}

// Without a clock time stands at 0, so a semaphore held for a nonzero time does not expire.
u64 BrenmoorFirmware::NowMs() const
{
    return clock_ ? clock_->Peek() / 1000000ull : 0;
}

// Replaces the present holder without asking; the check for another holder is in Semaphore. A
// remaining time of 0 leaves the NVM free, because the end time itself no longer counts as held.
void BrenmoorFirmware::HoldNvm(int owner, u64 remaining_ms)
{
    owner_ = owner;
    owner_until_ms_ = NowMs() + remaining_ms;
}

// Expiry is worked out on each call and owner_ may stay stale, so ask here instead of reading
// owner_. A grant of 180000 ms taken at 1000 ms holds through 180999 and is gone at 181000.
int BrenmoorFirmware::nvm_owner() const
{
    return owner_ >= 0 && NowMs() < owner_until_ms_ ? owner_ : -1;
}

// The knobs act in a fixed order: swallowed commands, critical errors, the head out of range,
// armed faults, the command itself, then late codes. The first two return with the descriptor
// untouched and the command not carried out. queue identifies the register set, and with it the
// holder of the semaphore.
Outcome BrenmoorFirmware::Answer(int queue, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    if (swallow_ > 0) {
        swallow_--;
        return Outcome::NoWriteBack;
    }
    // A positive count runs down to 0 and then stops matching, while a negative one is never
    // decremented and so fails the opcode for good.
    auto critical = critical_.find(opcode);
    if (critical != critical_.end() && critical->second != 0) {
        if (critical->second > 0)
            critical->second--;
        return Outcome::Critical;
    }
    Outcome outcome = Outcome::Complete;
    // This changes the outcome handed to the engine and nothing else: the command is still carried
    // out and its answer written.
    if (head_out_of_range_ > 0) {
        head_out_of_range_--;
        outcome = Outcome::HeadOutOfRange;
    }
    u32 status = 0;
    // The flag keeps the nested call from taking another fault and recursing. A status of 0x0100
    // has a low byte of 0, so the command runs in full and its return code is then overwritten
    // with 0x0100. A status of 0x000A is written at once and nothing runs.
    if (!answering_in_full_ && faults->TakeCommand("admin", opcode, &status)) {
        const u16 code = (u16)status;
        if ((code & 0xFF) == kRcOk) {
            // A success code with more bits set: answer in full, then the code.
            answering_in_full_ = true;
            Answer(queue, desc, buffer);
            answering_in_full_ = false;
        }
        DescPut16(desc, 6, code);
        return outcome;
    }

    u8 rc = kRcOk;
    switch (opcode) {
    case 0x0001:
        DescPut32(desc, 20, fw_build);
        DescPut16(desc, 24, fw_major);
        DescPut16(desc, 26, fw_minor);
        DescPut16(desc, 28, api_major);
        DescPut16(desc, 30, api_minor);
        break;
    case 0x0002:
        driver_names_.emplace_back(buffer.begin(), buffer.end());
        break;
    case 0x0003:
        shutdown_requests_++;
        last_unloading_ = DescGet32(desc, 16);
        break;
    case 0x0004:
        break;
    case 0x0008:
        rc = Semaphore(queue, desc, true);
        break;
    case 0x0009:
        rc = Semaphore(queue, desc, false);
        break;
    case 0x000A:
        rc = AnswerCapabilities(desc, buffer, function_caps);
        break;
    case 0x000B:
        rc = AnswerCapabilities(desc, buffer, device_caps);
        break;
    case 0x0107:
        // The two addresses land at bytes 0 to 5 and 12 to 17, so the size must be checked before
        // the copies write into the buffer.
        if (buffer.size() < 24) {
            rc = kRcEinval;
            break;
        }
        std::copy(lan_mac, lan_mac + 6, buffer.begin());
        std::copy(port_mac, port_mac + 6, buffer.begin() + 12);
        DescPut16(desc, 16, mac_flags);
        break;
    case 0x0108: {
        // The address is split with its first two bytes in the high half: 0x021E and 0x5A4E0000
        // give 02:1E:5A:4E:00:00.
        const u16 high = DescGet16(desc, 18);
        const u32 low = DescGet32(desc, 20);
        const u8 mac[6] = {(u8)(high >> 8), (u8)high, (u8)(low >> 24), (u8)(low >> 16), (u8)(low >> 8), (u8)low};
        std::copy(mac, mac + 6, lan_mac);
        break;
    }
    case 0x0110:
        break;
    case 0x0803:
        Echo(queue, desc);
        break;
    case 0x0701:
    case 0x0702:
    case 0x0703:
        rc = Nvm(queue, desc, buffer);
        break;
    case 0x0704:
    case 0x0705:
        rc = NvmConfig(desc, buffer);
        break;
    case 0x0707:
    case 0x0720:
        break;
    case 0x0706: {
        // Byte 16 set starts an update flow; clear, while one is open, it
        // ends it unless the sender holds the NVM (a rearrangement's progress
        // polls). Any other 0x0706 is the transition firmware's progress.
        if (desc[16] == 1) {
            // A refused start leaves the counters and any open flow as they were.
            if (update_start_refused) {
                rc = kRcEacces;
                break;
            }
            update_starts_++;
            update_in_process_ = true;
            break;
        }
        // With nobody holding the NVM, nvm_owner gives -1, which differs from the sender, so the
        // flow ends. A poll from the holder falls through to the progress answer and leaves the
        // flow open.
        if (update_in_process_ && nvm_owner() != queue) {
            update_ends_++;
            update_in_process_ = false;
            break;
        }
        if (!transition_firmware) {
            rc = kRcBadOpcode;
            break;
        }
        // Percentage of the span set by Rearrange: a 3000 ms run begun at 10000 reads 50 at 11500.
        // Before any rearrangement both times are 0, and the answer is 100.
        const u64 now = NowMs();
        const u64 span = rearrange_end_ms_ - rearrange_start_ms_;
        desc[16] = now >= rearrange_end_ms_ || !span ? 100 : (u8)((now - rearrange_start_ms_) * 100 / span);
        break;
    }
    case 0x0900:
    case 0x0901:
    case 0x0902:
    case 0x0903:
    case 0x0904:
    case 0x0905:
    case 0x0906:
        rc = Alternate(desc, buffer);
        break;
    case 0xFF03:
    case 0xFF04:
    case 0xFF07:
    case 0xFF08:
    case 0xFF09:
        rc = Debug(desc, buffer);
        break;
    default:
        // Set before the port handles the command, so an event raised while it is being answered
        // already goes to this register set.
        if (opcode == 0x0607 && (DescGet16(desc, 16) & 0x1))
            link_event_queue_ = queue;
        // The handlers are asked in turn and the first to accept the opcode ends the chain, so an
        // opcode known to two of them belongs to the earlier one.
        if (!port.Answer(desc, buffer, &rc) && !switch_state.Answer(desc, buffer, &rc) &&
            !traffic.Answer(desc, buffer, &rc))
            rc = kRcBadOpcode;
        break;
    }
    // Runs after the command, so its effects and answer fields stay and only the return code is
    // replaced. Negative times never run out, as with critical errors.
    auto late = late_codes_.find(opcode);
    if (late != late_codes_.end() && late->second.times != 0) {
        if (late->second.times > 0)
            late->second.times--;
        rc = (u8)late->second.code;
    }
    DescPut16(desc, 6, rc);
    return outcome;
}

u8 BrenmoorFirmware::Semaphore(int queue, QueueDescriptor &desc, bool request)
{
    if (DescGet16(desc, 16) != kNvmResource)
        return kRcOk;
    const int owner = nvm_owner();
    if (!request) {
        // Releasing a free or expired semaphore succeeds too; only a live hold by another register
        // set refuses it.
        if (owner == queue || owner < 0) {
            owner_ = -1;
            return kRcOk;
        }
        return kRcEperm;
    }
    // A request from the present holder passes this test and restarts the full granted time.
    // Others are told in bytes 20 to 23 how many milliseconds of the hold are left.
    if (owner >= 0 && owner != queue) {
        DescPut32(desc, 20, (u32)(owner_until_ms_ - NowMs()));
        return kRcEbusy;
    }
    HoldNvm(queue, semaphore_granted_ms);
    DescPut32(desc, 20, semaphore_granted_ms);
    return kRcOk;
}

// Turns a module's pointer word into a byte offset in the image: 0x0100 gives 512, and 0x8010
// gives sector 16, byte 65536. The word is read without a bounds check, so the image must hold
// more words than the highest module number asked for.
bool BrenmoorFirmware::ModuleBase(u8 module, u32 *base_bytes) const
{
    if (module == 0) {
        *base_bytes = 0;
        return true;
    }
    const u16 pointer = nvm.words[module];
    // These two values mean that the module has no place in the image; false lets the callers
    // refuse before they use the base.
    if (pointer == 0xFFFF || pointer == 0x7FFF)
        return false;
    // Bit 15 counts 4 KiB sectors, else the pointer is a word offset.
    *base_bytes = pointer & 0x8000 ? (u32)(pointer & 0x7FFF) << 12 : (u32)pointer * 2;
    return true;
}

u8 BrenmoorFirmware::Nvm(int queue, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    const bool has_buffer = (DescGet16(desc, 0) & DescriptorQueueEngine::kFlagBuf) != 0;
    // Has to come before the checks below, since a rearrangement has no module or range, and
    // Rearrange tests the semaphore itself.
    if (opcode == 0x0703 && !has_buffer)
        return Rearrange(queue, desc);
    // Reads are refused while another register set holds the semaphore,
    // erases and updates unless this one holds it.
    const int owner = nvm_owner();
    if (opcode == 0x0701 ? (owner >= 0 && owner != queue) : owner != queue)
        return kRcEperm;
    u32 base = 0;
    if (!ModuleBase(desc[17], &base))
        return kRcEnoent;
    const u32 length = DescGet16(desc, 18);
    // The offset is 24 bits wide, so byte 23 of the descriptor is ignored. The end is then
    // compared in 64 bits so that the sum cannot wrap, and a range ending exactly at the image's
    // end is accepted.
    const u32 offset = DescGet32(desc, 20) & 0xFFFFFF;
    const u32 start = base + offset;
    if ((u64)start + length > (u64)nvm.words.size() * 2)
        return kRcEinval;
    // The image is kept in 16-bit words with the even byte low: a word of 0x1234 reads as 0x34,
    // then 0x12.
    auto byte_at = [this](u32 at) -> u8 { return (u8)(nvm.words[at / 2] >> (8 * (at % 2))); };
    auto put_byte = [this](u32 at, u8 value) {
        u16 &word = nvm.words[at / 2];
        word = (u16)((at % 2) ? (word & 0x00FF) | value << 8 : (word & 0xFF00) | value);
    };
    if (opcode == 0x0701) {
        if (buffer.size() < length)
            return kRcEinval;
        for (u32 i = 0; i < length; i++)
            buffer[i] = byte_at(start + i);
        // A read of word 0 alone (the flash's control word) shows the bank
        // the last commit went to; longer reads are the shadow RAM's.
        const u8 indicator = (u8)(nvm.words[0] & 0xC0);
        // Flipping both bits swaps the two valid indicators, 0x40 and 0x80. Only the answer
        // changes; the stored word keeps its value.
        if (start == 0 && length == 2 && flash_bank && (indicator == 0x40 || indicator == 0x80))
            buffer[0] ^= 0xC0;
        return kRcOk;
    }
    if (opcode == 0x0703 && buffer.size() < length)
        return kRcEinval;
    if (opcode == 0x0703 && nvm.TouchesReadOnly(start, length))
        return kRcEperm;
    // The first generation knows no preservation of settings in an update.
    if (opcode == 0x0703 && mac_generation == 1 && (desc[16] & 0x06))
        return kRcEinval;
    for (u32 i = 0; i < length; i++)
        put_byte(start + i, opcode == 0x0702 ? 0xFF : buffer[i]);
    // The event repeats bytes 16 to 23 of the command, with the module byte replaced by its flash
    // area's pointer word. The rest of the descriptor is zero, so its return code reads as
    // success.
    if (events_ && !nvm_events_dropped_) {
        QueueDescriptor event{};
        DescPut16(event, 2, opcode);
        for (unsigned i = 16; i < 24; i++)
            event[i] = desc[i];
        event[17] = FpaPointer(desc[17]);
        events_(queue, event);
    }
    // Comes after the words are stored and the event is posted, so the reset finds the finished
    // image and the completion has already gone out. Bit 0 of byte 16 marks the last command of an
    // update.
    if (opcode == 0x0703 && desc[17] == kEmpPointerWord && (desc[16] & 1) && emp_reset_)
        emp_reset_();
    constexpr u32 kChecksumByte = BrenmoorNvm::kChecksumWord * 2;
    // The update must be to module 0, be flagged as last and cover the checksum word's first byte.
    // Two such commits bring flash_bank back to 0.
    if (opcode == 0x0703 && desc[17] == 0 && (desc[16] & 1) && start <= kChecksumByte &&
        start + length > kChecksumByte && commit_flips_bank)
        flash_bank ^= 1;
    return kRcOk;
}

// Copies the first 16 bytes, which include the cookies, and leaves the rest zero. Without an event
// sink the command still succeeds but nothing comes back.
void BrenmoorFirmware::Echo(int queue, const QueueDescriptor &desc)
{
    if (!events_)
        return;
    QueueDescriptor event{};
    for (unsigned i = 0; i < 16; i++)
        event[i] = desc[i];
    DescPut16(event, 6, kRcOk);
    const u32 cookie = DescGet32(desc, 12);
    // Subtracting from 3 turns 1 into 2 and 2 into 1; other cookies are echoed as they came.
    if (echo_other_cookie && (cookie == 1 || cookie == 2))
        DescPut32(event, 12, 3 - cookie);
    events_(queue, event);
}

// Either selector bit, 0x20 or 0x40, must be set; with both, 0x20 decides and the NVM becomes
// flat. Word 0 changes at once, while the completion event comes only after rearrange_ms.
u8 BrenmoorFirmware::Rearrange(int queue, QueueDescriptor &desc)
{
    const u8 selector = desc[16];
    if (!(selector & 0x60))
        return kRcEinval;
    if (nvm_owner() != queue)
        return kRcEperm;
    rearrangements.push_back(selector);
    rearrange_start_ms_ = NowMs();
    rearrange_end_ms_ = rearrange_start_ms_ + rearrange_ms;
    // A rearranged flash carries the NVM structure asked for (flat for 32).
    if (rearrange_code == kRcOk && !nvm.words.empty())
        nvm.words[0] = (u16)(selector & 0x20 ? nvm.words[0] | 0x1000 : nvm.words[0] & ~0x1000);
    if (!events_ || nvm_events_dropped_)
        return kRcOk;
    QueueDescriptor event{};
    DescPut16(event, 2, 0x0703);
    DescPut16(event, 6, rearrange_code);
    event[16] = selector;
    // The event is captured by value because the local is gone when the clock runs this. The
    // firmware object is captured by pointer and must outlive the scheduled call.
    auto post = [this, queue, event] { events_(queue, event); };
    if (clock_)
        clock_->ScheduleAfter((u64)rearrange_ms * 1000000ull, post);
    else
        post();
    return kRcOk;
}

u8 BrenmoorFirmware::FpaPointer(u8 pointer)
{
    // The flash areas the modules are written through: the firmware reports
    // the area's pointer word in its completion event.
    struct Area {
        u8 area;
        // Shorter rows are padded with zeros, which is why the search skips 0; otherwise module 0
        // would match the padding and be reported as area 64.
        u8 modules[10];
    };
    static constexpr Area kAreas[] = {{70, {3, 4, 9, 14, 15, 61, 83, 84, 86, 87}},
                                      {64, {5, 11, 12}},
                                      {68, {77, 79}},
                                      {80, {82}}};
    // Module 83 is reported as 70 and module 11 as 64; a pointer found in no row is returned
    // unchanged.
    for (const Area &area : kAreas)
        for (u8 module : area.modules)
            if (module && module == pointer)
                return area.area;
    return pointer;
}

void BrenmoorFirmware::TakeImageVersion()
{
    u32 base = 0;
    // 972 is the first byte after the two version words, so both must lie inside the image. If
    // they do not, the version held so far stays.
    if (!ModuleBase(kEmpPointerWord, &base) || base + 972 > nvm.words.size() * 2)
        return;
    fw_major = nvm.words[(base + 968) / 2];
    fw_minor = nvm.words[(base + 970) / 2];
}

// The reverse of TakeImageVersion, using the same two words. The checksum is not recomputed here.
void BrenmoorFirmware::PutImageVersion()
{
    u32 base = 0;
    if (!ModuleBase(kEmpPointerWord, &base) || base + 972 > nvm.words.size() * 2)
        return;
    nvm.words[(base + 968) / 2] = (u16)fw_major;
    nvm.words[(base + 970) / 2] = (u16)fw_minor;
}

// Works on the same image as the admin commands but takes no semaphore, posts no event and moves
// no flash bank. Its results are OS error numbers, not admin return codes.
int BrenmoorFirmware::DriverNvm(u8 module, u32 offset, u8 *data, u32 length, bool write, bool erase, bool checksum)
{
    // Takes precedence over the other flags; module, offset, data and length are then ignored.
    if (checksum) {
        BrenmoorNvm::FixChecksum(nvm.words, sr_words);
        return 0;
    }
    u32 base = 0;
    if (!ModuleBase(module, &base))
        return EINVAL;
    // Must come before the range check, so that the check and the loop below both see bytes.
    if (erase)
        length *= 4096; // an erase counts 4 KiB sectors
    const u32 start = base + offset;
    if ((u64)start + length > (u64)nvm.words.size() * 2)
        return EINVAL;
    // The range is widened to whole 4 KiB pages: 0x100 bytes at 0x1800 are tested as 0x1000 to
    // 0x1FFF. A write of at most 2 bytes is refused only if it touches a read-only word itself, so
    // a single word can be changed beside one.
    if ((write || erase) && nvm.TouchesReadOnly(start & ~0xFFFu, ((start + length + 0xFFF) & ~0xFFFu) - (start & ~0xFFFu)) &&
        (length > 2 || nvm.TouchesReadOnly(start, length)))
        return EACCES; // a page that holds a read-only word
    for (u32 i = 0; i < length; i++) {
        u16 &word = nvm.words[(start + i) / 2];
        const unsigned shift = 8 * ((start + i) % 2);
        if (erase || write) {
            // An erase does not read data, so the caller needs no buffer for it.
            const u8 value = erase ? 0xFF : data[i];
            word = (u16)((word & ~(0xFF << shift)) | value << shift);
        } else {
            data[i] = (u8)(word >> shift);
        }
    }
    return 0;
}

// Addresses count dwords over the blocks of all 16 PFs, 0 to 1023, and are not limited to the
// function's own block.
u8 BrenmoorFirmware::Alternate(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    const u32 size = (u32)alternate_ram_.size();
    auto in_range = [size](u32 address, u32 count) { return (u64)address + count <= size; };
    // The second address of a direct pair may be 0xFFFFFFFF: none.
    auto pair_ok = [&](u32 second) { return in_range(DescGet32(desc, 16), 1) && (second == ~0u || in_range(second, 1)); };
    const u32 second = DescGet32(desc, 24);
    switch (opcode) {
    case 0x0900:
        // Both addresses are checked before either is written, so a bad second one leaves the RAM
        // unchanged.
        if (!pair_ok(second))
            return kRcEinval;
        alternate_ram_[DescGet32(desc, 16)] = DescGet32(desc, 20);
        if (second != ~0u)
            alternate_ram_[second] = DescGet32(desc, 28);
        return kRcOk;
    case 0x0901:
    case 0x0903: {
        const u32 address = DescGet32(desc, 16), count = DescGet32(desc, 20);
        // The buffer must be exactly four bytes per dword, neither shorter nor longer; each dword
        // is stored low byte first.
        if (!in_range(address, count) || buffer.size() != (size_t)count * 4)
            return kRcEinval;
        for (u32 i = 0; i < count; i++) {
            if (opcode == 0x0901) {
                alternate_ram_[address + i] = (u32)buffer[4 * i] | (u32)buffer[4 * i + 1] << 8 |
                                              (u32)buffer[4 * i + 2] << 16 | (u32)buffer[4 * i + 3] << 24;
            } else {
                for (u32 b = 0; b < 4; b++)
                    buffer[4 * i + b] = (u8)(alternate_ram_[address + i] >> (8 * b));
            }
        }
        return kRcOk;
    }
    case 0x0902:
        if (!pair_ok(second))
            return kRcEinval;
        DescPut32(desc, 20, alternate_ram_[DescGet32(desc, 16)]);
        DescPut32(desc, 28, second != ~0u ? alternate_ram_[second] : 0);
        return kRcOk;
    case 0x0904:
        desc[16] = alternate_reset_needed ? 0x2 : 0;
        return kRcOk;
    case 0x0905:
        return kRcOk;
    default: // 0x0906: the function's block cleared
        // Each function owns 64 consecutive dwords: pf 1 clears 64 to 127. pf must stay below 16
        // for the block to lie inside the RAM.
        std::fill(alternate_ram_.begin() + pf * kAltRamDwordsPerPf,
                  alternate_ram_.begin() + (pf + 1) * kAltRamDwordsPerPf, 0u);
        return kRcOk;
    }
}

u8 BrenmoorFirmware::Debug(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    if (opcode == 0xFF09) {
        // Internal data of a port's cluster (4 to 7): one word of a table.
        if (desc[16] < 4 || desc[16] > 7)
            return kRcEinval;
        internal_data[InternalDataKey(desc[16], desc[17], DescGet16(desc, 18))] = DescGet16(desc, 20);
        return kRcOk;
    }
    if (opcode == 0xFF08) {
        const u8 cluster = desc[16], table = desc[17];
        const u32 first = DescGet32(desc, 20);
        // One answer holds at most 256 bytes; a longer buffer is cut to that, and its length is
        // reported in bytes 4 and 5.
        const size_t length = buffer.size() < 256 ? buffer.size() : 256;
        // Each byte tells its table and position: table 3, byte 5 reads 0x35. The sum is cut to 8
        // bits, so it wraps for high tables and long dumps.
        for (size_t i = 0; i < length; i++)
            buffer[i] = (u8)(table * 16 + i);
        // Words written into the cluster's table replace the pattern.
        for (size_t word = 0; 2 * word + 1 < length; word++) {
            // Stored words are looked up from the index the command starts at, and go out low byte
            // first. With an odd length the last byte keeps the pattern.
            auto stored = internal_data.find(InternalDataKey(cluster, table, (u32)(first + word)));
            if (stored != internal_data.end()) {
                buffer[2 * word] = (u8)stored->second;
                buffer[2 * word + 1] = (u8)(stored->second >> 8);
            }
        }
        buffer.resize(length);
        DescPut16(desc, 4, (u16)length);
        desc[17] = (u8)(table + 1);
        DescPut32(desc, 20, 0xFFFFFFFFu);
        return kRcOk;
    }
    // Placed after the internal-data commands, which need no register access and work without
    // these callbacks.
    if (!read_register_ || !write_register_)
        return kRcEinval;
    if (opcode == 0xFF03) {
        // Asked before the read, so a failing register is not touched and no value is written into
        // the answer.
        if (register_read_fails_ && register_read_fails_(DescGet32(desc, 20)))
            return kRcEio;
        DescPut32(desc, 24, 0);
        DescPut32(desc, 28, read_register_(DescGet32(desc, 20)));
    } else if (opcode == 0xFF04) {
        write_register_(DescGet32(desc, 20), DescGet32(desc, 28));
    } else {
        const u32 address = DescGet32(desc, 16);
        const u32 old = read_register_(address);
        // Clears the bits of the first mask, then sets those of the second: 0xF0F0 with masks
        // 0x00F0 and 0x000A becomes 0xF00A. The answer carries the value from before the change.
        write_register_(address, (old & ~DescGet32(desc, 24)) | DescGet32(desc, 28));
        DescPut32(desc, 20, old);
    }
    return kRcOk;
}

} // namespace zkt::sim
