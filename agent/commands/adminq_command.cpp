// ADMINQ: the admin-queue requests of the adapter families that have an
// admin queue, dispatched by MAC type: the 40-gigabit family (0x50001) has
// the whole sub-command table, the chipset family (0x50003) PHY link
// management only, every other adapter none.
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "admin_queue_access.h"
#include "command_checks.h"
#include "function_info.h"
#include "io_controller.h"
#include "vtcl.h"

namespace {

constexpr u64 kAdminqFortyGigabitMac = 0x50001;
constexpr u64 kChipsetMac = 0x50003;
constexpr const char *kAdminqNotSupported = "Error: ADMINQ command is not supported\r\n";

const std::list<std::string> kAdminQueueWords = {
    "RESIZE", "OPCODE", "READ",   "VER",    "#",      "WRITE",     "DEVID", "DUMPPHY",
    "MODPHY", "SETDBG", "TEST",   "ABILITY", "STATUS", "MANAGE",   "MANAGEALL", "OFF",
    "ON",     "RESET",  "HARD",   "SOFT",    "LINK",   "ENABLE",   "DISABLE",
};

// One ADMINQ call: the adapter and the words after the command word.
struct AdminQueueCall {
    CAdapter *adapter;
    std::vector<std::string> words;  // words[0] is the sub-command

    bool Has(size_t index) const { return index < words.size() && !words[index].empty(); }
    const char *Word(size_t index) const { return words[index].c_str(); }
};

// A strictly decimal 32-bit operand; reported when the word is not one.
bool DecimalOperand(const AdminQueueCall &call, size_t index, u32 *value)
{
    if (StrictDecimal(call.Word(index), value))
        return true;
    ReportInvalidParameter(call.Word(index));
    return false;
}

// Runs an operation that fills a result record, then prints it in radix 16.
template <typename Operation> void WithRecord(Operation operation)
{
    CFunctionInfo record(interp);
    operation(record);
    record.PrintResults(16);
    record.Cleardata();
}

void PrintManage(bool on)
{
    vexasend(on ? "PHY MANAGE ON\r\n" : "PHY MANAGE OFF\r\n", PRI_SILENT);
}

// MANAGE and MANAGEALL; true when the word was one of them.
bool RunManage(const AdminQueueCall &call)
{
    const std::string &word = call.words[0];
    if (word != "MANAGE" && word != "MANAGEALL")
        return false;
    if (!call.Has(1))
        return true;
    const bool on = call.words[1] == "ON";
    if (word == "MANAGE")
        call.adapter->AQPhyLinkManage(on);
    else
        call.adapter->AQPhyLinkManageAllPorts(on ? 1 : 0);
    PrintManage(on);
    return true;
}

void RunSelfTest()
{
    CFunctionInfo record(interp);
    for (int pass = 0; pass < 2; pass++) {
        // The first pass names each value, the second adds them unnamed.
        auto add = [&record, pass](const char *name, auto value) {
            if (pass == 0)
                record.AddResult(name, value);
            else
                record.AddResult(value);
        };
        add("INT8 a = -8", static_cast<s8>(-8));
        add("INT16 b = -16", static_cast<s16>(-16));
        add("INT32 c = -32", static_cast<s32>(-32));
        add("INT64 d = -64", static_cast<s64>(-64));
        add("UINT8 e = 8", static_cast<u8>(8));
        add("UINT16 f = 16", static_cast<u16>(16));
        add("UINT32 g= 32", static_cast<u32>(32));
        add("UINT64 h= 64", static_cast<u64>(64));
        add("float i = 45.54", 45.54f);
        add("double j = -3.1416", -3.1416);
        add("long double k = 456.789", 456.789L);
    }
    record.PrintResults(10);
    record.PrintResults(16);
    record.Cleardata();
}

// The sub-commands that need the family's own admin queue; true when the
// word was one of them.
bool RunQueueCommand(const AdminQueueCall &call)
{
    static const std::list<std::string> kQueueWords = {"RESIZE", "ON",     "OFF",     "READ",   "WRITE",
                                                       "DUMPPHY", "MODPHY", "ABILITY", "STATUS", "RESET"};
    const std::string &word = call.words[0];
    if (!IsParamValid(kQueueWords, word))
        return false;
    AdminQueueAccess *queue = dynamic_cast<AdminQueueAccess *>(call.adapter);
    if (!queue) {
        vexasend(kAdminqNotSupported, PRI_SILENT);
        return true;
    }
    u32 first = 0, second = 0;
    if (word == "RESIZE") {
        if (call.Has(1) && DecimalOperand(call, 1, &first) && first != 0)
            queue->ResizeAdminQueue(first);
    } else if (word == "ON" || word == "OFF") {
        queue->SetAdminQueueRegisterAccess(word == "ON");
        vexasend(word == "ON" ? "REGISTER_ACCESS_METHOD: ADMINQ\r\n" : "REGISTER_ACCESS_METHOD: ZKT\r\n", PRI_SILENT);
    } else if (word == "READ") {
        if (call.Has(1)) {
            char line[16];
            std::snprintf(line, sizeof(line), "%8.8X\r\n", queue->AdminQueueReadRegister(LenientHex(call.Word(1))));
            vexasend(line, PRI_SILENT);
        }
    } else if (word == "WRITE") {
        if (call.Has(1) && call.Has(2) && DecimalOperand(call, 1, &first) && DecimalOperand(call, 2, &second))
            queue->AdminQueueWriteRegister(first, second);
    } else if (word == "DUMPPHY") {
        if (call.Has(1) && call.Has(2) && DecimalOperand(call, 2, &second))
            queue->AdminQueueDumpPhy(LenientHex(call.Word(1)), second);
    } else if (word == "MODPHY") {
        if (call.Has(1) && call.Has(2) && call.Has(3))
            queue->AdminQueueModifyPhy(static_cast<u8>(LenientDecimal(call.Word(1))),
                                       static_cast<u16>(LenientHex(call.Word(2))),
                                       static_cast<u16>(LenientHex(call.Word(3))));
    } else if (word == "ABILITY") {
        WithRecord([queue](CFunctionInfo &record) { queue->AdminQueuePhyAbility(&record); });
    } else if (word == "STATUS") {
        WithRecord([queue](CFunctionInfo &record) { queue->AdminQueueLinkStatus(&record); });
    } else {  // RESET
        const bool hard = call.Has(1) && call.words[1] == "HARD";
        const bool external = hard || (call.Has(1) && call.words[1] == "SOFT");
        WithRecord([&](CFunctionInfo &record) {
            record.AddResult("RESET", external ? "EXTERNAL\r\n" : "INTERNAL\r\n");
            queue->AdminQueuePhyReset(&record, external, hard);
        });
    }
    return true;
}

void RunFortyGigabit(const AdminQueueCall &call)
{
    if (call.words.empty()) {
        vexasend(call.adapter->AQVer().c_str(), PRI_SILENT);
        vexasend(call.adapter->getAdminqStatus() ? "ADMINQ:ON\r\n" : "ADMINQ:OFF\r\n", PRI_SILENT);
        return;
    }
    if (RunManage(call) || RunQueueCommand(call))
        return;
    const std::string &word = call.words[0];
    if (word == "TEST") {
        RunSelfTest();
    } else if (word == "VER") {
        vexasend(call.adapter->AQVer().c_str(), PRI_SILENT);
    } else if (word == "DEVID") {
        call.adapter->AQDevID();
    } else if (word == "SETDBG") {
        if (call.Has(1))
            call.adapter->AQDebugMode(static_cast<u8>(LenientHex(call.Word(1))));
    } else if (word == "LINK") {
        const bool enable = !(call.Has(1) && call.words[1] == "DISABLE");
        WithRecord([&](CFunctionInfo &) { call.adapter->AQRestartAN(enable ? 1 : 0); });
    }
}

void RunChipset(const AdminQueueCall &call)
{
    if (call.words.empty() || RunManage(call))
        return;
    const std::string &word = call.words[0];
    if (word == "ON" || word == "OFF") {
        if (auto *flag = dynamic_cast<AdminQueueRegisterAccess *>(call.adapter))
            flag->SetAdminQueueRegisterAccess(false);
        vexasend("Error: ADMINQ ON/OFF command not supported\r\n", PRI_SILENT);
    }
}

} // namespace

int vexaCommandAdminQ(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return 0;
    const char *text = static_cast<const char *>(selector);
    const u32 number = text ? LenientDecimal(text) : 0;
    AdminQueueCall call{node->adapter, {}};
    for (int i = 1; i < argc; i++)
        call.words.emplace_back(argv[i]);
    if (call.words.size() > 16) {
        PrintCommandError("Error: AdminQ cannot have more than 16 parameters\r\n");
        return 0;
    }
    if (number != 0 && !IsHandleInDeviceList(number)) {
        PrintCommandError("Error: Adapter is not in Device List.\r\n");
        return 0;
    }
    if (!IsParamListValid(kAdminQueueWords, std::list<std::string>(call.words.begin(), call.words.end())))
        return 0;
    if (call.adapter->macType == kAdminqFortyGigabitMac)
        RunFortyGigabit(call);
    else if (call.adapter->macType == kChipsetMac)
        RunChipset(call);
    else
        vexasend(kAdminqNotSupported, PRI_SILENT);
    return 0;
}
