// The state report of soak runs: the line counts what the simulated host
// holds for the program (DMA blocks and bytes, mappings of DMA memory,
// driver descriptors) and goes back down when the program gives them back;
// the reporter writes it into the file ZKT_SIM_STATE_REPORT names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "os_settings.h"
#include "sim/core/simulation.h"
#include "sim/core/state_report.h"

namespace {

using namespace zkt::sim;

TEST(SimStateReport, CountsWhatIsHeldAndWhatWasGivenBack)
{
    Simulation &sim = Install();
    EXPECT_EQ(StateReportLine(sim),
              "dma_blocks 0 dma_bytes 0 driver_mappings 0 process_mappings 0 driver_descriptors 0 dma_page_mappings 0");
    const int memory = sim.driver.Open(zel::os::Settings().memory_device.c_str(), O_RDWR);
    ASSERT_GE(memory, 0);
    const u64 block = sim.memory.Allocate(8192);
    ASSERT_NE(block, 0u);
    void *mapped = sim.driver.Map(memory, 8192, (off_t)block);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(StateReportLine(sim),
              "dma_blocks 1 dma_bytes 8192 driver_mappings 0 process_mappings 1 driver_descriptors 1 dma_page_mappings 1");
    EXPECT_EQ(sim.driver.Unmap(mapped, 8192), 0);
    EXPECT_TRUE(sim.memory.Free(block));
    EXPECT_EQ(sim.driver.Close(memory), 0);
    // The storage keeps its last chunk, with its memory given back.
    EXPECT_EQ(StateReportLine(sim),
              "dma_blocks 0 dma_bytes 0 driver_mappings 0 process_mappings 0 driver_descriptors 0 dma_page_mappings 1");
    Uninstall();
}

// The reporter writes the file as it starts (and once a second after, from
// its thread), and stops with the simulation.
TEST(SimStateReport, ReporterWritesTheNamedFile)
{
    char folder[] = "/tmp/zkt-state-report-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/state";
    setenv("ZKT_SIM_STATE_REPORT", path.c_str(), 1);
    Simulation &sim = Install();
    StartStateReportFromEnvironment(sim);
    std::string line;
    std::getline(std::ifstream(path) >> std::ws, line);
    Uninstall();
    unsetenv("ZKT_SIM_STATE_REPORT");
    EXPECT_EQ(line, "dma_blocks 0 dma_bytes 0 driver_mappings 0 process_mappings 0 driver_descriptors 0 dma_page_mappings 0");
    unlink(path.c_str());
    rmdir(folder);
}

} // namespace
