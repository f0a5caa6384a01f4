// The COM/WMI wrapper: on the management service's stand-in (every step
// failing on demand, rows with nulls, arrays and hangs) and on wine's real
// service (ROOT\CIMV2 queries and a method call of its registry provider).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "sim/windows/wmi_standin.h"
#include "winnt_wmi.h"

namespace zkt::test {
namespace {

using zel::winnt::WmiConnection;
using zel::winnt::WmiConnectOptions;
using zel::winnt::WmiObject;
using zel::winnt::WmiStep;
using zel::winnt::WmiValue;
using zkt::sim::WmiStandIn;
using zkt::sim::WmiStandInValue;

constexpr long kAccessDenied = (long)0x80070005;
constexpr long kFailed = (long)0x80004005;

std::string Narrow(const wchar_t *text)
{
    std::string out;
    for (; text && *text; text++)
        out += (char)*text;
    return out;
}

class WmiStandInTest : public ::testing::Test {
protected:
    void SetUp() override { com.Install(); }
    WmiStandIn com;
};

// Every step of a connection, failing or answering what a real system
// answers; whatever happens, COM is ended once exactly when it was started,
// and nothing stays held.
TEST_F(WmiStandInTest, ConnectionStepsEndComOnceOnlyAfterAStart)
{
    struct Case {
        const char *what;
        long WmiStandIn::*field;
        long answer;
        WmiConnectOptions options;
        long result;
        WmiStep step;
        int ends;
    } const cases[] = {
        {"every step succeeds", &WmiStandIn::initialize_result, 0, {}, 0, WmiStep::None, 1},
        // A process whose security was set by an earlier connection: still a
        // connection, else every later connection of the process fails.
        {"security set before", &WmiStandIn::security_result, zel::winnt::kRpcTooLate, {}, 0, WmiStep::None, 1},
        {"security refused", &WmiStandIn::security_result, kAccessDenied, {}, kAccessDenied, WmiStep::Security, 1},
        // A start that failed owes no end.
        {"COM does not start", &WmiStandIn::initialize_result, zel::winnt::kComOutOfMemory, {},
         zel::winnt::kComOutOfMemory, WmiStep::Initialize, 0},
        {"COM started in the other model", &WmiStandIn::initialize_result, zel::winnt::kRpcChangedMode, {}, 0,
         WmiStep::None, 0},
        {"COM started in the other model, refused", &WmiStandIn::initialize_result, zel::winnt::kRpcChangedMode,
         {zel::winnt::kComMultithreaded, false, false, true}, zel::winnt::kRpcChangedMode, WmiStep::Initialize, 0},
        {"COM started before, accepted", &WmiStandIn::initialize_result, zel::winnt::kComFalse, {}, 0, WmiStep::None,
         1},
        {"COM started before, refused", &WmiStandIn::initialize_result, zel::winnt::kComFalse,
         {zel::winnt::kComApartmentThreaded, true, true}, zel::winnt::kComFalse, WmiStep::Initialize, 1},
        {"no locator", &WmiStandIn::locator_result, kFailed, {}, kFailed, WmiStep::Locator, 1},
        {"server refuses", &WmiStandIn::connect_result, kAccessDenied, {}, kAccessDenied, WmiStep::Connect, 1},
        {"blanket fails, required", &WmiStandIn::blanket_result, kFailed, {}, kFailed, WmiStep::Blanket, 1},
        {"blanket fails, not required", &WmiStandIn::blanket_result, kFailed,
         {zel::winnt::kComMultithreaded, false, false}, 0, WmiStep::None, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WmiStandIn fresh;
        fresh.Install();
        fresh.*c.field = c.answer;
        {
            WmiConnection connection;
            EXPECT_EQ(connection.Connect(L"ROOT\\CIMV2", c.options), c.result);
            EXPECT_EQ(connection.FailedStep(), c.step);
            EXPECT_EQ(connection.Connected(), c.result == 0);
            if (c.step == WmiStep::None && c.field == &WmiStandIn::blanket_result) {
                EXPECT_EQ(connection.LastResult(), c.answer) << "the blanket's result is kept";
            }
            connection.Disconnect();
            connection.Disconnect();
        }
        EXPECT_EQ(fresh.uninitialized, c.ends);
        EXPECT_EQ(fresh.Held(), 0u);
        EXPECT_EQ(fresh.stale_uses, 0);
    }
}

TEST_F(WmiStandInTest, SecondConnectionOfTheProcessConnects)
{
    com.classes[L"Win32_BIOS"] = {{{L"Name", WmiStandInValue::Text(L"x")}}};
    for (int round = 0; round < 2; round++) {
        WmiConnection connection;
        ASSERT_EQ(connection.Connect(L"ROOT\\CIMV2"), 0) << "round " << round;
        int rows = 0;
        EXPECT_EQ(connection.Query(L"SELECT * FROM Win32_BIOS", [&](const WmiObject &) { rows++; }), 0);
        EXPECT_EQ(rows, 1);
    }
    EXPECT_EQ(com.security_calls, 2);
    EXPECT_EQ(com.initialized, 2);
    EXPECT_EQ(com.uninitialized, 2);
}

TEST_F(WmiStandInTest, QueriesWaitBoundedAndEndOnTimeoutFailureOrRelease)
{
    com.classes[L"Win32_Processor"] = {{{L"Name", WmiStandInValue::Text(L"first")}},
                                       {{L"Name", WmiStandInValue::Text(L"second")}},
                                       {{L"Name", WmiStandInValue::Text(L"third")}}};
    WmiConnection connection;
    ASSERT_EQ(connection.Connect(L"ROOT\\CIMV2"), 0);

    auto names = [&](long *ending) {
        std::vector<std::string> seen;
        const long result = connection.Query(
            L"SELECT * FROM Win32_Processor",
            [&](const WmiObject &row) {
                WmiValue value;
                EXPECT_EQ(row.Get(L"Name", &value), 0);
                seen.push_back(Narrow(value.Text()));
            },
            ending);
        EXPECT_EQ(result, 0);
        return seen;
    };
    long ending = 0;
    EXPECT_EQ(names(&ending), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(ending, 1) << "the enumeration ran out";

    // A provider that stops answering ends the enumeration after its wait,
    // with the rows it gave.
    com.hanging_queries[L"Win32_Processor"] = 1;
    EXPECT_EQ(names(&ending), (std::vector<std::string>{"first"}));
    EXPECT_EQ(ending, zel::winnt::kWbemTimedOut);
    ASSERT_FALSE(com.waits.empty());
    for (long wait : com.waits)
        EXPECT_EQ(wait, 10000) << "each step waits at most ten seconds, never without end";

    com.failing_queries[L"Win32_Processor"] = kFailed;
    int calls = 0;
    EXPECT_EQ(connection.Query(L"SELECT * FROM Win32_Processor", [&](const WmiObject &) { calls++; }), kFailed);
    EXPECT_EQ(calls, 0);

    // A released connection is not used again.
    connection.Disconnect();
    const size_t asked = com.queries.size();
    EXPECT_EQ(connection.Query(L"SELECT * FROM Win32_Processor", [&](const WmiObject &) { calls++; }),
              zel::winnt::kRpcDisconnected);
    EXPECT_EQ(com.queries.size(), asked);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(com.stale_uses, 0);
    EXPECT_EQ(com.Held(), 0u);
}

TEST_F(WmiStandInTest, ValuesOfEveryForm)
{
    com.classes[L"Win32_BIOS"] = {{
        {L"Versions", WmiStandInValue::Texts({L"A", L"B", L"C"})},
        {L"FromOne", WmiStandInValue::Texts({L"x", L"y"}, 1)},
        {L"Empty", WmiStandInValue::Null()},
        {L"Total", WmiStandInValue::Wide(34359738368ull)},
        {L"Level", WmiStandInValue::Integer(-3)},
        {L"Depth", WmiStandInValue::Real(2.5)},
        {L"Primary", WmiStandInValue::Flag(true)},
        {L"Broken", WmiStandInValue::Unreadable()},
        {L"Word", WmiStandInValue::Text(L"12ab")},
    }};
    WmiConnection connection;
    ASSERT_EQ(connection.Connect(L"ROOT\\CIMV2"), 0);
    connection.Query(L"SELECT * FROM Win32_BIOS", [&](const WmiObject &row) {
        WmiValue value;
        std::vector<std::string> elements;
        auto collect = [&](long index, const wchar_t *text) {
            elements.push_back(std::to_string(index) + "=" + Narrow(text));
        };
        ASSERT_EQ(row.Get(L"Versions", &value), 0);
        EXPECT_TRUE(value.EachText(collect));
        EXPECT_EQ(elements, (std::vector<std::string>{"0=A", "1=B", "2=C"}));
        elements.clear();
        ASSERT_EQ(row.Get(L"FromOne", &value), 0);
        EXPECT_TRUE(value.EachText(collect));
        EXPECT_EQ(elements, (std::vector<std::string>{"1=x", "2=y"}));

        ASSERT_EQ(row.Get(L"Empty", &value), 0);
        EXPECT_TRUE(value.IsNull());
        EXPECT_FALSE(value.EachText(collect));
        long long number = 0;
        EXPECT_FALSE(value.AsInteger(&number));

        ASSERT_EQ(row.Get(L"Total", &value), 0);
        ASSERT_TRUE(value.AsInteger(&number));
        EXPECT_EQ(number, 34359738368ll) << "64-bit sizes arrive as texts";
        ASSERT_EQ(row.Get(L"Level", &value), 0);
        ASSERT_TRUE(value.AsInteger(&number));
        EXPECT_EQ(number, -3);
        double real = 0;
        ASSERT_EQ(row.Get(L"Depth", &value), 0);
        ASSERT_TRUE(value.AsReal(&real));
        EXPECT_DOUBLE_EQ(real, 2.5);
        bool flag = false;
        ASSERT_EQ(row.Get(L"Primary", &value), 0);
        ASSERT_TRUE(value.AsFlag(&flag));
        EXPECT_TRUE(flag);
        ASSERT_TRUE(value.AsInteger(&number));
        EXPECT_EQ(number, -1) << "a true flag reads as -1";
        ASSERT_EQ(row.Get(L"Word", &value), 0);
        EXPECT_FALSE(value.AsInteger(&number)) << "a text that is not all digits is no number";

        EXPECT_LT(row.Get(L"Broken", &value), 0);
        EXPECT_EQ(row.Get(L"Missing", &value), zel::winnt::kWbemNotFound);
        EXPECT_TRUE(value.IsNull()) << "a failed read leaves no earlier value behind";
    });
    connection.Disconnect();
    EXPECT_EQ(com.Held(), 0u);
}

TEST_F(WmiStandInTest, MethodCallWithInAndOutParameters)
{
    com.namespaces.push_back(L"root\\wmi");
    com.methods[L"Lan_Control"][L"Stop"] = {{L"ReturnValue", WmiStandInValue::Integer(7)}};
    WmiConnection connection;
    ASSERT_EQ(connection.Connect(L"root\\wmi", {zel::winnt::kComApartmentThreaded, true, true}), 0);

    WmiObject missing;
    EXPECT_EQ(connection.GetObjectAt(L"Other_Class", &missing), zel::winnt::kWbemNotFound);
    EXPECT_FALSE(missing.Present());

    WmiObject cls, input_class, input, output;
    ASSERT_EQ(connection.GetObjectAt(L"Lan_Control", &cls), 0);
    EXPECT_EQ(cls.GetMethod(L"Start", &input_class), zel::winnt::kWbemNotFound);
    ASSERT_EQ(cls.GetMethod(L"Stop", &input_class), 0);
    ASSERT_EQ(input_class.SpawnInstance(&input), 0);
    const u32 numbers[] = {1, 1, 4};
    const wchar_t *names[] = {L"Type", L"Version", L"Size"};
    for (int i = 0; i < 3; i++) {
        WmiValue value;
        WmiValue::Uint32(value, numbers[i]);
        ASSERT_EQ(value.ChangeType(8 /* VT_BSTR */), 0);
        ASSERT_EQ(input.Put(names[i], value, zel::winnt::kCimUint32), 0);
    }
    ASSERT_EQ(connection.ExecMethod(L"Lan_Control.InstanceName=\"eth \\\"0\\\"\"", L"Stop", input, &output), 0);
    ASSERT_EQ(com.calls.size(), 1u);
    EXPECT_EQ(com.calls[0].method, L"Stop");
    EXPECT_EQ(com.calls[0].path, L"Lan_Control.InstanceName=\"eth \\\"0\\\"\"");
    EXPECT_EQ(com.calls[0].inputs, (std::map<std::wstring, std::wstring>{
                                       {L"Size", L"4"}, {L"Type", L"1"}, {L"Version", L"1"}}));
    WmiValue answer;
    long long number = 0;
    ASSERT_EQ(output.Get(L"ReturnValue", &answer), 0);
    ASSERT_TRUE(answer.AsInteger(&number));
    EXPECT_EQ(number, 7);

    com.exec_method_result = kFailed;
    EXPECT_EQ(connection.ExecMethod(L"Lan_Control", L"Stop", input, &output), kFailed);
    EXPECT_FALSE(output.Present()) << "a failed call leaves no earlier output behind";
    cls.Reset();
    input_class.Reset();
    input.Reset();
    connection.Disconnect();
    EXPECT_EQ(com.Held(), 0u);
    EXPECT_EQ(com.stale_uses, 0);
}

// Wine's own management service.
TEST(WmiRealTest, QueriesOfTheSystemNamespaceAnswerRows)
{
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        WmiConnection connection;
        ASSERT_EQ(connection.Connect(L"ROOT\\CIMV2"), 0) << std::hex << connection.LastResult();
        int rows = 0;
        std::string name;
        long ending = 0;
        EXPECT_EQ(connection.Query(
                      L"SELECT * FROM Win32_OperatingSystem",
                      [&](const WmiObject &row) {
                          rows++;
                          WmiValue value;
                          if (row.Get(L"Name", &value) == 0)
                              name = Narrow(value.Text());
                      },
                      &ending),
                  0);
        EXPECT_EQ(rows, 1);
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(ending, 1) << "the enumeration ran out, it did not time out";
    }
    WmiConnection nowhere;
    EXPECT_NE(nowhere.Connect(L"ROOT\\NO_SUCH_NAMESPACE"), 0);
    EXPECT_EQ(nowhere.FailedStep(), WmiStep::Connect);
}

TEST(WmiRealTest, RegistryProviderMethodReadsAValue)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZktWmiProbe", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const char text[] = "probe 100%";
    RegSetValueExA(key, "Probe", 0, REG_SZ, (const BYTE *)text, sizeof(text));
    RegCloseKey(key);

    WmiConnection connection;
    ASSERT_EQ(connection.Connect(L"ROOT\\CIMV2"), 0);
    WmiObject cls, input_class, input, output;
    ASSERT_EQ(connection.GetObjectAt(L"StdRegProv", &cls), 0);
    ASSERT_EQ(cls.GetMethod(L"GetStringValue", &input_class), 0);
    ASSERT_EQ(input_class.SpawnInstance(&input), 0);
    WmiValue value;
    WmiValue::Uint32(value, 0x80000002u); // HKEY_LOCAL_MACHINE
    value.ChangeType(3 /* VT_I4 */);
    ASSERT_EQ(input.Put(L"hDefKey", value, 0), 0);
    value.Clear();
    value.Raw()->vt = 8; // VT_BSTR
    value.Raw()->bstrVal = SysAllocString(L"Software\\ZktWmiProbe");
    ASSERT_EQ(input.Put(L"sSubKeyName", value, 0), 0);
    value.Clear();
    value.Raw()->vt = 8;
    value.Raw()->bstrVal = SysAllocString(L"Probe");
    ASSERT_EQ(input.Put(L"sValueName", value, 0), 0);
    ASSERT_EQ(connection.ExecMethod(L"StdRegProv", L"GetStringValue", input, &output), 0);
    ASSERT_TRUE(output.Present());
    WmiValue answer;
    ASSERT_EQ(output.Get(L"sValue", &answer), 0);
    EXPECT_EQ(Narrow(answer.Text()), "probe 100%");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\ZktWmiProbe");
}

} // namespace
} // namespace zkt::test
