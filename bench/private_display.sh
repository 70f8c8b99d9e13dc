# Sourced by the window benchmarks: a working directory ($work) and a private
# X server (DISPLAY) of their own, both gone when the script ends, with the
# program under test ($ppid_, when set); x runs an X client, trying again
# when a busy machine refuses the connection.
work=$(mktemp -d /tmp/tonewright-bench.XXXXXX)
xpid=""; ppid_=""
cleanup() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server; it names its display itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
exec 3>&-
export DISPLAY=:$(tr -d '\n' <"$work/display")

# X connections are refused now and then on a busy machine: try again.
x() { for _ in 1 2 3 4 5; do "$@" 2>/dev/null && return 0; sleep 0.1; done; return 1; }
