// A node's responder served on the virtual clock, every 100 microseconds,
// while a test runs another port's traffic, as a second station on the wire
// would: the responder of the sender tests' cabled pair and the peer station
// of the 40- and 100-gigabit network tests.
#ifndef ZKT_TESTS_DORV_SERVED_RESPONDER_H
#define ZKT_TESTS_DORV_SERVED_RESPONDER_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dorv.h"
#include "dorv_link.h"
#include "dorv_responder.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_model.h"

namespace zkt::test {

struct ServedResponder {
    DORV_RESPONDER responder = {};
    _DORV_TXRX_PARAMETERS parameters = {};
    _DORV_EVENT stop = 0;
    bool busy = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~ServedResponder() { *alive = false; }
};

inline void TickResponder(ServedResponder *served)
{
    zkt::sim::Current()->clock.ScheduleAfter(100000, [served, alive = served->alive] {
        if (!*alive || served->stop == 1)
            return;
        if (!served->busy) {
            served->busy = true;
            _DorvResponderServe(&served->responder);
            served->busy = false;
        }
        TickResponder(served);
    });
}

// Opens the node's responder and serves it until `stop` is set.
inline void ServeResponder(_ADAPTER_NODE *node, ServedResponder *served)
{
    ASSERT_EQ(_DorvResponderOpen(&served->responder, node, &served->parameters, &served->stop), ZEL_SUCCESS);
    TickResponder(served);
}

// A gigabit port at `location` on the cable `cable`: the station whose
// responder a port of another family finds on the wire.
inline std::string ResponderStationFunction(const std::string &location, const std::string &cable)
{
    return zkt::sim::GigabitPortFunction(location, "", 2, "02:5a:1e:00:0f:fe") + "  setting cable " + cable + "\n";
}

// The station opened with the library's generic roads, started with a link.
inline void StartResponderStation(_ADAPTER_NODE *station)
{
    _DorvStartAdapterForTest(station, nullptr, nullptr, 1);
    ASSERT_TRUE(_DorvPollForValidLinkState(station, nullptr, 0, 0));
}

// The network test (12) through the public entry on `node` while the
// station's responder is served; the station is started first.
inline STATUS_CODE NetworkTestAgainstStation(_ADAPTER_NODE *node, _ADAPTER_NODE *station)
{
    StartResponderStation(station);
    ServedResponder served;
    ServeResponder(station, &served);
    const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, DORV_TEST_NETWORK, nullptr, nullptr, nullptr);
    served.stop = 1;
    _DorvResponderClose(&served.responder);
    return status;
}

} // namespace zkt::test

#endif
