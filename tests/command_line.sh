#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# With no display at all, --help, --help-all and --version answer on standard output and exit 0, Qt's own options
# pass, and an unknown option is refused on one line of standard error with exit status 2; the batch run from the
# command line answers with its own statuses.
# Usage: command_line.sh path/to/quorvane path/to/quorvane-demo
set -euo pipefail
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE  # a window would abort the program
# The version is the package's: that of the changelog's newest entry.
package_version="$(sed -n '1s/^quorvane (\([^)]*\)).*/\1/p' "$(dirname "$0")/../dist/changelog")"
[ -n "$package_version" ] || { echo "no version in the changelog's first line"; exit 1; }
out="$(mktemp)" err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
# answers PROGRAM STATUS ARGUMENTS...: the program exits with STATUS, leaving its output in $out and $err.
answers() {
    local program="$1" expected="$2" status=0
    shift 2
    ran="$program $*"
    "$program" "$@" >"$out" 2>"$err" || status=$?
    [ "$status" -eq "$expected" ] || { echo "$ran: exit status $status, not $expected"; cat "$err"; exit 1; }
}
# said FILE TEXT: what the program that ran last wrote to FILE ($out or $err) holds TEXT.
said() {
    grep -q -- "$2" "$1" || { echo "$ran: no \"$2\" in what it said: $(cat "$out" "$err")"; exit 1; }
}
for program in "$@"; do
    answers "$program" 0 --version
    [ "$(cat "$out")" = "Quorvane $package_version" ] ||
        { echo "$program --version said: $(cat "$out"), the changelog: $package_version"; exit 1; }
    answers "$program" 0 -style fusion --version
    answers "$program" 0 --help && said "$out" --version
    answers "$program" 0 --help-all && said "$out" --version && said "$out" "--platform <"
    answers "$program" 2 --no-such-option && said "$err" no-such-option
    [ ! -s "$out" ] && [ "$(wc -l <"$err")" -eq 1 ] || { echo "$ran said: $(cat "$out" "$err")"; exit 1; }
done
grep -q "batch|single" <<<"$("${2}" --help)" || { echo "the demo's help names no mode"; exit 1; }

# The batch run from the command line: its own statuses, and a signal that stops it as 停止 does. Sites on a
# closed port answer at once, and neither the user's settings nor their history are touched.
work="$(mktemp -d)"
trap 'rm -f "$out" "$err"; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
closed=(--stats-site http://127.0.0.1:9 --search-engine http://127.0.0.1:9)
answers "$1" 2 --csv "$work/x.csv" && said "$err" --csv
answers "$1" 2 --batch "$work/list.txt" --retries many "${closed[@]}" && said "$err" --retries
answers "$1" 2 --batch "$work/list.txt" --stats-site ftp://x && said "$err" --stats-site
answers "$1" 1 --batch "$work/list.txt" "${closed[@]}" && said "$err" "$work/list.txt"
printf 'a.invalid\nb.invalid\n' >"$work/list.txt"
answers "$1" 1 --batch "$work/list.txt" --proxies "$work/none.txt" "${closed[@]}" && said "$err" "$work/none.txt"
# A bad line of a proxy list is said, without its password; the run goes on without it.
printf 'http://user:secret@127.0.0.1\n' >"$work/proxies.txt"
answers "$1" 3 --batch "$work/list.txt" --proxies "$work/proxies.txt" --quiet "${closed[@]}" && said "$err" "第 1 行"
! grep -q secret "$err" || { echo "the bad proxy line said its password: $(cat "$err")"; exit 1; }
# The build's placeholder statistics site: said, and nothing sent.
answers "$1" 2 --batch "$work/list.txt" --csv "$work/p.csv" && said "$err" "统计站点尚未设置"
[ ! -e "$work/p.csv" ] || { echo "the placeholder site: $(cat "$err")"; exit 1; }
# A bad value in the settings file: its key and value said on one line, the default used.
mkdir -p "$work/config/Quorvane"
printf '[history]\nkeep_runs=many\n' >"$work/config/Quorvane/Quorvane.conf"
"$1" --batch "$work/list.txt" --rows-per-batch 1 --pause 600 --csv "$work/l.csv" "${closed[@]}" >"$out" 2>"$err" &
batch=$!
# The plain progress line comes after 10 s, inside the pause after the first row.
for _ in $(seq 100); do grep -q "1/2" "$err" && break; sleep 0.2; done
kill -TERM "$batch"
status=0
wait "$batch" || status=$?
[ "$status" -eq 143 ] || { echo "--batch after SIGTERM: exit status $status, not 143"; cat "$err"; exit 1; }
grep -q "^2,b.invalid," "$work/l.csv" || { echo "no list written after SIGTERM"; cat "$work/l.csv"; exit 1; }
ran="--batch with a bad setting" && said "$err" "\[history\] keep_runs 的值“many”"
[ "$(cat "$work/config/Quorvane/Quorvane.conf")" = "$(printf '[history]\nkeep_runs=many')" ] ||
    { echo "the settings file was written"; exit 1; }
echo "both programs answered, and the batch run"
