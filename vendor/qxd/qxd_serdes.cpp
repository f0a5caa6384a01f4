// The PHY's SerDes handed to the SerDes access library one operation at a
// time: each checks the SerDes number and the handle, calls the library and
// fails when the library recorded a failure or answered one.
#include "qxd_serdes.h"

#include <initializer_list>

namespace {

// The extern "C" functions share one path: each hands OnSerdes a lambda, OnSerdes gets the library
// handle from Handle, checks the SerDes number, runs the lambda and judges its answer together
// with the handle's return code. Handle answers null both for a null record and for a record
// without a handle, so one test covers the two. The revision, temperature and voltage reads take
// no SerDes number and make their own handle check. Bit-rate initialisation and the PRBS
// diagnostic are built from other operations here, in a fixed order. The return code is shared
// state of the handle, so overlapping calls on one handle would mix up their failures.
Sdal_t *Handle(QXD_DEV *dev) { return dev ? static_cast<Sdal_t *>(dev->serdesDev) : nullptr; }

// Runs fn(sdal, address) for SerDes 1 to 8 of a record with a handle; fails
// when fn answers false or the library's return code went down.
template <typename Fn> QXD_STATUS OnSerdes(QXD_DEV *dev, uint16_t serdes, Fn fn)
{
    Sdal_t *sdal = Handle(dev);
    // Refused before fn runs, so the caller's outputs keep their old contents on this path.
    if (!sdal || serdes < 1 || serdes > QXD_SERDES_COUNT)
        return QXD_FAIL;
    // Compared with its value on entry rather than with 0, so a failure left by an earlier call
    // does not fail this one: -2 before and -2 after passes, -2 before and -3 after is QXD_FAIL.
    const int before = sdal->return_code;
    const bool ok = fn(sdal, (uint)serdes);
    // By now fn may have written the caller's outputs even though the call failed; they mean
    // something only after QXD_OK.
    return ok && sdal->return_code >= before ? QXD_OK : QXD_FAIL;
}

// Temperature in thousandths of a degree from a 12-bit two's complement word.
int64_t Millidegrees(uint16_t word)
{
    // The upper four bits of the word are dropped, so 0xF0C8 and 0x00C8 give the same temperature.
    const uint16_t value = word & 0xFFF;
    // One step is 125 thousandths, an eighth of a degree. 0x0C8 is 200 steps, so 25000; 0xFF8 has
    // the sign bit set, its negation masked to 11 bits is 8, and the result is -1000.
    const int64_t magnitude = value & 0x800 ? (int64_t)((-(int)value) & 0x7FF) : (int64_t)(value & 0x7FF);
    return (value & 0x800 ? -magnitude : magnitude) * 125;
}

} // namespace

extern "C" {

QXD_STATUS qxdSerdesGetTxFFE(QXD_DEV *dev, uint16_t serdes, int16_t *pre, int16_t *atten, int16_t *post,
                             int16_t *slew)
{
    // All four output pointers must be valid: they are written without a null test, and before the
    // library's result is judged.
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        Kelvra_serdes_tx_eq_t eq;
        kelvra_serdes_tx_eq_init(&eq);
        const int result = kelvra_serdes_get_tx_eq(s, a, &eq);
        *pre = eq.pre;
        *atten = eq.atten;
        *post = eq.post;
        *slew = eq.slew;
        return result == 0;
    });
}

QXD_STATUS qxdSerdesSetTxFFE(QXD_DEV *dev, uint16_t serdes, int16_t pre, int16_t atten, int16_t post, int16_t slew)
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        Kelvra_serdes_tx_eq_t eq;
        // Runs before the four assignments, because it would overwrite them afterwards; whatever
        // else the record holds keeps the value given here. The four settings go out together, so
        // changing one means reading the others first with qxdSerdesGetTxFFE.
        kelvra_serdes_tx_eq_init(&eq);
        eq.pre = pre;
        eq.atten = atten;
        eq.post = post;
        eq.slew = slew;
        return kelvra_serdes_set_tx_eq(s, a, &eq) == 0;
    });
}

QXD_STATUS qxdSerdesGetRxDFEStatus(QXD_DEV *dev, uint16_t serdes, uint16_t flags[6])
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        const int status = kelvra_serdes_get_dfe_status(s, a);
        // Position in flags and bit number part company after index 2. A status of 0x212 has bits
        // 1, 4 and 9 set and gives flags 0, 1, 0, 1, 0, 1.
        const int bits[6] = {0, 1, 2, 4, 5, 9};
        for (int i = 0; i < 6; i++)
            flags[i] = (uint16_t)(status >> bits[i] & 1);
        // The status word leaves no value free to mean failure, so the verdict rests on the return
        // code that OnSerdes compares.
        return true;
    });
}

QXD_STATUS qxdSerdesGetRxDFE(QXD_DEV *dev, uint16_t serdes, uint16_t values[6])
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        // Zeroed first, so fields the library does not fill come out as 0 rather than as stack
        // contents.
        Kelvra_serdes_dfe_state_t state = {};
        const int result = kelvra_serdes_get_dfe_state(s, a, &state);
        // The order is part of the interface, as callers pick values by index. Each is cut to 16
        // bits afterwards, so a -1 would reach the caller as 0xFFFF.
        const int copy[6] = {state.dc, state.lf, state.hf, state.bw, state.dfe_gain, state.dfe_gain2};
        for (int i = 0; i < 6; i++)
            values[i] = (uint16_t)copy[i];
        return result == 0;
    });
}

// For library calls that answer the value itself: there is no status to test, so the lambda
// answers true and only a drop of the return code fails the call. The cast narrows the answer,
// turning -1 into 0xFFFF.
#define QXD_GETTER(name, call, type)                                                                     \
    QXD_STATUS name(QXD_DEV *dev, uint16_t serdes, type *out)                                            \
    {                                                                                                    \
        return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {                                            \
            *out = (type)call(s, a);                                                                     \
            return true;                                                                                 \
        });                                                                                              \
    }
// For library calls that answer a status, where 0 is success; any other answer fails the call even
// if the return code did not move.
#define QXD_SETTER(name, call, type)                                                                     \
    QXD_STATUS name(QXD_DEV *dev, uint16_t serdes, type value)                                           \
    {                                                                                                    \
        return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) { return call(s, a, value) == 0; });         \
    }

// Each line expands to a whole function definition, which is why none ends in a semicolon. The
// names differ from the library's in places: the PRBS pair works on the transmit data selection,
// and the CDR lock is the library's frequency lock.
QXD_GETTER(qxdSerdesGetTxPolarity, kelvra_serdes_get_tx_invert, uint16_t)
QXD_SETTER(qxdSerdesSetTxPolarity, kelvra_serdes_set_tx_invert, uint16_t)
QXD_GETTER(qxdSerdesGetRxPolarity, kelvra_serdes_get_rx_invert, uint16_t)
QXD_SETTER(qxdSerdesSetRxPolarity, kelvra_serdes_set_rx_invert, uint16_t)
QXD_GETTER(qxdSerdesGetCDRLock, kelvra_serdes_get_frequency_lock, uint16_t)
QXD_SETTER(qxdSerdesTxInjectError, kelvra_serdes_tx_inject_error, uint16_t)
QXD_SETTER(qxdSerdesRxInjectError, kelvra_serdes_rx_inject_error, uint16_t)
QXD_SETTER(qxdSerdesSetRxCmpMode, kelvra_serdes_set_rx_cmp_mode, uint16_t)
QXD_GETTER(qxdSerdesGetRxCmpMode, kelvra_serdes_get_rx_cmp_mode, uint16_t)
QXD_SETTER(qxdSerdesSetTxPRBS, kelvra_serdes_set_tx_data_sel, uint16_t)
QXD_GETTER(qxdSerdesGetTxPRBS, kelvra_serdes_get_tx_data_sel, uint16_t)
QXD_SETTER(qxdSerdesSetTxOutputEnable, kelvra_serdes_set_tx_output_enable, uint16_t)
QXD_GETTER(qxdSerdesGetTxOutputEnable, kelvra_serdes_get_tx_output_enable, uint16_t)
QXD_SETTER(qxdSerdesSetRxCmpData, kelvra_serdes_set_rx_cmp_data, uint16_t)
QXD_GETTER(qxdSerdesGetRxCmpData, kelvra_serdes_get_rx_cmp_data, uint16_t)
QXD_SETTER(qxdSerdesSetRxLoopback, kelvra_serdes_set_rx_input_loopback, uint16_t)
#undef QXD_GETTER
#undef QXD_SETTER

QXD_STATUS qxdSerdesSetTxRxEnable(QXD_DEV *dev, uint16_t serdes, uint16_t tx, uint16_t rx, uint16_t output)
{
    return OnSerdes(dev, serdes,
                    [&](Sdal_t *s, uint a) { return kelvra_serdes_set_tx_rx_enable(s, a, tx, rx, output) == 0; });
}

QXD_STATUS qxdSerdesGetTxRxReady(QXD_DEV *dev, uint16_t serdes, uint16_t *tx, uint16_t *rx)
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        // Start at 0, so both outputs are defined even if the library returns early without
        // setting them.
        int t = 0, r = 0;
        const int result = kelvra_serdes_get_tx_rx_ready(s, a, &t, &r);
        *tx = (uint16_t)t;
        *rx = (uint16_t)r;
        return result == 0;
    });
}

QXD_STATUS qxdSerdesSetTxUserData(QXD_DEV *dev, uint16_t serdes, const int64_t pattern[4])
{
    // The [4] in the parameter list is not enforced by the language; the caller must supply four
    // words here and room for four in the matching read.
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) { return kelvra_serdes_set_tx_user_data(s, a, pattern) == 0; });
}

QXD_STATUS qxdSerdesGetTxUserData(QXD_DEV *dev, uint16_t serdes, int64_t pattern[4])
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) { return kelvra_serdes_get_tx_user_data(s, a, pattern) == 0; });
}

QXD_STATUS qxdSerdesGetErrCount(QXD_DEV *dev, uint16_t serdes, uint16_t reset, int64_t *count)
{
    // The count is the library's direct answer, so 0 can stand for no errors or for a failed read;
    // the status tells which. The reset argument is passed on unchanged.
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        *count = kelvra_serdes_get_errors(s, a, KELVRA_LSB, reset);
        return true;
    });
}

QXD_STATUS qxdSerdesReset(QXD_DEV *dev, uint16_t serdes)
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) { return kelvra_scpu_reset(s, a) == 0; });
}

QXD_STATUS qxdSerdesGetRevision(QXD_DEV *dev, uint16_t *serdesRev, uint16_t *sbmRev)
{
    Sdal_t *sdal = Handle(dev);
    if (!sdal)
        return QXD_FAIL;
    // A read that failed on the way answers 0; the library's return code
    // tells it from a revision of 0.
    const int before = sdal->return_code;
    *serdesRev = (uint16_t)kelvra_firmware_get_rev(sdal, 1);
    *sbmRev = (uint16_t)kelvra_firmware_get_rev(sdal, kelvra_make_sbus_master_addr(1));
    return sdal->return_code >= before ? QXD_OK : QXD_FAIL;
}

QXD_STATUS qxdSerdesGetTemperature(QXD_DEV *dev, int64_t *sensor0, int64_t *sensor1)
{
    if (!Handle(dev))
        return QXD_FAIL;
    int64_t *out[2] = {sensor0, sensor1};
    // Entry i is i shifted left by 12 plus 9, so the two requests differ only in bit 12.
    const uint16_t data[2] = {0x0009, 0x1009};
    for (int i = 0; i < 2; i++) {
        uint16_t result = 0, raw = 0;
        // Goes over the record's own MDIO port and not through the handle, so the return code
        // plays no part and a nonzero answer is the failure. If the second request fails, *sensor0
        // has already been written.
        if (qxdSbusInterrupt(dev, dev->mdioPort, 0x17, data[i], &result, &raw))
            return QXD_FAIL;
        *out[i] = Millidegrees(result);
    }
    return QXD_OK;
}

QXD_STATUS qxdSerdesGetVoltage(QXD_DEV *dev, int16_t *v0, int16_t *v1, int16_t *v2)
{
    if (!Handle(dev))
        return QXD_FAIL;
    int16_t *out[3] = {v0, v1, v2};
    const uint16_t data[3] = {0x0009, 0x1009, 0x2009};
    for (int i = 0; i < 3; i++) {
        uint16_t result = 0, raw = 0;
        // The low 12 bits are taken as unsigned and halved, rounding down: 0x709 is 1801 and gives
        // 900. The largest result is 2047, so the cast to int16_t cannot overflow.
        if (qxdSbusInterrupt(dev, dev->mdioPort, 0x18, data[i], &result, &raw))
            return QXD_FAIL;
        *out[i] = (int16_t)((result & 0xFFF) / 2);
    }
    return QXD_OK;
}

QXD_STATUS qxdSerdesTune_iCal(QXD_DEV *dev, uint16_t serdes, int dc, int lf, int hf, int bw, int useDefaults)
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        Kelvra_serdes_dfe_tune_t tune = {};
        tune.tune_mode = 0;
        // With useDefaults set, the four values are ignored and every hold flag stays 0 from the
        // zeroed record. Otherwise all four are held, in the index order dc, lf, hf, bw.
        if (!useDefaults) {
            const int values[4] = {dc, lf, hf, bw};
            for (int i = 0; i < 4; i++) {
                tune.ctle_hold[i] = 1;
                tune.ctle_value[i] = values[i];
            }
        }
        // Tuning answers 1 for success, unlike the setters, whose success is 0.
        return kelvra_serdes_tune(s, a, &tune) == 1;
    });
}

QXD_STATUS qxdSerdesTune_pCal(QXD_DEV *dev, uint16_t serdes, int mode)
{
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        Kelvra_serdes_dfe_tune_t tune = {};
        tune.tune_mode = mode;
        return kelvra_serdes_tune(s, a, &tune) == 1;
    });
}

QXD_STATUS qxdSerdesInitBitRate(QXD_DEV *dev, uint16_t serdes, uint16_t divider, uint16_t loopback)
{
    if (!Handle(dev))
        return QXD_FAIL;
    // The loopback is applied even when this step failed, and the two results are joined only at
    // the end; a failed call may therefore still have changed the loopback.
    const QXD_STATUS init =
        OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) { return kelvra_serdes_init_quick(s, a, divider) == 0; });
    qxdWait(dev, 10);
    const QXD_STATUS loop = qxdSerdesSetRxLoopback(dev, serdes, loopback);
    return init || loop ? QXD_FAIL : QXD_OK;
}

QXD_STATUS qxdSerdesSetLoopback(QXD_DEV *dev, uint16_t serdes, uint16_t kind)
{
    static const int kData[3] = {0x300, 0x301, 0x310};
    // Must come before the table lookup, which has entries for 0 to 2 only. The interrupt then has
    // to answer its own code, 8, to count as done.
    if (kind > 2)
        return QXD_FAIL;
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) { return kelvra_scpu_int(s, a, 8, kData[kind]) == 8; });
}

QXD_STATUS qxdSerdesPRBSDiagnostic(QXD_DEV *dev, uint16_t txSerdes, uint16_t rxSerdes, uint16_t divider,
                                   uint16_t loopback, uint16_t cmpMode, uint16_t pattern, int64_t *errors)
{
    if (!dev || txSerdes < 1 || txSerdes > QXD_SERDES_COUNT || rxSerdes < 1 || rxSerdes > QXD_SERDES_COUNT)
        return QXD_FAIL;
    // Different transmitter and receiver numbers rule out loopback 1, and the receiver then needs
    // its own bit-rate initialisation. With equal numbers, the single initialisation below serves
    // both.
    if (txSerdes != rxSerdes && (loopback == 1 || qxdSerdesInitBitRate(dev, rxSerdes, divider, loopback)))
        return QXD_FAIL;
    int64_t count = 0;
    // The chain stops at its first failure and undoes nothing, so earlier settings stay in force.
    // The first error read passes reset 1 and its count is overwritten by the second, which is the
    // one reported.
    if (qxdSerdesInitBitRate(dev, txSerdes, divider, loopback) ||
        qxdSerdesTune_iCal(dev, rxSerdes, 0, 0, 0, 0, 1) || qxdWait(dev, 8000) ||
        qxdSerdesSetRxCmpMode(dev, rxSerdes, cmpMode) || qxdSerdesSetRxCmpData(dev, rxSerdes, pattern) ||
        qxdSerdesSetTxPRBS(dev, txSerdes, pattern) || qxdSerdesSetTxRxEnable(dev, rxSerdes, 1, 1, 1) ||
        qxdSerdesGetErrCount(dev, rxSerdes, 1, &count) || qxdSerdesGetErrCount(dev, rxSerdes, 0, &count))
        return QXD_FAIL;
    // A null pointer only drops the count. QXD_OK means the steps ran, not that the count is 0.
    if (errors)
        *errors = count;
    return QXD_OK;
}

QXD_STATUS qxdSerdesGetEye(QXD_DEV *dev, uint16_t serdes, uint16_t dwellClass, uint16_t eyeFlag, uint16_t debugLevel,
                           Kelvra_serdes_eye_data_t *eyeData)
{
    if (!eyeData)
        return QXD_FAIL;
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        // The debug level belongs to the shared handle, so every way out of the lambda past this
        // point has to put it back.
        const uint debug = s->debug;
        s->debug = debugLevel;
        Kelvra_serdes_eye_config_t *config = kelvra_serdes_eye_config_construct(s);
        if (!config) {
            s->debug = debug;
            return false;
        }
        struct {
            // Class 5 keeps the configuration's own minimum and sets a maximum of 100000; class 7
            // sets both limits. A class not in the table, such as 6, gets 100000 to 1000000.
            uint16_t dwell_class;
            int64_t min, max; // min 0: the configuration's own
        } static const kDwell[] = {{4, 0, 10000}, {5, 0, 100000}, {7, 1000000, 10000000}, {8, 10000000, 100000000}};
        bool listed = false;
        for (const auto &d : kDwell) {
            if (d.dwell_class != dwellClass)
                continue;
            listed = true;
            if (d.min)
                config->ec_min_dwell_bits = d.min;
            config->ec_max_dwell_bits = d.max;
        }
        if (!listed) {
            config->ec_min_dwell_bits = 100000;
            config->ec_max_dwell_bits = 1000000;
        }
        config->ec_x_resolution = 64;
        config->ec_x_auto_scale = 1;
        config->ec_y_step_size = eyeFlag ? 1 : 4;
        const int result = kelvra_serdes_eye_get(s, a, config, eyeData);
        kelvra_serdes_eye_config_destruct(s, config);
        s->debug = debug;
        // Here any answer from 0 up is success; a test for exactly 0 would refuse positive ones.
        return result >= 0;
    });
}

QXD_STATUS qxdSerdesPMDTrainingLog(QXD_DEV *dev, uint16_t serdes, uint32_t log[QXD_TRAINING_LOG_WORDS])
{
    if (!log)
        return QXD_FAIL;
    return OnSerdes(dev, serdes, [&](Sdal_t *s, uint a) {
        // Cleared before the record is built, so a failed construction leaves zeros in the log
        // instead of old data.
        qxdMemSet(log, 0, QXD_TRAINING_LOG_WORDS * sizeof(uint32_t));
        Kelvra_serdes_pmd_debug_t *record = kelvra_serdes_pmd_debug_construct(s);
        if (!record)
            return false;
        kelvra_serdes_pmd_debug(s, a, record);
        int at = 0;
        log[at++] = record->reset;
        log[at++] = record->rx_metric;
        // Local words take indices 2 to 15 and remote ones 16 to 29: each side has 2 counters plus
        // 3 taps of 4. With the 2 words before them that makes 30, and local_cmd needs one more,
        // so the 39 words leave room for 8 of remote_cmd. Adding a field means raising
        // QXD_TRAINING_LOG_WORDS.
        for (Kelvra_serdes_pmd_tap_stats_t *stats : {record->local_stats, record->remote_stats}) {
            log[at++] = stats->preset;
            log[at++] = stats->initialize;
            for (Kelvra_serdes_pmd_request_t *r : {stats->pre1, stats->atten, stats->post}) {
                log[at++] = r->inc;
                log[at++] = r->dec;
                log[at++] = r->max;
                log[at++] = r->min;
            }
        }
        for (uint word : record->remote_cmd)
            log[at++] = word;
        log[at++] = record->local_cmd;
        // Has to precede the destruct call, which ends the life of the record it prints.
        kelvra_serdes_pmd_debug_print(s, record);
        kelvra_serdes_pmd_debug_destruct(s, record);
        return true;
    });
}

} // extern "C"
