#!/usr/bin/env python3
"""Lists the file-local names that two sources of one unity batch both define.

Unity batches (cmake/ZktTargets.cmake, zkt_unity) put the sources of a
target into translation units of ZKT_LIBRARY_UNITY_BATCH sources for a
library (ZKT_TEST_UNITY_BATCH for a test program, ZKT_SIM_UNITY_BATCH for
the simulated host, ZKT_AGENT_UNITY_BATCH for the agent; all are read from
the build's CMakeCache.txt). Two
file-local definitions of one name then meet: with the same signature the
batch fails to compile, but two static functions that differ only in their
parameter types become overloads, and a call may silently pick its
neighbour's. This script finds both kinds before
they bite. Run it over a build configured with -DZKT_UNITY=OFF (every source
compiled alone, so its object shows its own local symbols):

    cmake -S . -B build-plain -G Ninja -DZKT_UNITY=OFF && ninja -C build-plain
    scripts/unity_clashes.py build-plain [target...]

Without targets it checks every target whose sources are batched today and
the ones named with --with (for a target about to be batched). A clash is
mended by a file-local rename or by naming the source in
cmake/unity_alone.txt. Exit status 1 when it finds a clash."""
import argparse
import collections
import itertools
import json
import os
import re
import shlex
import subprocess
import sys

LIBRARY_BATCH = 32
TEST_BATCH = 64
SIM_BATCH = 32
AGENT_BATCH = 32
# The targets whose CMakeLists.txt batches the sources of each folder apart.
BY_FOLDER = {"zel_core"}
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = re.compile(r"^(_sub_[ID]_|__static_initialization|_GLOBAL__|\.|__asan|__ubsan|__odr_asan|guard variable|"
                  r"typeinfo|vtable|VTT|construction vtable|__tcf_|__PRETTY_FUNCTION__|__func__|__FUNCTION__)")


def alone_list():
    path = os.path.join(TOP, "cmake", "unity_alone.txt")
    with open(path) as f:
        return {os.path.join(TOP, line.strip()) for line in f if line.strip() and not line.startswith("#")}


def batch_sizes(build):
    """The batch sizes the build was configured with (the defaults otherwise)."""
    sizes = {"ZKT_LIBRARY_UNITY_BATCH": LIBRARY_BATCH, "ZKT_TEST_UNITY_BATCH": TEST_BATCH, "ZKT_SIM_UNITY_BATCH": SIM_BATCH,
             "ZKT_AGENT_UNITY_BATCH": AGENT_BATCH}
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                m = re.match(r"^(ZKT_LIBRARY_UNITY_BATCH|ZKT_TEST_UNITY_BATCH|ZKT_SIM_UNITY_BATCH|ZKT_AGENT_UNITY_BATCH):\w+=(\d+)$", line.strip())
                if m:
                    sizes[m.group(1)] = int(m.group(2))
    except OSError:
        pass
    return sizes


def function_key(name):
    """The name without its return type, template arguments and parameters."""
    name = name.replace("(anonymous namespace)", "@anon")
    depth, cut = 0, len(name)
    for i, ch in enumerate(name):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0:
            cut = i
            break
    head = name[:cut]
    depth, start = 0, 0
    for i, ch in enumerate(head):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == " " and depth == 0:
            start = i + 1
    return re.sub(r"<.*>", "", head[start:]).replace("@anon", "(anonymous namespace)")


def local_names(obj):
    out = subprocess.run(["/usr/bin/nm", "-C", obj], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]*\s+([A-Za-z])\s+(.*)$", line)
        if not m or m.group(1) not in "tdbr":
            continue
        name = m.group(2)
        if SKIP.match(name) or "::operator()" in name or "{lambda" in name:
            continue
        # A clone (".constprop") belongs to its function.
        name = re.sub(r"\.(constprop|isra|part|cold|lto_priv)\.\d+.*$", "", name)
        key = function_key(name)
        # The library's and the test framework's templates instantiated over
        # a file's own types are kept apart by those types.
        if not key or key.startswith(("std::", "__gnu_cxx::", "testing::")):
            continue
        # So are a project template's instantiations over them (a family
        # table's installer over its own row type): two files' types of one
        # name already fail to compile in one batch.
        if "(anonymous namespace)" not in key and \
                re.match(r"^[^(]*\b%s<" % re.escape(key), name.replace("(anonymous namespace)", "@anon")):
            continue
        names.add((key, name))
    return names


def spells(src, key):
    """Whether the source's own text names the key's last component."""
    bare = re.sub(r"\[.*$", "", key.split("::")[-1]).strip()
    if not re.match(r"^[A-Za-z_]\w*$", bare):
        return True
    with open(os.path.join(TOP, src), errors="replace") as f:
        return re.search(r"\b%s\b" % re.escape(bare), f.read()) is not None


_headers = None


def header_defines(key, inline=False):
    """Whether a project header defines the (namespace-scope) constant, or
    with inline the static inline function: every source of a batch then gets
    the one definition, under its include guard."""
    global _headers
    if _headers is None:
        _headers = []
        for folder in ("agent", "sim", "zel", "dorv", "orvu", "vendor"):
            for root, _, files in os.walk(os.path.join(TOP, folder)):
                for name in files:
                    if name.endswith((".h", ".hpp")):
                        with open(os.path.join(root, name), errors="replace") as f:
                            _headers.append(f.read())
    bare = key.split("::")[-1]
    if inline:
        pattern = re.compile(r"\bstatic inline\b[^;{}()]*\b%s\s*\(" % re.escape(bare))
    else:
        pattern = re.compile(r"\b%s\s*(=|\[|\{)" % re.escape(bare))
    return any(pattern.search(text) for text in _headers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("targets", nargs="*")
    parser.add_argument("--with", dest="extra", action="append", default=[])
    args = parser.parse_args()
    with open(os.path.join(args.build, "compile_commands.json")) as f:
        commands = json.load(f)
    sizes = batch_sizes(args.build)
    # The targets whose CMakeLists.txt sets a batch size of its own.
    own_batch = {"sim_objects": "ZKT_SIM_UNITY_BATCH", "agent_shell_objects": "ZKT_AGENT_UNITY_BATCH"}
    by_target = collections.defaultdict(list)
    tests = set()
    for entry in commands:
        words = shlex.split(entry["command"])
        obj = words[words.index("-o") + 1]
        m = re.search(r"CMakeFiles/([^/]+)\.dir/", obj)
        if m and entry["file"].endswith(".cpp"):
            if obj.startswith("tests/"):
                tests.add(m.group(1))
            by_target[m.group(1)].append((os.path.realpath(entry["file"]), os.path.join(entry["directory"], obj)))
    targets = args.targets or sorted(by_target)
    alone = alone_list()
    clashes = 0
    for target in targets + args.extra:
        sources = sorted(s for s in by_target.get(target, []) if s[0] not in alone)
        if target in tests:
            size = sizes["ZKT_TEST_UNITY_BATCH"]
        else:
            size = sizes[own_batch.get(target, "ZKT_LIBRARY_UNITY_BATCH")]
        # A target batched by folder (ZKT_UNITY_BY_FOLDER) starts a batch
        # with each folder.
        groups = [sources]
        if target in BY_FOLDER:
            groups = [list(g) for _, g in itertools.groupby(sources, key=lambda s: os.path.dirname(s[0]))]
        batches = [g[start:start + size] for g in groups for start in range(0, len(g), size)]
        for batch in batches:
            seen = collections.defaultdict(list)
            for src, obj in batch:
                if not os.path.exists(obj):
                    continue
                for key, full in local_names(obj):
                    seen[key].append((os.path.relpath(src, TOP), full))
            for key, where in sorted(seen.items()):
                files = {w[0] for w in where}
                # A file-local name a header gives every source that includes
                # it (a static table, say) is one definition in a batch; only
                # names that two sources spell out themselves can meet.
                files = {f for f in files if spells(f, key)}
                # A constant outside the anonymous namespace a header defines
                # is that header's one definition, not the sources' own.
                if "(anonymous namespace)" not in key and all("(" not in w[1] for w in where) \
                        and header_defines(key):
                    continue
                # So is a header's static inline function.
                if "(anonymous namespace)" not in key and header_defines(key, inline=True):
                    continue
                if len(files) > 1:
                    clashes += 1
                    print("%s: %s" % (target, key))
                    for src, full in sorted(set(where)):
                        print("    %s  %s" % (src, full))
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
