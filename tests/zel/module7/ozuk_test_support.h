// Fixture of the 100-gigabit module tests: a simulated host with 100-gigabit
// functions of each identity on segment 4 (built from topology text), the OS
// layer started, helpers to open a function and reach its model, private
// record and the debug output.
#ifndef ZKT_TESTS_ZEL_MODULE7_OZUK_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE7_OZUK_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../debug_capture_support.h"
#include "../../vendor/python_process.h"
#include "../topology_test_support.h"
#include "sim/core/simulation.h"
#include "sim/ozuk/ozuk_model.h"
#include "../zel_test_support.h"
#include "tests/support/program_output.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_device_data.h"
#include "zel/adapters/module7/ozuk_switch_rule.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace zkt::test {

// One function of the test host on bus 0 of segment 4.
struct OzukFunction {
    u8 device;
    u16 vendor;
    u16 id;
    const char *settings;
    const char *model;
};

inline constexpr OzukFunction kOzukFunctions[] = {
    {0, zel::ozuk::kVendorId, 0x1592, "", "ozuk"},                                         // type 2
    {1, zel::ozuk::kVendorId, 0x15B0, "", "ozuk"},                                         // type 1
    {2, zel::ozuk::kVendorId, 0x1234, "", "ozuk"},                                         // no set
    {3, 0x8086, 0x1592, "", "ozuk"},                                                       // other vendor
    {4, zel::ozuk::kVendorId, zel::ozuk::kSimulatorId, "", "ozuk-traxim"},                 // simulator
    {5, zel::ozuk::kVendorId, 0x1590, "  setting recovery 0x31\n  setting pf 1\n", "ozuk"}, // recovery, PF 1
    {6, zel::ozuk::kVendorId, 0x1590, "  setting recovery 0x31\n", "ozuk"},                // recovery, PF 0
    {7, zel::ozuk::kVendorId, 0x1590, "  setting blank-flash yes\n", "ozuk"},              // blank flash
    {8, zel::ozuk::kVendorId, 0x1596, "", "ozuk"},                                         // type 3
    {9, zel::ozuk::kVendorId, 0x15A0, "  setting pf 3\n  setting debug-nvm yes\n", "ozuk"}, // multi-port
    {10, zel::ozuk::kVendorId, 0x15B0, "  setting blank-flash yes\n", "ozuk"},              // SoC, revision 0
    {11, zel::ozuk::kVendorId, 0x15B0, "  setting blank-flash yes\n  setting revision 0x102\n", "ozuk"},
    {12, zel::ozuk::kVendorId, 0x1592, "  setting api-version 2.0\n", "ozuk"},                // API too new
    {13, zel::ozuk::kVendorId, 0x15B0, "", "ozuk"},                                         // SoC, revision 0
    {14, zel::ozuk::kVendorId, 0x15A0, "  setting switch-ports 21\n  setting capability dev:114:20:0xFFFFF:0\n",
     "ozuk"},                                                                               // multi-port
    {15, zel::ozuk::kVendorId, 0x1592, "  setting flash-window on\n", "ozuk"},              // flash in BAR 0
    {16, zel::ozuk::kVendorId, 0x1592, "  setting capability func:66:0:0:0\n  setting queues 0-3\n",
     "ozuk"}, // four queues of each kind
};

inline std::string OzukTestTopology()
{
    std::string text;
    for (const OzukFunction &f : kOzukFunctions) {
        char head[160];
        snprintf(head, sizeof(head), "\nfunction 0004:00:%02x.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n", f.device,
                 f.vendor, f.id, f.vendor);
        text += std::string(head) + "  class 0x020000\n  revision 0x01\n  bar 0 mem64 32M\n  model " + f.model +
                "\n" + f.settings;
    }
    return text;
}

// A host of 100-gigabit functions (device ID 0x1592, model ozuk) on bus 0
// of segment 4: each device number with its setting lines.
inline std::string OzukFunctionsTopology(const std::vector<std::pair<u8, std::string>> &functions)
{
    std::string text;
    for (const auto &[device, settings] : functions) {
        char head[160];
        snprintf(head, sizeof(head), "\nfunction 0004:00:%02x.0\n  ids 0x%04x 0x1592 0x%04x 0x0001\n", device,
                 zel::ozuk::kVendorId, zel::ozuk::kVendorId);
        text += std::string(head) + "  class 0x020000\n  revision 0x01\n  bar 0 mem64 32M\n  model ozuk\n" + settings;
    }
    return text;
}

class OzukHostTest : public TopologyHostTest {
protected:
    void SetUp() override { StartHostFromText(OzukTestTopology()); }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    static DEVICE_LOCATION At(u8 device)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 4;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, 0);
        return location;
    }
    zkt::sim::OzukModel &Model(u8 device)
    {
        char address[32];
        snprintf(address, sizeof(address), "0004:00:%02x.0", device);
        return *static_cast<zkt::sim::OzukModel *>(sim_->Function(address)->model());
    }
    STATUS_CODE Open(u8 device, INIT_FLAGS flags = 0)
    {
        return ZelInitializeAdapter(At(device), nullptr, &handle_, flags);
    }
    void Release()
    {
        if (handle_) {
            EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        }
        handle_ = nullptr;
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    OZUK_PRIVATE &block() { return *zel::ozuk::PrivateOf(&adapter()); }
    size_t Mappings() { return sim_->driver.mapping_count(); }

    // Debug lines of the given mask while fn runs.
    template <typename Fn> std::string DebugOutput(u32 mask, Fn &&fn) { return CaptureDebug(mask, fn); }

    // The firmware's logged requests of an opcode (and of a module type ID,
    // bytes 20-21, when one is given).
    std::vector<zkt::sim::QueueDescriptor> SentTo(u8 device, u16 opcode, int type = -1)
    {
        std::vector<zkt::sim::QueueDescriptor> found;
        for (const zkt::sim::OzukFirmware::Command &command : Model(device).firmware().commands()) {
            if (zkt::sim::DescGet16(command.request, 2) == opcode &&
                (type < 0 || zkt::sim::DescGet16(command.request, 20) == type))
                found.push_back(command.request);
        }
        return found;
    }
    // Requests (0x0008) or releases (0x0009) of a firmware resource.
    size_t ResourceCommands(u8 device, u16 opcode, u16 resource)
    {
        size_t count = 0;
        for (const zkt::sim::QueueDescriptor &desc : SentTo(device, opcode))
            count += zkt::sim::DescGet16(desc, 16) == resource;
        return count;
    }
    // Runs a script of this folder; its output, and its exit status to *status.
    std::string Python(const std::string &script, const std::vector<std::string> &arguments, int *status)
    {
        PythonProcess process;
        std::string output;
        if (process.Start(script, arguments, "tests/zel/module7/")) {
            for (char c; read(process.out, &c, 1) == 1;)
                output += c;
        }
        *status = process.Wait();
        return output;
    }

    // An image of the combo-image builder (ozuk_combo_image.py) with the
    // given key=value settings.
    std::vector<u8> ComboImage(const std::vector<std::string> &settings)
    {
        const std::string path = scratch_.file("combo.bin");
        std::vector<std::string> arguments{path};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        int status = -1;
        const std::string output = Python("ozuk_combo_image.py", arguments, &status);
        EXPECT_EQ(status, 0) << output;
        std::ifstream file(path, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(file), {});
    }

    // A package of the DDP builder (ddp_package.py) with its default
    // version and name; empty when the builder fails.
    std::vector<u8> BuilderPackage()
    {
        const std::string package = scratch_.file("package.bin"), tables = scratch_.file("tables.bin");
        int status = -1;
        Python("ddp_package.py", {package, tables}, &status);
        EXPECT_EQ(status, 0);
        std::ifstream file(package, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(file), {});
    }

    ADAPTER_HANDLE handle_ = nullptr;
    ScratchDir scratch_;
};

// Function 0 opened with the admin queue kept, for the package tests: its
// shared-code record and the peer's package store.
class OzukPkgHostTest : public OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
        hw = &block().Hw;
    }
    zkt::sim::OzukPkgStore &store() { return Model(0).firmware().pkg_store(); }
    hw_100g *hw = nullptr;
};

// Function 0 opened with the admin queue kept, its firmware log cleared.
class OzukOpenedTest : public OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
        firmware().ClearCommands();
    }
    zkt::sim::OzukFirmware &firmware() { return Model(0).firmware(); }
    hw_100g *hw() { return &block().Hw; }
    // VSIs from the firmware's pool behind the given handles; the log is
    // cleared again.
    void AddPooledVsis(std::initializer_list<u16> handles)
    {
        for (u16 handle : handles) {
            ozuk_vsi_ctx ctx = {};
            ctx.from_pool = 1;
            ASSERT_EQ(ozuk_add_vsi(hw(), handle, &ctx, nullptr), OZUK_SUCCESS);
        }
        firmware().ClearCommands();
    }
    // The bookkeeping entries of one recipe, in list order.
    std::vector<ozuk_filter_record *> Entries(u32 lookup)
    {
        std::vector<ozuk_filter_record *> found;
        ozuk_list *head = &hw()->switch_state->recipe_list[lookup].filt_rules;
        for (ozuk_list *at = head->next; at != head; at = at->next)
            found.push_back(reinterpret_cast<ozuk_filter_record *>(at));
        return found;
    }
    // The 16-byte headers of the rules the peer holds, in rule-index order,
    // written as frames by text2pcap and decoded by tshark: one line per
    // rule with its destination MAC, VLAN ID and ethertype, tab-separated.
    std::vector<std::string> DecodedRuleHeaders()
    {
        const std::string hex = scratch_.file("rules.txt");
        const std::string pcap = scratch_.file("rules.pcap");
        const std::string out = scratch_.file("fields.txt");
        {
            std::ofstream text(hex);
            for (const auto &[index, rule] : firmware().rules) {
                if (rule.header.empty())
                    continue;
                text << "0000";
                for (u8 byte : rule.header) {
                    char two[4];
                    snprintf(two, sizeof(two), " %02x", byte);
                    text << two;
                }
                text << "\n";
            }
        }
        // The paths go in as arguments; text2pcap writes the capture first.
        int status = zkt::test::RunWithOutputTo("/dev/null", "/usr/bin/text2pcap", {"-q", hex, pcap});
        if (status == 0)
            status = zkt::test::RunWithOutputTo(
                out, "/usr/bin/tshark",
                {"-r", pcap, "-T", "fields", "-e", "eth.dst", "-e", "vlan.id", "-e", "eth.type"}, "/dev/null");
        EXPECT_EQ(status, 0);
        std::ifstream fields(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(fields, line);)
            lines.push_back(line);
        return lines;
    }
};

// One row of a reset wait against a register read that fails: the
// register, how many of its reads fail, the wait's result and the span of
// virtual time it takes. Both 100-gigabit modules wait on the same
// registers, so one check serves both.
struct ResetWaitRow {
    u32 reg;
    u32 failures;
    s32 status;
    u64 min_ms, max_ms;
};

template <typename Now, typename Wait>
void ExpectResetWaitRows(zkt::sim::OzukModel &model, const std::vector<ResetWaitRow> &rows, Now now_ms, Wait wait)
{
    for (const ResetWaitRow &row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.reg << " x" << row.failures);
        model.registers().Poke(0xB8180, 0);
        model.registers().Poke(0xB8188, 0);
        model.registers().Poke(0xB6008, 0x18);
        model.injected_faults().FailRegisters(0, row.reg, row.reg, zkt::sim::Faults::Access::Read, row.failures);
        const u64 start = now_ms();
        EXPECT_EQ(wait(), row.status);
        EXPECT_GE(now_ms() - start, row.min_ms);
        EXPECT_LT(now_ms() - start, row.max_ms);
        model.injected_faults().Clear();
    }
}

} // namespace zkt::test

#endif
