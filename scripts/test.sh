#!/usr/bin/env bash
# The one command that installs what a fresh Debian 12 machine lacks, builds everything and runs every
# test with its services. Extra arguments go to ctest (for example -R Store).
#
# Beside the plain build folder ($SORVEL_BUILD_DIR, default build/) the sanitizer runs have their own:
#  - <it>-asan, AddressSanitizer with UndefinedBehaviorSanitizer. By default (SORVEL_ASAN_SCOPE=all) it
#    builds everything instrumented but the benchmarks and runs the whole suite: every test executable
#    and the scripts that run the app and its helpers, but the checks of files (asan_skipped: they run
#    no code of ours) and the tests of asan_pending, each with the reason it is left out.
#    SORVEL_ASAN_SCOPE=core builds and runs only the executables of asan_core below: the libraries, the
#    player, the store, the sync and playback, for a quicker run.
#  - <it>-tsan, ThreadSanitizer, for the threaded parts (tsan_tests): the hand-off of calls between
#    threads, the player and its engine, the byte sources, the store and its live lists, the server
#    client, the sync and playback, the search index and the library search, the artwork loader and the
#    now-playing models. Its programs start others with a copy of their memory, not in it
#    (cmake/sanitizers/ForkingClone.cpp), and the calls of the libraries that are not instrumented (Qt,
#    GLib, PulseAudio, FFmpeg) are not checked. Their locks are invisible to it, so our calls queued to
#    another thread or run on a pool go through sorvel::postTo, sorvel::startOn and sorvel::runOn (with a
#    future, in place of QtConcurrent::run), and slots Qt may free on another thread through
#    sorvel::slotFor (SorvelLog/Handoff.h), which tell it of the hand-off. It adds about 13
#    minutes of build from a cold cache (3 jobs) and 2 to 3 of tests (4 at a time).
#  - <it>-fuzz, built with clang, holds the fuzz targets; each runs for a minute over its seeds, the
#    three side by side, and a crash fails the run.
# SORVEL_SANITIZER_RUNS names the runs (default "asan tsan fuzz"; empty runs none).
# Every report of a sanitizer fails the run: each instrumented program writes its reports into a folder
# of this run, and the run fails when that folder is not empty at the end (a report from a program
# that a test started, such as the test server, counts too). The reports of code that is not ours are
# suppressed in scripts/sanitizers/*.supp, each with its reason.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_BUILD_DIR:-$root/build}"
runs="${SORVEL_SANITIZER_RUNS-asan tsan fuzz}"
bash "$root/scripts/install-deps.sh"
# Warnings are errors in the project's own code; a folder configured before gets the option too.
if [ -f "$build/CMakeCache.txt" ]; then cmake "$build" -DSORVEL_WERROR=ON >/dev/null; fi
SORVEL_BUILD_DIR="$build" SORVEL_CMAKE_OPTIONS="${SORVEL_CMAKE_OPTIONS:-} -DSORVEL_WERROR=ON" bash "$root/scripts/build.sh"
# clang-tidy's checks over every folder of our own code.
status_lint=0
SORVEL_BUILD_DIR="$build" bash "$root/scripts/lint.sh" || status_lint=1
# The C++ keeps the layout of .clang-format; the check lists each line that would change.
bash "$root/scripts/format.sh" --check || status_lint=1
# Commit subjects of at most 72 characters, the why in the body.
bash "$root/scripts/commit-subjects.sh" || status_lint=1

# The AddressSanitizer run's core executables, the checks its whole-suite run leaves out, and the
# ThreadSanitizer run's test executables; in a sanitizer build folder a case's name begins with its
# executable's.
asan_scope="${SORVEL_ASAN_SCOPE:-all}"
asan_core=(sorvel_log_tests unified_blurhash_tests vslider_tests server_client_tests server_client_server_tests
           data_reader_tests m4a_reader_tests audio_reader_tests sorvel_player_tests sorvel_model_tests
           sorvel_player_heard_tests sorvel_session_sync_tests sorvel_playback_tests)
asan_skipped=(sorvel_qmllint sorvel_qml_literals sorvel_catalogue_current sorvel_include_layers sorvel_desktop_file
              sorvel_install_files sorvel_packager_build sorvel_debian_package sorvel_app_links_no_ffmpeg)
# Tests left out of the whole-suite run until what they show is mended, each with its reason (none now).
asan_pending=()
tsan_tests=(sorvel_log_tests sorvel_player_tests data_reader_tests audio_reader_tests sorvel_session_sync_tests
            sorvel_playback_tests sorvel_model_tests server_client_tests server_client_server_tests
            sorvel_search_index_tests sorvel_intents_tests sorvel_tracks_tests sorvel_tracks_search_tests
            blurhash_image_tests sorvel_nowplaying_tests)
if [ "$asan_scope" = all ]; then
  asan_pick="-E"
  asan_regex="^($(IFS='|'; echo "${asan_skipped[*]}"))$"
  if ((${#asan_pending[@]} > 0)); then
    asan_regex="^(($(IFS='|'; echo "${asan_skipped[*]}"))$|($(IFS='|'; echo "${asan_pending[*]}"))(/|$))"
  fi
  asan_targets=()
else
  asan_pick="-R"
  asan_regex="^($(IFS='|'; echo "${asan_core[*]}"))/"
  asan_targets=("${asan_core[@]}" sorvel-test-server-media)
fi
tsan_regex="^($(IFS='|'; echo "${tsan_tests[*]}"))/"
if [[ " $runs " == *" asan "* ]]; then
  SORVEL_BUILD_DIR="$build-asan" SORVEL_CMAKE_OPTIONS="-DSORVEL_SANITIZE=address,undefined" \
    bash "$root/scripts/build.sh" "${asan_targets[@]}"
fi
if [[ " $runs " == *" tsan "* ]]; then
  SORVEL_BUILD_DIR="$build-tsan" SORVEL_CMAKE_OPTIONS="-DSORVEL_SANITIZE=thread" \
    bash "$root/scripts/build.sh" "${tsan_tests[@]}" sorvel-test-server-media
fi
fuzz_targets=(fuzz_m4a_reader fuzz_audio_source fuzz_json_records)
if [[ " $runs " == *" fuzz "* ]]; then
  # The libraries under test are instrumented for coverage and AddressSanitizer too, not only the targets.
  CC=clang CXX=clang++ SORVEL_BUILD_DIR="$build-fuzz" \
    SORVEL_CMAKE_OPTIONS="-DSORVEL_FUZZ=ON -DSORVEL_SANITIZE=fuzzer-no-link,address" \
    bash "$root/scripts/build.sh" "${fuzz_targets[@]}"
fi

reports="$(mktemp -d /tmp/sorvel-sanitizer-reports.XXXXXX)"
supp="$root/scripts/sanitizers"
# fast_unwind_on_malloc=0 (whole suite only; it slows every allocation): Qt's libraries keep no frame
# pointers, so only the slow unwinder sees past their first frame, and a suppression names a frame deeper
# in Qt (Qt Quick's, which the core executables do not load).
unwind=""
if [ "$asan_scope" = all ]; then unwind=":fast_unwind_on_malloc=0"; fi
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1${unwind}:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
# With GCC the two runtimes are separate libraries and UndefinedBehaviorSanitizer's report path is set
# in AddressSanitizer's: its reports reach standard error (the test's output) instead of the folder. The
# first one ends the program all the same, which fails its test.
export UBSAN_OPTIONS="log_path=$reports/ubsan:halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
# ignore_noninstrumented_modules: Qt, GLib, PulseAudio and FFmpeg hand their memory and descriptors
# between threads under locks of their own that ThreadSanitizer cannot see; their calls are not checked.
export TSAN_OPTIONS="log_path=$reports/tsan:halt_on_error=1:ignore_noninstrumented_modules=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"

status=$status_lint
if [[ " $runs " == *" fuzz "* ]]; then
  # Seeds: the reply samples for the reply parser, a fraction of a second of audio in each container
  # the player reads for the byte sources and the MPEG-4 reader. Each target's corpus starts afresh.
  fuzz="$build-fuzz/fuzz-run"
  rm -rf "$fuzz" && mkdir -p "$fuzz/audio" "$fuzz/artifacts"
  for format in m4a:aac flac:flac mp3:libmp3lame ogg:libvorbis wav:pcm_s16le; do
    ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=0.2 -ac 2 -c:a "${format#*:}" \
      "$fuzz/audio/seed.${format%%:*}"
  done
  declare -A seeds=([fuzz_m4a_reader]="$fuzz/audio" [fuzz_audio_source]="$fuzz/audio"
                    [fuzz_json_records]="$root/fuzz/json-seeds")
  pids=()
  for target in "${fuzz_targets[@]}"; do
    mkdir -p "$fuzz/$target" && cp "${seeds[$target]}"/* "$fuzz/$target/"
    "$build-fuzz/fuzz/$target" -max_total_time=60 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$fuzz/artifacts/$target-" "$fuzz/$target" >"$fuzz/$target.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "=== ${fuzz_targets[$i]} failed (its input is in $fuzz/artifacts)"; tail -n 40 "$fuzz/${fuzz_targets[$i]}.log"
      status=1
    else
      echo "=== ${fuzz_targets[$i]}: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$fuzz/${fuzz_targets[$i]}.log" | sed 's/.*: //') inputs, no crash"
    fi
  done
fi

# Every test runs once and every failure counts. The tests labelled "realtime" play whole tracks in real
# time end to end and wait for the sink to have heard them; they run after the rest of their folder, so
# the other tests' processes do not compete with them for the processor, and that folder's closing summary
# is theirs. The ThreadSanitizer run has none of them.
bash "$root/scripts/with-test-services.sh" bash -c '
  build="$1" runs="$2" asan_pick="$3" asan_regex="$4" tsan_regex="$5"; shift 5
  status=0
  # The plain folder goes last, so the closing summary is that of the whole suite'"'"'s realtime tests.
  for folder in ${runs:+$(for r in $runs; do [ "$r" = fuzz ] || echo "$build-$r"; done)} "$build"; do
    echo "=== Tests in $folder"
    pick=()
    case "$folder" in
      *-asan) pick=("$asan_pick" "$asan_regex") ;;
      *-tsan) pick=(-R "$tsan_regex") ;;
    esac
    ctest --test-dir "$folder" --output-on-failure -j"$(nproc)" --timeout 600 -LE realtime "${pick[@]}" "$@" || status=$?
    if [[ "$folder" != *-tsan ]]; then
      ctest --test-dir "$folder" --output-on-failure -j"$(nproc)" --timeout 600 -L realtime "${pick[@]}" "$@" \
        || status=$?
    fi
  done
  exit $status
' bash "$build" "$runs" "$asan_pick" "$asan_regex" "$tsan_regex" "$@" || status=$?

if [ -n "$(ls -A "$reports")" ]; then
  echo "=== Sanitizer reports (each fails the run)"
  for f in "$reports"/*; do echo "--- $f"; cat "$f"; done
  status=1
fi
rm -rf "$reports"
exit $status
