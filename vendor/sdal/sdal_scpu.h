/* The SerDes access library's SCPU interrupts, firmware upload and processor
 * control, SerDes memory access, and the MDIO, I2C and JTAG roads to the SBus.
 * Included by sdal.h. */
#ifndef SDAL_SCPU_H
#define SDAL_SCPU_H

#ifdef __cplusplus
extern "C" {
#endif

/* One element of an interrupt array. flags bit 0: first attempt only; bit 1:
 * repeated attempts only. */
typedef struct {
    uint interrupt;
    uint param;
    /* Set to 0 before the element is sent. The batched form stores the whole status word here, so
       bits 16 and 17 still show a request that had not finished; the one-by-one form stores the
       answer of kelvra_scpu_int. */
    uint ret;
    /* An element with neither bit set goes out in every attempt, so its interrupt must bear being
       repeated. */
    uint flags;
} Kelvra_scpu_int_request_t;

typedef struct {
    uint enabled;
    uint pc;
    uint revision;
    uint build;
    uint clk;
    uint state;
} Kelvra_scpu_status_record_t;

typedef uint Kelvra_serdes_mem_type_t;
enum {
    KELVRA_ESB = 0,
    KELVRA_ESB_DIRECT = 1,
    KELVRA_LSB = 2,
    KELVRA_LSB_DIRECT = 3,
    KELVRA_DMEM = 4,
    KELVRA_DMEM_PREHALTED = 5,
    KELVRA_IMEM = 6,
    KELVRA_IMEM_PREHALTED = 7,
    KELVRA_BIG_REG_16 = 8,
    KELVRA_BIG_REG_32 = 9
};

/* SCPU interrupts. */
uint kelvra_scpu_int(Sdal_t *sdal, uint addr, int int_code, int int_data);
/* Unlike kelvra_scpu_int, this makes no check that the processor is running. It hands the request
   to the registered serdes_int_fn and cuts the answer to 16 bits. */
uint kelvra_serdes_scpu_int(Sdal_t *sdal, uint addr, int int_code, int int_data);
/* Answers 1 when the low byte of the answer equals the low byte of int_code, and 0 otherwise. Use
   it just for interrupts that echo their code. */
int kelvra_scpu_int_check(Sdal_t *sdal, const char *caller, int line, uint addr, int int_code, int int_data);
/* The count further arguments are SBus addresses, each read as a uint. The result is
   sdal->return_code as it stands afterwards, so failures from before the call show in it too. */
int kelvra_scpu_broadcast_int(Sdal_t *sdal, int int_code, int int_data, int count, ...);
/* Bit i of mask selects the address at position i, counted from 0. Mask 0x5 sends to the first and
   third address; positions from 32 on are not sent. */
int kelvra_scpu_broadcast_int_w_mask(Sdal_t *sdal, uint mask, int int_code, int int_data, int count, ...);
int kelvra_scpu_int_array(Sdal_t *sdal, uint addr, int count, Kelvra_scpu_int_request_t *elements);
/* Answers whatever the registered parallel_serdes_int_fn returns, or -1 if none is registered.
   With the SBus form below, 1 means equal results, 0 differing ones and -1 a reported failure; the
   single answers are left in the results field of the list. */
int kelvra_parallel_serdes_int(Sdal_t *sdal, Kelvra_addr_t *list, int int_code, int int_data);
int kelvra_parallel_serdes_int_check(Sdal_t *sdal, const char *caller, int line, Kelvra_addr_t *list, int int_code,
                                     int int_data);
/* Returns the raw status word rather than a 16-bit answer, so after a timeout bits 16 and 17 can
   be set in it. */
int kelvra_serdes_scpu_int_sbus_fn(Sdal_t *sdal, uint addr, int int_code, int int_data);
int kelvra_parallel_serdes_int_sbus_fn(Sdal_t *sdal, Kelvra_addr_t *list, int int_code, int int_data);
int kelvra_parallel_core_serdes_int_sbus_fn(Sdal_t *sdal, Kelvra_addr_t *list, int int_code, int int_data);
uint kelvra_add_int_slice_sel(Sdal_t *sdal, uint addr, int int_code);
int kelvra_scpu_running(Sdal_t *sdal, uint addr);
uint kelvra_scpu_get_pc(Sdal_t *sdal, uint addr);
uint kelvra_scpu_get_state(Sdal_t *sdal, uint addr);
int kelvra_scpu_status(Sdal_t *sdal, uint addr, int clear, Kelvra_scpu_status_record_t *record);
uint kelvra_firmware_get_rev(Sdal_t *sdal, uint addr);
uint kelvra_firmware_get_build_id(Sdal_t *sdal, uint addr);
uint kelvra_firmware_get_engineering_id(Sdal_t *sdal, uint addr);
#define KELVRA_SCPU_INT_CHECK(sdal, addr, code, data) \
    kelvra_scpu_int_check((sdal), __func__, __LINE__, (addr), (code), (data))

/* SCPU firmware upload and processor control. */
int kelvra_scpu_upload(Sdal_t *sdal, uint addr, int bist, int count, const int *words);
int kelvra_parallel_scpu_upload(Sdal_t *sdal, Kelvra_addr_t *list, int bist, int count, const int *words);
int scpu_upload_image(Sdal_t *sdal, uint addr, int count, const int *words);
int kelvra_scpu_upload_file(Sdal_t *sdal, uint addr, int bist, const char *name);
int kelvra_parallel_scpu_upload_file(Sdal_t *sdal, Kelvra_addr_t *list, int bist, const char *name);
int kelvra_load_rom_from_file(Sdal_t *sdal, const char *name, int *count, int **words);
char *kelvra_find_swap_file(Sdal_t *sdal, const char *name);
int kelvra_scpu_upload_swap_image(Sdal_t *sdal, uint addr, int count, const int *words);
/* The two CRC checks answer 1 for a pass and 0 for a failure. The RAM self-test and the reset work
   the other way round, with 0 for success and -1 for failure. */
int kelvra_scpu_crc(Sdal_t *sdal, uint addr);
int kelvra_parallel_serdes_crc(Sdal_t *sdal, Kelvra_addr_t *list);
int kelvra_scpu_ram_bist(Sdal_t *sdal, uint addr);
int kelvra_scpu_reset(Sdal_t *sdal, uint addr);
/* The word returned is the state that kelvra_scpu_resume needs: control register in bits 0 to 15,
   register 7 in bits 16 to 30 for IP type 22, and the earlier running flag in bit 31. */
uint kelvra_scpu_halt(Sdal_t *sdal, uint addr);
/* Pass the word from kelvra_scpu_halt unchanged. Halts can nest: an inner halt finds bit 0 already
   set, so the resume paired with it leaves the processor halted for the outer one. */
int kelvra_scpu_resume(Sdal_t *sdal, uint addr, uint word);
uint sdal_crc_rom(const int *words, int count);
/* The largest instruction memory an image may fill, in words. */
#define SDAL_MAX_IMAGE_WORDS (32 * 1024)

/* SerDes memory and register access. */
uint kelvra_serdes_mem_rd(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, uint reg);
int kelvra_serdes_mem_wr(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, uint reg, uint data);
uint kelvra_serdes_mem_rmw(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, uint reg, uint data, uint mask);
int kelvra_parallel_serdes_mem_rd(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_mem_type_t type, uint reg);
uint kelvra_serdes_get_lsb_rev(Sdal_t *sdal, uint addr);
int kelvra_serdes_hal_get(Sdal_t *sdal, uint addr, int table, int index);
int kelvra_serdes_hal_set(Sdal_t *sdal, uint addr, int table, int index, int value);
int kelvra_serdes_hal_func(Sdal_t *sdal, uint addr, int function);
int hal_update_uint_value(Sdal_t *sdal, uint addr, int write, int table, int index, uint *value);

/* MDIO, I2C and JTAG roads. */
uint kelvra_mdio(Sdal_t *sdal, int operation, uint port, uint device, uint value);
uint kelvra_mdio_wr(Sdal_t *sdal, uint port, uint device, uint reg, uint data);
uint kelvra_mdio_rd(Sdal_t *sdal, uint port, uint device, uint reg);
uint kelvra_mdio_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data);
int kelvra_i2c_read(Sdal_t *sdal, uint device, uint length, unsigned char *buffer);
int kelvra_i2c_write(Sdal_t *sdal, uint device, uint length, unsigned char *bytes);
uint kelvra_i2c_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data);
char *kelvra_jtag(Sdal_t *sdal, int opcode, int length, const char *bits);
char *kelvra_jtag_options(Sdal_t *sdal, int opcode, int length, const char *bits, int want_tdo);
char *kelvra_jtag_fn(Sdal_t *sdal, int opcode, int length, const char *bits, int want_tdo);
char *kelvra_sdra_jtag_fn(Sdal_t *sdal, int opcode, int length, const char *bits, int want_tdo);
void kelvra_jtag_scan(Sdal_t *sdal, int length, int tms_mode, const char *tdi, char *tdo);
void kelvra_jtag_scan_options(Sdal_t *sdal, int length, int tms_mode, const char *tdi, char *tdo, int exit);
char *kelvra_jtag_rd(Sdal_t *sdal, int opcode, int length);
int kelvra_jtag_set_bit(Sdal_t *sdal, int opcode, int length, int bit, char value);
int kelvra_jtag_rd_len(Sdal_t *sdal, int opcode, int *length);
void kelvra_jtag_reset(Sdal_t *sdal, uint chip);
uint kelvra_get_tap_gen(Sdal_t *sdal);
uint kelvra_get_jtag_idcode_fn(Sdal_t *sdal, uint chip);
uint kelvra_jtag_chain_length(Sdal_t *sdal);
uint kelvra_jtag_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data);
/* Scans a JTAG SBus register gives up after this many polls. */
#define SDAL_JTAG_SBUS_MAX_POLLS 1000

#ifdef __cplusplus
}
#endif

#endif
