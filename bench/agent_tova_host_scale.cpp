// Hosts of growing size: the agent's LIST, ADD and DEL of every function it
// lists and the diagnostics tool's open of every card it lists, on generated
// hosts of 16, 64, 256 and 512 network functions on one segment (the 256
// with the virtual functions of a 40-gigabit and a gigabit SR-IOV port
// enabled to their most) and of 512 over three segments (second argument
// 1). Each step's median time per function is a ratio to the 16-function
// host's, whose agent runs beside, one step of it after each step measured
// (for the tool's opens, just before); beside them the configuration reads
// per open and the agent's resident memory at its start and with 128
// adapters open. The agent opens at most 128 adapters at once, so ADD and
// DEL go in rounds of 128.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "agent_bench_support.h"
#include "bench_support.h"
#include "dorv.h"
#include "number_word.h"
#include "sim/core/generated_host.h"
#include "sim/core/simulation.h"
#include "tova_devices.h"
#include "tova_main.h"
#include "tova_state.h"
#include "zel_os.h"

namespace {

constexpr u32 kReferenceFunctions = 16;
constexpr u32 kOpenAtOnce = 128;

// The hosts by their benchmark argument: the number of functions, and 1
// for the host of three segments.
zkt::sim::GeneratedHost HostOf(u32 functions, bool three_segments = false)
{
    zkt::sim::GeneratedHost host;
    host.functions = functions;
    host.virtual_functions = functions == 256;
    if (three_segments)
        host.segments = {0, 1, 2};
    return host;
}

double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// The middle of the times, which a busy moment of the machine moves less
// than the mean.
double Median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs step and adds its time to times.
template <typename Step> auto Timed(std::vector<double> &times, Step &&step)
{
    const auto at = std::chrono::steady_clock::now();
    auto result = step();
    times.push_back(Seconds(std::chrono::steady_clock::now() - at));
    return result;
}

// One command's whole answer, up to its closing "OK\r\n"; empty when the
// connection failed.
std::string Answer(int fd, const std::string &command)
{
    if (send(fd, command.data(), command.size(), 0) != (ssize_t)command.size())
        return "";
    std::string answer;
    char buffer[4096];
    while (answer.size() < 4 || answer.compare(answer.size() - 4, 4, "OK\r\n") != 0) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return "";
        answer.append(buffer, (size_t)n);
    }
    return answer;
}

long ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        s64 kilobytes = 0;
        if (line.rfind("VmRSS:", 0) == 0)
            return ReadNumber(std::string_view(line).substr(6), NumberForm::Lenient(), 0, INT32_MAX, &kilobytes)
                       ? static_cast<long>(kilobytes)
                       : 0;
    }
    return 0;
}

// The agent on one generated host, started and listed, with the times of
// its steps.
class AgentSession {
public:
    AgentSession(u32 functions, bool three_segments)
        : path_("/tmp/zkt_bench_host_" + std::to_string(getpid()) + "_" + std::to_string(functions) +
                (three_segments ? "_3" : "") + ".topology"),
          port_(zkt::bench::FreePort())
    {
        std::ofstream(path_) << zkt::sim::GeneratedHostTopology(HostOf(functions, three_segments));
        const auto started = std::chrono::steady_clock::now();
        agent_ = std::make_unique<zkt::bench::Agent>(port_, std::vector<std::string>{}, path_);
        fd_ = agent_->Connect(port_);
        start_s = Seconds(std::chrono::steady_clock::now() - started);
        if (fd_ < 0)
            return;
        rss_start_kb = ResidentKilobytes(agent_->pid());
        // LIST answers every function at once: a few of them, each per function.
        std::string list;
        for (int i = 0; i < 20; i++)
            list = Timed(lists, [&] { return Answer(fd_, "LIST\r\n"); });
        const std::regex slot("(^|\r\n)[0-9]+ - ");
        listed = (u32)std::distance(std::sregex_iterator(list.begin(), list.end(), slot), std::sregex_iterator());
    }
    ~AgentSession()
    {
        if (fd_ >= 0) {
            Answer(fd_, "sq\r\n");
            close(fd_);
        }
        unlink(path_.c_str());
    }
    bool Add(u32 slot)
    {
        return Timed(adds, [&] { return Answer(fd_, "ADD " + std::to_string(slot) + "\r\n"); })
                   .find("Added To Active List") != std::string::npos;
    }
    void Del(u32 slot)
    {
        Timed(dels, [&] { return Answer(fd_, "DEL " + std::to_string(slot) + "\r\n"); });
    }
    long Resident() const { return ResidentKilobytes(agent_->pid()); }
    bool Started() const { return fd_ >= 0 && listed > 0; }

    u32 listed = 0;
    double start_s = 0;
    long rss_start_kb = 0;
    std::vector<double> lists, adds, dels;

private:
    std::string path_;
    int port_;
    std::unique_ptr<zkt::bench::Agent> agent_;
    int fd_ = -1;
};

// The 16-function host beside the measured one: after each step of the
// measured host, the next of its own ADD of every function and DEL of every
// function, so that a busy spell of the machine weighs on both hosts alike.
// Each round starts a new agent: an ADD of a function that was open before
// in the same process finds its memory warm, while every ADD of the measured
// host is a first one.
class ReferenceHost {
public:
    bool Start()
    {
        session_ = std::make_unique<AgentSession>(kReferenceFunctions, false);
        step_ = 0;
        return session_->Started();
    }
    bool Step()
    {
        AgentSession &session = *session_;
        bool ok = true;
        if (step_ < session.listed)
            ok = session.Add(step_ + 1);
        else
            session.Del(step_ - session.listed + 1);
        if (++step_ < 2 * session.listed)
            return ok;
        Collect();
        return ok && Start();
    }
    // Every round's times.
    void Collect()
    {
        adds.insert(adds.end(), session_->adds.begin(), session_->adds.end());
        dels.insert(dels.end(), session_->dels.begin(), session_->dels.end());
        lists.insert(lists.end(), session_->lists.begin(), session_->lists.end());
        session_->adds.clear();
        session_->dels.clear();
        session_->lists.clear();
    }

    std::vector<double> lists, adds, dels;

private:
    std::unique_ptr<AgentSession> session_;
    u32 step_ = 0;
};

// The measured host's every function added and deleted in rounds of 128,
// each step beside the reference's; false when a step failed.
bool AddAndDeleteEveryFunction(AgentSession &host, ReferenceHost &reference, long *rss_open_kb)
{
    for (u32 first = 1; first <= host.listed; first += kOpenAtOnce) {
        const u32 last = std::min(host.listed, first + kOpenAtOnce - 1);
        for (u32 slot = first; slot <= last; slot++) {
            if (!host.Add(slot) || !reference.Step())
                return false;
        }
        if (last - first + 1 == kOpenAtOnce && *rss_open_kb == 0)
            *rss_open_kb = host.Resident();
        for (u32 slot = first; slot <= last; slot++) {
            host.Del(slot);
            if (!reference.Step())
                return false;
        }
    }
    reference.Collect();
    return true;
}

// The tool's listing and its open and release of every card, in this
// process on the same host: the median seconds of an open, and the
// configuration reads per card.
struct ToolFigures {
    bool ok = false;
    u32 cards = 0;
    double open = 0;
    double config_reads = 0;
};

ToolFigures RunToolOpens(u32 functions, bool three_segments = false)
{
    ToolFigures figures;
    std::string error;
    zkt::sim::Simulation *sim = zkt::sim::InstallTopology(zkt::sim::GeneratedHostTopology(HostOf(functions, three_segments)),
                                                          "generated host", &error);
    if (!sim || ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS) {
        zkt::sim::Uninstall();
        return figures;
    }
    figures.cards = TovaScanForDevices();
    const u64 reads = sim->driver.config_reads();
    std::vector<double> opens;
    u32 opened = 0;
    for (u32 i = 0; i < figures.cards; i++) {
        _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(Global_DeviceList, i);
        if (!entry)
            continue;
        if (Timed(opens, [&] { return DorvInitializeAdapter(TOVA_INIT_FLAGS, &entry->Node); }) == ZEL_SUCCESS)
            opened++;
        DorvReleaseAdapter(&entry->Node);
    }
    if (figures.cards > 0) {
        figures.open = Median(opens);
        figures.config_reads = (double)(sim->driver.config_reads() - reads) / figures.cards;
    }
    figures.ok = figures.cards > 0 && opened == figures.cards;
    DorvFreeAdapterList(&Global_DeviceList);
    ZelExitOs();
    zkt::sim::Uninstall();
    return figures;
}

double Ratio(double measured, double reference)
{
    return reference > 0 ? measured / reference : 0;
}

void BM_AgentStepsPerFunction(benchmark::State &state)
{
    const u32 functions = (u32)state.range(0);
    for (auto _ : state) {
        ReferenceHost reference;
        const bool referenced = reference.Start();
        AgentSession host(functions, state.range(1) != 0);
        long rss_open_kb = 0;
        if (!referenced || !host.Started() || !AddAndDeleteEveryFunction(host, reference, &rss_open_kb)) {
            state.SkipWithError("the agent did not list, add and delete every function");
            return;
        }
        state.counters["listed"] = host.listed;
        state.counters["start_s"] = host.start_s;
        state.counters["list_x16"] =
            Ratio(Median(host.lists) / host.listed, Median(reference.lists) / kReferenceFunctions);
        state.counters["add_ms"] = Median(host.adds) * 1e3;
        state.counters["add_x16"] = Ratio(Median(host.adds), Median(reference.adds));
        state.counters["del_x16"] = Ratio(Median(host.dels), Median(reference.dels));
        state.counters["rss_start_mb"] = host.rss_start_kb / 1024.0;
        if (rss_open_kb)
            state.counters["rss_128_open_mb"] = rss_open_kb / 1024.0;
    }
}
BENCHMARK(BM_AgentStepsPerFunction)->ArgsProduct({{16, 64, 256, 512}, {0}})->Args({512, 1})->Iterations(1)->Unit(benchmark::kSecond);

void BM_ToolOpenPerCard(benchmark::State &state)
{
    const u32 functions = (u32)state.range(0);
    ToolFigures reference, figures;
    for (auto _ : state) {
        reference = RunToolOpens(kReferenceFunctions);
        figures = RunToolOpens(functions, state.range(1) != 0);
    }
    if (!figures.ok || !reference.ok) {
        state.SkipWithError("the tool did not open every card");
        return;
    }
    state.counters["cards"] = figures.cards;
    state.counters["open_ms"] = figures.open * 1e3;
    state.counters["open_x16"] = Ratio(figures.open, reference.open);
    state.counters["config_reads_per_open"] = figures.config_reads;
    state.counters["segments"] = (double)HostOf(functions, state.range(1) != 0).segments.size();
}
BENCHMARK(BM_ToolOpenPerCard)->ArgsProduct({{16, 64, 256, 512}, {0}})->Args({512, 1})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
