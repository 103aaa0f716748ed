#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the folders that are clean of its findings, with the
# compile commands of a built folder ($SORVEL_BUILD_DIR, default build/: the sources need the headers
# that the build generates). Any finding fails.
# Arguments name other folders to look at instead (each is reported, a finding fails all the same).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_BUILD_DIR:-$root/build}"
# The folders held clean: every folder of our own code.
clean=(SorvelLog UnifiedBlurHash server-client DataReader M4AReader AudioReader SorvelPlayer Sorvel/model Sorvel/style
       Sorvel/session Sorvel/playback BlurhashImage VSlider Sorvel/shell Sorvel/tracks Sorvel/library NowPlayingBar
       Sorvel/nowplaying Sorvel/signin Sorvel/settings Sorvel/integration translations Sorvel/app testing test-server
       bench fuzz)
folders=("${@:-${clean[@]}}")
[ -f "$build/compile_commands.json" ] || { echo "lint: no $build/compile_commands.json: configure a build first"; exit 1; }
pattern="^$root/($(IFS='|'; echo "${folders[*]}"))/"
mapfile -t files < <(python3 - "$build/compile_commands.json" "$pattern" <<'PY'
import json, re, sys
wanted = re.compile(sys.argv[2])
seen = sorted({e["file"] for e in json.load(open(sys.argv[1])) if wanted.match(e["file"])})
print("\n".join(seen))
PY
)
[ ${#files[@]} -gt 0 ] || { echo "lint: no compiled source in ${folders[*]}"; exit 1; }
# Findings in the headers of these folders count too; those of other folders are theirs. Headers come by
# way of include folders such as SorvelPlayer/.. : what follows the last "../" (or the root) names the folder.
headers="^($root/|.*/\.\./)($(IFS='|'; echo "${folders[*]}"))/([^./][^/]*/)*[^/]+\$"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
# The compile commands are GCC's: a warning option clang does not know is no finding.
printf '%s\n' "${files[@]}" | xargs -P "${SORVEL_BUILD_JOBS:-$(nproc)}" -n 4 \
  clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option --header-filter="$headers" --warnings-as-errors='*' >"$log" 2>&1 || status=1
grep -E '(warning|error): ' "$log" | sort -u || true
found="$(grep -cE '(warning|error): .*\[[a-z-]+.*\]$' "$log" || true)"
echo "lint: ${#files[@]} sources in ${folders[*]}: $found findings"
exit $status
