#!/usr/bin/env python3
# Checks the descriptors the PHY, link, switch and filter commands wrote
# against a table of their own: per command the opcode, the flags, the
# datalen, parameter fields at byte positions and, for a few, bytes of the
# buffer. Reads the simulated firmware's log with struct alone; prints one
# line per mismatch and exits 1 when there is any.
import struct
import sys

SI, BUF, RD, LB = 0x2000, 0x1000, 0x0400, 0x0200
U8, U16, U32 = 1, 2, 4

# (name, opcode, flags, datalen, {offset: (size, value)}, {buffer offset: (size, value)})
TABLE = [
    ('get_phy_capabilities', 0x0600, SI | BUF | LB, 536, {16: (U32, 0)}, {}),
    ('set_phy_config', 0x0601, SI, 0, {16: (U32, 0x11223344), 20: (U8, 0x55), 21: (U8, 0x66), 22: (U16, 0x7788),
                                       24: (U32, 0x99AABBCC), 28: (U8, 0xDD), 29: (U8, 0xEE), 30: (U8, 0x1F)}, {}),
    ('set_mac_config', 0x0603, SI, 0, {16: (U16, 1500), 18: (U8, 5 << 3 | 0x04 | 0x80), 22: (U16, 0x7FFF)}, {}),
    ('set_link_restart_an', 0x0605, SI, 0, {16: (U8, 6)}, {}),
    ('get_link_info', 0x0607, SI, 0, {16: (U16, 2)}, {}),
    ('set_phy_int_mask', 0x0613, SI, 0, {24: (U16, 0x1234)}, {}),
    ('set_local_advt_reg', 0x0614, SI, 0, {16: (U32, 0x12345678), 20: (U16, 0xABCD)}, {}),
    ('get_partner_advt', 0x0616, SI, 0, {16: (U32, 0)}, {}),
    ('set_lb_modes', 0x0618, SI, 0, {16: (U8, 1), 17: (U8, 2), 18: (U8, 3), 19: (U8, 1)}, {}),
    ('set_phy_debug', 0x0622, SI, 0, {16: (U8, 0x12)}, {}),
    ('run_phy_activity', 0x0626, SI, 0, {17: (U16, 16), 20: (U32, 0x801B)}, {}),
    ('set_phy_register_ext', 0x0628, SI, 0, {16: (U8, 1), 17: (U8, 30), 18: (U8, 0x01 | 0x02 | 0x0C),
                                             20: (U32, 0xC430), 24: (U32, 0x100)}, {}),
    ('get_phy_register_ext', 0x0629, SI, 0, {16: (U8, 2), 17: (U8, 1), 18: (U8, 0), 20: (U32, 0x20)}, {}),
    ('get_switch_config', 0x0200, SI | BUF, 64, {16: (U16, 0)}, {}),
    ('add_statistics', 0x0201, SI, 0, {16: (U16, 512), 18: (U16, 10)}, {}),
    ('remove_statistics', 0x0202, SI, 0, {16: (U16, 512), 18: (U16, 10), 20: (U16, 1)}, {}),
    ('set_port_parameters', 0x0203, SI, 0, {16: (U16, 3), 18: (U16, 512)}, {}),
    ('get_switch_resource_alloc', 0x0204, SI | BUF, 64, {}, {}),
    ('set_switch_config', 0x0205, SI, 0, {16: (U16, 1), 18: (U16, 3), 20: (U16, 0x88A8), 22: (U16, 0x8100),
                                          24: (U16, 0x9100), 26: (U8, 2)}, {}),
    ('rx_ctl_read_register', 0x0206, SI, 0, {20: (U32, 0x1C0AC0)}, {}),
    ('rx_ctl_write_register', 0x0207, SI, 0, {20: (U32, 0x1C0AC0), 28: (U32, 5)}, {}),
    ('add_vsi', 0x0210, SI | BUF | RD, 128, {16: (U16, 16), 18: (U8, 1), 20: (U8, 3), 22: (U16, 2)}, {5: (U8, 5)}),
    ('update_vsi_params', 0x0211, SI | BUF | RD, 128, {16: (U16, 513)}, {5: (U8, 5)}),
    ('get_vsi_params', 0x0212, SI | BUF, 128, {16: (U16, 513)}, {}),
    ('add_pvirt', 0x0220, SI, 0, {16: (U16, 1), 18: (U16, 2), 20: (U16, 513)}, {}),
    ('add_veb', 0x0230, SI, 0, {16: (U16, 16), 18: (U16, 513), 20: (U16, 2), 22: (U8, 3)}, {}),
    ('get_veb_parameters', 0x0232, SI, 0, {16: (U16, 515)}, {}),
    ('delete_element', 0x0243, SI, 0, {16: (U16, 515)}, {}),
    ('add_macvlan', 0x0250, SI | BUF | RD, 32, {16: (U16, 2), 18: (U16, 0x8200), 20: (U16, 0), 22: (U16, 0)},
     {8: (U16, 0x10), 24: (U16, 0)}),
    ('remove_macvlan', 0x0251, SI | BUF | RD, 16, {16: (U16, 1), 18: (U16, 0x8200)}, {8: (U16, 0)}),
    ('add_vlan', 0x0252, SI | BUF | RD, 24, {16: (U16, 3), 18: (U16, 0x8200), 20: (U16, 0), 22: (U16, 0)}, {}),
    ('remove_vlan', 0x0253, SI | BUF | RD, 8, {16: (U16, 1), 18: (U16, 0x8200)}, {}),
    ('set_vsi_unicast_promiscuous', 0x0254, SI, 0, {16: (U16, 0x8001), 18: (U16, 0x8001), 20: (U16, 512),
                                                    22: (U16, 0)}, {}),
    ('set_vsi_bc_promisc_on_vlan', 0x0254, SI, 0, {16: (U16, 4), 18: (U16, 4), 20: (U16, 512), 22: (U16, 0x8064)}, {}),
    ('add_tag', 0x0255, SI, 0, {16: (U16, 1), 18: (U16, 512), 20: (U16, 0x33), 22: (U16, 4)}, {}),
    ('update_tag', 0x0259, SI, 0, {16: (U16, 512), 18: (U16, 0x33), 20: (U16, 0x34)}, {}),
    ('remove_tag', 0x0256, SI, 0, {16: (U16, 512), 18: (U16, 0x34)}, {}),
    ('add_mcast_etag', 0x0257, SI | BUF | RD, 4, {16: (U16, 514), 18: (U16, 0x77), 20: (U8, 2)}, {0: (U16, 0x101)}),
    ('remove_mcast_etag', 0x0258, SI, 0, {16: (U16, 514), 18: (U16, 0x77)}, {}),
    ('add_control_packet_filter', 0x025A, SI, 0, {16: (U32, 0x00000002), 20: (U16, 0x0900), 22: (U16, 0x88CC),
                                                  24: (U16, 1), 26: (U16, 512), 28: (U16, 6)}, {}),
    ('remove_control_packet_filter', 0x025B, SI, 0, {22: (U16, 0x88CC), 24: (U16, 1), 26: (U16, 512),
                                                     28: (U16, 0)}, {}),
    ('add_cloud_filters', 0x025C, SI | BUF | RD, 64, {16: (U8, 1), 18: (U16, 512), 20: (U8, 0)},
     {32: (U32, 0x001200)}),
    ('add_cloud_filters_bb', 0x025C, SI | BUF | RD, 128, {16: (U8, 1), 18: (U16, 512), 20: (U8, 1)},
     {32: (U32, 0x001200)}),
    ('rem_cloud_filters', 0x025D, SI | BUF | RD, 64, {16: (U8, 1), 18: (U16, 512), 20: (U8, 0)}, {}),
    ('rem_cloud_filters_bb', 0x025D, SI | BUF | RD, 128, {16: (U8, 1), 18: (U16, 512), 20: (U8, 1)}, {}),
    ('clear_all_wol_filters', 0x025E, SI, 0, {}, {}),
    ('replace_cloud_filters', 0x025F, SI | BUF | RD, 64, {16: (U32, 0x04030201), 20: (U8, 5)}, {}),
    ('add_mirrorrule', 0x0260, SI | BUF | RD, 4, {16: (U16, 16), 18: (U16, 1), 20: (U16, 2), 22: (U16, 512)},
     {0: (U16, 600), 2: (U16, 601)}),
    ('delete_mirrorrule', 0x0261, SI, 0, {16: (U16, 16), 18: (U16, 4), 20: (U16, 0), 22: (U16, 1)}, {}),
    ('set_clear_wol_filter', 0x0120, SI | BUF | RD, 144, {16: (U16, 2), 18: (U16, 0xE000), 20: (U16, 0x8000)}, {}),
    ('get_wake_event_reason', 0x0121, SI, 0, {}, {}),
    ('set_arp_proxy_config', 0x0104, SI | BUF | RD, 20, {}, {}),
    ('set_ns_proxy_table_entry', 0x0105, SI | BUF | RD, 60, {}, {}),
]

FORMATS = {U8: '<B', U16: '<H', U32: '<I'}


def records(path):
    data = open(path, 'rb').read()
    at = 0
    while at < len(data):
        written = data[at:at + 32]
        at += 64
        buffers = []
        for _ in range(2):
            (length,) = struct.unpack_from('<I', data, at)
            buffers.append(data[at + 4:at + 4 + length])
            at += 4 + length
        yield written, buffers[0]


def main():
    log = list(records(sys.argv[1]))
    problems = []
    if len(log) != len(TABLE):
        problems.append('%d commands logged, %d in the table' % (len(log), len(TABLE)))
    for (name, opcode, flags, datalen, fields, buffer_fields), (desc, buf) in zip(TABLE, log):
        got_flags, got_opcode, got_datalen = struct.unpack_from('<HHH', desc, 0)
        if (got_opcode, got_flags, got_datalen) != (opcode, flags, datalen):
            problems.append('%s: opcode/flags/datalen 0x%04X/0x%04X/%d, want 0x%04X/0x%04X/%d' %
                            (name, got_opcode, got_flags, got_datalen, opcode, flags, datalen))
        for where, source, fieldset in (('byte', desc, fields), ('buffer byte', buf, buffer_fields)):
            for offset, (size, want) in fieldset.items():
                if offset + size > len(source):
                    problems.append('%s: %s %d beyond %d bytes' % (name, where, offset, len(source)))
                    continue
                (got,) = struct.unpack_from(FORMATS[size], source, offset)
                if got != want:
                    problems.append('%s: %s %d is 0x%X, want 0x%X' % (name, where, offset, got, want))
    for line in problems:
        print(line)
    print('%d commands checked' % len(log))
    sys.exit(1 if problems else 0)


main()
