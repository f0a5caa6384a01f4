// A stand-in for the remote SBus access server: a TCP server on 127.0.0.1 at
// an ephemeral port that answers the client's text commands over an
// SbusChipModel. One request line is a batch of commands joined by ';'; a
// command prefixed with '@' wants no reply. The answer is one line with one
// reply per command joined by ';' (empty for '@' commands). SBus reads answer
// the data word in binary digits; "scpu_int" runs an SCPU interrupt on the
// chip and answers its result in hexadecimal; "jtag" scans answer the IDCODE
// for instruction 0x2B6 and zeros otherwise; "diag size" answers the request
// size and a full "diag" request a one-line summary. Tests can inject dropped connections,
// replacement replies (ERROR, WARNING or garbage) and choose the help text
// that announces capabilities, and fail connections while they are set up
// (its faults, through the client's connect hook). The server serves one
// client at a time and stops when destroyed.
#ifndef ZKT_SIM_SERDES_SDRA_PEER_H
#define ZKT_SIM_SERDES_SDRA_PEER_H

#include <atomic>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/faults.h"
#include "sim/serdes/sbus_chip_model.h"

struct sockaddr;

namespace zkt::sim {

class SdraPeer {
public:
    explicit SdraPeer(SbusChipModel *chip);
    ~SdraPeer();
    SdraPeer(const SdraPeer &) = delete;
    SdraPeer &operator=(const SdraPeer &) = delete;

    // Starts listening; false when no socket could be had.
    bool Start();
    int port() const { return port_; }

    // The next n request lines close the connection without an answer.
    void DropNext(int lines);
    // The next request line is answered with this text instead.
    void ReplyNextWith(const std::string &text);
    void SetHelp(const std::string &text);
    void SetVersion(const std::string &text);
    // Request lines received, without their line end.
    std::vector<std::string> Lines() const;
    int Connections() const { return connections_; }

    // The server's faults: a connection fault (Faults::RefuseConnections)
    // fails the next connection attempts to it with a reset.
    Faults &injected_faults() { return faults_; }
    // A "fault-..." setting pair for the server; it serves connections only,
    // so fault-connection is the one it takes.
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    // A connect routine for the client's connect hook (sdal_set_connect_hook,
    // context: the peer): an attempt on this server's port with a connection
    // fault armed fails with ECONNRESET and reaches no socket; any other
    // attempt is the system's connect().
    static int Connect(void *peer, int socket, const struct sockaddr *address, unsigned length);
    int RefusedConnections() const { return refused_; }

private:
    void Serve();
    void ServeClient(int fd);
    std::string Answer(const std::string &line);
    std::string AnswerOne(const std::string &command);
    std::string ScpuInt(std::istringstream &words);

    SbusChipModel *chip_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> refused_{0};
    Faults faults_;
    std::thread thread_;
    mutable std::mutex mutex_;
    int drop_lines_ = 0;
    std::deque<std::string> replacements_;
    std::string help_ = "Commands: sbus chip chipnum status version help sbus_mode tck_delay set_sbus i2c mdio diag "
                        "scpu_int sbus_reset; batching supported";
    std::string version_ = "SDRA stand-in server 2.7.2";
    std::vector<std::string> lines_;
    unsigned current_chip_ = 0;
    std::string mode_ = "sbus";
};

} // namespace zkt::sim

#endif
