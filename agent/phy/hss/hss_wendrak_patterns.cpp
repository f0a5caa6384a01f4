// HSS_Wendrak's IEEE test patterns and PRBS31 bit-error test. On a port
// the access layer reaches, a pattern is the diagnostics library's IEEE
// set-up; on a board reached over a JTAG cable the class writes the
// pattern control words and SerDes bytes itself.
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "adapter.h"
#include "hss_wendrak.h"
#include "io_controller.h"
#include "traffic_library.h"
#include "zel_os.h"

namespace {

constexpr size_t kTextBuffer = 65535;
constexpr u32 kPatternOn = 1;
constexpr u32 kSelectMask = 0x1FFFFFFF;
constexpr u32 kSelectHeld = 0x80000000u; // select 100: the words of 0x42C4/0x42C8
constexpr u32 kBit31 = 0x80000000u;

// The codes the class acts on: 0, 15 and 53 to 68.
bool Handled(u32 code)
{
    return code == 0 || code == 15 || (code >= 53 && code <= 68);
}

// Codes that go to the diagnostics library's set-up on a port the access
// layer reaches; 0, 15, 58, 61 and 63 do nothing more there.
bool LibrarySetup(u32 code)
{
    return code >= 53 && code <= 68 && code != 58 && code != 61 && code != 63;
}

// The held pattern words of a row: select 100, pattern on, both words.
struct HeldWords {
    u32 code, first, second;
};
constexpr HeldWords kHeld[] = {
    {64, 0x00FFFFFF, 0xFFF},
    {65, 0, 0},
    {66, 0x0FAAAB05, 0x155},
    {67, 0x0FAC14FA, 0x305},
};

} // namespace

u32 HSS_Wendrak::SetPattern(_DORV_IEEE_CONFORMANCE_TEST_SETTING code)
{
    IEEE_ADAPTER_SETTINGS &settings = adapter->ieeeSettings;
    settings.TxRxState = 0;
    settings.TestMode = code;
    if (!Handled(code))
        return 0;
    // The four words a pattern over the registers writes back, each as read.
    u32 a = 0, b = 0, c = 0, d = 0, failed = 0;
    const std::pair<u32, u32 *> words[] = {{kAnControl, &a}, {kLaneControl, &b}, {kPatternData1, &c}, {kPatternData2, &d}};
    for (const auto &[reg, word] : words)
        if (const u32 status = adapter->ReadMac(reg, word); status && !failed)
            failed = status;
    GetLinkMode();
    if (!adapter->isJtag) {
        if (LibrarySetup(code))
            Traffic().ieeeSetupTest(&adapter->adapterNode, code, &settings);
        return 0;
    }
    // A word that could not be read is not rebuilt from a cleared one.
    if (failed)
        return failed;
    // A SerDes byte that cannot be read is left alone; the pattern goes on
    // and answers that read's status.
    auto change = [&](u32 space, u32 reg, u32 keep, u32 set) {
        if (const u32 status = ChangeTeskByte(space, reg, keep, set); status && !failed)
            failed = status;
    };
    auto select100 = [&] { b = (b & kSelectMask) | kSelectHeld; };
    auto on = [&] { a |= kPatternOn; };
    auto square8 = [&] {
        b |= kBit31;
        change(3, 0, 0xFF, 0x20);
        change(1, 3, 0x88, 0x08);
    };
    switch (code) {
    case 0:
        a &= ~kPatternOn;
        b &= ~kBit31;
        SetMac(kLaneControl, b);
        break;
    case 15:
        on();
        b &= kSelectMask;
        SetMac(kLaneControl, b);
        break;
    case 53:
        on();
        select100();
        SetMac(kLaneControl, b);
        ZelDelayMilliseconds(1);
        b |= 0x60000000u;
        SetMac(kLaneControl, b);
        break;
    case 54:
        on();
        b = (b & kSelectMask) | 0xC0000000u;
        break;
    case 55:
        if (linkMode == 17) {
            square8();
        } else {
            on();
            select100();
            c = 0x307C1F07;
            d = 0x307;
        }
        break;
    case 56:
        if (linkMode == 17 || linkMode == 16) {
            b |= kBit31;
            change(3, 0, 0xFF, 0x20);
            change(1, 3, 0x81, 0x01);
        } else {
            on();
            select100();
            c = 0x15555555;
            d = 0x155;
        }
        break;
    case 57:
        square8();
        break;
    case 59:
        b |= kBit31;
        change(2, 0x13, 0xFF, 0x58);
        change(3, 0, ~0x20u, 0);
        change(1, 0x1E, ~0x30u, 0);
        break;
    case 60:
        b |= kBit31;
        change(2, 0x13, 0xFF, 0x18);
        change(3, 0, ~0x20u, 0);
        ZelDelayMilliseconds(1);
        change(1, 0x1E, ~0x30u, 0);
        ZelDelayMilliseconds(1);
        break;
    case 62: {
        b |= kBit31;
        change(2, 0x13, ~0x18u, 0);
        ZelDelayMilliseconds(1);
        change(3, 0, ~0x20u, 0);
        ZelDelayMilliseconds(1);
        change(1, 0x1E, ~0x10u, 0x20);
        ZelDelayMilliseconds(1);
        u32 test = 0;
        if (const u32 status = adapter->ReadMac(kTestControl, &test)) {
            failed = failed ? failed : status;
        } else {
            ZelDelayMilliseconds(1);
            SetMac(kTestControl, test | (1u << 19));
        }
        ZelDelayMilliseconds(1);
        break;
    }
    case 68:
        on();
        select100();
        if (settings.FifoPattern[0])
            c = settings.FifoPattern[0];
        if (settings.FifoPattern[1])
            d = settings.FifoPattern[1];
        break;
    default:
        for (const HeldWords &held : kHeld) {
            if (held.code == code) {
                on();
                select100();
                c = held.first;
                d = held.second;
            }
        }
        break; // 58, 61 and 63 leave the words as read
    }
    SetMac(kAnControl, a);
    ZelDelayMilliseconds(1);
    SetMac(kLaneControl, b);
    ZelDelayMilliseconds(1);
    SetMac(kPatternData1, c);
    ZelDelayMilliseconds(1);
    SetMac(kPatternData2, d);
    return failed;
}

u32 HSS_Wendrak::BERPrbs31(u32 seconds)
{
    // A test of no seconds has no rate to report.
    if (seconds == 0)
        return 1;
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTextBuffer]);
    if (!text)
        return 1;
    char *line = text.get();
    SetTesk(2, 0x41, 1, 1, 0);
    SetTesk(2, 0x0B, 4, 4, 1);
    Mac(kErrorCounter);
    SetTesk(2, 0x13, 4, 4, 0);
    SetTesk(2, 0x13, 3, 3, 0);
    SetTesk(3, 0, 5, 5, 0);
    SetTesk(1, 0x1E, 5, 4, 2);
    // The checker restarts with bit 19 of the test control cleared and set
    // again, each over the word as read: one that cannot be read ends the
    // test with the read's status rather than clearing the rest of it.
    for (const bool on : {false, true}) {
        u32 test = 0;
        if (const u32 status = adapter->ReadMac(kTestControl, &test))
            return status;
        SetMac(kTestControl, on ? test | (1u << 19) : test & ~(1u << 19));
    }
    ZelDelayMilliseconds(100);
    Mac(kErrorCounter);

    snprintf(line, kTextBuffer, "%d Second Test In Progress\r\n", (int)seconds);
    vexasend(line, PRI_ACK);
    u64 errors = 0;
    for (u32 s = 1; s <= seconds; s++) {
        ZelDelayMilliseconds(1000);
        if (s % 5 == 0) {
            errors += Mac(kErrorCounter) / 3;
            snprintf(line, kTextBuffer, "Number of Errors: %d\r\n", (int)errors);
            vexasend(line, PRI_ACK);
        }
    }
    vexasend("\r\n", PRI_VERBOSE);
    const u32 last = Mac(kErrorCounter);
    if ((last & 0x7FFF) == 0x7FFF) {
        vexasend("Error - Bad BER\r\n", PRI_ACK);
        return 0;
    }
    // The counter clears on read: the seconds after the last multiple of 5
    // are in this last reading, and count like the others.
    errors += last / 3;
    const float ber = (float)errors / ((float)seconds * 1.03125e10f);
    vexasend("Test Complete \r\n-----------------------\r\n", PRI_VERBOSE);
    snprintf(line, kTextBuffer, "Number of Errors: %d\r\n", (int)errors);
    vexasend(line, 31);
    snprintf(line, kTextBuffer, "BER: %4.2E\r\n", (double)ber);
    vexasend(line, 31);
    return 0;
}
