// Faults on demand: what a simulated function (or the simulated host as a
// whole) is to get wrong next. Each fault counts down as the request it names
// is made and clears itself once spent, so a test says exactly which request
// fails. Every device model has one (DeviceModel::injected_faults()), the machine has
// one for what belongs to no function (Machine::injected_faults()); tests arm them
// through the API below or a topology's "setting fault-..." lines.
#ifndef ZKT_SIM_CORE_FAULTS_H
#define ZKT_SIM_CORE_FAULTS_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class Faults {
public:
    // Which register accesses a register fault catches.
    enum class Access { Read, Write, Any };
    // The "BAR" of a register fault on the function's configuration space
    // (offsets are its byte offsets): the simulated driver's configuration
    // requests that reach a caught offset fail.
    static constexpr int kConfigSpace = 6;
    // The next count accesses of BAR `bar` within [first, last] fail, once
    // `skip` of them have passed: the simulated driver answers them as its
    // OS layer reports a failed access and makes no access.
    void FailRegisters(int bar, u64 first, u64 last, Access access, u32 count = 1, u32 skip = 0);
    // A count that never runs out: the fault stays until replaced or cleared.
    static constexpr u32 kEvery = 0xFFFFFFFFu;
    // The next count commands of this opcode on a command queue ("admin": the
    // admin queue, "firmware": the firmware peer's mailbox, "control": the
    // iWARP cluster control queue, the status its CQE's error code) answer with this
    // status and do nothing else, once `spared` of them have been let through.
    void AnswerCommand(const std::string &queue, u32 opcode, u32 status, u32 count = 1, u32 spared = 0);
    // The same in place of the faults already armed for that opcode on that
    // queue; count 0 only clears them.
    void SetCommandAnswer(const std::string &queue, u32 opcode, u32 status, u32 count);
    // The next count commands of this opcode on a command queue ("firmware":
    // the firmware peer) are carried out and answered as usual, but the
    // completion event the peer would post for each afterwards never comes,
    // once `spared` of them have been let through: the host's wait for the
    // event runs into its time-out.
    void WithholdEvents(const std::string &queue, u32 opcode, u32 count = 1, u32 spared = 0);
    // The next count DMA or device-memory allocations are refused (no block),
    // once `spared` of them have been let through.
    void RefuseAllocations(u32 count = 1, u32 spared = 0);
    // The next count mappings of the function's memory that the simulated
    // driver is asked for are refused (the mapping request answers a failed
    // status and maps nothing): of BAR `bar`, or with bar -1 of any of its
    // memory (its BARs and the DMA blocks bound to it), once `spared` of
    // them have been let through.
    void RefuseMappings(u32 count = 1, int bar = -1, u32 spared = 0);
    // The next count connections to a simulated remote-access server fail
    // while being set up with a reset (ECONNRESET), an error the client
    // retries; the server consults its own faults (SdraPeer).
    void RefuseConnections(u32 count = 1);
    // Port `port`'s link is down from virtual time `from_ns` for
    // `duration_ns` nanoseconds, whatever the link model says; the drop
    // clears itself once past. The link models consult LinkDropped.
    void DropLink(int port, u64 from_ns, u64 duration_ns);
    // Starts the clock of the drops armed by topology lines: their times
    // count from `start_ns`, the host's start (Machine::Attach).
    void Start(u64 start_ns);
    void Clear();

    // What the models and the simulated driver consult; each catch spends one.
    // A register fault a topology armed for a later time ("@after") catches
    // only accesses from then on (`now_ns`, virtual time; kAnyTime for a
    // caller without a clock takes every fault as armed).
    static constexpr u64 kAnyTime = ~0ull;
    bool TakeRegister(int bar, u64 offset, bool write, u64 now_ns = kAnyTime);
    // Whether any register fault is armed (TakeRegister is false while none is).
    bool RegisterFaultsArmed() const { return register_faults_.load(std::memory_order_acquire) != 0; }
    // How many register faults are left armed over this register.
    u32 RegisterFaultsLeft(int bar, u64 offset);
    bool TakeCommand(const std::string &queue, u32 opcode, u32 *status);
    // Whether the completion event of a command of this opcode is withheld.
    bool TakeEvent(const std::string &queue, u32 opcode);
    // An allocation fault a topology armed for a later time ("@after") refuses
    // only allocations from then on, so it is left for the ones after an open.
    bool TakeAllocation(u64 now_ns = kAnyTime);
    // `bar`: the BAR the mapping is in, -1 for memory that is no BAR.
    bool TakeMapping(int bar);
    bool TakeConnection();
    // Whether a dropped link holds port `port`'s link down at this virtual
    // time; `retrain_ns` keeps it down that much longer after the drop, as a
    // port renegotiates once the cable is back.
    bool LinkDropped(int port, u64 now_ns, u64 retrain_ns = 0);

    // A "setting fault-..." topology line (the key includes "fault-"); false
    // with the reason when the key or its value is not one of the forms below.
    //   fault-read / fault-write / fault-access  bar:first[-last][:count][@after] (bar 0-5 or config;
    //                                            after: milliseconds of virtual time from the host's start)
    //   fault-command                            queue:opcode:status[:count[:spared]] (admin, firmware,
    //                                            control)
    //   fault-event                              queue:opcode[:count] (firmware)
    //   fault-allocation                         count[@after] (after: milliseconds from the host's start)
    //   fault-connection                         count
    //   fault-mapping                            [bar:]count
    //   fault-link                               port:after:duration (milliseconds)
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    static bool IsFaultSetting(const std::string &key) { return key.rfind("fault-", 0) == 0; }

private:
    struct RegisterFault {
        int bar;
        u64 first, last;
        Access access;
        u32 remaining;
        u32 skip;
        // From when (virtual time) it catches; relative to the host's start
        // until Start places it.
        u64 from = 0;
        bool pending = false;
    };
    struct CommandFault {
        std::string queue;
        u32 opcode, status, remaining, spared;
    };
    struct LinkDrop {
        int port;
        u64 from, until;
    };
    std::mutex mutex_;
    std::vector<RegisterFault> registers_;
    // How many register faults are armed, read without the lock so that an
    // access with none armed costs no locking.
    std::atomic<size_t> register_faults_{0};
    std::vector<CommandFault> commands_;
    std::vector<CommandFault> events_; // withheld completion events (no status)
    // The first fault of `faults` for this command, spent by one (a spared
    // one lets the command through).
    static bool TakeQueueFault(std::vector<CommandFault> &faults, const std::string &queue, u32 opcode, u32 *status);
    u32 allocations_ = 0;
    u32 allocations_spared_ = 0;
    // From when (virtual time) the allocation faults refuse; relative to the
    // host's start until Start places it.
    u64 allocations_from_ = 0;
    bool allocations_pending_ = false;
    struct MappingFault {
        int bar;
        u32 remaining, spared;
    };
    std::vector<MappingFault> mappings_;
    u32 connections_ = 0;
    std::vector<LinkDrop> drops_;
    // Topology drops before the host starts: from and until relative to it.
    std::vector<LinkDrop> pending_drops_;
};

} // namespace zkt::sim

#endif
