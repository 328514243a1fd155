# The FUSE file system of faults (fault_fs.c), built and mounted for a test. Sourced; the caller
# has a scratch folder in `work`.
#   mount_fault_fs     builds it, mounts it at $work/mount with attribute caching off, and sets
#                      `mount_point`; exits 77 (skipped) where there is no /dev/fuse, or
#                      this user may not open it
#   unmount_fault_fs   unmounts it, lazily where it is still in use; the file system's process
#                      ends with it
#   fault_fs_code N    the check code of the first N bytes of any of its files
#   lookups_of FILE    how many look-ups of FILE (slow) have begun
# Wine's server opens files for its programs, and one that an emulated 32-bit Wine started in
# the chroot's namespace sees only the mounts made before it: for a Windows program (the caller
# sets `under_wine` to 1, as for names.sh) the prefix's programs and server are ended once the
# file system is mounted, and again before it is unmounted.
end_wine_server() {
  if [ "${under_wine:-0}" = 1 ]; then
    bash "$(dirname "${BASH_SOURCE[0]}")/../cmake/wine-run" server -k 2>/dev/null || true
  fi
}

mount_fault_fs() {
  if [ ! -c /dev/fuse ]; then
    echo "skipped: this machine has no /dev/fuse, so no FUSE file system can be mounted"
    exit 77
  fi
  if [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
    echo "skipped: this user may not open /dev/fuse ($(stat -c %A /dev/fuse)), so no FUSE file system can be mounted"
    exit 77
  fi
  mount_point=$work/mount
  cc -O2 -Wall -Wextra -o "$work/fault_fs" "$(dirname "${BASH_SOURCE[0]}")/fault_fs.c" \
    $(pkg-config --cflags --libs fuse3) || { echo "FAIL: fault_fs does not build"; exit 1; }
  mkdir -p "$mount_point"
  # allow_other, as root: the emulated 32-bit Wine (root only) reads it from a user namespace of
  # its own. Other users mount it through fusermount3, for themselves.
  local others=()
  [ "$(id -u)" = 0 ] && others=(-o allow_other)
  "$work/fault_fs" "$mount_point" -f -o attr_timeout=0,entry_timeout=0,negative_timeout=0 \
    -o max_threads=8 "${others[@]}" 2>"$work/fault_fs.log" &
  fault_fs_pid=$!
  for _ in $(seq 100); do
    mountpoint -q "$mount_point" && { end_wine_server; return 0; }
    sleep 0.1
  done
  echo "FAIL: fault_fs did not mount: $(cat "$work/fault_fs.log")"
  exit 1
}

unmount_fault_fs() {
  [ -n "${mount_point:-}" ] || return 0
  end_wine_server
  # A mount still in use (a program that failed the test holds a file open) is not unmounted:
  # it is detached lazily instead and the file system's process ended, so that the caller's
  # wait for its processes ends.
  if ! fusermount3 -u "$mount_point" 2>/dev/null; then
    fusermount3 -u -z "$mount_point" 2>/dev/null || true
    kill "$fault_fs_pid" 2>/dev/null || true
  fi
}

fault_fs_code() {
  python3 -c 'import hashlib, sys
n = int(sys.argv[1])
print(hashlib.md5(bytes(((i * 2654435761) & 0xFFFFFFFF) >> 24 for i in range(n))).hexdigest())' "$1"
}

lookups_of() {
  grep -c "^look-up of /$1 begins$" "$work/fault_fs.log" || true
}
