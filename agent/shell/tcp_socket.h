// The TCP channel: listens on one address and port, serves one client at a
// time, frames the client's text into command lines and sends it the output
// its mask selects. Every socket call is non-blocking; nothing waits here.
#ifndef AGENT_SHELL_TCP_SOCKET_H
#define AGENT_SHELL_TCP_SOCKET_H

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>

#include "io_controller.h"

class TCPSocket : public CInterface {
public:
    static constexpr size_t kReadChunk = 1024;             // bytes taken from the client per poll
    static constexpr size_t kMaxLine = 65534;              // characters of one delivered line
    static constexpr size_t kMaxQueuedOutput = 4u << 20;   // output a client may leave unread
    static constexpr std::chrono::milliseconds kGoneCheckInterval{10};

    // Listens on 127.0.0.1, port 8086.
    TCPSocket();
    // Throws when the address is neither an IPv6 nor an IPv4 literal or the
    // listener cannot be opened, bound or set up. Port 0 takes a free port.
    TCPSocket(const char *address, int port);
    ~TCPSocket() override;

    u32 GetCommand(char *buffer, u32 bufferSize) override;
    int SendCommand(const char *text, u32 length, u8 flush) override;
    bool AddWaitDescriptors(std::vector<pollfd> &descriptors) override;
    bool HasPendingInput() const override;
    std::vector<std::string> StatusLines() const override;
    // Looks at the connection at most once per kGoneCheckInterval (a loop
    // asks at every turn): gone when the client has closed its side or the
    // connection failed, even with input of it still unread.
    bool PartyGone() override;

    int Listen();
    size_t check();
    int Close();
    void setIp(const char *address);
    void SetupListener();
    void init(const char *address, int port);

    bool IsConnected() const { return connected_ != 0; }
    int BoundPort() const;
    const char *Address() const { return listenAddress_; }

private:
    u32 Deliver(char *buffer, u32 bufferSize, size_t length);
    bool DrainQueuedOutput();
    void SendError(const boost::system::error_code &error);

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::ip::tcp::socket client_;
    u8 connected_ = 0;
    char listenAddress_[32] = {};
    s32 listenPort_ = 0;
    std::string accumulation_;  // received since the last delivered line
    u32 lastLineLength_ = 0;
    bool discarding_ = false;  // dropping an over-long line up to its end
    bool afterRefusal_ = false; // a refused line's end was just delivered alone
    bool crDelivered_ = false; // the last delivered line ended with a CR
    std::string queued_;       // output the client has not taken yet
    size_t queuedOffset_ = 0;
    std::chrono::steady_clock::time_point goneCheckedAt_{};
    bool goneSeen_ = false;    // the last look found the client gone
};

// Bounded copy: the bound is the smaller of size and 4096; a source that
// does not fit leaves the destination empty.
void safe_strcpy_s(char *destination, const char *source, size_t size);

#endif
