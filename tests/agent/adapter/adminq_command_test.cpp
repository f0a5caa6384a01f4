// ADMINQ: the word checks, the dispatch by MAC type, and the sub-commands on
// an adapter with its own admin queue, whose operations are recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cstdio>

#include "admin_queue_access.h"
#include "function_info.h"
#include "agent_adapter_support.h"

namespace {

using zkt::test::AgentAdapterTest;

// An adapter of a family with an admin queue; every operation leaves a line
// in calls.
class RecordingQueueAdapter : public CZKTAdapter, public AdminQueueAccess {
public:
    explicit RecordingQueueAdapter(u64 type)
    {
        macType = type;
        slotNumber = 1;
    }
    std::string AQVer() override { return "FW 1.2 API 3.4\r\n"; }
    bool getAdminqStatus() override { return registerAccess; }
    u32 AQPhyLinkManage(bool on) override { return Note("manage " + std::to_string(on)); }
    u32 AQPhyLinkManageAllPorts(u8 on) override { return Note("manageall " + std::to_string(on)); }
    u32 AQRestartAN(u8 enable) override { return Note("restart " + std::to_string(enable)); }

    u32 ResizeAdminQueue(u32 entries) override { return Note("resize " + std::to_string(entries)); }
    void SetAdminQueueRegisterAccess(bool on) override
    {
        registerAccess = on;
        Note(std::string("access ") + (on ? "1" : "0"));
    }
    u32 AdminQueueReadRegister(u32 address) override
    {
        Note("read " + Hex(address));
        return 0xABCD;
    }
    u32 AdminQueueWriteRegister(u32 address, u32 value) override
    {
        return Note("write " + Hex(address) + " " + Hex(value));
    }
    u32 AdminQueueDumpPhy(u32 address, u32 count) override { return Note("dump " + Hex(address) + " " + Hex(count)); }
    u32 AdminQueueModifyPhy(u8 a, u16 b, u16 c) override { return Note("mod " + Hex(a) + " " + Hex(b) + " " + Hex(c)); }
    void AdminQueuePhyAbility(CFunctionInfo *record) override
    {
        Note("ability");
        record->AddResult("ABILITY", static_cast<u32>(0x1F));
    }
    u32 AdminQueueLinkStatus(CFunctionInfo *) override { return Note("status"); }
    u32 AdminQueuePhyReset(CFunctionInfo *, bool external, bool hard) override
    {
        return Note("reset " + std::to_string(external) + std::to_string(hard));
    }

    static std::string Hex(u32 value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", value);
        return text;
    }
    u32 Note(const std::string &call)
    {
        calls.push_back(call);
        return 0;
    }

    bool registerAccess = false;
    std::vector<std::string> calls;
};

class AdminQueueCommandTest : public AgentAdapterTest {
protected:
    void SetUp() override { StartAgent(); }
    RecordingQueueAdapter *AddRecorder(u64 type)
    {
        auto *adapter = new RecordingQueueAdapter(type);
        adapterList->AddAdapter(adapter);
        return adapter;
    }
};

constexpr const char *kNotSupported = "Error: ADMINQ command is not supported\r\n";

TEST_F(AdminQueueCommandTest, SubCommandsReachTheQueueOperations)
{
    RecordingQueueAdapter *adapter = AddRecorder(0x50001);
    struct Case {
        const char *line;
        const char *output;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"ADMINQ", "FW 1.2 API 3.4\r\nADMINQ:OFF\r\n", {}},
        {"ADMINQ ON", "REGISTER_ACCESS_METHOD: ADMINQ\r\n", {"access 1"}},
        {"ADMINQ", "FW 1.2 API 3.4\r\nADMINQ:ON\r\n", {}},
        {"ADMINQ OFF", "REGISTER_ACCESS_METHOD: ZKT\r\n", {"access 0"}},
        {"ADMINQ READ 1C0480", "0000ABCD\r\n", {"read 1C0480"}},
        {"ADMINQ READ", "", {}},
        {"ADMINQ WRITE 10 5", "", {"write A 5"}},
        // Decimal operands are read strictly: hexadecimal digits are refused.
        {"ADMINQ WRITE 1C0480 5", "Error: 1C0480 is an invalid parameter!\r\n", {}},
        {"ADMINQ WRITE 10 99999999999", "Error: 99999999999 is an invalid parameter!\r\n", {}},
        {"ADMINQ DUMPPHY 1F 16", "", {"dump 1F 10"}},
        {"ADMINQ DUMPPHY 1F 1A", "Error: 1A is an invalid parameter!\r\n", {}},
        {"ADMINQ MODPHY 258 1FFFF 2", "", {"mod 2 FFFF 2"}},
        {"ADMINQ RESIZE 64", "", {"resize 64"}},
        {"ADMINQ RESIZE 0", "", {}},
        {"ADMINQ MANAGE", "", {}},
        {"ADMINQ MANAGE 0", "PHY MANAGE OFF\r\n", {"manage 0"}},
        {"ADMINQ MANAGE ON", "PHY MANAGE ON\r\n", {"manage 1"}},
        {"ADMINQ MANAGEALL ON", "PHY MANAGE ON\r\n", {"manageall 1"}},
        {"ADMINQ ABILITY", "ABILITY:0X1f\r\n", {"ability"}},
        {"ADMINQ STATUS", "", {"status"}},
        {"ADMINQ RESET", "RESET:INTERNAL\r\n", {"reset 00"}},
        {"ADMINQ RESET HARD", "RESET:EXTERNAL\r\n", {"reset 11"}},
        {"ADMINQ RESET SOFT", "RESET:EXTERNAL\r\n", {"reset 10"}},
        {"ADMINQ LINK", "", {"restart 1"}},
        {"ADMINQ LINK DISABLE", "", {"restart 0"}},
        {"ADMINQ VER", "FW 1.2 API 3.4\r\n", {}},
        {"ADMINQ HARD", "", {}},
        {"ADMINQ ABC", "", {}},
        {"ADMINQ FOO", "Error: FOO is an invalid parameter!\r\n", {}},
        {"ADMINQ READ 0X1C0480", "Error: 0X1C0480 is an invalid parameter!\r\n", {}},
        {"ADMINQ %N%N", "Error: %N%N is an invalid parameter!\r\n", {}},
        {"ADMINQ 1 2 3 4 5 6 7 8 9 A B C D E F 1 2", "Error: AdminQ cannot have more than 16 parameters\r\n", {}},
    };
    for (const Case &c : cases) {
        adapter->calls.clear();
        EXPECT_EQ(Run(c.line), c.output) << c.line;
        EXPECT_EQ(adapter->calls, c.calls) << c.line;
    }
}

TEST_F(AdminQueueCommandTest, SelfTestPrintsItsRecordInBothRadixes)
{
    AddRecorder(0x50001);
    const std::string output = Run("ADMINQ TEST");
    for (const char *line : {"INT8 a = -8:-8\r\n", "UINT32 g= 32:32\r\n", "UINT64 h= 64:64\r\n", "UINT32 g= 32:0X20\r\n",
                             "UINT64 h= 64:0X40\r\n", "INT16 b = -16:-16\r\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // Eleven named and eleven unnamed results, printed twice.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 44) << output;
}

TEST_F(AdminQueueCommandTest, OtherFamiliesAndAdaptersWithoutAQueue)
{
    // The chipset family: link management only.
    RecordingQueueAdapter *chipset = AddRecorder(0x50003);
    chipset->registerAccess = true;
    EXPECT_EQ(Run("ADMINQ"), "");
    EXPECT_EQ(Run("ADMINQ VER"), "");
    EXPECT_EQ(Run("ADMINQ ON"), "Error: ADMINQ ON/OFF command not supported\r\n");
    EXPECT_FALSE(chipset->registerAccess);
    EXPECT_EQ(Run("ADMINQ MANAGE ON"), "PHY MANAGE ON\r\n");
    EXPECT_EQ(chipset->calls.back(), "manage 1");
    Run("DEL");

    // MAC type 0x50001 without the family's queue: the queue words are refused.
    auto *plain = new CZKTAdapter();
    plain->macType = 0x50001;
    plain->slotNumber = 1;
    adapterList->AddAdapter(plain);
    for (const char *word : {"RESIZE 2", "ON", "OFF", "READ 10", "WRITE 1 2", "DUMPPHY 1 2", "MODPHY 1 2 3", "ABILITY",
                             "STATUS", "RESET"})
        EXPECT_EQ(Run(std::string("ADMINQ ") + word), kNotSupported) << word;
    EXPECT_EQ(Run("ADMINQ MANAGE ON"), "PHY MANAGE ON\r\n");
    Run("DEL");

    // A gigabit adapter: every line that passes the checks.
    Run("ADD 1");
    for (const char *line : {"ADMINQ", "ADMINQ VER", "ADMINQ TEST"})
        EXPECT_EQ(Run(line), kNotSupported) << line;
    EXPECT_EQ(Run("ADMINQ:9"), "Error: No Adapter Initialized. Please use the ADD command!\r\n");
}

} // namespace
