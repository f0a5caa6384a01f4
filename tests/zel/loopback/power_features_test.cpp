// Power, LED and wake-up features on the default machine's gigabit ports:
// every EEE parameter lands in its register bits (only bit 0 of a one-bit
// parameter counts, the state bits cannot be set, unknown parameters are
// refused), the EEE defaults and EEE support; packet-buffer ECC; the LED blink
// of the generic form and the JQ80 generation's binary count over four LEDs,
// followed in virtual time; the wake-up filters, status and its clearing.
#include "loopback_test_support.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

using zel::module0::EeeField;
using zel::module0::EeeParameterField;

constexpr u32 kEeeControl = KZQ6X_EEE_CONTROL, kEeeSetup = KZQ6X_EEE_SETUP;

class PowerFeaturesTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        copper_ = OpenOther(CopperPort(), "jq40");
        ASSERT_NE(copper_, nullptr);
    }
    zkt::sim::GigabitModel &copper_model() { return ModelAt("02:00.1"); }
    u32 CopperReg(u32 offset) { return copper_model().registers().Peek(offset); }
    ADAPTER_HANDLE copper_ = nullptr;
};

TEST_F(PowerFeaturesTest, EeeParametersMapToTheirRegisterBits)
{
    // The table: parameter -> register, first bit, width.
    const struct {
        u32 parameter, reg, shift, width;
    } kMap[] = {
        {1, kEeeControl, 16, 1}, {2, kEeeControl, 17, 1}, {3, kEeeControl, 18, 1}, {4, kEeeControl, 19, 1},
        {5, kEeeControl, 28, 1}, {9, kEeeSetup, 8, 8},    {10, kEeeSetup, 0, 8},   {11, kEeeSetup, 16, 6},
        {12, kEeeSetup, 22, 1},  {13, kEeeSetup, 23, 1},  {14, kEeeSetup, 24, 2},  {15, kEeeSetup, 26, 6},
    };
    for (const auto &m : kMap) {
        SCOPED_TRACE(m.parameter);
        copper_model().registers().Poke(kEeeControl, 0);
        copper_model().registers().Poke(kEeeSetup, 0);
        const u32 mask = (m.width == 32 ? 0xFFFFFFFFu : (1u << m.width) - 1u) << m.shift;
        ASSERT_EQ(ZelSetEeeParameter(copper_, m.parameter, 0xFFFFFFFFu), ZEL_SUCCESS);
        EXPECT_EQ(CopperReg(m.reg), mask) << "only the parameter's bits";
        EXPECT_EQ(CopperReg(m.reg == kEeeControl ? kEeeSetup : kEeeControl), 0u);
        u32 value = 0;
        ASSERT_EQ(ZelGetEeeParameter(copper_, m.parameter, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, mask >> m.shift);
        ASSERT_EQ(ZelSetEeeParameter(copper_, m.parameter, 0), ZEL_SUCCESS);
        EXPECT_EQ(CopperReg(m.reg), 0u);
        const EeeField *field = EeeParameterField(m.parameter);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->reg, m.reg);
        EXPECT_TRUE(field->settable);
    }
    // A one-bit parameter takes bit 0 of the value: 2 clears.
    ASSERT_EQ(ZelSetEeeParameter(copper_, 13, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetEeeParameter(copper_, 13, 2), ZEL_SUCCESS);
    EXPECT_EQ(CopperReg(kEeeSetup) & (1u << 23), 0u);
    // The state bits: read, never written.
    copper_model().power().SetEeeState(0x5); // bits 29 and 31
    const struct {
        u32 parameter, value;
    } kState[] = {{6, 1}, {7, 1}, {8, 0}};
    for (const auto &s : kState) {
        SCOPED_TRACE(s.parameter);
        u32 value = 9;
        ASSERT_EQ(ZelGetEeeParameter(copper_, s.parameter, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, s.value);
        const u32 before = CopperReg(kEeeControl);
        EXPECT_EQ(ZelSetEeeParameter(copper_, s.parameter, s.value ^ 1), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(CopperReg(kEeeControl), before);
    }
    // Parameters that do not exist.
    u32 value = 0;
    for (u32 parameter : {0u, 16u, 18u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(parameter);
        EXPECT_EQ(ZelGetEeeParameter(copper_, parameter, &value), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelSetEeeParameter(copper_, parameter, 1), ZEL_INVALID_PARAMETER);
    }
}

// An EEE parameter is read out of, and set into, its registers as read. A
// read that failed gave 0: the get answered a low-power-idle state or a
// setting of 0 the device did not have, and the set wrote the parameter over
// zeros, clearing every other parameter of both registers; a lost write
// answered success. Each failure is the answer, and nothing is written over
// a register that could not be read.
TEST_F(PowerFeaturesTest, AnEeeRegisterThatCannotBeReadOrWrittenIsTheAnswer)
{
    using zkt::sim::Faults;
    const struct {
        const char *access;
        u32 reg;
        Faults::Access kind;
        bool set;
    } cases[] = {{"get, control read", kEeeControl, Faults::Access::Read, false},
                 {"get, set-up read", kEeeSetup, Faults::Access::Read, false},
                 {"set, control read", kEeeControl, Faults::Access::Read, true},
                 {"set, set-up read", kEeeSetup, Faults::Access::Read, true},
                 {"set, control write", kEeeControl, Faults::Access::Write, true},
                 {"set, set-up write", kEeeSetup, Faults::Access::Write, true}};
    constexpr u32 kControl = 0x70000u, kSetup = 0x0C00FF3Cu;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.access);
        copper_model().registers().Poke(kEeeControl, kControl);
        copper_model().registers().Poke(kEeeSetup, kSetup);
        copper_model().power().SetEeeState(0x4); // in low-power idle: bit 31
        copper_model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.kind, 1);
        u32 value = 0x55;
        // Parameter 7 (the idle state) lives in the control register, 10 in the set-up one.
        const u32 parameter = c.reg == kEeeControl ? 7 : 10;
        const STATUS_CODE status = c.set ? ZelSetEeeParameter(copper_, 11, 5)
                                         : ZelGetEeeParameter(copper_, parameter, &value);
        copper_model().injected_faults().Clear();
        EXPECT_NE(status, ZEL_SUCCESS);
        if (!c.set) {
            EXPECT_EQ(value, 0x55u) << "no value";
        } else if (c.kind == Faults::Access::Read) {
            EXPECT_EQ(CopperReg(kEeeControl) & 0x1FFFFFFFu, kControl) << "the state bits aside";
            EXPECT_EQ(CopperReg(kEeeSetup), kSetup) << "nothing written over what was not read";
        }
    }
}

TEST_F(PowerFeaturesTest, EeeDefaultsAndSupport)
{
    copper_model().registers().Poke(kEeeSetup, 0xFFFFFFFFu);
    ASSERT_EQ(ZelSetEeeParametersDefaults(copper_), ZEL_SUCCESS);
    // 15 = 2, 14 = 3, 13 = 1, 12 = 1, 11 = 0, 10 = 60; parameter 9 untouched.
    EXPECT_EQ(CopperReg(kEeeSetup), 2u << 26 | 3u << 24 | 1u << 23 | 1u << 22 | 0xFFu << 8 | 60u);
    // Support on: both speeds advertised and the LPI bits on; off clears them.
    ASSERT_EQ(ZelSetEeeSupport(copper_, 1), ZEL_SUCCESS);
    EXPECT_EQ(CopperReg(0x0E38) & 0xCu, 0xCu);
    EXPECT_EQ(CopperReg(kEeeControl) & 0x70000u, 0x70000u);
    ASSERT_EQ(ZelSetEeeSupport(copper_, 0), ZEL_SUCCESS);
    EXPECT_EQ(CopperReg(0x0E38) & 0xCu, 0u);
    EXPECT_EQ(CopperReg(kEeeControl) & 0x70000u, 0u);
}

// EEE support changes the advertisement (0x0E38) and control words as read.
// A read of either that failed set or cleared the EEE bits over 0 and wrote
// that back, clearing every other bit of the word. Nothing is written over
// a word that could not be read.
TEST_F(PowerFeaturesTest, EeeSupportWritesNothingOverAWordItCouldNotRead)
{
    constexpr u32 kEeeAdvertisement = 0x0E38;
    for (const u32 reg : {kEeeAdvertisement, kEeeControl}) {
        SCOPED_TRACE(reg);
        copper_model().registers().Poke(kEeeAdvertisement, 0x3u);
        copper_model().registers().Poke(kEeeControl, 0x1u);
        copper_model().injected_faults().FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1);
        ZelSetEeeSupport(copper_, 1);
        copper_model().injected_faults().Clear();
        EXPECT_EQ(CopperReg(kEeeAdvertisement), 0x3u);
        EXPECT_EQ(CopperReg(kEeeControl) & 0x1FFFFFFFu, 0x1u);
    }
}

TEST_F(PowerFeaturesTest, PacketBufferEccBit)
{
    const struct {
        u8 enable;
        u32 bit;
    } kCases[] = {{1, 1u << 16}, {0, 0}, {1, 1u << 16}, {2, 0}};
    for (const auto &c : kCases) {
        SCOPED_TRACE((int)c.enable);
        ASSERT_EQ(_ZelConfigureEcc(copper_, c.enable), ZEL_SUCCESS);
        EXPECT_EQ(CopperReg(KZQ6X_PACKET_BUFFER_ECC) & (1u << 16), c.bit);
    }
}

TEST_F(PowerFeaturesTest, WakeUpFiltersStatusAndClear)
{
    constexpr u32 kLinkChange = 0x1, kMagic = 0x2, kExact = 0x4;
    ASSERT_EQ(ZelSetWakeUpFilters(copper_, kMagic | kLinkChange), ZEL_SUCCESS);
    EXPECT_EQ(CopperReg(KZQ6X_WAKEUP_CONTROL), kMagic | kLinkChange);
    u32 status = 0xFFFF;
    ASSERT_EQ(ZelGetWakeUpStatus(copper_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 0u);
    // Only the enabled kinds are reported.
    EXPECT_EQ(copper_model().power().WakeUp(kMagic | kExact), kMagic);
    ASSERT_EQ(ZelGetWakeUpStatus(copper_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, kMagic);
    // A plain write cannot set status bits; the clear empties them.
    ASSERT_EQ(ZelWriteMacRegister32(copper_, KZQ6X_WAKEUP_STATUS, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetWakeUpStatus(copper_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, kMagic);
    ASSERT_EQ(ZelClearWakeUpStatus(copper_), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetWakeUpStatus(copper_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ZelGetWakeUpStatus(copper_, nullptr), ZEL_INVALID_PARAMETER);
}

u32 g_rar_entries = 0;
u32 RarEntries(ADAPTER_HANDLE)
{
    return g_rar_entries;
}

TEST_F(PowerFeaturesTest, JumboWorkaroundMarksTheAddressesAndTheExtendedControl)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    adapter().Functions.Slot[ZEL_SLOT_GetNumberOfRarEntries] = reinterpret_cast<ZEL_SLOT_FUNCTION>(&RarEntries);
    auto low = [](u32 i) { return i < 16 ? 0x5400 + 8 * i : 0x5460 + 8 * i; };
    const u32 station_low = regs().Peek(low(0)), station_high = regs().Peek(low(0) + 4);
    // A count of 0 leaves the station address alone.
    g_rar_entries = 0;
    ASSERT_EQ(_ZelWkh2ConfigureJumboFrames(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(low(0)), station_low);
    EXPECT_EQ(regs().Peek(low(0) + 4), station_high);
    EXPECT_NE(regs().Peek(TAVO_CTRL_EXT) & (1u << 12), 0u);
    for (u32 n : {4u, 18u}) {
        SCOPED_TRACE(n);
        g_rar_entries = n;
        ASSERT_EQ(_ZelWkh2ConfigureJumboFrames(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(low(n)), 0xFFFFFFFFu) << "entry n all ones";
        EXPECT_EQ(regs().Peek(low(n) + 4) & 0xFFFFu, 0xFFFFu);
        for (u32 i = 0; i <= n; i++)
            EXPECT_NE(regs().Peek(low(i) + 4) & 0x80000000u, 0u) << i;
        EXPECT_EQ(regs().Peek(low(0)), station_low) << "the station address stays";
        EXPECT_NE(regs().Peek(TAVO_CTRL_EXT) & (1u << 12), 0u);
    }
    // Any value but 1 switches it off, 2 as well.
    for (u8 enable : {2, 0}) {
        SCOPED_TRACE((int)enable);
        ASSERT_EQ(_ZelWkh2ConfigureJumboFrames(handle_, 1), ZEL_SUCCESS);
        ASSERT_EQ(_ZelWkh2ConfigureJumboFrames(handle_, enable), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT) & (1u << 12), 0u);
    }
}

TEST_F(PowerFeaturesTest, BlinkRunsItsTimeAndRestoresTheLedControl)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::GbePowerUnit &power = model().power();
    const u32 saved = 0x00078E0Fu;
    ASSERT_EQ(ZelWriteMacRegister32(handle_, TAVO_LEDCTL, saved), ZEL_SUCCESS);
    power.ClearLedWrites();
    const u64 start = sim().clock.Peek();
    ASSERT_EQ(ZelBlinkAdapterLed(handle_, 2, 250), ZEL_SUCCESS);
    EXPECT_GE(sim().clock.Peek() - start, 2000 * kMs);
    std::vector<zkt::sim::GbePowerUnit::LedWrite> writes = power.LedWrites();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_NE(writes.front().value, saved) << "blinking";
    EXPECT_GE(writes.back().time_ns - writes.front().time_ns, 2000 * kMs);
    EXPECT_EQ(writes.back().value, saved);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), saved);
    // No time or no interval: refused, and the LED control still restored.
    for (auto [seconds, interval] : {std::pair<u32, u32>{0, 250}, {2, 0}}) {
        power.ClearLedWrites();
        const u64 before = sim().clock.Peek();
        EXPECT_EQ(ZelBlinkAdapterLed(handle_, seconds, interval), ZEL_INVALID_PARAMETER);
        EXPECT_LT(sim().clock.Peek() - before, 100 * kMs);
        writes = power.LedWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().value, saved);
    }
}

TEST_F(PowerFeaturesTest, Jq80LedsCountInBinary)
{
    ADAPTER_HANDLE fibre = OpenOther(FibrePort(), "jq80");
    ASSERT_NE(fibre, nullptr);
    zkt::sim::GigabitModel &jq80 = ModelAt("02:00.0");
    const u32 saved = 0x0000000Fu;
    jq80.registers().Poke(TAVO_LEDCTL, saved);
    jq80.power().ClearLedWrites();
    // A short interval: 100 ms steps, 16 to a pass; 64 steps at least.
    ASSERT_EQ(ZelBlinkAdapterLeds(fibre, 2, 500), ZEL_SUCCESS);
    const std::vector<zkt::sim::GbePowerUnit::LedWrite> writes = jq80.power().LedWrites();
    ASSERT_EQ(writes.size(), 3u * 16u + 1u) << "three passes of 1.6 s in 6.4 s, then the restore";
    for (u32 step = 0; step < 16; step++) {
        SCOPED_TRACE(step);
        u32 expected = 0;
        for (u32 led = 0; led < 4; led++)
            expected |= (0x0Eu | ((step >> led) & 1u)) << (8 * led);
        EXPECT_EQ(writes[step].value, expected);
        if (step) { // 100 ms apart, give or take the register accesses
            EXPECT_GE(writes[step].time_ns - writes[step - 1].time_ns, 100 * kMs);
            EXPECT_LT(writes[step].time_ns - writes[step - 1].time_ns, 101 * kMs);
        }
    }
    EXPECT_EQ(writes.back().value, saved);
}

} // namespace
} // namespace zkt::test
