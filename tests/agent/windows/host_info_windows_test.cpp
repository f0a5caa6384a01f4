// The Windows HOSTINFO: on the management service's stand-in (values of
// every form, failing and hanging queries, a process whose COM security is
// already set) and on wine's own service through the interpreter, whose
// texts are also written out for the native JSON check (hostinfo_check.py).
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "host_info.h"
#include "host_info_windows.h"
#include "json_writer.h"
#include "sim/windows/wmi_standin.h"
#include "tests/agent/shell/function_info_capture.h"
#include "vtcl.h"
#include "winnt_wmi.h"

namespace {

using zkt::sim::WmiStandIn;
using zkt::sim::WmiStandInValue;
using Row = zkt::sim::WmiStandInRow;

constexpr long kFailed = (long)0x80004005;
const char *const kSectionKeys[] = {"\"SYSTEM\":", "\"OS\":", "\"MOTHERBOARD\":", "\"BIOS\":", "\"PROCESSOR\":",
                                    "\"MEMORY\":"};

// The keys of the snapshot's own level present in the text, in their order.
std::vector<std::string> SectionsOf(const std::string &text)
{
    std::vector<std::pair<size_t, std::string>> found;
    for (const char *key : kSectionKeys) {
        const size_t at = text.find(std::string("\r\n    ") + key);
        if (at != std::string::npos)
            found.push_back({at, std::string(key).substr(1, std::string(key).size() - 3)});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto &entry : found)
        names.push_back(entry.second);
    return names;
}

const std::vector<std::string> kAllSections = {"SYSTEM", "OS", "MOTHERBOARD", "BIOS", "PROCESSOR", "MEMORY"};

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A machine as the service describes it: one system, one board, one BIOS,
// two processors.
void FillMachine(WmiStandIn &com)
{
    com.classes[L"Win32_ComputerSystem"] = {{
        {L"Manufacturer", WmiStandInValue::Text(L"Maker")},
        {L"Model", WmiStandInValue::Text(L"Model 100% \"rack\"")},
        {L"SystemType", WmiStandInValue::Text(L"x64-based PC")},
        {L"SystemSKUNumber", WmiStandInValue::Null()},
    }};
    com.classes[L"Win32_OperatingSystem"] = {{
        {L"BootDevice", WmiStandInValue::Text(L"\\Device\\HarddiskVolume1")},
        {L"Locale", WmiStandInValue::Text(L"0409")},
        {L"Version", WmiStandInValue::Text(L"10.0.19045")},
        {L"Name", WmiStandInValue::Text(L"Windows %1%2")},
        {L"TotalVisibleMemorySize", WmiStandInValue::Wide(16318436)},
        {L"FreePhysicalMemory", WmiStandInValue::Wide(1234)},
        {L"TotalVirtualMemorySize", WmiStandInValue::Wide(34359738368ull)},
        {L"FreeVirtualMemory", WmiStandInValue::Unreadable()},
    }};
    com.classes[L"Win32_Baseboard"] = {{
        {L"Manufacturer", WmiStandInValue::Text(L"Board maker")},
        {L"HostingBoard", WmiStandInValue::Flag(true)},
        {L"HotSwappable", WmiStandInValue::Flag(false)},
        {L"Removable", WmiStandInValue::Null()},
        {L"Depth", WmiStandInValue::Real(2.5)},
        {L"Product", WmiStandInValue::Unreadable()},
    }};
    com.classes[L"Win32_BIOS"] = {{
        {L"BIOSVersion", WmiStandInValue::Texts({L"ALASKA - 1072009", L"1.20", L"Vendor - 50%"})},
        {L"Manufacturer", WmiStandInValue::Text(L"Firmware maker")},
        {L"PrimaryBIOS", WmiStandInValue::Flag(true)},
        {L"SystemBiosMajorVersion", WmiStandInValue::Integer(5)},
        {L"SerialNumber", WmiStandInValue::Unreadable()},
    }};
    com.classes[L"Win32_Processor"] = {
        {{L"Name", WmiStandInValue::Text(L"CPU zero")}, {L"NumberOfCores", WmiStandInValue::Integer(4)},
         {L"VMMonitorModeExtensions", WmiStandInValue::Flag(true)},
         {L"LastErrorCode", WmiStandInValue::Integer(0x80004005)}},
        {{L"Name", WmiStandInValue::Text(L"CPU one")}, {L"NumberOfCores", WmiStandInValue::Integer(8)},
         {L"VMMonitorModeExtensions", WmiStandInValue::Flag(false)},
         {L"LastErrorCode", WmiStandInValue::Integer(5)}},
    };
}

class HostInfoStandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        com.Install();
        FillMachine(com);
        SetFirmwareVariableProbe([] { return 1u; });
    }
    void TearDown() override { SetFirmwareVariableProbe(nullptr); }

    std::string Snapshot()
    {
        CSnapshot snapshot;
        std::string text;
        EXPECT_EQ(snapshot.GetSystemSnapshot(text), 0);
        return text;
    }

    WmiStandIn com;
    OutputCapture output;
};

TEST_F(HostInfoStandInTest, PropertiesInTheirForms)
{
    const std::string text = Snapshot();
    EXPECT_EQ(SectionsOf(text), kAllSections) << text;
    struct Case {
        const char *what;
        const char *part;
        bool present;
    } const cases[] = {
        {"an array of three texts gives a key per element", "\"BIOS Version 0\":\"ALASKA - 1072009\"", true},
        {"second element", "\"BIOS Version 1\":\"1.20\"", true},
        {"third element, its percent sign dropped", "\"BIOS Version 2\":\"Vendor - 50\"", true},
        {"no fourth element", "\"BIOS Version 3\"", false},
        {"one percent sign is dropped, and the text is escaped", "\"Model\":\"Model 100 \\\"rack\\\"\"", true},
        {"of two percent signs the second stays", "\"Name\":\"Windows 1%2\"", true},
        {"a null text is empty", "\"SKU\":\"\"", true},
        {"a true flag is -1", "\"Hosting Board\":-1", true},
        {"a false flag is 0", "\"Hot Swappable\":0", true},
        {"a true BIOS flag is -1", "\"Primary BIOS\":-1", true},
        {"a null flag is null", "\"Removable\":null", true},
        {"a board's real number", "\"Depth\":2.5", true},
        {"an unreadable board property is left out", "\"Product\"", false},
        {"an unreadable BIOS text is written empty", "\"Serial Number\":\"\"", true},
        {"an unreadable memory size is written without a value", "\"Virtual Memory Free(Bytes)\":null", true},
        {"64-bit sizes as numbers, unconverted", "\"Virtual Memory Total(Bytes)\":34359738368", true},
        {"kilobytes as the service gives them", "\"Memory Total(Bytes)\":16318436", true},
        {"two processors: each key holds both, first processor first", "\"Name\":[\"CPU zero\",\"CPU one\"]", true},
        {"their numbers too", "\"Number Of Cores\":[4,8]", true},
        {"an unsigned 32-bit number of 2^31 or more, which the service gives as a negative 32-bit integer",
         "\"Last Error Code\":[2147500037,5]", true},
        {"and their flags", "\"VM Monitor Mode Extensions\":[-1,0]", true},
        {"firmware without variables is a legacy BIOS", "\"BIOS Mode\":\"Legacy\"", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Has(text, c.part), c.present) << c.what << "\n" << text;
    EXPECT_EQ(output.Text(), "");
}

TEST_F(HostInfoStandInTest, NullVersionListGivesNoVersionKeyAndFirmwareModeFollowsTheProbe)
{
    com.classes[L"Win32_BIOS"][0][L"BIOSVersion"] = WmiStandInValue::Null();
    for (u32 error : {0u, 5u, 1u}) {
        SetFirmwareVariableProbe([error] { return error; });
        CSnapshot snapshot;
        std::string text = "untouched";
        EXPECT_EQ(snapshot.GetBiosInformation(text), 0);
        EXPECT_EQ(text, "untouched");
        const std::string json = snapshot.GetJsonString();
        EXPECT_FALSE(Has(json, "\"BIOS Version ")) << json;
        EXPECT_TRUE(Has(json, error == 1 ? "\"BIOS Mode\":\"Legacy\"" : "\"BIOS Mode\":\"UEFI\"")) << error;
        EXPECT_EQ(SectionsOf(json), std::vector<std::string>{"BIOS"});
    }
}

// A query that fails releases the connection: the sections after it add
// nothing and make no call on what was released, and COM is ended once.
TEST_F(HostInfoStandInTest, FailedQueryReleasesTheConnectionOnce)
{
    com.failing_queries[L"Win32_Baseboard"] = kFailed;
    {
        CSnapshot snapshot;
        std::string unused;
        EXPECT_EQ(snapshot.GetSystemInformation(unused), 0);
        EXPECT_EQ(snapshot.GetMotherboardInformation(unused), -1);
        EXPECT_EQ(com.uninitialized, 1) << "the failed query ended COM";
        EXPECT_EQ(snapshot.GetBiosInformation(unused), -1);
        EXPECT_EQ(snapshot.GetMemoryInformation(unused), -1);
        EXPECT_EQ(SectionsOf(snapshot.GetJsonString()), std::vector<std::string>{"SYSTEM"});
    }
    EXPECT_EQ(com.queries.size(), 2u) << "no query after the release";
    EXPECT_EQ(com.stale_uses, 0);
    EXPECT_EQ(com.Held(), 0u);
    EXPECT_EQ(com.uninitialized, 1) << "the destructor does not end it again";

    // The whole snapshot keeps what came before the failure.
    EXPECT_EQ(SectionsOf(Snapshot()), (std::vector<std::string>{"SYSTEM", "OS"}));
}

TEST_F(HostInfoStandInTest, ComEndedOnceAndOnlyAfterAStart)
{
    struct Case {
        const char *what;
        long WmiStandIn::*field;
        long answer;
        int ends;
        std::vector<std::string> sections;
    } const cases[] = {
        {"connected", &WmiStandIn::initialize_result, 0, 1, kAllSections},
        {"COM does not start", &WmiStandIn::initialize_result, (long)0x8000FFFF, 0, {}},
        {"COM already started in the other model", &WmiStandIn::initialize_result, zel::winnt::kRpcChangedMode, 0, {}},
        {"no locator", &WmiStandIn::locator_result, kFailed, 1, {}},
        {"server refuses", &WmiStandIn::connect_result, kFailed, 1, {}},
        {"the proxy blanket's failure is only noted", &WmiStandIn::blanket_result, kFailed, 1, kAllSections},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WmiStandIn fresh;
        fresh.Install();
        FillMachine(fresh);
        fresh.*c.field = c.answer;
        const std::string text = Snapshot();
        EXPECT_EQ(SectionsOf(text), c.sections);
        EXPECT_EQ(fresh.uninitialized, c.ends);
        EXPECT_EQ(fresh.stale_uses, 0);
        EXPECT_EQ(fresh.Held(), 0u);
    }
}

// The second collector of a process finds COM's security already set; it
// still connects and reads every section.
TEST_F(HostInfoStandInTest, SecondHostinfoInTheProcessKeepsItsSections)
{
    vtclInterp *interp = vtclCreateInterp();
    ASSERT_NE(interp, nullptr);
    for (int round = 0; round < 2; round++) {
        output.Clear();
        vtclEval2(interp, "HOSTINFO", 1);
        EXPECT_EQ(SectionsOf(output.Text()), kAllSections) << "round " << round << "\n" << output.Text();
    }
    EXPECT_EQ(com.security_calls, 2);
    EXPECT_EQ(com.uninitialized, 2);

    output.Clear();
    vtclEval2(interp, "HOSTINFO bios", 1);
    EXPECT_EQ(SectionsOf(output.Text()), std::vector<std::string>{"BIOS"});
    vtclDeleteInterp(interp);
}

// A provider that stops answering ends its enumeration after the bounded
// wait: the section keeps the rows before it and the next sections run.
TEST_F(HostInfoStandInTest, HungProviderEndsTheEnumeration)
{
    com.hanging_queries[L"Win32_Processor"] = 1;
    const std::string text = Snapshot();
    EXPECT_EQ(SectionsOf(text), kAllSections);
    EXPECT_TRUE(Has(text, "\"Name\":\"CPU zero\"")) << text;
    EXPECT_FALSE(Has(text, "CPU one"));
    ASSERT_FALSE(com.waits.empty());
    for (long wait : com.waits)
        EXPECT_EQ(wait, 10000);
}

TEST_F(HostInfoStandInTest, OutOfMemoryInASectionIsReportedAndTheRestGoesOn)
{
    com.failing_queries[L"Win32_BIOS"] = zel::winnt::kComOutOfMemory;
    CSnapshot snapshot;
    std::string unused;
    EXPECT_EQ(snapshot.GetBiosInformation(unused), 0);
    EXPECT_EQ(output.Text(), "There was an exception getting BIOS information.\r\n");
    EXPECT_EQ(snapshot.GetProcessorInformation(unused), 0);
    EXPECT_EQ(SectionsOf(snapshot.GetJsonString()), std::vector<std::string>{"PROCESSOR"});
}

TEST(HostInfoComTextTest, FirstPercentDroppedThenEscaped)
{
    struct Case {
        const wchar_t *text; // made a COM text; null stays null
        const char *json;
    } const cases[] = {
        {L"100%", "\"v\":\"100\""},
        {L"%1%2", "\"v\":\"1%2\""},
        {L"a \"b\" \\c", "\"v\":\"a \\\"b\\\" \\\\c\""},
        // A service's text is data, never a format.
        {L"%s%n%d", "\"v\":\"s%n%d\""},
        {L"", "\"v\":\"\""},
        {nullptr, "\"v\":\"\""},
    };
    for (const Case &c : cases) {
        BSTR text = c.text ? SysAllocString(c.text) : nullptr;
        JSONWriter writer("T");
        EXPECT_TRUE(writer.AddKeyValue("v", static_cast<const wchar_t *>(text)));
        EXPECT_EQ(writer.GetJsonString(), std::string("{\r\n    ") + c.json + "\r\n}");
        SysFreeString(text);
    }
    // The text's length is its prefix's, not its first NUL.
    BSTR embedded = SysAllocStringLen(L"ab\0cd", 5);
    JSONWriter writer("T");
    writer.AddKeyValue("v", static_cast<const wchar_t *>(embedded));
    EXPECT_TRUE(Has(writer.GetJsonString(), "cd"));
    SysFreeString(embedded);
}

// Wine's own service through the interpreter. The texts go to files that
// the native check reads with Python's json module.
TEST(HostInfoRealTest, HostinfoThroughTheInterpreter)
{
    OutputCapture output;
    vtclInterp *interp = vtclCreateInterp();
    ASSERT_NE(interp, nullptr);
    const char *const files[] = {"hostinfo_whole.json", "hostinfo_again.json", "hostinfo_bios.json"};
    const char *const commands[] = {"HOSTINFO", "HOSTINFO", "HOSTINFO BIOS"};
    for (int i = 0; i < 3; i++) {
        output.Clear();
        vtclEval2(interp, commands[i], 1);
        const std::string text = output.Text();
        EXPECT_EQ(SectionsOf(text), i < 2 ? kAllSections : std::vector<std::string>{"BIOS"}) << text;
        EXPECT_TRUE(Has(text, "\"BIOS Mode\":\"Legacy\"") || Has(text, "\"BIOS Mode\":\"UEFI\"")) << text;
        std::ofstream(files[i], std::ios::binary) << text;
    }
    vtclDeleteInterp(interp);
}

} // namespace
