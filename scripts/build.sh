#!/usr/bin/env bash
# Configures and builds everything into ./build (Ninja, ccache when present unless
# ZANVOPOS_NO_CCACHE=1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZANVOPOS_BUILD_DIR:-$root/build}"
type="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
launcher=()
[[ "${ZANVOPOS_NO_CCACHE:-0}" != 1 ]] && command -v ccache >/dev/null &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
