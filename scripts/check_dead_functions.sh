#!/usr/bin/env bash
# Names every function of the game client (client/) that nothing uses: its
# name stands nowhere in the project's code (the programs, the libraries,
# tests/, bench/, tools/) but where a function of that name is defined or
# declared. Prints "file:line: Name is defined but never used" for each and
# exits 1 when there is any; names in scripts/unused_functions_kept.txt are
# passed over, and an entry there that is used again or no longer defined
# fails the check too, so the list stays true.
#
# It reads the sources, not the objects of a build: so it sees the code of
# every platform and option (a call in an #if branch the build leaves out, a
# fuzz target the default build does not make), inline functions in headers,
# and it needs no build. universal-ctags finds the definitions and the
# declarations; a small lexer counts every name in the code, comments and
# string literals left out. A name is used when it occurs more often than it
# is defined and declared. Any use of a name counts, in any scope and for any
# overload, so a function can only be named here when no code at all says its
# name: a call, a pointer taken for a table, hook or callback, a macro. Never
# named: constructors, destructors, operators, virtual functions and their
# overrides (called through the base class), main and WinMain (the runtime
# calls them) and lambdas.
#
# Usage: check_dead_functions.sh [SOURCE_DIR]
set -uo pipefail
source=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$source" || exit 2
if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "check_dead_functions: universal-ctags is needed (scripts/install-deps.sh installs it)"
  exit 2
fi
kept=scripts/unused_functions_kept.txt
[ -f "$kept" ] || kept=/dev/null

# The project's C and C++ files: the ones git knows (tracked, or new and not
# ignored) when SOURCE_DIR is a checkout's top, else every one outside the
# build folders.
files=$(mktemp)
tags=$(mktemp)
trap 'rm -f "$files" "$tags"' EXIT
pattern='\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp)$'
if top=$(git rev-parse --show-toplevel 2>/dev/null) && [ "$top" -ef . ]; then
  git ls-files --cached --others --exclude-standard | grep -E "$pattern" |
    while IFS= read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done > "$files"
else
  find . -mindepth 1 \( -name 'build*' -o -name '.*' \) -prune -o -type f -print | sed 's|^\./||' | grep -E "$pattern" > "$files"
fi

ctags -L "$files" -f "$tags" --languages=C,C++ --kinds-C=fp --kinds-C++=fp \
  --excmd=number --fields=+nKzZ --fields-C=+'{properties}' --fields-C++=+'{properties}' 2>/dev/null || {
  echo "check_dead_functions: ctags failed"
  exit 2
}

perl -e '
use strict;
use warnings;
my ($tagfile, $keptfile, $listfile) = @ARGV;

# Every definition and declaration (ctags kinds function and prototype).
my (%declared, %virtual, @defined);
open my $t, "<", $tagfile or die "$tagfile: $!";
while (<$t>) {
    next if /^!_/;
    chomp;
    my ($name, $file, $rest) = split /\t/, $_, 3;
    my (undef, @fields) = split /\t/, $rest;
    my %f = map { /^([^:]+):(.*)$/ ? ($1, $2) : () } @fields;
    my $kind = $f{kind} // "";
    $declared{$name}++;
    $virtual{$name} = 1 if ($f{properties} // "") =~ /\b(virtual|override|final)\b/;
    next unless $kind eq "function" && $file =~ m{^client/};
    next if $name =~ /^(__anon|~|operator\b)/ || $name =~ /^(main|WinMain)$/;
    (my $class = $f{scope} // "") =~ s/^[^:]*://;
    $class =~ s/.*:://;
    $class =~ s/<.*//;
    next if $name eq $class;    # a constructor
    push @defined, [$name, $file, $f{line} // 0];
}

# How often each name occurs in the code.
my %uses;
open my $l, "<", $listfile or die "$listfile: $!";
chomp(my @files = <$l>);
for my $file (@files) {
    open my $in, "<", $file or next;
    local $/;
    my $text = <$in>;
    while ($text =~ m{ //[^\n]*
                     | /\*.*?\*/
                     | (?:u8|[uUL])?R"([^(\s"\\]*)\(.*?\)\1"
                     | (?:u8|[uUL])?"(?:\\.|[^"\\\n])*"
                     | (?:u8|[uUL])?\x27(?:\\.|[^\x27\\\n])*\x27
                     | \.?[0-9](?:[eEpP][+-]|\x27?[A-Za-z0-9_.])*
                     | ([A-Za-z_][A-Za-z0-9_]*) }gsx) {
        $uses{$2}++ if defined $2;
    }
}
sub unused { my $n = shift; return !$virtual{$n} && ($uses{$n} // 0) <= $declared{$n}; }

my %kept;
open my $k, "<", $keptfile or die "$keptfile: $!";
while (<$k>) {
    s/#.*//;
    s/^\s+|\s+$//g;
    $kept{$_} = $. if length;
}

my ($bad, %seen) = (0);
for my $d (sort { $a->[1] cmp $b->[1] || $a->[2] <=> $b->[2] } @defined) {
    my ($name, $file, $line) = @$d;
    $seen{$name} = 1;
    next unless unused($name);
    next if $kept{$name};
    next if $seen{"$name\0$file"}++;
    print "$file:$line: $name is defined but never used\n";
    $bad++;
}
for my $name (sort { $kept{$a} <=> $kept{$b} } keys %kept) {
    my $why = !$seen{$name} ? "is no longer defined in client/" : !unused($name) ? "is used" : next;
    print "$keptfile:$kept{$name}: $name $why: take it off the list\n";
    $bad++;
}
if ($bad) {
    print "$bad unused function(s) or stale list entries: delete the function, or keep it in $keptfile\n";
    exit 1;
}
printf "client functions: every one is used (%d unused ones kept on the list)\n", scalar(keys %kept);
' "$tags" "$kept" "$files"
