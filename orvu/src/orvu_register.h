/* Register tables and register screens, their write-back to the adapter, the
 * single-register screens, memory-buffer screens, hexadecimal input pop-ups,
 * raw PCI configuration screens, the debug-mask screen and control layout
 * helpers. Registers are reached through a table of access operations that
 * defaults to the access layer's public calls. */
#ifndef ORVU_REGISTER_H
#define ORVU_REGISTER_H

#include "orvu_control.h"
#include "orvu_selection.h"
#include "zel_device.h"

#ifndef ORVU_ADAPTER_HANDLE_DEFINED
#define ORVU_ADAPTER_HANDLE_DEFINED
/* As a plain void pointer, the handle accepts any object pointer without a cast, so passing a
   RegisterTable where its Handle is meant still compiles. */
typedef void *ORVU_ADAPTER_HANDLE;
#endif

/* Register kinds: what a table or item addresses. */
typedef u32 RegisterKind;
/* The kinds skip 5 and 12. An array indexed by kind needs 14 places, 0 to 13, and must cope with
   the two holes. */
#define ORVU_REGISTER_MAC 0u
#define ORVU_REGISTER_PHY 1u
#define ORVU_REGISTER_MPHY 2u
#define ORVU_REGISTER_PCI 3u
#define ORVU_REGISTER_ANALOG 4u
#define ORVU_REGISTER_INDEXED_MAC 6u
#define ORVU_REGISTER_EEPROM 7u
#define ORVU_REGISTER_PCIEX 8u
/* Stands for a table of mixed kinds, so the kind that selects an access operation has to come from
   the single entry or item. Reading or writing a register needs one of the other kinds. */
#define ORVU_REGISTER_MULTIPLE 9u
#define ORVU_REGISTER_SWITCH 10u
#define ORVU_REGISTER_OXBR 11u
#define ORVU_REGISTER_I2C_COMBINED 13u

/* What a value field shows when its register cannot be read. */
#define ORVU_UNREADABLE_CHARACTER '?'

/* The size counts the terminating zero, which leaves 79 characters for a description, title or
   label. */
#define ORVU_REGISTER_TEXT_SIZE 80

/* One register of the array a caller passes to the screen entry points. */
typedef struct _RegisterEntry {
    /* An entry cleared to zero is already meaningful: Kind 0 is a MAC register, BitCount 0 takes
       the whole of it, and Offset and Page are 0. Set Kind explicitly for anything else. */
    u32 Offset;
    u32 Page;
    u8 StartBit;
    u8 BitCount; /* 0: the whole register */
    u32 Kind;
    char Description[ORVU_REGISTER_TEXT_SIZE];
} RegisterEntry;

/* The caller's extra key of a register or buffer screen. */
typedef struct _RegisterAction RegisterAction;
/* The callback gets the whole action back and nothing more; there is no context pointer. A caller
   that needs its own data can make RegisterAction the first member of a larger structure and cast
   the pointer back to it. */
typedef void (*RegisterActionOperation)(RegisterAction *action);
struct _RegisterAction {
    RegisterActionOperation Operation;
    u64 Key;
    u32 ActionCode;
    char FirstLabel[ORVU_REGISTER_TEXT_SIZE];
    char SecondLabel[ORVU_REGISTER_TEXT_SIZE];
    u8 ExitFlag;
};

/* Items form a doubly linked list through Next and Previous, which is separate from the focus
   links inside ValueControl. Inserting or removing an item means keeping both chains consistent:
   the item list, and the Left, Right, Up, Down and Next links of neighbouring controls. */
typedef struct _RegisterItem {
    char Description[ORVU_REGISTER_TEXT_SIZE];
    u8 ShowDescription;
    u8 DescriptionRow;
    u8 DescriptionColumn;
    char OffsetText[ORVU_REGISTER_TEXT_SIZE];
    u8 ShowOffset;
    u8 OffsetRow;
    u8 OffsetColumn;
    u32 Page;
    u8 StartBit;
    u8 BitCount;
    /* The control is embedded in the item, not allocated apart, so a pointer to it is valid for as
       long as the item exists. It is not the first member either: a Control pointer cannot simply
       be cast to a RegisterItem pointer. */
    Control ValueControl;
    u32 Kind;
    struct _RegisterItem *Next;
    struct _RegisterItem *Previous;
    /* Kept by the table: the offset as given, and whether the last read failed. */
    u32 Offset;
    /* A separate flag is needed because every u32 is a possible register value, so no number could
       mark a failed read. On screen the question mark does that job, as it is not a hexadecimal
       digit. */
    u8 Unreadable;
} RegisterItem;

/* The table holds only the head of the item list and a count. Code that appends by hand has to
   walk to the last item, link both directions and raise ItemCount, or the count and the list
   disagree. */
typedef struct _RegisterTable {
    ORVU_ADAPTER_HANDLE Handle;
    RegisterItem *FirstItem;
    /* With ORVU_REGISTER_MULTIPLE here, the Kind of each item tells how that item is accessed. */
    u32 Kind;
    char Title[ORVU_REGISTER_TEXT_SIZE];
    u32 Layout; /* 0 automatic, 1 one column, 2 two columns */
    u32 ItemCount;
    u8 ReadOnly;
    RegisterAction *Action;
} RegisterTable;

/* Zero is the automatic layout, so a cleared Layout field selects it. */
#define ORVU_LAYOUT_AUTOMATIC 0u
#define ORVU_LAYOUT_ONE_COLUMN 1u
#define ORVU_LAYOUT_TWO_COLUMNS 2u

/* Action words of register screens, buffer screens and pop-ups. */
#define ORVU_ACTION_REGISTER_ESCAPE 254u
/* Register screen words put the function key number in the second hexadecimal digit: F3 is 0xF000
   + 3 * 0x100 = 0xF300, and F9 is 0xF900. By that pattern F1 would be 0xF100, which is the base of
   the buffer words, so it cannot be added here without a clash. */
#define ORVU_ACTION_REGISTER_F3 0xF300u
#define ORVU_ACTION_REGISTER_F5 0xF500u
#define ORVU_ACTION_REGISTER_F7 0xF700u
#define ORVU_ACTION_REGISTER_F8 0xF800u
#define ORVU_ACTION_REGISTER_F9 0xF900u
/* A buffer word is this base plus an EditExitCode. Escape is 0xF100 + 2 = 0xF102, F5 is 0xF100 +
   11 = 0xF10B and Page Up is 0xF100 + 20 = 0xF114. A new key should follow the same sum so that
   the words stay distinct. */
#define ORVU_ACTION_BUFFER_BASE 0xF100u
#define ORVU_ACTION_BUFFER_ESCAPE 0xF102u
#define ORVU_ACTION_BUFFER_F5 0xF10Bu
#define ORVU_ACTION_BUFFER_F6 0xF10Cu
#define ORVU_ACTION_BUFFER_F7 0xF10Du
#define ORVU_ACTION_BUFFER_F9 0xF10Fu
#define ORVU_ACTION_BUFFER_F10 0xF110u
#define ORVU_ACTION_BUFFER_PAGE_DOWN 0xF113u
#define ORVU_ACTION_BUFFER_PAGE_UP 0xF114u
/* A pop-up finished its edit: the screen's loop goes on at the control
 * in Global_OrvuResumeControl. */
#define ORVU_ACTION_RESUME 0xF0FFu

/* Holds one of the ORVU_ACTION_ words, all of which fit in 16 bits; a larger word would be cut off
   here. There is a single variable for register screens, buffer screens and pop-ups, so a word has
   to be consumed before a nested screen stores its own. */
extern u16 Global_OrvuHelperGlobalAction;
/* Goes together with ORVU_ACTION_RESUME and has to point at a control that still exists when the
   screen's loop picks it up. Controls inside register items disappear with their items. */
extern Control *Global_OrvuResumeControl;
extern u16 Global_PhyPageSelected;
extern u16 Global_PhyAddressSelected;
extern u16 Global_PhyStartOffset;
/* Eight bits wide, like the address argument of ReadI2CCombined and WriteI2CCombined, while the
   PHY selections above are 16 bits and the sideband one is 32. */
extern u8 Global_I2cAddressSelected;
extern u32 Global_OxbrAddressSelected;
extern Control *Global_OrvuBufferScreen_Control;

/* ---- The access operations the screens use ---- */
typedef struct _ORVU_REGISTER_ACCESS {
    /* A replacement table must match these signatures exactly, since the calls go through the
       pointers. The value is returned through the last argument and the status separately, so the
       value should be used only after the status has been checked. */
    STATUS_CODE (*ReadMacRegister32)(ORVU_ADAPTER_HANDLE handle, u32 offset, u32 *value);
    STATUS_CODE (*WriteMacRegister32)(ORVU_ADAPTER_HANDLE handle, u32 offset, u32 value);
    STATUS_CODE (*ReadIndexedMacRegister32)(ORVU_ADAPTER_HANDLE handle, u32 index, u32 *value);
    STATUS_CODE (*WriteIndexedMacRegister32)(ORVU_ADAPTER_HANDLE handle, u32 index, u32 value);
    STATUS_CODE (*ReadMphyRegister32)(ORVU_ADAPTER_HANDLE handle, u32 offset, u32 *value);
    /* Writing takes an extra line_override argument that reading does not have, so the two MPHY
       calls are not symmetrical. */
    STATUS_CODE (*WriteMphyRegister32)(ORVU_ADAPTER_HANDLE handle, u32 offset, u32 value, u8 line_override);
    /* Page comes before offset here, as in the PHY calls with a page, whereas the sideband calls
       below take the offset first and the port second. All of these are u32, so the compiler does
       not notice a swap. */
    STATUS_CODE (*ReadAnalogReg8)(ORVU_ADAPTER_HANDLE handle, u32 page, u32 offset, u8 *value);
    STATUS_CODE (*WriteAnalogReg8)(ORVU_ADAPTER_HANDLE handle, u32 page, u32 offset, u8 value);
    STATUS_CODE (*ReadSideBandOxbrRegister32)(ORVU_ADAPTER_HANDLE handle, u32 offset, u32 port, u32 *value);
    STATUS_CODE (*WriteSideBandOxbrRegister32)(ORVU_ADAPTER_HANDLE handle, u32 offset, u32 port, u32 value);
    /* The PCI calls take a device location instead of an adapter handle, and count in dwords: the
       register at byte offset 0x10 has dword_index 4. Code that holds just a handle gets the
       location from GetAdapterLocation first. */
    STATUS_CODE (*ReadPciConfig32)(DEVICE_LOCATION location, u32 dword_index, u32 *value);
    STATUS_CODE (*WritePciConfig32)(DEVICE_LOCATION location, u32 dword_index, u32 value);
    STATUS_CODE (*ReadPciExConfig32)(DEVICE_LOCATION location, u32 dword_index, u32 *value);
    STATUS_CODE (*WritePciExConfig32)(DEVICE_LOCATION location, u32 dword_index, u32 value);
    /* The buffer must have room for dword_count * 4 bytes, so 64 dwords need 256 bytes. */
    STATUS_CODE (*GetPciDeviceInformation)(DEVICE_LOCATION location, void *buffer, u32 dword_count);
    /* Returns a status, not a u8 truth value like ExtractPhyPage, so compare it with status codes
       instead of reading nonzero as yes. It also takes the location by pointer, unlike the calls
       around it. */
    STATUS_CODE (*IsPciExAdapter)(const DEVICE_LOCATION *location);
    STATUS_CODE (*ReadPciExConfigspace)(DEVICE_LOCATION location, u32 offset, u32 count, void *buffer);
    /* PHY values are 16 bits. A caller with a u32 result reads into a u16 variable and widens it;
       passing a cast u32 pointer would leave half of the result unset. */
    STATUS_CODE (*ReadPhyRegister16)(ORVU_ADAPTER_HANDLE handle, u32 reg, u16 *value);
    STATUS_CODE (*WritePhyRegister16)(ORVU_ADAPTER_HANDLE handle, u32 reg, u16 value);
    STATUS_CODE (*ReadPhyRegister16Ex)(ORVU_ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
    STATUS_CODE (*WritePhyRegister16Ex)(ORVU_ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);
    STATUS_CODE (*SetPhyDevice)(ORVU_ADAPTER_HANDLE handle, u32 device);
    STATUS_CODE (*SetPhyAddress)(ORVU_ADAPTER_HANDLE handle, u16 address);
    /* Returns the address itself and has no way to report a failure. It is a u32 while
       SetPhyAddress takes a u16, so saving and restoring an address narrows it. */
    u32 (*GetPhyAddress)(ORVU_ADAPTER_HANDLE handle);
    STATUS_CODE (*GetPhyId)(ORVU_ADAPTER_HANDLE handle, u32 *identifier);
    STATUS_CODE (*GetPhyFirmwareVersion)(ORVU_ADAPTER_HANDLE handle, u16 *version);
    /* 1 with the page in *value when reg selects the PHY page, else 0. */
    u8 (*ExtractPhyPage)(ORVU_ADAPTER_HANDLE handle, u16 reg, u16 *value);
    /* Addressed by 16-bit word, not by byte: word 0x10 is at byte offset 0x20. */
    STATUS_CODE (*ReadEeprom16)(ORVU_ADAPTER_HANDLE handle, u32 word, u16 *value);
    STATUS_CODE (*WriteEeprom16)(ORVU_ADAPTER_HANDLE handle, u32 word, u16 value);
    /* words counts u16 elements, so an image of 64 words takes 128 bytes. The image is not const,
       so do not pass one that has to stay unchanged. */
    STATUS_CODE (*UpdateManageabilityCrcs)(ORVU_ADAPTER_HANDLE handle, u16 *image, u32 words);
    STATUS_CODE (*UpdateEepromChecksum)(ORVU_ADAPTER_HANDLE handle);
    STATUS_CODE (*ReadI2CCombined)(ORVU_ADAPTER_HANDLE handle, u16 offset, u16 *value, u8 address);
    STATUS_CODE (*WriteI2CCombined)(ORVU_ADAPTER_HANDLE handle, u16 offset, u16 value, u8 address);
    /* The PHY EEPROM's I2C address after its information was read. */
    STATUS_CODE (*GetPhyEepromI2cAddress)(ORVU_ADAPTER_HANDLE handle, u8 *address);
    STATUS_CODE (*SetMphyGbeMode)(ORVU_ADAPTER_HANDLE handle);
    STATUS_CODE (*SetMphySapisMode)(ORVU_ADAPTER_HANDLE handle);
    STATUS_CODE (*SetMphyLoopbackInSapisMode)(ORVU_ADAPTER_HANDLE handle);
    u32 (*GetAdapterFamily)(ORVU_ADAPTER_HANDLE handle);
    /* The link between the two ways of addressing in this table: it turns a handle into the
       location that the PCI calls need. */
    STATUS_CODE (*GetAdapterLocation)(ORVU_ADAPTER_HANDLE handle, DEVICE_LOCATION *location);
    /* The number of the family module serving the adapter (0 gigabit, 3, 5 ...). */
    u32 (*GetModuleNumber)(ORVU_ADAPTER_HANDLE handle);
    /* The adapter's per-port PHY address list: 1 and four addresses when valid. */
    u8 (*GetPortPhyAddresses)(ORVU_ADAPTER_HANDLE handle, u32 addresses[4]);
} ORVU_REGISTER_ACCESS;

/* The operations in use; null puts the access layer's calls back. */
ORVU_API void OrvuSetRegisterAccess(const ORVU_REGISTER_ACCESS *access);
/* The result is const. To replace a single operation, copy the whole structure, change that member
   and install the copy with OrvuSetRegisterAccess, so that the other members keep working entries. */
ORVU_API const ORVU_REGISTER_ACCESS *OrvuGetRegisterAccess(void);
ORVU_API const ORVU_REGISTER_ACCESS *OrvuGetDefaultRegisterAccess(void);

/* One register by kind: read and write through the operations in use.
 * page serves as PHY page, analog page, sideband port or I2C address. */
ORVU_API STATUS_CODE _OrvuReadRegisterOfKind(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 offset, u32 page, u32 *value);
/* value is a u32 for all kinds, but the operations behind them can be narrower: analog registers
   take 8 bits, and PHY, EEPROM and I2C registers 16. Of 0x12345, a u16 argument can carry no more
   than 0x2345. An I2C address passed as page is likewise limited to 8 bits. */
ORVU_API STATUS_CODE _OrvuWriteRegisterOfKind(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 offset, u32 page, u32 value);
/* Digits of a whole register of the kind (0 for kinds without one). */
ORVU_API u8 _OrvuRegisterKindWidth(u32 kind);

/* ---- Register tables ---- */
ORVU_API RegisterTable *OrvuCreateRegisterTable(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 layout, const char *title,
                                                u8 read_only);
ORVU_API RegisterTable *OrvuCreateRegisterTableWithAction(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 layout,
                                                          const char *title, RegisterAction *action, u8 read_only);
/* Has no arguments for page, bit range or kind. An item that needs any of these, such as one in a
   table of mixed kinds, goes through the WithExtras call. */
ORVU_API STATUS_CODE OrvuAddItemToRegisterTable(RegisterTable *table, u32 offset, const char *description,
                                                u8 show_offset, u8 show_description);
/* The arguments from offset to description follow the field order of RegisterEntry, so an entry
   can be passed field by field. As there, a bit_count of 0 means the whole register. */
ORVU_API STATUS_CODE OrvuAddItemToRegisterTableWithExtras(RegisterTable *table, u32 offset, u32 page, u8 start_bit,
                                                          u8 bit_count, u32 kind, const char *description,
                                                          u8 show_offset, u8 show_description);
ORVU_API STATUS_CODE OrvuFormatRegisterTable(RegisterTable *table);
/* The pointer is passed by value, so the caller's copy is not cleared. Neither that copy nor any
   pointer to a control inside the table's items may be used afterwards. */
ORVU_API STATUS_CODE OrvuFreeRegisterTable(RegisterTable *table);
ORVU_API STATUS_CODE OrvuDumpRegisterImageToFile(RegisterTable *table);
/* Writes the dump of the table into an open file (the format of the dump file). */
ORVU_API STATUS_CODE _OrvuWriteRegisterDump(RegisterTable *table, void *file);
/* The description with "%d" replaced by the index and "%%" by "%"; nothing
 * else of it is interpreted. */
ORVU_API void _OrvuExpandDescription(char *destination, u32 size, const char *description, u32 index);

ORVU_API STATUS_CODE _OrvuShowRegisterTable(RegisterTable *table, Control *first);
ORVU_API STATUS_CODE _OrvuShowRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                             const char *title, u32 kind, RegisterAction *action, u8 read_only);
ORVU_API STATUS_CODE OrvuShowMacRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                               const char *title);
ORVU_API STATUS_CODE OrvuShowMacRegisterScreenReadOnly(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                                       const char *title);
ORVU_API STATUS_CODE OrvuShowIndexedMacRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                                      const char *title);
ORVU_API STATUS_CODE OrvuShowIndexedMacRegisterScreenReadOnly(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries,
                                                              u32 count, const char *title);
ORVU_API STATUS_CODE OrvuShowSwitchRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                                  const char *title);
/* Takes bare offsets rather than RegisterEntry records, so a caller cannot give descriptions,
   pages or bit ranges for single registers through this call. */
ORVU_API STATUS_CODE OrvuShowPhyRegisterScreen(ORVU_ADAPTER_HANDLE handle, const u32 *offsets, u32 count,
                                               const char *title);
ORVU_API STATUS_CODE OrvuShowPhyRegisterScreenReadOnly(ORVU_ADAPTER_HANDLE handle, const u32 *offsets, u32 count,
                                                       const char *title);
ORVU_API STATUS_CODE OrvuShowMphyRegisterScreen(ORVU_ADAPTER_HANDLE handle, const void *ignored, u32 count,
                                                const char *title);
/* There is no kind argument because the entries carry their own, so Kind must be filled in for
   each of them. The action comes before the title here, the reverse of _OrvuShowRegisterScreen. */
ORVU_API STATUS_CODE OrvuShowMultipleRegisterScreen(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                                    RegisterAction *action, const char *title);
/* Tables of the other kinds from entries (EEPROM words, PCI and PCI Express dwords, analog registers). */
ORVU_API STATUS_CODE OrvuShowRegisterScreenOfKind(ORVU_ADAPTER_HANDLE handle, RegisterEntry *entries, u32 count,
                                                  const char *title, u32 kind, u8 read_only);

/* The three selection calls return a plain u16 without a status. Comparing the result with current
   is the way to see whether the selection changed. */
ORVU_API u16 OrvuGetPhyPageSelection(u16 current);
ORVU_API u16 OrvuGetPhyAddressSelection(u16 current);
ORVU_API u16 OrvuGetPhyRegisterOffsetSelection(u16 current);

/* ---- Write-back ---- */
ORVU_API void _OrvuRegisterEditControlHexValidateAndSave(Control *control, u32 kind);
/* The entries for single kinds have the ControlAction signature and can be stored in a Control,
   which the general routine above cannot because of its extra kind argument. They receive nothing
   but the control, so whatever identifies the register has to be reachable from it. */
ORVU_API void _OrvuMacEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuPhyEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuMphyEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuPciEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuAnalogEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuIndexedMacEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuEepromEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuPciExEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuMultipleEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuSwitchEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuOxbrSBEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuI2cCombinedEditControlHexValidateAndSave(Control *control);
ORVU_API void _OrvuMacHexEditControlPopUp(Control *control);
ORVU_API void _OrvuPhyHexEditControlPopUp(Control *control);
ORVU_API void _OrvuMphyHexEditControlPopUp(Control *control);
ORVU_API void _OrvuPciHexEditControlPopUp(Control *control);
ORVU_API void _OrvuAnalogHexEditControlPopUp(Control *control);
ORVU_API void _OrvuIndexedMacHexEditControlPopUp(Control *control);
ORVU_API void _OrvuEepromHexEditControlPopUp(Control *control);
ORVU_API void _OrvuPciExHexEditControlPopUp(Control *control);
ORVU_API void _OrvuMultipleHexEditControlPopUp(Control *control);
ORVU_API void _OrvuOxbrSBHexEditControlPopUp(Control *control);
ORVU_API void _OrvuI2cCombinedHexEditControlPopUp(Control *control);
/* The entries of a kind (null for kinds without them). */
ORVU_API ControlAction _OrvuValidateAndSaveEntryOfKind(u32 kind);
/* Check the result before calling it, since it can be null. The switch kind has a save entry in
   the list above but no pop-up of its own name. */
ORVU_API ControlAction _OrvuHexEditPopUpOfKind(u32 kind);

ORVU_API STATUS_CODE OrvuShowPhyRegister(ORVU_ADAPTER_HANDLE handle);
ORVU_API STATUS_CODE OrvuShowOxbrSbRegister(ORVU_ADAPTER_HANDLE handle);
ORVU_API STATUS_CODE OrvuShowMphyRegister(ORVU_ADAPTER_HANDLE handle);
ORVU_API STATUS_CODE OrvuShowAnalogRegister(ORVU_ADAPTER_HANDLE handle);
ORVU_API STATUS_CODE OrvuShowI2cCombinedRegister(ORVU_ADAPTER_HANDLE handle);
ORVU_API STATUS_CODE ShowMphyConfigurationMenu(ORVU_ADAPTER_HANDLE handle);

/* A framed box in the scheme's box border colours, filled with its
 * background; the scheme's colours are current afterwards. */
ORVU_API void _OrvuDrawSchemeFrame(u8 top, u8 left, u8 bottom, u8 right, const char *title);

/* ---- Hex input pop-ups ---- */
ORVU_API u8 OrvuHexInputPopUp(char *text, u32 digits);
/* text is a terminated string, so n digits need n + 1 bytes: 9 for a 32-bit value and 17 for a
   64-bit one. */
ORVU_API u8 OrvuHexInputPopUpWithReturn(char *text, u32 digits);
ORVU_API u8 OrvuHexInputPopUpNoBackspace(char *text, u32 digits);
ORVU_API u8 OrvuHexInputPopUpNoBackspaceWithReturn(char *text, u32 digits);
/* edit_kind is a ControlType, not an ORVU_INPUT_ number. The value 2 means hexadecimal without
   backspace here, but plain hexadecimal in the other list. */
ORVU_API u8 _OrvuHexInputPopUpWithReturn(char *text, u32 digits, ControlType edit_kind);
ORVU_API u8 OrvuHexInputPopUpNoBinary(char *text, u32 digits);
ORVU_API u8 OrvuHexInputPopUpNoBinaryWithReturn(char *text, u32 digits);
/* Takes a control instead of a text and a digit count, so unlike the other input pop-ups it can
   serve directly as a ControlAction. */
ORVU_API void OrvuBinaryInputPopUp(Control *control);

/* ---- Memory-buffer screens ---- */
#define ORVU_BUFFER_ADDRESS_DIGITS_MASK 0x1Fu
/* A two-bit field in bits 5 and 6 with four codes: 0, 0x20, 0x40 and 0x60. A digit count above 31
   would run into it from below. */
#define ORVU_BUFFER_ADDRESS_UNIT_MASK 0x60u
#define ORVU_BUFFER_ELEMENT_ADDRESSES 0x80u
#define ORVU_BUFFER_PER_ROW_SHIFT 8
/* Five bits, so at most 31 elements a row. Sixteen a row is 16 << 8 = 0x1000; with 8 address
   digits and the ASCII flag the word is 0x5008, and (0x5008 & 0x1F00) >> 8 gives 16 back. A count
   of 32 would become 0x2000, which is the centred flag. */
#define ORVU_BUFFER_PER_ROW_MASK 0x1F00u
#define ORVU_BUFFER_CENTERED 0x2000u
#define ORVU_BUFFER_ASCII 0x4000u

/* buffer has no type, so bits must match its real element size. count is in elements: 256 elements
   of 16 bits are 512 bytes, and passing 32 as bits for that buffer would describe twice the
   memory. */
ORVU_API STATUS_CODE _OrvuShowMemoryBufferXXScreenEx(void *buffer, u32 count, u32 address_base, u32 first,
                                                     RegisterAction *action, u32 rows, u8 read_only,
                                                     const char *title, u32 bits, const u32 *flags, u8 *changed);
ORVU_API STATUS_CODE OrvuShowMemoryBuffer8Screen(u8 *buffer, u32 count, u32 first, u32 rows, u8 read_only,
                                                 const char *title, const u32 *flags, u8 *changed);
ORVU_API STATUS_CODE OrvuShowMemoryBuffer16Screen(u16 *buffer, u32 count, u32 first, u32 rows, u8 read_only,
                                                  const char *title, const u32 *flags, u8 *changed);
ORVU_API STATUS_CODE OrvuShowMemoryBuffer32Screen(u32 *buffer, u32 count, u32 first, u32 rows, u8 read_only,
                                                  const char *title, const u32 *flags, u8 *changed);
ORVU_API STATUS_CODE OrvuShowMemoryBuffer64Screen(u64 *buffer, u32 count, u32 first, u32 rows, u8 read_only,
                                                  const char *title, const u32 *flags, u8 *changed);
/* In the WithAction calls the action sits between first and rows; otherwise the arguments are
   those of the plain calls. */
ORVU_API STATUS_CODE OrvuShowMemoryBuffer8ScreenWithAction(u8 *buffer, u32 count, u32 first, RegisterAction *action,
                                                           u32 rows, u8 read_only, const char *title,
                                                           const u32 *flags, u8 *changed);
ORVU_API STATUS_CODE OrvuShowMemoryBuffer16ScreenWithAction(u16 *buffer, u32 count, u32 first,
                                                            RegisterAction *action, u32 rows, u8 read_only,
                                                            const char *title, const u32 *flags, u8 *changed);
ORVU_API STATUS_CODE OrvuShowMemoryBuffer32ScreenWithAction(u32 *buffer, u32 count, u32 first,
                                                            RegisterAction *action, u32 rows, u8 read_only,
                                                            const char *title, const u32 *flags, u8 *changed);
ORVU_API STATUS_CODE OrvuShowMemoryBuffer64ScreenWithAction(u64 *buffer, u32 count, u32 first,
                                                            RegisterAction *action, u32 rows, u8 read_only,
                                                            const char *title, const u32 *flags, u8 *changed);
/* address_base and first are neighbouring u32 arguments, so exchanging them goes unnoticed by the
   compiler. */
ORVU_API STATUS_CODE OrvuShowMemoryBuffer8ScreenEx(u8 *buffer, u32 count, u32 address_base, u32 first, u32 rows,
                                                   u8 read_only, const char *title, const u32 *flags, u8 *changed);
/* Writes the buffer as the buffer screens save it (per_row elements a line). */
ORVU_API STATUS_CODE _OrvuWriteBufferToFile(const void *buffer, u32 count, u32 bits, u32 per_row, void *file);
ORVU_API void _OrvuBufScreenHexEditControlPopUp(Control *control);
ORVU_API void _OrvuBufferScreenNoOp(Control *control);

/* ---- Raw PCI screens ---- */
ORVU_API void OrvuDisplayPciRawRegistersScreen(DEVICE_LOCATION location, u8 read_only);
/* Works from a location alone, without an adapter handle, and returns nothing, so a caller cannot
   learn from it whether a read or write failed. */
ORVU_API void OrvuDisplayPciExRawRegistersScreen(DEVICE_LOCATION location, u8 read_only);

/* ---- Debug-mask screen and control layout ---- */
typedef struct _DebugMaskName {
    const char *Name;
    u32 Mask;
} DebugMaskName;

/* Has to equal the number of initialisers in the table's definition. If the count is larger, C
   fills the rest with null names and zero masks; if it is smaller, the definition does not
   compile. */
#define ORVU_DEBUG_MASK_NAME_COUNT 26
extern const DebugMaskName Global_OrvuSetMasks[ORVU_DEBUG_MASK_NAME_COUNT];

/* count is the number of rows in table, not its size in bytes; for Global_OrvuSetMasks that is
   ORVU_DEBUG_MASK_NAME_COUNT. */
ORVU_API STATUS_CODE OrvuSetDebugMaskScreenEx(const char *log_file, u8 *file_flag, const DebugMaskName *table,
                                              u32 count);
ORVU_API STATUS_CODE OrvuSetDebugMaskScreen(const char *log_file, u8 *file_flag);
/* Links between controls are plain pointers, so linked controls must stay in place until the focus
   loop has finished with them. */
ORVU_API STATUS_CODE OrvuLinkControls(Control *first, Control *second, u32 direction);
/* Works on a SelectionScreen with a byte array as layout; the ORVU_LAYOUT_ values belong to
   register tables and are not meant for this argument. */
ORVU_API void OrvuArrangeControlsIntoColumns(SelectionScreen *screen, u32 spacing, const u8 *layout);

#endif
