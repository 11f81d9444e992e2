#!/usr/bin/env bash
# A private print server for the printing tests: a CUPS scheduler that lives in one folder,
# listens only on a Unix socket there, and has one queue, "tarn-test", the default, that writes
# each job's PDF into a file. Nothing outside the folder is touched and no port is opened.
#
#   scripts/cups-test-server.sh start DIR [--stop-with PID]
#                                            install what is missing, start the scheduler, add
#                                            the queue; prints the line "export CUPS_SERVER=...";
#                                            with --stop-with, the scheduler is stopped once
#                                            process PID has ended, however it ended
#   scripts/cups-test-server.sh stop DIR     stop the scheduler started in DIR, by its process id
#   scripts/cups-test-server.sh add-queue DIR NAME      another queue like tarn-test
#   scripts/cups-test-server.sh remove-queue DIR NAME
#   scripts/cups-test-server.sh wait-idle DIR           wait until no job is pending or printing
#
# In DIR: cups.sock (the scheduler; programs reach it through CUPS_SERVER), env (the export
# line), out/NAME.pdf (what queue NAME printed last: empty it before a job, the scheduler does
# not create it), log/page_log (one line per page: queue, job id, user, copies, job name, media),
# log/error_log, cupsd.pid.
#
# The scheduler runs filters as user lp, so DIR and its parents must be readable by lp. The queue
# takes PDF and runs only CUPS's pdftopdf filter (page ranges, copies, orientation), so the file
# receives the PDF the program wrote, text intact.
set -euo pipefail

packages=(cups-daemon cups-client cups-filters-core-drivers)
queue=tarn-test
# lpstat and lpadmin reach the scheduler within this many seconds or give up.
start_seconds=30

usage() {
    echo "usage: $0 start DIR | stop DIR | add-queue DIR NAME | remove-queue DIR NAME | wait-idle DIR" >&2
    exit 2
}

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "missing packages ${missing[*]}: run as root" >&2; exit 1; }
        sudo=(sudo -n)
    fi
    "${sudo[@]}" apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}" >&2
}

write_config() {
    local dir=$1
    mkdir -p "$dir"/{spool,tmp,cache,state,log,out}
    # The filters run as lp and read the spool and the queue's PPD; the file device is written by
    # the scheduler.
    chmod 755 "$dir" "$dir"/{spool,cache,state,log,out}
    chmod 1777 "$dir/tmp"
    cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
Sandboxing Relaxed
EOF
    cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel warn
MaxLogSize 0
Browsing No
WebInterface No
DefaultShared No
# queue, job id, user, page, copies, the job's copies, page range, orientation and paper, and its
# name last, as it may hold spaces (lpstat does not show job names to other users)
PageLogFormat %p %j %u %P %C %{copies} %{page-ranges} %{orientation-requested} %{media} %{job-name}
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
    # A PDF printer: CUPS turns the job into its own PDF with pdftopdf and hands that on as it is.
    cat >"$dir/tarn-test.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TARNTEST.PPD"
*Manufacturer: "tarn"
*Product: "(tarn test queue)"
*ModelName: "tarn test queue"
*ShortNickName: "tarn test queue"
*NickName: "tarn test queue, PDF into a file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea Letter/US Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
EOF
}

running() {
    local dir=$1
    [ -s "$dir/cupsd.pid" ] && kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null
}

# `lpstat -r` exits 0 whether or not the scheduler runs; only its text tells.
wait_until_running() {
    local dir=$1
    for _ in $(seq $((start_seconds * 10))); do
        running "$dir" || return 1
        lpstat -r 2>/dev/null | grep -q 'scheduler is running' && return 0
        sleep 0.1
    done
    return 1
}

add_queue() {
    local dir=$1 name=$2
    : >"$dir/out/$name.pdf"
    chmod 666 "$dir/out/$name.pdf"
    # lpadmin warns that PPD files are deprecated; they still work, and nothing else keeps the
    # queue from needing a filter of its own.
    lpadmin -p "$name" -E -v "file:$dir/out/$name.pdf" -P "$dir/tarn-test.ppd" -o media=A4 2>&1 |
        { grep -v 'drivers are deprecated' >&2 || true; }
    # An existing queue that was rejecting jobs or stopped takes them again.
    cupsaccept "$name"
    cupsenable "$name"
}

start() {
    local dir=$1 owner=${2:-}
    install_missing
    if running "$dir"; then
        echo "a print server already runs in $dir (process $(cat "$dir/cupsd.pid"))" >&2
        exit 1
    fi
    # The folder is the server's alone: refuse one that holds anything else.
    if [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] && [ ! -f "$dir/cupsd.conf" ]; then
        echo "$dir holds other files: give an empty or new folder" >&2
        exit 1
    fi
    rm -rf "$dir"
    write_config "$dir"
    export CUPS_SERVER=$dir/cups.sock
    # Its own session, so that the caller's terminal signals do not reach it; stopped by its id.
    setsid /usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
        </dev/null >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    [ -n "$owner" ] && stop_with "$dir" "$owner"
    if ! wait_until_running "$dir"; then
        echo "the print server did not start; its log:" >&2
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
        stop "$dir"
        exit 1
    fi
    add_queue "$dir" "$queue"
    # Not `lpoptions -d`: that writes into the home folder.
    lpadmin -d "$queue"
    echo "export CUPS_SERVER=$CUPS_SERVER" | tee "$dir/env"
}

stop() {
    local dir=$1
    [ -s "$dir/cupsd.pid" ] || return 0
    local pid
    pid=$(cat "$dir/cupsd.pid")
    if kill "$pid" 2>/dev/null; then
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/cupsd.pid"
}

# A watcher in the background: a test program that crashes leaves no scheduler behind.
stop_with() {
    local dir=$1 owner=$2 pid
    pid=$(cat "$dir/cupsd.pid")
    setsid bash -c "while kill -0 $owner 2>/dev/null && kill -0 $pid 2>/dev/null; do sleep 1; done
                    kill $pid 2>/dev/null" </dev/null >/dev/null 2>&1 &
}

wait_idle() {
    local dir=$1
    for _ in $(seq $((start_seconds * 10))); do
        [ -z "$(lpstat -o 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    echo "jobs still pending after ${start_seconds}s:" >&2
    lpstat -o >&2
    return 1
}

[ $# -ge 2 ] || usage
command=$1
dir=$(realpath -m "$2")
export CUPS_SERVER=$dir/cups.sock
case "$command" in
start)
    owner=
    if [ $# -eq 4 ] && [ "$3" = --stop-with ]; then owner=$4; elif [ $# -ne 2 ]; then usage; fi
    start "$dir" "$owner"
    ;;
stop) stop "$dir" ;;
add-queue) [ $# -eq 3 ] || usage; add_queue "$dir" "$3" ;;
remove-queue) [ $# -eq 3 ] || usage; lpadmin -x "$3" ;;
wait-idle) wait_idle "$dir" ;;
*) usage ;;
esac
