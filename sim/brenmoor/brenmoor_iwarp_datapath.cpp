// The iWARP engine peer's data path: SQ WQEs read by valid bit and polarity
// behind a QP's doorbell, payload moved through registered STags (or bus
// addresses with STag 0) into the connected QP's posted receive buffers or a
// remote region, completions written by polarity into the CQs with the SQ
// tail in the QP's shadow area, completion events for armed CQs, the flush
// command's error completions and the asynchronous events, and the protocol
// counters each work request advances.
#include <stdio.h>

#include <algorithm>

#include "sim/brenmoor/brenmoor_iwarp.h"
#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

// Carries out posted work inside the doorbell call: SqDoorbell walks the send ring, RunSqWqe
// executes one WQE against host memory, and WriteCqe reports the result and may raise an event
// through WriteCeqe. Memory is reached through RegionAddress, with Gather building one flat
// payload and Scatter spreading it out again. Both ends of a connection live in the same qps map,
// so a send also consumes the peer's receive WQE and writes the peer's completion before the
// sender's own. Ring positions and their polarity bits must move together, since the polarity
// tells a fresh entry from one of the previous lap.
constexpr u64 kValidBit = 1ull << 63;
constexpr u64 kErrorBit = 1ull << 55;
constexpr u64 kSqCompletion = 1ull << 62;
constexpr u64 kImmediateValid = 1ull << 53;
// Engine error codes of a work request.
constexpr u16 kMajorNoPeer = 0x0003, kMajorNoReceive = 0x0004, kMajorLength = 0x0006, kMajorBadStag = 0x0007;
constexpr u16 kMajorFlushed = 0x0005, kMinorFlushed = 0x0001;

constexpr auto Field = &BrenmoorIwarp::Field;

// Quanta of an SQ WQE from its header.
u32 QuantaOf(u64 header)
{
    const u32 op = Field(header, 32, 6);
    if ((header >> 57) & 1) {
        const u32 length = Field(header, 48, 7);
        // Inline data fills 16 bytes of the first quantum and then whole 32-byte quanta, so the
        // steps fall at 16, 48 and 80; 49 bytes need a third quantum.
        return length <= 16 ? 1 : length <= 48 ? 2 : length <= 80 ? 3 : 4;
    }
    if (op == 0x00 || (op >= 0x03 && op <= 0x07)) {
        const u32 fragments = Field(header, 38, 3) + 1;
        // The first quantum holds one fragment and each later one two: 3 fragments take (3 + 2) /
        // 2 = 2 quanta, 4 take 3.
        return fragments <= 1 ? 1 : (fragments + 2) / 2;
    }
    return 1;
}

// The word index of fragment j of a WQE (fragment 0 in words 0-1, fragment j
// from byte 16 x (j + 1)).
unsigned FragmentWord(u32 j)
{
    // Words 2 and 3 belong to the remote offset and the header, so fragment 1 starts at word 4 and
    // fragment 2 at word 6.
    return j == 0 ? 0 : 2 * (j + 1);
}

} // namespace

bool BrenmoorIwarp::RegionAddress(u32 stag, u64 tagged_offset, u64 length, u64 *bus)
{
    if (stag == 0) {
        *bus = tagged_offset;
        return true;
    }
    // An STag is an index above an 8-bit key: 0x1234 looks up entry 0x12 and must match key 0x34,
    // so a stale key is refused even though the entry exists.
    auto it = stags.find(stag >> 8);
    if (it == stags.end() || !it->second.registered || it->second.key != (u8)stag)
        return false;
    const Stag &s = it->second;
    // Must come before the subtraction below, which would wrap to a huge offset for an address
    // under the region's start.
    if (s.va_based && tagged_offset < s.va)
        return false;
    const u64 offset = s.va_based ? tagged_offset - s.va : tagged_offset;
    // Comparing with the room left avoids overflow in offset + length. In a 4096-byte region,
    // offset 4000 allows up to 96 bytes, and offset 4096 only a length of zero.
    if (offset > s.length || length > s.length - offset)
        return false;
    if (!s.pages.empty())
        return PagedAddress(s, offset, length, bus);
    *bus = s.pa + offset;
    return true;
}

// Appends the fragments in list order. After a failure the vector still holds what was gathered up
// to then, so its contents count only when this returns true.
bool BrenmoorIwarp::Gather(const u64 *w, u32 count, std::vector<u8> *bytes)
{
    for (u32 j = 0; j < count; j++) {
        const u64 address = w[FragmentWord(j)], second = w[FragmentWord(j) + 1];
        const u32 length = (u32)second;
        u64 bus;
        if (!RegionAddress((u32)(second >> 32), address, length, &bus))
            return false;
        const size_t at = bytes->size();
        bytes->resize(at + length);
        if (length && !memory_->Read(bus, bytes->data() + at, length))
            return false;
    }
    return true;
}

// Fills the fragments in order and fails if they run out first: 100 bytes into buffers of 64 and
// 32 leave 4 over, though 96 have already been written. An empty payload succeeds without looking
// at a fragment.
bool BrenmoorIwarp::Scatter(const u64 *w, u32 count, const std::vector<u8> &bytes)
{
    size_t done = 0;
    for (u32 j = 0; j < count && done < bytes.size(); j++) {
        const u64 address = w[FragmentWord(j)], second = w[FragmentWord(j) + 1];
        const u64 length = std::min<u64>((u32)second, bytes.size() - done);
        u64 bus;
        if (!RegionAddress((u32)(second >> 32), address, length, &bus))
            return false;
        if (length && !memory_->Write(bus, bytes.data() + done, length))
            return false;
        done += length;
    }
    return done == bytes.size();
}

// Finds the other end by mirrored addresses and ports: its local pair must equal this QP's remote
// pair and the reverse. The id test keeps a QP from being matched with itself.
BrenmoorIwarp::Qp *BrenmoorIwarp::Peer(const Qp &qp)
{
    for (auto &[id, other] : qps) {
        if (id != qp.id && other.local_ip == qp.remote_ip && other.local_port == qp.remote_port &&
            other.remote_port == qp.local_port && other.remote_ip == qp.local_ip)
            return &other;
    }
    return nullptr;
}

void BrenmoorIwarp::WriteCqe(u32 cq_id, const u64 *words, const char *what)
{
    auto it = cqs.find(cq_id);
    if (it == cqs.end() || !it->second.size)
        return;
    Cq &cq = it->second;
    const u64 at = cq.pa + (u64)cq.head * (cq.entry_64 ? 64 : 32);
    Write64(at, words[0]);
    Write64(at + 8, words[1]);
    Write64(at + 16, words[2]);
    // The ring's polarity replaces whatever the caller left in bit 63, so callers build their
    // words without a valid bit.
    const u64 header = (words[3] & ~kValidBit) | (u64)cq.polarity << 63;
    // Written last, because the valid bit in this word is what marks the entry as new; the other
    // three words must be in place by then.
    Write64(at + 24, header);
    const u64 image[4] = {words[0], words[1], words[2], header};
    Log(std::string(what) + " " + std::to_string(cq_id) + " " + std::to_string(cq.head) + BrenmoorIwarp::HexWords(image, 4));
    cq.head = (cq.head + 1) % cq.size;
    // Flipping at the wrap makes the entries of the old lap read as not yet valid.
    if (cq.head == 0)
        cq.polarity ^= 1;
    // Arming is good for one event: the flag is cleared here, and further completions stay silent
    // until Arm is called again.
    if (cq.ceq_valid && cq.armed) {
        cq.armed = false;
        WriteCeqe(cq.ceq_id, cq.context);
    }
}

void BrenmoorIwarp::WriteCeqe(u32 ceq_id, u64 context)
{
    auto it = ceqs.find(ceq_id);
    if (it == ceqs.end() || !it->second.size)
        return;
    EventQueue &q = it->second;
    // Bit 63 of the context is given up to the polarity.
    const u64 value = (context & ~kValidBit) | (u64)q.polarity << 63;
    Write64(q.pa + 8ull * q.head, value);
    Log("ceqe " + std::to_string(ceq_id) + " " + std::to_string(q.head) + BrenmoorIwarp::HexWords(&value, 1));
    q.head = (q.head + 1) % q.size;
    if (q.head == 0)
        q.polarity ^= 1;
}

void BrenmoorIwarp::WriteAeqe(u64 context, u64 word1)
{
    if (!aeq_exists || !aeq.size)
        return;
    // The second word carries the valid bit and is therefore stored after the context.
    const u64 image[2] = {context, (word1 & ~kValidBit) | (u64)aeq.polarity << 63};
    const u64 at = aeq.pa + 16ull * aeq.head;
    Write64(at, image[0]);
    Write64(at + 8, image[1]);
    Log("aeqe " + std::to_string(aeq.head) + BrenmoorIwarp::HexWords(image, 2));
    aeq.head = (aeq.head + 1) % aeq.size;
    if (aeq.head == 0)
        aeq.polarity ^= 1;
}

// Only sets the flag; completions already in the ring raise no event, the next WriteCqe does.
void BrenmoorIwarp::Arm(u32 cq_id)
{
    auto it = cqs.find(cq_id);
    if (it != cqs.end())
        it->second.armed = true;
}

void BrenmoorIwarp::SqDoorbell(u32 qp_id)
{
    auto it = qps.find(qp_id & 0x3FFFF);
    if (it == qps.end() || it->second.suspended || !it->second.sq_quanta)
        return;
    Qp &qp = it->second;
    // The bound ends the walk after at most one WQE per ring quantum, even if the ring's contents
    // keep looking valid.
    for (u32 guard = 0; guard < qp.sq_quanta; guard++) {
        const u32 quanta = RunSqWqe(qp, qp.sq_tail);
        if (!quanta)
            break;
        const u32 next = qp.sq_tail + quanta;
        // A WQE may run over the ring's end: with 16 quanta, tail 15 and a 2-quantum WQE, next is
        // 17, so the polarity flips and the tail becomes 1.
        if (next >= qp.sq_quanta)
            qp.sq_polarity ^= 1;
        qp.sq_tail = next % qp.sq_quanta;
    }
    // Published once after the batch, so the host sees the tail past the whole run of WQEs rather
    // than each step.
    if (qp.shadow_pa)
        Write64(qp.shadow_pa, qp.sq_tail & 0x3FFF);
}

// Executes the WQE at a quantum and returns its size, or 0 when the header's polarity shows
// nothing new is posted. A failed request still returns its size, so the tail moves past it.
u32 BrenmoorIwarp::RunSqWqe(Qp &qp, u32 quantum)
{
    const u64 at = qp.sq_pa + 32ull * quantum;
    const u64 header = Read64(at + 24);
    if ((u8)(header >> 63) != qp.sq_polarity)
        return 0;
    const u32 quanta = std::min<u32>(QuantaOf(header), 4);
    u64 w[16] = {};
    // Each quantum's position is taken modulo the ring, so a WQE that starts in the last quantum
    // continues at quantum 0.
    for (u32 i = 0; i < quanta * 4; i++)
        w[i] = Read64(qp.sq_pa + 32ull * ((quantum + i / 4) % qp.sq_quanta) + 8 * (i % 4));
    const u32 op = Field(header, 32, 6);
    char head_text[64];
    snprintf(head_text, sizeof(head_text), "sq %u %u op %02x quanta %u", qp.id, quantum, op, quanta);
    Log(head_text + BrenmoorIwarp::HexWords(w, quanta * 4));

    Count(Counter::kWorkRequests, 1);
    u16 major = 0;
    const bool inline_data = (header >> 57) & 1;
    std::vector<u8> payload;
    auto take_payload = [&](u32 fragments) {
        if (!inline_data)
            return Gather(w, fragments, &payload);
        // Inline bytes skip words 2 and 3: payload byte 15 is WQE byte 15, payload byte 16 is WQE
        // byte 32.
        const u32 length = Field(header, 48, 7);
        const u8 *bytes = reinterpret_cast<const u8 *>(w);
        for (u32 i = 0; i < length; i++)
            payload.push_back(i < 16 ? bytes[i] : bytes[32 + (i - 16)]);
        return true;
    };
    const u32 fragments = Field(header, 38, 3) + 1;
    switch (op) {
    case 0x0C: // NOP
        break;
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07: { // sends
        Qp *peer = Peer(qp);
        // The payload is gathered before the peer is looked at, so a bad STag is reported as such
        // even on an unconnected QP, and uses up none of lost_sends.
        if (!take_payload(fragments)) {
            major = kMajorBadStag;
        } else if (lost_sends > 0) {
            lost_sends--;
            major = kMajorNoPeer;
        } else if (!peer) {
            major = kMajorNoPeer;
        } else {
            const u64 rq_at = peer->rq_pa + (u64)peer->rq_tail * peer->rq_wqe_bytes;
            u64 r[16] = {};
            r[3] = Read64(rq_at + 24);
            // Without a fresh receive WQE only the sender gets an error; the peer's ring and the
            // immediate queue stay as they are.
            if (!peer->rq_entries || (u8)(r[3] >> 63) != peer->rq_polarity) {
                major = kMajorNoReceive;
            } else {
                for (u32 i = 0; i < peer->rq_wqe_bytes / 8 && i < 16; i++)
                    r[i] = Read64(rq_at + 8 * i);
                Log("rq " + std::to_string(peer->id) + " " + std::to_string(peer->rq_tail) +
                    BrenmoorIwarp::HexWords(r, peer->rq_wqe_bytes / 8));
                const bool placed = Scatter(r, Field(r[3], 38, 3) + 1, payload);
                const u64 immediate = immediate_data.empty() ? 0 : kImmediateValid;
                // The completion names the receive WQE by its 32-byte quantum: entry 3 of 64-byte
                // WQEs gives 3 * 64 / 32 = 6. Bit 62 stays clear, which marks it as a receive
                // completion.
                const u64 words[4] = {
                    placed ? (u64)payload.size() : 0, peer->completion_context,
                    (immediate ? (u64)immediate_data.front() : 0) | (u64)peer->id << 32,
                    (u64)(peer->rq_tail * peer->rq_wqe_bytes / 32) << 32 | immediate |
                        (placed ? 0 : kErrorBit | (u64)kMajorLength << 16)};
                if (immediate)
                    immediate_data.pop_front();
                if (placed) {
                    Count(Counter::kFramesReceived, 1);
                    Count(Counter::kOctetsReceived, payload.size());
                }
                WriteCqe(peer->receive_cq, words, "cqe");
                // The receive WQE is consumed even when placement failed, as its completion has
                // been written either way.
                peer->rq_tail = (peer->rq_tail + 1) % peer->rq_entries;
                if (peer->rq_tail == 0)
                    peer->rq_polarity ^= 1;
                if (!placed)
                    major = kMajorLength;
            }
        }
        break;
    }
    case 0x00: { // RDMA write
        u64 bus;
        // The remote side is the STag in the header's low half and the offset in word 2, resolved
        // through the same stags table as the local fragments.
        if (!take_payload(fragments) || !RegionAddress((u32)header, w[2], payload.size(), &bus) ||
            (!payload.empty() && !memory_->Write(bus, payload.data(), payload.size())))
            major = kMajorBadStag;
        break;
    }
    case 0x01:
    case 0x0B: { // RDMA read
        u64 bus;
        // Word 1 holds the local STag above the length, so words 0 and 1 also serve as the
        // one-fragment list that Scatter fills.
        const u32 length = (u32)w[1];
        payload.resize(length);
        if (!RegionAddress((u32)header, w[2], length, &bus) ||
            (length && !memory_->Read(bus, payload.data(), length)) || !Scatter(w, 1, payload))
            major = kMajorBadStag;
        break;
    }
    case 0x08: { // window bind
        auto region = stags.find((u32)(w[1] >> 32) >> 8);
        if (region == stags.end() || !region->second.registered) {
            major = kMajorBadStag;
            break;
        }
        // The window starts as a copy of its region and is stored under its own index, taken from
        // the low half of word 1; the region's STag is in the high half.
        Stag window = region->second;
        window.index = (u32)w[1] >> 8;
        window.key = (u8)w[1];
        window.memory_region = false;
        window.va_based = (header >> 53) & 1;
        window.pa = region->second.pa + (window.va_based ? w[0] - region->second.va : w[0]);
        window.va = w[0];
        window.length = w[2];
        // The two header bits land in bits 2 and 3 of the access mask: 3 becomes 0xC.
        window.access = (u16)(Field(header, 50, 2) << 2);
        stags[window.index] = window;
        break;
    }
    case 0x0A: { // local invalidate
        auto it = stags.find((u32)(w[1] >> 32) >> 8);
        if (it == stags.end())
            major = kMajorBadStag;
        else
            it->second.registered = false;
        break;
    }
    case 0x09: { // fast register
        // Creates the entry if the index is new; otherwise the fields below overwrite it. The
        // header's low 32 bits are the STag itself, 24 bits of index above 8 of key.
        Stag &stag = stags[Field(header, 8, 24)];
        stag.index = Field(header, 8, 24);
        stag.key = (u8)header;
        stag.memory_region = true;
        stag.registered = true;
        stag.va_based = (header >> 53) & 1;
        stag.va = w[0];
        stag.pa = w[1] & ~0xFFFull;
        stag.length = w[2] & ((1ull << 48) - 1);
        stag.access = (u16)Field(header, 48, 5);
        break;
    }
    default:
        major = kMajorBadStag;
        break;
    }
    // Payload that left this engine; a write or read lands on it too.
    const bool moves_data = op == 0x00 || op == 0x01 || op == 0x0B || (op >= 0x03 && op <= 0x07);
    // Failed requests add nothing to the sent counters, so payload.size() is read only when the
    // transfer went through.
    if (major) {
        Count(Counter::kFailedRequests, 1);
    } else if (moves_data) {
        Count(Counter::kFramesSent, 1);
        Count(Counter::kOctetsSent, payload.size());
        if (op <= 0x01 || op == 0x0B) {
            Count(Counter::kFramesReceived, 1);
            Count(Counter::kOctetsReceived, payload.size());
        }
    }
    // A successful request completes only if its header asks for it with bit 62; a failed one is
    // reported regardless.
    if (major || ((header >> 62) & 1)) {
        const u64 words[4] = {0, qp.completion_context, (u64)qp.id << 32,
                              (u64)quantum << 32 | (u64)(op & 0x3F) << 56 | kSqCompletion |
                                  (major ? kErrorBit | (u64)major << 16 : 0)};
        WriteCqe(qp.send_cq, words, "cqe");
    }
    return quanta;
}

// Writes at most one error completion per queue, for the WQE at its tail, and none if that WQE is
// not freshly posted. The tails and polarities are left unchanged.
BrenmoorIwarp::Completion BrenmoorIwarp::Flush(const u64 *w)
{
    const u64 h = w[3];
    auto it = qps.find(Field(h, 0, 18));
    if (it == qps.end())
        return {true, 0x0001, 0, 0};
    Qp &qp = it->second;
    const bool user_codes = (h >> 60) & 1;
    if ((h >> 61) & 1) {
        const u64 header = Read64(qp.sq_pa + 32ull * qp.sq_tail + 24);
        if ((u8)(header >> 63) == qp.sq_polarity) {
            // With bit 60 set the codes come from word 2, send queue in the upper half and receive
            // queue in the lower; only the low 8 bits of each code reach the completion.
            const u16 major = user_codes ? (u16)Field(w[2], 48, 16) : kMajorFlushed;
            const u16 minor = user_codes ? (u16)Field(w[2], 32, 16) : kMinorFlushed;
            const u64 words[4] = {0, qp.completion_context, (u64)qp.id << 32,
                                  (u64)qp.sq_tail << 32 | kSqCompletion | kErrorBit | (u64)(major & 0xFF) << 16 |
                                      (minor & 0xFF)};
            WriteCqe(qp.send_cq, words, "cqe");
        }
    }
    if ((h >> 62) & 1 && qp.rq_entries) {
        const u64 header = Read64(qp.rq_pa + (u64)qp.rq_tail * qp.rq_wqe_bytes + 24);
        if ((u8)(header >> 63) == qp.rq_polarity) {
            const u16 major = user_codes ? (u16)Field(w[2], 16, 16) : kMajorFlushed;
            const u16 minor = user_codes ? (u16)Field(w[2], 0, 16) : kMinorFlushed;
            const u64 words[4] = {0, qp.completion_context, (u64)qp.id << 32,
                                  (u64)(qp.rq_tail * qp.rq_wqe_bytes / 32) << 32 | kErrorBit |
                                      (u64)(major & 0xFF) << 16 | (minor & 0xFF)};
            WriteCqe(qp.receive_cq, words, "cqe");
        }
    }
    if ((h >> 59) & 1) {
        // The event carries the caller's event code and source.
        const u64 word1 = (u64)qp.id | (u64)Field(w[1], 0, 16) << 34 | (u64)Field(w[1], 16, 4) << 50 |
                          (u64)qp.state << 54;
        WriteAeqe(qp.completion_context, word1);
    }
    return {};
}

} // namespace zkt::sim
