#!/usr/bin/env python3
"""An independent reading of the OTP configuration file's grammar, written
as a lark grammar with the value limits checked beside it, over a corpus of
generated texts. Prints one line per text: 1 (accepted) or 0 (rejected), a
tab, and the text in hexadecimal. Argument: the number of texts."""
import random
import re
import sys

from lark import Lark
from lark.exceptions import LarkError

# After a record's last token: a blank, a line end or the end of the text.
END = r"(?=[ \t]|\r\n|\n|\Z)"

GRAMMAR = r"""
start: (lines | section)* _B?
lines: line+
section: _B? "Ordered_Section_Start" (_B comment?)? _B? _NL lines _B? "Ordered_Section_End" (_B comment?)? _B? _NL
line: record (_B comment?)? (_B? _NL)?
    | _B? comment _NL?
    | _B? _NL
comment: ";" COMMENT_TEXT?
record: word | csr | phy | version | image_type
word: _B? "WALD" _B number _B? "=" number _B reset
csr: _B? "CSRALD" _B number _B? "=" number _B reset
phy: _B? "PHYALD" _B number _B? "=" number _B reset
number: _B? HEX
reset: _B? RESET
version: _B? "IMGVER" _B VERSION
image_type: _B? "IMGTYPE" _B IMAGE_TYPE
HEX: /0[xX][0-9a-fA-F]+/
RESET: /(LPG_RST|PCIE_RST|SW_RST)END/
VERSION: /[0-9a-fA-F]*\.[0-9a-fA-F]+END/
IMAGE_TYPE: /[0-9a-fA-F]+END/
COMMENT_TEXT: /[\t\x20-\x7e]+/
_B: /[ \t]+/
_NL: /\r?\n/
""".replace("END/", END + "/")

PARSER = Lark(GRAMMAR, parser="earley", lexer="dynamic")

LIMITS = {"word": (0x7F, 0xFFFF), "csr": (0x1FFFC, 0xFFFFFFFF), "phy": (0x1F, 0xFFFF)}


def values_fit(tree):
    for record in tree.find_data("record"):
        kind = record.children[0]
        if kind.data in LIMITS:
            numbers = [int(str(n.children[0]), 16) for n in kind.find_data("number")]
            address_limit, data_limit = LIMITS[kind.data]
            if numbers[0] > address_limit or numbers[1] > data_limit:
                return False
            if kind.data == "csr" and numbers[0] % 4:
                return False
        elif kind.data == "version":
            text = str(kind.children[0])[:6]
            found = re.match(r"(\d+)\.(\d+)", text)
            if not re.fullmatch(r"[0-9.]*", text) or not found:
                return False
            if int(found.group(1)) >= 40 or int(found.group(2)) > 9:
                return False
        else:
            text = str(kind.children[0])[:3]
            if not re.fullmatch(r"[0-9]+", text) or int(text) > 63:
                return False
    return True


def accepted(text):
    if not text:
        return False
    try:
        tree = PARSER.parse(text)
    except LarkError:
        return False
    return values_fit(tree)


# Each kind: pieces that fit, then pieces that break a line; one in twelve
# picks is from the second list.
PIECES = {
    "blank": ([" ", "  ", "\t", " \t "], [""]),
    "end": (["\n", "\r\n", " \n", "\n\n"], ["", "\r"]),
    "number": (["0x1", "0x7F", "0x1F", "0xFFFF", "0X0a", "0x0004", "0x1FFFC"],
               ["0x80", "0x20", "0x10000", "0x1FFFD", "0x20000", "0xFFFFFFFF", "0x100000000", "0x", "0x 1", "1",
                "0xG"]),
    "reset": (["LPG_RST", "PCIE_RST", "SW_RST"], ["MNG_RST", "lpg_rst", "SW_RSTX"]),
    "version": (["2.1", "39.9", "0.0", "1.2.3", "007.1"], ["40.0", "2.10", ".5", "5.", "a.1", "123456.1", "2.A"]),
    "image": (["63", "0063", "7", "1000"], ["64", "0A", "A"]),
    "comment": (["", " ; note", " ;", " ; tab\there"], [";x", "; caf\u00e9"]),
    "keyword": (["WALD", "CSRALD", "PHYALD"], ["wald", "WALDX"]),
}


def pick(kind):
    good, bad = PIECES[kind]
    return random.choice(bad if random.random() < 1 / 12 else good)


def record():
    roll = random.random()
    if roll < 0.7:
        return (random.choice(["", " "]) + pick("keyword") + pick("blank") + pick("number") +
                random.choice(["", " "]) + "=" + random.choice(["", " "]) + pick("number") + pick("blank") +
                pick("reset"))
    if roll < 0.85:
        return "IMGVER" + pick("blank") + pick("version")
    return "IMGTYPE" + pick("blank") + pick("image")


def line():
    roll = random.random()
    if roll < 0.75:
        return record() + pick("comment") + pick("end")
    if roll < 0.9:
        return random.choice(["", " "]) + pick("comment").lstrip() + pick("end")
    marker = random.choice(["Ordered_Section_Start", "Ordered_Section_End"])
    return marker + pick("comment") + pick("end")


def text():
    body = "".join(line() for _ in range(random.randint(1, 3)))
    if random.random() < 0.3:
        body = "Ordered_Section_Start" + pick("comment") + "\n" + body + "Ordered_Section_End" + pick("end")
    return body


def main():
    random.seed(53)
    for _ in range(int(sys.argv[1])):
        data = text().encode()
        print("%d\t%s" % (1 if accepted(data.decode("latin-1")) else 0, data.hex()))


main()
