// Faults on demand: what a simulated function (or the simulated host as a
// whole) is to get wrong next. Each fault counts down as the request it names
// is made and clears itself once spent, so a test says exactly which request
// fails. Every device model has one (DeviceModel::injected_faults()), the machine has
// one for what belongs to no function (Machine::injected_faults()); tests arm them
// through the API below or a topology's "setting fault-..." lines.
#ifndef ZKT_SIM_CORE_FAULTS_H
#define ZKT_SIM_CORE_FAULTS_H

#include <mutex>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class Faults {
public:
    // Which register accesses a register fault catches.
    enum class Access { Read, Write, Any };
    // The next count accesses of BAR `bar` within [first, last] fail: the
    // simulated driver answers them as its OS layer reports a failed access
    // and makes no access.
    void FailRegisters(int bar, u64 first, u64 last, Access access, u32 count = 1);
    // The next count commands of this opcode on a command queue ("admin": the
    // admin queue, "firmware": the firmware peer's mailbox, "control": the
    // iWARP cluster control queue, the status its CQE's error code) answer with this
    // status and do nothing else.
    void AnswerCommand(const std::string &queue, u32 opcode, u32 status, u32 count = 1);
    // The next count DMA or device-memory allocations are refused (no block).
    void RefuseAllocations(u32 count = 1);
    // The next count connections to a simulated remote-access server are
    // refused with a retryable error (the server is busy); for the servers
    // to consult.
    void RefuseConnections(u32 count = 1);
    // The function's link is down from virtual time `from` for `duration`
    // nanoseconds, whatever the link model says; it clears once past. For
    // the link models to consult.
    void DropLink(u64 from_ns, u64 duration_ns);
    void Clear();

    // What the models and the simulated driver consult; each catch spends one.
    bool TakeRegister(int bar, u64 offset, bool write);
    bool TakeCommand(const std::string &queue, u32 opcode, u32 *status);
    bool TakeAllocation();
    bool TakeConnection();
    // Whether a dropped link holds the link down at this virtual time.
    bool LinkDropped(u64 now_ns);

    // A "setting fault-..." topology line (the key includes "fault-"); false
    // with the reason when the key or its value is not one of the forms below.
    //   fault-read / fault-write / fault-access  bar:first[-last][:count]
    //   fault-command                            queue:opcode:status[:count] (admin, firmware, control)
    //   fault-allocation                         count
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    static bool IsFaultSetting(const std::string &key) { return key.rfind("fault-", 0) == 0; }

private:
    struct RegisterFault {
        int bar;
        u64 first, last;
        Access access;
        u32 remaining;
    };
    struct CommandFault {
        std::string queue;
        u32 opcode, status, remaining;
    };
    std::mutex mutex_;
    std::vector<RegisterFault> registers_;
    std::vector<CommandFault> commands_;
    u32 allocations_ = 0;
    u32 connections_ = 0;
    u64 drop_from_ = 0, drop_until_ = 0;
};

} // namespace zkt::sim

#endif
