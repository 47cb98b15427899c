#!/bin/bash
# Runs the application against bench/hostile_repo.py under a virtual display and records what a person would
# check: screenshots at 2, 5, 10 and 20 s, the peak memory (VmHWM) and the server's request log.
#   bench/hostile_run.sh ICON OUTDIR PORT      (ICON: zeros, jpeg, svg, png or gif)
ICON=$1; OUT=$2; PORT=$3
mkdir -p $OUT; rm -rf $OUT/data; mkdir -p $OUT/data
python3 bench/hostile_repo.py --port $PORT --log $OUT/requests.log --icon $ICON > $OUT/server.out 2>&1 &
SRV=$!
sleep 1.5
export DISPLAY_NUM=$((90 + PORT % 10))
Xvfb :$DISPLAY_NUM -screen 0 1280x800x24 >/dev/null 2>&1 &
XV=$!
sleep 1
export DISPLAY=:$DISPLAY_NUM
START=$(date +%s.%N)
build/src/app/velmora --data-dir $OUT/data --system-repo http://127.0.0.1:$PORT > $OUT/app.out 2>&1 &
APP=$!
for t in 2 5 10 20; do
  sleep $(python3 -c "import time;print(max(0,$START+$t-time.time()))")
  import -window root $OUT/shot-$t.png 2>/dev/null
  grep -E "VmHWM|VmRSS" /proc/$APP/status | tr '\n' ' ' > $OUT/mem-$t.txt
done
grep -E "VmHWM" /proc/$APP/status > $OUT/vmhwm.txt
kill $APP; sleep 0.5; kill $XV $SRV
echo "start $START" > $OUT/start.txt
