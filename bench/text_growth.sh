#!/usr/bin/env bash
# A text file of any size shows its first screen before it is read through. On a generated
# 4 GB UTF-8 log (ASCII lines, every third with Japanese) against a 1 KB text, and against
# `wc -l` of the same log:
#   - the first document on screen: brisklet-bench job's document_first_ms, 4 GB / 1 KB
#     (target 1.3 at most), and the real window's first frame (bench/window_startup.sh) for
#     both, each over the bare GLFW window of its own session;
#   - fully indexed: the job's ms against `wc -l` (target 1.5 at most);
#   - peak private memory: the largest RssAnon of /proc/PID/status, sampled every 10 ms while
#     the job runs (anonymous pages only: the log's own pages are the page cache's, shared and
#     dropped at will; GNU time's maximum RSS counts them too), in runs of their own, against
#     10% of the file plus 4 bytes a line;
#   - the longest gap between two frames while it loads (target 100 ms at most).
# Alternating runs, medians. The files are made once and kept in /tmp across runs; both sides
# read them from the page cache.
# Usage: bench/text_growth.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
runs=${2:-5}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
cache=${TEXT_GROWTH_CACHE:-/tmp/brisklet-text-growth}
mkdir -p "$cache"
log="$cache/log-4g.txt"
small="$cache/small-1k.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The log: 4,000,000,000 bytes of lines like a server's, timestamps rising, written by a small
# C program (a few seconds a gigabyte).
if [ ! -s "$log" ]; then
  cat > "$work/make_log.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    unsigned long long target = strtoull(argv[1], 0, 10), written = 0;
    static const char* messages[] = {
        "request served in %u ms path=/srv/data/report%u.csv",
        "ユーザー 山田太郎 がファイルを開きました id=%u size=%u",
        "cache miss for key user:%u:profile, fetched in %u us",
        "connection from 10.0.%u.%u closed by peer",
        "処理が完了しました（%u 件、%u 秒）",
        "GET /api/v1/items?page=%u&limit=%u 200 OK"};
    static const char* levels[] = {"INFO ", "DEBUG", "WARN ", "INFO ", "ERROR"};
    static char buffer[1 << 16];
    size_t used = 0;
    unsigned seed = 7, n = 0;
    while (written < target) {
        seed = seed * 1103515245u + 12345u;
        ++n;
        char message[256];
        snprintf(message, sizeof message, messages[(seed >> 8) % 6], (seed >> 4) % 1000, n % 977);
        int length = snprintf(buffer + used, sizeof buffer - used, "2026-12-16 %02u:%02u:%02u.%03u %s [worker-%u] %s\n",
                              (n / 3600000) % 24, (n / 60000) % 60, (n / 1000) % 60, n % 1000, levels[(seed >> 12) % 5],
                              (seed >> 16) % 16, message);
        if (written + (unsigned) length > target) length = (int) (target - written);
        used += (size_t) length;
        written += (unsigned long long) length;
        if (used > sizeof buffer - 512) { fwrite(buffer, 1, used, stdout); used = 0; }
    }
    fwrite(buffer, 1, used, stdout);
    return 0;
}
EOF
  ${CC:-cc} -O2 -o "$work/make_log" "$work/make_log.c"
  echo "writing $log" >&2
  "$work/make_log" 4000000000 > "$log.part" && mv "$log.part" "$log"
fi
[ -s "$small" ] || head -c 1024 "$log" > "$small"
cat "$log" > /dev/null  # into the page cache for both sides
lines=$(wc -l < "$log")

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*\"$1\":\([-0-9.]*\).*/\1/p"; }

# peak_anon FILE: brisklet-bench job FILE once more, its RssAnon sampled every 10 ms; the
# largest in KiB. Apart from the timed runs, which the sampling would slow.
peak_anon() {
  "$bench" job "$1" > /dev/null &
  local pid=$! peak=0 key value rest
  while kill -0 "$pid" 2> /dev/null; do
    while read -r key value rest; do
      [ "$key" = RssAnon: ] && [ "$value" -gt "$peak" ] && peak=$value
    done < "/proc/$pid/status" 2> /dev/null || true
    sleep 0.01
  done
  wait "$pid"
  echo "$peak"
}

wc_ms() {
  local start end
  start=$(date +%s%N)
  wc -l "$log" > /dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f\n", ns / 1e6 }'
}

: > "$work/big" ; : > "$work/small" ; : > "$work/wc" ; : > "$work/anon"
for _ in $(seq "$runs"); do
  "$bench" job "$log" >> "$work/big"
  "$bench" job "$small" >> "$work/small"
  wc_ms >> "$work/wc"
done
for _ in $(seq "$runs"); do peak_anon "$log" >> "$work/anon"; done

first_big=$(field document_first_ms < "$work/big" | median)
first_small=$(field document_first_ms < "$work/small" | median)
whole=$(sed 's/.*"ms":\([0-9.]*\).*/\1/' "$work/big" | median)
wc_median=$(median < "$work/wc")
gap=$(field longest_gap_ms < "$work/big" | median)
gap_worst=$(field longest_gap_ms < "$work/big" | sort -g | tail -1)
anon=$(median < "$work/anon")
size=$(stat -c %s "$log")

awk -v fb="$first_big" -v fs="$first_small" -v w="$whole" -v wc="$wc_median" -v g="$gap" -v gw="$gap_worst" \
    -v a="$anon" -v s="$size" -v l="$lines" -v r="$runs" 'BEGIN {
  budget = (s * 0.10 + 4 * l) / 1024
  printf "4 GB log: %.0f bytes, %d lines; %d alternating runs, medians\n", s, l, r
  printf "first document on screen: 4 GB %.1f ms, 1 KB %.1f ms, ratio %.2f (target 1.30)\n", fb, fs, fb / fs
  printf "fully indexed: %.1f ms, wc -l %.1f ms, ratio %.2f (target 1.50)\n", w, wc, w / wc
  printf "peak private memory (RssAnon): %.0f MiB, budget %.0f MiB (10%% of the file + 4 B a line), ratio %.2f (target 1.00)\n", a / 1024, budget / 1024, a / budget
  printf "longest frame gap: %.1f ms median, %.1f ms worst (target 100)\n", g, gw
}'

# The real window's first frame with each file (window_startup.sh against a bare GLFW
# window), and the two as a ratio, if a display can be had.
if [ -x "$build/bench/bare-glfw-window" ] && [ -x "$build/brisklet" ] && [ -z "${TEXT_GROWTH_NO_WINDOW:-}" ]; then
  for file in "$small" "$log"; do
    bash "$root/bench/window_startup.sh" "$build/brisklet" "$file" "$runs" | sed "s|$cache/||" | tee -a "$work/window"
  done
  # Each against the bare window of its own session, which takes out how busy the display was.
  sed -n 's/^first frame .*; ratio \([0-9.]*\)$/\1/p' "$work/window" | paste -sd' ' |
    awk 'NF == 2 { printf "window first frame: 4 GB / 1 KB %.2f (each over its bare window; target 1.30)\n", $2 / $1 }'
fi
