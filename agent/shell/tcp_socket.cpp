// The TCP channel over Boost.Asio sockets used synchronously and without
// blocking: accepting, reading, line framing and queued output.
#include "tcp_socket.h"

#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <boost/asio/error.hpp>

#include "console_channel.h"
#include "vtcl.h"

namespace asio = boost::asio;
using asio::ip::tcp;

void safe_strcpy_s(char *destination, const char *source, size_t size) {
    size_t bound = std::min<size_t>(size, 4096);
    if (!destination || bound == 0) return;
    size_t length = source ? strnlen(source, bound) : 0;
    if (!source || length >= bound) {
        destination[0] = '\0';
        return;
    }
    std::memcpy(destination, source, length + 1);
}

TCPSocket::TCPSocket() : TCPSocket("127.0.0.1", 8086) {}

TCPSocket::TCPSocket(const char *address, int port) : acceptor_(io_), client_(io_) {
    boost::system::error_code error;
    asio::ip::address listenAddress = asio::ip::make_address_v6(address ? address : "", error);
    if (error) listenAddress = asio::ip::make_address_v4(address ? address : "", error);
    if (error) throw std::invalid_argument("not an IP address");
    if (port < 0 || port > 65535) throw std::invalid_argument("port out of range");
    tcp::endpoint endpoint(listenAddress, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(1);
    init(address, port);
    mask = PRI_SILENT | PRI_ACK;
    type = INTERFACE_TCP;
}

TCPSocket::~TCPSocket() {
    boost::system::error_code ignored;
    client_.close(ignored);
    acceptor_.close(ignored);
}

void TCPSocket::setIp(const char *address) { safe_strcpy_s(listenAddress_, address, sizeof(listenAddress_)); }

void TCPSocket::SetupListener() {
    acceptor_.non_blocking(true);
    acceptor_.listen(1);
}

void TCPSocket::init(const char *address, int port) {
    setIp(address);
    listenPort_ = port;
    SetupListener();
    // Straight to standard output, before any channel is there to carry it.
    std::printf("TCP Socket open on %s:%d\n", listenAddress_, port);
    std::fflush(stdout);
}

int TCPSocket::BoundPort() const {
    boost::system::error_code error;
    tcp::endpoint endpoint = acceptor_.local_endpoint(error);
    return error ? -1 : endpoint.port();
}

int TCPSocket::Listen() {
    boost::system::error_code error;
    acceptor_.accept(client_, error);
    if (error) return 0;  // nobody waiting, or a failed accept: try again on the next poll
    client_.non_blocking(true, error);
    client_.set_option(tcp::no_delay(true), error);
    connected_ = 1;
    vexasend("Socket Connection Established\r\n", PRI_VERBOSE);
    return 0;
}

size_t TCPSocket::check() {
    boost::system::error_code error;
    size_t waiting = client_.available(error);
    return error ? 0 : waiting;
}

int TCPSocket::Close() {
    boost::system::error_code ignored;
    client_.close(ignored);
    if (connected_) party++;
    connected_ = 0;
    goneSeen_ = false;
    // Nothing of this client's input or output carries over to the next one.
    accumulation_.clear();
    discarding_ = false;
    afterRefusal_ = false;
    crDelivered_ = false;
    // Text still buffered (SETBUFFER on) was this client's, the notice of
    // its going included: it is not the next client's.
    outputBuffer.clear();
    queued_.clear();
    queuedOffset_ = 0;
    return 0;
}

u32 TCPSocket::Deliver(char *buffer, u32 bufferSize, size_t length) {
    length = std::min<size_t>(length, bufferSize - 1);
    std::memcpy(buffer, accumulation_.data(), length);
    buffer[length] = '\0';
    accumulation_.erase(0, length);
    lastLineLength_ = static_cast<u32>(length);
    crDelivered_ = length > 0 && buffer[length - 1] == '\r';
    return length == 0 ? 1 : static_cast<u32>(length);
}

u32 TCPSocket::GetCommand(char *buffer, u32 bufferSize) {
    if (!connected_) {
        Listen();
        return 0;
    }
    if (!DrainQueuedOutput()) return 0;
    // A buffer without room for the terminating NUL takes no line: the
    // input stays for a call that can take one.
    if (bufferSize == 0) return 0;
    const size_t limit = std::min<size_t>(kMaxLine, bufferSize - 1);
    // The lines that came after a refused line's end, taken with it.
    if (afterRefusal_) {
        afterRefusal_ = false;
        if (!accumulation_.empty() && (accumulation_.back() == '\r' || accumulation_.back() == '\n'))
            return Deliver(buffer, bufferSize, accumulation_.size());
    }
    if (accumulation_.size() >= limit) {
        // Whole lines wait while the client sends more: deliver them first.
        size_t end = accumulation_.find_last_of("\r\n");
        if (end != std::string::npos) return Deliver(buffer, bufferSize, end + 1);
        // A line past the limit: the rest of it up to its line end is
        // dropped, and its line end gets the refusal and its "OK".
        accumulation_.clear();
        discarding_ = true;
    }

    char chunk[kReadChunk];
    size_t room = std::min(sizeof(chunk), limit - accumulation_.size());
    boost::system::error_code error;
    size_t got = client_.read_some(asio::buffer(chunk, room), error);
    if (error == asio::error::would_block || error == asio::error::try_again) return 0;
    if (error) {
        // The end of the stream, and any other read error, ends the connection.
        vexasend("Socket closed by remote client\n\n", PRI_SILENT);
        Close();
        return 0;
    }

    size_t kept = 0;
    for (size_t i = 0; i < got; i++) {
        char c = chunk[i];
        if (c == '\0') continue;  // a NUL cannot be part of a text line
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        chunk[kept++] = c;
    }
    std::string_view text(chunk, kept);
    if (discarding_) {
        size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) return 0;
        text.remove_prefix(end);
        discarding_ = false;
        // The refused line's end alone is its line: one answer, the
        // refusal and "OK", whatever lines follow it in the same read.
        const size_t ending = text.size() > 1 && text[0] == '\r' && text[1] == '\n' ? 2 : 1;
        accumulation_.append(text);
        vtclSendBufferExceeded();
        afterRefusal_ = true;
        return Deliver(buffer, bufferSize, ending);
    }
    // A CR LF split between two reads: the CR already ended its line, so the
    // LF after it ends nothing (else it would be answered as an empty line).
    if (crDelivered_ && !text.empty()) {
        if (accumulation_.empty() && text.front() == '\n') text.remove_prefix(1);
        crDelivered_ = false;
    }
    accumulation_.append(text);
    if (!accumulation_.empty() && (accumulation_.back() == '\r' || accumulation_.back() == '\n')) {
        return Deliver(buffer, bufferSize, accumulation_.size());
    }
    return 0;
}

void TCPSocket::SendError(const boost::system::error_code &error) {
    ConsolePrintLine(("Error sending data to client: " + error.message()).c_str());
    Close();
}

// Writes what the client can take now; false when the connection was lost.
bool TCPSocket::DrainQueuedOutput() {
    while (queuedOffset_ < queued_.size()) {
        boost::system::error_code error;
        size_t written = client_.write_some(
            asio::buffer(queued_.data() + queuedOffset_, queued_.size() - queuedOffset_), error);
        if (error == asio::error::would_block || error == asio::error::try_again) break;
        if (error) {
            SendError(error);
            return false;
        }
        queuedOffset_ += written;
    }
    if (queuedOffset_ == queued_.size()) {
        queued_.clear();
        queuedOffset_ = 0;
    } else if (queuedOffset_ > queued_.size() / 2) {
        queued_.erase(0, queuedOffset_);
        queuedOffset_ = 0;
    }
    return true;
}

int TCPSocket::SendCommand(const char *text, u32, u8 flush) {
    if (!connected_) return 0;
    if (!BufferOutput(text, flush)) return 0;
    if (outputBuffer.empty()) return 0;
    queued_.append(outputBuffer);
    outputBuffer.clear();
    if (!DrainQueuedOutput()) return 1;
    if (queued_.size() - queuedOffset_ > kMaxQueuedOutput) {
        SendError(asio::error::make_error_code(asio::error::no_buffer_space));
        return 1;
    }
    return 0;
}

bool TCPSocket::AddWaitDescriptors(std::vector<pollfd> &descriptors) {
    if (!connected_) {
        descriptors.push_back({acceptor_.native_handle(), POLLIN, 0});
    } else {
        short events = POLLIN;
        if (queuedOffset_ < queued_.size()) events |= POLLOUT;
        descriptors.push_back({client_.native_handle(), events, 0});
    }
    return true;
}

bool TCPSocket::PartyGone() {
    if (!connected_) return false;  // nobody there: no command of a client runs
    const auto now = std::chrono::steady_clock::now();
    if (goneSeen_ || now - goneCheckedAt_ < kGoneCheckInterval) return goneSeen_;
    goneCheckedAt_ = now;
#ifdef POLLRDHUP
    pollfd descriptor = {client_.native_handle(), POLLRDHUP, 0};
    goneSeen_ = poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
#else
    // Without the hang-up event: an end of the stream with no input before it.
    char byte = 0;
    const int got = recv(client_.native_handle(), &byte, 1, MSG_PEEK);
    goneSeen_ = got == 0;
#endif
    return goneSeen_;
}

bool TCPSocket::HasPendingInput() const {
    return connected_ && (accumulation_.size() >= kMaxLine || afterRefusal_);
}

std::vector<std::string> TCPSocket::StatusLines() const {
    return {"\r\nINTERFACE: TCP\r\n", "STATE: ", connected_ ? "CONNECTED\r\n" : "LISTENING\r\n",
            std::string("IPADDRESS: ") + listenAddress_ + "\r\n"};
}

int IoController::AddSocket() {
    try {
        return AddInterface(new TCPSocket());
    } catch (...) {
        return 1;
    }
}

int IoController::AddSocket(const char *address, int port) { return AddSocket(address, port, nullptr); }

int IoController::AddSocket(const char *address, int port, std::string *reason) {
    try {
        if (AddInterface(new TCPSocket(address, port)) == 0) return 0;
        if (reason) *reason = "every channel slot is taken";
    } catch (const boost::system::system_error &failure) {
        if (reason) *reason = failure.code().message();
    } catch (const std::exception &failure) {
        if (reason) *reason = failure.what();
    } catch (...) {
        if (reason) *reason = "the listener cannot be opened";
    }
    return 1;
}
