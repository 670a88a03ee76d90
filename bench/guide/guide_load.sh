#!/usr/bin/env bash
# guide_load.sh GENERATOR BENCH: makes a guide of 1 GiB with 500,000 programmes (5,000 channels,
# half-hour slots, descriptions of some 1,950 bytes) and its gzip, in a temporary folder removed at
# the end, then runs BENCH (GuideLoadBench): the resident memory each load adds (goal at most
# 100 MiB), and the load's time against a bare expat pass of the plain file (goal at most 2x).
set -euo pipefail
generator=$1 bench=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../bench_common.sh"
bench_temporary_workspace guide
# From 2024-03-09 09:00 UTC, two hours before the bench reads it.
"$generator" "$work/guide.xml" 500000 5000 1709974800 30 1950
"$generator" "$work/guide.xml.gz" 500000 5000 1709974800 30 1950
ls -l "$work/guide.xml" "$work/guide.xml.gz" | awk '{ printf "%s: %.0f MiB\n", $NF, $5 / 1048576 }'
"$bench" --memory "$work/guide.xml"
"$bench" --memory "$work/guide.xml.gz"
"$bench" "$work/guide.xml"
