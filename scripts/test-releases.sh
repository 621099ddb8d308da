#!/usr/bin/env bash
# Runs the README's two commands as a newcomer runs them, on each release:
#
#   scripts/test-releases.sh [RELEASE ...]   (bookworm, trixie, noble, resolute; default all)
#
# For each release: a fresh minimal chroot of it (a copy of its debootstrap base, see
# scripts/chroots.sh), a fresh clone of this repository's commit (HEAD, or TAINOR_COMMIT) in
# /root/tainor, and there, as root, with no display and no standard input:
# ./scripts/start.sh, stopped with Ctrl+C (SIGINT) once the window "TAINOR" shows on the
# virtual display it starts, then ./scripts/test.sh. One line per release says how each went,
# how long it took, and test.sh's last line; the logs land in build/releases/<release>/.
#
# Two releases run at a time, each on its own half of this machine's processors (so that
# nproc, and with it the jobs of the test command, is that half). Needs root, debootstrap and
# the package mirrors; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/chroots.sh

selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${releases[@]}")
for release in "${selected[@]}"; do known_release "$release"; done
need_root_and_debootstrap
command -v xwininfo >/dev/null && command -v unshare >/dev/null ||
  { echo "needs xwininfo (x11-utils) and unshare (util-linux) on this machine" >&2; exit 2; }

commit="$(git rev-parse "${TAINOR_COMMIT:-HEAD}")"
echo "Testing commit $commit as a newcomer on: ${selected[*]}"
mkdir -p build/releases

# A display number free on this machine: a chroot's X server listens on the machine's
# abstract socket of its number as well, so two of them must not take the same one.
free_display() {
  local n
  for n in $(seq 99 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix; then
      echo "$n"
      return
    fi
  done
  return 1
}

# Whether the chroot's display shows the window "TAINOR": asked from a network namespace of
# its own (no abstract sockets there) through the chroot's socket folder, with the key that
# xvfb-run made for it.
window_shown() {
  local root="$1" display="$2" key
  key="$(ls "$root"/tmp/xvfb-run.*/Xauthority 2>/dev/null | head -n 1)"
  [ -n "$key" ] || return 1
  XAUTHORITY="$key" unshare --mount --net sh -c 'mount --bind "$1/tmp/.X11-unix" /tmp/.X11-unix &&
    DISPLAY=":$2" xwininfo -root -tree' x "$root" "$display" 2>/dev/null |
    grep -q '"TAINOR": ("tainor"'
}

# The whole road on one release, in the background; its one line goes to $out/result.
run_release() {
  local release="$1" cpus="$2"
  local out="build/releases/$release" root started code display pid
  rm -rf "$out" && mkdir -p "$out"
  started=$(date +%s)
  # The bases are made and refreshed one at a time.
  if ! (flock 8 && make_base "$release") 8>build/releases/.base >"$out/base.log" 2>&1; then
    echo "$release: the base could not be made (see $out/base.log)" >"$out/result"
    return
  fi
  root="$(fresh_chroot "$release")"
  echo "$root" >>build/releases/.chroots
  git clone -q --no-local "$PWD" "$root/root/tainor"
  git -C "$root/root/tainor" checkout -q "$commit"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  local newcomer=(taskset -c "$cpus" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin
                  HOME=/root LANG=C.UTF-8 TERM=dumb sh -c)

  # The start command: one road at a time (they pick their display numbers on this machine).
  local start="failed"
  exec 9>build/releases/.display
  flock 9
  display="$(free_display)"
  # xvfb-run -a takes the first number without a lock file in the chroot's /tmp.
  for n in $(seq 99 $((display - 1))); do echo 0 >"$root/tmp/.X$n-lock"; done
  setsid "${newcomer[@]}" 'cd /root/tainor && ./scripts/start.sh' \
    </dev/null >"$out/start.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 1200); do  # the set-up and build come first: up to 20 minutes
    if window_shown "$root" "$display"; then start="the window showed"; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  # Ctrl+C, as the newcomer ends it.
  kill -INT -- "-$pid" 2>/dev/null || true
  for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$root"/tmp/.X*-lock
  flock -u 9
  exec 9>&-
  local start_time=$(($(date +%s) - started))

  # The test command.
  code=0
  "${newcomer[@]}" 'cd /root/tainor && ./scripts/test.sh' </dev/null >"$out/test.log" 2>&1 ||
    code=$?
  local last
  last="$(tail -n 1 "$out/test.log")"
  cp -r "$root/root/tainor/build/dev/Testing" "$out/dev-Testing" 2>/dev/null || true
  cp -r "$root/root/tainor/build/asan/Testing" "$out/asan-Testing" 2>/dev/null || true
  remove_chroot "$root"
  local verdict=passed
  [ "$start" = "the window showed" ] && [ "$code" -eq 0 ] || verdict=FAILED
  printf '%s (%s): %s; start: %s in %d s; test.sh: exit code %d in %d s: %s\n' \
    "$release" "${release_name[$release]}" "$verdict" "$start" "$start_time" "$code" \
    $(($(date +%s) - started - start_time)) "$last" >"$out/result"
}

# However the run ends (Ctrl+C, a kill, a failure), no chroot stays behind with its mounts:
# what still runs inside it is ended first. Left mounted, they slowed or broke later runs of
# other tests on this machine.
: >build/releases/.chroots
remove_chroots() {
  trap - EXIT INT TERM
  local root pid
  kill "${running[@]}" 2>/dev/null || true
  while read -r root; do
    [ -d "$root" ] || continue
    for pid in /proc/[0-9]*; do
      [ "$(readlink "$pid/root" 2>/dev/null)" = "$(realpath "$root")" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    remove_chroot "$root"
  done <build/releases/.chroots
  rm -f build/releases/.chroots
}
declare -A running=()
trap remove_chroots EXIT
trap 'exit 130' INT TERM

# Two at a time, each on half of the processors.
count="$(nproc)"
half=$((count / 2 > 0 ? count / 2 : 1))
halves=("0-$((half - 1))" "$((count > 1 ? half : 0))-$((count > 1 ? 2 * half - 1 : 0))")
pending=("${selected[@]}")
slot_of=()
while [ ${#pending[@]} -gt 0 ] || [ ${#running[@]} -gt 0 ]; do
  for slot in 0 1; do
    if [ -z "${slot_of[$slot]:-}" ] && [ ${#pending[@]} -gt 0 ]; then
      release="${pending[0]}"
      pending=("${pending[@]:1}")
      echo "== $release on processors ${halves[$slot]} (logs: build/releases/$release/)"
      run_release "$release" "${halves[$slot]}" &
      running[$release]=$!
      slot_of[$slot]="$release"
    fi
  done
  sleep 5
  for slot in 0 1; do
    release="${slot_of[$slot]:-}"
    [ -n "$release" ] || continue
    if ! kill -0 "${running[$release]}" 2>/dev/null; then
      wait "${running[$release]}" || true
      cat "build/releases/$release/result" 2>/dev/null || echo "$release: ended without a result"
      unset "running[$release]"
      slot_of[$slot]=""
    fi
  done
done

echo "== every release"
failed=0
for release in "${selected[@]}"; do
  line="$(cat "build/releases/$release/result" 2>/dev/null || echo "$release: no result")"
  echo "$line"
  case "$line" in *": passed;"*) ;; *) failed=1 ;; esac
done
[ $failed -eq 0 ] && echo "The two commands pass on: ${selected[*]}" ||
  { echo "NOT on every release: see above"; exit 1; }
