#!/usr/bin/env bash
# The test run's throw-away cluster: start makes and starts it in the folder
# given (scripts/server's way, never installing the server), stop stops it
# and removes the folder. Exit 2 from start: no server binaries, said in one line.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
command=$1
folder=$2
case "$command" in
start)
  TRASPASO_SERVER_DIR=$folder TRASPASO_SERVER_INSTALL=0 bash "$here/scripts/server" start
  ;;
stop)
  TRASPASO_SERVER_DIR=$folder bash "$here/scripts/server" stop >/dev/null 2>&1
  rm -rf "$folder"
  ;;
esac
