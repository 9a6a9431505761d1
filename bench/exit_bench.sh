#!/bin/bash
# exit_bench: how long the process lives on after its main window is closed the way a
# window manager closes it (WM_DELETE_WINDOW), against xterm running lynx on the same
# server, closed the same way. Run by hand; see README.md.
#
#   bench/exit_bench.sh [path/to/tarvel] [runs]
set -u

TARVEL=$(realpath "${1:-build/tarvel}")
RUNS=${2:-5}
DISPLAY_NUMBER=${EXIT_BENCH_DISPLAY:-:91}
PORT=${EXIT_BENCH_PORT:-7391}
GOAL_MS=300

for tool in Xvfb openbox wmctrl xdotool dbus-launch socat xterm lynx /usr/sbin/gophernicus; do
    command -v "$tool" >/dev/null || { echo "exit_bench: $tool is missing (see bench/README.md)"; exit 2; }
done
[ -x "$TARVEL" ] || { echo "exit_bench: no program at $TARVEL"; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The served tree: a 200,000-item menu and a 20 MB document, the two heaviest things a
# window can hold when it is closed.
mkdir -p "$work/root/big"
python3 - "$work/root" "$PORT" <<'EOF'
import sys
root, port = sys.argv[1], sys.argv[2]
with open(f"{root}/big/gophermap", "w") as f:
    for i in range(200000):
        f.write(f"0Item number {i}\t/doc.txt\t127.0.0.1\t{port}\n")
with open(f"{root}/doc.txt", "w") as f:
    i = 0
    while f.tell() < 20_000_000:
        f.write(f"line {i} of a long document with some words in it, to be read slowly\n")
        i += 1
EOF
chmod -R a+rX "$work/root"

export DISPLAY=$DISPLAY_NUMBER
Xvfb "$DISPLAY" -screen 0 1280x1024x24 >/dev/null 2>&1 & pids+=($!)
sleep 1
eval "$(dbus-launch --sh-syntax)"
openbox >/dev/null 2>&1 & pids+=($!)
socat "TCP-LISTEN:$PORT,fork,reuseaddr,bind=127.0.0.1" \
    EXEC:"/usr/sbin/gophernicus -nr -nm -ns -nh -nf -r $work/root -h 127.0.0.1 -p $PORT" \
    2>/dev/null & pids+=($!)
sleep 1
unset QT_QPA_PLATFORM

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits up to 60 s for a command to succeed.
wait_for() {
    for _ in $(seq 1 600); do eval "$1" && return 0; sleep 0.1; done
    echo "exit_bench: gave up waiting for: $1" >&2
    return 1
}

# Closes window $1 of process $2 as the window manager does and prints the milliseconds
# until the process has ended.
close_and_time() {
    local start
    start=$(now_ms)
    wmctrl -ic "$1"
    while kill -0 "$2" 2>/dev/null; do sleep 0.005; done
    echo $(( $(now_ms) - start ))
}

# One run of ours in a fresh directory: $1 is what it holds when it is closed.
run_ours() {
    local dir pid window
    dir=$(mktemp -d "$work/run.XXXX")
    (cd "$dir" && exec "$TARVEL" -l "-s127.0.0.1:$PORT" >/dev/null 2>&1) & pid=$!
    wait_for "xdotool search --name 'Tarvel for OS/2 - 127.0.0.1:$PORT' >/dev/null" || return 1
    window=$(xdotool search --name "Tarvel for OS/2 - 127.0.0.1:$PORT" | head -1)
    wait_for "grep -q 'Allocating 2 records' '$dir/tarvel.log'" || return 1
    case "$1" in
    menu) ;;
    big-menu)
        xdotool key --delay 100 Home Return
        wait_for "grep -q 'Allocating 200000 records' '$dir/tarvel.log'" || return 1
        sleep 1 ;;
    document)
        # Select all of it, so the program owns the X selection when it goes.
        xdotool key --delay 100 Home Down Return
        wait_for "[ \$(stat -c %s $dir/0/1.art 2>/dev/null || echo 0) -ge 20000000 ]" || return 1
        sleep 2
        xdotool key ctrl+a ;;
    help)
        xdotool key F1
        wait_for "xdotool search --name 'Help for Tarvel' >/dev/null" || return 1 ;;
    esac
    sleep 0.5
    close_and_time "$window" "$pid"
    wait "$pid" 2>/dev/null
}

run_peer() {
    local pid window
    xterm -title exit-bench-peer -e lynx "gopher://127.0.0.1:$PORT/1/big" 2>/dev/null & pid=$!
    wait_for "xdotool search --name exit-bench-peer >/dev/null" || return 1
    window=$(xdotool search --name exit-bench-peer | head -1)
    sleep 3 # lynx reads the whole menu before it shows it
    close_and_time "$window" "$pid"
    wait "$pid" 2>/dev/null
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }

echo "exit_bench: $RUNS runs each, milliseconds from the close to the end of the process"
peer=()
for _ in $(seq 1 "$RUNS"); do peer+=("$(run_peer)"); done
peer_median=$(printf '%s\n' "${peer[@]}" | median)
printf '%-10s %s  median %s\n' "xterm+lynx" "${peer[*]}" "$peer_median"

status=0
for state in menu big-menu document help; do
    ours=()
    for _ in $(seq 1 "$RUNS"); do ours+=("$(run_ours "$state")"); done
    m=$(printf '%s\n' "${ours[@]}" | median)
    ratio=$(awk -v a="$m" -v b="$peer_median" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
    verdict=met
    [ "$m" -le "$GOAL_MS" ] || { verdict="NOT met"; status=1; }
    printf '%-10s %s  median %s  ratio to xterm+lynx %s  goal %s ms %s\n' \
        "$state" "${ours[*]}" "$m" "$ratio" "$GOAL_MS" "$verdict"
done
exit $status
