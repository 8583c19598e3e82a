#!/usr/bin/env bash
# A real Prometheus server scrapes a metrics endpoint and answers queries with its values.
#
#   prometheus_scrape_test.sh PROMETHEUS EXPECTATIONS COMMAND [ARGUMENT...]
#
# COMMAND ARGUMENT... --metrics 127.0.0.1:PORT is started on a free port: the program
# whose /metrics is scraped (metrics_fixture_server, or velmora-logger itself). The test
# waits until it answers, starts PROMETHEUS on 127.0.0.1 (another free port) with a
# scrape interval of 1 s and storage in a temporary folder, waits for its first
# successful scrape and then asks its HTTP API (/api/v1/query) each expression of the
# EXPECTATIONS file: a line holds a PromQL expression and, after the last blank, the
# value of the one series it must return ("absent(…) 1" for a sample that must not be
# there); "#" starts a comment line. At the end the program must exit with 0 on SIGTERM.
# Both processes are ended whatever happens, waits are bounded (30 s each).
#
# With no prometheus program the test is skipped (exit 77), except under CI, where the
# test command has installed it and its absence is a failure.
set -uo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 PROMETHEUS EXPECTATIONS COMMAND [ARGUMENT...]" >&2
    exit 2
fi
prometheus="$1" expectations="$2"
shift 2

if [ -z "$prometheus" ] || [ ! -x "$prometheus" ]; then
    if [ -n "${CI:-}" ]; then
        echo "FAIL: no prometheus program ('$prometheus'); scripts/install-deps.sh installs it"
        exit 1
    fi
    echo "SKIP: the prometheus server is not installed (Debian package prometheus, installed by scripts/install-deps.sh)"
    exit 77
fi
for tool in curl jq; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -r "$expectations" ] || { echo "FAIL: cannot read $expectations"; exit 1; }

work="$(mktemp -d)"
target_pid="" prometheus_pid=""
WAIT_SECONDS=30

# A child that has ended stays a zombie until waited for; kill -0 would still find it.
alive() {
    local state
    state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)"
    [ -n "$state" ] && [ "$state" != Z ]
}

# PID NAME: SIGTERM, then SIGKILL after 10 s; returns the exit status.
end_process() {
    local pid="$1" name="$2" i
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do
        alive "$pid" || break
        sleep 0.1
    done
    if alive "$pid"; then
        echo "$name did not end within 10 s of SIGTERM: killed"
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid"
}

cleanup() {
    [ -n "$prometheus_pid" ] && end_process "$prometheus_pid" prometheus >/dev/null
    [ -n "$target_pid" ] && end_process "$target_pid" "$1" >/dev/null
    rm -rf "$work"
}
trap 'cleanup "the scraped program"' EXIT

give_up() { # MESSAGE [LOG]: fail with the message and the end of a log
    echo "FAIL: $1"
    [ -n "${2:-}" ] && [ -f "$2" ] && { echo "--- $(basename "$2"):"; tail -n 30 "$2"; }
    exit 1
}

# Is anything listening on the TCP port (IPv4 or IPv6)?
listening() {
    local hex table tables=()
    hex="$(printf '%04X' "$1")"
    for table in /proc/net/tcp /proc/net/tcp6; do
        [ -r "$table" ] && tables+=("$table")
    done
    [ ${#tables[@]} -gt 0 ] || return 1
    awk -v port=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == port { found = 1 } END { exit !found }' "${tables[@]}"
}
# A port below the kernel's ephemeral range (32768…) that nothing listens on; another
# process may still take it before it is bound, so the callers try again.
free_port() {
    local port i
    for ((i = 0; i < 200; i++)); do
        port=$((20000 + RANDOM % 12000))
        listening "$port" || { echo "$port"; return 0; }
    done
    return 1
}

# The program to scrape.
target_port=""
for attempt in 1 2 3 4 5; do
    port="$(free_port)" || give_up "no free port"
    "$@" --metrics "127.0.0.1:$port" >"$work/target.log" 2>&1 &
    target_pid=$!
    deadline=$((SECONDS + WAIT_SECONDS))
    while ! curl -fsS --max-time 2 -o "$work/first-scrape.txt" "http://127.0.0.1:$port/metrics" 2>/dev/null; do
        if ! alive "$target_pid"; then
            wait "$target_pid"
            status=$?
            target_pid=""
            grep -qi "in use" "$work/target.log" && continue 2 # the port was taken meanwhile
            give_up "$1 ended with status $status before serving /metrics" "$work/target.log"
        fi
        [ $SECONDS -lt $deadline ] || give_up "$1 did not serve /metrics within $WAIT_SECONDS s" "$work/target.log"
        sleep 0.2
    done
    target_port=$port
    break
done
[ -n "$target_port" ] || give_up "$1 found no free port in 5 attempts" "$work/target.log"
echo "scraping $* --metrics 127.0.0.1:$target_port"

# The Prometheus server.
cat >"$work/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: velmora
    static_configs:
      - targets: ['127.0.0.1:$target_port']
EOF
api=""
for attempt in 1 2 3 4 5; do
    port="$(free_port)" || give_up "no free port"
    rm -rf "$work/data"
    "$prometheus" --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
        --web.listen-address="127.0.0.1:$port" >"$work/prometheus.log" 2>&1 &
    prometheus_pid=$!
    deadline=$((SECONDS + WAIT_SECONDS))
    while ! curl -fsS --max-time 2 -o /dev/null "http://127.0.0.1:$port/-/ready" 2>/dev/null; do
        if ! alive "$prometheus_pid"; then
            wait "$prometheus_pid"
            status=$?
            prometheus_pid=""
            grep -qi "in use" "$work/prometheus.log" && continue 2
            give_up "prometheus ended with status $status" "$work/prometheus.log"
        fi
        [ $SECONDS -lt $deadline ] || give_up "prometheus was not ready within $WAIT_SECONDS s" "$work/prometheus.log"
        sleep 0.2
    done
    api="http://127.0.0.1:$port/api/v1"
    break
done
[ -n "$api" ] || give_up "prometheus found no free port in 5 attempts" "$work/prometheus.log"
echo "prometheus $("$prometheus" --version 2>&1 | head -n1 | cut -d' ' -f3) at 127.0.0.1:$port"

# QUERY -> the JSON answer in $work/answer.json; false when there is no HTTP answer.
query() {
    curl -fsS --max-time 5 -G --data-urlencode "query=$1" "$api/query" >"$work/answer.json" 2>"$work/curl.log"
}

# The first scrape: "up" is 1 once a scrape has succeeded; 0 after a failed one.
deadline=$((SECONDS + WAIT_SECONDS))
while :; do
    up=""
    query 'up{job="velmora"}' && up="$(jq -r '.data.result[0].value[1] // empty' "$work/answer.json")"
    [ "$up" = 1 ] && break
    if [ "$up" = 0 ]; then
        curl -fsS --max-time 5 "$api/targets" >"$work/targets.json" 2>/dev/null
        give_up "prometheus cannot scrape 127.0.0.1:$target_port: $(jq -r '.data.activeTargets[0].lastError' "$work/targets.json" 2>/dev/null)" "$work/target.log"
    fi
    [ $SECONDS -lt $deadline ] || give_up "prometheus has not scraped 127.0.0.1:$target_port within $WAIT_SECONDS s" "$work/prometheus.log"
    sleep 0.5
done

# The expectations.
passed=0 failed=0
while IFS= read -r line || [ -n "$line" ]; do
    line="${line%$'\r'}"
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    expr="${line% *}" want="${line##* }"
    if ! query "$expr"; then
        echo "FAIL: $expr: no answer from the API: $(cat "$work/curl.log")"
        failed=$((failed + 1))
        continue
    fi
    status="$(jq -r '.status' "$work/answer.json")"
    count="$(jq -r '.data.result | length' "$work/answer.json")"
    got="$(jq -r '.data.result[0].value[1] // empty' "$work/answer.json")"
    if [ "$status" != success ] || [ "$count" != 1 ]; then
        echo "FAIL: $expr: status $status, $count series ($(jq -c '.error // .data.result' "$work/answer.json"))"
        failed=$((failed + 1))
    elif awk -v a="$got" -v b="$want" 'BEGIN { d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b; exit !(d <= 1e-9 * (m > 1 ? m : 1)) }'; then
        passed=$((passed + 1))
    else
        echo "FAIL: $expr = $got, expected $want"
        failed=$((failed + 1))
    fi
done <"$expectations"
[ $((passed + failed)) -gt 0 ] || give_up "$expectations holds no expectation"

# The scraped program ends cleanly on SIGTERM.
end_process "$target_pid" "$1"
status=$?
target_pid=""
if [ $status -ne 0 ]; then
    echo "FAIL: $1 ended with status $status on SIGTERM"
    tail -n 30 "$work/target.log"
    failed=$((failed + 1))
fi

echo "prometheus_scrape_test: $passed expectations met, $failed failed"
[ $failed -eq 0 ]
