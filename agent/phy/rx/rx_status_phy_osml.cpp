// RxStatusPhyOSML and its internal variants: lane checks, the Quillon
// driver's signal detect, SerDes receive state and training log.
#include "rx_status_phy_osml.h"

#include "adapter.h"
#include "json_writer.h"
#include "phy_quillon.h"
#include "qxd_serdes.h"

namespace {

void Register(CAdapter *adapter, std::string &tag, std::initializer_list<const char *> tags)
{
    for (const char *name : tags) {
        tag = name;
        adapter->addJsonObj(new JSONWriter(tag));
    }
}

} // namespace

RxStatusPhyOSML::RxStatusPhyOSML(CAdapter *adapter) : RxStatusPhy(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    Register(adapter, tag_, {"RX-STATUS", "TRAINING-COEFF-LOG", "VOM"});
}

u32 RxStatusPhyOSML::Prepare(const std::string &laneText, u16 &lane, u16 &side)
{
    return QuillonLaneSite(adapter_, laneText, qxdDev_, lane, side);
}

u32 RxStatusPhyOSML::GetAllRx(std::string laneText)
{
    u16 lane = 0, side = 0;
    if (u32 status = Prepare(laneText, lane, side))
        return status;
    u16 detect = 0, lock = 0;
    if (qxdGetSerdesSignalDetectAndDspLock(qxdDev_, 0, side, lane, &detect, &lock) != QXD_OK)
        return 1;
    if (JSONWriter *rx = adapter_->selectJsonObj(std::string("RX-STATUS")))
        rx->AddKeyValue("SIGNAL-DETECT", (uint16_t)detect);
    return 0;
}

u32 RxStatusPhyOSML::GetVOM(std::string)
{
    if (JSONWriter *vom = adapter_->selectJsonObj(std::string("VOM"))) {
        vom->AddKeyValue("EYE-WIDTH", "NA");
        vom->AddKeyValue("EYE-HEIGHT", "NA");
    }
    return 0;
}

RxStatusPhyOSMLInt::RxStatusPhyOSMLInt(CAdapter *adapter) : RxStatusPhyOSML(adapter)
{
    adapter_ = adapter;
    port_ = adapter->phyPort;
    qxdDev_ = nullptr;
    Register(adapter, tag_, {"RX-STATUS", "VOM"});
}

u32 RxStatusPhyOSMLInt::GetAllRx(std::string laneText)
{
    u16 lane = 0, side = 0;
    if (u32 status = Prepare(laneText, lane, side))
        return status;
    u16 detect = 0, lock = 0, cdr = 0, dfe[6] = {};
    const u16 serdes = SerdesOf(lane, side);
    if (qxdGetSerdesSignalDetectAndDspLock(qxdDev_, 0, side, lane, &detect, &lock) != QXD_OK ||
        qxdSerdesGetRxDFE(qxdDev_, serdes, dfe) != QXD_OK || qxdSerdesGetCDRLock(qxdDev_, serdes, &cdr) != QXD_OK)
        return 1;
    JSONWriter *rx = adapter_->selectJsonObj(std::string("RX-STATUS"));
    if (!rx)
        return 0;
    const struct {
        const char *key;
        u16 value;
    } values[] = {{"SIGNAL-DETECT", detect}, {"DSP-LOCK", lock},       {"CDR-LOCK", cdr},
                  {"DC-RESTORE", dfe[0]},    {"CTLE-LOW-FREQ", dfe[1]}, {"CTLE-HIGH-FREQ", dfe[2]},
                  {"CTLE-BANDWIDTH", dfe[3]}, {"DFE-GAIN-TAP-STRENGTH", dfe[4]}, {"DFE-GAIN-TAP2-STRENGTH", dfe[5]}};
    for (const auto &entry : values)
        rx->AddKeyValue(entry.key, (uint16_t)entry.value);
    return 0;
}

// The log's words: reset, receive metric, then per half (local, remote) the
// preset and initialise counts and the increment, decrement, maximum and
// minimum requests of the pre-cursor, main and post-cursor taps, then the
// eight last remote requests and the last local one.
u32 RxStatusPhyOSMLInt::GetTrainingCoeffLogs(std::string laneText)
{
    u16 lane = 0, side = 0;
    if (u32 status = Prepare(laneText, lane, side))
        return status;
    uint32_t log[QXD_TRAINING_LOG_WORDS] = {};
    if (qxdSerdesPMDTrainingLog(qxdDev_, SerdesOf(lane, side), log) != QXD_OK)
        return 1;
    JSONWriter *out = adapter_->selectJsonObj(std::string("TRAINING-COEFF-LOG"));
    if (!out)
        return 0;
    out->clear();
    out->AddKeyValue("RX-METRIC", (uint32_t)log[1]);
    out->AddKeyValue("LAST-LOCAL-REQUEST", (uint32_t)log[38]);
    std::vector<int32_t> remote(log + 30, log + 38);
    out->AddKeyValue("LAST-8-REMOTE-REQUEST", remote);
    JSONWriter none;
    out->AddKeyValue("REQUEST-TO-LOCAL", none);
    out->AddKeyValue("REQUEST-TO-REMOTE", none);
    // Words of a half from its preset word: preset, initialise, then the
    // pre-cursor (CM1), main (C0) and post-cursor (C1) requests.
    static const struct {
        const char *name;
        int word;
    } kCounters[] = {{"INIT-REQUESTS", 1},  {"PRESET-REQUESTS", 0}, {"C0-INC-REQ", 6},   {"C0-DEC-REQ", 7},
                     {"C0-MAX-REQ", 8},     {"C0-MIN-REQ", 9},      {"CM1-INC-REQ", 2},  {"CM1-DEC-REQ", 3},
                     {"CM1-MAX-REQ", 4},    {"CM1-MIN-REQ", 5},     {"C1-INC-REQ", 10},  {"C1-DEC-REQ", 11},
                     {"C1-MAX-REQ", 12},    {"C1-MIN-REQ", 13}};
    const struct {
        const char *object, *prefix;
        int first;
    } halves[] = {{"LOCAL-STATUS", "LOCAL-", 2}, {"REMOTE-STATUS", "REMOTE-", 16}};
    for (const auto &half : halves) {
        JSONWriter counts;
        for (const auto &counter : kCounters)
            counts.AddKeyValue(std::string(half.prefix) + counter.name, (uint32_t)log[half.first + counter.word]);
        out->AddKeyValue(half.object, counts);
    }
    return 0;
}

RxStatusPhyQLLNInt::RxStatusPhyQLLNInt(CAdapter *adapter)
    : RxStatusPhyOSML(), RxStatusPhyOSMLInt(adapter), RxStatusPhyQLLN(adapter)
{
    adapter_ = adapter;
    port_ = adapter->phyPort;
    adapter->addJsonObj(new JSONWriter("RX-STATUS"));
}
