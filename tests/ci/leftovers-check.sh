#!/usr/bin/env bash
# tests/ci/leftovers-check.sh USER: what tests/leftovers finds. A leftover of
# each kind, planted as USER after an earlier list (at the root, in /tmp,
# /var/tmp, /dev/shm and a home, and a process), is named, each on its line,
# and nothing else; a file another user makes in /tmp meanwhile is not the
# tests'. Run as root (CI runs it from .ci/run).
set -uo pipefail
user=${1:?usage: tests/ci/leftovers-check.sh USER}
top=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "leftovers-check: run as root"; exit 2; }
group=$(id -g "$user") || exit 2
as_user=(setpriv --reuid="$user" --regid="$group" --init-groups --)
work=$(mktemp -d)
chmod 755 "$work"
home="$work/home"
mkdir -p "$home" && chown "$user:$group" "$home"
tag="orograf-leftover-check-$$"
sleeper=""
cleanup() {
  [ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null
  rm -rf "/$tag" "/tmp/$tag" "/tmp/$tag-other" "/var/tmp/$tag" "/dev/shm/$tag" "$work"
}
trap cleanup EXIT
options=(--user "$user" --home "$home" --prune "$work/pruned")
failed=0
expect() {
  local what=$1 want=$2 got=$3
  if [ "$got" != "$want" ]; then
    echo "leftovers-check: $what: expected"; printf '  %s\n' "$want"; echo "got"; printf '  %s\n' "$got"
    failed=1
  fi
}

"$top/tests/leftovers" list "${options[@]}" > "$work/before"
expect "nothing planted" "" "$("$top/tests/leftovers" new "$work/before" "${options[@]}")"

mkdir "/$tag"
"${as_user[@]}" touch "/tmp/$tag" "/var/tmp/$tag" "$home/$tag"
[ -d /dev/shm ] && "${as_user[@]}" touch "/dev/shm/$tag"
mkdir -p "$work/pruned" && chown "$user:$group" "$work/pruned" && "${as_user[@]}" touch "$work/pruned/$tag"
touch "/tmp/$tag-other"
"${as_user[@]}" sleep 300 &
sleeper=$!
sleep 0.2
want=$(printf '%s\n' "/$tag" "/tmp/$tag" "/var/tmp/$tag" "$home/$tag" "process $(pgrep -u "$user" -x sleep | head -n1) sleep")
[ -d /dev/shm ] && want=$(printf '%s\n%s\n' "$want" "/dev/shm/$tag")
expect "one of each kind" "$(LC_ALL=C sort <<< "$want")" "$("$top/tests/leftovers" new "$work/before" "${options[@]}")"
[ "$failed" -eq 0 ] && echo "leftovers-check: passed"
exit "$failed"
