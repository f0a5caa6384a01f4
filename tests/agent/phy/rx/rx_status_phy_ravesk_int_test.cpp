// The Ravesk receive-status internal variants on the simulated Ravesk
// space (port 1): slicer targets and calibrations as sign-and-magnitude
// texts, coefficients as hexadecimal texts, the PLL lock rule of port 0,
// the offsets, the Ravesk variant's stubs and its own VGA, and the writers
// each class registers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json_writer.h"
#include "rx_status_phy_ravesk73.h"
#include "tx_eq_test_support.h"

namespace {

using PortOneAdapter = zkt::test::TxEqPortAdapter<1>;

// gtest builds a new fixture for each test, so registers, injected read failures and JSON texts do
// not carry over between tests. Within one test they do, which is why the cases clear the object
// before comparing its whole text.
class RxStatusRaveskIntTest : public ::testing::Test {
protected:
    void Set(u32 reg, u32 value, u32 port = 1) { adapter_.ravesk.Poke(port, reg, value); }
    JSONWriter &Out() { return *adapter_.selectJsonObj(std::string("RX-STATUS")); }
    std::string Text() { return Out().GetJsonString(); }
    PortOneAdapter adapter_;
};

TEST_F(RxStatusRaveskIntTest, SlicerTextsCoefficientsAndSigns)
{
    RxStatusPhyRavesk73Int rx(&adapter_);
    struct Case {
        // Ten-bit fields with the sign in bit 9 and the magnitude below it: 0x205 is 0x200 + 5, so
        // -5, and 0x3FF is -511, where two's complement would give -1. 0x200 keeps its sign as
        // "-0", which an integer could not show.
        u32 field;
        const char *text;
    } const cases[] = {{0x205, "-5"}, {0x005, "5"}, {0x200, "-0"}, {0x1FF, "511"}, {0x3FF, "-511"}};
    for (const Case &c : cases) {
        Out().clear();
        // The case's value goes into the low field of 0x4534 and the field at bit 11 of 0x4538,
        // and must come back as the data and ERRN texts. The fixed 5 is the monitor's and the
        // empty low field of 0x4538 is ERRP's, so a value spilling into its neighbour would show.
        Set(0x4534, c.field | 0x005u << 11);
        Set(0x4538, c.field << 11);
        EXPECT_EQ(rx.GetCurrentSlicerTarget(), 0u);
        EXPECT_EQ(Text(), std::string("{\r\n    \"DATA-SLICER-TARGET\":\"") + c.text +
                              "\",\r\n    \"MONITOR-SLICER-TARGET\":\"5\",\r\n    \"ERRP-SLICER-TARGET\":\"0\",\r\n"
                              "    \"ERRN-SLICER-TARGET\":\"" + c.text + "\"\r\n}");
    }
    // Calibrations: read data, ERRP, ERRN, monitor; written data, monitor, ERRP, ERRN.
    Out().clear();
    // Three ten-bit fields lie side by side with no gap: 1, then 0x202 for -2, then 3. The
    // monitor's 0x204, for -4, has its own register.
    Set(0x4418, 0x001u | 0x202u << 10 | 0x003u << 20);
    Set(0x441C, 0x204);
    EXPECT_EQ(rx.GetSlicerTargetCalibration(), 0u);
    EXPECT_EQ(Text(), "{\r\n    \"DATA-SLICER-CALIB\":\"1\",\r\n    \"MONITOR-SLICER-CALIB\":\"-4\",\r\n"
                      "    \"ERRP-SLICER-CALIB\":\"-2\",\r\n    \"ERRN-SLICER-CALIB\":\"3\"\r\n}");
    // Coefficients and signs.
    Out().clear();
    // Nine coefficient bits with the sign bit above them, reported apart: 0x1A3 with bit 9 set
    // gives "0x1a3" and sign 1, not 0x3a3. ERRP, from bit 10, has a zero coefficient with its sign
    // set.
    Set(0x4548, 0x1A3u | 1u << 9 | 0u << 10 | 1u << 19);
    Set(0x454C, 0x0u | 0x10u << 10);
    // Each getter adds its key to those already there, so the order of this list is the key order
    // of the expected text.
    for (u32 (RxStatusPhy::*read)() :
         {&RxStatusPhy::GetDataSlicerCoef, &RxStatusPhy::GetDataSlicerSign, &RxStatusPhy::GetERRPSlicerCoef,
          &RxStatusPhy::GetERRPSlicerSign, &RxStatusPhy::GetERRNSlicerCoef, &RxStatusPhy::GetERRNSlicerSign,
          &RxStatusPhy::GetMonitorSlicerCoef, &RxStatusPhy::GetMonitorSlicerSign})
        EXPECT_EQ((rx.*read)(), 0u);
    EXPECT_EQ(Text(), "{\r\n    \"DATA-SLICER-COEFF\":\"0x1a3\",\r\n    \"DATA-SLICER-SIGN\":1,\r\n"
                      "    \"ERRP-SLICER-COEFF\":\"0x0\",\r\n    \"ERRP-SLICER-SIGN\":1,\r\n"
                      "    \"ERRN-SLICER-COEFF\":\"0x0\",\r\n    \"ERRN-SLICER-SIGN\":0,\r\n"
                      "    \"MONITOR-SLICER-COEFF\":\"0x10\",\r\n    \"MONITOR-SLICER-SIGN\":0\r\n}");
    // Offsets.
    Out().clear();
    // Six-bit fields without a sign: 0x3F stays 63 and 0x20 stays 32, not -1 and -32.
    Set(0x4A94, 0x3Fu | 0x01u << 6 | 0x20u << 12);
    rx.GetFFEOffsetAmplitude();
    rx.GetFFEOffsetReplica();
    rx.GetVGAGainOffset();
    EXPECT_EQ(Text(), "{\r\n    \"FFE-OFFSET-AMPLITUDE\":63,\r\n    \"FFE-OFFSET-REPLICA\":1,\r\n"
                      "    \"VGA-GAIN-OFFSET\":32\r\n}");
    // A failing read: the group writes nothing.
    Out().clear();
    // 0x4418 still reads well and holds three good values; the empty object shows that none of
    // them is added before the monitor's register has been read.
    adapter_.ravesk.FailReads(1, 0x441C, 0xC86A0005);
    EXPECT_EQ(rx.GetSlicerTargetCalibration(), 0xC86A0005u);
    EXPECT_EQ(Text(), "{\r\n}");
}

TEST_F(RxStatusRaveskIntTest, PllLockOfPortZero)
{
    RxStatusPhyRavesk73MLWInt rx(&adapter_);
    struct Case {
        u32 value;
        // Bits 0 and 2 lose the lock only together (5), not alone (1 or 4), while bit 17 or bit 18
        // is enough by itself.
        bool locked;
    } const cases[] = {{0, true}, {1u, true}, {5u, false}, {4u, true}, {1u << 18, false}, {1u << 17, false}};
    for (const Case &c : cases) {
        Out().clear();
        Set(0x074C, c.value, 0);
        Set(0x084C, 5, 0);
        // A 0 here would read as locked, so the unlocked cases fail if port 1 is used.
        Set(0x074C, 0, 1);  // the component's own port is not read
        EXPECT_EQ(rx.GetPLLLockStatus(), 0u);
        EXPECT_EQ(Text(), std::string("{\r\n    \"KR-PLL-LOCK\":") + (c.locked ? "true" : "false") +
                              ",\r\n    \"KX-PLL-LOCK\":false\r\n}")
            << c.value;
    }
    Out().clear();
    // Unlike the calibrations, this getter adds the first PLL's key before it reads the second's
    // register, so a failure leaves a partial object.
    adapter_.ravesk.FailReads(0, 0x084C, 0xC86A0005);
    EXPECT_EQ(rx.GetPLLLockStatus(), 0xC86A0005u);
    EXPECT_NE(Text().find("KR-PLL-LOCK"), std::string::npos);
}

TEST_F(RxStatusRaveskIntTest, RaveskVariantStubsAndItsOwnVga)
{
    RxStatusPhyRaveskInt rx(&adapter_);
    for (u32 (RxStatusPhy::*stub)() :
         {&RxStatusPhy::GetSlicerTargetCalibration, &RxStatusPhy::GetCurrentSlicerTarget,
          &RxStatusPhy::GetDataSlicerCoef, &RxStatusPhy::GetPLLLockStatus, &RxStatusPhy::GetVGAGainOffset})
        EXPECT_EQ((rx.*stub)(), 0xC86A0003u);
    EXPECT_EQ(Text(), "{\r\n}");
    // Two fields, at bits 0 and 9: 0x12 is 18 and 0x34 is 52.
    Set(0x44B0, 0x12u | 0x34u << 9);
    EXPECT_EQ(rx.GetVGA(), 0u);
    EXPECT_EQ(Text(), "{\r\n    \"VGA-C1\":18,\r\n    \"VGA-CAL\":52\r\n}");
    Out().clear();
    // Five bits in two's complement, unlike the slicer texts: 0x10 is -16, not "-0".
    Set(0x44B8, 0x10);
    EXPECT_EQ(rx.GetRXTDFE(), 0u);
    EXPECT_NE(Text().find("\"TDFE-C0\":-16"), std::string::npos);
    EXPECT_NE(Text().find("\"TDFE-DLY-C3\":0"), std::string::npos);
}

TEST_F(RxStatusRaveskIntTest, WritersEachClassRegisters)
{
    struct Case {
        const char *what;
        RxStatusPhy *(*make)(CAdapter *);
        // "RXSTATUS" without the hyphen is a separate tag, expected once and ahead of the pairs.
        bool rxstatus;
        size_t pairs;
    } const cases[] = {
        {"Ravesk73Int", [](CAdapter *a) -> RxStatusPhy * { return new RxStatusPhyRavesk73Int(a); }, true, 2},
        {"RaveskInt", [](CAdapter *a) -> RxStatusPhy * { return new RxStatusPhyRaveskInt(a); }, false, 2},
        {"Ravesk73MLWInt", [](CAdapter *a) -> RxStatusPhy * { return new RxStatusPhyRavesk73MLWInt(a); }, false, 3},
    };
    for (const Case &c : cases) {
        // Writers already in the list are skipped, so only those added by this case's constructor
        // are compared.
        const size_t before = adapter_.jsonObjList.size();
        std::unique_ptr<RxStatusPhy> rx(c.make(&adapter_));
        std::vector<std::string> tags;
        for (size_t i = before; i < adapter_.jsonObjList.size(); ++i)
            tags.push_back(adapter_.jsonObjList[i]->getTag());
        std::vector<std::string> expected;
        if (c.rxstatus)
            expected.push_back("RXSTATUS");
        // Repeated tags are expected: two pairs give log, status, log, status.
        for (size_t i = 0; i < c.pairs; ++i) {
            expected.push_back("TRAINING-COEFF-LOG");
            expected.push_back("RX-STATUS");
        }
        EXPECT_EQ(tags, expected) << c.what;
    }
}

} // namespace
