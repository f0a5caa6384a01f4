// The simulated 10-gigabit port's DMA engine: transmit rings walked on a
// tail write, frames gathered and offloaded, statistics counted, loopback,
// cable and pcap; received frames filtered and written into a receive ring.
#include "sim/dulme/dulme_dma.h"

#include <stdlib.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"
#include "sim/dulme/dulme_cm_tag.h"
#include "sim/dulme/dulme_esp_checksum.h"
#include "sim/dulme/dulme_fcoe.h"
#include "sim/dulme/dulme_linksec.h"
#include "sim/dulme/dulme_rx_checks.h"
#include "sim/dulme/dulme_tag_headers.h"
#include "sim/blocks/magic_packet.h"
#include "sim/blocks/tunnel_frames.h"

namespace zkt::sim {

namespace {

constexpr size_t kHeldFrames = 64;
constexpr u32 kMacControl = 0x4240, kDmaTxControl = 0x4A80, kReceiveControl = 0x3000,
              kFilterControl = 0x5080;
constexpr u32 kQueueEnable = 1u << 25;
constexpr u32 kDone = 1u;
constexpr u32 kFcoeContext = 0x8000u; // context descriptor type: FCoE
constexpr u32 kIpsecRequest = 0x400u; // advanced data descriptor dword 3: IPsec
constexpr u32 kVxlanPort = 0x507C;
constexpr u32 kThrottleTimer = 0x820; // EITR of vector 0
constexpr u32 kTupleControls = 0xE600, kTupleFilters = 128; // the 5-tuple filters' controls
constexpr u32 kOuterIpError = 1u << 26; // advanced write-back

void Complement(u32 *d)
{
    for (int k = 0; k < 4; k++)
        d[k] = ~d[k];
}

bool Broadcast(const Frame &frame)
{
    return std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
}

// Receive error bits the cable carries, as the legacy error byte reports them.
constexpr u8 kLegacyCrc = 0x01, kLegacySymbol = 0x08, kLegacyL4 = 0x40, kLegacyIp = 0x80;

} // namespace

u32 Crc32c(const u8 *bytes, size_t length)
{
    u32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; b++)
            crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
    }
    return ~crc;
}

DulmeDma::~DulmeDma()
{
    UnplugCable(this);
}

void DulmeDma::Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock, const Options &options,
                       std::function<bool()> phy_loopback)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    registers_ = registers;
    registers_->Watch(kTupleControls, kTupleControls + 4 * kTupleFilters - 1);
    tuple_filters_stores_ = ~0ull;
    memory_ = memory;
    clock_ = clock;
    markers_.clear();
    options_ = options;
    phy_loopback_ = std::move(phy_loopback);
    contexts_.assign(options.tx_queues, Context());
    pending_.assign(options.tx_queues, Pending());
    held_.assign(options.rx_queues, {});
    rsc_.assign(options.zv58 ? 0 : options.rx_queues, {});
    for (u32 q = 0; q < options.tx_queues; q++)
        registers_->OnWrite(TxBlock(q) + 0x18, [this, q](u64, u32, u32) { TailWritten(q); });
    for (u32 q = 0; q < options.rx_queues; q++)
        registers_->OnWrite(RxBlock(q) + 0x18, [this, q](u64, u32, u32) { ReleaseHeld(q); });
    if (!rsc_.empty())
        registers_->OnWrite(kThrottleTimer, [this](u64, u32, u32) { ScheduleRscFlush(); });
    // The first 16 SRRCTL registers answer at 0x1014 + 0x40n too.
    for (u32 q = 0; q < 16; q++)
        registers_->OnWrite(RxBlock(q) + 0x14, [this, q](u64, u32, u32 after) { SetReg(Srrctl(q), after); });
    registers_->OnWrite(kDmaTxControl, [this](u64, u32 before, u32 after) {
        if (!(before & 1u) && (after & 1u)) {
            for (u32 q = 0; q < options_.tx_queues; q++)
                TailWritten(q);
        }
    });
}

bool DulmeDma::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (const bool ok = sent_faults_.Configure(key, value, error, handled); *handled)
        return ok;
    *handled = std::find(std::begin(kSettings), std::end(kSettings), key) != std::end(kSettings);
    if (!*handled)
        return false;
    bool *const switches[] = {&inner_checksums_, &checksums_, &crcs_, &receive_checks_};
    for (size_t i = 0; i < std::size(switches); i++) {
        if (key != kSettings[2 + i])
            continue;
        if (value != "on" && value != "off") {
            if (error)
                *error = key + " is on or off";
            return false;
        }
        *switches[i] = value == "on";
        return true;
    }
    if (key == "loopback-drop-every") {
        char *end = nullptr;
        const unsigned long every = strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end || every > 1000000) {
            if (error)
                *error = "loopback-drop-every is a count from 0 to 1000000";
            return false;
        }
        drop_every_ = (u32)every;
        return true;
    }
    if (!pcap_.Open(value)) {
        if (error)
            *error = "cannot write the pcap file \"" + value + "\"";
        return false;
    }
    return true;
}

void DulmeDma::SetCable(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    cable_ = name;
    PlugCable(this, name);
}

void DulmeDma::SetInverted(bool inverted)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    options_.inverted = inverted;
}

std::vector<Frame> DulmeDma::SentFrames()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return sent_.frames();
}

void DulmeDma::SetSentLogLimits(size_t entries, size_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sent_.SetLimits(entries, bytes);
}

u32 DulmeDma::Reg(u32 offset) const
{
    return registers_->Peek(offset);
}

void DulmeDma::SetReg(u32 offset, u32 value)
{
    registers_->Poke(offset, value);
}

void DulmeDma::Count(u32 offset, u64 amount)
{
    registers_->Add(offset, (u32)amount);
}

void DulmeDma::Count64(u32 low, u64 amount)
{
    registers_->Add64(low, amount);
}

u16 DulmeDma::VxlanPort() const
{
    return options_.tunnel_bit ? (u16)Reg(kVxlanPort) : 0;
}

bool DulmeDma::Loopback() const
{
    return (Reg(kMacControl) & 0x8000u) || (phy_loopback_ && phy_loopback_());
}

// ---- Transmit ----

void DulmeDma::TailWritten(u32 queue)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!memory_ || queue >= options_.tx_queues)
        return;
    const u32 block = TxBlock(queue);
    if (!options_.zv58 && !(Reg(kDmaTxControl) & 1u))
        return;
    if (!(Reg(block + 0x28) & kQueueEnable))
        return;
    const u64 base = (u64)Reg(block + 4) << 32 | Reg(block);
    const u32 count = Reg(block + 8) / 16;
    if (!count)
        return;
    const u32 tail = Reg(block + 0x18) % count;
    u32 head = Reg(block + 0x10) % count;
    while (head != tail) {
        const u64 at = base + (u64)head * 16;
        u32 d[4] = {};
        if (!memory_->Read(at, d, sizeof(d)))
            break;
        const bool inverted = options_.inverted && (d[1] & 0xFF000000u) == 0xFF000000u;
        if (inverted)
            Complement(d);
        Pending &pending = pending_[queue];
        const u32 type = d[2] & 0x20F00000u;
        if (type == 0x20200000u) {
            Context &c = contexts_[queue];
            c.ip_length = d[0] & 0x1FF;
            c.mac_length = (d[0] >> 9) & 0x7F;
            c.vlan = (u16)(d[0] >> 16);
            c.outer_ip_length = (d[1] >> 16) & 0xFF;
            c.tunnel_length = d[1] >> 24;
            c.sa_index = d[1] & 0x3FF;
            c.type = d[2];
            c.l4_length = (d[3] >> 8) & 0xFF;
            c.mss = d[3] >> 16;
        } else {
            const bool advanced = type == 0x20300000u;
            const u32 length = d[2] & 0xFFFF;
            const u64 buffer = (u64)d[1] << 32 | d[0];
            const size_t old = pending.bytes.size();
            pending.bytes.resize(old + length);
            if (length && !memory_->Read(buffer, pending.bytes.data() + old, length))
                pending.bytes.resize(old);
            if (d[2] & 0x40000000u) {
                pending.vlan = true;
                pending.tag = advanced ? contexts_[queue].vlan : (u16)(d[3] >> 16);
            }
            if (advanced) {
                pending.segment |= (d[2] & 0x80000000u) != 0;
                pending.ip_checksum |= (d[3] & 0x100u) != 0;
                pending.l4_checksum |= (d[3] & 0x200u) != 0;
                pending.fcoe |= (d[3] & 0x80u) && (contexts_[queue].type & kFcoeContext);
                pending.cm_tag |= (d[3] & 0x80u) && !(contexts_[queue].type & kFcoeContext);
                pending.tunnel |= options_.tunnel_bit && (d[2] & options_.tunnel_bit);
                pending.linksec |= !options_.zv58 && (d[2] & DulmeLinkSec::kDescriptorBit);
                pending.ipsec |= !options_.zv58 && (d[3] & kIpsecRequest);
                pending.context = contexts_[queue];
            }
            if (d[2] & 0x01000000u)
                Finish(queue, pending);
        }
        // Write-back: the done bit (complemented again on revision 0).
        d[3] |= kDone;
        if (inverted)
            Complement(d);
        memory_->Write(at + 12, &d[3], 4);
        head = head + 1 < count ? head + 1 : 0;
        SetReg(block + 0x10, head);
        const u32 wb_low = Reg(block + 0x38);
        if (wb_low & 1u) {
            const u64 address = (u64)Reg(block + 0x3C) << 32 | (wb_low & ~3u);
            memory_->Write(address, &head, 4);
        }
    }
}

void DulmeDma::Finish(u32 queue, Pending &pending)
{
    Frame frame = std::move(pending.bytes);
    const Context &c = pending.context;
    const bool sctp = (c.type & 0x1000u) != 0;
    if (pending.tunnel) {
        TunnelOffload tunnel;
        tunnel.mac_length = c.mac_length;
        tunnel.outer_ip_length = c.outer_ip_length;
        tunnel.tunnel_length = c.tunnel_length;
        tunnel.ip_length = c.ip_length;
        tunnel.ip_checksum = pending.ip_checksum && checksums_;
        tunnel.l4_checksum = pending.l4_checksum && checksums_;
        tunnel.inner = inner_checksums_;
        ApplyTunnelOffload(frame, tunnel);
        if (pending.vlan)
            InsertVlanTag(frame, pending.tag);
        Send(queue, std::move(frame));
        pending = Pending();
        return;
    }
    TxOffload offload;
    // With checksum insertion off the frames leave with the checksums the
    // host put in them.
    offload.ip_checksum = pending.ip_checksum && checksums_;
    offload.l4_checksum = pending.l4_checksum && !sctp && checksums_;
    if (c.type & kDulmeEspContext) {
        InsertEspChecksums(frame, c.mac_length, c.ip_length, c.type, offload.ip_checksum, offload.l4_checksum);
        offload.ip_checksum = offload.l4_checksum = false;
    }
    offload.segment = pending.segment;
    offload.no_insertion = !checksums_;
    offload.mac_length = c.mac_length;
    offload.ip_length = c.ip_length;
    offload.l4_length = c.l4_length;
    offload.mss = c.mss;
    std::vector<Frame> frames = ApplyTxOffload(std::move(frame), offload);
    for (Frame &out : frames) {
        if (sctp && pending.l4_checksum && crcs_) {
            const FrameLayout layout = ReadLayout(out, c.mac_length, c.ip_length);
            const size_t l4 = layout.valid ? layout.l4_offset : c.mac_length + c.ip_length;
            if (out.size() >= l4 + 12) {
                std::fill(out.begin() + (long)l4 + 8, out.begin() + (long)l4 + 12, 0);
                const u32 crc = Crc32c(out.data() + l4, out.size() - l4);
                for (int i = 0; i < 4; i++)
                    out[l4 + 8 + i] = (u8)(crc >> (8 * i));
            }
        }
        if (pending.fcoe && crcs_)
            PutFcCrc(out);
        if (pending.vlan)
            InsertVlanTag(out, pending.tag);
        const u32 cm_control = Reg(DulmeCmTag::kControl);
        if (pending.cm_tag && DulmeCmTag::On(cm_control))
            DulmeCmTag::Insert(out, VlanTagged(out) ? 16 : 12, (u16)(Reg(DulmeCmTag::kEtherType) >> 16),
                               DulmeCmTag::Flow(cm_control, queue));
        if (pending.ipsec && ipsec_protector_)
            ipsec_protector_(out, c.sa_index);
        if (pending.linksec)
            DulmeLinkSec::Protect(registers_, out);
        Send(queue, std::move(out));
    }
    pending = Pending();
}

void DulmeDma::Send(u32 queue, Frame frame)
{
    if (on_queue_)
        on_queue_(true, queue, frame);
    pcap_.Write(frame, clock_ ? clock_->Peek() : 0);
    const u64 wire = frame.size() + 4;
    Count(0x4080, 1); // good packets transmitted
    Count(0x40D4, 1); // total packets transmitted
    Count64(0x4090, wire);
    Count(0x40D8 + 4 * SizeBucket(wire), 1);
    if (frame.size() >= 6 && Broadcast(frame))
        Count(0x40F4, 1);
    else if (!frame.empty() && (frame[0] & 1))
        Count(0x40F0, 1);
    if (queue < 16) {
        Count(0x6030 + 0x40 * queue, 1);
        Count(options_.zv58 ? 0x6034 + 0x40 * queue : 0x8700 + 8 * queue, wire);
    }
    // The sent-frame faults count every frame, looped back or on the cable;
    // loopback-drop-every counts only the looped ones.
    Frame arriving = frame;
    const bool carried = sent_faults_.Carries(sent_faults_.Count(), arriving);
    if (Loopback() || cable_ == "loopback") {
        if (carried && (!drop_every_ || ++looped_ % drop_every_ != 0))
            Deliver(arriving, 0);
    } else if (CableEnd *peer = CablePeer(this, cable_); carried && peer && depth_ < 4) {
        depth_++;
        peer->FromCable(arriving, 0);
        depth_--;
    }
    // Kept last, so the frame moves into the log (only tests read it back).
    sent_.Append(std::move(frame));
}

// ---- Receive ----

void DulmeDma::FromCable(const Frame &frame, u8 errors)
{
    Receive(frame, errors & kCableCrcError ? kLegacyCrc : (errors & kCableSymbolError ? kLegacySymbol : 0));
}

void DulmeDma::Receive(const Frame &frame, u8 errors)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Deliver(frame, errors);
}

bool DulmeDma::Accepted(const Frame &frame, u8 errors) const
{
    if (frame.size() < 14)
        return false;
    const u32 fctrl = Reg(kFilterControl);
    if (errors && !(fctrl & 0x2u))
        return false;
    if (Broadcast(frame))
        return (fctrl & 0x400u) != 0;
    if ((frame[0] & 1) ? (fctrl & 0x100u) != 0 : (fctrl & 0x200u) != 0)
        return true;
    return AddressEntry(frame) >= 0;
}

int DulmeDma::AddressEntry(const Frame &frame) const
{
    const u32 entries = options_.zv58 ? 16 : 128;
    for (u32 i = 0; i < entries && frame.size() >= 6; i++) {
        const u32 low_offset = i <= 15 ? 0x5400 + 8 * i : 0xA200 + 8 * i;
        const u32 high = Reg(low_offset + 4);
        if (!(high & 0x80000000u))
            continue;
        const u32 low = Reg(low_offset);
        const u8 address[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
        if (std::equal(address, address + 6, frame.begin()))
            return (int)i;
    }
    return -1;
}

void DulmeDma::Deliver(const Frame &received, u8 errors)
{
    if (!(Reg(kReceiveControl) & 1u)) {
        Count(0x3FA0, 1); // missed
        return;
    }
    NoteWakeUp(received);
    // A MACsec frame lands without its SecTAG and integrity value.
    Frame opened;
    u32 security = 0;
    if (!options_.zv58 && received.size() > 13 && received[12] == 0x88 && received[13] == 0xE5) {
        opened = received;
        security = DulmeLinkSec::Open(*registers_, opened);
    }
    const Frame &frame = security ? opened : received;
    if (errors & kLegacyCrc)
        Count(0x4000, 1);
    if (!Accepted(frame, errors))
        return;
    Frame untagged;
    const Frame &checked = Checked(frame, &untagged);
    if (!receive_checks_) {
        // The receive path checks no checksum (receive-checksum-check off).
    } else if (const FoundTunnel tunnel = FindTunnel(frame, VxlanPort()); tunnel.found && options_.tunnel_bit) {
        const TunnelChecks checks = CheckTunnel(frame, tunnel);
        errors |= (checks.inner_ip_good ? 0 : kLegacyIp) | (checks.inner_l4_good ? 0 : kLegacyL4);
    } else if (!IpChecksumGood(checked)) {
        errors |= kLegacyIp;
    } else if (!L4ChecksumGood(checked)) {
        errors |= kLegacyL4;
    }
    const u64 wire = frame.size() + 4;
    Count(0x40D0, 1); // total packets received
    Count64(0x40C0, wire);
    if (!(errors & kLegacyCrc)) {
        Count(0x4074, 1); // good packets received
        Count64(0x4088, wire);
        Count(0x405C + 4 * SizeBucket(wire), 1);
        if (Broadcast(frame))
            Count(0x4078, 1);
        else if (frame[0] & 1)
            Count(0x407C, 1);
    }
    if (!VlanPasses(frame))
        return;
    Classified where = Classify(frame);
    where.status |= security;
    for (const auto &marker : markers_) {
        RxMark mark;
        marker(frame, mark);
        where.info |= mark.info;
        where.status |= mark.status;
        if (mark.steer)
            where.queue = mark.queue;
    }
    if (where.queue >= held_.size())
        where.queue = 0;
    if (!Coalesce(where, frame, errors))
        Land(where, frame, errors);
}

void DulmeDma::NoteWakeUp(const Frame &frame)
{
    const u32 filters = Reg(kWakeUpControl);
    if (!filters)
        return;
    const u32 low = Reg(0x5400), high = Reg(0x5404); // receive address 0, the station
    const u8 station[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
    if (const u32 events = WakeUpEvents(frame, station) & filters)
        SetReg(kWakeUpStatus, Reg(kWakeUpStatus) | events);
}

void DulmeDma::Land(const Classified &where, const Frame &frame, u8 errors)
{
    const u32 queue = where.queue;
    if (!held_[queue].empty() || !Write(where, frame, errors)) {
        if (held_[queue].size() < kHeldFrames)
            held_[queue].push_back({frame, errors, where});
        else
            Count(0x3FA0, 1);
    }
}

const Frame &DulmeDma::Checked(const Frame &frame, Frame *storage) const
{
    DulmeTagSettings tags;
    tags.cts_l2_header = Reg(DulmeTagSettings::kCtsL2Header);
    tags.cts_l2_control = Reg(DulmeTagSettings::kCtsL2Control);
    tags.sia_header = Reg(DulmeTagSettings::kSiaHeader);
    tags.sia_control = Reg(DulmeTagSettings::kSiaControl);
    return UntagFrame(tags, frame, storage) ? *storage : frame;
}

bool DulmeDma::VlanPasses(const Frame &frame) const
{
    if (!(Reg(0x5088) & 0x40000000u) || frame.size() < 16 || frame[12] != 0x81 || frame[13] != 0x00)
        return true;
    const u32 id = ((u32)frame[14] << 8 | frame[15]) & 0xFFF;
    const u32 table = options_.zv58 ? 0x5600 : 0xA000;
    return (Reg(table + 4 * (id >> 5)) >> (id & 31)) & 1u;
}

namespace {

u32 Le32(const u8 *p)
{
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}
u32 Le16(const u8 *p)
{
    return (u32)p[0] | (u32)p[1] << 8;
}

} // namespace

const std::vector<u32> &DulmeDma::TupleFiltersOn() const
{
    const u64 stores = registers_->WatchedStores();
    if (stores != tuple_filters_stores_) {
        tuple_filters_on_.clear();
        for (u32 n = 0; n < kTupleFilters; n++) {
            if (Reg(kTupleControls + 4 * n) & 0x80000000u)
                tuple_filters_on_.push_back(n);
        }
        tuple_filters_stores_ = stores;
    }
    return tuple_filters_on_;
}

DulmeDma::Classified DulmeDma::Classify(const Frame &frame) const
{
    Classified where;
    size_t at = 12;
    u16 tag = 0;
    bool tagged = false;
    if (frame.size() >= 18 && frame[12] == 0x81 && frame[13] == 0x00) {
        tag = (u16)(frame[14] << 8 | frame[15]);
        tagged = true;
        at = 16;
    }
    if (frame.size() < at + 2)
        return where;
    const u16 ether_type = (u16)(frame[at] << 8 | frame[at + 1]);
    for (u32 e = 0; e < 8 && !options_.zv58; e++) {
        const u32 filter = Reg(0x5128 + 4 * e);
        if ((filter & 0x80000000u) && (filter & 0xFFFF) == ether_type) {
            const u32 select = Reg(0xEC00 + 4 * e);
            where.info = 0x8000u | e << 4;
            if (select & 0x80000000u)
                where.queue = (select >> 16) & 0x7F;
            if (filter & 0x08000000u)
                FcoeRedirectQueue(frame, [this](u32 offset) { return Reg(offset); }, options_.fcoe_entries,
                                  options_.fcoe_legacy_only, &where.queue);
            return where;
        }
    }
    const u8 *ip = frame.data() + at + 2;
    const bool ipv4 = ether_type == 0x0800 && frame.size() >= at + 2 + 20 && (ip[0] >> 4) == 4;
    const u32 ip_length = ipv4 ? (ip[0] & 0xFu) * 4 : 0;
    const u8 protocol = ipv4 ? ip[9] : 0;
    const bool ports = ipv4 && (protocol == 6 || protocol == 17 || protocol == 132) &&
                       frame.size() >= at + 2 + ip_length + 4;
    const u8 *l4 = ip + ip_length;
    // Of the 5-tuple filters that match, the one of highest priority
    // (control bits 2-4) wins; the lowest index among equals.
    int best = -1;
    u32 best_priority = 0;
    static const std::vector<u32> kNoFilters;
    const std::vector<u32> &filters = ipv4 && !options_.zv58 ? TupleFiltersOn() : kNoFilters;
    for (u32 n : filters) {
        const u32 control = Reg(kTupleControls + 4 * n);
        if (!(control & 0x80000000u))
            continue;
        const u32 mask = (control >> 25) & 0x1F;
        const u32 codes[] = {6, 17, 132};
        const u32 code = control & 3u;
        const bool protocol_ok = (mask & 0x10) || (code < 3 ? protocol == codes[code] : true);
        const bool source_ok = (mask & 0x1) || Reg(0xE000 + 4 * n) == Le32(ip + 12);
        const bool destination_ok = (mask & 0x2) || Reg(0xE200 + 4 * n) == Le32(ip + 16);
        const u32 port_word = Reg(0xE400 + 4 * n);
        const bool source_port_ok = (mask & 0x4) || (ports && (port_word & 0xFFFF) == Le16(l4));
        const bool destination_port_ok = (mask & 0x8) || (ports && (port_word >> 16) == Le16(l4 + 2));
        const u32 priority = (control >> 2) & 7u;
        if (protocol_ok && source_ok && destination_ok && source_port_ok && destination_port_ok &&
            (best < 0 || priority > best_priority)) {
            best = (int)n;
            best_priority = priority;
        }
    }
    if (best >= 0) {
        where.queue = (Reg(0xE800 + 4 * (u32)best) >> 21) & 0x7F;
        return where;
    }
    const u32 mrqc = Reg(0x5818);
    // The pools (0x5818 low bits): 8 (with bit 0 for RSS) 64 pools of two
    // queues; 0xA 32 pools of four, the queues of a pool hashed by RSS once
    // its hash fields (bits 16-21) are on; 0xB 64 pools of two with RSS. The
    // pool of the destination address's entry (0xA600 + 8e, lowest pool bit)
    // owns its queues from pools x queues on; RSS adds the redirection
    // table's entry.
    u32 pool_base = 0;
    bool rss_in_pool = false;
    const u32 pool_mode = mrqc & 0xFu;
    if (!options_.zv58 && (pool_mode == 0x8u || pool_mode == 0x9u || pool_mode == 0xAu || pool_mode == 0xBu)) {
        const u32 per_pool = pool_mode == 0xAu ? 4 : 2;
        const int entry = AddressEntry(frame);
        const u64 pools = entry < 0 ? 0 : (u64)Reg(0xA604 + 8 * (u32)entry) << 32 | Reg(0xA600 + 8 * (u32)entry);
        for (u32 pool = 0; pool < 64 && pools; pool++) {
            if (pools >> pool & 1) {
                pool_base = per_pool * pool;
                break;
            }
        }
        where.queue = pool_base;
        rss_in_pool = pool_mode == 0xAu ? (mrqc & 0x3F0000u) != 0 : (mrqc & 1u) != 0;
        if (!rss_in_pool || !ipv4)
            return where;
    }
    const bool dcb = !rss_in_pool && (options_.zv58 ? (Reg(0x50A0) & 0x80000000u) != 0 : (mrqc & 2u) != 0);
    if (dcb) {
        const u32 priority = tagged ? tag >> 13 : 0;
        const u32 tc = options_.zv58 ? priority : (Reg(0x3020) >> (3 * priority)) & 7u;
        where.queue = tc * (options_.zv58 ? 8 : 16);
        // The ZV58 with VMDq on (0x581C bit 0): the pool of the address
        // entry (high word bits 18-21) within the class's eight queues.
        if (options_.zv58 && (Reg(0x581C) & 1u)) {
            const int entry = AddressEntry(frame);
            if (entry >= 0)
                where.queue += (Reg(0x5404 + 8 * (u32)entry) >> 18) & 0xFu;
        }
        return where;
    }
    // The ZV58 with VMDq on and no traffic classes: the pool of the address
    // entry is the queue.
    if (options_.zv58 && (Reg(0x581C) & 1u)) {
        const int entry = AddressEntry(frame);
        where.queue = entry < 0 ? 0 : (Reg(0x5404 + 8 * (u32)entry) >> 18) & 0xFu;
        return where;
    }
    // An IPv6 frame (no extension headers) hashes on its addresses, and its
    // ports when it carries TCP and MRQC bit 21 asks for them.
    const bool ipv6 = ether_type == 0x86DD && frame.size() >= at + 2 + 40 && (ip[0] >> 4) == 6;
    if ((rss_in_pool || (mrqc & 1u)) && (ipv4 || ipv6) && !options_.zv58) {
        u8 key[40];
        for (u32 k = 0; k < 10; k++) {
            const u32 word = Reg(0x5C80 + 4 * k);
            for (u32 b = 0; b < 4; b++)
                key[4 * k + b] = (u8)(word >> (8 * b));
        }
        u8 input[36];
        size_t length = 0;
        if (ipv4) {
            std::copy(ip + 12, ip + 20, input);
            length = 8;
            where.info = 2; // IPv4
            if (protocol == 6 && ports && (mrqc & 0x10000u)) {
                std::copy(l4, l4 + 4, input + 8);
                length = 12;
                where.info = 1; // IPv4 TCP
            }
        } else {
            std::copy(ip + 8, ip + 40, input);
            length = 32;
            where.info = 5; // IPv6
            if (ip[6] == 6 && frame.size() >= at + 2 + 40 + 4 && (mrqc & 0x200000u)) {
                std::copy(ip + 40, ip + 44, input + 32);
                length = 36;
                where.info = 3; // IPv6 TCP
            }
        }
        where.hash = ToeplitzHash(key, sizeof(key), input, length);
        const u32 entry = where.hash & 0x7F;
        const u32 word = Reg(0x5C00 + 4 * (entry / 4));
        where.queue = pool_base + ((word >> (8 * (entry & 3))) & 0xF);
    }
    return where;
}

// Writes the frame into the queue's next free descriptor; false when the
// ring is missing, disabled or full.
bool DulmeDma::Write(const Classified &where, const Frame &frame, u8 errors)
{
    const u32 queue = where.queue;
    const u32 block = RxBlock(queue);
    if (!memory_ || !(Reg(block + 0x28) & kQueueEnable))
        return false;
    const u64 base = (u64)Reg(block + 4) << 32 | Reg(block);
    const u32 count = Reg(block + 8) / 16;
    if (!count)
        return false;
    const u32 head = Reg(block + 0x10) % count;
    const u32 tail = Reg(block + 0x18) % count;
    if (head == tail)
        return false;
    const u64 at = base + (u64)head * 16;
    u32 d[4] = {};
    if (!memory_->Read(at, d, sizeof(d)))
        return false;
    const bool inverted = options_.inverted && (d[1] & 0xFF000000u) == 0xFF000000u;
    if (inverted)
        Complement(d);
    Frame untagged;
    DulmeRxChecks checks = CheckReceivedHeaders(Checked(frame, &untagged), Reg(0x5008));
    const FoundTunnel tunnel = options_.tunnel_bit ? FindTunnel(frame, VxlanPort()) : FoundTunnel();
    const bool outer_ip_bad = tunnel.found && !CheckTunnel(frame, tunnel).outer_ip_good;
    if (tunnel.found) // the checksum-computed bits of the inner headers the port checked
        checks.status |= CheckReceivedHeaders(InnerFrame(frame, tunnel), 0).status;
    if (!receive_checks_)
        checks.status = 0;
    u16 tag = 0;
    const bool strip = (Reg(block + 0x28) & 0x40000000u) != 0 || (options_.zv58 && (Reg(0x5088) & 0x80000000u));
    // A copy only for a tag that comes off; else the frame lands as it came.
    Frame stripped;
    const bool vlan = strip && VlanTagged(frame);
    if (vlan) {
        stripped = frame;
        StripVlanTag(stripped, &tag);
    }
    const Frame &landed = vlan ? stripped : frame;
    const u32 srrctl = Reg(Srrctl(queue));
    const bool advanced = ((srrctl >> 25) & 7u) != 0;
    const u32 size = (srrctl & 0x3F) ? (srrctl & 0x3F) * 1024 : 2048;
    const u32 length = (u32)std::min<size_t>(landed.size(), size);
    const u64 buffer = (u64)d[1] << 32 | d[0];
    memory_->Write(buffer, landed.data(), length);
    if (advanced) {
        u32 se = kDone | 0x2u | (vlan ? 0x8u : 0);
        se |= (errors & kLegacyCrc) ? 1u << 24 : 0;
        se |= (errors & kLegacySymbol) ? 1u << 27 : 0;
        se |= (errors & kLegacyL4) ? 1u << 30 : 0;
        se |= (errors & kLegacyIp) ? 1u << 31 : 0;
        se |= outer_ip_bad ? kOuterIpError : 0;
        d[0] = where.info | checks.packet_type;
        d[1] = where.hash;
        d[2] = se | where.status | checks.status | (where.coalesced & 0xFu) << 17;
        d[3] = length | (u32)tag << 16;
    } else {
        d[2] = length;
        d[3] = kDone | 0x2u | (vlan ? 0x8u : 0) | checks.status | (u32)errors << 8 | (u32)tag << 16;
    }
    if (inverted)
        Complement(d);
    memory_->Write(at, d, sizeof(d));
    SetReg(block + 0x10, head + 1 < count ? head + 1 : 0);
    if (queue < 16) {
        Count(0x1030 + 0x40 * queue, 1);
        Count(0x1034 + 0x40 * queue, landed.size() + 4);
    }
    if (on_queue_)
        on_queue_(false, queue, landed);
    return true;
}

void DulmeDma::AddRxMarker(std::function<void(const Frame &, RxMark &)> marker)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    markers_.push_back(std::move(marker));
}

void DulmeDma::ReleaseHeld(u32 queue)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (queue < held_.size() && !held_[queue].empty() &&
           Write(held_[queue].front().where, held_[queue].front().frame, held_[queue].front().errors))
        held_[queue].pop_front();
}

} // namespace zkt::sim
