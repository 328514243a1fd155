#!/usr/bin/env bash
# Runs a Windows program's test under Wine in a virtual X server of its own, with a window
# manager (without one, nothing gets the keyboard focus), and ends with its exit status.
# Usage: in-x-server.sh COMMAND [ARGUMENTS...]
set -uo pipefail
source "$(dirname "$0")/common.sh"
start_x_server
end_wine_programs  # Wine's desktop process stays bound to the display it started on
"$@"
status=$?
end_wine_programs
exit $status
