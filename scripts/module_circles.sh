#!/usr/bin/env bash
# Lists the include circles among the client's modules: the strongly connected
# components of the module include graph, first within each floor folder, then
# across the folders. A module is a header with its .cpp and its part-folder of
# the same name (client/gameplay/GameCombat.h, GameCombat.cpp, GameCombat/...);
# a file outside any module is a module of its own.
#   scripts/module_circles.sh [-v]    (-v: one include line for each edge of a circle)
# Always exits 0: the circles are a report, not a check.
set -u
cd "$(dirname "$0")/.." || exit 0
verbose=0
[ "${1:-}" = "-v" ] && verbose=1

python3 - "$verbose" <<'EOF'
import os, re, sys
from collections import defaultdict

verbose = sys.argv[1] == "1"
FOLDERS = ["services", "toolkit", "world", "net", "windows", "gameplay", "frontend", "minigames", "kernel"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"client/([^"]+)"', re.M)

def module_of(rel):
    """client-relative path -> (folder, module name), or None outside the floor folders."""
    parts = rel.split("/")
    if len(parts) < 2 or parts[0] not in FOLDERS:
        return None
    if len(parts) > 2:                       # inside a part-folder: its module
        return parts[0], parts[1]
    return parts[0], os.path.splitext(parts[1])[0]

edges = defaultdict(dict)                    # module -> {included module: "file: header"}
modules = set()
for folder in FOLDERS:
    for root, _, files in os.walk(os.path.join("client", folder)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, "client")
            src = module_of(rel)
            modules.add(src)
            with open(path, errors="replace") as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                dst = module_of(inc)
                if dst and dst != src:
                    edges[src].setdefault(dst, f"{rel}: {inc}")

def sccs(nodes, succ):
    """Tarjan's components of more than one node, each sorted, largest first."""
    index, low, on, stack, out, n = {}, {}, set(), [], [], [0]
    def visit(v):
        index[v] = low[v] = n[0]; n[0] += 1
        stack.append(v); on.add(v)
        for w in succ(v):
            if w not in index:
                visit(w); low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop(); on.discard(w); comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))
    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return sorted(out, key=lambda c: (-len(c), c))

def show_edges(comp):
    inside = set(comp)
    for a in comp:
        for b, line in sorted(edges[a].items()):
            if b in inside:
                print(f"      {a[0]}/{a[1]} -> {b[0]}/{b[1]}   ({line})")

total = 0
print("== Circles within each folder (modules of one folder) ==")
for folder in FOLDERS:
    mine = {m for m in modules if m[0] == folder}
    comps = sccs(mine, lambda v: [w for w in edges[v] if w[0] == folder])
    total += len(comps)
    print(f"client/{folder}: {len(comps)} circle(s)")
    for c in comps:
        print(f"  [{len(c)}] " + " ".join(m[1] for m in c))
        if verbose:
            show_edges(c)

print()
print("== Circles across folders (modules of several folders) ==")
comps = [c for c in sccs(modules, lambda v: list(edges[v])) if len({m[0] for m in c}) > 1]
total += len(comps)
for c in comps:
    by = defaultdict(list)
    for m in c:
        by[m[0]].append(m[1])
    print(f"  [{len(c)} modules in {len(by)} folders]")
    for folder in FOLDERS:
        if folder in by:
            print(f"    {folder}: " + " ".join(by[folder]))
    if verbose:
        show_edges(c)
if not comps:
    print("  none")

print()
print("== Folder includes that go up (a folder may include only the folders before it) ==")
order = {f: i for i, f in enumerate(FOLDERS)}
up = defaultdict(int)
for a, targets in edges.items():
    for b in targets:
        if order[b[0]] > order[a[0]]:
            up[(a[0], b[0])] += 1
for (a, b), count in sorted(up.items(), key=lambda kv: (order[kv[0][0]], order[kv[0][1]])):
    print(f"  {a} -> {b}: {count} module edge(s)")
if not up:
    print("  none")
print()
print(f"{total} circle(s)")
EOF
exit 0
