// The queue and traffic engines of an iWARP cluster function, behind the
// model's hooks:
//  - the control engine: the control queue set up through indexed registers
//    8·port and 8·port + 4 (its 16-byte context in DMA memory naming the WQE
//    ring), control WQEs taken from the ring at each control doorbell
//    (0x40 = count << 24 | 0x800000 | port) that create and destroy the
//    completion queues, the CE queue and the queue pair; 32-byte control
//    CQEs in the control CQ (the WQE's context, the QP ID, an error code,
//    valid | control | opcode) and 8-byte CE entries naming the CQ's
//    completion context; the queue-status ready bits (indexed 0x40 + 8·port:
//    8 control queue, 9 control CQ, 11 CE queue) rising a settable time
//    after each creation;
//  - the NIC engine: posted send WQEs turned into frames while the transmit
//    unit (indexed 0x2000 + bank) is on, each answered by a send CQE (bit
//    24) in the NIC CQ; frames arriving (PHY loopback, cable, injected)
//    written into the buffer of the next posted receive WQE while the
//    receive unit (0x200C + bank) is on, with a receive CQE carrying the
//    length; the CQ doorbell 0x44 (0x20000000 | count << 16 | CQ ID) giving
//    entries back, without which no CQE is written.
//
// Faults on demand, for tests (the API below) and topologies (settings):
//   fault-command control:<opcode>:<code>[:count]  the next control WQEs of
//                   that opcode answering with a CQE are not carried out and
//                   their CQEs carry the error code (the generic faults)
//   control-late    <opcode>:<microseconds>[:count]  the CQE is written that
//                   long after the WQE
//   control-wrong   <opcode>[:count]  the CQE carries another opcode
//   control-silent  <opcode>[:count]  no CQE at all
//   control-foreign <opcode>[:count]  the CE entry names another CQ
//   queue-never-ready  control-queue | control-cq | ce-queue: that ready bit
//                   never rises (repeatable)
//   send-error      N:<bits>  the N-th send completion from now on carries
//                   error bits 16-23
//   send-lost       N  the N-th send is sent but never completed
#ifndef ZKT_SIM_VANQ_ENGINE_H
#define ZKT_SIM_VANQ_ENGINE_H

#include <stdio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/vanq/vanq_model.h"

namespace zkt::sim {

namespace vanq_engine {

inline constexpr u32 kWqeBytes = 64, kControlWqes = 32, kWorkQueueWqes = 32;
inline constexpr u32 kControlCqeBytes = 32, kNicCqeBytes = 16;
inline constexpr u32 kDoorbell = 0x40, kCqDoorbell = 0x44;
inline constexpr u32 kQueueStatus = 0x40, kTxEnable = 0x2000, kRxEnable = 0x200C;

inline u32 Get32(const u8 *bytes, u32 at)
{
    u32 value = 0;
    for (u32 i = 0; i < 4; i++)
        value |= (u32)bytes[at + i] << (8 * i);
    return value;
}

inline u64 Get64(const u8 *bytes, u32 at)
{
    return (u64)Get32(bytes, at) | (u64)Get32(bytes, at + 4) << 32;
}

inline std::string Hex(u64 value)
{
    char text[24];
    snprintf(text, sizeof(text), "0x%08llx", (unsigned long long)value);
    return text;
}

} // namespace vanq_engine

class VanqEngine final : public VanqEngineHooks {
public:
    // Control opcodes (bits 0-5 of a control WQE's first word).
    static constexpr u32 kCreateQp = 0x00, kDestroyQp = 0x02, kCreateCq = 0x03, kDestroyCq = 0x05,
                         kCreateCeq = 0x16, kDestroyCeq = 0x18;
    // Ready bits of the queue-status register.
    static constexpr u32 kControlQueueReady = 0x100, kControlCqReady = 0x200, kCeqReady = 0x800;

    enum class ControlFault { ErrorCode, Late, WrongOpcode, Silent, ForeignEvent };

    explicit VanqEngine(VanqModel &model);
    ~VanqEngine() override;

    bool WindowWrite(u32 offset, u32 value) override;
    bool IndexedWrite(u32 reg, u32 value) override;
    bool IndexedRead(u32 reg, u32 *value) override;
    void FrameArrived(const Frame &frame) override;
    void Reset() override;
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled) override;
    std::vector<std::string> Settings() const override;

    // Faults on demand: the next `count` control WQEs of the opcode are
    // answered wrongly (value: the error code, or the delay in nanoseconds).
    void ArmControlFault(u32 opcode, ControlFault fault, u64 value = 0, u32 count = 1);
    // A ready bit that never rises (or rises again as usual).
    void SetNeverReady(u32 bit, bool never = true);
    // The n-th send from now on (1 = the next) completes with these error
    // bits, or (bits 0 and lost) is sent without a completion.
    void ArmSendFault(u32 nth, u8 error_bits, bool lost = false);

    // What the engine holds, for tests.
    bool control_queue_present() const { return control_.present; }
    u32 control_consumer() const { return control_.consumer; }
    bool cq_present(u32 id) const { return cqs_.count(id) != 0; }
    u32 cq_credits(u32 id) const;
    bool ceq_present() const { return ceq_.present; }
    bool qp_present() const { return qp_.present; }
    u32 posted_receives() const { return qp_.receives_posted; }
    u32 pending_sends() const { return qp_.sends_pending; }
    // Frames that arrived with nowhere to go, and completions or events
    // dropped for want of a given-back entry.
    u32 missed_frames() const { return missed_; }
    u32 dropped_completions() const { return dropped_cqes_; }
    u32 dropped_events() const { return dropped_events_; }

private:
    struct Cq {
        u32 id = 0;
        u64 ring = 0;
        u32 entries = 0;
        u64 context = 0;
        u32 write_index = 0;
        u32 credits = 0;
    };
    struct Control {
        bool present = false;
        u32 context_high = 0;
        u64 ring = 0;
        u32 consumer = 0;
    };
    struct Ceq {
        bool present = false;
        u64 ring = 0;
        u32 entries = 0;
        u32 write_index = 0;
    };
    struct Qp {
        bool present = false;
        u32 id = 0;
        u64 send_ring = 0;
        u64 receive_ring = 0;
        u32 send_index = 0;
        u32 sends_pending = 0;
        u32 receive_index = 0;
        u32 receives_posted = 0;
    };
    struct ArmedControl {
        ControlFault fault;
        u64 value;
        u32 remaining;
    };
    struct ArmedSend {
        u32 nth;
        u8 error_bits;
        bool lost;
    };

    u32 port() const { return model_.port(); }
    u32 nic_id() const { return port() ? 18u : 16u; }
    u64 now() const;
    void Log(const std::string &line);
    bool ReadDma(u64 address, void *bytes, u64 length);
    bool WriteDma(u64 address, const void *bytes, u64 length);

    // Control engine.
    void ControlQueueAddress(u32 low);
    void RunControl(u32 count);
    void RunControlWqe(u32 slot, const u8 *wqe);
    bool Refused(const std::string &what, u32 opcode, u64 context, u32 qp_id, bool event = true);
    void Complete(u32 opcode, u64 context, u32 qp_id, u32 error, bool event = true);
    void WriteControlCqe(u32 opcode, u64 context, u32 qp_id, u32 error, bool event, bool foreign_event);
    bool TakeControlFault(u32 opcode, ArmedControl *fault);
    void MarkReady(u32 bit);
    void ClearReady(u32 bit);
    u32 QueueStatus() const;

    // NIC engine.
    void Doorbell(u32 value);
    void RunSends();
    bool WriteNicCqe(u32 state);
    void RaiseEvent(const Cq &cq, bool foreign = false);
    bool TxEnabled() const;
    bool RxEnabled() const;

    VanqModel &model_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Control control_;
    std::map<u32, Cq> cqs_;
    Ceq ceq_;
    Qp qp_;
    std::map<u32, u64> ready_at_; // ready bit -> virtual time it rises
    std::map<u32, bool> never_ready_;
    std::map<u32, ArmedControl> control_faults_;
    std::vector<ArmedSend> send_faults_;
    u32 sends_seen_ = 0;
    u32 missed_ = 0;
    u32 dropped_cqes_ = 0;
    u32 dropped_events_ = 0;
    bool running_sends_ = false;
};

} // namespace zkt::sim

#endif
