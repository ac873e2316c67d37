#!/bin/sh
# The screen-reader walk (screen_reader_walk.py) inside an X server of its
# own with a window manager and a session bus, as a desktop gives them:
#   screen_reader_walk.sh PROGRAM WORK_FOLDER
# Exits 77 (skipped) when the X server, the bus or the Python binding is missing.
for tool in xvfb-run dbus-run-session /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
rm -rf "$2" && mkdir -p "$2" || exit 1
exec xvfb-run -a -s "-screen 0 1280x800x24" \
    dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/screen_reader_walk.py" "$1" "$2"
