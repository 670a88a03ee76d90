# program_station.sh, sourced by the scripts that play a station in the whole program (after
# measure.sh, whose $work, $pids and measure it uses): the program's window driven as a user does,
# and a forwarding proxy that hands the station it plays a local stream.

# start_station_proxy STREAM_URL: nginx on a free port ($proxy_port) as a forwarding proxy, which
# only the program is told about, handing any plain-HTTP station address the stream at STREAM_URL,
# so that a station of the built-in catalog plays the same local stream as everyone else.
start_station_proxy() {
  local upstream=${1%/*} mount=/${1##*/}
  proxy_port=$(free_port)
  cat >"$work/proxy.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/proxy.pid;
error_log $work/proxy-error.log;
events {}
http {
  access_log $work/proxy-access.log;
  client_body_temp_path $work; proxy_temp_path $work; fastcgi_temp_path $work;
  uwsgi_temp_path $work; scgi_temp_path $work;
  server {
    listen 127.0.0.1:$proxy_port;
    location / { rewrite ^ $mount break; proxy_pass $upstream; proxy_buffering off; }
  }
}
CONF
  nginx -c "$work/proxy.conf" -p "$work" &
  pids+=($!)
}

# The program's window, once shown: Pop/Rock, then its third station (a plain-HTTP address).
# Prints the window's id, then the milliseconds from $1 (launch, epoch ns) to the window showing.
choose_station() {
  local window= deadline=$(($(now_ns) + 30000000000))
  # xdotool's own --sync waits in half-second steps; poll in 5 ms steps instead.
  until window=$(xdotool search --onlyvisible --name '^AirwaveConsole 1\.102$' 2>/dev/null | head -1) && [ -n "$window" ]; do
    [ "$(now_ns)" -lt "$deadline" ] || { echo "the program's window did not show" >&2; return 1; }
    sleep 0.005
  done
  echo "$window $((($(now_ns) - $1) / 1000000))"
  sleep 0.5  # the window is mapped before it takes clicks
  xdotool mousemove --window "$window" 50 31 click 1 sleep 0.3 mousemove --window "$window" 300 97 click 1 sleep 0.3
}

# The program's hand for measure: its station chosen once the window shows, Play pressed once its
# sound is listened for, and a 5th figure, window_ms: launch to the window taking clicks.
open_station() {
  choose_station "$1" >"$work/window"
  read -r window measure_extra <"$work/window"
}
press_play() { [ -z "$window" ] || xdotool mousemove --window "$window" 280 475 click 1; }

# measure_program NAME PROGRAM: measure's line for the program at PROGRAM, its station played
# through the proxy; in the session's runtime folder, where the bundled service it checks in with
# has its socket.
measure_program() {
  local window= after_start=open_station start_sound=press_play measure_extra=0
  measure "$1" env http_proxy="http://127.0.0.1:$proxy_port" no_proxy=127.0.0.1,localhost "$2"
}
