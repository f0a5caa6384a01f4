// The 40-gigabit adapter's PCIe lanes and root port over TCP: forced TXFFE
// coefficients set, switched on and reported, the receive status and VOM;
// LINK-DISABLE, PERFORM-EQ and SECONDARY-BUS-RESET, with lspci decoding the
// root port's Link Control, Link Control 2, Link Control 3 and Bridge
// Control from the simulator's configuration dump.
#include <string>

#include "brenmoor_tcp_support.h"
#include "../adapter/lspci_decode.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

class BrenmoorPcieLanesEndToEnd : public BrenmoorFamilyEndToEnd {
protected:
    void LaunchWithDump()
    {
        dump_ = scratch_.file("config.lspci");
        ASSERT_NO_FATAL_FAILURE(Launch("config-dump " + dump_ + "\n"));
        ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    }
    // What lspci decodes of the root port after the key.
    std::string RootPort(const std::string &key)
    {
        return zkt::test::LspciDecodeFile(dump_, scratch_.file("lspci.txt"), key, "0005:00:1c.0");
    }

    std::string dump_;
};

TEST_F(BrenmoorPcieLanesEndToEnd, ForcedTxffeAndReceiveReports)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    EXPECT_EQ(Command("SNIVA PCIE-TX SET-TXFFE-FORCE 3 CM1:-10 C0:40 C1:-5"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA PCIE-TX ENABLE-TXFFE-FORCE 3 TRUE"), "OK\r\n");
    EXPECT_NE(Command("SNIVA PCIE-TX SET-TXFFE-FORCE 3 C0:60").find("Error"), std::string::npos) << "sum above 63";
    EXPECT_NE(Command("SNIVA PCIE-TX SET-TXFFE-FORCE 8 C0:20").find("Error"), std::string::npos);
    const std::string tx = Body(Command("SNIVA PCIE-TX GET-STATUS 3"));
    EXPECT_EQ(KeyOrder(tx),
              "NEGOTIATED-CM1,NEGOTIATED-C0,NEGOTIATED-C1,FORCED-CM1,FORCED-C0,FORCED-C1,FINAL-CM1,FINAL-C0,FINAL-C1,"
              "IS-FORCED-TXFFE,PARTNER-CM1,PARTNER-C0,PARTNER-C1,PRESET-TXFFE,PARTNER-PRESET-TXFFE,FULL-SWING-COEFF,"
              "LOW-FREQ-COEFF,PARTNER-FULL-SWING-COEFF,PARTNER-LOW-FREQ-COEFF")
        << tx;
    for (const char *piece : {"\"NEGOTIATED-C0\":36", "\"FINAL-CM1\":-10", "\"FINAL-C0\":40", "\"FINAL-C1\":-5",
                              "\"IS-FORCED-TXFFE\":true", "\"PARTNER-C1\":-8", "\"PRESET-TXFFE\":7"})
        EXPECT_NE(tx.find(piece), std::string::npos) << piece << "\n" << tx;

    const std::string rx = Body(Command("SNIVA PCIE-RX GET-STATUS 3"));
    EXPECT_EQ(KeyOrder(rx), "Common{SIGNAL-DETECT},Even-Bits,Odd-Bits") << rx;
    EXPECT_NE(rx.find("\"SIGNAL-DETECT\":true"), std::string::npos) << rx;
    const std::string vom = Body(Command("SNIVA PCIE-RX GET-VOM 3"));
    EXPECT_EQ(KeyOrder(vom), "VOM") << vom;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorPcieLanesEndToEnd, RootPortOperationsSeenByLspci)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithDump());
    EXPECT_NE(RootPort("LnkCtl:").find("Disabled-"), std::string::npos) << RootPort("LnkCtl:");
    EXPECT_EQ(Command("SNIVA PCIE-LINK LINK-DISABLE TRUE"), "OK\r\n");
    EXPECT_NE(RootPort("LnkCtl:").find("Disabled+"), std::string::npos) << RootPort("LnkCtl:");
    EXPECT_EQ(Command("SNIVA PCIE-LINK LINK-DISABLE FALSE"), "OK\r\n");
    EXPECT_NE(RootPort("LnkCtl:").find("Disabled-"), std::string::npos) << RootPort("LnkCtl:");

    EXPECT_EQ(Command("SNIVA PCIE-LINK PERFORM-EQ"), "OK\r\n");
    EXPECT_NE(RootPort("LnkCtl2:").find("Target Link Speed: 8GT/s"), std::string::npos) << RootPort("LnkCtl2:");
    EXPECT_NE(RootPort("LnkCtl3:").find("PerformEqu+"), std::string::npos) << RootPort("LnkCtl3:");
    EXPECT_NE(RootPort("LnkCtl:").find("Disabled-"), std::string::npos) << "the adapter's link stays up";

    EXPECT_EQ(Command("SNIVA PCIE-LINK SECONDARY-BUS-RESET"), "OK\r\n");
    EXPECT_NE(RootPort("BridgeCtl:").find(">Reset-"), std::string::npos) << RootPort("BridgeCtl:");
    // The adapter's configuration came back: its registers still answer.
    EXPECT_EQ(Command("RLCB 0x7068"), "30000301\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// The typed LTSSM-LOGGER, PCIE-RX and PCIE-TX texts the family's own
// answers lead to: a logger read whose LCB window stays busy, a lane out of
// the family's range, and words that travel in front of or behind the lane.
TEST_F(BrenmoorPcieLanesEndToEnd, FamilyRefusalsReachTheTypedTexts)
{
    ASSERT_NO_FATAL_FAILURE(Launch("  setting lcb-busy-reads 20\n"));
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    struct Case {
        const char *line;
        const char *answer;
    } cases[] = {
        {"SNIVA LTSSM-LOGGER GET-LOG-RECORD",
         "Error: Operation timed out. SNIVA LTSSM-LOGGER GET-LOG-RECORD failed.\r\n"},
        {"SNIVA PCIE-RX GET-STATUS 8", "Error: SNIVA PCIE-RX GET-STATUS failed. Missing or invalid LANE input.\r\n"},
        // The lane of L:3 goes behind X, which the family judges as the lane.
        {"SNIVA PCIE-RX GET-STATUS L:3 X",
         "Error: SNIVA PCIE-RX GET-STATUS failed. Missing or invalid LANE input.\r\n"},
        {"SNIVA PCIE-TX GET-STATUS 8", "Error: SNIVA PCIE-TX GET-STATUS failed. Missing or invalid LANE input.\r\n"},
        {"SNIVA PCIE-TX SET-TXFFE-FORCE 8 C0:20",
         "Error: SNIVA PCIE-TX SET-TXFFE-FORCE failed. Missing or invalid LANE input.\r\n"},
        {"SNIVA PCIE-TX ENABLE-TXFFE-FORCE E:TRUE L:2",
         "Error: SNIVA PCIE-TX ENABLE-TXFFE-FORCE failed. Invalid input.\r\n"},
    };
    for (const Case &c : cases) {
        const std::string answer = Command(c.line);
        EXPECT_NE(answer.find(c.answer), std::string::npos) << c.line << "\n" << answer;
    }
    // The window is free again: the logger answers.
    EXPECT_NE(Command("SNIVA LTSSM-LOGGER GET-STATUS").find("LOGGER-STATUS"), std::string::npos);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
