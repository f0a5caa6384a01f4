// The iWARP cluster model: each function's window with its index/data pairs
// in front of the board's shared indexed space, the clear-on-read counters
// of the port banks, the frames a port sends and receives (capture, cable,
// PHY loopback) and the hooks of the queue and traffic engines.
#include "sim/vanq/vanq_model.h"

#include "sim/blocks/model_log.h"
#include "sim/blocks/shared_by_key.h"
#include "sim/core/machine.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"
#include "sim/vanq/vanq_board.h"

namespace zkt::sim {

namespace vanq_model {

// Routes a port's BAR 0 accesses to the store behind each register and moves the port's frames.
// Read and Write lock the board, build it and reduce the access to one aligned word; ReadWindow
// and WriteWindow then try the indexed data registers, the engines, the EEPROM and flash, and last
// the port's own window_. SendFrame counts and records a frame before loopback or the cable takes
// it, and arriving frames meet in Deliver. The counters, log and PHYs sit in the shared board
// under its recursive mutex, so Attach, which finds the board, comes before register or frame
// traffic.
constexpr u32 kPair0 = 0x50, kPair1 = 0x58;
constexpr u32 kEepromCommand = 0x20, kEepromData = 0x24, kFlashCommand = 0x28, kFlashData = 0x2C;
constexpr const char *kPortSettings[] = {"pcap", "cable"};

bool IsBroadcast(const Frame &frame)
{
    if (frame.size() < 6)
        return false;
    for (int i = 0; i < 6; i++) {
        if (frame[i] != 0xFF)
            return false;
    }
    return true;
}

// The broadcast address has the group bit (bit 0 of the first byte) set too, so it is excluded
// here to keep the two classes apart.
bool IsMulticast(const Frame &frame)
{
    return !frame.empty() && (frame[0] & 1) && !IsBroadcast(frame);
}

} // namespace vanq_model

using namespace vanq_model;

VanqModel::VanqModel() : engines_(CreateVanqEngines(*this)) {}

VanqModel::~VanqModel()
{
    // Configure may have plugged this object into a cable by its pointer, so it is taken out
    // before its members go.
    UnplugCable(this);
}

ModelDefaults VanqModel::Defaults(u16, u16) const
{
    return NetworkDefaults("bar 0 mem32 4K\n");
}

std::vector<std::string> VanqModel::Settings() const
{
    std::vector<std::string> names;
    names = VanqBoard::SettingNames();
    AppendSettings(&names, kPortSettings);
    AppendSettings(&names, SentFrameFaults::kSettings);
    if (engines_) {
        for (const std::string &name : engines_->Settings())
            names.push_back(name);
    }
    return names;
}

bool VanqModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (VanqBoard::IsSetting(key)) {
        if (!VanqBoard::Apply(board_.get(), key, value, error))
            return false;
        // Kept for Attach to replay: before Attach board_ is null and there is no board to hold
        // the setting. A refused pair is not kept.
        board_settings_.emplace_back(key, value);
        return true;
    }
    // handled separates a refused value from an unknown key: when it stays false, the key goes on
    // to the next owner below.
    if (bool handled = false, ok = sent_faults_.Configure(key, value, error, &handled); handled)
        return ok;
    if (key == "pcap") {
        if (value.empty())
            return RefuseSetting(error, "pcap needs a path");
        if (!pcap_.Open(value))
            return RefuseSetting(error, "pcap file " + value + " cannot be written");
        return true;
    }
    if (key == "cable") {
        if (value.empty())
            return RefuseSetting(error, "cable needs a name");
        cable_ = value;
        PlugCable(this, value);
        return true;
    }
    if (engines_) {
        bool handled = false;
        const bool accepted = engines_->Configure(key, value, error, &handled);
        if (handled)
            return accepted;
    }
    return DeviceModel::Configure(key, value, error);
}

void VanqModel::Attach(const DeviceHost &host)
{
    DeviceModel::Attach(host);
    const PciAddress address = host.function->address();
    port_ = address.function;
    char key[32];
    // The key leaves out the function number, so functions 0 and 1 at segment 0, bus 3, device 0
    // both ask for "vanq 0000:03:00" and get one board.
    snprintf(key, sizeof(key), "vanq %04x:%02x:%02x", address.segment, address.bus, address.device);
    board_ = SharedByKey<VanqBoard>(key);
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    // Configure has already accepted these pairs, so no error text is asked for. They are replayed
    // in the order they were given.
    for (const auto &[name, value] : board_settings_)
        VanqBoard::Apply(board_.get(), name, value, nullptr);
}

VanqBoard &VanqModel::board()
{
    board_->Build(host_.clock);
    return *board_;
}

std::recursive_mutex &VanqModel::lock()
{
    return board_->mutex;
}

u64 VanqModel::Read(int bar, u64 offset, unsigned width)
{
    if (bar != 0 || !board_ || offset >= kWindowBytes)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    board_->Build(host_.clock);
    // One aligned word is read, whatever the width. Two bytes at 0x102 read the word at 0x100 and
    // return its bits 16-31. Side effects cover the whole word too: a one-byte read of a counter
    // through 0x54 clears all of it.
    const u32 aligned = (u32)offset & ~3u;
    const u64 value = ReadWindow(aligned);
    const u32 shift = 8 * ((u32)offset & 3);
    const u64 mask = width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1;
    return (value >> shift) & mask;
}

void VanqModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    if (bar != 0 || !board_ || offset >= kWindowBytes)
        return;
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    board_->Build(host_.clock);
    const u32 aligned = (u32)offset & ~3u;
    u32 word = (u32)value;
    // A narrow write is merged with the word stored in window_, not with ReadWindow's answer,
    // which could have side effects. Writing 0xAB as one byte at 0x101 over 0x11223344 gives shift
    // 8, mask 0xFF00 and the word 0x1122AB44.
    if (width < 4) {
        const u32 shift = 8 * ((u32)offset & 3);
        const u32 mask = ((1u << (8 * width)) - 1) << shift;
        word = (window_[aligned / 4] & ~mask) | (((u32)value << shift) & mask);
    }
    WriteWindow(aligned, word);
}

u32 VanqModel::ReadWindow(u32 offset)
{
    // The index is the word just before the data register, in this function's own window_, so the
    // two ports can select different registers of the shared space without disturbing each other.
    // The index registers themselves go on to the engines and the default case.
    if (offset == kPair0 + 4 || offset == kPair1 + 4)
        return ReadIndexedRegister(window_[(offset - 4) / 4]);
    u32 value = 0;
    if (engines_ && engines_->WindowRead(offset, &value))
        return value;
    switch (offset) {
    case kEepromCommand:
        return board_->eeprom.ReadCommand();
    case kEepromData:
        return board_->eeprom.ReadData();
    case kFlashCommand:
        return board_->flash.ReadCommand();
    case kFlashData:
        return board_->flash.ReadData();
    default:
        return window_[offset / 4];
    }
}

void VanqModel::WriteWindow(u32 offset, u32 value)
{
    if (offset == kPair0 + 4 || offset == kPair1 + 4) {
        WriteIndexedRegister(window_[(offset - 4) / 4], value);
        return;
    }
    if (engines_ && engines_->WindowWrite(offset, value))
        return;
    switch (offset) {
    case kEepromCommand:
        board_->eeprom.WriteCommand(value);
        return;
    case kEepromData:
        board_->eeprom.WriteData(value);
        return;
    case kFlashCommand:
        board_->flash.WriteCommand(value);
        return;
    case kFlashData:
        board_->flash.WriteData(value);
        return;
    default:
        window_[offset / 4] = value;
    }
}

u32 VanqModel::ReadIndexedRegister(u32 reg)
{
    u32 value = 0;
    if (engines_ && engines_->IndexedRead(reg, &value))
        return value;
    // The value is taken before the counter is zeroed, so the reader gets the count up to now and
    // the next read starts from 0. A read that an engine handles returns above and clears nothing
    // here.
    value = board_->Show(reg);
    if (VanqBoard::IsCounter(reg))
        board_->indexed[reg] = 0;
    return value;
}

void VanqModel::WriteIndexedRegister(u32 reg, u32 value)
{
    if (engines_ && engines_->IndexedWrite(reg, value))
        return;
    board_->Store(reg, value);
}

void VanqModel::Reset()
{
    // The window registers and the shared board, with the other port's state in it, keep their
    // values.
    if (engines_)
        engines_->Reset();
}

u32 VanqModel::Indexed(u32 reg) const
{
    return board_ ? board_->Get(reg) : 0;
}

void VanqModel::SetIndexed(u32 reg, u32 value)
{
    // Goes straight into the indexed map, past the engines and Store, so no write side effect
    // runs.
    if (board_)
        board_->indexed[reg] = value;
}

u32 VanqModel::WindowRegister(u32 offset) const
{
    return offset < kWindowBytes ? window_[offset / 4] : 0;
}

void VanqModel::SetWindowRegister(u32 offset, u32 value)
{
    if (offset < kWindowBytes)
        window_[offset / 4] = value;
}

bool VanqModel::LinkUp() const
{
    if (!board_ || !board_->link_up)
        return false;
    u64 now = 0;
    if (host_.clock)
        now = host_.clock->Peek();
    // The board may say the link is up while an injected fault holds it down at this moment of the
    // clock.
    return !const_cast<VanqModel *>(this)->injected_faults().LinkDropped(0, now);
}

bool VanqModel::PhyLoopback() const
{
    // The PHYs are consulted only once the board is built. The mask keeps the index at 0 or 1.
    return board_ && board_->built && board_->phys[port_ & 1].Loopback();
}

void VanqModel::CountTransmit(const Frame &frame)
{
    const u32 bank = this->bank();
    // Port 1's bank lies 0x200 higher, so its byte count is at 0x2300. Each frame adds its size
    // and exactly one to the broadcast, multicast or remaining class; an empty frame falls in the
    // last.
    board_->Add64(0x2100 + bank, frame.size());
    if (IsBroadcast(frame))
        board_->Add(0x2118 + bank, 1);
    else if (IsMulticast(frame))
        board_->Add(0x2138 + bank, 1);
    else
        board_->Add64(0x2108 + bank, 1);
}

void VanqModel::CountReceive(const Frame &frame)
{
    const u32 bank = this->bank();
    board_->Add64(0x213C + bank, frame.size());
    if (IsBroadcast(frame))
        board_->Add(0x2154 + bank, 1);
    else if (IsMulticast(frame))
        board_->Add(0x217C + bank, 1);
    else
        board_->Add64(0x2144 + bank, 1);
}

void VanqModel::SendFrame(const Frame &frame)
{
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    CountTransmit(frame);
    sent_.Append(frame);
    pcap_.Write(frame, host_.clock ? host_.clock->Peek() : 0);
    // On either way the sent-frame faults may lose or corrupt the frame (the
    // counters, the log and the capture keep it as sent).
    Frame arriving = frame;
    // Carries gets the copy because it may alter the bytes, and frame must stay as sent. A lost
    // frame ends here, already counted and captured.
    if (!sent_faults_.Carries(sent_faults_.Count(), arriving))
        return;
    // Tested before LinkUp, so a looped frame comes back even with the link down. The engines may
    // send again from within Deliver, which the recursive lock allows.
    if (PhyLoopback()) {
        Deliver(arriving);
        return;
    }
    if (!LinkUp())
        return;
    SendOnCable(this, cable_, &cable_depth_, arriving, [this](const Frame &f) { Deliver(f); });
}

void VanqModel::FromCable(const Frame &frame, u8 errors)
{
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    // A damaged frame raises only the error counter; its bytes are not counted and the engines do
    // not see it.
    if (errors) {
        board_->Add(0x2180 + bank(), 1);
        return;
    }
    Deliver(frame);
}

void VanqModel::InjectFrame(const Frame &frame)
{
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    Deliver(frame);
}

void VanqModel::Deliver(const Frame &frame)
{
    // Counted first, so an engine that reads the counters while handling the frame finds it
    // included. The callers hold the board's lock.
    CountReceive(frame);
    if (engines_)
        engines_->FrameArrived(frame);
}

void VanqModel::Log(const std::string &line)
{
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    AppendToLog(board_->log, line, kModelCommandLogEntries);
}

std::vector<std::string> VanqModel::log() const
{
    if (!board_)
        return {};
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    return board_->log;
}

void VanqModel::ClearLog()
{
    std::lock_guard<std::recursive_mutex> guard(board_->mutex);
    board_->log.clear();
}

u64 VanqModel::queue_ready_ns() const
{
    return board_ ? board_->queue_ready_ns : 0;
}

} // namespace zkt::sim
