// The 40-gigabit function's iWARP protocol engine peer: the engine enable
// (0xB81A0 bit 0) and the doorbell size bits 4-5 of 0xBE484; the control
// queue pair (host-context address 0x8180/0x8200 answered on 0x8100, the
// doorbell 0x8000, the tail 0x8080 with its error bit 31, the error codes
// 0x8880) whose WQEs it reads by valid bit and polarity and answers on the
// control completion queue; the objects the commands make, kept per id (QPs
// with their host contexts, CQs, STags over registered bus addresses, ARP
// entries, local MAC-IP entries, accelerated ports, push pages, quad-hash
// entries, CEQs and the AEQ); the data path behind the SQ doorbells (register
// base + 0x4E3000) and CQ doorbells (+ 0x4C4200): a send or RDMA write moves
// its payload to the connected QP (the two host contexts' addresses and
// ports match) or into its posted receive buffers and writes completions
// into both CQs and the QPs' shadow areas; CEQ entries for armed CQs, AEQ
// entries, the CQ arm 0x131080, acknowledge 0x131100 and AEQ allocate
// 0x131180 registers; the function-memory query (opcode 0x20, its 128-byte
// answer from the iwarp-fpm-* settings for the PF's functions, from the VF
// layout for functions 16 and up) and commit (0x21: the counts kept per
// function, bases laid out and written back, a layout beyond the function's
// SDs refused); the
// function table (0x15: VF i's entry answers its HMC function 16 + i); the
// memory cache behind the update-SDs commands and regions over physical
// buffer lists (brenmoor_iwarp_hmc.h); the statistics counters the data path
// advances; and a log of every WQE and completion.
//
// Topology settings of the function (brenmoor_model.h lists them):
//   iwarp-engine  yes | no: the engine is enabled and its doorbells sized
//                 (default no: 0xB81A0 reads 0)
//   iwarp-log     a file: one line per WQE, completion and event entry
//   iwarp-pe-enable 1 | 0: bit 0 of 0xB81A0 with the engine enabled (default
//                 1; 0 clears the bit while the rest of the engine works)
//   iwarp-refuse-op an opcode (0x00-0x3F): control commands with it complete
//                 with an error and change nothing; the tail register's error
//                 bit shows it only when no control completion queue reports
//                 it, and clears once a read has seen it (repeatable);
//                 OPCODE:AFTER lets the first AFTER commands of it complete
//                 and refuses the later ones
//   iwarp-lose-sends a count: the next that many send work requests reach
//                 no peer and complete with that error (default 0)
// and the function-memory and statistics settings of kSettings (below).
//
// The per-VSI registers 0x20D800 + 4 x VSI (bit 1 RDMA, bits 2, 3 and 5 UDA)
// and 0x209800 + 4 x VSI (bit 20 VSI loopback) for VSIs 0 to 383 keep the
// bits named and drop the rest.
// and the function-memory and statistics settings of kSettings (below).
#ifndef ZKT_SIM_BRENMOOR_BRENMOOR_IWARP_H
#define ZKT_SIM_BRENMOOR_BRENMOOR_IWARP_H

#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/blocks/register_file.h"
#include "sim/brenmoor/brenmoor_iwarp_hmc.h"
#include "zel_types.h"

namespace zkt::sim {

class PhysicalMemory;

class BrenmoorIwarp {
public:
    static constexpr u32 kPeEnable = 0xB81A0, kDoorbellConfig = 0xBE484, kCqpDoorbell = 0x8000,
                         kCqpTail = 0x8080, kCqpStatus = 0x8100, kCqpContextLow = 0x8180,
                         kCqpContextHigh = 0x8200, kCqpErrorCodes = 0x8880, kCqArm = 0x131080,
                         kCqAck = 0x131100, kAeqAlloc = 0x131180, kSqDoorbell = 0x4E3000,
                         kCqDoorbell = 0x4C4200, kVsiEnable = 0x20D800, kVsiLoopback = 0x209800,
                         kVsiCount = 384;

    struct Qp {
        u32 id = 0;
        u64 context_pa = 0;
        u64 shadow_pa = 0;
        std::array<u64, 31> context{};
        u64 sq_pa = 0, rq_pa = 0;
        u32 sq_quanta = 0;      // SQ ring in 32-byte quanta
        u32 rq_entries = 0;     // RQ ring in WQEs
        u32 rq_wqe_bytes = 32;
        u32 send_cq = 0, receive_cq = 0;
        u64 completion_context = 0;
        u32 sq_tail = 1;        // quantum 0 carries the connection set-up WQE
        u8 sq_polarity = 1;
        u32 rq_tail = 0;
        u8 rq_polarity = 1;
        u8 state = 0;
        bool suspended = false;
        // Addresses of the connection (IPv4 in the low halves of the words).
        u32 local_ip = 0, remote_ip = 0;
        u16 local_port = 0, remote_port = 0;
    };
    struct Cq {
        u32 id = 0;
        u64 pa = 0, shadow_pa = 0, context = 0;
        u32 size = 0, head = 0;
        u8 polarity = 1;
        bool entry_64 = false;
        bool ceq_valid = false;
        u32 ceq_id = 0;
        bool armed = false;
    };
    struct EventQueue {
        u64 pa = 0;
        u32 size = 0, head = 0;
        u8 polarity = 1;
        u32 entry_bytes = 8;
    };
    struct Stag {
        u32 index = 0;
        u8 key = 0;
        bool memory_region = false;
        bool registered = false;
        bool va_based = false;
        u64 va = 0;      // virtual address (VA-based) or first-byte offset
        u64 pa = 0;      // bus address of the region's first byte
        // A region over a physical buffer list: its pages' bus addresses,
        // their size and the first byte's offset in the first page.
        std::vector<u64> pages;
        u64 page_bytes = 0, first_offset = 0;
        u64 length = 0;
        u16 pd = 0;
        u16 access = 0;
    };
    struct Completion {
        bool error = false;
        u16 major = 0, minor = 0;
        u32 ret = 0;
        bool tail_error = false; // the tail register shows the error
    };

    // Registers the engine's registers and doorbells in BAR 0; enabled sets
    // the engine-enable bit and the doorbell size bits.
    void Install(RegisterFile *file, PhysicalMemory *memory, bool enabled);
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    bool enabled() const { return enabled_; }

    // Function-memory values and statistics (brenmoor_iwarp_fpm.cpp):
    //   iwarp-fpm-sds FIRST:COUNT     first SD index and SD count (0:32)
    //   iwarp-fpm-object T:MAX:LOG2   object type T's maximum and log2 size
    //   iwarp-fpm-blocks XF:Q1        block sizes of types 8 and 10 (64:64)
    //   iwarp-fpm-hash-multiplier N   hash multiplier, 0-15 (4)
    //   iwarp-fpm-timer-buckets N     timer buckets, 0-65535 (128)
    //   iwarp-fpm-ceqs N              CEQ maximum, 0-255 (64)
    //   iwarp-stats pf:N | vf:N       the counter set and function index the
    //                                 traffic advances (pf:0)
    static constexpr const char *kSettings[] = {"iwarp-fpm-sds",           "iwarp-fpm-object",
                                                "iwarp-fpm-blocks",        "iwarp-fpm-hash-multiplier",
                                                "iwarp-fpm-timer-buckets", "iwarp-fpm-ceqs",
                                                "iwarp-stats"};
    static constexpr unsigned kFpmTypes = 15;
    // The function-table command gives VF i the HMC function 16 + i.
    static constexpr u32 kFirstVfFunction = 16;
    struct FpmObject {
        u32 max = 0;
        u8 log2_size = 0;
    };
    struct FpmValues {
        u32 first_sd = 0, sd_count = 32;
        std::array<FpmObject, kFpmTypes> objects{};
        u32 xf_block = 64, q1_block = 64, hash_multiplier = 4, timer_buckets = 128, max_ceqs = 64;
    };
    // What one commit asked for and what the engine gave.
    struct FpmCommitted {
        u32 requested = 0, count = 0;
        u64 base = 0; // bytes from the function's first SD
    };
    FpmValues fpm = DefaultFpm();
    // What the engine answers for a VF's function (16 and up).
    FpmValues vf_fpm = DefaultVfFpm();
    std::array<FpmCommitted, kFpmTypes> committed{};
    // The last commit of each VF function.
    std::map<u32, std::array<FpmCommitted, kFpmTypes>> vf_committed;
    u32 fpm_queries = 0, fpm_commits = 0;
    // Knob (tests): commits complete with the too-large error whatever they
    // ask for.
    bool refuse_fpm_commit = false;
    static FpmValues DefaultFpm();
    static FpmValues DefaultVfFpm();
    // The values the engine answers for an HMC function.
    const FpmValues &FunctionFpm(u32 function) const { return function >= kFirstVfFunction ? vf_fpm : fpm; }
    // Bytes per object of a type as the engine lays it out (types 5, 8, 10
    // and 14 have fixed sizes).
    u64 FpmObjectSize(const FpmValues &values, unsigned type) const;

    // Statistics counters the data path advances (register set A for a PF,
    // B for a VF, at the function's index).
    enum class Counter { kWorkRequests, kFailedRequests, kFramesSent, kOctetsSent, kFramesReceived, kOctetsReceived };
    bool stats_vf = false;
    u32 stats_function = 0;
    u32 CounterRegister(Counter counter) const;
    void Count(Counter counter, u64 amount);

    // Knobs (tests).
    // Commands with these opcodes complete with an error and change nothing.
    std::set<u8> refused_ops;
    // Opcodes refused once the count of their commands still let through
    // is spent.
    std::map<u8, u32> refused_after;
    // Send work requests still to complete with the no-peer error.
    u32 lost_sends = 0;
    // The next commands complete with the error bit and these codes.
    std::deque<std::pair<u16, u16>> command_failures;
    // Changes of the CQP host context are not answered: a create is never
    // accepted, a destroy never seen (the status register keeps its value).
    bool refuse_context = false;
    // The engine takes no CQP WQEs while set (they stay in the ring).
    bool hold_commands = false;
    // Immediate data the next receive completion carries.
    std::deque<u32> immediate_data;
    // The return value of the next allocate-local-MAC-IP command.
    u32 next_local_entry = 0;

    // What the engine keeps.
    std::map<u32, Qp> qps;
    std::map<u32, Cq> cqs;
    std::map<u32, Stag> stags;
    std::map<u16, u64> arp;       // index -> MAC word (and permanence in bit 63)
    std::map<u8, u64> local_macs; // entry -> MAC word
    std::set<u16> ports;
    std::map<u32, u16> push_pages; // index -> queue-set handle
    std::map<u32, EventQueue> ceqs;
    EventQueue aeq;
    bool aeq_exists = false;
    std::map<u32, u64> segment_descriptors; // SD command word -> data
    BrenmoorIwarpHmc hmc;                   // SDs per function, PD invalidations
    std::vector<std::string> log;
    u64 commands = 0;
    u32 aeq_allocated = 0;
    std::vector<u32> acknowledged;
    u64 sq_doorbells = 0; // writes to the SQ doorbell

    // The VSI register bits: RDMA and UDA enabled, VSI loopback on.
    bool rdma_enabled(u32 vsi) const;
    bool uda_enabled(u32 vsi) const;
    bool vsi_loopback(u32 vsi) const;

    // The engine's view of the control queue pair.
    bool cqp_live() const { return cqp_live_; }
    u32 cqp_tail() const { return cqp_tail_; }

    // Bits [low, low + count) of a word; words as the log writes them.
    static u32 Field(u64 word, unsigned low, unsigned count)
    {
        return (u32)((word >> low) & ((1ull << count) - 1));
    }
    static std::string HexWords(const u64 *words, unsigned count);

private:
    void ContextWritten();
    void CqpDoorbell(u32 head);
    Completion Execute(u32 index, const u64 *w);
    Completion CreateQp(const u64 *w);
    bool ConfigureFpm(const std::string &key, const std::string &value, std::string *error, bool *handled);
    Completion QueryFpm(const u64 *w);
    Completion CommitFpm(const u64 *w);
    Completion Flush(const u64 *w);
    void CompleteCommand(u32 index, const Completion &done);
    void SqDoorbell(u32 qp_id);
    // Runs one SQ WQE; the quanta it takes.
    u32 RunSqWqe(Qp &qp, u32 quantum);
    bool Gather(const u64 *fragments, u32 count, std::vector<u8> *bytes);
    bool Scatter(const u64 *fragments, u32 count, const std::vector<u8> &bytes);
    bool RegionAddress(u32 stag, u64 tagged_offset, u64 length, u64 *bus);
    // A buffer-list region: its PBLEs read through the function's SDs.
    Completion RegisterPbl(Stag &stag, const u64 *w);
    // A buffer-list region's bytes [offset, offset + length) when they lie
    // in consecutive bus addresses.
    static bool PagedAddress(const Stag &stag, u64 offset, u64 length, u64 *bus);
    Qp *Peer(const Qp &qp);
    void WriteCqe(u32 cq_id, const u64 *words, const char *what);
    void WriteCeqe(u32 ceq_id, u64 context);
    void WriteAeqe(u64 context, u64 word1);
    void Arm(u32 cq_id);
    u64 Read64(u64 bus);
    void Write64(u64 bus, u64 value);
    void Log(const std::string &line);

    RegisterFile *file_ = nullptr;
    PhysicalMemory *memory_ = nullptr;
    bool enabled_ = false;
    bool enable_bit_ = true;
    bool tail_error_read_once_ = false; // a refusal's tail error bit clears once read
    std::string log_path_;
    bool cqp_live_ = false;
    u64 cqp_sq_pa_ = 0, cqp_context_ = 0;
    u32 cqp_size_ = 0, cqp_tail_ = 0;
    u8 cqp_polarity_ = 1;
    bool ccq_exists_ = false;
};

} // namespace zkt::sim

#endif
