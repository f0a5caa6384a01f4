// Fixture of the traffic-engine tests: the simulated host's gigabit port
// 01:00.2 opened for traffic, a test filler that runs MAC loopback on it in
// short (start the adapter for the test in MAC loopback with its units on,
// then lock-step), the port's data-path faults, and parameter records.
#ifndef ZKT_TESTS_DORV_TRAFFIC_TEST_SUPPORT_H
#define ZKT_TESTS_DORV_TRAFFIC_TEST_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

// Link settings of the copper port in a loopback mode.
inline LINK_SETTINGS LoopbackSettings(u32 mode)
{
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = 0x2F;
    settings.ForcedSpeedDuplex = 0x20;
    settings.LoopbackMode = mode;
    return settings;
}

// The MAC loopback test in short, as the gigabit family's table will run it.
inline STATUS_CODE MacLoopbackInShort(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *,
                                      u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    LINK_SETTINGS settings = LoopbackSettings(1);
    _DorvStartAdapterForTest(node, parameters, &settings, 1);
    return _DorvGenericTestTransmitAndReceiveLockStep(node, parameters, node->PermanentNetAddress, data_length, data,
                                                      stop);
}

// What a program (absolute path and arguments) writes to its standard output,
// collected in a file; empty when it could not run.
inline std::string ProgramOutput(const std::vector<std::string> &words, const std::string &output_file)
{
    std::vector<std::string> copy = words;
    std::vector<char *> argv;
    for (std::string &w : copy)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return "";
    std::stringstream text;
    text << std::ifstream(output_file).rdbuf();
    return text.str();
}

class TrafficFixture : public SimulatedHostFixture {
protected:
    // The host with the gigabit port's extra settings, the port opened for
    // traffic with the MAC loopback filler behind TestMacLoopback.
    _ADAPTER_NODE *OpenLoopedPort(const std::string &settings = "")
    {
        StartHost(PortsTopology(settings));
        _DorvResetQueueRotation();
        DorvSeedRandomGenerator(7);
        _ADAPTER_NODE *node = OpenBareNode(Location(1, 0, 2), DORV_INIT_TXRX);
        node->TestTable.TestMacLoopback = MacLoopbackInShort;
        return node;
    }
    // The host of the gigabit families (settings go to its JQ80 port, the
    // first function), the JQ80 at 02:00.0 opened for traffic.
    _ADAPTER_NODE *OpenJq80(const std::string &settings = "")
    {
        return OpenFamilyPort(0, settings);
    }
    // The JQ40 copper port 02:00.1 of the same host, its settings added.
    _ADAPTER_NODE *OpenJq40(const std::string &settings = "") { return OpenFamilyPort(1, settings); }
    // Function 02:00.<function> of the gigabit families' host with settings
    // added to its block, opened for traffic.
    _ADAPTER_NODE *OpenFamilyPort(u8 function, const std::string &settings)
    {
        std::string topology = zkt::sim::GigabitFamiliesTopology();
        const size_t block = topology.find("function 02:00." + std::to_string(function));
        const std::string anchor = "  setting firmware present\n";
        topology.insert(topology.find(anchor, block) + anchor.size(), settings);
        StartHost(topology);
        _DorvResetQueueRotation();
        DorvSeedRandomGenerator(7);
        return OpenNode(Location(2, 0, function), DORV_INIT_TXRX);
    }
    // The tests' machine with its gigabit port 01:00.2 made a ZV16 (the
    // generation with IPsec, the CM tag and Ethertype-filter matches).
    _ADAPTER_NODE *OpenZv16()
    {
        std::string topology = PortsTopology();
        const size_t port = topology.find("function 01:00.2");
        const size_t ids = topology.find("  ids ", port);
        char line[64];
        std::snprintf(line, sizeof(line), "  ids 0x%04x 0x%04x 0x%04x 0x0001", zel::gbe::kVendorId, 0x12E1,
                      zel::gbe::kVendorId);
        topology.replace(ids, topology.find('\n', ids) - ids, line);
        StartHost(topology);
        _DorvResetQueueRotation();
        DorvSeedRandomGenerator(7);
        return OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    }
    // The port started in MAC loopback with both units on, for loops that
    // are called directly.
    void StartLooped(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters = nullptr)
    {
        LINK_SETTINGS settings = LoopbackSettings(1);
        _DorvStartAdapterForTest(node, parameters, &settings, 1);
    }
    static zkt::sim::GigabitModel &Model(const char *where = "01:00.2")
    {
        return *static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function(where)->model());
    }
    // Gives the port a data-path fault ("drop-frame", "corrupt-frame", ...).
    static void Fault(const std::string &key, const std::string &value)
    {
        std::string error;
        ASSERT_TRUE(Model().Configure(key, value, &error)) << error;
    }
public:
    // A lock-step record: fixed 128-byte diagnostic frames with sequential
    // payload, every byte verified, confirmed transmits (the library's
    // sweep runs its packet calls with it too).
    static _DORV_TXRX_PARAMETERS LockStepParameters(u64 packets)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = packets;
        p.PacketSize = 128;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.PacketVerifyPercentage = 100;
        p.VerifyReceiveData = 1;
        p.ConfirmEveryTransmit = 1;
        p.ClearStatsCounts = 1;
        p.DontResetAdapter = 1;
        return p;
    }
protected:
    static zkt::sim::GbeDmaEngine &Engine(const char *where = "01:00.2") { return Model(where).dma(); }
    // Runs a loopback test entry (node, parameters, link settings, stop, and
    // for the tests of two ports a peer, here none) in MAC loopback with the
    // test lines (or the given classes) on; the debug lines this run printed.
    template <typename Test>
    std::string RunLogged(Test test, _ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, STATUS_CODE *status,
                          u32 mask = 0x800000)
    {
        LINK_SETTINGS settings = LoopbackSettings(1);
        ZelEnableDebugPrint(mask);
        const size_t before = DebugText().size();
        if constexpr (std::is_invocable_v<Test, _ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, _DORV_EVENT *>)
            *status = test(node, p, &settings, nullptr);
        else
            *status = test(node, p, &settings, nullptr, nullptr);
        return DebugText().substr(before);
    }
    // The same for a public entry (node, link settings, stop).
    std::string RunEntryLogged(STATUS_CODE (*entry)(_ADAPTER_NODE *, LINK_SETTINGS *, _DORV_EVENT *),
                               _ADAPTER_NODE *node, STATUS_CODE *status, u32 mask = 0x800000)
    {
        LINK_SETTINGS settings = LoopbackSettings(1);
        ZelEnableDebugPrint(mask);
        const size_t before = DebugText().size();
        *status = entry(node, &settings, nullptr);
        return DebugText().substr(before);
    }
    static bool Has(const std::string &log, const std::string &line) { return log.find(line) != std::string::npos; }
};

} // namespace zkt::test

#endif
