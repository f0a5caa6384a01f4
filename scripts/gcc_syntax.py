#!/usr/bin/env python3
"""The test programs through g++'s front end: configures (once) a g++ tree
that is never built, and compiles each translation unit of the test programs
(their unity batches and the sources compiled alone) with -fsyntax-only,
through the tree's compiler cache. The sanitizer tree is compiled with clang
only, so this is what tells that g++, the coverage tree's compiler and the
default one, still takes every test source and every test header (a header
is checked through the sources that include it; one that none includes is
checked alone).

    scripts/gcc_syntax.py [--build DIR] [--jobs N] [--budget SECONDS]

--build:  the g++ tree (build-gcc-syntax/ in the checkout by default)
--jobs:   compilers run at once (CMAKE_BUILD_PARALLEL_LEVEL, else one per
          processor)
--budget: start no translation unit after this many seconds (CI's, whose
          cache may be cold); the units go in the order of the last change
          to their sources and the test files beside them, the newest
          first, so a budget cuts the ones longest unchanged

Prints a line per translation unit that fails, with what g++ said, and a
closing line with the counts; exits with 1 when one failed. Warnings do not
fail the pass. See docs/testing.md.
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The test programs' objects are built below this folder of the tree.
TEST_OBJECTS = "tests/"
# The precompiled test framework headers, made once so that no batch parses
# them again.
PCH = "tests/CMakeFiles/zkt_test_pch.dir/cmake_pch.hxx.gch"


def configured(tree):
    cache = os.path.join(tree, "CMakeCache.txt")
    if not os.path.exists(os.path.join(tree, "build.ninja")) or not os.path.exists(cache):
        return False
    with open(cache) as text:
        lines = text.read().splitlines()
    return any(l.startswith("CMAKE_CXX_COMPILER:") and l.endswith("g++") for l in lines) and any(
        l == "CMAKE_EXPORT_COMPILE_COMMANDS:BOOL=ON" for l in lines)


def configure(tree):
    if configured(tree):
        # Sources added or removed since the last pass change the batches.
        subprocess.run(["cmake", tree], check=True, stdout=subprocess.DEVNULL)
        return
    for stale in ("CMakeCache.txt", "CMakeFiles"):
        subprocess.run(["rm", "-rf", os.path.join(tree, stale)], check=True)
    subprocess.run(["cmake", "-S", SOURCE, "-B", tree, "-G", "Ninja", "-DCMAKE_C_COMPILER=gcc",
                    "-DCMAKE_CXX_COMPILER=g++", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DZKT_BUILD_BENCH=OFF"],
                   check=True, stdout=subprocess.DEVNULL)


def launcher():
    """The tree's compiler cache, as the build runs it (the compile database
    leaves the launcher out)."""
    ccache = shutil.which("ccache")
    if not ccache:
        return []
    return ["env", "CCACHE_BASEDIR=" + SOURCE, "CCACHE_NOHASHDIR=1",
            "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime", ccache]


def syntax_command(entry, depfile):
    """The entry's compile without an object: its output options dropped,
    -fsyntax-only and a dependency file of its own added."""
    words = launcher() + shlex.split(entry["command"])
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT"):
            skip = True
        elif word not in ("-c", "-MD"):
            kept.append(word)
    return kept + ["-fsyntax-only", "-MD", "-MF", depfile]


def run(job, deadline=None):
    if deadline is not None and time.time() > deadline:
        return None
    directory, _, command = job
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return done.returncode, done.stderr


def last_changes():
    """When each file below tests/ was last changed (commit time, newest
    commit first), from git; empty outside a checkout."""
    try:
        log = subprocess.run(["git", "-C", SOURCE, "log", "--format=%ct", "--name-only", "--", "tests"],
                             capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    changed, when = {}, 0
    for line in log.splitlines():
        if line.isdigit():
            when = int(line)
        elif line:
            changed.setdefault(os.path.join(SOURCE, line), when)
    return changed


def sources_of(entry):
    """The sources a translation unit compiles: a batch's includes, or itself."""
    path = entry["file"]
    if "/unity/" not in path:
        return [os.path.realpath(path)]
    with open(path) as text:
        return [os.path.realpath(os.path.join(os.path.dirname(path), line.split('"')[1]))
                for line in text if line.startswith("#include \"")]


def newest_change(entry, changed):
    """The last change to the unit's sources or to a file directly in their
    folders or those folders' parents (where shared test headers live)."""
    folders = set()
    for source in sources_of(entry):
        folders.update((os.path.dirname(source), os.path.dirname(os.path.dirname(source))))
    return max([when for path, when in changed.items() if os.path.dirname(path) in folders], default=0)


def included_headers(directory, depfile):
    try:
        with open(depfile) as text:
            words = text.read().replace("\\\n", " ").split()
    except OSError:
        return set()
    return {os.path.realpath(os.path.join(directory, w)) for w in words[1:] if w.endswith((".h", ".cpp"))}


def alone_job(header, jobs, reached):
    """The compile of a header alone, with the flags of a source that
    includes a header of the same folder (else of the first source)."""
    folder = os.path.dirname(os.path.realpath(header))
    chosen = jobs[0]
    for job, headers in zip(jobs, reached):
        if any(os.path.dirname(h) == folder for h in headers if h.endswith(".h")):
            chosen = job
            break
    directory, source, command = chosen
    command = [w for w in command if w != source]
    cut = command.index("-fsyntax-only")
    return directory, header, command[:cut] + ["-x", "c++", header] + command[cut:cut + 1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-gcc-syntax"))
    parser.add_argument("--jobs", type=int,
                        default=int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.cpu_count() or 2))
    parser.add_argument("--budget", type=float)
    args = parser.parse_args()
    tree = os.path.abspath(args.build)
    start = time.time()
    configure(tree)
    subprocess.run(["ninja", "-C", tree, PCH], check=True, stdout=subprocess.DEVNULL)

    with open(os.path.join(tree, "compile_commands.json")) as text:
        entries = json.load(text)
    deps = os.path.join(tree, "syntax-deps")
    os.makedirs(deps, exist_ok=True)
    tests = []
    for entry in entries:
        words = shlex.split(entry["command"])
        output = words[words.index("-o") + 1] if "-o" in words else ""
        if output.startswith(TEST_OBJECTS) and not entry["file"].endswith(".hxx.cxx"):
            tests.append(entry)
    changed = last_changes()
    tests.sort(key=lambda entry: -newest_change(entry, changed))
    jobs, names = [], []
    for entry in tests:
        depfile = os.path.join(deps, os.path.relpath(entry["file"], SOURCE).replace("/", "_") + ".d")
        if os.path.exists(depfile):
            os.remove(depfile)
        jobs.append((entry["directory"], entry["file"], syntax_command(entry, depfile)))
        names.append(os.path.relpath(entry["file"], tree if entry["file"].startswith(tree) else SOURCE))

    headers = [os.path.join(root, f) for root, _, files in os.walk(os.path.join(SOURCE, "tests"))
               for f in files if f.endswith(".h")]
    failed, warned = [], 0
    deadline = start + args.budget if args.budget is not None else None
    with ThreadPoolExecutor(max(1, args.jobs)) as pool:
        results = list(pool.map(lambda job: run(job, deadline), jobs))
        reached = [included_headers(job[0], job[2][-1]) for job in jobs]
        everything = set().union(*reached)
        # Only the native programs' folders: the Windows tree's own (its
        # g++ builds them) stay out.
        folders = {os.path.dirname(f) for f in everything if f.endswith(".cpp")}
        # (Known only when every unit ran.)
        alone = [alone_job(h, jobs, reached) for h in sorted(headers)
                 if os.path.realpath(h) not in everything and os.path.dirname(os.path.realpath(h)) in folders
                 and None not in results]
        results += list(pool.map(lambda job: run(job, deadline), alone))
        names += [os.path.relpath(job[1], SOURCE) for job in alone]
    skipped = 0
    for name, result in zip(names, results):
        if result is None:
            skipped += 1
            continue
        status, said = result
        if status != 0:
            failed.append(name)
            lines = said.rstrip().splitlines()
            print("g++ does not take %s:\n%s" % (name, "\n".join(lines[-60:])), file=sys.stderr)
        elif "warning:" in said:
            warned += 1
    print("g++ syntax pass: %d translation units and %d headers alone, %d failed, %d with warnings, "
          "%d not started within the budget (%.0f s)"
          % (len(jobs), len(alone), len(failed), warned, skipped, time.time() - start))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
