// Running the agent program for end-to-end tests: a child process on the
// simulated host with its output collected, a plain TCP client, and helpers
// that wait with a deadline instead of sleeping.
#ifndef TESTS_AGENT_SHELL_AGENT_PROCESS_H
#define TESTS_AGENT_SHELL_AGENT_PROCESS_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

extern char **environ;

namespace agent_test {

using Clock = std::chrono::steady_clock;

inline std::string AgentPath() { return std::string(ZKT_BINARY_DIR) + "/bin/vexalink"; }

// A port nobody listens on right now.
inline int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Runs a program with the simulated host selected. Its standard streams are
// a pseudo-terminal of 80x50 (the console works as in a terminal; nothing is
// typed), or with terminal false stdin is /dev/null and stdout and stderr a
// pipe; with pipedInput stdin is a pipe of the test's. What the program
// writes is collected.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
        if (input_ >= 0) close(input_);
    }

    bool Start(const std::string &program, const std::vector<std::string> &args, bool terminal = true) {
        int readFd = -1;
        int writeFd = -1;
        if (terminal) {
            winsize size{50, 80, 0, 0};
            if (openpty(&readFd, &writeFd, nullptr, nullptr, &size) != 0) return false;
            fcntl(readFd, F_SETFD, FD_CLOEXEC);
            fcntl(writeFd, F_SETFD, FD_CLOEXEC);
        } else {
            int out[2];
            if (pipe2(out, O_CLOEXEC) != 0) return false;
            readFd = out[0];
            writeFd = out[1];
        }
        int inputFds[2] = {-1, -1};
        if (pipedInput && pipe2(inputFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (pipedInput) {
            posix_spawn_file_actions_adddup2(&actions, inputFds[0], 0);
        } else if (terminal) {
            posix_spawn_file_actions_adddup2(&actions, writeFd, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        if (!outputFile.empty() && !terminal) {
            posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else {
            posix_spawn_file_actions_adddup2(&actions, writeFd, 1);
        }
        posix_spawn_file_actions_adddup2(&actions, writeFd, 2);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"ZKT_SIMULATION=" + simulation};
        for (char **e = environ; *e; e++) {
            if (std::strncmp(*e, "ZKT_SIMULATION=", 15) != 0) env.emplace_back(*e);
        }
        std::vector<char *> envp;
        for (std::string &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(writeFd);
        if (pipedInput) {
            close(inputFds[0]);
            input_ = inputFds[1];
        }
        fd_ = readFd;
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        reader_ = std::thread([this] { ReadOutput(); });
        return true;
    }

    // Waits until the output holds the text (count times). The default wait
    // is long: it only runs out when something is wrong, and a sanitizer
    // build on a busy machine can take many seconds for one answer.
    bool WaitForOutput(const std::string &text, int ms = 60000, size_t count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_until(lock, Clock::now() + std::chrono::milliseconds(ms),
                                   [&] { return Occurrences(text) >= count || closed_; }) &&
               Occurrences(text) >= count;
    }
    size_t CountOutput(const std::string &text) {
        std::lock_guard<std::mutex> lock(mutex_);
        return Occurrences(text);
    }
    std::string Output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    // Waits for the program to end; its exit status, or -1.
    int WaitForExit(int ms = 60000) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_until(lock, Clock::now() + std::chrono::milliseconds(ms), [&] { return closed_; })) {
                return -1;
            }
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Writes into the pipe standard input reads from (pipedInput).
    // A program that has gone gives a failed write, not a SIGPIPE here.
    bool WriteInput(const std::string &text) {
        if (input_ < 0) return false;
        sigset_t pipeSignal, before;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
        const bool whole = write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const timespec now = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return whole;
    }
    // The next Start reads standard input from a pipe the test keeps open
    // (WriteInput), whatever its standard output is.
    bool pipedInput = false;
    // The ZKT_SIMULATION value the next Start passes.
    std::string simulation = zkt::test::PlaceholderTopologyFile();
    // The working directory of the next Start (empty: this process's).
    std::string workingDirectory;
    // Without a terminal: the file standard output goes to (empty: the pipe
    // that Output reads, like standard error).
    std::string outputFile;

    bool Running() const { return pid_ > 0 && !exited_ && kill(pid_, 0) == 0; }
    pid_t Pid() const { return pid_; }

    int DescriptorCount() const {
        int count = 0;
        std::string path = "/proc/" + std::to_string(pid_) + "/fd";
        if (DIR *dir = opendir(path.c_str())) {
            while (dirent *entry = readdir(dir)) {
                if (entry->d_name[0] != '.') count++;
            }
            closedir(dir);
        }
        return count;
    }
    // The processor time the process has used in user and kernel mode (fields 14
    // and 15 of /proc/<pid>/stat), in clock ticks; -1 when unreadable.
    long ProcessorTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long user = -1, system = -1;
        // Fields from the state (3rd) on: utime is the 14th, stime the 15th.
        for (int index = 3; index <= 15 && fields >> field; index++) {
            if (index == 14) user = std::stol(field);
            if (index == 15) system = std::stol(field);
        }
        return user < 0 || system < 0 ? -1 : user + system;
    }
    // The processor time the process uses while the given wait runs, in
    // milliseconds. Idleness is judged by this, not by sampling the
    // scheduler state: on a loaded machine an idle process that woke up may
    // wait long for a processor and look busy to a sampler.
    template <typename Wait> long ProcessorMillisecondsDuring(Wait wait) const {
        const long before = ProcessorTicks();
        wait();
        const long after = ProcessorTicks();
        return before < 0 || after < 0 ? -1 : (after - before) * 1000 / sysconf(_SC_CLK_TCK);
    }
    std::string WaitChannel() const {
        std::ifstream wchan("/proc/" + std::to_string(pid_) + "/wchan");
        std::string text;
        std::getline(wchan, text);
        return text;
    }

private:
    size_t Occurrences(const std::string &text) const {
        size_t count = 0;
        for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + text.size())) count++;
        return count;
    }
    void ReadOutput() {
        char chunk[4096];
        for (;;) {
            ssize_t got = read(fd_, chunk, sizeof(chunk));
            std::lock_guard<std::mutex> lock(mutex_);
            if (got <= 0) {
                closed_ = true;
                changed_.notify_all();
                return;
            }
            output_.append(chunk, static_cast<size_t>(got));
            changed_.notify_all();
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    int input_ = -1;  // the writing end of a piped standard input
    bool exited_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    bool closed_ = false;
};

// A plain TCP client.
class Client {
public:
    ~Client() { Close(); }
    bool Connect(int port, int ms = 5000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        do {
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            socket_ = true;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
                int one = 1;
                setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                return true;
            }
            close(fd_);
            fd_ = -1;
        } while (Clock::now() < deadline);
        return false;
    }
    // Takes over a descriptor that is not a socket (a terminal line).
    void Adopt(int fd) {
        Close();
        fd_ = fd;
        socket_ = false;
    }
    bool Send(const std::string &text) {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = socket_ ? send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL)
                                : write(fd_, text.data() + sent, text.size() - sent);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until the received text ends with the suffix (or the deadline,
    // long by default for the same reason as WaitForOutput's).
    std::string ReadUntil(const std::string &suffix, int ms = 120000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        char chunk[65536];
        while (!EndsWith(buffer_, suffix) && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t got = read(fd_, chunk, sizeof(chunk));
            if (got <= 0) break;
            buffer_.append(chunk, static_cast<size_t>(got));
        }
        std::string text;
        text.swap(buffer_);
        return text;
    }
    // Sends a line and returns everything up to and including its "OK\r\n".
    // Waits up to ms for anything to arrive; true when nothing did.
    bool QuietFor(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, ms) == 0;
    }
    std::string Command(const std::string &line) {
        Send(line);
        return ReadUntil("OK\r\n");
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int Fd() const { return fd_; }

private:
    static bool EndsWith(const std::string &text, const std::string &suffix) {
        return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    int fd_ = -1;
    bool socket_ = true;
    std::string buffer_;
};

// Starts the agent on the simulation given (empty: the placeholder host)
// listening on a free loopback port, tried again when another process took
// the port first; true once it listens on *port and shows its prompt. The
// agent runs in workingDirectory when one is given.
inline bool StartTcpAgent(std::unique_ptr<ChildProcess> &agent, int *port, const std::string &simulation = "",
                          const std::vector<std::string> &extra = {}, const std::string &workingDirectory = "") {
    for (int attempt = 0; attempt < 3; attempt++) {
        *port = FreePort();
        agent = std::make_unique<ChildProcess>();
        if (!simulation.empty()) agent->simulation = simulation;
        agent->workingDirectory = workingDirectory;
        std::vector<std::string> args = {"/TCP:127.0.0.1", "/PORT:" + std::to_string(*port)};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!agent->Start(AgentPath(), args)) return false;
        if (agent->WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(*port))) break;
    }
    return agent->WaitForOutput("Command: ");
}

} // namespace agent_test

#endif
