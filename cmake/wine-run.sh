#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix, quietly.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-env.sh"
exec wine "$@"
