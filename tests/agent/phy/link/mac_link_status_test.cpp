// The MAC link-status variants over a register file: registers per port,
// flag bits, the three speed tables, failed reads and the shared
// "LINK-STATUS" object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "json_writer.h"
#include "link_status.h"
#include "mac_link_status.h"
#include "phy_test_support.h"

namespace {

using zkt::test::RegisterFileAdapter;

// Needs an object registered under the tag. selectJsonObj answers nullptr when there is none, as
// the base test at the end checks, so call this after a variant has been constructed on the
// adapter.
std::string LinkStatusText(CAdapter &adapter)
{
    return adapter.selectJsonObj(std::string("LINK-STATUS"))->GetJsonString();
}

// An empty body yields the two braces on separate lines with no indented line between them.
// Several members have to arrive already joined by a comma, "\r\n" and four spaces.
std::string Members(const std::string &body)
{
    return body.empty() ? "{\r\n}" : "{\r\n    " + body + "\r\n}";
}

struct Variant {
    const char *name;
    // Returns a raw pointer the caller owns; the tests put it straight into a unique_ptr declared
    // after the adapter, so the variant is destroyed first.
    std::function<MacLinkStatus *(CAdapter *)> make;
    u32 reg;  // of port 0
    // Byte distance between the registers of neighbouring ports: DNH at port 2 uses 0x1E2420 + 4 *
    // 2 = 0x1E2428. With 0, every port shares one register.
    u32 stride;
    const char *prefix;  // of the keys
};

const Variant kVariants[] = {
    {"TQK", [](CAdapter *a) { return new MacLinkStatusTQK(a); }, 0x42A4, 0, ""},
    {"DNH", [](CAdapter *a) { return new MacLinkStatusDNH(a); }, 0x1E2420, 4, ""},
    {"BNQ", [](CAdapter *a) { return new MacLinkStatusBNQ(a); }, 0x42A4, 0, ""},
    {"MFQ", [](CAdapter *a) { return new MacLinkStatusMFQ(a); }, 0x1E47A0, 4, "MAC-"},
};

TEST(MacLinkStatus, FlagsComeFromThePortsRegister)
{
    for (const Variant &v : kVariants) {
        for (u32 port : {0u, 2u}) {
            RegisterFileAdapter adapter;
            // The port is set before the variant is made because DNH and MFQ keep the port they
            // saw at construction.
            adapter.phyPort = port;
            std::unique_ptr<MacLinkStatus> status(v.make(&adapter));
            const u32 reg = v.reg + v.stride * port;
            // Link up, local fault clear, remote fault set.
            adapter.registers.Poke(reg, 0x40000004u);
            EXPECT_EQ(status->GetLinkState(), 0u);
            EXPECT_EQ(status->GetLocalFault(), 0u);
            EXPECT_EQ(status->GetRemoteFault(), 0u);
            const std::string p = v.prefix;
            // Keys appear in the order of the three calls above, and the whole text is compared,
            // so an extra or reordered key fails too.
            EXPECT_EQ(LinkStatusText(adapter), Members("\"" + p + "LINK-UP\":true,\r\n    \"" + p +
                                                       "LOCAL-FAULT\":false,\r\n    \"" + p + "REMOTE-FAULT\":true"))
                << v.name << " port " << port;
            // A flag taken from another port's register would show up here even if its value
            // happened to match.
            for (u32 read : adapter.reads)
                EXPECT_EQ(read, reg) << v.name << " port " << port;
        }
    }
}

TEST(MacLinkStatus, SpeedTables)
{
    struct Case {
        const char *variant;
        u32 value;
        const char *speed;
    };
    // The same value means different things per table: 0x28000000 is RSVD for TQK, Invalid speed
    // for DNH and 100G for MFQ. In table C bit 27 splits each pair, so 0x10000000 is 100M and
    // 0x18000000 is 5G. Table A shifts by 26: 0x1C000000 gives 7, hence 25G, and the link bit 30
    // added in the last case must not disturb it.
    const Case cases[] = {
        // Table C: bits 29..28 with bit 27.
        {"TQK", 0x18000000u, "5G"},
        {"TQK", 0x38000000u, "2.5G"},
        {"TQK", 0x30000000u, "10G"},
        {"TQK", 0x28000000u, "RSVD"},
        {"BNQ", 0x10000000u, "100M"},
        {"BNQ", 0x20000000u, "1G"},
        {"BNQ", 0x08000000u, "RSVD"},
        // Table B: bits 29..27.
        {"DNH", 0x00000000u, "100M"},
        {"DNH", 0x20000000u, "10G"},
        {"DNH", 0x18000000u, "5G"},
        {"DNH", 0x28000000u, "Invalid speed"},
        {"DNH", 0x38000000u, "Invalid speed"},
        // Table A: bits 29..26.
        {"MFQ", 0x00000000u, "10M"},
        {"MFQ", 0x0C000000u, "2.5G"},
        {"MFQ", 0x28000000u, "100G"},
        {"MFQ", 0x2C000000u, "UNKNOWN"},
        {"MFQ", 0x3C000000u, "UNKNOWN"},
        {"MFQ", 0x40000000u | 0x1C000000u, "25G"},
    };
    for (const Case &c : cases) {
        for (const Variant &v : kVariants) {
            // Names join the two tables, so a case must spell its variant exactly as kVariants
            // does or it runs no check.
            if (std::string(v.name) != c.variant)
                continue;
            RegisterFileAdapter adapter;
            std::unique_ptr<MacLinkStatus> status(v.make(&adapter));
            adapter.registers.Poke(v.reg, c.value);
            // Reserved and unknown codes still answer 0; the fallback text goes into the report
            // instead of an error.
            EXPECT_EQ(status->GetMacLinkSpeed(), 0u);
            // No prefix is added here: the speed key is the same for MFQ, unlike its flag keys.
            EXPECT_EQ(LinkStatusText(adapter), Members(std::string("\"CURRENT-MAC-LINK-SPEED\":\"") + c.speed + "\""))
                << c.variant << " " << std::hex << c.value;
        }
    }
}

TEST(MacLinkStatus, FailedReadsAddNothingAndCountAsLinkDown)
{
    for (const Variant &v : kVariants) {
        RegisterFileAdapter adapter;
        adapter.phyPort = 1;
        std::unique_ptr<MacLinkStatus> status(v.make(&adapter));
        adapter.registers.Poke(v.reg + v.stride, 0xFFFFFFFFu);
        // BNQ takes its link-up test from this register, not from 0x42A4, so both are filled. All
        // ones make the link up first, which ties the later false to the failed read rather than
        // to a clear bit.
        adapter.registers.Poke(0x1E2420 + 4, 0xFFFFFFFFu);
        EXPECT_TRUE(status->getMacLinkUpStatus()) << v.name;
        adapter.failing = {v.reg + v.stride, 0x1E2420 + 4};
        EXPECT_FALSE(status->getMacLinkUpStatus()) << v.name;
        const bool mfq = std::string(v.name) == "MFQ";
        // MFQ's link state reports the link down and answers 0.
        EXPECT_EQ(status->GetLinkState(), mfq ? 0u : ZEL_HARDWARE_FAILURE) << v.name;
        EXPECT_EQ(status->GetLocalFault(), ZEL_HARDWARE_FAILURE) << v.name;
        EXPECT_EQ(status->GetRemoteFault(), ZEL_HARDWARE_FAILURE) << v.name;
        EXPECT_EQ(status->GetMacLinkSpeed(), ZEL_HARDWARE_FAILURE) << v.name;
        // The failed fault and speed reads leave no key behind. MFQ's single member comes from its
        // link-state call.
        EXPECT_EQ(LinkStatusText(adapter), Members(mfq ? "\"MAC-LINK-UP\":false" : "")) << v.name;
    }
}

TEST(MacLinkStatus, LinkUpTestRegisters)
{
    struct Case {
        const char *variant;
        u32 reg;  // read by getMacLinkUpStatus with port 3 at construction
        bool followsPortChange;
    };
    const Case cases[] = {
        {"TQK", 0x42A4, false},
        {"DNH", 0x1E2420 + 12, false},
        {"MFQ", 0x1E47A0 + 12, false},
        // BNQ asks the adapter for its port at every call.
        {"BNQ", 0x1E2420 + 12, true},
    };
    for (const Case &c : cases) {
        for (const Variant &v : kVariants) {
            if (std::string(v.name) != c.variant)
                continue;
            RegisterFileAdapter adapter;
            adapter.phyPort = 3;
            std::unique_ptr<MacLinkStatus> status(v.make(&adapter));
            // Only bit 30 of the expected register is set, so a true answer means that register
            // was the one tested.
            adapter.registers.Poke(c.reg, 1u << 30);
            EXPECT_TRUE(status->getMacLinkUpStatus()) << c.variant;
            EXPECT_EQ(adapter.reads.back(), c.reg) << c.variant;
            // Moving the port after construction separates a stored port from one asked for at
            // each call: BNQ goes from 0x1E242C to 0x1E2420, the others stay.
            adapter.phyPort = 0;
            status->getMacLinkUpStatus();
            EXPECT_EQ(adapter.reads.back(), c.followsPortChange ? 0x1E2420u : c.reg) << c.variant;
        }
    }
}

TEST(MacLinkStatus, BaseAndSharedLinkStatusObject)
{
    RegisterFileAdapter adapter;
    // The base: nothing read, nothing added, link up.
    MacLinkStatus base(&adapter);
    EXPECT_EQ(base.GetLinkState(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.GetMacLinkSpeed(), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(base.getMacLinkUpStatus());
    EXPECT_TRUE(adapter.reads.empty());
    // Constructing the base registers no report object, so the lookup finds nothing.
    EXPECT_EQ(adapter.selectJsonObj(std::string("LINK-STATUS")), nullptr);

    // A "LINK-STATUS" registered earlier gets the variant's keys.
    LinkStatusTRVQ earlier(&adapter);
    MacLinkStatusDNH dnh(&adapter);
    adapter.registers.Poke(0x1E2420, 1u << 30);
    EXPECT_EQ(dnh.GetLinkState(), 0u);
    JSONWriter *first = adapter.selectJsonObj(std::string("LINK-STATUS"));
    EXPECT_EQ(first->GetJsonString(), Members("\"LINK-UP\":true"));
    // The last object in the list is the one DNH registered itself. It stays empty because the
    // lookup by tag returns the earlier object with the same tag.
    EXPECT_EQ(adapter.jsonObjList.back()->GetJsonString(), "{\r\n}");
    EXPECT_NE(adapter.jsonObjList.back(), first);
}

} // namespace
