// The sweep itself: the harness judged on calls made to fall short, the
// short fixed subset CI runs, and the whole sweep a developer runs
// (ZKT_SWEEP, scripts/sweep.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "sweep_calls.h"
#include "sweep_harness.h"
#include "zel_os.h"

namespace zkt::sweep {
namespace {

std::vector<void *> &kept_heap()
{
    static std::vector<void *> blocks;
    return blocks;
}

// A call that drops the status of its register read, and one that keeps a
// DMA block when its second step fails: the harness lists both.
TEST(SweepHarness, ListsAFailureAnsweredAsSuccessAndWhatARunLeft)
{
    const SweepTarget &target = *TargetOfModule(0);
    const SweptCall ignores = {"ignores its read", [](SweepFixture &f) {
                                   u32 value = 0;
                                   ZelReadMacRegister32(f.handle, 8, &value);
                                   return (STATUS_CODE)ZEL_SUCCESS;
                               }};
    const SweepResult ignored = Sweep(target, ignores);
    ASSERT_TRUE(ignored.problem.empty()) << ignored.problem;
    ASSERT_GE(ignored.operations, 1u);
    ASSERT_EQ(ignored.findings.size(), ignored.runs) << Describe(ignored);
    const SweepFinding &read = ignored.findings.front();
    EXPECT_TRUE(read.answered_success);
    EXPECT_EQ(read.kind, zkt::sim::OperationKind::RegisterRead);
    EXPECT_NE(read.site.find("ZelReadMacRegister32"), std::string::npos) << read.site;

    const SweptCall keeps = {"keeps a block", [](SweepFixture &f) {
                                 u64 reference = 0;
                                 const STATUS_CODE found = _ZelGetKernelDeviceReference(f.location, &reference);
                                 if (found != ZEL_SUCCESS)
                                     return found;
                                 u64 physical = 0;
                                 void *block = _ZelAllocateMemoryNonPagedPci(reference, 4096, 4096, &physical,
                                                                             __FILE__, __LINE__);
                                 void *heap = _ZelAllocateMemory(64, __FILE__, __LINE__);
                                 if (!block || !heap) {
                                     if (block)
                                         _ZelFreeMemoryNonPagedPci(reference, block);
                                     _ZelFreeMemory(heap, __FILE__, __LINE__);
                                     return (STATUS_CODE)ZEL_RESOURCE_ALLOCATION_FAILED;
                                 }
                                 u32 value = 0;
                                 const STATUS_CODE status = ZelReadMacRegister32(f.handle, 8, &value);
                                 if (status == ZEL_SUCCESS) {
                                     _ZelFreeMemoryNonPagedPci(reference, block);
                                     _ZelFreeMemory(heap, __FILE__, __LINE__);
                                 } else {
                                     kept_heap().push_back(heap); // given back once judged
                                 }
                                 return status;
                             }};
    const SweepResult kept = Sweep(target, keeps);
    ASSERT_TRUE(kept.problem.empty()) << kept.problem;
    EXPECT_GE(kept.runs, 3u) << "the block, the heap block and the read";
    bool left_block = false;
    for (const SweepFinding &finding : kept.findings) {
        EXPECT_FALSE(finding.answered_success) << Describe(kept);
        left_block |= finding.left.find("DMA blocks +1") != std::string::npos;
    }
    EXPECT_TRUE(left_block) << Describe(kept);
    EXPECT_NE(Describe(kept).find("heap bytes +"), std::string::npos) << Describe(kept);
    for (void *heap : kept_heap())
        _ZelFreeMemory(heap, __FILE__, __LINE__);
    kept_heap().clear();
}

// A step whose failure has a status of its own is reached only when the
// call answers that status: a call answering its read's failure with
// another, or with success (which the catalogue would keep), is listed
// with both, one answering the step's own is not, and a step the
// expectation does not name (another target's) is reached with any failure.
TEST(SweepHarness, ComparesTheStatusACallNamesForAStep)
{
    const SweepTarget &target = *TargetOfModule(0);
    KeptCatalogue catalogue;
    ReadKeptLines("test.txt", "* | answers its read | * | * | kept wholesale\n", &catalogue);
    SweepOptions options;
    options.kept = &catalogue;
    const auto answering = [](STATUS_CODE failure, const std::string &named_target) {
        SweptCall call{"answers its read", [failure](SweepFixture &f) {
                           u32 value = 0;
                           return ZelReadMacRegister32(f.handle, 8, &value) == ZEL_SUCCESS ? (STATUS_CODE)ZEL_SUCCESS
                                                                                            : failure;
                       }};
        call.expects = {{named_target, "register-read", "ZelReadMacRegister32", 0xC86A0002u}};
        return call;
    };
    struct Case {
        const char *what;
        STATUS_CODE failure;
        const char *target;
        const char *listed; // the text each run is listed with, or null
    } cases[] = {
        {"another status", 0xC86A2013u, "module0", ": answered 0xC86A2013, expected 0xC86A0002"},
        {"success", ZEL_SUCCESS, "module0", ": answered success, expected 0xC86A0002"},
        {"the step's own", 0xC86A0002u, "module0", nullptr},
        {"another target's step", 0xC86A2013u, "module5", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SweepResult result = Sweep(target, answering(c.failure, c.target), options);
        ASSERT_TRUE(result.problem.empty()) << result.problem;
        ASSERT_GE(result.runs, 1u);
        EXPECT_EQ(result.findings.size(), c.listed ? result.runs : 0u) << Describe(result);
        EXPECT_EQ(result.reached, c.listed ? 0u : result.runs) << Describe(result);
        if (c.listed) {
            EXPECT_NE(Describe(result).find(c.listed), std::string::npos) << Describe(result);
        }
    }
}

// The catalogue of kept runs keeps a run that answered success at the site
// and call it names, and nothing else: not the same site under another call
// or target, not a run that left something behind; a malformed line is
// reported with its place, not read as an entry that keeps everything.
TEST(SweepHarness, KeepsOnlyTheRunsItsCatalogueNames)
{
    KeptCatalogue catalogue;
    ReadKeptLines("test.txt",
                  "# a comment, and an empty line\n\n"
                  "module0 | ignores its read | register-read | ZelReadMacRegister32 & !_ZelKzq6x | not this family\n"
                  "module0 | ignores its read | register-read | ZelReadMacRegister32 & !NoSuchFrame | the read is a probe\n"
                  "module3 | * | * | * | another target\n"
                  "* | keeps a block | * | * | a run that left a block is never kept\n"
                  "module0 | * | register-read\n"
                  "module0 | * | * |  | no reason\n",
                  &catalogue);
    ASSERT_EQ(catalogue.entries.size(), 4u);
    ASSERT_EQ(catalogue.problems.size(), 2u);
    EXPECT_EQ(catalogue.problems[0].rfind("test.txt:7: ", 0), 0u) << catalogue.problems[0];
    EXPECT_EQ(catalogue.problems[1].rfind("test.txt:8: ", 0), 0u) << catalogue.problems[1];

    const SweepTarget &target = *TargetOfModule(0);
    SweepOptions options;
    options.kept = &catalogue;
    const auto reads = [](const char *name) {
        return SweptCall{name, [](SweepFixture &f) {
                             u32 value = 0;
                             ZelReadMacRegister32(f.handle, 8, &value);
                             return (STATUS_CODE)ZEL_SUCCESS;
                         }};
    };
    const SweepResult named = Sweep(target, reads("ignores its read"), options);
    ASSERT_TRUE(named.problem.empty()) << named.problem;
    ASSERT_FALSE(named.kept_runs.empty()) << Describe(named, true);
    for (const SweepFinding &finding : named.kept_runs)
        EXPECT_EQ(finding.kept, &catalogue.entries[1]) << "the first entry's frame is there";
    for (const SweepFinding &finding : named.findings)
        EXPECT_EQ(finding.site.find("ZelReadMacRegister32"), std::string::npos) << Describe(named);
    EXPECT_NE(Describe(named).find(" kept as meant"), std::string::npos) << Describe(named);
    EXPECT_EQ(Describe(named).find("the read is a probe"), std::string::npos) << "kept runs are not listed";
    EXPECT_NE(Describe(named, true).find("kept #"), std::string::npos) << Describe(named, true);
    EXPECT_NE(Describe(named, true).find("[test.txt:4: the read is a probe]"), std::string::npos);

    const SweepResult other = Sweep(target, reads("reads and forgets"), options);
    EXPECT_TRUE(other.kept_runs.empty()) << Describe(other, true);
    EXPECT_EQ(other.findings.size(), named.findings.size() + named.kept_runs.size());

    const SweptCall keeps = {"keeps a block", [](SweepFixture &f) {
                                 u32 value = 0;
                                 const STATUS_CODE status = ZelReadMacRegister32(f.handle, 8, &value);
                                 if (status != ZEL_SUCCESS)
                                     kept_heap().push_back(_ZelAllocateMemory(64, __FILE__, __LINE__));
                                 return (STATUS_CODE)ZEL_SUCCESS;
                             }};
    const SweepResult leaking = Sweep(target, keeps, options);
    bool left = false;
    for (const SweepFinding &finding : leaking.findings)
        left |= !finding.left.empty();
    EXPECT_TRUE(left) << Describe(leaking, true);
    for (const SweepFinding &finding : leaking.kept_runs)
        EXPECT_TRUE(finding.left.empty()) << Describe(leaking, true);
    for (void *heap : kept_heap())
        _ZelFreeMemory(heap, __FILE__, __LINE__);
    kept_heap().clear();
}

// A target field may name several texts, parted by commas: the entry holds on
// a target whose name holds any of them and on no other; an empty text is a
// malformed line, not one that names every target.
TEST(SweepHarness, AnEntryMayNameSeveralTargets)
{
    KeptCatalogue catalogue;
    ReadKeptLines("test.txt",
                  "module3,module9 | reads | register-read | ZelReadMacRegister32 | other targets only\n"
                  "module9,module0 | reads | register-read | ZelReadMacRegister32 | the read is a probe\n"
                  "module0, | reads | * | * | an empty target\n",
                  &catalogue);
    ASSERT_EQ(catalogue.entries.size(), 2u);
    ASSERT_EQ(catalogue.problems.size(), 1u);
    EXPECT_EQ(catalogue.problems[0].rfind("test.txt:3: ", 0), 0u) << catalogue.problems[0];
    const std::string site = "register-read at ZelReadMacRegister32 < Caller";
    EXPECT_EQ(catalogue.Match("module0 ZV15 01:00.0", "reads", "register-read", site), &catalogue.entries[1]);
    EXPECT_EQ(catalogue.Match("module9 WKH 00:19.0", "reads", "register-read", site), &catalogue.entries[0]);
    EXPECT_EQ(catalogue.Match("module1 ZV14 01:00.0", "reads", "register-read", site), nullptr);
}

// A call whose count moves from one run to the next, as a long test's does
// by some hundreds of operations: the sites the counting runs keep are no
// part of what a run left. With fewer operations after the first run, every
// failing run was once listed as leaving the sites' difference (the 40-gigabit
// TSO test's "left heap bytes +101640"); with more, a block a failing run
// keeps went unseen under it.
struct VaryingReads {
    int first;      // operations of the first run
    int later;      // operations of every later one
    bool keeps;     // a failing run keeps a heap block
    size_t listed;  // runs listed
};
int varying_runs = 0;
VaryingReads varying{};

TEST(SweepHarness, JudgesTheHeapApartFromTheSitesItKeeps)
{
    const SweepTarget &target = *TargetOfModule(0);
    const SweptCall reads = {"reads as often as its run says", [](SweepFixture &f) {
                                 const int count = varying_runs++ == 0 ? varying.first : varying.later;
                                 u32 value = 0;
                                 STATUS_CODE status = ZEL_SUCCESS;
                                 for (int i = 0; i < count && status == ZEL_SUCCESS; i++)
                                     status = ZelReadMacRegister32(f.handle, 8, &value);
                                 if (status != ZEL_SUCCESS && varying.keeps)
                                     kept_heap().push_back(_ZelAllocateMemory(64, __FILE__, __LINE__));
                                 return status;
                             }};
    const VaryingReads cases[] = {{30, 10, false, 0}, {5, 25, true, 25}};
    for (const VaryingReads &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " operations, then " + std::to_string(c.later));
        varying = c;
        varying_runs = 0;
        const SweepResult result = Sweep(target, reads);
        ASSERT_TRUE(result.problem.empty()) << result.problem;
        EXPECT_EQ(result.operations, (u64)c.later);
        EXPECT_EQ(result.reached, (u64)c.later) << Describe(result);
        EXPECT_EQ(result.findings.size(), c.listed) << Describe(result);
        for (const SweepFinding &finding : result.findings)
            EXPECT_NE(finding.left.find("heap bytes +"), std::string::npos) << Describe(result);
        for (void *heap : kept_heap())
            _ZelFreeMemory(heap, __FILE__, __LINE__);
        kept_heap().clear();
    }
}

// A call of thousands of operations made at one site: its frames are
// looked up in the program's symbols once each, not once per operation (a
// flash image write of 25,000 operations spent a quarter of an hour naming
// its sites before its first failing run), and the one site fails once.
TEST(SweepHarness, NamesEachFrameOnceHoweverManyOperationsAreMadeThere)
{
    const SweepTarget &target = *TargetOfModule(0);
    constexpr int kReads = 3000;
    const SweptCall repeats = {"reads one register again and again", [](SweepFixture &f) {
                                   u32 value = 0;
                                   STATUS_CODE status = ZEL_SUCCESS;
                                   for (int i = 0; i < kReads && status == ZEL_SUCCESS; i++)
                                       status = ZelReadMacRegister32(f.handle, 8, &value);
                                   return status;
                               }};
    const u64 before = FrameSymbolLookups();
    const SweepResult result = Sweep(target, repeats);
    const u64 lookups = FrameSymbolLookups() - before;
    ASSERT_TRUE(result.problem.empty()) << result.problem;
    EXPECT_GE(result.operations, (u64)kReads);
    EXPECT_EQ(result.runs, 1u) << Describe(result);
    EXPECT_EQ(result.reached, 1u) << Describe(result);
    // Every frame of the site at most once: one operation's stack is no
    // deeper than this.
    EXPECT_LE(lookups, (u64)zkt::sim::OperationSite::kDepth) << lookups << " lookups";
}

// A large call is swept by distinct call site; under the 100-gigabit
// register window every read goes window < accessor < dispatch < public
// read, so the key must reach past the dispatch to the function that read,
// or the link state's reads count as the loop's and are never failed.
TEST(SweepHarness, TellsCallersApartUnderARegisterWindow)
{
    const SweepTarget &target = *TargetOfModule(7);
    const SweptCall reads = {"reads a register often, then the link state", [](SweepFixture &f) {
                                 u32 value = 0;
                                 STATUS_CODE status = ZEL_SUCCESS;
                                 for (int i = 0; i < 450 && status == ZEL_SUCCESS; i++)
                                     status = ZelReadMacRegister32(f.handle, 8, &value);
                                 LINK_STATE state{};
                                 ZelGetLinkState(f.handle, &state); // its status dropped: each failure listed
                                 return status;
                             }};
    const SweepResult result = Sweep(target, reads);
    ASSERT_TRUE(result.problem.empty()) << result.problem;
    ASSERT_GT(result.operations, 400u);
    bool link_read_failed = false;
    for (const SweepFinding &finding : result.findings)
        link_read_failed |= finding.kind == zkt::sim::OperationKind::RegisterRead &&
                            finding.site.find("LinkState") != std::string::npos;
    EXPECT_TRUE(link_read_failed) << Describe(result);
}

// A call past the sites the host keeps (a loopback of 50,000 frames): the
// steps after its loop are failed when the sites are kept from later on, by
// number or as the call's last operations. Kept from the first, the write
// that drops its failure after the loop would never be failed (and keeping
// the 262,144 stacks costs seconds a run, so CI does not show that here).
TEST(SweepHarness, FailsTheEndOfACallPastTheSitesKept)
{
    const SweepTarget &target = *TargetOfModule(0);
    constexpr u64 reads = zkt::sim::OperationFaults::kMaxSites + 1000;
    const SweptCall loops = {"reads past the sites kept, then drops a write", [](SweepFixture &f) {
                                 u32 value = 0;
                                 STATUS_CODE status = ZEL_SUCCESS;
                                 for (u64 i = 0; i < reads && status == ZEL_SUCCESS; i++)
                                     status = ZelReadMacRegister32(f.handle, 8, &value);
                                 ZelWriteMacRegister32(f.handle, 0x5400, value); // its status dropped
                                 return status;
                             }};
    const struct {
        const char *name;
        SweepOptions options;
    } cases[] = {
        {"kept from an operation past the limit", [&] {
             SweepOptions options;
             options.keep_sites_from = reads;
             return options;
         }()},
        {"the last operations kept", [] {
             SweepOptions options;
             options.keep_last = 3;
             return options;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SweepResult result = Sweep(target, loops, c.options);
        ASSERT_TRUE(result.problem.empty()) << result.problem;
        EXPECT_GT(result.operations, reads) << "every operation counted, kept or not";
        EXPECT_LT(result.kept, result.operations);
        bool write_listed = false;
        for (const SweepFinding &finding : result.findings) {
            if (finding.kind != zkt::sim::OperationKind::RegisterWrite)
                continue;
            write_listed = true;
            EXPECT_GT(finding.operation, reads) << "the operation's number in the whole call";
            EXPECT_TRUE(finding.answered_success);
        }
        EXPECT_TRUE(write_listed) << Describe(result);
        EXPECT_NE(Describe(result).find("kept)"), std::string::npos) << Describe(result);
    }
}

// The calls CI sweeps whole on each module: every failure reaches the
// caller and leaves nothing behind.
struct SubsetCase {
    int module;
    const char *call;
    // The machine of a further MAC-type group; the module's own function
    // when null.
    const char *machine = nullptr;
};

// Calls that sweep clean on their module: each guards a failure that once
// was answered as success there (a register write the OS layer could not
// make, an EEPROM command, clock edge or transmit tail that never reached
// the device, a MAC address built of a failed read, a flash window write, a
// receive tail (the 40-gigabit one on a partitioned function, looped in its
// switch), an I2C engine's lines, an admin send's head read, a chipset
// LAN flash cycle's control, address or data).
const SubsetCase kSubset[] = {
    {0, "ZelReadMacRegister32"}, {0, "ZelWriteMacRegister32"}, {0, "ZelReadEeprom16"},
    {0, "ZelReadEepromBuffer16"}, {0, "ZelReadAdapterMacAddress"}, {0, "ZelReadFlash32"}, {0, "ZelWriteFlash32"},
    {1, "ZelReadMacRegister32"}, {1, "ZelWriteMacRegister32"}, {1, "ZelReadPhyRegister16"},
    {1, "ZelWritePhyRegister16"}, {1, "ZelGetPhyId"}, {1, "ZelGetLinkState"}, {1, "ZelReadEeprom16"},
    {2, "ZelReadMacRegister32"}, {2, "ZelWriteMacRegister32"}, {2, "ZelReadEeprom16"},
    {3, "ZelReadMacRegister32"}, {3, "ZelWriteMacRegister32"}, {3, "ZelTransmitData"}, {3, "ZelReceiveData"},
    {4, "ZelReadMacRegister32"}, {4, "ZelWriteMacRegister32"}, {4, "ZelReadEeprom16"}, {4, "ZelReadFlash32"},
    {5, "ZelReadMacRegister32"}, {5, "ZelWriteMacRegister32"}, {5, "ZelTransmitData"},
    {5, "ZelReadI2CByteByMdioPort"},
    {6, "ZelReadMacRegister32"}, {6, "ZelWriteMacRegister32"}, {6, "ZelTransmitData"},
    {7, "ZelReadMacRegister32"}, {7, "ZelWriteMacRegister32"},
    {8, "ZelReadMacRegister32"}, {8, "ZelWriteMacRegister32"}, {8, "ZelReadEeprom16"}, {8, "ZelSendAdminQCmd"},
    {9, "ZelReadMacRegister32"}, {9, "ZelWriteMacRegister32"},
    {0, "ZelWriteFlash32", "chipset-lan"},
    {5, "ZelReceiveData", "drummet"},
};

class SweepSubset : public ::testing::TestWithParam<SubsetCase> {};

TEST_P(SweepSubset, EveryFailureReachesTheCallerAndLeavesNothing)
{
    const SweepTarget *target = GetParam().machine ? TargetOfModuleOn(GetParam().module, GetParam().machine)
                                                   : TargetOfModule(GetParam().module);
    const SweptCall *call = CallNamed(GetParam().call);
    ASSERT_TRUE(target && call);
    const SweepResult result = Sweep(*target, *call);
    ASSERT_TRUE(result.problem.empty()) << result.problem;
    EXPECT_GE(result.runs, 1u);
    EXPECT_TRUE(result.findings.empty()) << Describe(result);
}

INSTANTIATE_TEST_SUITE_P(Calls, SweepSubset,
                         ::testing::ValuesIn(kSubset),
                         [](const auto &info) {
                             const std::string machine = info.param.machine ? info.param.machine : "";
                             return CaseName("module" + std::to_string(info.param.module) +
                                                 (machine.empty() ? "" : "_" + machine),
                                             info.param.call);
                         });

// A function opened a second time for some calls (its flash mapped) is
// swept with those calls alone, and its flash word read is swept there:
// opened the ordinary way the read answers 1 and is not swept at all. A
// function opened again for other calls sweeps those alone too.
TEST(SweepTargets, AFunctionOpenedForItsFlashSweepsItsFlashCalls)
{
    const SweptCall *read = CallNamed("ZelReadFlash32");
    ASSERT_TRUE(read);
    int targets = 0;
    for (const ModuleTarget &entry : ModuleTargets()) {
        if (entry.calls.empty())
            continue;
        SCOPED_TRACE(entry.target.name);
        std::vector<std::string> names;
        for (const SweptCall &call : CallsOf(entry))
            names.push_back(call.name);
        EXPECT_EQ(names, entry.calls);
        // A function opened again for other calls (its link state from the
        // firmware) does not sweep the flash read.
        if (std::find(names.begin(), names.end(), read->name) == names.end())
            continue;
        targets++;
        const SweepResult result = Sweep(entry.target, *read);
        EXPECT_TRUE(result.problem.empty()) << result.problem;
        EXPECT_GE(result.runs, 1u);
        EXPECT_TRUE(result.findings.empty()) << Describe(result);
    }
    EXPECT_GE(targets, 3);
    EXPECT_EQ(CallsOf(ModuleTargets().front()).size(), SweptCalls().size());
}

// The whole sweep: ZKT_SWEEP names the modules ("all", numbers such as
// "0,1,3", or machines such as "older-gigabit" for the functions on them),
// ZKT_SWEEP_CALLS narrows the calls (names, comma-separated);
// the list goes to standard output and to ZKT_SWEEP_REPORT when set.
TEST(SweepAll, ListsWhatFallsShort)
{
    const char *modules = getenv("ZKT_SWEEP");
    if (!modules || !*modules)
        GTEST_SKIP() << "the whole sweep runs with ZKT_SWEEP set (scripts/sweep.sh)";
    const std::string wanted = std::string(",") + modules + ",";
    std::string report;
    for (const ModuleTarget &entry : ModuleTargets()) {
        if (wanted != ",all," && wanted.find("," + std::to_string(entry.module) + ",") == std::string::npos &&
            wanted.find("," + entry.target.machine + ",") == std::string::npos)
            continue;
        SweepNamedCalls(entry.target, CallsOf(entry), &report);
    }
    WriteSweepReport(report);
}

} // namespace
} // namespace zkt::sweep
