#!/usr/bin/env bash
# scripts/check-layers refuses what it should and lets the rest through. Each case copies the
# sources (the files git lists, as a clean clone has them), plants an include or a link line, runs
# the copy's own check-layers on the copy and looks at the status and at what it names.
# Usage: tests/layers/CheckLayersTest.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layers-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

pristine=$work/pristine
mkdir "$pristine"
if prefix=$(git -C "$src" rev-parse --show-prefix 2>/dev/null) && [[ -z $prefix ]]; then
  (cd "$src" && git ls-files -co --exclude-standard -z | tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
    tar -C "$pristine" -xf -
else
  (cd "$src" && tar --exclude=./.git --exclude='./build*' -cf - .) | tar -C "$pristine" -xf -
fi
[[ -x $pristine/scripts/check-layers ]] || { echo "no scripts/check-layers under $src"; exit 1; }

tree=""
# A fresh copy for the next case; files are shared with the pristine copy until planted in. With
# "git", the copy is a work tree too, so the check reads git's file list instead of the folders.
fresh() {
  tree=$work/case.$((++cases))
  cp -al "$pristine" "$tree"
  if [[ ${1-} == git ]]; then git -C "$tree" init -q; fi
}
# Appends a line to a file of the copy (a new file of its own, so the pristine copy keeps its own).
plant() {
  local file=$tree/$1
  [[ -f $file ]] || { echo "cannot plant in $1: the sources have no such file"; exit 1; }
  { cat "$file"; printf '%b\n' "$2"; } >"$file.planted"
  mv "$file.planted" "$file"
}
# Writes a new file into the copy.
put() {
  mkdir -p "$(dirname "$tree/$1")"
  printf '%s\n' "${@:2}" >"$tree/$1"
}

cases=0 failed=0
# expect refused|passes [TEXT]: runs the check on the current copy.
expect() {
  local want=$1 text=${2-} output status=0
  output=$("$tree/scripts/check-layers" "$tree" </dev/null 2>&1) || status=$?
  local verdict=ok
  if [[ $want == passes ]]; then
    ((status == 0)) || verdict="expected a pass, got status $status"
  elif ((status == 0)); then
    verdict="expected a refusal naming '$text', but the check passed"
  elif [[ $output != *"$text"* ]]; then
    verdict="refused, but without naming '$text'"
  fi
  if [[ $verdict == ok ]]; then
    echo "ok   $label"
  else
    echo "FAIL $label: $verdict"
    sed 's/^/       /' <<<"$output"
    failed=$((failed + 1))
  fi
}

label="the sources as they are"
fresh
expect passes

label="the sources as they are, read through git's file list"
fresh git
expect passes

# label | how the check finds the files | the file planted in | the line (\n: a line break) | what
# the refusal names
while IFS='|' read -r label how file line named; do
  fresh "$how"
  plant "$file" "$line"
  expect refused "$named"
done <<'CASES'
core includes the world|folders|platform/core/Log.cpp|#include "platform/world/World.h"|platform/core/Log.cpp includes platform/world/World.h
core includes the world, read through git's file list|git|platform/core/Log.cpp|#include "platform/world/World.h"|platform/core/Log.cpp includes platform/world/World.h
core links the world|folders|platform/core/CMakeLists.txt|target_link_libraries(platform_core PUBLIC platform_world)|platform_core links platform_world
widgets link physics, a subsystem after them|folders|platform/widgets/CMakeLists.txt|target_link_libraries(platform_widgets\n  PUBLIC platform_physics)|platform_widgets links platform_physics
CASES

# label | a new file | what it includes | the header the refusal names. Beside the sources, each
# copy has a header marked internal to physics and a header under scene's detail/ folder.
while IFS='|' read -r label file included named; do
  fresh
  put platform/physics/Planted.h '#pragma once' '// Internal to platform/physics: planted.'
  put platform/scene/detail/Planted.h '#pragma once'
  put "$file" "#include \"$included\""
  expect refused "$file includes $named"
done <<'CASES'
the I/O layer includes a header of the whole engine|platform/io/Planted.cpp|platform/register_platform.h|platform/register_platform.h
widgets include scene, a subsystem after them|platform/widgets/Planted.cpp|platform/scene/Renderer.h|platform/scene/Renderer.h
scene includes physics, a subsystem after it, by a relative path|platform/scene/Planted.cpp|../physics/Physics2D.h|platform/physics/Physics2D.h
widgets include the world's detail header|platform/widgets/Planted.cpp|platform/world/detail/WorldLoop.h|platform/world/detail/WorldLoop.h
a test includes a detail header|tests/platform/PlantedTest.cpp|platform/scene/detail/Planted.h|platform/scene/detail/Planted.h
a host module includes a header internal to a subsystem|app/Planted.cpp|platform/physics/Planted.h|platform/physics/Planted.h
tweens include a header internal to physics, below them in the order|platform/tween/Planted.cpp|platform/physics/Planted.h|platform/physics/Planted.h
an internal header reached by a relative path|platform/tween/Planted.cpp|../physics/Planted.h|platform/physics/Planted.h
CASES

label="an internal marker that names another folder"
fresh
put platform/scene/Planted.h '#pragma once' '// Internal to platform/widgets: moved from there.'
expect refused "platform/scene/Planted.h: its marker names 'platform/widgets'"

label="what the rules allow"
fresh
put platform/physics/Planted.h '#pragma once' '// Internal to platform/physics: planted.'
put platform/physics/sub/Planted.cpp '#include "platform/physics/Planted.h"'
put platform/world/Planted.cpp '#include "platform/world/detail/WorldLoop.h"'
put platform/world/detail/Planted.h '#pragma once' '// Internal to platform/world: planted.' \
  '#include "platform/world/detail/WorldLoop.h"'
put platform/scene/Planted.cpp '#include "platform/widgets/Canvas.h"' '#include "platform/world/World.h"'
put platform/tween/Planted.cpp '#include "platform/physics/Physics2D.h"' '#include "platform/scene/Renderer.h"'
put platform/physics/Later.h '#pragma once' '// What the header holds.' '// Internal to platform/physics: not the first comment line.'
put app/Planted.cpp '#include "platform/physics/Later.h"' '#include "platform/register_platform.h"'
plant platform/tween/CMakeLists.txt 'target_link_libraries(platform_tween PUBLIC platform_physics)'
expect passes

echo "$((cases - failed)) of $cases cases as expected"
((failed == 0))
