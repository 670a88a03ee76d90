#!/usr/bin/env bash
# small_disk.sh COMMAND [ARGS...]: runs COMMAND in a mount namespace of its own, with a 2 MiB tmpfs
# at $AWC_SMALL_DISK and a read-only tmpfs at $AWC_READ_ONLY_DISK, so that a full disk and a
# folder that cannot be written are real and touch nothing of the machine's. Where no mount can be
# made (no privilege for a mount namespace), prints one "skipped: ..." line and exits 77 (CTest's
# SKIP_RETURN_CODE). The mounts go with the namespace when COMMAND ends.
set -u

skip() {
  echo "skipped: $*"
  exit 77
}

if [ -z "${AWC_SMALL_DISK_NAMESPACE:-}" ]; then
  unshare --mount --propagation private true 2>/dev/null || skip "no mount namespace can be made here"
  exec unshare --mount --propagation private env AWC_SMALL_DISK_NAMESPACE=1 "$0" "$@"
fi

base=$(mktemp -d) || exit 2
trap 'umount "$base/small" "$base/read-only" 2>/dev/null; rm -rf "$base"' EXIT
mkdir "$base/small" "$base/read-only"
mount -t tmpfs -o size=2m,mode=0755 tmpfs "$base/small" || skip "no tmpfs can be mounted here"
mount -t tmpfs -o ro,size=1m tmpfs "$base/read-only" || skip "no read-only tmpfs can be mounted here"
AWC_SMALL_DISK=$base/small AWC_READ_ONLY_DISK=$base/read-only "$@"
