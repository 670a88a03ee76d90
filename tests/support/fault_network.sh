#!/usr/bin/env bash
# fault_network.sh: two test hosts on a link that misbehaves on demand, in namespaces of the run's
# own, so that nothing touches the machine's network, nftables or /etc and two runs never meet.
#
#   fault_network.sh run DIR COMMAND [ARGS...]
#     Makes the network, runs COMMAND on the player's side, and takes everything down when COMMAND
#     ends (its exit code is the script's). Where no such network can be made (no privilege for
#     namespaces or tap devices), prints one "skipped: ..." line and exits 77 (CTest's
#     SKIP_RETURN_CODE). DIR holds the run's state and logs; it is made afresh.
#   COMMAND sees in its environment:
#     FAULT_NET          this script, for the calls below
#     FAULT_NET_DIR      DIR
#     FAULT_NET_SERVER   the server's address (192.0.2.1); FAULT_NET_PLAYER the player's (192.0.2.2)
#     FAULT_NET_NAME     a host name that the run's own DNS server resolves to the server's address
#   and its own /etc/resolv.conf (a mount of the run's, naming only that DNS server).
#
# From COMMAND and its children:
#   $FAULT_NET server COMMAND...   runs COMMAND on the server's side (its servers listen there)
#   $FAULT_NET fault clear          removes every fault below
#   $FAULT_NET fault loss PERCENT   drops PERCENT % of the packets at random, each way
#   $FAULT_NET fault delay MS JITTER  delays every packet MS ± JITTER ms, each way
#   $FAULT_NET fault rate BYTES     a link of BYTES per second, each way, which queues what is over
#   $FAULT_NET fault reset          answers every TCP packet to the server with a reset
#   $FAULT_NET fault blackhole      drops every packet, without a word back
#   $FAULT_NET fault unreachable    the server's address has no route from the player
#   $FAULT_NET fault dns-down       the DNS server is gone; "fault clear" brings it back
#   $FAULT_NET suspend PID SECONDS  stops PID (SIGSTOP) for SECONDS, then continues it
#   $FAULT_NET connections PORT     how many TCP connections the player opened to PORT so far
#                                   (for 53: how many name lookups it sent)
#
# The player's side is the namespace COMMAND runs in; the server's side is a second one; the link
# between them is a tap device in each, joined through a vde_switch hub and wirefilter, which
# delays and thins it (the kernel here has no netem); nftables on the server's side drops, resets
# and counts. Every process of the run is in a PID namespace of its own, so none outlives it.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self=$here/fault_network.sh
server_address=192.0.2.1
player_address=192.0.2.2
station_name=station.fault.test
server_tap=awc_server
player_tap=awc_player

skip() {
  echo "skipped: $*"
  exit 77
}

# The server's side: a command in its network namespace, held by the process whose id is in
# DIR/server.pid.
on_server() {
  nsenter -t "$(cat "$FAULT_NET_DIR/server.pid")" -n -- "$@"
}

# wirefilter's management socket takes one command a line and answers each with a coded line,
# then its prompt; the banner too ends with the prompt. Either may come in pieces.
wirefilter_command() {
  python3 - "$FAULT_NET_DIR/wirefilter.mgmt" "$1" <<'PY'
import re, socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.settimeout(5)

def read_until(pattern):
    text = ""
    while not re.search(pattern, text, re.M):
        chunk = s.recv(4096).decode(errors="replace")
        if not chunk:
            break
        text += chunk
    return text

# A command sent before the banner's prompt is lost; the answer ends with a line "NNNN text".
read_until(r"\$ $")
s.sendall((sys.argv[2] + "\n").encode())
reply = read_until(r"^\d{4} ")
if not re.search(r"^1000 ", reply, re.M):
    sys.exit("wirefilter refused %r: %s" % (sys.argv[2], reply.strip()))
PY
}

# nsenter itself, not on_server, is started in the background: a function would run in a subshell
# of its own, whose end leaves dnsmasq running.
start_dns() {
  nsenter -t "$(cat "$FAULT_NET_DIR/server.pid")" -n -- dnsmasq --keep-in-foreground --no-resolv --no-hosts \
    --listen-address="$server_address" --bind-interfaces --user=root \
    --address="/$station_name/$server_address" --pid-file="$FAULT_NET_DIR/dnsmasq.pid" \
    >"$FAULT_NET_DIR/dnsmasq.log" 2>&1 &
  echo $! >"$FAULT_NET_DIR/dnsmasq.process"
}

stop_dns() {
  local pid
  pid=$(cat "$FAULT_NET_DIR/dnsmasq.process" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
  rm -f "$FAULT_NET_DIR/dnsmasq.process"
}

# The server side's rule set: a chain for the faults of the moment, flushed by "fault clear", and
# the count of connections (and of name lookups, port 53), kept for the whole run. A retransmitted
# SYN or query meets its connection's mark and is not counted again.
server_rules() {
  cat <<NFT
table inet awc_faults {
  set syns { type inet_service; flags dynamic; counter; }
  chain faults_in { }
  chain faults_out { }
  chain input {
    type filter hook input priority 0;
    iifname "$server_tap" tcp flags & (syn | ack) == syn ct mark 0 ct mark set 1 add @syns { tcp dport }
    iifname "$server_tap" udp dport 53 ct mark 0 ct mark set 1 add @syns { udp dport }
    iifname "$server_tap" jump faults_in
  }
  chain output {
    type filter hook output priority 0;
    oifname "$server_tap" jump faults_out
  }
}
NFT
}

# Inside the run's namespaces (PID 1 of its PID namespace): builds the link, starts the DNS
# server, and runs the command.
inside() {
  local dir=$1
  shift
  export FAULT_NET=$self FAULT_NET_DIR=$dir FAULT_NET_SERVER=$server_address
  export FAULT_NET_PLAYER=$player_address FAULT_NET_NAME=$station_name
  mount -t proc proc /proc || skip "no /proc of its own in the run's PID namespace"
  ip link set lo up
  unshare --net sleep infinity &
  echo $! >"$dir/server.pid"
  until [ "$(readlink "/proc/$!/ns/net")" != "$(readlink /proc/self/ns/net)" ]; do sleep 0.01; done
  on_server ip link set lo up
  ip tuntap add "$player_tap" mode tap 2>/dev/null ||
    skip "no tap device can be made here (/dev/net/tun needs privilege), so no link with delay"
  on_server ip tuntap add "$server_tap" mode tap
  ip addr add "$player_address/24" dev "$player_tap" && ip link set "$player_tap" up
  on_server ip addr add "$server_address/24" dev "$server_tap" && on_server ip link set "$server_tap" up
  vde_switch --daemon --hub --tap "$player_tap" --sock "$dir/switch" --pidfile "$dir/switch.pid" \
    </dev/null >"$dir/switch.log" 2>&1
  # wirefilter needs an open standard input; it is a plug between the hub and the server's tap.
  sleep infinity | on_server wirefilter -v "$dir/switch:tap://$server_tap" -M "$dir/wirefilter.mgmt" \
    >"$dir/wirefilter.log" 2>&1 &
  server_rules | on_server nft -f - || skip "nftables refused the server side's rules"
  start_dns
  printf 'nameserver %s\noptions timeout:1 attempts:3\n' "$server_address" >"$dir/resolv.conf"
  mount --bind "$dir/resolv.conf" /etc/resolv.conf
  link_up() { [ -S "$dir/wirefilter.mgmt" ] && (exec 3<>"/dev/tcp/$server_address/53") 2>/dev/null; }
  . "$here/wait_until.sh"
  wait_until 10 link_up || { echo "the test link did not come up" >&2; exit 1; }
  "$@"
}

fault() {
  case $1 in
    clear)
      on_server nft flush chain inet awc_faults faults_in
      on_server nft flush chain inet awc_faults faults_out
      wirefilter_command "delay 0"
      wirefilter_command "bandwidth 0"
      ip route del unreachable "$server_address" 2>/dev/null
      [ -f "$FAULT_NET_DIR/dnsmasq.process" ] || start_dns
      ;;
    loss)
      on_server nft add rule inet awc_faults faults_in numgen random mod 100 "<" "$2" drop
      on_server nft add rule inet awc_faults faults_out numgen random mod 100 "<" "$2" drop
      ;;
    delay) wirefilter_command "delay $2+$3" ;;
    rate) wirefilter_command "bandwidth $2" ;;
    reset) on_server nft add rule inet awc_faults faults_in meta l4proto tcp reject with tcp reset ;;
    blackhole)
      on_server nft add rule inet awc_faults faults_in drop
      on_server nft add rule inet awc_faults faults_out drop
      ;;
    unreachable) ip route add unreachable "$server_address" ;;
    dns-down) stop_dns ;;
    *) echo "fault_network.sh: no fault named $1" >&2; return 2 ;;
  esac
}

connections() {
  on_server nft list set inet awc_faults syns |
    sed -n "s/.*\b$1 counter packets \([0-9]*\).*/\1/p" | awk '{n += $1} END {print n + 0}'
}

case ${1:-} in
  run)
    dir=$2
    shift 2
    rm -rf "$dir" && mkdir -p "$dir" && dir=$(cd "$dir" && pwd) || exit 1
    for tool in ip nft nsenter vde_switch wirefilter dnsmasq python3; do
      command -v "$tool" >/dev/null || skip "$tool is not installed (tools/setup.sh installs it)"
    done
    if [ "$(id -u)" -eq 0 ]; then
      namespaces=(unshare --net --mount --pid --fork --kill-child)
    else
      namespaces=(unshare --user --map-root-user --net --mount --pid --fork --kill-child)
    fi
    "${namespaces[@]}" true 2>/dev/null ||
      skip "no network, mount and PID namespaces of its own can be made here (${namespaces[*]})"
    exec "${namespaces[@]}" -- "$self" inside "$dir" "$@"
    ;;
  inside) shift; inside "$@" ;;
  server) shift; on_server "$@" ;;
  fault) shift; fault "$@" ;;
  suspend)
    kill -STOP "$2" && sleep "$3"
    kill -CONT "$2"
    ;;
  connections) connections "$2" ;;
  *)
    echo "usage: fault_network.sh run DIR COMMAND... | server COMMAND... | fault NAME [ARGS] |" \
      "suspend PID SECONDS | connections PORT" >&2
    exit 2
    ;;
esac
