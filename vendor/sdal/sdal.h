/* The SerDes access library: the handle, its communication functions, SBus
 * access, discovery, addressing, logging and the remote (SDRA) client. Plain C
 * interface: structures, function pointers and integer status codes. */
#ifndef SDAL_H
#define SDAL_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Gives C and C++ callers one interface to SerDes reached over an SBus, centred on the Sdal_t
   handle that most calls take first. The handle keeps the registered access functions, the
   connection, tables of what is known about each device, the log and a return code that callers
   use to detect failure. Access is pluggable: function types describe each kind of transport,
   registration calls accept matching functions, and offline and remote implementations with
   fitting signatures are declared as well. Sleeping and connecting go through hooks that belong to
   the process and not to a handle. Packed addresses and the Kelvra_addr_t record are two forms of
   the same device address. */
#define SDAL_VERSION "2.7.2"
/* Together with SDAL_MAX_RINGS this sizes the tables inside the handle: 2 chips by 2 rings by 256
   addresses is 1024 entries each. Changing either moves the fields behind the tables, so
   everything that includes this header must be rebuilt together. */
#define SDAL_MAX_CHIPS 2
#define SDAL_MAX_RINGS 2
#define SDAL_CMD_BUFFER_SIZE 32128
#define SDAL_DATA_CHAR_SIZE 1024
/* A reply line longer than this is refused rather than grown without end. */
#define SDAL_MAX_REPLY_SIZE (4 * 1024 * 1024)
/* Connection attempts of the SDRA open before it gives up. */
#define SDAL_MAX_CONNECT_ATTEMPTS 200

/* Some C libraries declare the same name in sys/types.h. C11 and C++ accept a repeated typedef as
   long as the type is identical, so this one must stay unsigned int. */
typedef unsigned int uint;
/* Needed ahead of the structure itself, because the function types below take a handle and the
   structure in turn holds pointers of those types. */
typedef struct _Sdal_t Sdal_t;

/* Log types. */
enum {
    /* Each debug constant equals its level, 0 to 15, so a numeric level can be passed where a log
       type is expected. Other kinds of entry start at 16. */
    SDAL_DEBUG0 = 0, SDAL_DEBUG1, SDAL_DEBUG2, SDAL_DEBUG3, SDAL_DEBUG4, SDAL_DEBUG5, SDAL_DEBUG6,
    SDAL_DEBUG7, SDAL_DEBUG8, SDAL_DEBUG9, SDAL_DEBUG10, SDAL_DEBUG11, SDAL_DEBUG12, SDAL_DEBUG13,
    SDAL_DEBUG14, SDAL_DEBUG15,
    SDAL_MEM_LOG = 16, SDAL_DATA_CHAR = 17, SDAL_DATA_CHAR_ADD = 18, SDAL_ERROR = 19, SDAL_WARNING = 20, SDAL_INFO = 21
};

/* Communication methods. */
enum {
    /* SDAL_SBUS is 0, so a zeroed method field reads as SBus and not as unset. */
    SDAL_SBUS = 0, SDAL_MDIO = 1, SDAL_GPIO_MDIO = 2, SDAL_I2C = 3, SDAL_SYSTEM_I2C = 4, SDAL_JTAG = 5,
    SDAL_BB_JTAG = 6, SDAL_BB_GPIO_JTAG = 7, SDAL_OFFLINE = 8
};

/* Counts from 1, which leaves 0 in a zeroed process_id entry distinct from all three. */
enum { PROCESS_B = 1, PROCESS_E = 2, PROCESS_F = 3 };

/* The data word is passed by pointer, so the function can hand a value back through it as well as
   take one. */
typedef uint (*sdal_sbus_fn_t)(Sdal_t *, uint addr, unsigned char reg, unsigned char command, uint *data);
/* A type of its own because of the extra argument: calling a function through a pointer with a
   different parameter list is undefined, so the handle has a separate slot for each form. */
typedef uint (*sdal_sbus_fn_2_t)(Sdal_t *, uint addr, unsigned char reg, unsigned char command, uint *data, int recv_data_back);
typedef int (*sdal_comm_fn_t)(Sdal_t *);
typedef int (*sdal_hard_reset_fn_t)(Sdal_t *, uint addr);
typedef uint (*sdal_idcode_fn_t)(Sdal_t *, uint chip);
/* One type serves reading and writing, hence the non-const bytes even for a write. The compiler
   cannot notice when the two functions are swapped. */
typedef int (*sdal_i2c_fn_t)(Sdal_t *, uint dev_addr, uint length, unsigned char *bytes);
/* A single function carries out every MDIO operation, selected by op; the data argument is passed
   for reads too. */
typedef uint (*sdal_mdio_fn_t)(Sdal_t *, int op, uint port, uint device, uint reg_addr, uint data);
typedef char *(*sdal_jtag_fn_t)(Sdal_t *, int opcode, int length, const char *bits, int want_reply);
typedef int (*sdal_bb_jtag_fn_t)(Sdal_t *, int tms, int tdi, int trst_l, int get_tdo);
typedef int (*sdal_int_fn_t)(Sdal_t *, uint addr, int int_code, int int_data);
/* Declared at file scope first: in C, a structure named for the first time inside a parameter list
   is local to that list, and the type below would then match no real function. */
struct Kelvra_addr_t;
typedef int (*sdal_parallel_int_fn_t)(Sdal_t *, struct Kelvra_addr_t *list, int int_code, int int_data);
/* The text comes with its length, so an implementation need not measure it.
   sdal_built_in_logging_fn has this signature. */
typedef int (*sdal_log_fn_t)(Sdal_t *, int log_sel, const char *text, int length);
typedef int (*sdal_log_oc_fn_t)(Sdal_t *);

/* The fields are open to users and not only to the library: qxd_serdes.cpp reads return_code and
   changes debug directly, so renaming or redefining either affects code outside the library. */
struct _Sdal_t {
    void *client_data;
    /* qxdSerdesGetEye replaces this for the length of one capture and then restores it. */
    uint debug;
    uint verbose;
    int suppress_errors;
    uint upgrade_warnings;
    uint enable_failure_dumps;
    uint scpu_int_only;
    uint debug_to_log_fn;
    uint stream_logging;
    uint stream_err_logging;
    char *log_file_name;
    uint log_time_stamps;
    int scpu_int_timeout;
    int sbus_mdio_timeout;
    uint communication_method;
    uint chips;
    uint sbus_rings;
    int max_cmds_buffered;
    uint prior_connection;
    uint disable_reconnect;
    int cmds_buffered;
    uint capabilities;
    uint sdra;
    uint tap_gen;
    uint sbus_commands;
    int errors;
    int warnings;
    int reply_value;
    /* sdal_register_sbus_fn accepts only the first of these two forms, the one without
       recv_data_back. */
    sdal_sbus_fn_t sbus_fn;
    sdal_sbus_fn_2_t sbus_fn_2;
    sdal_hard_reset_fn_t hard_sbus_reset_fn;
    /* One pair for the whole handle, although five registration calls each take an open and a
       close function; there is no room to keep pairs for two transports side by side. Logging has
       its own pair further down. */
    sdal_comm_fn_t comm_open_fn;
    sdal_comm_fn_t comm_close_fn;
    sdal_idcode_fn_t jtag_idcode_fn;
    void *pmi_fn;
    /* Write stands before read here, while sdal_register_i2c_fn takes the read function first. */
    sdal_i2c_fn_t i2c_write_fn;
    sdal_i2c_fn_t i2c_read_fn;
    sdal_mdio_fn_t mdio_fn;
    sdal_jtag_fn_t jtag_fn;
    sdal_bb_jtag_fn_t bit_banged_jtag_fn;
    sdal_int_fn_t serdes_int_fn;
    sdal_log_fn_t log_fn;
    sdal_log_oc_fn_t log_open_fn;
    sdal_log_oc_fn_t log_close_fn;
    sdal_parallel_int_fn_t parallel_serdes_int_fn;
    void *bind_data;
    /* Volatile makes the compiler read it afresh on each access, so a long loop can see a change
       made from outside it. It gives no ordering for other data shared between threads. */
    volatile uint async_cancel;
    /* Untyped, so this header does not depend on the PHY's headers. */
    void *qxd_dev;
    uint *offline_regs;
    int jtag_opcode;
    unsigned char jtag_sbus_toggle[SDAL_MAX_CHIPS][SDAL_MAX_RINGS];
    char jtag_bits[129];
    uint curr_chip;
    char *cmd_buffer;
    char *cmd_buffer_end;
    char *chip_name[SDAL_MAX_CHIPS];
    char *chip_rev[SDAL_MAX_CHIPS];
    char *sdra_server;
    int socket;
    int tcp_port;
    uint jtag_idcode[SDAL_MAX_CHIPS];
    uint process_id[SDAL_MAX_CHIPS];
    uint mdio_addr[SDAL_MAX_CHIPS];
    uint mdio_base_port;
    uint i2c_base_addr;
    uint jtag_sbus_opcode;
    /* Indexed by chip, ring and SBus address. An unsigned char address always fits the 256
       entries, but chip and ring are unsigned char in Kelvra_addr_t too and only 0 and 1 are valid
       here, so those two need a range check before any lookup. */
    unsigned short ip_rev[SDAL_MAX_CHIPS][SDAL_MAX_RINGS][256];
    unsigned short firm_rev[SDAL_MAX_CHIPS][SDAL_MAX_RINGS][256];
    unsigned short firm_build[SDAL_MAX_CHIPS][SDAL_MAX_RINGS][256];
    unsigned char scpu_running[SDAL_MAX_CHIPS][SDAL_MAX_RINGS][256];
    unsigned char ip_type[SDAL_MAX_CHIPS][SDAL_MAX_RINGS][256];
    /* Marked signed because plain char is unsigned on some platforms, where a stored -1 would read
       back as 255. */
    signed char lsb_rev[SDAL_MAX_CHIPS][SDAL_MAX_RINGS][256];
    unsigned char max_sbus_addr[SDAL_MAX_CHIPS][SDAL_MAX_RINGS];
    char *addr_buffers[SDAL_MAX_CHIPS][SDAL_MAX_RINGS][256];
    /* qxd_serdes.cpp takes a fall in this value during a call as failure. Raising or clearing it
       in the middle of an operation would hide a failure recorded before that point. */
    int return_code;
    /* Start, end and size describe one growing buffer and must change together, since a
       reallocation can move it; log, log_end and log_size form the same kind of set. */
    char *data_char;
    char *data_char_end;
    int data_char_size;
    char *log;
    char *log_end;
    int log_size;
    char *log_last_entry;
    char *log_last_error;
};

/* Unpacked SBus address. */
typedef struct Kelvra_addr_t {
    /* Held as unsigned char, so a number above 255 is cut when stored: 256 becomes 0. */
    unsigned char chip;
    unsigned char ring;
    unsigned char sbus;
    unsigned char lane;
    uint results;
    uint64_t bigint_results;
    uint group_addr;
    /* Spelled with the struct tag because the typedef name does not exist until the closing line.
       Lists built on this link are what the parallel interrupt and group functions take. */
    struct Kelvra_addr_t *next;
} Kelvra_addr_t;

/* Settings of the build. */
extern const char *sdal_default_server;
/* A plain variable like the server name above it, so an assignment is seen by the whole process. */
extern int sdal_default_port;

/* The clock hook: every sleep of the library goes through it. */
typedef void (*sdal_sleep_hook_t)(void *context, uint milliseconds);
/* Takes no handle, so one hook serves every handle in the process. The context must stay valid for
   as long as the hook is set. */
void sdal_set_sleep_hook(sdal_sleep_hook_t hook, void *context);
void ms_sleep(uint milliseconds);

/* The connect hook: when set, the remote client's connect() calls go through
 * it (a simulated network stands there); it answers as connect() does, errno
 * included. */
struct sockaddr;
/* The structure is only declared and the length is a uint, which keeps the system's socket headers
   out of this one. */
typedef int (*sdal_connect_hook_t)(void *context, int socket, const struct sockaddr *address, uint length);
void sdal_set_connect_hook(sdal_connect_hook_t hook, void *context);

/* Handle, registrations and connection. */
Sdal_t *sdal_construct(void);
/* Handle in qxd_serdes.cpp tests only for null, so a PHY record that still points at a destroyed
   handle would pass its check; the record's pointer has to be cleared along with it. */
void sdal_destruct(Sdal_t *sdal);
int sdal_register_sbus_fn(Sdal_t *sdal, sdal_sbus_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn);
int sdal_register_mdio_fn(Sdal_t *sdal, sdal_mdio_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn);
/* Both function arguments have the same type, so exchanging rd and wr compiles without a warning. */
int sdal_register_i2c_fn(Sdal_t *sdal, sdal_i2c_fn_t rd, sdal_i2c_fn_t wr, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn);
int sdal_register_jtag_fn(Sdal_t *sdal, sdal_jtag_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn);
int sdal_register_bit_banged_jtag_fn(Sdal_t *sdal, sdal_bb_jtag_fn_t fn, sdal_comm_fn_t open_fn, sdal_comm_fn_t close_fn);
int sdal_register_jtag_idcode_fn(Sdal_t *sdal, sdal_idcode_fn_t fn);
int sdal_register_scpu_int_fn(Sdal_t *sdal, sdal_int_fn_t fn);
int sdal_register_hard_sbus_reset_fn(Sdal_t *sdal, sdal_hard_reset_fn_t fn);
int sdal_register_parallel_serdes_int_fn(Sdal_t *sdal, sdal_parallel_int_fn_t fn);
int sdal_register_logging_fn(Sdal_t *sdal, sdal_log_fn_t fn, sdal_log_oc_fn_t open_fn, sdal_log_oc_fn_t close_fn);
/* Returns nothing, unlike sdal_reconnect, so the outcome has to be looked up on the handle
   afterwards. */
void sdal_connect(Sdal_t *sdal, const char *server, int port);
int sdal_reconnect(Sdal_t *sdal, const char *command);
void sdal_close_connection(Sdal_t *sdal);
int sdal_connection_status(Sdal_t *sdal);
int sdal_get_return_code(Sdal_t *sdal);
uint sdal_get_chips(Sdal_t *sdal);
void sdal_bind_set(Sdal_t *sdal, void *value);
void *sdal_bind_get(Sdal_t *sdal);
uint sdal_set_async_cancel_flag(Sdal_t *sdal, uint flag);
uint sdal_get_async_cancel_flag(Sdal_t *sdal);
void sdal_print_registration_info(Sdal_t *sdal);
int sdal_is_mdio_communication_method(Sdal_t *sdal);
int sdal_is_i2c_communication_method(Sdal_t *sdal);
int sdal_is_jtag_communication_method(Sdal_t *sdal);
int sdal_is_sbus_communication_method(Sdal_t *sdal);
int sdal_is_sdra_communication_method(Sdal_t *sdal);

/* SBus access. */
uint kelvra_sbus(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint data, int recv_data_back);
/* Any 32-bit value can be register data, so the result alone cannot show a failed read; compare
   the return code before and after, as OnSerdes does. */
uint kelvra_sbus_rd(Sdal_t *sdal, uint addr, unsigned char reg);
uint kelvra_sbus_wr(Sdal_t *sdal, uint addr, unsigned char reg, uint data);
uint kelvra_sbus_wr_flush(Sdal_t *sdal, uint addr, unsigned char reg, uint data);
/* Data comes before mask, and as both are uint the compiler accepts them in either order. */
uint kelvra_sbus_rmw(Sdal_t *sdal, uint addr, unsigned char reg, uint data, uint mask);
/* Both arrays need count entries, one register number and one result for each. */
int kelvra_sbus_rd_array(Sdal_t *sdal, uint addr, uint count, const unsigned char *regs, uint *values);
uint kelvra_sbus_reset(Sdal_t *sdal, uint addr, int hard);
int kelvra_hard_sbus_reset_fn(Sdal_t *sdal, uint addr);
void sdal_set_sbus_tap_reset_sel(Sdal_t *sdal, uint chip, int value);
int kelvra_diag_sbus_rw_test(Sdal_t *sdal, uint addr, int cycles);
/* This function and the open and close functions after it fit the parameters of
   sdal_register_sbus_fn. */
uint kelvra_offline_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data);
int kelvra_offline_open_fn(Sdal_t *sdal);
int kelvra_offline_close_fn(Sdal_t *sdal);
int kelvra_sbm_get_sbus_clock_divider(Sdal_t *sdal, uint addr);
int kelvra_sbm_set_sbus_clock_divider(Sdal_t *sdal, uint addr, uint divider);

/* Discovery. */
typedef struct {
    uint idcode;
    const char *name;
    const char *rev;
    uint process;
    uint sbus_rings;
} Kelvra_chip_id_t;
/* Declared without a length, so sizeof does not work on it here; loops must be bounded by
   kelvra_chip_id_count. */
extern const Kelvra_chip_id_t kelvra_chip_id[];
extern const int kelvra_chip_id_count;
int sdal_get_ip_info(Sdal_t *sdal, int chip_reset);
void sdal_set_ip_type(Sdal_t *sdal, uint addr);
uint sdal_get_ip_type(Sdal_t *sdal, uint addr);
uint sdal_get_ip_rev(Sdal_t *sdal, uint addr);
uint sdal_get_firmware_rev(Sdal_t *sdal, uint addr);
uint sdal_get_firmware_build(Sdal_t *sdal, uint addr);
int sdal_get_lsb_rev(Sdal_t *sdal, uint addr);
int sdal_get_scpu_running_flag(Sdal_t *sdal, uint addr);
void sdal_set_scpu_running_flag(Sdal_t *sdal, uint addr, int value);
uint sdal_get_process_id(Sdal_t *sdal, uint chip);
const char *sdal_get_process_id_str(Sdal_t *sdal, uint chip);
uint sdal_get_sdrev(Sdal_t *sdal, uint addr);
int sdal_get_interrupt_rev(Sdal_t *sdal, uint addr, int interrupt);
uint sdal_get_jtag_idcode(Sdal_t *sdal, uint chip);
const char *sdal_get_chip_name(Sdal_t *sdal, uint chip);
const char *sdal_get_chip_rev_str(Sdal_t *sdal, uint chip);
uint sdal_get_max_sbus_addr(Sdal_t *sdal, uint addr);
int sdal_is_octal_p1(Sdal_t *sdal, uint addr);
/* In this family count must equal the number of values that follow. Variadic arguments are not
   checked, so a count of 3 followed by two values reads an argument that was never passed. */
int sdal_check_ip_type(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...);
int sdal_check_ip_type_exists(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...);
int sdal_check_process(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...);
int sdal_check_firmware_rev(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...);
int sdal_check_firmware_build(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...);
int sdal_check_sdrev(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...);
void sdal_set_chip(Sdal_t *sdal, uint chip);
void sdal_set_chip_by_addr(Sdal_t *sdal, uint addr);
int kelvra_scpu_wait_for_upload(Sdal_t *sdal, uint addr);
int kelvra_twi_wait_for_complete(Sdal_t *sdal, uint addr);

/* Addressing. */
int kelvra_addr_to_struct(uint addr, Kelvra_addr_t *record);
uint kelvra_struct_to_addr(const Kelvra_addr_t *record);
void kelvra_addr_init(Kelvra_addr_t *record);
uint kelvra_addr_init_broadcast(Kelvra_addr_t *record);
uint kelvra_make_addr3(int chip, int ring, int sbus);
uint kelvra_make_addr4(int chip, int ring, int sbus, int lane);
uint kelvra_make_sbus_addr(uint addr, int sbus);
/* qxdSerdesGetRevision uses this with address 1 to ask for the SBus master's firmware revision
   next to that of SerDes 1. */
uint kelvra_make_sbus_master_addr(uint addr);
uint kelvra_make_sbus_controller_addr(uint addr);
uint kelvra_make_serdes_broadcast_addr(uint addr);
uint kelvra_make_sbus_lane_addr(uint addr, int lane);
int sdal_check_broadcast_address(Sdal_t *sdal, uint addr, const char *caller, int line, int report);
/* The caller owns start, stop and current, which carry the state of the walk into
   sdal_broadcast_next. Mind the order: current is fourth after the address here but first there,
   and all are of the same pointer type. */
int sdal_broadcast_first(Sdal_t *sdal, Kelvra_addr_t *addr, Kelvra_addr_t *start, Kelvra_addr_t *stop,
                         Kelvra_addr_t *current, uint flags);
int sdal_broadcast_next(Sdal_t *sdal, Kelvra_addr_t *current, Kelvra_addr_t *start, Kelvra_addr_t *stop, uint flags);
const char *sdal_addr_to_str(uint addr);
int sdal_str_to_addr(const char *text, char **end, uint *addr);
Kelvra_addr_t *kelvra_addr_new(Sdal_t *sdal);
Kelvra_addr_t *kelvra_addr_new_from_struct(Sdal_t *sdal, const Kelvra_addr_t *record);
void kelvra_addr_delete(Sdal_t *sdal, Kelvra_addr_t *list);
void kelvra_print_addr_list(Sdal_t *sdal, int level, Kelvra_addr_t *list, const char *file, int line);
void kelvra_group_setup(Sdal_t *sdal, Kelvra_addr_t *list);
void kelvra_group_clear(Sdal_t *sdal, Kelvra_addr_t *list);
Kelvra_addr_t *kelvra_group_get_next(Kelvra_addr_t *record);
uint kelvra_group_get_addr(Kelvra_addr_t *record);
/* Gets the head pointer by value and returns nothing, so the caller's pointer to the list stays as
   it was. */
void kelvra_group_expand_broadcast(Sdal_t *sdal, Kelvra_addr_t *list);
int sdal_addr_selects_fw_device(Sdal_t *sdal, Kelvra_addr_t *record, uint addr, int *ignore);

/* Logging and failure reporting. */
void sdal_log_printf(Sdal_t *sdal, int log_sel, const char *caller, int line, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));
/* The va_list cannot be used again after the call; a caller that formats twice needs va_copy.
   Without the format attribute, the compiler does not match arguments to the format here. */
void sdal_log_vprintf(Sdal_t *sdal, int log_sel, const char *caller, int line, const char *fmt, va_list ap);
void sdal_log_add(Sdal_t *sdal, int log_sel, const char *text, const char *caller, int line);
/* The attribute's numbers count parameters from 1: the format is the fourth and its arguments
   start at the fifth. Inserting a parameter means adjusting both. */
int sdal_fail(Sdal_t *sdal, const char *caller, int line, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
int sdal_built_in_logging_fn(Sdal_t *sdal, int log_sel, const char *text, int length);
char *sdal_log_get(Sdal_t *sdal);
void sdal_log_clear(Sdal_t *sdal);
void sdal_start_file_logging(Sdal_t *sdal, const char *name);
void sdal_stop_file_logging(Sdal_t *sdal);
/* Takes the addresses of pointer, end and size, so it can update all three in the caller when the
   buffer moves. */
int sdal_buf_add(Sdal_t *sdal, char **buf, char **end, int *size, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));
/* A macro rather than a function so that __func__ and __LINE__ are those of the place that logs.
   At least a format string must follow the log type. */
#define SDAL_LOG(sdal, sel, ...) sdal_log_printf((sdal), (sel), __func__, __LINE__, __VA_ARGS__)
/* Has the int value of sdal_fail, so it can stand in a return statement. */
#define SDAL_FAIL(sdal, ...) sdal_fail((sdal), __func__, __LINE__, __VA_ARGS__)

/* Name tables. */
typedef struct {
    const char *name;
    int value;
} Sdal_name_t;
/* No length is passed, so a table has to mark its own end. The miss text covers values that have
   no entry. */
const char *sdal_value_to_name(const Sdal_name_t *table, int value, const char *miss);
int sdal_name_to_value(const Sdal_name_t *table, const char *name, int skip, int *value);
/* SDAL_NAME_PAIR(term) declares sdal_term_to_str and sdal_str_to_term. The macro supplies both
   semicolons, so its uses have none. */
#define SDAL_NAME_PAIR(kind)                      \
    const char *sdal_##kind##_to_str(int value); \
    int sdal_str_to_##kind(const char *name, int *value);
SDAL_NAME_PAIR(comm_method)
SDAL_NAME_PAIR(scpu_clk)
SDAL_NAME_PAIR(pll_clk)
SDAL_NAME_PAIR(mem_type)
SDAL_NAME_PAIR(data_sel)
SDAL_NAME_PAIR(cmp_data)
SDAL_NAME_PAIR(cmp_mode)
SDAL_NAME_PAIR(term)
SDAL_NAME_PAIR(line_encoding)
SDAL_NAME_PAIR(dfe_tune_mode)
SDAL_NAME_PAIR(ip_type)
SDAL_NAME_PAIR(rx_clock)
SDAL_NAME_PAIR(rx_clock_cdc)
#undef SDAL_NAME_PAIR
const char *sdal_log_type_to_str(int log_sel);
/* Takes a process number such as PROCESS_B, whereas sdal_get_process_id_str takes a chip. */
const char *sdal_process_id_to_str(int process);
const char *sdal_bool_to_str(int value);
const char *sdal_onoff_to_str(int value);
const char *sdal_enable_to_str(int value);
const char *sdal_bigint_to_str(int64_t value);
const char *sdal_bigint_to_str2(int64_t value, int commas);

/* Helpers. */
void *sdal_malloc(Sdal_t *sdal, size_t size, const char *purpose);
/* The block may move, so pointers into the old one, such as a buffer's end pointer, must be worked
   out again. */
void *sdal_realloc(Sdal_t *sdal, void *ptr, size_t size, const char *purpose);
void sdal_free(Sdal_t *sdal, void *ptr, const char *purpose);
char *sdal_strdup(Sdal_t *sdal, const char *text);
int sdal_strcasecmp(const char *a, const char *b);
int sdal_strncasecmp(const char *a, const char *b, size_t n);
const char *sdal_strcasestr(const char *haystack, const char *needle);
/* Text is not const, so pass a writable string and never a literal. */
char *sdal_str_rep(char *text, char from, char to);
char *sdal_strtok_r(char *text, const char *separators, char **state);
/* The buffer's size is not passed, so the caller must provide enough: 32 bits need at least 33
   bytes with the terminator, and more when underscores are added. */
char *sdal_hex_2_bin(char *buffer, uint value, int underscores, int bits);
size_t sdal_local_strftime(char *buffer, size_t size, const char *format);
char *sdal_read_file(Sdal_t *sdal, const char *path);

/* The remote (SDRA) client. */
int kelvra_sdra_open_fn(Sdal_t *sdal);
int kelvra_sdra_close_fn(Sdal_t *sdal);
char *kelvra_sdra_send_command_options(Sdal_t *sdal, const char *command, int recv_data_back, int base);
char *kelvra_sdra_send_command(Sdal_t *sdal, const char *command);
int kelvra_sdra_send_command_int(Sdal_t *sdal, const char *command);
int kelvra_sdra_send_command_options_int(Sdal_t *sdal, const char *command, int recv_data_back);
char *kelvra_sdra_flush(Sdal_t *sdal);
/* Has the longer SBus signature with recv_data_back, so it fits sbus_fn_2 and not
   sdal_register_sbus_fn. */
uint sdal_sdra_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data, int recv_data_back);
/* The remote I2C and MDIO functions match the transport types above, so they can fill the same
   slots as local ones. */
int kelvra_sdra_i2c_read_fn(Sdal_t *sdal, uint dev_addr, uint length, unsigned char *buffer);
int kelvra_sdra_i2c_write_fn(Sdal_t *sdal, uint dev_addr, uint length, unsigned char *bytes);
uint kelvra_sdra_mdio_fn(Sdal_t *sdal, int op, uint port, uint device, uint reg_addr, uint data);
/* Takes no buffer, so what arrives has to be kept on the handle. */
int sdal_recv(Sdal_t *sdal);
int sdal_send(Sdal_t *sdal, const char *data, int length, int port);
const char *sdal_tcp_strerr(void);

#ifdef __cplusplus
}
#endif

#include "sdal_scpu.h"
#include "sdal_serdes.h"
#include "sdal_sensor.h"
#include "sdal_pmd.h"
#include "sdal_avsp.h"
#include "sdal_diag.h"

#endif
