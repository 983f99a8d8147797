#!/usr/bin/env bash
# Finds interfaces that only Linux has in the sources a Mac build compiles: every use is printed as
# `file:line: name: text`, and the status is 1 when there is any. Text after `//` is a comment and is
# not looked at (a `//` inside a string literal hides the rest of its line too); a `/* */` comment
# is looked at (the tree has none); nor are the lines a Mac does not compile, those of an
# `#if defined(__linux__)` or `#ifdef __linux__` up to its `#else`, `#elif` or `#endif`.
#   linux_only.sh FILE...      scan these files
#   linux_only.sh --self-test  scan a sample made from the lists below and check what was found
set -euo pipefail

# Whole names, not parts of longer ones. After each, what macOS offers instead.
names=(
  pipe2                                      # pipe, then fcntl(F_SETFD, FD_CLOEXEC)
  accept4 dup3                               # accept, dup2, then fcntl
  SOCK_NONBLOCK SOCK_CLOEXEC                 # socket, then fcntl
  eventfd memfd_create signalfd              # a pipe; shm_open; kqueue
  F_SETPIPE_SZ F_GETPIPE_SZ                  # none: macOS sizes its pipes itself
  posix_spawn_file_actions_addclosefrom_np   # POSIX_SPAWN_CLOEXEC_DEFAULT
  prctl                                      # pthread_setname_np(name) and others, one by one
  sigtimedwait sigwaitinfo                   # sigwait, once sigpending says the signal is there
  ppoll                                      # poll
  pthread_getattr_np                         # pthread_get_stacksize_np
  gettid                                     # pthread_threadid_np
  getauxval secure_getenv program_invocation_name
  posix_fallocate posix_fadvise              # fcntl(F_PREALLOCATE), fcntl(F_RDADVISE)
  sched_getaffinity CLOCK_BOOTTIME           # none; CLOCK_MONOTONIC, which counts through sleep there
  sigdescr_np sigabbrev_np strerrordesc_np   # words of our own; strsignal differs between the systems
  st_mtim st_atim st_ctim                    # st_mtimespec and friends; std::filesystem's times
  MSG_NOSIGNAL                               # SO_NOSIGPIPE on a socket, F_SETNOSIGPIPE on a pipe
)
# Families: every name that starts so.
prefixes=(epoll_ timerfd_ inotify_)
# Plain text: Linux's process file system and kernel headers, and X11, which is the Linux port's.
texts=('/proc/' '<linux/' '<X11/')

# scan FILE...: prints the uses; status 1 when there is any.
scan() {
  awk -v names="${names[*]}" -v prefixes="${prefixes[*]}" -v texts="${texts[*]}" '
    BEGIN {
      n_names = split(names, name, " ")
      n_prefixes = split(prefixes, prefix, " ")
      n_texts = split(texts, text, " ")
      found = 0
      depth = 0
      linux_at = 0
    }
    FNR == 1 { depth = 0; linux_at = 0 }
    /^[ \t]*#[ \t]*if/ {
      depth++
      if (linux_at == 0 && $0 ~ /__linux__/ && $0 !~ /!/) { linux_at = depth; next }
    }
    /^[ \t]*#[ \t]*(else|elif)/ { if (depth == linux_at) linux_at = 0 }
    /^[ \t]*#[ \t]*endif/ {
      if (depth == linux_at) linux_at = 0
      depth--
      next
    }
    linux_at > 0 { next }
    {
      code = $0
      cut = index(code, "//")
      if (cut > 0) code = substr(code, 1, cut - 1)
      for (i = 1; i <= n_names; i++) {
        if (match(code, "(^|[^A-Za-z0-9_])" name[i] "([^A-Za-z0-9_]|$)")) report(name[i])
      }
      for (i = 1; i <= n_prefixes; i++) {
        if (match(code, "(^|[^A-Za-z0-9_])" prefix[i])) report(prefix[i])
      }
      for (i = 1; i <= n_texts; i++) {
        if (index(code, text[i]) > 0) report(text[i])
      }
    }
    function report(what) {
      printf "%s:%d: %s: %s\n", FILENAME, FNR, what, $0
      found = 1
    }
    END { exit found }
  ' "$@"
}

if [ "${1:-}" != "--self-test" ]; then
  scan "$@"
  exit
fi

# The self-test: each entry used in code must be found once, on its own line; the same entry in a
# comment, after code on a line, or inside a longer name must not be.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample="$work/sample.cpp"
expected="$work/expected"
: >"$sample"
: >"$expected"
line=0
# add TEXT [ENTRY]: a line of the sample, and the entry its scan must report there (none without one).
add() {
  printf '%s\n' "$1" >>"$sample"
  line=$((line + 1))
  if [ -n "${2:-}" ]; then printf '%s:%d: %s\n' "$sample" "$line" "$2" >>"$expected"; fi
}
commented() {
  add "  // $1 is named in a comment"
  add "  ok();  // so is $1"
}
for name in "${names[@]}"; do
  commented "$name"
  add "  my_${name}(1);"
  add "  ${name}x(1);"
  add "  x = ${name};" "$name"
done
for prefix in "${prefixes[@]}"; do
  commented "$prefix"
  add "  my${prefix}wait(1);"
  add "  ${prefix}wait(fd);" "$prefix"
done
for text in "${texts[@]}"; do
  commented "$text"
  add "  open(\"${text}x\");" "$text"
done
# What only Linux compiles is not looked at; what follows its #else or #endif is.
add "#if defined(__linux__)"
add "  pipe2(fds, 0);"
add "#if X"
add "  eventfd(0, 0);"
add "#endif"
add "#else"
add "  pipe2(fds, 0);" "pipe2"
add "#endif"
add "#ifdef __linux__"
add "  prctl(1);"
add "#endif"
add "  prctl(1);" "prctl"
status=0
scan "$sample" >"$work/found" || status=$?
[ "$status" = 1 ] || { echo "FAIL: the scan of the sample ended with status $status, not 1" >&2; exit 1; }
cut -d: -f1-3 "$work/found" >"$work/found_short"
if ! diff -u "$expected" "$work/found_short"; then
  echo "FAIL: the scan found other uses than the sample holds (- expected, + found)" >&2
  exit 1
fi
# And a file without any passes.
printf '#include <fcntl.h>\nint fd = ::pipe(fds);  // not pipe2\n' >"$work/clean.cpp"
scan "$work/clean.cpp" || { echo "FAIL: a file without any was reported" >&2; exit 1; }
echo "the scan finds each of $(wc -l <"$expected") entries in code, none in comments or longer names"
