#!/usr/bin/env bash
# tests/ci/killed-run.sh USER: scripts/test as CI runs it (the tests run as
# USER, who is given the build tree meanwhile), on one quick test (the
# first run builds the tree when it is not built yet). A run killed outright (SIGKILL, as a job
# timeout or the out-of-memory killer would) once the tree is USER's, then a
# run to its end: the tree is the checkout owner's again, every file of it.
# A run in which a test leaves a file behind fails and names it. Run as root.
set -uo pipefail
user=${1:?usage: tests/ci/killed-run.sh USER}
top=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "killed-run: run as root"; exit 2; }
group=$(id -g "$user") || exit 2
build="$top/build/test"
owner=$(stat -c %U "$top")
one_test=(-R '^test_foundation_ByteStream$')
export OROGRAF_TEST_USER="$user"
unset OROGRAF_CHECK_LEFTOVERS
work=$(mktemp -d)
tag="orograf-killed-run-$$"
ls -A /tmp > "$work/tmp-before"
cleanup() {
  rm -f "/tmp/$tag"
  # The killed run could not remove its own notes folder.
  ls -A /tmp | LC_ALL=C comm -13 <(LC_ALL=C sort "$work/tmp-before") - | while read -r entry; do
    case "$entry" in tmp.*) [ "$(stat -c %U "/tmp/$entry")" = root ] && rm -rf "/tmp/$entry" ;; esac
  done
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "killed-run: $*"; failed=1; }

# 1. Killed while the tests' user holds the tree.
setsid "$top/scripts/test" "${one_test[@]}" > "$work/killed.log" 2>&1 &
run=$!
while :; do
  [ "$(stat -c %U "$build" 2>/dev/null)" = "$user" ] && break
  kill -0 "$run" 2>/dev/null || break
  sleep 0.005
done
{ kill -KILL -- "-$run"; wait "$run"; } 2>/dev/null
[ "$(stat -c %U "$build")" = "$user" ] || fail "the killed run never gave the tree to $user: $(tail -n 5 "$work/killed.log")"

# 2. The next run ends with the tree the checkout owner's, all of it.
if ! "$top/scripts/test" "${one_test[@]}" > "$work/again.log" 2>&1; then
  fail "the run after the killed one failed:"; tail -n 20 "$work/again.log"
fi
stray=$(find "$build" ! -user "$owner" -print -quit)
[ -z "$stray" ] || fail "after the next run $stray is $(stat -c %U "$stray")'s, not $owner's"

# 3. A file a test leaves in /tmp fails the run, by name.
OROGRAF_CHECK_LEFTOVERS=1 setsid "$top/scripts/test" "${one_test[@]}" --repeat until-fail:20 \
  > "$work/leftover.log" 2>&1 &
run=$!
for _ in $(seq 1 60000); do
  pgrep -u "$user" -f test_foundation_ByteStream >/dev/null && break
  kill -0 "$run" 2>/dev/null || break
  sleep 0.005
done
setpriv --reuid="$user" --regid="$group" --init-groups -- touch "/tmp/$tag"
wait "$run"
status=$?
[ "$status" -ne 0 ] || fail "a run that left /tmp/$tag behind passed"
grep -q "^  /tmp/$tag\$" "$work/leftover.log" || { fail "the leftover was not named:"; tail -n 10 "$work/leftover.log"; }

[ "$failed" -eq 0 ] && echo "killed-run: passed"
exit "$failed"
