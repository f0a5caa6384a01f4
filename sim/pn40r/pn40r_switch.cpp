// The switch behind the switch host interface's PEPs and its switch-manager
// firmware peer.
#include "sim/pn40r/pn40r_switch.h"

#include "sim/blocks/model_log.h"

namespace zkt::sim {

namespace {

// Plays the switch-manager firmware opposite the PF and holds the mailbox words the PF shares with
// its VFs. Data written to the windows is just stored; a write of the PF's header word makes
// HostHeader take new words, pass whole messages to Handle, copy queued messages into the peer's
// half and post the peer's header. Send queues a message for a later version-1 header. The public
// calls take one recursive mutex, which lets SendPvidUpdate and WritePf nest further calls.
u32 MessageWords(u32 header) { return ((header + 0x300000u) >> 22) + 1; }

} // namespace

u32 Pn40rSwitch::ReadPf(u32 word)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (word >= kSmWindowBase && word < kSmWindowEnd)
        return SmWord(word);
    const u32 at = word - kVfWindowBase;
    // PF word 0x18025 is offset 37, so VF 2, word 5, which that VF reaches as its word 0x25.
    return vf_windows_[(at / kVfWindowWords) % kMaxVfs][at % kVfWindowWords];
}

void Pn40rSwitch::WritePf(u32 word, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (word >= kSmWindowBase && word < kSmWindowEnd) {
        // Stored before the peer runs, so the PF has to write its message words first and the
        // header that covers them last.
        SmWord(word) = value;
        if (word == kSmHostHeader)
            HostHeader(value);
        return;
    }
    const u32 at = word - kVfWindowBase;
    vf_windows_[(at / kVfWindowWords) % kMaxVfs][at % kVfWindowWords] = value;
}

u32 Pn40rSwitch::ReadVf(u32 vf, u32 word)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return vf_windows_[vf % kMaxVfs][(word - 0x20) % kVfWindowWords];
}

void Pn40rSwitch::WriteVf(u32 vf, u32 word, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    vf_windows_[vf % kMaxVfs][(word - 0x20) % kVfWindowWords] = value;
}

void Pn40rSwitch::SetPeerMode(PeerMode mode)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    mode_ = mode;
}

void Pn40rSwitch::SetPeerActive(bool active)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    active_ = active;
}

void Pn40rSwitch::SetLportMap(u32 map)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    lport_map_ = map;
}

std::vector<Pn40rSwitch::Message> Pn40rSwitch::received()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return received_;
}

void Pn40rSwitch::Send(const Message &message)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    outgoing_.push_back(message);
}

void Pn40rSwitch::SendPvidUpdate(u16 glort, u16 vlan)
{
    // The length in bits 20-31 is in bytes without the header word: 8 bytes are the two words that
    // follow, with the VLAN in the upper half of the last.
    Send({0x400u | 0x10000u | (8u << 20), 13u | (4u << 20), (u32)vlan << 16 | glort});
}

void Pn40rSwitch::SendErrorRecord(u32 message_id, const u32 (&record)[7])
{
    // The 32 bytes are one attribute word and the 28 bytes of the record, nine words with the
    // header.
    Message message = {message_id | 0x10000u | (32u << 20), 0u | (28u << 20)};
    message.insert(message.end(), record, record + 7);
    Send(message);
}

void Pn40rSwitch::HostHeader(u32 header)
{
    if (!active_ || mode_ == PeerMode::kSilent)
        return;
    const u32 host_tail = header & 0xFFF;
    const u32 host_version = (header >> 12) & 0xF;
    const u32 host_head = (header >> 16) & 0xFFF;
    // A bad version wins over the rest and takes neither branch below, so no words move though a
    // header is still posted. Any of bits 28-31 set counts as a reconnect.
    const u32 version = mode_ == PeerMode::kBadVersion ? 2 : host_version == 0 || (header >> 28) ? 0 : 1;
    if (version == 0) {
        // The PF (re)connects: both index pairs start over.
        peer_tail_ = 1;
        peer_head_ = 1;
        // The start of an unfinished message is dropped with the old indexes, while outgoing_
        // survives the reconnect.
        partial_.clear();
    } else if (version == 1) {
        // The guard ends the loop for a tail the index cannot reach, such as 0 or 600, since
        // indexes run from 1 to 511.
        for (u32 guard = 0; peer_head_ != host_tail && guard < kSmHalf; guard++) {
            partial_.push_back(SmWord(kSmHostHeader + peer_head_));
            peer_head_ = NextIndex(peer_head_);
        }
        // Leftover words stay in partial_, so a message may arrive over several headers. A length
        // of 8 bytes makes (0x800000 + 0x300000) >> 22 = 2, plus the header 3 words.
        while (!partial_.empty() && MessageWords(partial_[0]) <= partial_.size()) {
            const u32 words = MessageWords(partial_[0]);
            Message message(partial_.begin(), partial_.begin() + words);
            partial_.erase(partial_.begin(), partial_.begin() + words);
            Handle(message);
        }
        // Whole messages only, while the PF's head leaves room.
        while (!outgoing_.empty()) {
            const Message &next = outgoing_.front();
            // Counts around 511 usable indexes: a peer tail of 5 and a PF head of 510 leave 6
            // unread words. A head of 0 counts as 1.
            const u32 unread = (peer_tail_ + (kSmHalf - 1) - (host_head ? host_head : 1)) % (kSmHalf - 1);
            if (unread + next.size() > kSmHalf - 2)
                break;
            for (u32 word : next) {
                SmWord(kSmWindowBase + peer_tail_) = word;
                peer_tail_ = NextIndex(peer_tail_);
            }
            outgoing_.pop_front();
        }
    }
    const u32 head = mode_ == PeerMode::kBadIndexes ? 0 : peer_head_;
    // Posted after the words it announces, including answers Handle queued just above when there
    // is room.
    SmWord(kSmWindowBase) = peer_tail_ | version << 12 | head << 16;
}

void Pn40rSwitch::Handle(const Message &message)
{
    AppendToLog(received_, message, kModelCommandLogEntries);
    if ((message[0] & 0xFFFF) == 0x100)
        outgoing_.push_back({0x100u | 0x10000u | (8u << 20), 1u | (4u << 20), lport_map_});
}

} // namespace zkt::sim
