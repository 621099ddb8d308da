# Clean chroots of the releases the packages are built for, shared by scripts/package.sh and
# scripts/check-package.sh (sourced, not run). Needs root, debootstrap and the mirrors.
#
# A release's base (build/chroots/<release>-base) is a debootstrap minbase with the
# release's updates, made once and refreshed at each use; every build and every check
# works in a fresh copy of it, removed afterwards.

releases=(bookworm trixie noble resolute)
DEBIAN_MIRROR="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
DEBIAN_SECURITY_MIRROR="${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
UBUNTU_MIRROR="${UBUNTU_MIRROR:-http://archive.ubuntu.com/ubuntu}"
UBUNTU_SECURITY_MIRROR="${UBUNTU_SECURITY_MIRROR:-http://security.ubuntu.com/ubuntu}"

# The version suffix and the name of each release, for the package built for it.
declare -A release_suffix=([bookworm]="~deb12" [trixie]="~deb13" [noble]="~ubuntu24.04" [resolute]="~ubuntu26.04")
declare -A release_name=([bookworm]="Debian 12" [trixie]="Debian 13" [noble]="Ubuntu 24.04" [resolute]="Ubuntu 26.04")

chroots_dir="$PWD/build/chroots"

need_root_and_debootstrap() {
  [ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot)" >&2; exit 2; }
  scripts/setup.sh package
}

is_ubuntu() {
  case "$1" in noble | resolute) return 0 ;; *) return 1 ;; esac
}

known_release() {
  [ -n "${release_suffix[$1]:-}" ] || { echo "unknown release $1: one of ${releases[*]}" >&2; exit 2; }
}

sources_of() {
  case "$1" in
    noble | resolute)
      echo "deb $UBUNTU_MIRROR $1 main universe"
      echo "deb $UBUNTU_MIRROR $1-updates main universe"
      echo "deb $UBUNTU_SECURITY_MIRROR $1-security main universe" ;;
    *)
      echo "deb $DEBIAN_MIRROR $1 main"
      echo "deb $DEBIAN_MIRROR $1-updates main"
      echo "deb $DEBIAN_SECURITY_MIRROR $1-security main" ;;
  esac
}

# Runs a command in a chroot with a plain environment.
in_chroot() {
  local root="$1"; shift
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# Makes (once) and refreshes the base of a release.
make_base() {
  local release="$1" base="$chroots_dir/$1-base" log="$chroots_dir/$1-base.log"
  mkdir -p "$chroots_dir"
  if [ ! -f "$base.ready" ]; then
    rm -rf --one-file-system "$base"
    echo "== debootstrap $release (log: $log)"
    local args=(--variant=minbase)
    if is_ubuntu "$release"; then
      # Debian 12 has no Ubuntu keyring, so the first packages cannot be checked; the
      # chroot's own ubuntu-keyring checks everything apt fetches afterwards.
      args+=(--no-check-gpg --components=main,universe "$release" "$base" "$UBUNTU_MIRROR"
             /usr/share/debootstrap/scripts/gutsy)
    else
      args+=("$release" "$base" "$DEBIAN_MIRROR")
    fi
    debootstrap "${args[@]}" >"$log" 2>&1 || { tail -n 20 "$log" >&2; return 1; }
    sources_of "$release" >"$base/etc/apt/sources.list"
    touch "$base.ready"
  fi
  echo "== refreshing the $release base"
  cp /etc/resolv.conf "$base/etc/resolv.conf"
  mount_in "$base"
  in_chroot "$base" apt-get update -q >/dev/null &&
    in_chroot "$base" apt-get dist-upgrade -y -q </dev/null >/dev/null &&
    in_chroot "$base" apt-get clean || { unmount_in "$base"; return 1; }
  unmount_in "$base"
}

# What package scripts and apt's terminal log expect: /proc and /dev/pts.
mount_in() {
  mount -t proc proc "$1/proc"
  mkdir -p "$1/dev/pts"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"
}

# Lazily: a process that is still ending may hold them a moment longer.
unmount_in() {
  umount -l "$1/dev/pts" 2>/dev/null || true
  umount -l "$1/proc" 2>/dev/null || true
}

# Copies the base of a release into a fresh chroot and mounts /proc and /dev/pts there;
# prints its path.
# The copy is removed by remove_chroot.
fresh_chroot() {
  local release="$1" root
  root="$(mktemp -d "$chroots_dir/$release-work.XXXXXX")"
  cp -a "$chroots_dir/$release-base/." "$root/"
  chmod 755 "$root"  # apt drops to its own user to fetch
  mount_in "$root"
  echo "$root"
}

remove_chroot() {
  local root="$1"
  [ -n "$root" ] && [ -d "$root" ] || return 0
  unmount_in "$root"
  rm -rf --one-file-system "$root"
}
