// The handle: construction with its defaults, destruction, registration of
// communication functions, the connection sequence and small accessors.
#include <stdlib.h>
#include <string.h>
#include "sdal_sockets.h"

#include "sdal.h"

const char *sdal_default_server = "localhost";
int sdal_default_port = 90;

namespace {

// The common registration step: the built-in JTAG function and IDCODE
// reader, and the SCPU interrupt functions, where the application set none.
void CommonRegistration(Sdal_t *sdal)
{
    if (!sdal->jtag_fn) {
        if (sdal->sdra)
            sdal->jtag_fn = kelvra_sdra_jtag_fn;
        else if (sdal->bit_banged_jtag_fn)
            sdal->jtag_fn = kelvra_jtag_fn;
    }
    if (!sdal->jtag_idcode_fn)
        sdal->jtag_idcode_fn = kelvra_get_jtag_idcode_fn;
    if (!sdal->parallel_serdes_int_fn)
        sdal->parallel_serdes_int_fn =
            sdal->serdes_int_fn ? kelvra_parallel_core_serdes_int_sbus_fn : kelvra_parallel_serdes_int_sbus_fn;
    if (!sdal->serdes_int_fn)
        sdal->serdes_int_fn = kelvra_serdes_scpu_int_sbus_fn;
}

struct NamedFn {
    const void *fn;
    const char *name;
};

const char *BuiltInName(const void *fn)
{
    static const NamedFn kBuiltIns[] = {
        {(const void *)&kelvra_offline_sbus_fn, "kelvra_offline_sbus_fn"},
        {(const void *)&kelvra_offline_open_fn, "kelvra_offline_open_fn"},
        {(const void *)&kelvra_offline_close_fn, "kelvra_offline_close_fn"},
        {(const void *)&sdal_sdra_sbus_fn, "sdal_sdra_sbus_fn"},
        {(const void *)&kelvra_sdra_open_fn, "kelvra_sdra_open_fn"},
        {(const void *)&kelvra_sdra_close_fn, "kelvra_sdra_close_fn"},
        {(const void *)&kelvra_sdra_i2c_read_fn, "kelvra_sdra_i2c_read_fn"},
        {(const void *)&kelvra_sdra_i2c_write_fn, "kelvra_sdra_i2c_write_fn"},
        {(const void *)&kelvra_sdra_mdio_fn, "kelvra_sdra_mdio_fn"},
        {(const void *)&kelvra_hard_sbus_reset_fn, "kelvra_hard_sbus_reset_fn"},
        {(const void *)&sdal_built_in_logging_fn, "sdal_built_in_logging_fn"},
        {(const void *)&kelvra_mdio_sbus_fn, "kelvra_mdio_sbus_fn"},
        {(const void *)&kelvra_i2c_sbus_fn, "kelvra_i2c_sbus_fn"},
        {(const void *)&kelvra_jtag_sbus_fn, "kelvra_jtag_sbus_fn"},
        {(const void *)&kelvra_jtag_fn, "kelvra_jtag_fn"},
        {(const void *)&kelvra_sdra_jtag_fn, "kelvra_sdra_jtag_fn"},
        {(const void *)&kelvra_get_jtag_idcode_fn, "kelvra_get_jtag_idcode_fn"},
        {(const void *)&kelvra_serdes_scpu_int_sbus_fn, "kelvra_serdes_scpu_int_sbus_fn"},
        {(const void *)&kelvra_parallel_serdes_int_sbus_fn, "kelvra_parallel_serdes_int_sbus_fn"},
        {(const void *)&kelvra_parallel_core_serdes_int_sbus_fn, "kelvra_parallel_core_serdes_int_sbus_fn"},
    };
    for (const NamedFn &entry : kBuiltIns) {
        if (entry.fn == fn)
            return entry.name;
    }
    return nullptr;
}

void PrintFn(Sdal_t *sdal, const char *label, const void *fn)
{
    if (!fn)
        return;
    const char *name = BuiltInName(fn);
    if (name)
        SDAL_LOG(sdal, SDAL_DEBUG6, "%-22s: %-s\n", label, name);
    else
        SDAL_LOG(sdal, SDAL_DEBUG6, "%-20s: function@0x%lx\n", label, (unsigned long)(uintptr_t)fn);
}

} // namespace

extern "C" {

Sdal_t *sdal_construct(void)
{
    Sdal_t *sdal = (Sdal_t *)calloc(1, sizeof(Sdal_t));
    if (!sdal)
        return nullptr;
    sdal->data_char = (char *)calloc(1, SDAL_DATA_CHAR_SIZE);
    sdal->sdra_server = strdup(sdal_default_server);
    if (!sdal->data_char || !sdal->sdra_server) {
        free(sdal->data_char);
        free(sdal->sdra_server);
        free(sdal);
        return nullptr;
    }
    sdal->data_char_end = sdal->data_char;
    sdal->data_char_size = SDAL_DATA_CHAR_SIZE;
    sdal->log_time_stamps = 1;
    sdal->scpu_int_timeout = 500;
    sdal->sbus_mdio_timeout = 100;
    sdal->chips = 1;
    sdal->sbus_rings = 1;
    sdal->max_cmds_buffered = 1000;
    memset(sdal->jtag_bits, '0', 128);
    sdal->jtag_bits[128] = '\0';
    sdal->socket = -1;
    sdal->tcp_port = sdal_default_port;
    sdal->i2c_base_addr = 0x40;
    sdal->jtag_sbus_opcode = 0x180;
    memset(sdal->lsb_rev, -2, sizeof sdal->lsb_rev);
    return sdal;
}

void sdal_destruct(Sdal_t *sdal)
{
    if (!sdal)
        return;
    for (uint chip = 0; chip < SDAL_MAX_CHIPS; chip++)
        for (uint ring = 0; ring < SDAL_MAX_RINGS; ring++)
            for (uint addr = 0; addr < 256; addr++)
                free(sdal->addr_buffers[chip][ring][addr]);
    sdal_close_connection(sdal);
    free(sdal->cmd_buffer);
    free(sdal->data_char);
    free(sdal->log);
    free(sdal->sdra_server);
    free(sdal->offline_regs);
    free(sdal->log_file_name);
    for (uint chip = 0; chip < SDAL_MAX_CHIPS; chip++) {
        free(sdal->chip_name[chip]);
        free(sdal->chip_rev[chip]);
    }
    free(sdal);
}

#define SDAL_REGISTERED(sdal) SDAL_LOG((sdal), SDAL_DEBUG6, "Called %s() registration function.\n", __func__)

int sdal_register_sbus_fn(Sdal_t *sdal, sdal_sbus_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn)
{
    SDAL_REGISTERED(sdal);
    sdal->sbus_fn = fn;
    sdal->comm_open_fn = open_fn;
    sdal->comm_close_fn = close_fn;
    sdal->communication_method = SDAL_SBUS;
    sdal->sbus_fn_2 = nullptr;
    CommonRegistration(sdal);
    return 0;
}

int sdal_register_mdio_fn(Sdal_t *sdal, sdal_mdio_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn)
{
    SDAL_REGISTERED(sdal);
    sdal->mdio_fn = fn;
    sdal->comm_open_fn = open_fn;
    sdal->comm_close_fn = close_fn;
    sdal->communication_method = SDAL_MDIO;
    sdal->sbus_fn = kelvra_mdio_sbus_fn;
    sdal->sbus_fn_2 = nullptr;
    CommonRegistration(sdal);
    return 0;
}

int sdal_register_i2c_fn(Sdal_t *sdal, sdal_i2c_fn_t rd, sdal_i2c_fn_t wr, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn)
{
    SDAL_REGISTERED(sdal);
    sdal->i2c_read_fn = rd;
    sdal->i2c_write_fn = wr;
    sdal->comm_open_fn = open_fn;
    sdal->comm_close_fn = close_fn;
    sdal->communication_method = SDAL_I2C;
    sdal->sbus_fn = kelvra_i2c_sbus_fn;
    sdal->sbus_fn_2 = nullptr;
    CommonRegistration(sdal);
    return 0;
}

int sdal_register_jtag_fn(Sdal_t *sdal, sdal_jtag_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn)
{
    SDAL_REGISTERED(sdal);
    sdal->jtag_fn = fn;
    sdal->comm_open_fn = open_fn;
    sdal->comm_close_fn = close_fn;
    sdal->communication_method = SDAL_JTAG;
    sdal->sbus_fn = kelvra_jtag_sbus_fn;
    sdal->sbus_fn_2 = nullptr;
    CommonRegistration(sdal);
    return 0;
}

int sdal_register_bit_banged_jtag_fn(Sdal_t *sdal, sdal_bb_jtag_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn)
{
    SDAL_REGISTERED(sdal);
    sdal->bit_banged_jtag_fn = fn;
    sdal->comm_open_fn = open_fn;
    sdal->comm_close_fn = close_fn;
    sdal->communication_method = SDAL_BB_JTAG;
    sdal->sbus_fn = kelvra_jtag_sbus_fn;
    sdal->sbus_fn_2 = nullptr;
    sdal->jtag_fn = kelvra_jtag_fn;
    CommonRegistration(sdal);
    return 0;
}

int sdal_register_jtag_idcode_fn(Sdal_t *sdal, sdal_idcode_fn_t fn)
{
    SDAL_REGISTERED(sdal);
    sdal->jtag_idcode_fn = fn;
    return 0;
}

int sdal_register_scpu_int_fn(Sdal_t *sdal, sdal_int_fn_t fn)
{
    SDAL_REGISTERED(sdal);
    sdal->serdes_int_fn = fn;
    return 0;
}

int sdal_register_hard_sbus_reset_fn(Sdal_t *sdal, sdal_hard_reset_fn_t fn)
{
    SDAL_REGISTERED(sdal);
    sdal->hard_sbus_reset_fn = fn;
    return 0;
}

int sdal_register_parallel_serdes_int_fn(Sdal_t *sdal, sdal_parallel_int_fn_t fn)
{
    SDAL_REGISTERED(sdal);
    sdal->parallel_serdes_int_fn = fn;
    return 0;
}

int sdal_register_logging_fn(Sdal_t *sdal, sdal_log_fn_t fn, sdal_log_oc_fn_t open_fn, sdal_log_oc_fn_t close_fn)
{
    SDAL_REGISTERED(sdal);
    sdal->log_fn = fn;
    sdal->log_open_fn = open_fn;
    sdal->log_close_fn = close_fn;
    return 0;
}

void sdal_print_registration_info(Sdal_t *sdal)
{
    if ((sdal->debug & 0xF) < SDAL_DEBUG6)
        return; // every line below is a level-6 message; the agent's road runs this per operation
    SDAL_LOG(sdal, SDAL_DEBUG6, "Communication method:      %s (SDRA: %x)\n",
             sdal_comm_method_to_str((int)sdal->communication_method), sdal->sdra);
    PrintFn(sdal, "comm_open_fn", (const void *)sdal->comm_open_fn);
    PrintFn(sdal, "comm_close_fn", (const void *)sdal->comm_close_fn);
    PrintFn(sdal, "sbus_fn", (const void *)sdal->sbus_fn);
    PrintFn(sdal, "sbus_fn_2", (const void *)sdal->sbus_fn_2);
    PrintFn(sdal, "jtag_fn", (const void *)sdal->jtag_fn);
    PrintFn(sdal, "bit_banged_jtag_fn", (const void *)sdal->bit_banged_jtag_fn);
    PrintFn(sdal, "jtag_idcode_fn", (const void *)sdal->jtag_idcode_fn);
    PrintFn(sdal, "i2c_read_fn", (const void *)sdal->i2c_read_fn);
    PrintFn(sdal, "i2c_write_fn", (const void *)sdal->i2c_write_fn);
    PrintFn(sdal, "mdio_fn", (const void *)sdal->mdio_fn);
    PrintFn(sdal, "serdes_int_fn", (const void *)sdal->serdes_int_fn);
    PrintFn(sdal, "parallel_serdes_int_fn", (const void *)sdal->parallel_serdes_int_fn);
    PrintFn(sdal, "hard_sbus_reset_fn", (const void *)sdal->hard_sbus_reset_fn);
    PrintFn(sdal, "pmi_fn", sdal->pmi_fn);
    PrintFn(sdal, "log_fn", (const void *)sdal->log_fn);
    PrintFn(sdal, "log_open_fn", (const void *)sdal->log_open_fn);
    PrintFn(sdal, "log_close_fn", (const void *)sdal->log_close_fn);
}

void sdal_connect(Sdal_t *sdal, const char *server, int port)
{
    if (server) {
        if (!sdal->sdra_server) {
            SDAL_FAIL(sdal, "sdal_connect() called using Sdal_t struct that wasn't initialized.\n");
            return;
        }
        char *copy = sdal_strdup(sdal, server);
        if (!copy)
            return;
        free(sdal->sdra_server);
        sdal->sdra_server = copy;
    }
    if (port != 0)
        sdal->tcp_port = port;
    if (sdal->sbus_fn || sdal->sbus_fn_2) {
        SDAL_LOG(sdal, SDAL_DEBUG3, "%s() called and SBus function has been registered.\n", __func__);
        sdal_print_registration_info(sdal);
    } else {
        SDAL_LOG(sdal, SDAL_DEBUG3,
                 "%s() called and no SBus function has been registered. Calling sdal_register_built_in_fn() to attempt "
                 "to register built-in functions.\n",
                 __func__);
        const uint method = sdal->communication_method;
        sdal->sdra = (method == SDAL_GPIO_MDIO || method == SDAL_SYSTEM_I2C || method == SDAL_BB_GPIO_JTAG ||
                      method == SDAL_OFFLINE)
                         ? 0
                         : 1;
        if (!sdal->hard_sbus_reset_fn)
            sdal->hard_sbus_reset_fn = kelvra_hard_sbus_reset_fn;
        if (!sdal->log_fn)
            sdal->log_fn = sdal_built_in_logging_fn;
        if (sdal->sdra) {
            sdal->sbus_fn = nullptr;
            sdal->sbus_fn_2 = sdal_sdra_sbus_fn;
            sdal->comm_open_fn = kelvra_sdra_open_fn;
            sdal->comm_close_fn = kelvra_sdra_close_fn;
            CommonRegistration(sdal);
            sdal->communication_method = method;
            sdal->i2c_write_fn = kelvra_sdra_i2c_write_fn;
            sdal->i2c_read_fn = kelvra_sdra_i2c_read_fn;
            sdal->mdio_fn = kelvra_sdra_mdio_fn;
            if (sdal_is_i2c_communication_method(sdal))
                sdal_register_i2c_fn(sdal, kelvra_sdra_i2c_read_fn, kelvra_sdra_i2c_write_fn, kelvra_sdra_open_fn,
                                     kelvra_sdra_close_fn);
            else if (sdal_is_mdio_communication_method(sdal))
                sdal_register_mdio_fn(sdal, kelvra_sdra_mdio_fn, kelvra_sdra_open_fn, kelvra_sdra_close_fn);
        }
        if (method == SDAL_JTAG || method == SDAL_BB_JTAG)
            sdal_register_jtag_fn(sdal, method == SDAL_JTAG ? kelvra_sdra_jtag_fn : kelvra_jtag_fn,
                                  kelvra_sdra_open_fn, kelvra_sdra_close_fn);
        if (method == SDAL_OFFLINE) {
            sdal->sbus_fn = kelvra_offline_sbus_fn;
            sdal->sbus_fn_2 = nullptr;
            sdal->comm_open_fn = kelvra_offline_open_fn;
            sdal->comm_close_fn = kelvra_offline_close_fn;
        }
        sdal->communication_method = method;
        sdal_print_registration_info(sdal);
        if (!sdal->sbus_fn && !sdal->sbus_fn_2)
            SDAL_FAIL(sdal, "SDAL SBus function not registered.\n");
    }
    if (sdal->socket < 0 && sdal->comm_open_fn)
        sdal->comm_open_fn(sdal);
    SDAL_LOG(sdal, SDAL_DEBUG3, "Current sdal->socket: %d. return_code = %d\n", sdal->socket, sdal->return_code);
}

int sdal_reconnect(Sdal_t *sdal, const char *command)
{
    if (sdal->socket >= 0 || sdal->disable_reconnect)
        return 1;
    const int before = sdal->return_code;
    sdal_connect(sdal, nullptr, 0);
    if (sdal->return_code == before)
        return 0;
    SDAL_FAIL(sdal, "The command \"%s\" was sent to a closed socket.\n", command ? command : "");
    sdal->reply_value = 0;
    if (sdal->data_char) {
        sdal->data_char[0] = '\0';
        sdal->data_char_end = sdal->data_char;
    }
    return -1;
}

void sdal_close_connection(Sdal_t *sdal)
{
    sdal->suppress_errors++;
    SDAL_LOG(sdal, SDAL_DEBUG1, "Closing connection to %s:%d (socket #%d).\n", sdal->sdra_server ? sdal->sdra_server : "",
             sdal->tcp_port, sdal->socket);
    sdal->suppress_errors--;
    if (sdal->socket >= 0 && sdal->cmds_buffered > 0)
        kelvra_sdra_flush(sdal);
    if (sdal->comm_close_fn)
        sdal->comm_close_fn(sdal);
    sdal->socket = -1;
    if (!sdal->sbus_fn && sdal->sbus_fn_2 == sdal_sdra_sbus_fn)
        sdal->sbus_fn_2 = nullptr;
}

int sdal_connection_status(Sdal_t *sdal)
{
    if (sdal->socket < 0)
        return -1;
    if (!sdal->sdra)
        return 0;
    kelvra_sdra_send_command(sdal, "version");
    int error = 0;
    socklen_t length = sizeof error;
    if (sdal->socket >= 0)
        getsockopt(sdal->socket, SOL_SOCKET, SO_ERROR, (char *)&error, &length);
    SDAL_LOG(sdal, SDAL_DEBUG8, "socket: %d getsockopt: %d errno: %s\n", sdal->socket, error, sdal_tcp_strerr());
    return error;
}

int sdal_get_return_code(Sdal_t *sdal)
{
    const int code = sdal->return_code;
    sdal->return_code = 0;
    return code;
}

uint sdal_get_chips(Sdal_t *sdal) { return sdal->chips; }
void sdal_bind_set(Sdal_t *sdal, void *value) { sdal->bind_data = value; }
void *sdal_bind_get(Sdal_t *sdal) { return sdal->bind_data; }

uint sdal_set_async_cancel_flag(Sdal_t *sdal, uint flag)
{
    const uint previous = sdal->async_cancel;
    sdal->async_cancel = flag;
    ms_sleep(1);
    sdal->async_cancel = flag;
    return previous;
}

uint sdal_get_async_cancel_flag(Sdal_t *sdal) { return sdal->async_cancel; }

int sdal_is_mdio_communication_method(Sdal_t *sdal)
{
    return sdal->communication_method == SDAL_MDIO || sdal->communication_method == SDAL_GPIO_MDIO;
}
int sdal_is_i2c_communication_method(Sdal_t *sdal)
{
    return sdal->communication_method == SDAL_I2C || sdal->communication_method == SDAL_SYSTEM_I2C;
}
int sdal_is_jtag_communication_method(Sdal_t *sdal)
{
    return sdal->communication_method >= SDAL_JTAG && sdal->communication_method <= SDAL_BB_GPIO_JTAG;
}
int sdal_is_sbus_communication_method(Sdal_t *sdal)
{
    return sdal->communication_method == SDAL_SBUS || sdal->communication_method == SDAL_OFFLINE;
}
int sdal_is_sdra_communication_method(Sdal_t *sdal) { return (int)sdal->sdra; }

} // extern "C"
