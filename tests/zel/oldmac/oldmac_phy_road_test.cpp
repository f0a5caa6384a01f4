// The older families' PHY register road on both opens: an open that leaves
// out transmit and receive binds the family's own PHY register routines and
// semaphore, as the full open's PHY set-up does, so a register access reaches
// the register it names (the tv3lan through its page scheme, the ZQ63 over
// its bit-banged lines, the M88 PHYs without a page write of another PHY
// kind) and answers as it does after the full open.
#include "oldmac_test_support.h"

#include <vector>

namespace zkt::test {
namespace {

class OldMacPhyRoadTest : public OldMacTest {
protected:
    struct Outcome {
        STATUS_CODE write_status;
        STATUS_CODE read_status;
        u16 read_value;
        u16 phy_register;
        u32 mdic_transactions;
        std::vector<zkt::sim::GbePhy::WriteRecord> phy_writes;
        // The register read and write routines, the PHY acquire and release.
        std::vector<void *> road;
    };

    // Opens the port with the flags, writes the paged register, reads it
    // back and releases the port again.
    Outcome WriteThenRead(Port port, INIT_FLAGS flags, u32 page, u32 reg, u16 value)
    {
        Outcome outcome = {};
        EXPECT_EQ(Open(port, flags), ZEL_SUCCESS);
        if (!handles_.count(port))
            return outcome;
        const tavo_phy_operations &ops = hw(port).phy.ops;
        outcome.road = {(void *)ops.read_reg, (void *)ops.write_reg, (void *)ops.acquire, (void *)ops.release};
        zkt::sim::GbePhy &phy = model(port).phy();
        // After the open without transmit and receive the first PHY access
        // runs the family's PHY set-up (the full open ran it at open): the
        // accesses compared come after one.
        u16 identifier = 0;
        (void)ZelReadPhyRegister16Ex(handle(port), 0, 2, &identifier);
        phy.ClearWriteLog();
        const u32 transactions = phy.transactions();
        outcome.write_status = ZelWritePhyRegister16Ex(handle(port), page, reg, value);
        outcome.read_status = ZelReadPhyRegister16Ex(handle(port), page, reg, &outcome.read_value);
        outcome.phy_register = phy.PeekPage(page, reg);
        outcome.phy_writes = phy.write_log();
        outcome.mdic_transactions = phy.transactions() - transactions;
        // The next open starts from the base page.
        phy.Write(zkt::sim::GbePhy::kPageSelect, 0);
        EXPECT_EQ(ZelReleaseAdapter(handle(port)), ZEL_SUCCESS);
        handles_.erase(port);
        return outcome;
    }
};

TEST_F(OldMacPhyRoadTest, RegisterAccessReachesTheNamedRegisterOnEitherOpen)
{
    struct Case {
        const char *name;
        Port port;
        u32 page;
        u32 reg;
    };
    const Case kCases[] = {
        {"tv3lan, a register on a page of its own", Port::Tv3lan, 193, 16},
        {"ZQ63, bit-banged lines", Port::Zq63Copper, 0, 16},
        {"ZQ66, M88 register above 15", Port::Zq66, 0, 16},
        {"ZQ61, ZGQ PHY", Port::Zq61, 0, 16},
        {"ZV11, ZGQ PHY", Port::Zv11Copper, 0, 16},
    };
    constexpr INIT_FLAGS kWithoutTxRx = KZQ6X_FLAG_NVM;
    constexpr INIT_FLAGS kWithTxRx = KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome full = WriteThenRead(c.port, kWithTxRx, c.page, c.reg, 0x0A5C);
        EXPECT_EQ(full.write_status, ZEL_SUCCESS);
        EXPECT_EQ(full.read_status, ZEL_SUCCESS);
        EXPECT_EQ(full.read_value, 0x0A5C);
        EXPECT_EQ(full.phy_register, 0x0A5C);

        const Outcome bare = WriteThenRead(c.port, kWithoutTxRx, c.page, c.reg, 0x0C3A);
        EXPECT_EQ(bare.write_status, full.write_status);
        EXPECT_EQ(bare.read_status, full.read_status);
        EXPECT_EQ(bare.read_value, 0x0C3A);
        EXPECT_EQ(bare.phy_register, 0x0C3A) << "the register named, not another";
        EXPECT_EQ(bare.road, full.road) << "the family's own routines and semaphore";
        EXPECT_EQ(bare.mdic_transactions, full.mdic_transactions) << "the same lines to the PHY";
        EXPECT_EQ(bare.phy_writes.size(), full.phy_writes.size()) << "the PHY sees the same writes";
        for (size_t i = 0; i < bare.phy_writes.size() && i < full.phy_writes.size(); i++) {
            EXPECT_EQ(bare.phy_writes[i].page, full.phy_writes[i].page) << i;
            EXPECT_EQ(bare.phy_writes[i].reg, full.phy_writes[i].reg) << i;
        }
    }
}

// The open without transmit and receive reads the PHY's identifier only; the
// type is recorded by the family's PHY set-up, which the first PHY access
// runs, and is then the one the full open records: the ZQ61's ZGQ (not the
// second ZGQ generation its identifier names), no PHY on a fibre or SerDes
// port.
TEST_F(OldMacPhyRoadTest, ThePhyTypeIsTheFamilysOnEitherOpen)
{
    const struct {
        Port port;
        tavo_phy_type type;
    } cases[] = {
        {Port::Zq61, tavo_phy_zgq},       {Port::Zq66, tavo_phy_m88},      {Port::Tv3lan, tavo_phy_ggzq83},
        {Port::Zq63Fiber, tavo_phy_none}, {Port::Zv11Serdes, tavo_phy_none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(AddressOf(c.port));
        for (const INIT_FLAGS flags : {KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM, KZQ6X_FLAG_NVM}) {
            SCOPED_TRACE(flags);
            ASSERT_EQ(Open(c.port, flags), ZEL_SUCCESS);
            const bool full = (flags & KZQ6X_FLAG_TXRX) != 0;
            EXPECT_EQ(hw(c.port).phy.type, full ? c.type : tavo_phy_unknown);
            u16 value = 0;
            (void)ZelReadPhyRegister16Ex(handle(c.port), 0, 1, &value);
            EXPECT_EQ(hw(c.port).phy.type, c.type);
            EXPECT_EQ(ZelReleaseAdapter(handle(c.port)), ZEL_SUCCESS);
            handles_.erase(c.port);
        }
    }
}

// A port without copper has no PHY road of its family's: the full open
// leaves the generic routines, and so does the open without transmit and
// receive rather than sending frames to a PHY that is not there.
TEST_F(OldMacPhyRoadTest, PortWithoutCopperKeepsTheGenericRoadOnEitherOpen)
{
    for (Port port : {Port::Zq63Fiber, Port::Zv11Serdes}) {
        SCOPED_TRACE(AddressOf(port));
        const Outcome full = WriteThenRead(port, KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM, 0, 16, 0x0A5C);
        const Outcome bare = WriteThenRead(port, KZQ6X_FLAG_NVM, 0, 16, 0x0C3A);
        EXPECT_EQ(bare.road, full.road);
        EXPECT_EQ(bare.write_status, full.write_status);
        EXPECT_EQ(bare.read_status, full.read_status);
        EXPECT_EQ(bare.mdic_transactions, 0u);
    }
}

} // namespace
} // namespace zkt::test
