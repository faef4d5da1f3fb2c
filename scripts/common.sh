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
velmora_optional_packages=(libbenchmark-dev python3-httpbin python3-werkzeug)

# Configures and builds the tree in $1 against the Qt prefix $2; further
# arguments go to CMake.
velmora_configure_and_build() {
    local build_dir="$1" qt_prefix="$2"
    shift 2
    cmake -S "$velmora_root" -B "$build_dir" -G Ninja \
        -DCMAKE_PREFIX_PATH="$qt_prefix" "$@" >&2
    cmake --build "$build_dir" --parallel "$(velmora_jobs)" >&2
}
