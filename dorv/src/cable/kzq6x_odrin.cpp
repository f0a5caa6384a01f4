// The Odrin TDR's measurement: the PHY set up to capture its own echo, the
// pulse into one pair and the capture frames gathered from the receive ring,
// eight analysed captures per pair, the four pairs combined into the cable
// result, the raw capture log and the register dump.
#include <fcntl.h>
#include <unistd.h>
#if defined(_WIN32)
// The Windows runtime follows no links and passes no descriptors on.
#define O_NOFOLLOW 0
#define O_CLOEXEC O_BINARY
#endif

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "kzq6x_cable_phy.h"
#include "zel_txrx_calls.h"

using dorv::cable::CablePhy;
using dorv::cable::kCableMask;

namespace {

constexpr u32 kReceiveControl = 0x0100;
// Accept broadcast, unicast and multicast promiscuous, store bad frames.
constexpr u32 kCaptureReceiveBits = 0x801C;
constexpr u32 kCaptures = 8;
constexpr u32 kTries = 50;
constexpr u32 kFrameBytes = 2048;

// Opens a file of the current folder for appending without following a
// link, creating it readable by its owner only.
FILE *OpenForAppend(const char *name)
{
    const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE *file = fdopen(fd, "ab");
    if (!file)
        close(fd);
    return file;
}

bool LogCapture(const u8 *capture, u32 length)
{
    FILE *file = OpenForAppend("GcdRxPac.hex");
    if (!file)
        return false;
    static const char kStars[] = "***************";
    bool ok = std::fwrite(capture, 1, length, file) == length;
    ok = std::fwrite(kStars, 1, 15, file) == 15 && ok;
    return std::fclose(file) == 0 && ok;
}

} // namespace

STATUS_CODE _DorvKzq6xPollForLink(_ADAPTER_NODE *node, bool up)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    CablePhy phy(node);
    const u32 reads = up ? 1000 : 960;
    bool link = false;
    for (u32 i = 0; i < reads; i++) {
        link = (phy.Read(17) & 0x0400) != 0;
        if (link == up)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(1);
    }
    return DORV_CABLE_DIAGNOSTIC_FAILURE;
}

STATUS_CODE _DorvKzq6xOdrinTdrConfigPhy(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    CablePhy phy(node);
    phy.WriteMac(kReceiveControl, phy.ReadMac(kReceiveControl) | kCaptureReceiveBits);
    ZelResetPhy(node->AdapterHandle);
    CablePhy::WaitMs(100);
    phy.Write(0x0000, 0x4140);
    for (u32 reg : {0x1F91u, 0x1F92u, 0x1F93u})
        phy.Write(reg, 1);
    phy.Write(0x1F33, 1);
    phy.Write(0x1F33, 2);
    phy.Write(0x0000, 0x0140);
    phy.Modify(0x4011, 0, 0x0002);
    phy.Modify(0x1F76, 0xC000, 0);
    bool ready = (phy.Read(0x1FB6) & 0x7000) == 0x7000;
    for (u32 i = 0; i < 9 && !ready; i++) {
        CablePhy::WaitMs(20);
        ready = (phy.Read(0x1FB6) & 0x7000) == 0x7000;
    }
    if (!ready)
        return DORV_CABLE_LINK_STILL_UP;
    phy.Modify(9, 0, 0x1800);
    phy.Modify(0x00B5, 0, 0x0007);
    phy.Write(0x00B9, 0x000A);
    phy.Write(0x1F75, 0x795F);
    phy.Write(0x1F72, 0xFFF0);
    phy.Modify(0x2F90, 0, 0x0006);
    phy.Modify(0x1F70, 0, 0x0001);
    phy.Write(0x2F5B, phy.Read(0x2F5B));
    if (_DorvKzq6xPollForLink(node, false) != ZEL_SUCCESS)
        return DORV_CABLE_LINK_STILL_UP;
    phy.Write(0x1F34, 4);
    phy.Modify(0x4010, 0x0800, 0x0780);
    phy.Write(0x1F32, 0x3FFF);
    phy.Write(0x00F6, 1);
    phy.Write(0x00F5, 1);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xReceiveCableData(_ADAPTER_NODE *node, u32 *length, u8 *buffer)
{
    if (!node || !length || !buffer)
        return ZEL_INVALID_PARAMETER;
    std::vector<u8> frame(kFrameBytes);
    ZelSetReceiveUnit(node->AdapterHandle, 1);
    const u32 capacity = *length;
    u32 total = 0;
    for (;;) {
        // Every frame may take the whole frame buffer.
        u32 size = kFrameBytes;
        s32 status = 0;
        if (ZelReceiveData(node->AdapterHandle, frame.data(), &size, &status) != ZEL_SUCCESS)
            break;
        if (size > kFrameBytes || total + size > capacity)
            break;
        std::memcpy(buffer + total, frame.data(), size);
        total += size;
    }
    *length = total;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xOdrinTdrPulseAndExtractData(_ADAPTER_NODE *node, u32 pair, u32 *length, u8 *buffer)
{
    if (!node || !length || !buffer)
        return ZEL_INVALID_PARAMETER;
    static const u16 kPairCodes[4][2] = {{0x0A, 0xA000}, {0x2A, 0xA400}, {0x4A, 0xA800}, {0x6A, 0xAC00}};
    CablePhy phy(node);
    phy.Write(0x00F6, 1);
    phy.Write(0x00F5, 1);
    ZelSetReceiveUnit(node->AdapterHandle, 1);
    phy.Write(0x4012, 0);
    if (pair < 4) {
        phy.Modify(0x4012, 0, kPairCodes[pair][1]);
        phy.Modify(0x4010, 0, 0x0080);
        phy.Write(0x00B9, kPairCodes[pair][0]);
        phy.Modify(0x00B9, 0, 0x0001); // fires the pulse
        phy.Modify(0x4010, 0x0080, 0);
    } else {
        ZelMaskedDebugPrint(kCableMask, "_DorvKzq6xOdrinTdrPulseAndExtract: We shouldn't be here\n");
    }
    _DorvKzq6xReceiveCableData(node, length, buffer);
    ZelSetReceiveUnit(node->AdapterHandle, 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xOdrinTdr(_ADAPTER_NODE *node, _DORV_ODRIN_PAIR_RESULT *pairs, u32 pair)
{
    if (!node || !pairs || pair > 3)
        return ZEL_INVALID_PARAMETER;
    _DORV_ODRIN_CHANNEL_RESULT channels[kCaptures] = {};
    u8 *capture = new (std::nothrow) u8[DORV_ODRIN_CAPTURE_BYTES];
    if (!capture) {
        ZelMaskedDebugPrint(kCableMask, "_DorvKzq6xOdrinTdr : Mem Alloc failed\n");
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    }
    CablePhy phy(node);
    phy.ResetAdapter();
    CablePhy::WaitMs(2);
    STATUS_CODE status = _DorvKzq6xOdrinTdrConfigPhy(node);
    u32 length = DORV_ODRIN_CAPTURE_BYTES;
    if (status == ZEL_SUCCESS)
        status = _DorvKzq6xOdrinTdrPulseAndExtractData(node, pair, &length, capture); // thrown away
    u32 good = 0;
    for (u32 attempt = 0; status == ZEL_SUCCESS && attempt < kTries && good < kCaptures; attempt++) {
        std::memset(capture, 0, DORV_ODRIN_CAPTURE_BYTES);
        length = DORV_ODRIN_CAPTURE_BYTES;
        status = _DorvKzq6xOdrinTdrPulseAndExtractData(node, pair, &length, capture);
        if (status != ZEL_SUCCESS)
            break;
        if (_DorvKzq6xOdrinTdrPostProcessing(&channels[good], length, capture) != ZEL_SUCCESS)
            continue;
        if (_DorvCrevathCableDiagnosticsLogFileStatus() && !LogCapture(capture, length)) {
            status = DORV_CABLE_DIAGNOSTIC_FAILURE;
            break;
        }
        phy.Write(0x1F97, 0x28);
        good++;
    }
    if (status == ZEL_SUCCESS && good < kCaptures)
        status = DORV_CABLE_DIAGNOSTIC_FAILURE;
    if (status == ZEL_SUCCESS) {
        pairs[pair] = {};
        _DorvKzq6xOdrinTdrStoreAllIndividualChannelResults(pair, channels);
        _DorvKzq6xOdrinTdrGetAverageResults(channels, &pairs[pair]);
    }
    delete[] capture;
    return status;
}

namespace {

bool Faulty(const _DORV_ODRIN_PAIR_RESULT &p)
{
    return p.Status == DorvOdrinOpen || p.Status == DorvOdrinShort;
}

// The pair that decides the cable: the nearest open or short, else an
// undetermined pair, else the nearest good one.
_DORV_ODRIN_PAIR_RESULT Combine(const _DORV_ODRIN_PAIR_RESULT pairs[4])
{
    _DORV_ODRIN_PAIR_RESULT chosen = pairs[0];
    for (u32 k = 1; k < 4; k++) {
        const _DORV_ODRIN_PAIR_RESULT &p = pairs[k];
        if (Faulty(p)) {
            if (!(Faulty(chosen) && chosen.Distance <= p.Distance))
                chosen = p;
        } else if (p.Status == DorvOdrinUndetermined) {
            if (chosen.Status == DorvOdrinGood)
                chosen = p;
            else if (chosen.Status == DorvOdrinUndetermined && p.Distance < chosen.Distance)
                chosen.Distance = p.Distance;
        } else if (p.Status == DorvOdrinGood && chosen.Status == DorvOdrinGood && p.Distance < chosen.Distance) {
            chosen.Distance = p.Distance;
        }
    }
    return chosen;
}

u32 CableStatusOf(s32 odrin)
{
    switch (odrin) {
    case DorvOdrinOpen:
        return DorvCableOpen;
    case DorvOdrinShort:
        return DorvCableShort;
    case DorvOdrinGood:
        return DorvCableGood;
    default:
        return DorvCableTestError;
    }
}

} // namespace

STATUS_CODE _DorvKzq6xOdrinGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (!node || !quality || !result)
        return ZEL_INVALID_PARAMETER;
    CablePhy phy(node);
    // The receive control bits the capture needs are put back as they were.
    const u32 receive_control = phy.ReadMac(kReceiveControl);
    _DORV_ODRIN_PAIR_RESULT pairs[4] = {};
    // Every pair is measured; the first pair that fails gives the result, so
    // a later pair's success does not hide it.
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 pair = 0; pair < 4; pair++) {
        STATUS_CODE measured = _DorvKzq6xOdrinTdr(node, pairs, pair);
        if (measured == DORV_CABLE_DIAGNOSTIC_FAILURE)
            measured = _DorvKzq6xOdrinTdr(node, pairs, pair);
        if (status == ZEL_SUCCESS)
            status = measured;
    }
    const u32 now = phy.ReadMac(kReceiveControl);
    phy.WriteMac(kReceiveControl, (now & ~kCaptureReceiveBits) | (receive_control & kCaptureReceiveBits));
    // The PHY leaves its TDR set-up for a normal link: a hardware reset
    // where the adapter allows one, and the PHY's own reset bit.
    ZelResetPhy(node->AdapterHandle);
    phy.Reset();

    const _DORV_ODRIN_PAIR_RESULT chosen = Combine(pairs);
    u32 faulty = 0;
    for (u32 k = 0; k < 4; k++) {
        result->Pairs[k].PairStatus = CableStatusOf(pairs[k].Status);
        result->Pairs[k].PairDistance = (u32)pairs[k].Distance;
        if (pairs[k].Status != DorvOdrinGood)
            faulty++;
    }
    result->FaultyPairs = faulty;
    result->Status = CableStatusOf(chosen.Status);
    result->Distance = (u32)chosen.Distance;
    *quality = chosen.Status == DorvOdrinGood ? 9 : 0;
    if (chosen.Status == DorvOdrinUndetermined)
        status = DORV_CABLE_DIAGNOSTIC_FAILURE;
    return status;
}

STATUS_CODE _DorvKzq6xOdrinPrintOutRegisters(ADAPTER_HANDLE *handle_cell)
{
    if (!handle_cell)
        return ZEL_INVALID_PARAMETER;
    static const u16 kRegisters[] = {0x0000, 0x2F58, 0x2F52, 0x2FB1, 0x2FB2, 0x2010, 0x2011, 0x20DD, 0x20DE, 0x28B4,
                                     0x2F70, 0x1F30, 0x1F31, 0x1F35, 0x1F3E, 0x1F54, 0x1F55, 0x1F56, 0x1F72, 0x1F76,
                                     0x1F77, 0x1F78, 0x1F79, 0x1895, 0x1796, 0x1F98, 0x187A, 0x4012};
    FILE *file = OpenForAppend("RegDump.txt");
    if (!file)
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    for (u16 reg : kRegisters) {
        u16 value = 0;
        ZelReadPhyRegister16(*handle_cell, reg, &value);
        std::fprintf(file, "reg 0x%04X value: 0x%x\n", (unsigned)reg, (unsigned)value);
    }
    return std::fclose(file) == 0 ? ZEL_SUCCESS : DORV_CABLE_DIAGNOSTIC_FAILURE;
}
