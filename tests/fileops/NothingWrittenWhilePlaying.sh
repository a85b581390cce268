#!/bin/sh
# Traces the test program while it plays and seeks an encrypted video: between its marks no
# file may be opened for writing, made, renamed, linked, or written (pipes and event counters
# between the player's threads, and memory files, are no files on disk). Usage: NothingWrittenWhilePlaying.sh TEST-PROGRAM
set -eu
program=$1
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
# The leak checker of a sanitizer build does not work under a tracer; the same tests run
# untraced in the suite, with it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
strace -f -y -o "$trace" \
  -e trace=access,faccessat,faccessat2,openat,open,creat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,mkdir,mkdirat,write,pwrite64,writev,pwritev,pwritev2,truncate,ftruncate \
  "$program" --gtest_filter='EncryptedVideoTraced.*'
awk '
  /umbravue-trace-mark\/play-starts/ { playing = 1; started = 1; next }
  /umbravue-trace-mark\/play-ends/ { playing = 0; ended = 1; next }
  !playing { next }
  /(openat|open)\(.*O_(WRONLY|RDWR|CREAT|TRUNC)/ && !/= -1 / { print "opened for writing: " $0; bad = 1 }
  /^[0-9]+ +(creat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|mkdir|mkdirat|truncate)\(/ && !/= -1 / { print "changed a file: " $0; bad = 1 }
  # Memory files (memfd, the sound server'"'"'s shared memory) and pipes have no path.
  /^[0-9]+ +(write|pwrite64|writev|pwritev|pwritev2|ftruncate)\([0-9]+<\// && !/<\/(dev\/(null|pts\/|tty)|memfd:)/ { print "wrote a file: " $0; bad = 1 }
  END {
    if (!started || !ended) { print "the marks of the playing are missing from the trace"; exit 1 }
    exit bad
  }' "$trace"
echo "nothing was written while the encrypted video played"
