#!/bin/sh
# Runs a test program in a private D-Bus session, with a home and runtime
# directory of its own, so that the user's keyring is never touched:
#
#   with_keyring.sh keyring PROGRAM ARGS...  gnome-keyring's Secret Service,
#                                            its login keyring made and
#                                            unlocked with a throw-away password
#   with_keyring.sh bus PROGRAM ARGS...      a session bus with no Secret
#                                            Service on it (none can be started)
#   with_keyring.sh none PROGRAM ARGS...     no session bus at all
#
# The program learns which through FERRIX_TEST_KEYRING.
set -eu
mode=$1; shift
work=$(mktemp -d /tmp/ferrix-keyring-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" FERRIX_TEST_KEYRING="$mode"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
case "$mode" in
  keyring)
    for tool in dbus-run-session gnome-keyring-daemon; do
      command -v "$tool" > /dev/null || { echo "$tool is not installed (scripts/install-packages)" >&2; exit 1; }
    done
    # The daemon reads the new keyring's password from standard input and
    # ends with the session's bus.
    dbus-run-session -- sh -c 'printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets > /dev/null && exec "$@"' sh "$@"
    ;;
  bus)
    cat > "$work/bus.conf" << CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-run-session --config-file="$work/bus.conf" -- "$@"
    ;;
  none)
    "$@"
    ;;
  *)
    echo "with_keyring.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
