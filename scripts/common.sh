# Shell helpers shared by the scripts in this folder; sourced, not run.

velmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { printf '%s: %s\n' "${VELMORA_SCRIPT:-velmora}" "$*" >&2; }
die() { say "error: $*"; exit 1; }

# Parallel build jobs: VELMORA_JOBS when set, else one per core.
velmora_jobs() { echo "${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# Installs the Debian/Ubuntu packages that are missing, with apt-get.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    command -v apt-get >/dev/null 2>&1 || die "missing packages ${missing[*]} and no apt-get to install them"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    say "installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
}

# Like ensure_packages, but a package that cannot be had is only reported.
ensure_optional_packages() {
    local pkg
    for pkg in "$@"; do
        ( ensure_packages "$pkg" ) || say "optional package $pkg is not available; going on without it"
    done
}

# Packages needed to build the library and run its tests. libfyaml-dev is
# the YAML 1.2 and JSON reader of velmora-generate.
velmora_build_packages=(cmake ninja-build g++ pkg-config libssl-dev zlib1g-dev ca-certificates xz-utils
    libfyaml-dev)
# Optional: the benchmarks, the httpbin interoperability tests, and Doxygen,
# which checks that the generated comments read cleanly.
velmora_optional_packages=(libbenchmark-dev python3-httpbin python3-werkzeug doxygen)

# Moves the cache folder $1, filled beside its final place $2, into that
# place and marks it complete: an interrupted or concurrent fill never
# leaves a half folder that looks complete. When a concurrent run finished
# first, its folder stays and $1 goes.
commit_cache_folder() {
    local partial="$1" dir="$2"
    touch "$partial/.velmora-complete"
    if [ -f "$dir/.velmora-complete" ]; then
        rm -rf "$partial"
    else
        rm -rf "$dir"
        mv "$partial" "$dir" || rm -rf "$partial"
    fi
}

# Stoplight Prism, the mock server the Prism tests validate requests with:
# the npm package @stoplight/prism-cli at this exact version (the newest 5.x
# whose engines accept Node.js 18.20 and 20; later ones want Node.js 24).
velmora_prism_version=5.14.2

# Installs Prism with the machine's Node.js and npm into
# ${VELMORA_CACHE:-~/.cache/velmora}/prism-<version>, once: a folder is
# marked complete only after a successful install and later runs reuse it.
# Sets velmora_prism_executable to the prism program, or leaves it empty and
# sets velmora_prism_unavailable to the reason. Never fails: without Prism
# the Prism tests skip with that reason.
ensure_prism() {
    velmora_prism_executable=
    velmora_prism_unavailable=
    local cache="${VELMORA_CACHE:-$HOME/.cache/velmora}"
    local dir="$cache/prism-$velmora_prism_version"
    local prism="$dir/node_modules/.bin/prism"
    if [ -f "$dir/.velmora-complete" ] && [ -x "$prism" ]; then
        velmora_prism_executable="$prism"
        return 0
    fi
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
        velmora_prism_unavailable="Node.js and npm are needed to install @stoplight/prism-cli $velmora_prism_version, and $(command -v node >/dev/null 2>&1 && echo npm || echo node) is not on PATH"
        say "$velmora_prism_unavailable; the Prism tests will be skipped"
        return 0
    fi
    say "installing @stoplight/prism-cli $velmora_prism_version from npm into $dir"
    mkdir -p "$cache" || {
        velmora_prism_unavailable="cannot create $cache"
        say "$velmora_prism_unavailable; the Prism tests will be skipped"
        return 0
    }
    # Installed beside the final folder and moved there when it works, so
    # that an interrupted or concurrent install never leaves a half folder
    # that looks complete.
    local partial start=$SECONDS log
    partial=$(mktemp -d "$dir.partial.XXXXXX")
    log="$partial.log"
    if timeout 900 npm install --prefix "$partial" --no-save --no-audit --no-fund \
        --engine-strict --ignore-scripts --fetch-retries=1 --loglevel=error \
        "@stoplight/prism-cli@$velmora_prism_version" >"$log" 2>&1 \
        && [ "$("$partial/node_modules/.bin/prism" --version 2>/dev/null)" = "$velmora_prism_version" ]; then
        commit_cache_folder "$partial" "$dir"
        rm -f "$log"
        say "installed Prism $velmora_prism_version in $((SECONDS - start)) s"
        velmora_prism_executable="$prism"
        return 0
    fi
    local reason
    reason=$(grep -E '^npm (ERR!|error) ' "$log" | grep -vE '^npm (ERR!|error) (code|syscall|errno) ' \
        | head -n 1 | sed -E 's/^npm (ERR!|error) *//')
    velmora_prism_unavailable="npm could not install @stoplight/prism-cli $velmora_prism_version (${reason:-no reason given})"
    say "$velmora_prism_unavailable; the Prism tests will be skipped. npm said:"
    sed 's/^/    /' "$log" >&2
    rm -rf "$partial" "$log"
    return 0
}

# QCoro's headers, for the test that awaits a generated operation's future
# with co_await: Debian's qcoro-qt6-dev at the version of the machine's
# archive (0.8.0 on Debian 12). Only its headers are used, and its QFuture
# awaiter is header-only: nothing of its libraries, nor the Debian Qt they
# were built against, is installed or linked. The package is fetched with
# apt-get download and unpacked into ${VELMORA_CACHE:-~/.cache/velmora}/qcoro,
# once. Sets velmora_qcoro_include to the folder that holds qcoro/, or
# leaves it empty and sets velmora_qcoro_unavailable to the reason. Never
# fails: without QCoro the coroutine test skips with that reason.
ensure_qcoro_headers() {
    velmora_qcoro_include=
    velmora_qcoro_unavailable=
    local cache="${VELMORA_CACHE:-$HOME/.cache/velmora}"
    local dir="$cache/qcoro"
    local include="$dir/usr/include/qcoro6"
    if [ -f "$dir/.velmora-complete" ] && [ -f "$include/qcoro/qcorofuture.h" ]; then
        velmora_qcoro_include="$include"
        return 0
    fi
    if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1; then
        velmora_qcoro_unavailable="apt-get and dpkg-deb are needed to fetch the headers of qcoro-qt6-dev"
        say "$velmora_qcoro_unavailable; the coroutine test will be skipped"
        return 0
    fi
    mkdir -p "$cache" || {
        velmora_qcoro_unavailable="cannot create $cache"
        say "$velmora_qcoro_unavailable; the coroutine test will be skipped"
        return 0
    }
    local partial log
    partial=$(mktemp -d "$dir.partial.XXXXXX")
    log="$partial.log"
    if (cd "$partial" && apt-get download qcoro-qt6-dev) >"$log" 2>&1 \
        && dpkg-deb -x "$partial"/qcoro-qt6-dev_*.deb "$partial" >>"$log" 2>&1 \
        && [ -f "$partial/usr/include/qcoro6/qcoro/qcorofuture.h" ]; then
        rm -f "$partial"/*.deb
        commit_cache_folder "$partial" "$dir"
        rm -f "$log"
        say "unpacked the headers of qcoro-qt6-dev into $dir"
        velmora_qcoro_include="$include"
        return 0
    fi
    velmora_qcoro_unavailable="apt-get download qcoro-qt6-dev failed ($(tail -n 1 "$log"))"
    say "$velmora_qcoro_unavailable; the coroutine test will be skipped"
    rm -rf "$partial" "$log"
    return 0
}

# Configures and builds the tree in $1 against the Qt prefix $2; further
# arguments go to CMake. A build tree configured against another Qt is
# configured afresh: CMake would otherwise keep the Qt it found first.
velmora_configure_and_build() {
    local build_dir="$1" qt_prefix="$2"
    shift 2
    local cached_qt
    cached_qt=$(sed -n 's/^Qt6_DIR:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
    if [ -n "$cached_qt" ] && [[ "$cached_qt/" != "$qt_prefix/"* ]]; then
        say "$build_dir was configured against the Qt in $cached_qt; configuring it afresh for $qt_prefix"
        rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
    fi
    cmake -S "$velmora_root" -B "$build_dir" -G Ninja \
        -DCMAKE_PREFIX_PATH="$qt_prefix" "$@" >&2
    cmake --build "$build_dir" --parallel "$(velmora_jobs)" >&2
}
