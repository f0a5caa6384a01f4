// The remote SBus access stand-in: its listening loop, the line reader and
// the answers to each command text.
#include "sim/serdes/sdra_peer.h"

// POSIX only: the Windows build of the simulated host has no remote SerDes peer.
#if !defined(_WIN32)

#include "sim/blocks/model_log.h"
#include "zel_net_order.h"
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace zkt::sim {

namespace {

const int kPollMs = 50;

std::string Binary(std::uint32_t value)
{
    std::string text(32, '0');
    for (int bit = 0; bit < 32; bit++)
        text[31 - bit] = (value >> bit) & 1 ? '1' : '0';
    return text;
}

bool SendAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        done += (size_t)wrote;
    }
    return true;
}

} // namespace

SdraPeer::SdraPeer(SbusChipModel *chip) : chip_(chip) {}

SdraPeer::~SdraPeer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0)
        close(listen_fd_);
}

bool SdraPeer::Start()
{
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listen_fd_, (sockaddr *)&address, sizeof address) != 0 || listen(listen_fd_, 4) != 0 ||
        getsockname(listen_fd_, (sockaddr *)&address, &length) != 0)
        return false;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void SdraPeer::DropNext(int lines)
{
    std::lock_guard<std::mutex> lock(mutex_);
    drop_lines_ = lines;
}

void SdraPeer::ReplyNextWith(const std::string &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replacements_.push_back(text);
}

void SdraPeer::SetHelp(const std::string &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    help_ = text;
}

void SdraPeer::SetVersion(const std::string &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    version_ = text;
}

bool SdraPeer::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (key != "fault-connection") {
        if (error)
            *error = "the remote-access server takes fault-connection only, not " + key;
        return false;
    }
    return faults_.Configure(key, value, error);
}

int SdraPeer::Connect(void *context, int socket, const struct sockaddr *address, unsigned length)
{
    auto *peer = static_cast<SdraPeer *>(context);
    const bool ours = address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in) &&
                      ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port) == peer->port_;
    if (ours && peer->faults_.TakeConnection()) {
        peer->refused_++;
        errno = ECONNRESET;
        return -1;
    }
    return connect(socket, address, (socklen_t)length);
}

std::vector<std::string> SdraPeer::Lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

void SdraPeer::Serve()
{
    while (!stop_) {
        pollfd waiting{listen_fd_, POLLIN, 0};
        if (poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        connections_++;
        ServeClient(fd);
        close(fd);
    }
}

void SdraPeer::ServeClient(int fd)
{
    std::string pending;
    char buffer[4096];
    while (!stop_) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        pending.append(buffer, (size_t)got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                AppendToLog(lines_, line, kModelCommandLogEntries);
                if (drop_lines_ > 0) {
                    drop_lines_--;
                    return;
                }
                if (!replacements_.empty()) {
                    reply = replacements_.front();
                    replacements_.pop_front();
                }
            }
            if (reply.empty())
                reply = Answer(line);
            if (!SendAll(fd, reply + "\n"))
                return;
        }
    }
}

std::string SdraPeer::Answer(const std::string &line)
{
    std::string reply;
    size_t start = 0;
    bool first = true;
    while (start <= line.size()) {
        const size_t semi = line.find(';', start);
        std::string command = line.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        const bool quiet = !command.empty() && command[0] == '@';
        if (quiet)
            command.erase(0, 1);
        const std::string answer = AnswerOne(command);
        if (!first)
            reply += ';';
        first = false;
        if (!quiet)
            reply += answer;
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return reply;
}

// The server runs an SCPU interrupt itself: the request in register 3, then
// register 4 until the interrupt is no longer pending. The address comes as
// 0x plus its 16 bits, or as the library's address text ([chip:]ring:sbus).
std::string SdraPeer::ScpuInt(std::istringstream &words)
{
    std::string address_text, code_text, data_text;
    words >> address_text >> code_text >> data_text;
    std::uint32_t address = 0;
    if (address_text.rfind("0x", 0) == 0) {
        address = (std::uint32_t)strtoul(address_text.c_str(), nullptr, 16) & 0xFFFF;
    } else {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t colon; (colon = address_text.find(':', start)) != std::string::npos; start = colon + 1)
            parts.push_back(address_text.substr(start, colon - start));
        parts.push_back(address_text.substr(start, address_text.find('.', start) - start));
        auto field = [&](size_t from_end) {
            return parts.size() > from_end ? (std::uint32_t)strtoul(parts[parts.size() - 1 - from_end].c_str(), nullptr, 16)
                                           : 0u;
        };
        address = field(2) << 12 | field(1) << 8 | (field(0) & 0xFF);
    }
    std::uint32_t request = (std::uint32_t)strtoul(code_text.c_str(), nullptr, 16) << 16 |
                            ((std::uint32_t)strtoul(data_text.c_str(), nullptr, 16) & 0xFFFF);
    chip_->Command(address, 3, 1, &request);
    std::uint32_t status = 0x30000;
    for (int reads = 0; reads < 1000 && (status & 0x30000); reads++)
        chip_->Command(address, 4, 2, &status);
    char answer[16];
    snprintf(answer, sizeof answer, "%x", status & 0xFFFF);
    return answer;
}

std::string SdraPeer::AnswerOne(const std::string &command)
{
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    std::lock_guard<std::mutex> lock(mutex_);
    if (verb == "sbus") {
        std::string address_text, reg_text, command_text, data_text;
        words >> address_text >> reg_text >> command_text >> data_text;
        std::uint32_t data = (std::uint32_t)strtoul(data_text.c_str(), nullptr, 16);
        const std::uint32_t address = (std::uint32_t)strtoul(address_text.c_str(), nullptr, 16) | current_chip_ << 12;
        if (!chip_->Command(address & 0xFFFF, (std::uint8_t)strtoul(reg_text.c_str(), nullptr, 16),
                            (std::uint8_t)strtoul(command_text.c_str(), nullptr, 16), &data))
            return "ERROR: SBus command failed";
        return Binary(data);
    }
    if (verb == "scpu_int")
        return ScpuInt(words);
    if (verb == "jtag") {
        // A scan answers the IDCODE for instruction 0x2B6 and zeros otherwise.
        std::string length_text, opcode_text;
        words >> length_text >> opcode_text;
        const unsigned long length = strtoul(length_text.c_str(), nullptr, 10);
        if (strtoul(opcode_text.c_str(), nullptr, 16) == 0x2B6 && length == 32)
            return Binary(chip_->idcode());
        return std::string(length < 4096 ? length : 4096, '0');
    }
    if (verb == "jtag_cycle")
        return "0";
    if (verb == "version")
        return version_;
    if (verb == "help")
        return help_;
    if (verb == "status") {
        std::ostringstream out;
        out << "Version:    " << version_ << ";Current chip:         " << current_chip_ << " (of 0.."
            << chip_->chips() - 1 << ");TAP generation: 1;SDRA Server buf size: 32000";
        return out.str();
    }
    if (verb == "chipnum") {
        unsigned chip = 0;
        words >> chip;
        current_chip_ = chip < chip_->chips() ? chip : 0;
        return "";
    }
    if (verb == "sbus_mode") {
        std::string mode;
        if (words >> mode)
            mode_ = mode;
        return mode_ + " I2C 0x40";
    }
    if (verb == "diag") {
        // "diag size" gives the request size the server takes; a full request
        // (address and its bytes) answers with a summary of the run.
        std::string target, byte;
        if (!(words >> target) || target == "size")
            return "72";
        int bytes = 0;
        while (words >> byte)
            bytes++;
        return "Remote diag of SBus address " + target + " done (" + std::to_string(bytes) + " request bytes)";
    }
    if (verb == "i2c") {
        std::string op;
        words >> op;
        if (op == "r") {
            std::string device, length_text;
            words >> device >> length_text;
            const unsigned long count = strtoul(length_text.c_str(), nullptr, 16);
            std::string bytes;
            for (unsigned long i = 0; i < count && i < 64; i++)
                bytes += (i ? " " : "") + std::string("a") + std::to_string(i % 10);
            return bytes;
        }
        std::string device, byte;
        words >> device;
        int count = 0;
        while (words >> byte)
            count++;
        return "Address 0x" + device + " bytes written: " + std::to_string(count);
    }
    if (verb == "mdio")
        return "1234";
    if (verb == "chip" || verb == "set_sbus" || verb == "tck_delay" || verb == "reset" || verb == "sbus_reset" || verb == "3")
        return "";
    return "ERROR: unknown command " + verb;
}

} // namespace zkt::sim

#endif
