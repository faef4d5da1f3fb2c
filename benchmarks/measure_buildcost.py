#!/usr/bin/env python3
"""Measures what a generated client costs to build: the CPU seconds (user +
system) of generating it and of compiling it, the wall time of the build,
the size of its static library and of the code in it, and what one
translation unit that includes one API header and calls one operation
costs, for the synthetic description of bench_generator and for a large
one in the shape of a large public API (make_large_description.py), whole
and filtered. It prints figures and ratios; it checks no goal.

    benchmarks/measure_buildcost.py --build-dir build [--jobs 4]
        [--repeat 2] [--configs debug,o2] [--cases NAME,...]
        [--work DIR] [--baseline FILE] [--save FILE] [--attribute]
        [--generator PATH]
    benchmarks/measure_buildcost.py --show FILE [--baseline FILE]
    benchmarks/measure_buildcost.py --build-dir build --analyse [--work DIR]

Every case is built from scratch in a CMake project of its own against a
staged install of the build (with Ninja, -Wall -Wextra -Werror, the
client a static library), with a compiler launcher that records the
CPU time of every compiler process. CPU seconds are the measure to
compare: on a shared machine they move far less than wall time. Each
case is built --repeat times and the smallest figures are kept.

--generator PATH stages that velmora-generate instead of the build's own
(the library stays the build's), to compare two generators.

--show FILE prints figures saved before (with --baseline, their ratios)
without building anything.

--attribute also compiles every generated source on its own, to split
the compile time between the models and the operations (CPU seconds per
model and per operation). --save writes the figures as JSON; --baseline
reads such a file and prints the ratios now / then.

--analyse shows where the compile time goes instead: the preprocessed
size of a model source, an API source and the one-operation consumer,
the heaviest headers they include (g++ -H), g++'s -ftime-report phases,
and, from clang++'s -ftime-trace, the templates whose instantiation
takes the most time.
"""

import argparse
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent

# name: (document, namespace, filter options, consumer header, consumer call)
CASES = {
    "synthetic": ("synthetic.yaml", "Synthetic", [],
                  "Synthetic/defaultapi.h",
                  "api.getItem1(1, &app, [](const Velmora::VelApiCall &, "
                  "const Synthetic::Schema1 &) {});"),
    "synthetic-3ops": ("synthetic.yaml", "Synthetic",
                       ["INCLUDE_OPERATIONS", "getItem1", "getItem2", "getItem3"],
                       "Synthetic/defaultapi.h",
                       "api.getItem1(1, &app, [](const Velmora::VelApiCall &, "
                       "const Synthetic::Schema1 &) {});"),
    "large": ("large.json", "Large", [],
              "Large/accountsapi.h",
              "api.accountsGetEntry(QStringLiteral(\"o\"), QStringLiteral(\"r\"), 1, &app, "
              "[](const Velmora::VelApiCall &, const Large::AccountsEntryFull &) {});"),
    "large-tag": ("large.json", "Large", ["INCLUDE_TAGS", "accounts"],
                  "Large/accountsapi.h",
                  "api.accountsGetEntry(QStringLiteral(\"o\"), QStringLiteral(\"r\"), 1, &app, "
                  "[](const Velmora::VelApiCall &, const Large::AccountsEntryFull &) {});"),
    "large-3ops": ("large.json", "Large",
                   ["INCLUDE_OPERATIONS", "accounts/get-entry", "accounts/list-entrys",
                    "billing/create-record"],
                   "Large/accountsapi.h",
                   "api.accountsGetEntry(QStringLiteral(\"o\"), QStringLiteral(\"r\"), 1, &app, "
                   "[](const Velmora::VelApiCall &, const Large::AccountsEntryFull &) {});"),
}

CONFIGS = {
    "debug": ["-DCMAKE_BUILD_TYPE=Debug"],
    "o2": ["-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"],
}

PROJECT = """cmake_minimum_required(VERSION 3.21)
project(BuildCost LANGUAGES CXX)
find_package(Velmora 0.1 REQUIRED)
velmora_add_openapi_client(client DOCUMENT {document} NAMESPACE {namespace} STATIC {filters})
target_compile_options(client PRIVATE -Wall -Wextra -Werror)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE client)
target_compile_options(consumer PRIVATE -Wall -Wextra -Werror)
"""

CONSUMER = """#include <{header}>

#include <QtCore/qcoreapplication.h>

int main(int argc, char **argv)
{{
    QCoreApplication app(argc, argv);
    {namespace}::{api} api;
    {call}
    return 0;
}}
"""


def launch(log, command):
    """The compiler launcher: runs the command, appends its CPU time."""
    start = time.monotonic()
    child = subprocess.Popen(command)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    source = next((a for a in reversed(command) if a.endswith((".cpp", ".cxx", ".cc"))), "")
    line = json.dumps({"source": source, "user": usage.ru_utime, "sys": usage.ru_stime,
                       "wall": wall, "maxrss": usage.ru_maxrss}) + "\n"
    with open(log, "a", encoding="utf-8") as out:
        out.write(line)
    return os.waitstatus_to_exitcode(status)


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(command, cwd=None, quiet=True, env=None):
    result = subprocess.run(command, cwd=cwd, env=env, text=True,
                            stdout=subprocess.PIPE if quiet else None,
                            stderr=subprocess.STDOUT if quiet else None)
    if result.returncode != 0:
        if quiet:
            sys.stderr.write(result.stdout[-20000:])
        raise SystemExit(f"failed ({result.returncode}): {' '.join(map(str, command))}")
    return result.stdout


def timed(command, cwd=None):
    """Runs command, returns (CPU seconds of it and its children, wall)."""
    before = children_cpu()
    start = time.monotonic()
    run(command, cwd)
    return children_cpu() - before, time.monotonic() - start


def qt_prefix(build_dir):
    cache = (build_dir / "CMakeCache.txt").read_text(encoding="utf-8")
    match = re.search(r"^Qt6_DIR:PATH=(.*)/lib/cmake/Qt6$", cache, re.M)
    if not match:
        raise SystemExit("the build's CMakeCache.txt names no Qt6_DIR")
    return match.group(1)


def prepare(arguments):
    work = arguments.work
    work.mkdir(parents=True, exist_ok=True)
    stage = work / "stage"
    shutil.rmtree(stage, ignore_errors=True)
    run(["cmake", "--install", str(arguments.build_dir), "--prefix", str(stage)])
    if arguments.generator:
        # Another build of the generator beside the same library, to compare
        # what two generators' clients cost.
        shutil.copy2(arguments.generator, stage / "bin" / "velmora-generate")
    synthetic = work / "synthetic.yaml"
    run([str(arguments.build_dir / "benchmarks" / "bench_generator"), str(synthetic)])
    run([sys.executable, str(HERE / "make_large_description.py"), str(work / "large.json")])
    return stage


def library_sizes(library):
    """Bytes of the archive, and of its code (.text sections)."""
    text = 0
    listing = run(["size", "-A", "-d", str(library)])
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0].startswith(".text") and fields[1].isdigit():
            text += int(fields[1])
    return library.stat().st_size, text


def generated_counts(output):
    """Operations (their out-of-line bodies in the API class headers) and
    model classes (the headers whose banner names the schema they come
    from; the umbrella, API and client headers name none)."""
    operations = models = 0
    for header in output.rglob("*.h"):
        text = header.read_text(encoding="utf-8")
        if header.name.endswith("_class.h"):
            operations += len(re.findall(r"\*\s*\w+Impl\(", text))
        elif re.match(r"// Generated by velmora-generate from .*\(\\?#", text):
            models += 1
    return operations, models


def build_case(arguments, stage, name, config):
    document, namespace, filters, header, call = CASES[name]
    root = arguments.work / f"{name}-{config}"
    source = root / "src"
    shutil.rmtree(root, ignore_errors=True)
    source.mkdir(parents=True)
    quoted = " ".join(f'"{f}"' for f in filters)
    (source / "CMakeLists.txt").write_text(PROJECT.format(
        document=(arguments.work / document).as_posix(), namespace=namespace, filters=quoted))
    api = re.sub(r"api\.h$", "Api", Path(header).name)
    api = api[0].upper() + api[1:]
    (source / "main.cpp").write_text(CONSUMER.format(header=header, namespace=namespace,
                                                     api=api, call=call))
    log = root / "compiles.jsonl"
    launcher = f"{sys.executable};{Path(__file__).resolve()};--launch;{log}"
    binary = root / "build"
    run(["cmake", "-S", str(source), "-B", str(binary), "-G", "Ninja",
         f"-DCMAKE_PREFIX_PATH={stage};{arguments.qt_prefix}",
         f"-DCMAKE_CXX_COMPILER_LAUNCHER={launcher}",
         "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"] + CONFIGS[config])
    cpu, wall = timed(["cmake", "--build", str(binary), "-j", str(arguments.jobs)])
    records = [json.loads(line) for line in log.read_text().splitlines()]
    client = sum(r["user"] + r["sys"] for r in records if "velmora_unit_" in r["source"])
    consumer = sum(r["user"] + r["sys"] for r in records if r["source"].endswith("main.cpp"))
    output = binary / "client"
    size, text = library_sizes(binary / "libclient.a")
    operations, models = generated_counts(output)
    units = sorted((r["user"] + r["sys"] for r in records if "velmora_unit_" in r["source"]),
                   reverse=True)
    return {"build_cpu": cpu, "wall": wall, "compile_cpu": client, "consumer_cpu": consumer,
            "generate_cpu": generation_cpu(arguments, stage, name),
            "library_bytes": size, "text_bytes": text, "operations": operations,
            "models": models, "units": len(units), "slowest_unit": units[0] if units else 0,
            "binary": str(binary)}


def generation_cpu(arguments, stage, name):
    document, namespace, filters, _, _ = CASES[name]
    options = []
    flag = None
    for item in filters:
        if item.isupper():
            flag = "--" + item.lower().replace("_", "-")
        else:
            options += [flag, item]
    output = arguments.work / "generation"
    shutil.rmtree(output, ignore_errors=True)
    generator = stage / "bin" / "velmora-generate"
    cpu, _ = timed([str(generator), "--output", str(output), "--namespace", namespace]
                   + options + [str(arguments.work / document)])
    return cpu


def attribute(figures, arguments):
    """Compiles every generated source alone with the flags of the first
    unit: CPU seconds of the model sources and of the API sources."""
    binary = Path(figures["binary"])
    commands = json.loads((binary / "compile_commands.json").read_text())
    unit = next(c for c in commands if "velmora_unit_" in c["file"])
    sources = sorted((binary / "client").rglob("*.cpp"))
    sources = [s for s in sources if "velmora_unit_" not in s.name]
    jobs = []
    for s in sources:
        command = unit["command"].replace(unit["file"], str(s))
        command = re.sub(r"-o \S+", "-o /dev/null", command)
        jobs.append((s, command))
    totals = {"models": 0.0, "api": 0.0}
    running = []

    def reap(entry):
        path, process = entry
        _, status, usage = os.wait4(process.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit(f"{path} did not compile alone")
        kind = "models" if path.name.startswith("models_") else "api"
        totals[kind] += usage.ru_utime + usage.ru_stime

    for path, command in jobs:
        while len(running) >= arguments.jobs:
            reap(running.pop(0))
        running.append((path, subprocess.Popen(command, shell=True, cwd=unit["directory"])))
    for entry in running:
        reap(entry)
    figures["models_cpu_alone"] = totals["models"]
    figures["api_cpu_alone"] = totals["api"]


def measure(arguments):
    stage = prepare(arguments)
    results = {}
    for name in arguments.cases:
        for config in arguments.configs:
            best = None
            for _ in range(arguments.repeat):
                figures = build_case(arguments, stage, name, config)
                if best is None:
                    best = figures
                else:
                    for key in ("build_cpu", "wall", "compile_cpu", "consumer_cpu",
                                "generate_cpu", "slowest_unit"):
                        best[key] = min(best[key], figures[key])
            if arguments.attribute and config == arguments.configs[0]:
                attribute(best, arguments)
            results[f"{name}/{config}"] = best
            report_line(f"{name}/{config}", best)
    return results


def report_line(key, f):
    ops, models = f["operations"], f["models"]
    per = f["compile_cpu"] / max(ops + models, 1)
    line = (f"{key:24} {ops:5} ops {models:5} models  generate {f['generate_cpu']:6.2f} s  "
            f"compile {f['compile_cpu']:8.1f} s CPU ({f['units']} units, slowest "
            f"{f['slowest_unit']:.1f})  build {f['build_cpu']:8.1f} s CPU {f['wall']:6.1f} s wall  "
            f"consumer {f['consumer_cpu']:5.2f} s  library {f['library_bytes'] / 2**20:7.1f} MiB "
            f"(.text {f['text_bytes'] / 2**20:6.1f} MiB)  {per * 1000:6.1f} ms per class")
    if "models_cpu_alone" in f:
        line += (f"\n{'':24} alone: models {f['models_cpu_alone']:7.1f} s = "
                 f"{f['models_cpu_alone'] / max(models, 1) * 1000:6.1f} ms per model, "
                 f"operations {f['api_cpu_alone']:7.1f} s = "
                 f"{f['api_cpu_alone'] / max(ops, 1) * 1000:6.1f} ms per operation")
        # The build's own compile CPU, split as the sources alone split it:
        # what a model and an operation cost where units share the headers.
        alone = max(f["models_cpu_alone"] + f["api_cpu_alone"], 1e-9)
        model_share = f["compile_cpu"] * f["models_cpu_alone"] / alone
        line += (f"\n{'':24} in units: {model_share / max(models, 1) * 1000:6.1f} ms per model, "
                 f"{(f['compile_cpu'] - model_share) / max(ops, 1) * 1000:6.1f} ms per operation")
    print(line, flush=True)


def compare(results, baseline):
    print("\nratios now / baseline (below 1 is cheaper):")
    keys = ["generate_cpu", "compile_cpu", "build_cpu", "wall", "consumer_cpu",
            "library_bytes", "text_bytes", "models_cpu_alone", "api_cpu_alone"]
    for case, now in results.items():
        then = baseline.get(case)
        if not then:
            continue
        ratios = [f"{k} {now[k] / then[k]:.2f}" for k in keys
                  if k in now and k in then and then[k]]
        print(f"{case:24} " + "  ".join(ratios))


def analyse(arguments):
    """Where the compile time of one model source, one API source and the
    one-operation consumer of each case goes. A case built before in the
    work folder is analysed as it is; otherwise it is built first."""
    stage = None
    for name in arguments.cases:
        binary = arguments.work / f"{name}-debug" / "build"
        if not (binary / "compile_commands.json").exists():
            stage = stage or prepare(arguments)
            binary = Path(build_case(arguments, stage, name, "debug")["binary"])
        analyse_case(name, binary)


def analyse_case(name, binary):
    commands = json.loads((binary / "compile_commands.json").read_text())
    unit = next(c for c in commands if "velmora_unit_" in c["file"])
    consumer = next(c for c in commands if c["file"].endswith("main.cpp"))
    output = binary / "client" / CASES[name][1]
    api = output / Path(CASES[name][3]).name.replace(".h", ".cpp")
    if not api.exists():
        api = output / api.name.replace(".cpp", "_1.cpp")
    samples = [("a model source", output / "models_1.cpp", unit),
               ("an API source", api, unit),
               ("the consumer", Path(consumer["file"]), consumer)]
    print(f"\n==== {name}")
    for title, path, entry in samples:
        base = entry["command"].replace(entry["file"], str(path))
        base = re.sub(r"\S*ccache\S*|\S*python\S*|\S*measure_buildcost\.py|--launch \S+", "", base)
        base = re.sub(r" -o \S+", " ", base).replace(" -c ", " ")
        print(f"\n== {title}: {path.name}")
        pre = subprocess.run(base + " -E -o -", shell=True, cwd=entry["directory"],
                             capture_output=True, text=True).stdout
        print(f"preprocessed: {len(pre.splitlines())} lines, {len(pre) / 1024:.0f} KiB")
        include_weight(pre, path)
        report = subprocess.run(base + " -c -o /dev/null -ftime-report", shell=True, cwd=entry["directory"],
                                capture_output=True, text=True).stderr
        phases = [l for l in report.splitlines()
                  if re.search(r"phase (parsing|lang. deferred|opt and generate|setup)|TOTAL|"
                               r"template instantiation|name lookup", l)]
        print("\n".join(phases))
        trace(base, entry, path)


def include_weight(preprocessed, source):
    """Prints the preprocessed lines by where they come from: by the
    headers the source includes itself, and by the origin of the line
    (Qt, the standard library, the library, the generated headers, the
    source itself)."""
    stack = []
    direct = {}
    origin = {}
    for line in preprocessed.splitlines():
        marker = re.match(r'^# \d+ "([^"]+)"((?: \d)*)$', line)
        if marker:
            name, flags = marker.group(1), marker.group(2).split()
            if "1" in flags:
                stack.append(name)
            elif "2" in flags:
                while stack and stack[-1] != name:
                    stack.pop()
            elif not stack:
                stack.append(name)
            continue
        if not line.strip() or not stack:
            continue
        top = stack[1] if len(stack) > 1 else stack[0]
        direct[top] = direct.get(top, 0) + 1
        innermost = stack[-1]
        kind = ("Qt" if "/qt-" in innermost else
                "library" if "/Velmora/" in innermost else
                "standard library" if innermost.startswith("/usr/") else
                "source" if innermost == str(source) else "generated")
        origin[kind] = origin.get(kind, 0) + 1
    total = max(sum(origin.values()), 1)
    print("lines by origin: " + ", ".join(f"{k} {v} ({100 * v / total:.0f}%)"
                                          for k, v in sorted(origin.items(), key=lambda x: -x[1])))
    heaviest = sorted(direct.items(), key=lambda x: -x[1])[:8]
    print("lines by included header: " + ", ".join(f"{Path(k).name} {v}" for k, v in heaviest))


def trace(base, entry, path):
    clang = shutil.which("clang++-14") or shutil.which("clang++")
    if not clang:
        print("(no clang++ for -ftime-trace)")
        return
    command = re.sub(r"^\S+", clang, base.strip())
    # The standard is g++'s default; clang's warnings are not the
    # point here, so they do not stop the trace.
    command = command.replace("-fno-fat-lto-objects", "") + " -std=gnu++17 -Wno-error"
    with tempfile.TemporaryDirectory() as folder:
        traced = Path(folder) / (path.stem + ".o")
        subprocess.run(command + f" -c -o {traced} -ftime-trace",
                       shell=True, cwd=entry["directory"], capture_output=True, text=True)
        events = json.loads(traced.with_suffix(".json").read_text())["traceEvents"]
    sums = {}
    counts = {}
    totals = {}
    instantiations = sorted((e for e in events if e.get("ph") == "X"
                             and e["name"] in ("InstantiateFunction", "InstantiateClass")),
                            key=lambda e: (e["ts"], -e["dur"]))
    for e in events:
        if e.get("ph") == "X" and e["name"].startswith("Total "):
            totals[e["name"][6:]] = e["dur"] / 1e6
    end = -1
    for e in instantiations:
        if e["ts"] < end:
            continue  # nested within an instantiation already counted
        end = e["ts"] + e["dur"]
        detail = re.sub(r"<.*", "<...>", e["args"]["detail"])
        sums[detail] = sums.get(detail, 0) + e["dur"]
        counts[detail] = counts.get(detail, 0) + 1
    print("clang totals: " + ", ".join(f"{k} {v:.2f} s" for k, v in totals.items()
                                     if k in ("ExecuteCompiler", "Frontend", "Source",
                                              "ParseClass", "InstantiateFunction",
                                              "InstantiateClass", "PerformPendingInstantiations",
                                              "CodeGen Function", "Backend")))
    print("templates by instantiation time (outermost instantiations, nested ones within):")
    for detail, dur in sorted(sums.items(), key=lambda x: -x[1])[:15]:
        print(f"  {dur / 1e6:6.2f} s  {counts[detail]:5}x  {detail}")


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--launch":
        sys.exit(launch(sys.argv[2], sys.argv[3:]))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path)
    parser.add_argument("--work", type=Path, default=Path("/tmp/velmora-buildcost"))
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("VELMORA_JOBS", 4)))
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--configs", default="debug,o2")
    parser.add_argument("--cases", default="synthetic,synthetic-3ops,large,large-tag,large-3ops")
    parser.add_argument("--attribute", action="store_true")
    parser.add_argument("--analyse", action="store_true")
    parser.add_argument("--save", type=Path)
    parser.add_argument("--baseline", type=Path)
    parser.add_argument("--show", type=Path)
    parser.add_argument("--generator", type=Path)
    arguments = parser.parse_args()
    if arguments.show:
        results = json.loads(arguments.show.read_text())
        for key, figures in results.items():
            report_line(key, figures)
        if arguments.baseline:
            compare(results, json.loads(arguments.baseline.read_text()))
        return
    if not arguments.build_dir:
        parser.error("--build-dir is required to measure or analyse")
    arguments.build_dir = arguments.build_dir.resolve()
    arguments.work = arguments.work.resolve()
    arguments.qt_prefix = qt_prefix(arguments.build_dir)
    arguments.configs = arguments.configs.split(",")
    arguments.cases = arguments.cases.split(",")
    if arguments.analyse:
        analyse(arguments)
        return
    results = measure(arguments)
    if arguments.save:
        arguments.save.write_text(json.dumps(results, indent=2))
    if arguments.baseline:
        compare(results, json.loads(arguments.baseline.read_text()))


if __name__ == "__main__":
    main()
