#!/bin/sh
# The layer check on small trees: each case plants one file with one include
# and expects the check to pass, or to fail naming the rule it breaks.
# usage: check_layers_test.sh <scripts/check_layers>
set -u
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# case <file> <include line> <expected rule text, or "" when it must pass>
case_() {
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/engine" "$tree/platform" "$tree/app" "$tree/$(dirname "$1")"
  printf '%s\n' "$2" >"$tree/$1"
  output="$("$check" "$tree" 2>&1)"
  status=$?
  if [ -z "$3" ]; then
    if [ $status -ne 0 ]; then
      echo "FAIL: $1 with '$2' should pass, got: $output"
      failures=$((failures + 1))
    fi
  elif [ $status -eq 0 ] || ! printf '%s' "$output" | grep -qF "$3"; then
    echo "FAIL: $1 with '$2' should fail with '$3', got ($status): $output"
    failures=$((failures + 1))
  fi
}

case_ app/core/a.cpp '#include "app/core/b.h"' ""
case_ app/core/a.cpp '#include <vector>' ""
case_ app/core/a.cpp '#include "app/shell/program_start.h"' "app/core includes app/shell"
case_ app/core/a.cpp '#include <app/shell/program_start.h>' "included with angle brackets"
case_ app/core/a.cpp '#include <app/shell/program_start.h>' "app/core includes app/shell"
case_ app/core/a.cpp '#include <app/core/b.h>' "included with angle brackets"
case_ engine/sql/a.cpp '#include <engine/foundation/b.h>' "included with angle brackets"
case_ platform/os/a.cpp '#  include <platform/os/b.h>' "included with angle brackets"
case_ platform/os/a.cpp '#include <app/core/b.h>' "platform/ includes the engine or the program"
case_ app/core/a.cpp '#include "platform/os/testing/temp_folder.h"' "program code includes a test bench of platform/"
case_ platform/ui/a.cpp '#include "platform/ui/testing/b.h"' "program code includes a test bench of platform/"
case_ app/core/a.cpp '#include "engine/storage/testing/b.h"' "program code includes a test bench of engine/"
case_ app/core/a_test.cpp '#include "platform/os/testing/temp_folder.h"' ""
case_ app/core/testing/a.h '#include "platform/ui/testing/b.h"' ""
case_ platform/ui/testing/a.cpp '#include "platform/ui/testing/b.h"' ""
case_ app/core/a.cpp '#include "app/testing/books.h"' "program code includes a test bench"

[ $failures -eq 0 ] && echo "check_layers: every case as expected"
exit $((failures > 0))
