// The descriptor-queue engine of a firmware peer: a send ring of 32-byte
// command descriptors and a receive ring of event descriptors in DMA memory,
// each with its tail, head, length and base registers in a register file.
// On a write to the send tail the engine reads each new descriptor and its
// buffer by bus address, checks the buffer flags against the length, lets the
// peer answer, writes the descriptor (and for a buffer the firmware fills,
// the answer bytes) back and advances the head. Events go into the buffers
// the host posted on the receive ring. Descriptor layout: u16 flags, u16
// opcode, u16 datalen, u16 retval, two cookie dwords, 16 parameter bytes of
// which the last eight carry a buffer's bus address.
#ifndef ZKT_SIM_DESCRIPTOR_QUEUE_H
#define ZKT_SIM_DESCRIPTOR_QUEUE_H

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "sim/blocks/model_log.h"
#include "sim/blocks/queue_faults.h"
#include "zel_types.h"

namespace zkt::sim {

class PhysicalMemory;
class RegisterFile;
class VirtualClock;

using QueueDescriptor = std::array<u8, 32>;

// Little-endian fields of a descriptor.
inline u16 DescGet16(const QueueDescriptor &d, unsigned at) { return (u16)(d[at] | d[at + 1] << 8); }
inline u32 DescGet32(const QueueDescriptor &d, unsigned at)
{
    return (u32)d[at] | (u32)d[at + 1] << 8 | (u32)d[at + 2] << 16 | (u32)d[at + 3] << 24;
}
inline void DescPut16(QueueDescriptor &d, unsigned at, u16 v)
{
    d[at] = (u8)v;
    d[at + 1] = (u8)(v >> 8);
}
inline void DescPut32(QueueDescriptor &d, unsigned at, u32 v)
{
    for (unsigned i = 0; i < 4; i++)
        d[at + i] = (u8)(v >> (8 * i));
}

struct RingRegisters {
    u32 tail = 0, head = 0, len = 0, bal = 0, bah = 0;
};

class DescriptorQueueEngine {
public:
    static constexpr u16 kFlagDd = 0x0001, kFlagCmp = 0x0002, kFlagErr = 0x0004, kFlagLb = 0x0200,
                         kFlagRd = 0x0400, kFlagBuf = 0x1000;
    static constexpr u32 kLenMask = 0x3FF, kLenCritical = 0x40000000u, kLenEnable = 0x80000000u;
    static constexpr u32 kLargeBuffer = 512;
    static constexpr u8 kRcInvalid = 14, kRcBadAddress = 20;

    // What the peer does with one command.
    enum class Outcome { Complete, NoWriteBack, Critical, HeadOutOfRange };
    // One command: the descriptor to answer in place and the buffer (the
    // host's bytes when it reads them, else zeros of datalen bytes; the peer
    // may resize it to the length of its answer).
    using Handler = std::function<Outcome(QueueDescriptor &desc, std::vector<u8> &buffer)>;

    struct LogEntry {
        QueueDescriptor written{};    // as the host placed it
        QueueDescriptor write_back{}; // as answered (all zero when not answered)
        std::vector<u8> buffer_in;    // the host's buffer (RD) or empty
        std::vector<u8> buffer_out;   // the bytes written back into the buffer
        bool answered = false;
    };

    DescriptorQueueEngine() = default;
    DescriptorQueueEngine(const DescriptorQueueEngine &) = delete;
    DescriptorQueueEngine &operator=(const DescriptorQueueEngine &) = delete;

    void Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock, const RingRegisters &send,
                 const RingRegisters &receive, Handler handler);
    // Faults armed per opcode (a return code, a delay, no write-back, a
    // changed opcode, the head beyond the ring); none when null.
    void SetFaults(QueueFaults *faults) { faults_ = faults; }
    // Virtual time between the doorbell and the answers.
    void SetAnswerDelayNs(u64 nanoseconds) { delay_ns_ = nanoseconds; }
    // Places an event in the next posted receive buffer; datalen is what the
    // descriptor reports (the payload is cut to the posted buffer's size).
    // False when the ring is off or has no posted buffer.
    bool PostEvent(const QueueDescriptor &desc, const std::vector<u8> &payload, u16 datalen);
    bool PostEvent(const QueueDescriptor &desc, const std::vector<u8> &payload)
    {
        return PostEvent(desc, payload, (u16)payload.size());
    }

    // One command that reached the peer another way (an OS driver passing it
    // on): answered like a ring command and logged with them. The buffer
    // holds the host's bytes and comes back with the answer's.
    Outcome Carry(QueueDescriptor &desc, std::vector<u8> &buffer);

    // The most recent commands (model_log.h's CommandLog); a test reading
    // back more than its budget asks for larger limits.
    const std::vector<LogEntry> &log() const { return log_.entries(); }
    void ClearLog() { log_.Clear(); }
    void SetLogLimits(size_t entries, size_t bytes) { log_.SetLimits(entries, bytes); }
    const RingRegisters &send_registers() const { return send_; }
    // A peer that takes the large-buffer flag on a buffer of 512 bytes or
    // fewer (as asked by a command's fixed flags) instead of refusing it; a
    // large buffer without the flag is refused either way.
    void AcceptLargeFlagOnSmallBuffers() { large_flag_on_small_ok_ = true; }

private:
    bool large_flag_on_small_ok_ = false;
    void Process();
    u64 Base(const RingRegisters &ring) const;

    RegisterFile *registers_ = nullptr;
    PhysicalMemory *memory_ = nullptr;
    VirtualClock *clock_ = nullptr;
    RingRegisters send_;
    RingRegisters receive_;
    Handler handler_;
    u64 delay_ns_ = 0;
    QueueFaults *faults_ = nullptr;
    int delayed_slot_ = -1; // the slot whose armed delay already ran
    CommandLog<LogEntry> log_;
};

// Writes a log for an outside decoder: per entry (after its channel as a
// u32 when channels are given) the written and answered descriptors (32
// bytes each), then the buffer in and the buffer out, each as a u32 length
// and its bytes.
bool WriteQueueLog(const std::string &path, const std::vector<DescriptorQueueEngine::LogEntry> &entries,
                   const std::vector<u32> *channels = nullptr);

} // namespace zkt::sim

#endif
