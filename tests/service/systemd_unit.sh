#!/usr/bin/env bash
# The service's systemd unit passes "systemd-analyze verify", with ExecStart pointing at the built
# service. Skipped (77) where systemd-analyze is not installed.
#   systemd_unit.sh UNIT AWC_SERVICE WORK_FOLDER
set -euo pipefail
unit=${1:?usage: systemd_unit.sh UNIT AWC_SERVICE WORK_FOLDER}
service=${2:?}
work=${3:?}
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd_unit.sh: systemd-analyze is missing; the unit is not checked"
  exit 77
fi
mkdir -p "$work"
checked=$work/$(basename "$unit")
sed "s|/usr/local/bin/awc-service|$service|" "$unit" >"$checked"
grep -q "^ExecStart=$service " "$checked"
output=$(systemd-analyze verify "$checked" 2>&1) || { echo "$output"; exit 1; }
# verify reports unknown or misspelt settings as warnings without failing.
if [ -n "$output" ]; then
  echo "$output"
  exit 1
fi
echo "systemd_unit.sh: $(basename "$unit") verified"
