// The SBus sensors on the simulated chip: the classic sensor (device 2) and
// the IP-type-27 sensor behind its APB bridge (device 3): readings at and
// beyond the plausible range, channel selection, set-up writes by frequency,
// process and IDCODE, conversions that never finish, and a sweep of every raw
// reading against an independent python rendering of the conversions.
#include <array>
#include <map>
#include <sstream>

#include "python_process.h"
#include "sdal_scpu_fixture.h"

namespace zkt::test {
namespace {

constexpr uint kClassic = 2, kApb = 3;
constexpr std::uint32_t kIdcodeAlt = 0x1A08457F;

using RegWrites = std::vector<std::pair<int, std::uint32_t>>;
// Writes the routine passed on, as (address, (reg, value)).
std::vector<std::pair<std::uint32_t, std::pair<int, std::uint32_t>>> sensor_writes;

uint RecordingRoutine(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data)
{
    if (command == 1)
        sensor_writes.push_back({addr & 0xFFFF, {reg, *data}});
    return AgentSbusRoutine(sdal, addr, reg, command, data);
}

class SdalSensor : public SdalScpuTest {
protected:
    void SetUp() override { UseChip("190", 0); }
    void UseChip(const char *process, std::uint32_t idcode)
    {
        Set("devices", "3");
        Set("ip-types", "1,17,27");
        Set("process", process);
        Discover();
        // An IDCODE the chip table does not know is supplied by the user.
        sdal_->jtag_idcode[0] = idcode;
        sdal_register_sbus_fn(sdal_, RecordingRoutine, AgentOpenClose, AgentOpenClose);
        ClearWrites();
    }
    // Register writes sent to one device since the last clear, as (reg, value).
    RegWrites WritesOf(std::uint32_t address) const
    {
        RegWrites writes;
        for (const auto &w : sensor_writes) {
            if (w.first == address)
                writes.push_back(w.second);
        }
        return writes;
    }
    void ClearWrites()
    {
        chip_.ClearAccesses();
        sensor_writes.clear();
    }
    // The virtual clock moved by the sleeps (plus a tick per reading of it).
    void ExpectSlept(u64 start, u64 ms)
    {
        const u64 slept = Ns() - start;
        EXPECT_GE(slept, ms * 1000000ull);
        EXPECT_LT(slept, ms * 1000000ull + 1000000ull);
    }
    u64 Ns()
    {
        u64 now = 0;
        clock_.Now(&now);
        return now;
    }
};

TEST_F(SdalSensor, ClassicReadingsAtTheRangeEdges)
{
    const struct {
        const char *raw;
        int expected;
        const char *logged; // the value the failure report names
    } kCases[] = {
        {"0x800", -1000000, "temp = -256000 milliC"},
        {"0x7FF", -1000000, "temp = 255875 milliC"},
        {"0x3E8", 125000, nullptr},
        {"0xEC0", -40000, nullptr},
        {"0xEBF", -1000000, "temp = -40125 milliC"},
        {"0xFB0", -10000, nullptr},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.raw);
        Set("sensor-temp", c.raw);
        sdal_log_clear(sdal_);
        EXPECT_EQ(kelvra_sensor_get_temperature(sdal_, kClassic, 0, 0), c.expected);
        if (c.logged) {
            EXPECT_TRUE(Logged(std::string("SBus 0x02, Temperature conversion failed (") + c.logged +
                               "), returning -1000000.\n"))
                << Log();
        }
    }
}

TEST_F(SdalSensor, ChannelSelection)
{
    const struct {
        bool voltage;
        int channel;
        std::uint32_t select;
    } kCases[] = {
        {false, 0, 1}, {false, 8, 0x100}, {false, 9, 1}, {false, -1, 1},
        {true, 0, 0x200}, {true, 7, 0x10000}, {true, 8, 0x200},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.voltage ? "voltage " : "temperature ") << c.channel);
        ClearWrites();
        (c.voltage ? kelvra_sensor_start_voltage : kelvra_sensor_start_temperature)(sdal_, kClassic, c.channel, 0);
        EXPECT_EQ(WritesOf(kClassic), (RegWrites{{0, 1}, {3, c.select}, {0, 2}}));
    }
}

TEST_F(SdalSensor, SetUpWritesByKindFrequencyProcessAndIdcode)
{
    const RegWrites calibration = {{0, 1},  {1, 78},     {6, 0x50C1}, {7, 0xB529}, {8, 28},
                                {11, 7}, {12, 0x5E70}, {14, 42},   {16, 5}};
    // 156.25 MHz on the controller's default divider of 1: the bus runs at
    // the same rate, ADC divider 156, bus-clock divider 7.
    const struct {
        const char *name, *process;
        std::uint32_t idcode;
        uint addr, frequency;
        RegWrites expected;
    } kCases[] = {
        {"classic without a frequency", "192", 0, kClassic, 0, {{0, 1}}},
        {"type 27 without a frequency", "190", 0, kApb, 0, {}},
        {"classic process F", "190", 0, kClassic, 156250000, {{0, 1}, {1, 78}}},
        {"classic process B", "192", 0, kClassic, 156250000, calibration},
        {"type 27", "190", 0, kApb, 156250000, {{30, 156}, {31, 7}, {32, 0}, {0, 31}, {0, 25}, {0, 0}}},
        {"type 27 other IDCODE", "190", kIdcodeAlt, kApb, 156250000, {{30, 156}, {31, 7}, {32, 0}, {0, 15}, {0, 16}}},
        {"type 27 slow clock", "190", 0, kApb, 100000, {{30, 1}, {31, 1}, {32, 0}, {0, 31}, {0, 25}, {0, 0}}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        UseChip(c.process, c.idcode);
        initialize_sensor(sdal_, c.addr, c.frequency);
        EXPECT_EQ(WritesOf(c.addr), c.expected);
    }
}

TEST_F(SdalSensor, ClassicConversionsThatNeverFinish)
{
    Set("sensor-delay", "100");
    u64 start = Ns();
    EXPECT_EQ(kelvra_sensor_get_temperature(sdal_, kClassic, 1, 0), -1000000);
    ExpectSlept(start, 15 * 5); // 16 reads, 5 ms apart
    EXPECT_TRUE(Logged("Temperature conversion failed")) << Log();

    Set("sensor-delay", "100");
    ClearWrites();
    start = Ns();
    EXPECT_EQ(kelvra_sensor_get_voltage(sdal_, kClassic, 1, 0), -1);
    ExpectSlept(start, 7 * 4); // 8 reads, 4 ms apart
    EXPECT_EQ(Touched(kClassic).count({2, 75}), 1u);
    EXPECT_TRUE(Logged("Voltage conversion failed, returning -1.\n")) << Log();

    // Done on the last read: accepted.
    Set("sensor-delay", "15");
    Set("sensor-temp", "0x0C8");
    EXPECT_EQ(kelvra_sensor_get_temperature(sdal_, kClassic, 0, 0), 25000);
}

TEST_F(SdalSensor, ApbBridgeReadsAndBusyBridge)
{
    Set("sensor-temp", "0x123");
    ClearWrites();
    EXPECT_EQ(kelvra_apb_read16(sdal_, kApb, 7), 0x923u);
    EXPECT_EQ(WritesOf(kApb), (RegWrites{{11, 7}, {11, 0x10007}}));
    ClearWrites();
    EXPECT_EQ(kelvra_apb_read16(sdal_, kApb, 0x10007), 0u); // nothing behind that long address
    EXPECT_EQ(WritesOf(kApb), (RegWrites{{10, 0x10007}, {6, 1}}));

    Set("sensor-delay", "10");
    const u64 start = Ns();
    EXPECT_EQ(kelvra_apb_read16(sdal_, kApb, 17), 0xFFFFFFFFu);
    ExpectSlept(start, 10);
    // A busy bridge reads as all ones, which converts far below the range.
    Set("sensor-delay", "10000");
    EXPECT_EQ(kelvra_sensor_get_temperature(sdal_, kApb, 0, 0), -1000000);
    EXPECT_TRUE(Logged("temp = -129750 milliC")) << Log();
    // The voltage has no range to refuse it: the busy bridge itself is the
    // failure, not the 1019 mV its all-ones word would convert to.
    const int before = sdal_->return_code;
    EXPECT_EQ(kelvra_sensor_get_voltage(sdal_, kApb, 0, 0), -1);
    EXPECT_TRUE(Logged("Voltage conversion failed, returning -1.\n")) << Log();
    EXPECT_LT(sdal_->return_code, before);
}

TEST_F(SdalSensor, EveryRawReadingMatchesTheIndependentFormulas)
{
    PythonProcess python;
    ASSERT_TRUE(python.Start("sensor_formulas.py", {}));
    std::map<std::string, std::vector<std::array<int, 3>>> expected;
    for (std::string line = python.ReadLine(); line != "end" && !line.empty(); line = python.ReadLine()) {
        std::istringstream in(line);
        std::string kind;
        int channel = 0, raw = 0, value = 0;
        in >> kind >> channel >> raw >> value;
        expected[kind].push_back({channel, raw, value});
    }
    ASSERT_EQ(python.Wait(), 0);
    ASSERT_EQ(expected.size(), 5u);
    const struct {
        const char *kind;
        std::uint32_t idcode;
        uint addr;
        bool voltage;
    } kKinds[] = {
        {"t17", 0, kClassic, false}, {"v17", 0, kClassic, true}, {"t27", 0, kApb, false},
        {"t27alt", kIdcodeAlt, kApb, false}, {"v27", 0, kApb, true},
    };
    sdal_->suppress_errors = 1;
    for (const auto &k : kKinds) {
        SCOPED_TRACE(k.kind);
        UseChip("190", k.idcode);
        int mismatches = 0;
        for (const auto &[channel, raw, value] : expected[k.kind]) {
            Set(k.voltage ? "sensor-volt" : "sensor-temp", std::to_string(raw));
            const int got = k.voltage ? kelvra_sensor_get_voltage(sdal_, k.addr, channel, 0)
                                      : kelvra_sensor_get_temperature(sdal_, k.addr, channel, 0);
            if (got != value && ++mismatches <= 5)
                ADD_FAILURE() << "channel " << channel << " raw " << raw << ": " << got << " != " << value;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
} // namespace zkt::test
