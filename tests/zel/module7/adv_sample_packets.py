#!/usr/bin/env python3
# Builds the eight sample packets of the switch's advanced rules with scapy,
# independently of the module: every header field the rules leave at zero is
# set to zero (checksums included, so scapy computes none), lengths and
# protocol numbers as the packets carry them, 2 bytes of padding after the
# plain packets. Prints one line per packet: its name, its bytes in
# hexadecimal, then "name=offset" for each header scapy placed (outer_eth,
# ethertype, outer_ipv4, outer_ipv6, outer_udp, tunnel, gre, inner_eth,
# inner_ipv4, tcp, udp).
from scapy.all import Ether, GRE, IP, IPv6, TCP, UDP, Raw
from scapy.contrib.geneve import GENEVE

ZERO_MAC = '00:00:00:00:00:00'


def eth(kind):
    return Ether(dst=ZERO_MAC, src=ZERO_MAC, type=kind)


def ipv4(length, ident, ttl, proto):
    return IP(version=4, ihl=5, tos=0, len=length, id=ident, flags=0, frag=0, ttl=ttl, proto=proto, chksum=0,
              src='0.0.0.0', dst='0.0.0.0')


def ipv6(plen, nh):
    return IPv6(version=6, tc=0, fl=0, plen=plen, nh=nh, hlim=0, src='::', dst='::')


def udp(dport=0, length=8):
    return UDP(sport=0, dport=dport, len=length, chksum=0)


def tcp(flags=0, window=0):
    return TCP(sport=0, dport=0, seq=0, ack=0, dataofs=5, reserved=0, flags=flags, window=window, chksum=0,
               urgptr=0)


def gre():
    return GRE(chksum_present=1, proto=0x6558, chksum=0, offset=0)


def geneve():
    return GENEVE(version=0, optionlen=0, oam=0, critical=0, reserved=0, proto=0x6558, vni=0, reserved2=0)


PAD = Raw(b'\0\0')
PACKETS = [
    ('udp', eth(0x0800) / ipv4(0x1C, 1, 0, 17) / udp() / PAD),
    ('tcp', eth(0x0800) / ipv4(0x28, 1, 0, 6) / tcp() / PAD),
    ('udp_ipv6', eth(0x86DD) / ipv6(8, 17) / udp() / PAD),
    ('tcp_ipv6', eth(0x86DD) / ipv6(0x14, 6) / tcp() / PAD),
    ('gre_udp', eth(0x0800) / ipv4(0x3E, 0, 0, 0x2F) / gre() / eth(0x0800) / ipv4(0x14, 0, 0, 17) / udp()),
    ('gre_tcp', eth(0x0800) / ipv4(0x3E, 0, 0, 0x2F) / gre() / eth(0x0800) / ipv4(0x14, 0, 0, 6) /
     tcp(flags=0x02, window=0x2000)),
    ('udp_tunnel_udp', eth(0x0800) / ipv4(0x4E, 1, 0, 17) / udp(4789, 0x3A) / geneve() / eth(0x0800) /
     ipv4(0x1C, 1, 0, 17) / udp()),
    ('udp_tunnel_tcp', eth(0x0800) / ipv4(0x5A, 1, 0x40, 17) / udp(4789, 0x46) / geneve() / eth(0x0800) /
     ipv4(0x28, 1, 0x40, 6) / tcp(flags=0x02, window=0x2000)),
]


def headers(packet):
    total = len(bytes(packet))
    placed = []
    layer = packet
    counts = {}
    while layer and not isinstance(layer, Raw):
        at = total - len(bytes(layer))
        kind = type(layer)
        n = counts.get(kind, 0)
        counts[kind] = n + 1
        if kind is Ether:
            placed.append(('outer_eth' if n == 0 else 'inner_eth', at))
            if n == 0:
                placed.append(('ethertype', at + 12))
        elif kind is IP:
            placed.append(('outer_ipv4' if n == 0 else 'inner_ipv4', at))
        elif kind is IPv6:
            placed.append(('outer_ipv6', at))
        elif kind is UDP:
            placed.append(('outer_udp' if isinstance(layer.payload, GENEVE) else 'udp', at))
        elif kind is TCP:
            placed.append(('tcp', at))
        elif kind is GENEVE:
            placed.append(('tunnel', at))
        elif kind is GRE:
            placed.append(('gre', at))
        layer = layer.payload
    return placed


for name, packet in PACKETS:
    print(name, bytes(packet).hex(), ' '.join('%s=%d' % h for h in headers(packet)))
