#!/usr/bin/env bash
# include_rules.sh [SOURCE_DIR]: checks the include structure of the product folders.
# 1. Each folder includes only the folders it may (the table in CONTRIBUTING.md, "Where a change
#    goes"): calls go down, never up.
# 2. No loop between units: a unit is a header and its source (a/B.h and a/B.cpp); a unit that
#    includes another, directly or through others, is never included back by it. tsort finds loops.
set -u
cd "${1:-$(dirname "$0")/../..}" || exit 2

declare -A may=(
  [core]="core"
  [platform]="platform core"
  [data]="data core platform"
  [catalog]="catalog core data platform"
  [playback]="playback core platform"
  [forms]="forms core data platform catalog playback"
  [stations]="stations core data platform"
  [guide]="guide core data platform"
  [playlists]="playlists core data platform"
  [recording]="recording core data platform"
  [app]="app core data platform catalog playback forms stations guide playlists recording"
  [service]="service core data platform"
  [tools]="tools core data platform catalog"
)
status=0

includes() {  # folder -> lines "file<TAB>included path" for the project's own includes
  grep -rnoE --include='*.h' --include='*.cpp' '^#include "[a-z_]+/[^"]+"' "$1" |
    sed -E 's/^([^:]+):[0-9]+:#include "([^"]+)"$/\1\t\2/'
}

for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=$'\t' read -r file target; do
    top=${target%%/*}
    [ -d "$top" ] || continue  # a library's own folder, such as <httplib.h>'s
    if [[ " ${may[$folder]} " != *" $top "* ]]; then
      echo "$file includes $target: $folder/ may include only ${may[$folder]// /, }"
      status=1
    fi
  done < <(includes "$folder")
done

# Unit-level graph: "includer included" pairs without extensions, a unit's own header left out.
loops=$(for folder in "${!may[@]}"; do [ -d "$folder" ] && includes "$folder"; done |
  awk -F'\t' '{ from = $1; to = $2; sub(/\.(h|cpp)$/, "", from); sub(/\.(h|cpp)$/, "", to);
                if (from != to) print from, to }' | tsort 2>&1 >/dev/null)
if [ -n "$loops" ]; then
  echo "units that include each other (tsort lists each loop):"
  echo "$loops"
  status=1
fi
[ $status -eq 0 ] && echo "include structure: every include goes down, no loop"
exit $status
