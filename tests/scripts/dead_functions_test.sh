#!/usr/bin/env bash
# The client's unused functions (scripts/check_dead_functions.sh): the tree
# has none but those its list keeps, and in a small tree the check names each
# unused function, file and line (an inline one in a header too), passes
# every kind of use (a call from a test, a pointer in a table, a macro) and
# the functions nothing calls by name (constructors, operators, overrides,
# main, WinMain), and fails on a stale list entry.
# Usage: dead_functions_test.sh SOURCE_DIR
set -uo pipefail
source=$1
check=$source/scripts/check_dead_functions.sh
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

out=$(bash "$check" "$source") || fail "the client has unused functions:"$'\n'"$out"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/client/toolkit "$tree"/tests "$tree"/scripts
cat > "$tree/client/toolkit/Thing.h" <<'EOF'
#pragma once
int CalledByTest();
int Unused(int a);
int Unused(const char* s);
int NamedInComment();
int KeptThough();
int CalledThroughMacro();
struct Thing {
    Thing();
    ~Thing();
    bool operator==(const Thing& other) const;
    virtual void Draw();
    void NeverCalled();
};
struct Shape { virtual void Paint() = 0; };
struct Square : Shape { void Paint() override; };
inline int UnusedInline() { return 5; }
EOF
cat > "$tree/client/toolkit/Thing.cpp" <<'EOF'
#include "client/toolkit/Thing.h"
#define CALL_IT() CalledThroughMacro()
int CalledByTest() { return 1; }
int Unused(int a) { return a; }
int Unused(const char* s) { return *s; }
// NamedInComment() is only said in comments /* NamedInComment */ and strings.
int NamedInComment() { return 0; }
int KeptThough() { return 2; }
int CalledThroughMacro() { return 3; }
static int ByPointer(int x) { return x; }
static int (*const kTable[])(int) = {ByPointer};
const char* kText = R"(a "NamedInComment" // in a raw string)";
int AfterRawString() { return kTable[0](CALL_IT()) + kText[0]; }
Thing::Thing() {}
Thing::~Thing() {}
bool Thing::operator==(const Thing&) const { return true; }
void Thing::Draw() {}
void Thing::NeverCalled() { const char* s = "NeverCalled"; (void)s; }
void Square::Paint() {}
int main() { return AfterRawString(); }
int WinMain() { return main(); }
EOF
cat > "$tree/tests/thing_test.cpp" <<'EOF'
#include "client/toolkit/Thing.h"
int TestIt() { return CalledByTest(); }
EOF
printf '# kept though unused\nKeptThough\nGoneLongAgo\nCalledByTest\n' > "$tree/scripts/unused_functions_kept.txt"

out=$(bash "$check" "$tree")
status=$?
[ $status = 1 ] || fail "the check exited $status on unused functions, not 1"$'\n'"$out"
for expected in \
  "client/toolkit/Thing.cpp:4: Unused is defined but never used" \
  "client/toolkit/Thing.cpp:7: NamedInComment is defined but never used" \
  "client/toolkit/Thing.cpp:18: NeverCalled is defined but never used" \
  "client/toolkit/Thing.h:17: UnusedInline is defined but never used" \
  "scripts/unused_functions_kept.txt:3: GoneLongAgo is no longer defined in client/: take it off the list" \
  "scripts/unused_functions_kept.txt:4: CalledByTest is used: take it off the list"; do
  grep -qxF "$expected" <<< "$out" || fail "not named: $expected"$'\n'"$out"
done
for used in CalledByTest\ is\ defined KeptThough CalledThroughMacro ByPointer AfterRawString Thing\ is operator Draw Paint main WinMain; do
  grep -q "$used" <<< "$out" && fail "a used function was named ($used):"$'\n'"$out"
done
[ "$(grep -c ': Unused is' <<< "$out")" = 1 ] || fail "the two overloads of Unused were not named once:"$'\n'"$out"

# With every unused function kept the check passes.
printf 'KeptThough\nUnused\nNamedInComment\nNeverCalled\nUnusedInline\n' > "$tree/scripts/unused_functions_kept.txt"
out=$(bash "$check" "$tree") || fail "the check failed with every unused function kept:"$'\n'"$out"

[ $failures = 0 ] && echo "unused functions: all checks passed"
exit $((failures > 0))
