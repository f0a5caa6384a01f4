// The state reporter of soak runs: one thread rewriting the report file once
// a second (written aside, then renamed over it, so a reader never sees half
// a report).
#include "sim/core/state_report.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/core/simulation.h"

namespace zkt::sim {

namespace {

class Reporter {
public:
    Reporter(Simulation &simulation, std::string path) : simulation_(simulation), path_(std::move(path))
    {
        Write(); // the first report is there when the program starts
        thread_ = std::thread([this] { Run(); });
    }
    ~Reporter()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; }))
            Write();
    }
    void Write()
    {
        const std::string line = StateReportLine(simulation_) + "\n";
        const std::string aside = path_ + ".new";
        FILE *file = std::fopen(aside.c_str(), "w");
        if (!file)
            return;
        std::fputs(line.c_str(), file);
        std::fclose(file);
        std::rename(aside.c_str(), path_.c_str());
    }

    Simulation &simulation_;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

std::unique_ptr<Reporter> g_reporter;

} // namespace

std::string StateReportLine(Simulation &simulation)
{
    char line[256];
    std::snprintf(line, sizeof(line),
                  "dma_blocks %zu dma_bytes %llu driver_mappings %zu process_mappings %zu driver_descriptors %zu dma_page_mappings %zu",
                  simulation.memory.BlockCount(), (unsigned long long)simulation.memory.used(),
                  simulation.driver.mapping_count(), simulation.driver.process_mapping_count(),
                  simulation.driver.descriptor_count(), simulation.memory.mappings());
    return line;
}

void StartStateReportFromEnvironment(Simulation &simulation)
{
    StopStateReport();
    const char *path = std::getenv("ZKT_SIM_STATE_REPORT");
    if (!path || !*path)
        return;
    // Ended before the simulation's own exit-time destruction.
    static const bool registered = std::atexit(StopStateReport) == 0;
    (void)registered;
    g_reporter = std::make_unique<Reporter>(simulation, path);
}

void StopStateReport()
{
    g_reporter.reset();
}

} // namespace zkt::sim
