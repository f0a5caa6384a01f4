// The handle: defaults, registrations, the connection sequence on the
// agent's road, return-code reading and the cancel flag on the library clock.
#include "sdal_fixture.h"

namespace zkt::test {
namespace {

using SdalHandle = SdalTest;

TEST_F(SdalHandle, DefaultsOfANewHandle)
{
    EXPECT_EQ(sdal_->log_time_stamps, 1u);
    EXPECT_EQ(sdal_->scpu_int_timeout, 500);
    EXPECT_EQ(sdal_->sbus_mdio_timeout, 100);
    EXPECT_EQ(sdal_->chips, 1u);
    EXPECT_EQ(sdal_->sbus_rings, 1u);
    EXPECT_EQ(sdal_->max_cmds_buffered, 1000);
    EXPECT_EQ(sdal_->socket, -1);
    EXPECT_EQ(sdal_->tcp_port, 90);
    EXPECT_EQ(sdal_->i2c_base_addr, 0x40u);
    EXPECT_EQ(sdal_->jtag_sbus_opcode, 0x180u);
    EXPECT_EQ(sdal_->data_char_size, 1024);
    EXPECT_STREQ(sdal_->sdra_server, sdal_default_server);
    EXPECT_EQ(std::string(sdal_->jtag_bits), std::string(128, '0'));
    EXPECT_EQ(sdal_->lsb_rev[1][1][255], -2);
    EXPECT_EQ(sdal_->ip_type[0][0][1], 0);
}

int g_opens = 0;
int CountingOpen(Sdal_t *)
{
    g_opens++;
    return 0;
}

TEST_F(SdalHandle, AgentRoadReconnectsThroughItsOpenRoutineAndChangesNothing)
{
    UseAgentRoad();
    sdal_register_sbus_fn(sdal_, AgentSbusRoutine, CountingOpen, nullptr);
    EXPECT_EQ((void *)sdal_->comm_close_fn, nullptr);
    g_opens = 0;
    sdal_->max_sbus_addr[0][0] = 5;
    chip_.Poke(1, 2, 77);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 1, 2), 77u);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 1, 2), 77u);
    EXPECT_EQ(g_opens, 2); // every operation runs the connect step
    EXPECT_EQ(sdal_->socket, -1);
    EXPECT_EQ(sdal_->sdra, 0u);
    // Null open and close routines still reach the chip.
    sdal_register_sbus_fn(sdal_, AgentSbusRoutine, nullptr, nullptr);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 1, 2), 77u);
    EXPECT_EQ(sdal_->return_code, 0);
}

TEST_F(SdalHandle, SwitchingRoutinesAndRediscovering)
{
    // The agent switches between two SerDes by registering the other routine
    // and running discovery again; a failed discovery shows in return_code.
    Set("idcode", "0x995957F");
    UseAgentRoad();
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_get_return_code(sdal_), 0);
    sdal_->client_data = nullptr; // the routine now answers 0
    sdal_register_sbus_fn(sdal_, AgentSbusRoutine, nullptr, nullptr);
    sdal_get_ip_info(sdal_, 0);
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalHandle, ConnectWithoutAnyFunctionFailsOnAnUnreachableServer)
{
    sdal_register_logging_fn(sdal_, sdal_built_in_logging_fn, nullptr, nullptr);
    sdal_connect(sdal_, "127.0.0.1", 1);
    EXPECT_EQ(sdal_->sdra, 1u);
    EXPECT_EQ((void *)sdal_->sbus_fn_2, (void *)sdal_sdra_sbus_fn);
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_STREQ(sdal_->sdra_server, "127.0.0.1");
    EXPECT_EQ(sdal_->tcp_port, 1);
    // A closed socket with reconnection disabled is left alone.
    sdal_->return_code = 0;
    sdal_->disable_reconnect = 1;
    EXPECT_EQ(sdal_reconnect(sdal_, "x"), 1);
    EXPECT_EQ(sdal_connection_status(sdal_), -1);
}

TEST_F(SdalHandle, CancelFlagIsSetAcrossAMillisecondOfLibraryTime)
{
    const u64 before = clock_.Peek();
    EXPECT_EQ(sdal_set_async_cancel_flag(sdal_, 1), 0u);
    EXPECT_GE(clock_.Peek() - before, 1000000u);
    EXPECT_EQ(sdal_get_async_cancel_flag(sdal_), 1u);
    EXPECT_EQ(sdal_set_async_cancel_flag(sdal_, 0), 1u);
}

TEST_F(SdalHandle, AccessorsAndRegistrationLog)
{
    UseAgentRoad();
    int marker = 0;
    sdal_bind_set(sdal_, &marker);
    EXPECT_EQ(sdal_bind_get(sdal_), &marker);
    EXPECT_EQ(sdal_get_chips(sdal_), 1u);
    sdal_->debug = 6;
    sdal_->debug_to_log_fn = 1;
    sdal_->hard_sbus_reset_fn = kelvra_hard_sbus_reset_fn;
    sdal_print_registration_info(sdal_);
    EXPECT_NE(Log().find("Communication method:      SBUS (SDRA: 0)"), std::string::npos);
    EXPECT_NE(Log().find("hard_sbus_reset_fn    : kelvra_hard_sbus_reset_fn"), std::string::npos);
    EXPECT_NE(Log().find("sbus_fn             : function@0x"), std::string::npos);
    sdal_register_scpu_int_fn(sdal_, nullptr);
    EXPECT_NE(Log().find("Called sdal_register_scpu_int_fn() registration function."), std::string::npos);
}

TEST(SdalHandleLifetime, DestructFreesEveryBuffer)
{
    // Run under the sanitizer: every buffer is freed once.
    Sdal_t *sdal = sdal_construct();
    sdal->addr_buffers[1][1][200] = strdup("image.rom");
    sdal_start_file_logging(sdal, "/nonexistent/log");
    sdal->communication_method = SDAL_OFFLINE;
    sdal_connect(sdal, nullptr, 0);
    kelvra_sbus_rd(sdal, 0xFE, 2);
    sdal_destruct(sdal);
    sdal_destruct(nullptr);
}

} // namespace
} // namespace zkt::test
