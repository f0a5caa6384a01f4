// The time-aware transmit shaper of the JQ40 and JQ63: with the shaping mode
// on (0x3570 bit 0) the transmit queues no longer send when their tail moves;
// frames leave in virtual time instead. Under stream reservation (0x3570 bit
// 8) a queue whose credit control has bit 31 set drains at the line rate x
// its idle slope (low 16 bits) / 61034 (x 2.5 on the JQ63), the others at the
// line rate; under strict priority the lowest non-empty queue goes first at
// the line rate. A launch context descriptor (second quadword 0x20200000)
// holds the frame behind it until its launch time (first quadword's high
// half: ns within the second on the JQ63, 32-ns units on the JQ40). Every
// frame sent counts in the queue's transmitted-packet counter 0x10014 +
// 0x100 x q (writing 0 clears it). The line rate is the device control
// register's speed in MAC loopback, else the PHY's.
//
// Topology settings:
//   shaper-ignores  none | slope | priority | launch-time: the shaper sends
//                   SR queues at the line rate, SP queues round robin, or
//                   frames behind a launch descriptor at once (default none)
#ifndef ZKT_SIM_GBE_SHAPER_H
#define ZKT_SIM_GBE_SHAPER_H

#include <functional>
#include <string>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;
class GbeDmaEngine;

class GbeShaper {
public:
    static constexpr u32 kQueues = 4;
    static constexpr u32 kShapingControl = 0x3570;
    static constexpr u32 kPacketCounter = 0x10014;
    static constexpr const char *kSettings[] = {"shaper-ignores"};

    // applies: whether the port is a JQ40 or JQ63 (asked at each use);
    // jq63: whether it is the JQ63; timer: the port's system time in ns;
    // phy_speed: the PHY's speed in Mb/s.
    void Attach(RegisterFile *registers, VirtualClock *clock, GbeDmaEngine *dma, std::function<bool()> applies,
                std::function<bool()> jq63, std::function<u64()> timer, std::function<u32()> phy_speed);
    // False when the key is not the shaper's; with handled set, whether the
    // value was taken.
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    void Reset();

private:
    bool Active();
    bool Gate(u32 queue);
    void Drain();
    void Schedule();
    u64 LineRate();
    u64 FrameTimeNs(u32 queue);
    // The virtual time the frame at the queue's head may leave (its launch
    // time, or now).
    u64 LaunchAt(u32 queue, u64 now);
    void Count(u32 queue);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    GbeDmaEngine *dma_ = nullptr;
    std::function<bool()> applies_;
    std::function<bool()> jq63_;
    std::function<u64()> timer_;
    std::function<u32()> phy_speed_;
    bool ignore_slope_ = false;
    bool ignore_priority_ = false;
    bool ignore_launch_time_ = false;
    u64 next_ns_[kQueues] = {};
    u64 link_free_ns_ = 0;
    u32 round_robin_ = 0;
    u64 scheduled_ns_ = 0;
    u64 generation_ = 0;
    bool draining_ = false;
};

} // namespace zkt::sim

#endif
