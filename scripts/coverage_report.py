#!/usr/bin/env python3
"""The two lists of the coverage map, from gcovr's JSON (scripts/coverage.sh).

summary.txt: line and branch coverage of product code per folder, each folder
counting everything below it.

failure-lines.txt: the lines of product code that end a call with a failure
and that no test executed, by file and function. A line counts as such when
it
  - returns a failure status: a named status that is not a success name, a
    negative number, a code with the top bit set, or a failure helper's call
    (Fail(...), vtclErr(...), ...);
  - stores a failure status: `name = FAILURE_NAME;`;
  - jumps to a failure exit: `goto fail`, `goto error`, `goto out`, ...;
  - prints an error: the debug print's error masks, the agent's error
    texts, or a print whose text says error, fail, cannot, unable, ...;
  - returns a variable, false, nullptr or 1 inside a branch whose condition
    tests for a failure (`if (status != ZEL_SUCCESS)`, `if (!ok)`, `if (rc)`,
    the `else` of a success test).
The reading is textual and meant for a reader walking the list, not for a
count that must be exact.
"""
import argparse
import json
import os
import re
import sys
from collections import defaultdict

SUCCESS_NAME = re.compile(
    r'^(?:\w*_SUCCESS|\w*_OK|OK|SUCCESS|TRUE|FALSE|true|false|nullptr|NULL|'
    r'k(?:Ok|OK|Success|Done|Passed|Pass)\w*|\w*_PASS(?:ED)?|\w*_NO_ERROR|NO_ERROR|ERROR_SUCCESS|S_OK|EXIT_SUCCESS)$')
# Upper-case constant or kConstant: a status word of some family.
STATUS_NAME = re.compile(r'^(?:[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+|k[A-Z]\w+|[A-Z]{3,})$')
FAILURE_CALL = re.compile(
    r'^(?:Fail\w*|Failed|Error\w*|Err\w*|vtclErr\w*|vtclUsage|Refuse\w*|Reject\w*|\w+Failure|'
    r'ShowStatusErr|ReportError\w*|\w*Error)\s*\(')
RETURN = re.compile(r'\breturn\b\s*(.*?)\s*;')
ASSIGN_FAILURE = re.compile(r'(?<![=!<>])\b[A-Za-z_]\w*(?:\.\w+|->\w+)*\s*=\s*([A-Za-z_]\w*)\s*;')
GOTO_FAILURE = re.compile(r'\bgoto\s+(?:\w*(?:fail|err|error|out|bad|abort|cleanup|exit|done)\w*)\s*;', re.I)
ERROR_MASK_PRINT = re.compile(r'\bZelMaskedDebugPrint\s*\(\s*(?:kErrors?|ZEL_DEBUG_ERRORS?|kFailures?)\b')
ERROR_CALLS = re.compile(
    r'\b(?:ShowStatusErr|AddError|TovaLogError|OrvuShowError|RecordError\w*|PrintCommandError|'
    r'FoundError|PrintTransmitFailure|vtclErr\w*)\s*\(')
PRINT_CALL = re.compile(r'\b\w*(?:[Pp]rint\w*|send|Log\w*|log\w*|Msg|Message)\s*\(')
ERROR_WORDS = re.compile(
    r'"[^"]*(?:\berror|\bfail|cannot|can\'t|could not|couldn\'t|unable|not supported|invalid|'
    r'timed? ?out|refused|not found|bad )[^"]*"', re.I)
# A condition that holds when something failed.
FAILURE_TEST = re.compile(
    r'!=\s*(?:0\b|[A-Z_a-z]\w*(?:SUCCESS|_OK)\b|kOk\b|kSuccess\b|S_OK\b)|'
    r'\b\w*FAILED\s*\(|\bFailed\s*\(|<\s*0\b|'
    r'^\s*!|&&\s*!|\|\|\s*!|'
    r'^\s*(?:status|rc|ret|err|error|result|st|res|code|s|sts|stat|lastStatus)\s*$|'
    r'==\s*(?:nullptr|NULL|-1|false)\b|\bfailed\b|\berror\b', re.I)
SUCCESS_TEST = re.compile(
    r'==\s*(?:0\b|[A-Z_a-z]\w*(?:SUCCESS|_OK)\b|kOk\b|S_OK\b)|\bSUCCEEDED\s*\(')
CONTEXT_RETURN = re.compile(r'^(?:[a-z_]\w*(?:\.\w+|->\w+)*|false|nullptr|NULL|1|-?\d+)$')


def strip_code(text):
    """The source with comments and string and character literals blanked,
    lines kept, so that braces and parentheses can be matched."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '/' and i + 1 < n and text[i + 1] == '/':
            while i < n and text[i] != '\n':
                out.append(' ')
                i += 1
        elif c == '/' and i + 1 < n and text[i + 1] == '*':
            while i < n and not (text[i] == '*' and i + 1 < n and text[i + 1] == '/'):
                out.append('\n' if text[i] == '\n' else ' ')
                i += 1
            out.append('  ')
            i += 2
        elif c in '"\'':
            q = c
            out.append(q)
            i += 1
            while i < n and text[i] != q and text[i] != '\n':
                if text[i] == '\\':
                    out.append(' ')
                    i += 1
                out.append(' ')
                i += 1
            if i < n:
                out.append(text[i])
                i += 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


class Source:
    def __init__(self, path):
        with open(path, encoding='utf-8', errors='replace') as f:
            self.text = f.read()
        self.lines = self.text.split('\n')
        self.code = strip_code(self.text)
        self.code_lines = self.code.split('\n')
        self.line_start = [0]
        for line in self.code_lines:
            self.line_start.append(self.line_start[-1] + len(line) + 1)

    def line_of(self, pos):
        lo, hi = 0, len(self.line_start) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.line_start[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1

    def match_back(self, pos, close, open_):
        """Position of the bracket opening the one closed at pos."""
        depth = 0
        while pos >= 0:
            c = self.code[pos]
            if c == close:
                depth += 1
            elif c == open_:
                depth -= 1
                if depth == 0:
                    return pos
            pos -= 1
        return -1

    def condition_before(self, pos):
        """The controlling text just before pos (the end of an if's
        parenthesis or an else): ('if', condition) or ('else', the condition
        of its if) or (None, '')."""
        p = pos
        while p >= 0 and self.code[p].isspace():
            p -= 1
        if p >= 3 and self.code[p - 3:p + 1] == 'else' and (p < 4 or not self.code[p - 4].isalnum()):
            q = p - 4
            while q >= 0 and self.code[q].isspace():
                q -= 1
            if q >= 0 and self.code[q] == '}':
                o = self.match_back(q, '}', '{')
                kind, cond = self.condition_before(o - 1)
                return ('else', cond if kind == 'if' else '')
            if q >= 0 and self.code[q] == ';':
                # else after a single-statement if: find that if's parenthesis
                s = q - 1
                while s >= 0 and self.code[s] not in ';{}':
                    s -= 1
                kind, cond = self.condition_before_statement(s + 1, q)
                return ('else', cond if kind == 'if' else '')
            return ('else', '')
        if p >= 0 and self.code[p] == ')':
            o = self.match_back(p, ')', '(')
            head = self.code[max(0, o - 12):o].rstrip()
            if re.search(r'\bif$', head) or re.search(r'\bif\s+constexpr$', head):
                return ('if', self.code[o + 1:p])
        return (None, '')

    def condition_before_statement(self, start, end):
        m = re.match(r'\s*(?:else\s+)?if\s*\(', self.code[start:end])
        if not m:
            return (None, '')
        o = start + m.end() - 1
        depth = 0
        for k in range(o, end):
            if self.code[k] == '(':
                depth += 1
            elif self.code[k] == ')':
                depth -= 1
                if depth == 0:
                    return ('if', self.code[o + 1:k])
        return (None, '')

    def in_failure_branch(self, lineno):
        """Whether the statement on lineno sits in a branch taken when a
        failure test holds."""
        start = self.line_start[lineno - 1]
        stmt = self.code_lines[lineno - 1]
        # "if (cond) return x;" on one line
        m = re.search(r'\bif\s*\(', stmt)
        if m and 'return' in stmt[m.end():]:
            kind, cond = self.condition_before_statement(start + m.start(), start + len(stmt))
            if kind == 'if':
                return bool(FAILURE_TEST.search(cond))
        first = start + (len(stmt) - len(stmt.lstrip()))
        # The statement's controlling construct: an unbraced if/else just
        # before it, or the if/else of the block holding it.
        kind, cond = self.condition_before(first - 1)
        if kind is None:
            depth = 0
            p = first - 1
            while p >= 0:
                c = self.code[p]
                if c == '}':
                    depth += 1
                elif c == '{':
                    if depth == 0:
                        break
                    depth -= 1
                p -= 1
            if p < 0:
                return False
            kind, cond = self.condition_before(p - 1)
        if kind == 'if':
            return bool(FAILURE_TEST.search(cond))
        if kind == 'else':
            return bool(cond) and bool(SUCCESS_TEST.search(cond)) and not FAILURE_TEST.search(cond)
        return False


def is_failure_value(expr):
    expr = expr.strip()
    while expr.startswith('(') and expr.endswith(')'):
        expr = expr[1:-1].strip()
    expr = re.sub(r'^static_cast<[^>]*>\((.*)\)$', r'\1', expr)
    expr = re.sub(r'^\((?:u?int\d*_t|STATUS_CODE|int|unsigned)\)\s*', '', expr)
    if re.fullmatch(r'-\s*\d+|-\s*E[A-Z]+', expr):
        return True
    if re.fullmatch(r'0[xX][0-9a-fA-F]{8}[uUlL]*', expr) and int(re.match(r'0[xX]([0-9a-fA-F]+)', expr).group(1), 16) >= 0x80000000:
        return True
    if STATUS_NAME.fullmatch(expr) and not SUCCESS_NAME.fullmatch(expr):
        return True
    if FAILURE_CALL.match(expr):
        return True
    return False


def failure_kind(src, lineno):
    """Why the line ends a call with a failure, or None."""
    code = src.code_lines[lineno - 1]
    raw = src.lines[lineno - 1]
    if not code.strip():
        return None
    m = RETURN.search(code)
    if m:
        expr = m.group(1)
        # the expression's own text, strings included, from the raw line
        if is_failure_value(expr):
            return 'return'
        if CONTEXT_RETURN.fullmatch(expr.strip()) and src.in_failure_branch(lineno):
            return 'return'
    m = ASSIGN_FAILURE.search(code)
    if m and is_failure_value(m.group(1)) and not re.search(r'\b(?:case|const|static)\b', code):
        return 'store'
    if GOTO_FAILURE.search(code):
        return 'goto'
    if ERROR_MASK_PRINT.search(code) or ERROR_CALLS.search(code):
        return 'print'
    if PRINT_CALL.search(code) and ERROR_WORDS.search(raw):
        return 'print'
    if re.search(r'\bvexasend\s*\(\s*"(?:Error|ERROR|Warning)', raw):
        return 'print'
    return None


def product_file(rel):
    top = rel.split('/', 1)[0]
    return top not in ('tests', 'sim', 'fuzz', 'bench') and not top.startswith('build')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--source', required=True)
    ap.add_argument('--json', required=True)
    ap.add_argument('--summary', required=True)
    ap.add_argument('--failures', required=True)
    args = ap.parse_args()
    root = os.path.abspath(args.source)
    with open(args.json) as f:
        data = json.load(f)

    folders = defaultdict(lambda: [0, 0, 0, 0, 0, 0])  # lines, hit, branches, taken, failure lines, untaken
    by_file = {}
    for entry in data.get('files', []):
        rel = entry['file']
        if os.path.isabs(rel):
            rel = os.path.relpath(rel, root)
        if rel.startswith('..') or not product_file(rel):
            continue
        path = os.path.join(root, rel)
        if not os.path.exists(path):
            continue
        rec = by_file.setdefault(rel, {'lines': {}, 'functions': []})
        for ln in entry.get('lines', []):
            if ln.get('gcovr/noncode'):
                continue
            no = ln['line_number']
            prev = rec['lines'].get(no)
            br = ln.get('branches', [])
            taken = [b.get('count', 0) > 0 for b in br]
            if prev:
                prev[0] += ln.get('count', 0)
                if len(prev[1]) == len(taken):
                    prev[1] = [a or b for a, b in zip(prev[1], taken)]
            else:
                rec['lines'][no] = [ln.get('count', 0), taken]
        for fn in entry.get('functions', []):
            rec['functions'].append((fn.get('lineno', 0), fn.get('name', '?')))

    report = []
    for rel in sorted(by_file):
        rec = by_file[rel]
        src = Source(os.path.join(root, rel))
        functions = sorted(set(rec['functions']))
        lines = hit = branches = taken = 0
        fail_total = 0
        untaken = defaultdict(list)
        for no in sorted(rec['lines']):
            count, br = rec['lines'][no]
            lines += 1
            hit += count > 0
            branches += len(br)
            taken += sum(br)
            if no > len(src.lines):
                continue
            kind = failure_kind(src, no)
            if kind is None:
                continue
            fail_total += 1
            if count == 0:
                name = '(file scope)'
                for start, fname in functions:
                    if start <= no:
                        name = fname
                    else:
                        break
                untaken[name].append((no, kind, src.lines[no - 1].strip()))
        n_untaken = sum(len(v) for v in untaken.values())
        parts = rel.split('/')[:-1]
        for depth in range(1, len(parts) + 1):
            acc = folders['/'.join(parts[:depth])]
            for k, v in enumerate((lines, hit, branches, taken, fail_total, n_untaken)):
                acc[k] += v
        if untaken:
            report.append((rel, untaken))

    def pct(a, b):
        return '   -  ' if b == 0 else '%5.1f%%' % (100.0 * a / b)

    with open(args.summary, 'w') as f:
        f.write('%-44s %8s %7s %9s %7s %9s %9s\n' % ('folder', 'lines', 'cover', 'branches', 'cover',
                                                   'failure', 'untaken'))
        for name in sorted(folders):
            l, h, b, t, fl, un = folders[name]
            f.write('%-44s %8d %7s %9d %7s %9d %9d\n' % (name, l, pct(h, l), b, pct(t, b), fl, un))

    with open(args.failures, 'w') as f:
        total = sum(len(v) for _, u in report for v in u.values())
        f.write('# Failure lines no test executed: %d, in %d files.\n' % (total, len(report)))
        f.write('# Kinds: return (a failure status returned), store (a failure code stored),\n')
        f.write('# goto (a jump to a failure exit), print (an error printed).\n')
        for rel, untaken in report:
            f.write('\n%s\n' % rel)
            for name in sorted(untaken, key=lambda k: untaken[k][0][0]):
                f.write('  %s\n' % name)
                for no, kind, text in untaken[name]:
                    f.write('    %5d  %-6s %s\n' % (no, kind, text[:160]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
