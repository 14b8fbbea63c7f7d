#!/usr/bin/env bash
# Whole programs measured side by side with their yardsticks, in turn within
# each round, the dirty pages written out (sync) before every run:
#
#   extraction   lumo-extract on the benchmark's mixed image (lumo-sample-rom
#                --mixed), the full mode against `cp -r` of the image's files
#                (code and raw file system, as --no-unpack writes them) and
#                against `cp -r` of its own output; --no-unpack against
#                `tar -x` of an uncompressed tar of those files (one archive
#                read front to back and each file written on one thread, as
#                a generic cartridge tool's extraction does: Debian packages
#                none for this image format) and against `cp -r` of them
#   start-up     lumo-runtime straight on the title of the sample cartridge's
#                pack, offscreen, until its first frame is drawn and captured
#                (--screenshot --frames 1)
#
# Usage: bench/measure.sh [ROUNDS] BIN_DIR [OTHER_BIN_DIR]
#   BIN_DIR holds lumo-extract, lumo-runtime and lumo-sample-rom (a release
#   build's target/release); with OTHER_BIN_DIR both builds run in every
#   round, for a before and after in one run. Prints each round, then the
#   medians in milliseconds, the ratios to the yardsticks and the load
#   averages seen (the machine's other work moves every wall time).
set -euo pipefail

rounds=7
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
[ $# -ge 1 ] || { sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
builds=("$@")
for b in "${builds[@]}"; do
  for p in lumo-extract lumo-runtime lumo-sample-rom; do
    [ -x "$b/$p" ] || { echo "measure: $b/$p missing" >&2; exit 2; }
  done
done

work="$(mktemp -d "${TMPDIR:-/tmp}/lumo-measure.XXXXXX")"
trap 'rm -rf "$work"' EXIT
first="${builds[0]}"
"$first/lumo-sample-rom" --mixed "$work/mixed.nds"
"$first/lumo-extract" --no-unpack "$work/mixed.nds" "$work/raw" >/dev/null
"$first/lumo-extract" "$work/mixed.nds" "$work/full" >/dev/null
(cd "$work/raw" && tar -cf "$work/raw.tar" code fs)
"$first/lumo-sample-rom" "$work/sample.nds"
"$first/lumo-extract" --pack "$work/sample.nds" "$work/sample" >/dev/null

# Milliseconds of one run, the output removed before and after it.
took() {
  rm -rf "$work/o"
  sync
  local s=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "measure: failed: $*" >&2; exit 1; }
  local e=$EPOCHREALTIME
  rm -rf "$work/o"
  echo "(${e/./} - ${s/./}) / 1000" | bc
}
startup() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$1/lumo-runtime" --assets \
    "$work/sample/assets" --scene title --size 1280x960 --screenshot "$work/title.png" --frames 1
}

declare -A runs
add() { runs[$1]="${runs[$1]:-} $2"; }
loads=""
for r in $(seq "$rounds"); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  loads="$loads $load"
  line="round $r load $load:"
  v=$(took cp -r "$work/raw" "$work/o"); add cp_image "$v"; line="$line cp-image $v"
  v=$(took cp -r "$work/full" "$work/o"); add cp_output "$v"; line="$line cp-output $v"
  v=$(took tar -xf "$work/raw.tar" --one-top-level="$work/o"); add tar_x "$v"; line="$line tar-x $v"
  for i in "${!builds[@]}"; do
    b="${builds[$i]}"
    v=$(took "$b/lumo-extract" "$work/mixed.nds" "$work/o"); add "full$i" "$v"; line="$line | [$i] full $v"
    v=$(took "$b/lumo-extract" --no-unpack "$work/mixed.nds" "$work/o"); add "raw$i" "$v"; line="$line no-unpack $v"
    v=$(took startup "$b"); add "start$i" "$v"; line="$line start-up $v"
  done
  echo "$line"
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
m() { echo "${runs[$1]}" | median; }
ratio() { echo "scale=2; $1 / $2" | bc; }
echo
echo "medians of $rounds rounds, load averages$loads"
echo "yardsticks: cp -r of the image's files $(m cp_image) ms, of the full output $(m cp_output) ms, tar -x $(m tar_x) ms"
for i in "${!builds[@]}"; do
  full=$(m "full$i") raw=$(m "raw$i") start=$(m "start$i")
  echo "[$i] ${builds[$i]}: full $full ms ($(ratio "$full" "$(m cp_image)")× cp -r of the image's files," \
    "$(ratio "$full" "$(m cp_output)")× cp -r of its output); --no-unpack $raw ms" \
    "($(ratio "$raw" "$(m tar_x)")× tar -x, $(ratio "$raw" "$(m cp_image)")× cp -r); start-up to the first title frame $start ms"
done
