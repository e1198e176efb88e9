#!/usr/bin/env bash
# The demo network that scripts/run opens Gleaner on: started in a folder of its own, each bot
# answers a plain IRC client's "xdcc list" with its packs, the data folder holds a profile that
# reaches the server, and stopping it ends every process it started and none that it did not.
# Usage: DemoNetworkTest.sh [GLEANER]: with the program, it is also started as scripts/run starts
# it (offscreen), and must join the channel and ask both bots for their lists.
set -euo pipefail
gleaner=${1:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
demo=$root/scripts/demo-network

for program in ngircd iroffer; do
    if ! PATH=$PATH:/usr/sbin:/sbin command -v "$program" > /dev/null; then
        echo "SKIP: $program is not installed"
        exit 77
    fi
done

# Under /tmp, so that nobody, who runs the peers when the tests run as root, can reach it.
rundir=$(mktemp -d /tmp/gleaner-demo-test.XXXXXX)
decoy=""
gleaner_pid=""
cleanup() {
    exec 3>&- 2> /dev/null || true
    if [ -n "$gleaner_pid" ]; then
        kill "$gleaner_pid" 2> /dev/null || true
    fi
    "$demo" stop "$rundir" > /dev/null 2>&1 || true
    if [ -n "$decoy" ]; then
        kill "$decoy" 2> /dev/null || true
    fi
    rm -rf "$rundir"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# What the network logged, for a failure that ends the test.
give_up() {
    echo "FAIL: $*" >&2
    tail -n 20 "$rundir"/ircd/ngircd.log "$rundir"/bot*/iroffer.log >&2 2> /dev/null || true
    exit 1
}

# The bots and the packs each lists, in pack order.
declare -A expected_packs=(
    ['XDCC|Demo1']='welcome-4KiB.txt pictures-300KiB.bin album-8MiB.bin video-30MiB.bin'
    ['XDCC|Demo2']='slow-1MiB.bin slow-20MiB.bin slow-60MiB.bin slow-90MiB.bin'
)
# Its slots line: the slow bot has one slot and a cap on each transfer, the other two slots.
declare -A expected_slots=(
    ['XDCC|Demo1']='2 of 2 slots open'
    ['XDCC|Demo2']='1 of 1 slot open, Max: 2048.0KB/s'
)

started=$SECONDS
"$demo" start "$rundir" > /dev/null || give_up "the network did not start"
echo "started in $((SECONDS - started)) s"
# shellcheck disable=SC1091
source "$rundir/network.env"
read -r -a named_bots <<< "$BOTS"
for bot in "${named_bots[@]}"; do
    [ -n "${expected_packs[$bot]:-}" ] || fail "network.env names an unknown bot $bot"
done
[ "${#named_bots[@]}" -eq "${#expected_packs[@]}" ] || fail "network.env names the bots \"$BOTS\""
[ "$SLOW_BOT" = 'XDCC|Demo2' ] || fail "network.env names $SLOW_BOT as the slow bot"

if "$demo" start "$rundir" > /dev/null 2>&1; then
    fail "a second start in the same folder while the network runs succeeded"
fi

# The profile Gleaner starts on: the server's port, the channel with a filter that the bots'
# nicks contain, the nick, lists asked for; lines end CR LF as the program writes them.
profile=$rundir/home/Demo.ini
[ "$(cat "$rundir/home/lastini.txt")" = $'Demo.ini\r' ] || fail "lastini.txt does not name Demo.ini"
for line in "port=$PORT" "server=127.0.0.1" "channel=$CHANNEL xdcc" "nick=Newcomer" \
    "path=$rundir/downloads/" "passive=0" "checkfornewversion=0"; do
    grep -qxF "$line"$'\r' "$profile" || fail "Demo.ini lacks the line $line"
done
if grep -qv $'\r$' "$profile"; then
    fail "Demo.ini has a line that does not end CR LF"
fi

# As root the peers run as nobody.
mapfile -t pids < <(awk '{print $1}' "$rundir/pids")
[ "${#pids[@]}" -eq 3 ] || fail "pids lists ${#pids[@]} processes, not a server and two bots"
if [ "$(id -u)" -eq 0 ]; then
    for pid in "${pids[@]}"; do
        uid=$(awk '/^Uid:/ {print $2}' "/proc/$pid/status")
        [ "$uid" = "$(id -u nobody)" ] || fail "process $pid runs as uid $uid, not as nobody"
    done
fi

# A plain IRC client of the test's own.
exec 3<> "/dev/tcp/127.0.0.1/$PORT" || give_up "no connection to port $PORT"
send() {
    printf '%s\r\n' "$1" >&3
}
send "NICK Tester"
send "USER tester 0 * :Gleaner demo network test"

deadline=$((SECONDS + 90))
partial=""
# Reads one line into $line, formatting codes gone; false once the deadline has passed. A line
# cut by the one-second wait is kept for the next call.
next_line() {
    local got
    while [ "$SECONDS" -lt "$deadline" ]; do
        if IFS= read -r -t 1 -u 3 got; then
            line=$partial$got
            partial=""
            line=${line%$'\r'}
            line=${line//$'\x02'/}
            line=${line//$'\x0f'/}
            if [[ $line == PING* ]]; then
                send "PONG ${line#PING }"
            fi
            return 0
        fi
        partial+=$got
    done
    return 1
}

declare -A asked=() listed=() slots=() totals=()
registered=0
while next_line; do
    if [[ $line == *" 001 Tester "* ]] && [ "$registered" -eq 0 ]; then
        registered=1
        send "JOIN $CHANNEL"
        continue
    fi
    # A bot is asked once it is seen on the channel: in the names given at the join, or joining.
    for bot in "${!expected_packs[@]}"; do
        if [ -z "${asked[$bot]:-}" ] && { [[ $line == *" 353 Tester "*" $CHANNEL :"* &&
            " ${line##*:} " == *" $bot "* ]] ||
            [[ ${line,,} == ":${bot,,}!"*" join "*"${CHANNEL,,}"* ]]; }; then
            asked[$bot]=1
            send "PRIVMSG $bot :xdcc list"
        fi
    done
    [[ $line == :*" NOTICE Tester :"* ]] || continue
    sender=${line%%!*}
    sender=${sender#:}
    text=${line#*" NOTICE Tester :"}
    [ -n "${expected_packs[$sender]:-}" ] || continue
    if [[ $text =~ ^\#([0-9]+)\ +[0-9]+x\ \[\ *[0-9.]+[KMG]?\]\ (.+)$ ]]; then
        listed[$sender]+="${BASH_REMATCH[1]}:${BASH_REMATCH[2]} "
    elif [[ $text == *" packs ** "* ]]; then
        slots[$sender]=$text
    elif [[ $text == "Total Offered: "* ]]; then
        totals[$sender]=1
    fi
    # Done when every bot's list has come to its closing line.
    [ "${#totals[@]}" -eq "${#expected_packs[@]}" ] && break
done
echo "lists read $((SECONDS - started)) s after the start"

# Gleaner as scripts/run starts it: on the demo's data folder, connecting at once. The test's
# client, on the channel, sees it join; each bot's log shows its list request.
if [ -n "$gleaner" ]; then
    QT_QPA_PLATFORM=offscreen "$gleaner" --home "$rundir/home" --connect \
        > "$rundir/gleaner.log" 2>&1 &
    gleaner_pid=$!
    deadline=$((SECONDS + 60))
    joined=0
    while next_line; do
        if [[ ${line,,} == ":newcomer!"*" join "*"${CHANNEL,,}"* ]]; then
            joined=1
            break
        fi
    done
    [ "$joined" -eq 1 ] || fail "Gleaner on the demo profile did not join $CHANNEL"
    for bot in "${!expected_packs[@]}"; do
        log=""
        for config in "$rundir"/bot*/bot.config; do
            grep -q "^user_nick $bot\$" "$config" && log=$(dirname "$config")/iroffer.log
        done
        asked_by_gleaner=0
        for _ in $(seq 1 100); do
            if grep -qi "xdcc list.*newcomer\|newcomer.*xdcc list" "$log" 2> /dev/null; then
                asked_by_gleaner=1
                break
            fi
            sleep 0.2
        done
        [ "$asked_by_gleaner" -eq 1 ] || fail "Gleaner did not ask $bot for its list"
    done
    kill "$gleaner_pid" 2> /dev/null || true
    wait "$gleaner_pid" 2> /dev/null || true
    gleaner_pid=""
fi
send "QUIT :done"
exec 3>&-

for bot in "${!expected_packs[@]}"; do
    [ -n "${asked[$bot]:-}" ] || fail "$bot was never seen on $CHANNEL"
    [ -n "${totals[$bot]:-}" ] || fail "$bot's list did not come to its end (Total Offered)"
    want=""
    number=0
    for name in ${expected_packs[$bot]}; do
        number=$((number + 1))
        want+="$number:$name "
    done
    [ "${listed[$bot]:-}" = "$want" ] \
        || fail "$bot listed \"${listed[$bot]:-}\", expected \"$want\""
    [[ ${slots[$bot]:-} == *"${expected_slots[$bot]}"* ]] \
        || fail "$bot's slots line is \"${slots[$bot]:-}\", expected \"${expected_slots[$bot]}\""
done

# Stopping ends the three processes, and only those: a listed PID that now belongs to another
# process (here a sleep of the test's own) is left alone.
"$demo" stop "$rundir" || fail "stop failed"
for pid in "${pids[@]}"; do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2> /dev/null || true)
    if [ -n "$state" ] && [ "$state" != Z ]; then
        fail "process $pid is still running after stop"
    fi
done
sleep 120 &
decoy=$!
echo "$decoy iroffer $rundir/bot1/bot.config" >> "$rundir/pids"
"$demo" stop "$rundir" || fail "a second stop failed"
kill -0 "$decoy" 2> /dev/null || fail "stop ended a process it did not start"

echo "took $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
