// SBus temperature and voltage sensors: set-up, the APB bridge read, and the
// start and wait of both measurements with their conversions.
#include "sdal.h"

namespace {

constexpr uint kSensor27 = 27;
constexpr uint kIdcodeAlt = 0x1A08457F;

uint ChipOf(uint addr) { return addr >> 12 & 0xF; }
bool IsType27(Sdal_t *sdal, uint addr) { return sdal_get_ip_type(sdal, addr) == kSensor27; }

struct RegWrite {
    unsigned char reg;
    uint value;
};

// Calibration of the classic sensor on process B.
constexpr RegWrite kProcessBCalibration[] = {{6, 0x50C1}, {7, 0xB529}, {8, 28}, {11, 7}, {12, 0x5E70}, {14, 42}, {16, 5}};
constexpr RegWrite kStartAlt[] = {{0, 15}, {0, 16}};
constexpr RegWrite kStartOther[] = {{0, 31}, {0, 25}, {0, 0}};

template <size_t N> void WriteAll(Sdal_t *sdal, uint addr, const RegWrite (&writes)[N])
{
    for (const RegWrite &w : writes)
        kelvra_sbus_wr(sdal, addr, w.reg, w.value);
}

uint AtLeastOne(uint value) { return value == 0 ? 1 : value; }

void FailTemperature(Sdal_t *sdal, uint addr, int value)
{
    SDAL_FAIL(sdal, "SBus 0x%02x, Temperature conversion failed (temp = %d milliC), returning -1000000.\n", addr,
              value);
}

} // namespace

extern "C" {

void initialize_sensor(Sdal_t *sdal, uint addr, uint frequency_hz)
{
    if (!IsType27(sdal, addr)) {
        kelvra_sbus_wr(sdal, addr, 0, 1);
        if (frequency_hz == 0)
            return;
        kelvra_sbus_wr(sdal, addr, 1, ((frequency_hz + 1000000u) / 2000000u) & 0x3FF);
        if (sdal_get_process_id(sdal, ChipOf(addr)) == PROCESS_B)
            WriteAll(sdal, addr, kProcessBCalibration);
        return;
    }
    if (frequency_hz == 0)
        return;
    const uint divider = AtLeastOne((uint)kelvra_sbm_get_sbus_clock_divider(sdal, addr));
    const uint bus = frequency_hz / divider;
    const uint adc = AtLeastOne((bus + 500000u) / 1000000u);
    const uint pclk = AtLeastOne((bus + 500000u) / 20000000u);
    SDAL_LOG(sdal, SDAL_DEBUG1,
             "in freq = %u kHz, sbus_freq = %u kHz, adc div=%u freq=%u kHz, pclk div=%u freq=%u kHz\n",
             frequency_hz / 1000, bus / 1000, adc, bus / adc / 1000, pclk, bus / pclk / 1000);
    kelvra_sbus_wr(sdal, addr, 30, adc);
    kelvra_sbus_wr(sdal, addr, 31, pclk);
    kelvra_sbus_wr(sdal, addr, 32, 0);
    if (sdal_get_jtag_idcode(sdal, ChipOf(addr)) == kIdcodeAlt)
        WriteAll(sdal, addr, kStartAlt);
    else
        WriteAll(sdal, addr, kStartOther);
}

uint kelvra_apb_read16(Sdal_t *sdal, uint addr, uint reg)
{
    if (reg < 0x10000) {
        kelvra_sbus_wr(sdal, addr, 11, reg);
        kelvra_sbus_wr(sdal, addr, 11, reg | 0x10000);
    } else {
        kelvra_sbus_wr(sdal, addr, 10, reg);
        kelvra_sbus_wr(sdal, addr, 6, 1);
    }
    for (int poll = 0; poll < 10; poll++) {
        const uint status = kelvra_sbus_rd(sdal, addr, 21);
        if ((status & 7) == 0)
            return status >> 16;
        ms_sleep(1);
    }
    return 0xFFFFFFFFu;
}

void kelvra_sensor_start_temperature(Sdal_t *sdal, uint addr, int channel, uint frequency_hz)
{
    initialize_sensor(sdal, addr, frequency_hz);
    if (IsType27(sdal, addr))
        return;
    kelvra_sbus_wr(sdal, addr, 3, channel >= 0 && channel <= 8 ? 1u << channel : 1u);
    kelvra_sbus_wr(sdal, addr, 0, 2);
}

int kelvra_sensor_to_mC(Sdal_t *sdal, uint addr, uint raw)
{
    const bool alt = sdal_get_jtag_idcode(sdal, ChipOf(addr)) == kIdcodeAlt;
    const int k = alt ? 3576750 : 3560350, m = alt ? 2395 : 2374;
    const int r = (int)(raw & 0x7FF);
    return (k - r * m) / 2500 * 250;
}

int kelvra_sensor_wait_temperature(Sdal_t *sdal, uint addr, int channel)
{
    const int before = sdal->return_code;
    int value;
    uint data;
    if (IsType27(sdal, addr)) {
        const uint reg = channel == 0 ? 7u : 8u + (uint)channel;
        for (int read = 1;; read++) {
            data = kelvra_apb_read16(sdal, addr, reg);
            if ((data & 0x800) || read == 10)
                break;
            if (read >= 8)
                ms_sleep(1);
        }
        value = kelvra_sensor_to_mC(sdal, addr, data);
    } else {
        const unsigned char reg = (unsigned char)(65 + channel);
        data = kelvra_sbus_rd(sdal, addr, reg);
        for (int read = 1; !(data & 0x8000) && read < 16; read++) {
            ms_sleep(5);
            data = kelvra_sbus_rd(sdal, addr, reg);
        }
        value = (int)((data & 0xFFF) ^ 0x800) - 0x800;
        value *= 125;
        if (!(data & 0x8000)) {
            FailTemperature(sdal, addr, value);
            return KELVRA_SENSOR_TEMP_FAILED;
        }
    }
    if (value < -40000 || value > 125000 || sdal->return_code != before) {
        FailTemperature(sdal, addr, value);
        return KELVRA_SENSOR_TEMP_FAILED;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "Temp = %7d mC (data=0x%x)\n", value, data);
    return value;
}

int kelvra_sensor_get_temperature(Sdal_t *sdal, uint addr, int channel, uint frequency_hz)
{
    kelvra_sensor_start_temperature(sdal, addr, channel, frequency_hz);
    return kelvra_sensor_wait_temperature(sdal, addr, channel);
}

void kelvra_sensor_start_voltage(Sdal_t *sdal, uint addr, int channel, uint frequency_hz)
{
    initialize_sensor(sdal, addr, frequency_hz);
    if (IsType27(sdal, addr))
        return;
    kelvra_sbus_wr(sdal, addr, 3, channel >= 0 && channel <= 7 ? 0x200u << channel : 0x200u);
    kelvra_sbus_wr(sdal, addr, 0, 2);
}

int kelvra_sensor_wait_voltage(Sdal_t *sdal, uint addr, int channel)
{
    const int before = sdal->return_code;
    int value;
    uint data;
    if (IsType27(sdal, addr)) {
        const uint scale = channel == 6 ? 510u : channel == 7 ? 1020u : 255u;
        data = kelvra_apb_read16(sdal, addr, 17u + (uint)channel);
        if (data == 0xFFFFFFFFu) {
            // A bridge that stayed busy gave no reading; its all-ones word
            // would convert to a plausible voltage.
            SDAL_FAIL(sdal, "Voltage conversion failed, returning -1.\n");
            return KELVRA_SENSOR_VOLT_FAILED;
        }
        value = (int)(((scale * (data & 0x7FF)) >> 9) & 0xFFF);
    } else {
        const unsigned char reg = (unsigned char)(74 + channel);
        data = kelvra_sbus_rd(sdal, addr, reg);
        for (int read = 1; !(data & 0x8000) && read < 8; read++) {
            ms_sleep(4);
            data = kelvra_sbus_rd(sdal, addr, reg);
        }
        if (!(data & 0x8000)) {
            SDAL_FAIL(sdal, "Voltage conversion failed, returning -1.\n");
            return KELVRA_SENSOR_VOLT_FAILED;
        }
        value = (int)(data >> 1 & 0x7FF);
    }
    if (sdal->return_code != before) {
        SDAL_FAIL(sdal, "Voltage conversion failed, returning -1.\n");
        return KELVRA_SENSOR_VOLT_FAILED;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "Voltage = %4d mV (data=0x%x)\n", value, data);
    return value;
}

int kelvra_sensor_get_voltage(Sdal_t *sdal, uint addr, int channel, uint frequency_hz)
{
    kelvra_sensor_start_voltage(sdal, addr, channel, frequency_hz);
    return kelvra_sensor_wait_voltage(sdal, addr, channel);
}

} // extern "C"
