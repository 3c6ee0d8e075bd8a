#!/usr/bin/env bash
# Benchmarks of the command-line tool (not tests), each a ratio of runs made side by side in
# this one run, best of ROUNDS rounds, on the release build:
#   1. files per second over three generated folders of chorale-sized scores (four parts, a
#      hold every few measures, one voice now and then forgetting it), one file after another
#      and with -j 2: bare notes, notes written out as notation programs export them, and the
#      same packed into compressed archives (.mxl) as those programs export them; beside them,
#      two serial runs side by side on the two halves of the folder: the most that two
#      processes gain on this machine;
#   2. the floor: reading, decompressing and parsing the same files with the same libraries
#      and nothing else (bench/floor.cpp), and the ratios to it of the tool and of the
#      import alone (bench/import_time.cpp);
#   3. the command alone on 20 staves of 1,000, 2,000 and 4,000 measures (time per doubling);
#   4. peak memory of the tool on 100 staves of 2,000 measures, against the floor's parse;
#   5. the host calls the command makes per cell on the examples, the generated folders and a
#      part with two articulations on each of 32 notes a measure, against the ceiling of the
#      command's budget.
#   6. Humdrum **kern and MEI: the bare-notes folder converted by the engraving library (as the
#      format differential test converts), the same notes in three formats: the tool's time per
#      note on each, and of the import alone, against MusicXML's, measured side by side.
#   7. on each folder, the cost of judging the findings: a serial run against a --strict one.
#   8. the web page: its tool module under node against the native tool, side by side, on the
#      two folders of 1 (one run over a folder, and a run per score as the page checks them),
#      the page's size, and the time from choosing a 1 MB score in the page (headless
#      Chromium, offline) to its first finding listed and drawn.
#   9. the HTML report against JSON: the page's size and the run's peak memory, on the
#      examples, on 8 generated scores of about 100 MB with two findings each, and on the
#      **kern and MEI folders of 6.
# Usage: scripts/bench.sh [FILES=1000] [ROUNDS=3] [--profile]   (--profile records with perf)
# With BENCH_FIX=1 the tool also writes and checks a corrected copy of each score (--fix).
set -euo pipefail
cd "$(dirname "$0")/.."

files=${1:-1000}
rounds=${2:-3}
profile=${3:-}

cmake --preset release >/dev/null
cmake --build --preset release -j 2 --target holdsync_cli holdsync_floor holdsync_scan_time \
    holdsync_import_time holdsync_calls_per_cell holdsync_pack_mxl >/dev/null 2>&1
tool=./build/release/cli/holdsync
floor=./build/release/bench/holdsync_floor
scan=./build/release/bench/holdsync_scan_time
import=./build/release/bench/holdsync_import_time
calls=./build/release/bench/holdsync_calls_per_cell
pack=./build/release/bench/holdsync_pack_mxl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fix=()

# score FILE PARTS MEASURES SEED [FORGET=16]: a score of quarter notes, a hold on the last note
# of every eighth measure in every part but one that forgets it every FORGET measures (a
# multiple of 8).
score() {
    awk -v out="$1" -v parts="$2" -v measures="$3" -v seed="$4" -v forget="${5:-16}" 'BEGIN {
        split("C D E F G A B", steps, " ")
        srand(seed)
        forgetful = int(rand() * parts) + 1
        printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">\n<part-list>\n" > out
        for (p = 1; p <= parts; p++)
            printf "<score-part id=\"P%d\"><part-name>Voice %d</part-name></score-part>\n", p, p > out
        printf "</part-list>\n" > out
        for (p = 1; p <= parts; p++) {
            printf "<part id=\"P%d\">\n", p > out
            for (m = 1; m <= measures; m++) {
                printf "<measure number=\"%d\">", m > out
                if (m == 1) printf "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>" > out
                if (m % 8 == 1) printf "<direction><direction-type><words>p</words></direction-type></direction>" > out
                for (n = 1; n <= 4; n++) {
                    hold = (m % 8 == 0 && n == 4 && !(p == forgetful && m % forget == 0))
                    printf "<note><pitch><step>%s</step><octave>%d</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type>%s</note>", \
                        steps[int(rand() * 7) + 1], 2 + p % 4, hold ? "<notations><fermata type=\"upright\"/></notations>" : "" > out
                }
                printf "</measure>\n" > out
            }
            printf "</part>\n" > out
        }
        printf "</score-partwise>\n" > out
        close(out)
    }'
}

now() { date +%s.%N; }
# best NAME SECONDS: keeps the smallest time per name.
declare -A bestOf
best() { bestOf[$1]=$(awk -v a="${bestOf[$1]:-}" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# 1 and 2: each folder, serial, -j 2, the import alone and the floor, in turn, each round.
# "dense": bare quarter notes, four parts of 40 measures, the most music per byte parsed;
# "exported": four parts of 20 measures written out as notation programs export them;
# "archives": those scores packed into .mxl archives, a few KiB each.
mkdir -p "$work/dense" "$work/exported"
for ((f = 1; f <= files; f++)); do
    name=$(printf 'chorale-%04d.musicxml' "$f")
    score "$work/dense/$name" 4 40 "$f"
    awk -v out="$work/exported/$name" -v measures=20 -v seed="$f" -f bench/exported_chorale.awk
done
"$pack" "$work/exported" "$work/archives" >/dev/null
sets=(dense exported archives)
for set in "${sets[@]}"; do
    # Its halves, for two serial runs side by side: what two processes gain on this machine.
    mkdir -p "$work/$set-a" "$work/$set-b"
    half=a
    for file in "$work/$set"/*; do
        ln "$file" "$work/$set-$half/"
        half=$([ "$half" = a ] && echo b || echo a)
    done
done
# Each round times every folder in turn, so that a quiet spell of a shared machine serves
# all of them.
for ((r = 1; r <= rounds; r++)); do
    for set in "${sets[@]}"; do
        folder=$work/$set
        [ "${BENCH_FIX:-0}" = 1 ] && fix=(--fix --output-dir "$work/fixed-$set")
        for kind in serial parallel pair import floor strict; do
            start=$(now)
            status=0
            case $kind in
                serial) "$tool" "${fix[@]}" -j 1 "$folder" >"$work/$set-serial.out" || status=$? ;;
                parallel) "$tool" "${fix[@]}" -j 2 "$folder" >"$work/$set-parallel.out" || status=$? ;;
                pair)
                    "$tool" -j 1 "$folder-a" >/dev/null &
                    first=$!
                    "$tool" -j 1 "$folder-b" >/dev/null || status=$?
                    wait "$first" || status=$((status > $? ? status : $?))
                    ;;
                import) "$import" "$folder" >/dev/null || status=$? ;;
                floor) "$floor" "$folder" >/dev/null || status=$? ;;
                strict) "$tool" "${fix[@]}" --strict -j 1 "$folder" >/dev/null || status=$? ;;
            esac
            end=$(now)
            case $kind in import | floor) [ "$status" -eq 0 ] || { echo "$kind failed"; exit 1; } ;; esac
            [ "$status" -le 1 ] || { echo "the tool failed (status $status)"; exit 1; }
            best "$set$kind" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')"
        done
    done
done
for set in "${sets[@]}"; do
    folder=$work/$set
    cmp -s "$work/$set-serial.out" "$work/$set-parallel.out" || { echo "-j 2 printed another report than -j 1"; exit 1; }
    echo "$files $set chorale-sized files ($(du -sk "$folder" | cut -f1) KiB), best of $rounds rounds:" \
         "$(tail -n 1 "$work/$set-serial.out")"
    for kind in serial parallel pair import floor strict; do
        awk -v k="$kind" -v n="$files" -v t="${bestOf[$set$kind]}" \
            'BEGIN { printf "  %-8s %.3f s  %7.1f files per second\n", k, t, n / t }'
    done
    echo "  -j 2 is $(ratio "${bestOf[${set}serial]}" "${bestOf[${set}parallel]}") times as fast as serial (goal: at least 1.6);" \
         "two serial runs side by side on its halves are $(ratio "${bestOf[${set}serial]}" "${bestOf[${set}pair]}") times"
    echo "  serial takes $(ratio "${bestOf[${set}serial]}" "${bestOf[${set}floor]}") times the floor (goal: at most 1.2)"
    echo "  the import alone takes $(ratio "${bestOf[${set}import]}" "${bestOf[${set}floor]}") times the floor"
    echo "  judging the findings: serial takes $(ratio "${bestOf[${set}serial]}" "${bestOf[${set}strict]}") times" \
         "a --strict run (goal: at most 1.1)"
done

# 3: the command alone, 20 staves; each size timed in every round.
for m in 1000 2000 4000; do score "$work/scan-$m.musicxml" 20 "$m" 11; done
for ((r = 1; r <= rounds; r++)); do
    for m in 1000 2000 4000; do
        best "scan$m" "$("$scan" "$work/scan-$m.musicxml" 1 | awk '{ print $1 }')"
    done
done
echo "the command on 20 staves, best of $rounds rounds:"
for m in 1000 2000 4000; do echo "  $m measures: ${bestOf[scan$m]} s"; done
echo "  per doubling: 1,000 to 2,000 $(ratio "${bestOf[scan2000]}" "${bestOf[scan1000]}") times," \
     "2,000 to 4,000 $(ratio "${bestOf[scan4000]}" "${bestOf[scan2000]}") times (goal: at most 2.2)"

# 4: peak memory, 100 staves of 2,000 measures.
big=$work/big.musicxml
score "$big" 100 2000 13
# The tool's status is 1 here (the score has findings); only its memory is of interest.
/usr/bin/time -f "%M" -o "$work/tool.mem" "$tool" -j 1 "$big" >/dev/null 2>&1 || true
toolKiB=$(tail -n 1 "$work/tool.mem")
/usr/bin/time -f "%M" -o "$work/floor.mem" "$floor" "$big" >/dev/null
floorKiB=$(tail -n 1 "$work/floor.mem")
echo "100 staves of 2,000 measures ($(du -k "$big" | cut -f1) KiB): peak memory of the tool ${toolKiB} KiB," \
     "of its parse alone ${floorKiB} KiB: $(ratio "$toolKiB" "$floorKiB") times (goal: at most 1)"

# 5: host calls per cell. The articulated part: one staff of 40 measures of 32 notes, each
# with a staccato and an accent, the most a part asks of the host per cell.
awk -v out="$work/articulated.musicxml" 'BEGIN {
    printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">\n" > out
    printf "<part-list><score-part id=\"P1\"><part-name>Snare</part-name></score-part></part-list>\n<part id=\"P1\">\n" > out
    for (m = 1; m <= 40; m++) {
        printf "<measure number=\"%d\">", m > out
        if (m == 1) printf "<attributes><divisions>8</divisions></attributes>" > out
        for (n = 1; n <= 32; n++)
            printf "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><notations><articulations><staccato/><accent/></articulations></notations></note>" > out
        printf "</measure>\n" > out
    }
    printf "</part>\n</score-partwise>\n" > out
    close(out)
}'
echo "host calls of the command per cell:"
"$calls" examples "$work/dense" "$work/exported" "$work/archives" "$work/articulated.musicxml" | sed "s|$work/||; s|^|  |"
# 6: the same notes as **kern and as MEI. The converter runs once, outside the timings.
if command -v node >/dev/null && [ -f node_modules/verovio/package.json ]; then
    node tests/differential/convert.mjs "$work/converted" "$work"/dense/*.musicxml
    mkdir -p "$work/kern" "$work/mei"
    mv "$work"/converted/*.krn "$work/kern/"
    mv "$work"/converted/*.mei "$work/mei/"
    notes=$(cat "$work"/dense/*.musicxml | grep -o '<note>' | wc -l)
    for ((r = 1; r <= rounds; r++)); do
        for set in dense kern mei; do
            for kind in serial import; do
                start=$(now)
                status=0
                case $kind in
                    serial) "$tool" -j 1 "$work/$set" >"$work/$set-format.out" || status=$? ;;
                    import) "$import" "$work/$set" >/dev/null || status=$? ;;
                esac
                end=$(now)
                [ "$kind" = serial ] && [ "$status" -gt 1 ] && { echo "the tool failed on $set (status $status)"; exit 1; }
                [ "$kind" = import ] && [ "$status" -ne 0 ] && { echo "the import failed on $set"; exit 1; }
                best "format$set$kind" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')"
            done
        done
    done
    echo "the bare-notes folder in three formats, $notes notes, best of $rounds rounds:"
    for set in dense kern mei; do
        name=$([ "$set" = dense ] && echo MusicXML || { [ "$set" = kern ] && echo "**kern" || echo MEI; })
        awk -v k="$name" -v n="$notes" -v t="${bestOf[format${set}serial]}" -v i="${bestOf[format${set}import]}" \
            -v kb="$(du -sk "$work/$set" | cut -f1)" -v f="$(tail -n 1 "$work/$set-format.out")" \
            'BEGIN { printf "  %-9s %7d KiB  %.3f s  %9.0f notes per second; import alone %.3f s  (%s)\n", k, kb, t, n / t, i, f }'
    done
    for set in kern mei; do
        echo "  $([ "$set" = kern ] && echo "**kern" || echo MEI) takes" \
             "$(ratio "${bestOf[format${set}serial]}" "${bestOf[formatdenseserial]}") times MusicXML's time per note" \
             "(goal: at most 1); its import alone $(ratio "${bestOf[format${set}import]}" "${bestOf[formatdenseimport]}") times"
    done
else
    echo "the **kern and MEI comparison needs node and the npm packages (scripts/setup.sh): left out"
fi

# 8: the web page, built by the web preset.
cmake --preset web >/dev/null
cmake --build --preset web -j 2 >/dev/null 2>&1
page=./build/web/holdsync.html
for set in "${sets[@]}"; do
    for ((r = 1; r <= rounds; r++)); do
        start=$(now)
        "$tool" -j 1 "$work/$set" >"$work/native.out" || [ $? -le 1 ]
        best "${set}native" "$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')"
        node bench/web_tool.mjs build/web/web/holdsync_tool.js web/check_worker.js "$work/$set" >"$work/web.out"
        read -r _ folderTime _ eachTime _ compileTime <"$work/web.out"
        best "${set}webfolder" "$folderTime"
        best "${set}webeach" "$eachTime"
        best "${set}webcompile" "$compileTime"
    done
    [ "$(tail -n 1 "$work/web.out")" = "$(tail -n 1 "$work/native.out")" ] || { echo "the module's report differs"; exit 1; }
    echo "the web page's tool module under node, $files $set files, best of $rounds rounds (made in ${bestOf[${set}webcompile]} s):"
    echo "  one run over the folder ${bestOf[${set}webfolder]} s against the native tool's ${bestOf[${set}native]} s:" \
         "$(ratio "${bestOf[${set}webfolder]}" "${bestOf[${set}native]}") times per score (goal: at most 2)"
    echo "  a run per score, as the page checks them: ${bestOf[${set}webeach]} s," \
         "$(ratio "${bestOf[${set}webeach]}" "${bestOf[${set}native]}") times"
done
echo "the web page: $(($(stat -c %s "$page") / 1024)) KiB, $(($(gzip -9c "$page" | wc -c) / 1024)) KiB gzipped;" \
     "its tool module $(($(stat -c %s build/web/web/holdsync_tool.js) / 1024)) KiB"
awk -v out="$work/one-megabyte.musicxml" -v measures=185 -v seed=7 -f bench/exported_chorale.awk
for ((r = 1; r <= rounds; r++)); do
    read -r _ listed _ drawn _ <<<"$(node bench/web_first_finding.mjs "$page" "$work/one-megabyte.musicxml")"
    best firstlisted "$listed"
    best firstdrawn "$drawn"
done
echo "a score of $(($(stat -c %s "$work/one-megabyte.musicxml") / 1024)) KiB chosen in the page, best of $rounds rounds:" \
     "its first finding listed after ${bestOf[firstlisted]} s, drawn after ${bestOf[firstdrawn]} s"

# 9: the HTML report against JSON, one file after another, the smallest peak of each over the
# rounds (a run's peak moves a little with what the system holds of the tool's file). The
# report carries excerpts, not scores, and is written as the run goes, so its size follows the
# findings and its memory the largest score, as JSON's does.
mkdir -p "$work/large"
for f in 1 2 3 4 5 6 7 8; do score "$work/large/score-$f.musicxml" 8 24000 "$f" 12000; done
# Beside them, the bare-notes folder as **kern and MEI (from 6, when it ran): 2,000 excerpts each.
for set in examples large kern mei; do
    folder=$([ "$set" = examples ] && echo examples || echo "$work/$set")
    [ -d "$folder" ] || continue
    for ((r = 1; r <= rounds; r++)); do
        for format in json html; do
            /usr/bin/time -f "%M" -o "$work/$format.mem" "$tool" -j 1 --format "$format" "$folder" \
                >"$work/report.$format" 2>/dev/null || true
            best "$set$format" "$(tail -n 1 "$work/$format.mem")"
        done
    done
    echo "the HTML report on $set ($(du -sk "$folder" | cut -f1) KiB of scores):" \
         "$(($(stat -c %s "$work/report.html") / 1024)) KiB, of which the engraving library (its long lines)" \
         "$(awk 'length($0) > 100000 { n += length($0) } END { print int(n / 1024) }' "$work/report.html") KiB;" \
         "JSON $(($(stat -c %s "$work/report.json") / 1024)) KiB;" \
         "peak memory ${bestOf[${set}html]} KiB against JSON's ${bestOf[${set}json]} KiB:" \
         "$(ratio "${bestOf[${set}html]}" "${bestOf[${set}json]}") times (goal: at most 1.5)"
done
rm -rf "$work/large"

if [ "$profile" = "--profile" ]; then
    perf record -g -o "$work/perf.data" "$tool" -j 1 "$work/exported" >/dev/null 2>&1 || true
    perf report -i "$work/perf.data" --no-children --percent-limit 2 --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -25
fi
