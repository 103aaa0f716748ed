# Shared by the app's process tests: a private home and test servers whose address is read from their
# own output (no waiting for time).

# Points HOME and the XDG folders into a new temporary folder, removed (with every test server started
# here) when the script ends.
private_home() {
  home="$(mktemp -d)"
  scratch="$(mktemp -d)"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
  started_servers=()
  trap 'for p in "${started_servers[@]}"; do stop_test_server "$p"; done; rm -rf "$home" "$scratch"' EXIT
}

# start_test_server SERVER [ARGS...]: starts it on a free port and blocks until it prints its address;
# sets server_url and server_pid. Its output goes on into $scratch/server-PID.log.
start_test_server() {
  local exe="$1"; shift
  local fifo; fifo="$(mktemp -u "$scratch/server.XXXXXX")"
  mkfifo "$fifo"
  "$exe" --port 0 "$@" >"$fifo" 2>&1 &
  server_pid=$!
  started_servers+=("$server_pid")
  exec 3<"$fifo"
  server_url=""
  local line log="$scratch/server-$server_pid.log"
  while IFS= read -r line <&3; do
    echo "$line" >>"$log"
    case "$line" in
      "listening on "*) server_url="${line#listening on }"; break ;;
    esac
  done
  [ -n "$server_url" ] || { cat "$log"; echo "the test server did not start"; exit 1; }
  # Keep draining its output, so it never blocks on a full pipe.
  cat <&3 >>"$log" &
  exec 3<&-
}

# stop_test_server PID: stops it and waits until it has gone, so its port is closed.
stop_test_server() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
