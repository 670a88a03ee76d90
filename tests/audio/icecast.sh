#!/usr/bin/env bash
# icecast.sh start|stop|restart DIR: a local Icecast 2 on a free 127.0.0.1 port, fed by ffmpeg with
# generated tones: /tone.mp3 (440 Hz, 128 kbit/s), /tone.aac (550 Hz), /tone.ogg (Vorbis,
# 660 Hz), /tone.opus (Ogg Opus, 770 Hz). /slow.mp3 is a mount without the start-up burst, for
# whoever feeds it. Writes DIR/port and DIR/password (the admin and source password, made afresh
# each start); only what it started is stopped. ICECAST_WEBROOT names a folder of files to serve
# besides (it needs the files of /usr/share/icecast2/web). restart stops it and starts it again on
# the same port with the same password, as a server restarted under its listeners.
# ICECAST_ADDRESS is the address it listens on and is fed at (127.0.0.1 unless set).
set -u
action=$1
dir=$2
. "$(dirname "$0")/../support/wait_until.sh"
address=${ICECAST_ADDRESS:-127.0.0.1}
listening() { (exec 3<>"/dev/tcp/$address/$1") 2>/dev/null; }

# DIR/pids holds a line "PID START" for each process started here, START being its start time
# (field 22 of /proc/PID/stat). Once such a process has ended, init reaps it and its PID may go to
# any other process of the machine: a stop that signalled the PID alone could end someone else's
# (a test suite running beside this one). Only a process that still has the start time is ours.
started_at() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -ra fields <<<"${stat##*) }"  # the fields after the command name, which may hold blanks
  [ "${fields[0]}" != Z ] || return 1  # ended, not yet reaped
  echo "${fields[19]}"
}
record() { echo "$1 $(started_at "$1")" >>"$dir/pids"; }
ours() { [ -n "${2:-}" ] && [ "$(started_at "$1")" = "$2" ]; }

start() {  # [port password]: the ones to use again
  local fixed_port=${1:-} password=${2:-}
  rm -rf "$dir" && mkdir -p "$dir/log"
  [ -n "$password" ] || password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  local owner=""
  if [ "$(id -u)" -eq 0 ]; then
    # Icecast refuses to run as root; it switches to its own user, which must own the log folder.
    owner="<security><changeowner><user>icecast2</user><group>icecast</group></changeowner></security>"
    chown icecast2:icecast "$dir/log"
  fi
  local port
  for _ in $(seq 1 20); do
    port=${fixed_port:-$((20000 + RANDOM % 40000))}
    listening "$port" && continue  # taken
    cat >"$dir/icecast.xml" <<XML
<icecast>
  <limits><clients>50</clients><sources>8</sources><burst-on-connect>1</burst-on-connect>
    <burst-size>65535</burst-size><source-timeout>10</source-timeout></limits>
  <authentication><source-password>$password</source-password><admin-user>admin</admin-user>
    <admin-password>$password</admin-password></authentication>
  <mount><mount-name>/slow.mp3</mount-name><burst-size>0</burst-size></mount>
  <hostname>$address</hostname>
  <listen-socket><port>$port</port><bind-address>$address</bind-address></listen-socket>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$dir/log</logdir>
    <webroot>${ICECAST_WEBROOT:-/usr/share/icecast2/web}</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><loglevel>2</loglevel></logging>
  $owner
</icecast>
XML
    icecast2 -c "$dir/icecast.xml" >"$dir/icecast.out" 2>&1 &
    local icecast=$!
    rm -f "$dir/pids" && record "$icecast"
    # Icecast ends at once when another program took the port meanwhile; then try another.
    listening_or_ended() { listening "$port" || ! kill -0 "$icecast" 2>/dev/null; }
    if wait_until 15 listening_or_ended && listening "$port"; then
      break
    fi
    kill "$icecast" 2>/dev/null  # still this shell's child: its PID cannot have been reused
    port=""
  done
  [ -n "$port" ] || { echo "icecast did not start" >&2; exit 1; }
  echo "$port" >"$dir/port"
  echo "$password" >"$dir/password"

  feed() {  # mount frequency codec-options...
    local mount=$1 frequency=$2
    shift 2
    ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "sine=frequency=$frequency:sample_rate=44100" \
      -ac 2 "$@" -ice_name "Tone $frequency" "icecast://source:$password@$address:$port$mount" \
      >"$dir/feed${mount//\//_}.out" 2>&1 &
    record $!
  }
  feed /tone.mp3 440 -c:a libmp3lame -b:a 128k -content_type audio/mpeg -f mp3
  feed /tone.aac 550 -c:a aac -b:a 128k -content_type audio/aac -f adts
  # Managed bit rate: a pure tone would otherwise need a tenth of the nominal rate.
  feed /tone.ogg 660 -c:a libvorbis -b:a 128k -minrate 128k -maxrate 128k -content_type application/ogg -f ogg
  feed /tone.opus 770 -c:a libopus -b:a 96k -content_type audio/ogg -f ogg
  all_fed() {
    local status
    status=$(exec 3<>"/dev/tcp/$address/$port" 2>/dev/null && printf 'GET /status-json.xsl HTTP/1.0\r\n\r\n' >&3 && cat <&3)
    [ "$(grep -o '"listenurl"' <<<"$status" | wc -l)" -ge 4 ]
  }
  wait_until 30 all_fed && exit 0
  echo "the ffmpeg sources did not reach icecast" >&2
  exit 1
}

stop() {
  [ -f "$dir/pids" ] || exit 0
  while read -r pid start; do
    if ours "$pid" "$start"; then kill "$pid" 2>/dev/null; fi
  done <"$dir/pids"
  rm -f "$dir/pids"
}

restart() {
  local port password
  port=$(cat "$dir/port") && password=$(cat "$dir/password") || exit 1
  while read -r pid start; do
    if ours "$pid" "$start"; then kill "$pid" 2>/dev/null; fi
    while ours "$pid" "$start"; do sleep 0.05; done
  done <"$dir/pids"
  start "$port" "$password"
}

case $action in
  start) start ;;
  stop) stop ;;
  restart) restart ;;
  *) echo "usage: icecast.sh start|stop|restart DIR" >&2; exit 2 ;;
esac
