#!/usr/bin/env python3
"""Runs the benchmark programs and reports their figures.

    bench/run.py [--build build] [--brief] [--brief-for program,...] [--readme] [program ...]

Each program (all of them when none is named) runs with JSON output into a scratch folder,
with its own offscreen home. A benchmark that reports an error, a program that fails and a
program that reports nothing count as errors: the script then exits with 1 after naming them.

--brief   every benchmark once with its smallest work (--benchmark_min_time=0.01 and
          PALLARIX_BENCH_BRIEF=1, which the programs with fixed turns read): the test suite's
          check that none errors (CTest tests bench_*, label bench). Its times are no figures.
--brief-for  the programs named (comma-separated) run briefly, the others in full: for a
          table on a machine where some take too long. Their rows say "brief run".
--readme  writes the table of figures between the markers in bench/README.md.
"""
import argparse
import json
import os
import platform
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# program: the counters worth a column (besides the time), in the order shown
PROGRAMS = {
    "bench_ortelio": [],
    "bench_document": ["ratio", "ratio_calls"],
    "bench_colour": ["ratio"],
    "bench_imageops": [],
    "bench_pipeline": [],
    "bench_camera": [],
    "bench_book": ["ratio", "first_ratio", "warm_ms"],
    "bench_laser": [],
    "bench_board": [],
    "bench_record": [],
    "bench_documentpage": ["peak_mb"],
    "bench_exports": ["ratio", "img2pdf_s", "peak_mb"],
    "bench_lists": [],
    "bench_ocr": ["ratio", "ocrmypdf_s", "peak_mb", "accuracy"],
    "bench_pages": ["page_ms", "first_total_ms", "p95_ms", "fps", "click_to_file_ms", "idle_rss_mb",
                    "first_book_ratio", "return_book_ratio"],
}
BEGIN = "<!-- figures: begin (bench/run.py --readme writes this table) -->"
END = "<!-- figures: end -->"


def run_program(build, program, brief, scratch):
    binary = os.path.join(build, "bin", program)
    if not os.path.exists(binary):
        return None, [f"{program}: not built ({binary})"]
    out = os.path.join(scratch, program + ".json")
    home = os.path.join(scratch, program + "-home")
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    for name in ("DATA", "CONFIG", "CACHE"):
        env[f"XDG_{name}_HOME"] = os.path.join(home, name.lower())
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    command = [binary, "--benchmark_out=" + out, "--benchmark_out_format=json"]
    if brief:
        command.append("--benchmark_min_time=0.01")
        env["PALLARIX_BENCH_BRIEF"] = "1"
    started = time.monotonic()
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")
    seconds = time.monotonic() - started
    errors = []
    results = []
    if os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            try:
                results = json.load(f).get("benchmarks", [])
            except json.JSONDecodeError as error:
                errors.append(f"{program}: unreadable output ({error})")
    for entry in results:
        if entry.get("error_occurred"):
            errors.append(f"{program}: {entry['name']}: {entry.get('error_message', 'error')}")
    if done.returncode != 0:
        errors.append(f"{program}: exit code {done.returncode}")
    if not results and not errors:
        errors.append(f"{program}: no benchmark ran")
    if errors:
        sys.stdout.write(done.stdout[-4000:])
    print(f"{program}: {len(results)} results in {seconds:.1f} s"
          + (f", {len(errors)} errors" if errors else ""))
    return results, errors


def figure(entry):
    unit = entry.get("time_unit", "ns")
    return f"{entry['real_time']:.4g} {unit}"


def table(all_results, brief):
    rows = ["| program | benchmark | time | counters |", "|---|---|---|---|"]
    for program, results in all_results.items():
        wanted = PROGRAMS.get(program, [])
        if program in brief:
            rows.append(f"| `{program}` | {len(results)} benchmarks | brief run | "
                        f"{sum(1 for e in results if e.get('error_occurred'))} errors |")
            for entry in results:
                if entry.get("error_occurred"):
                    rows.append(f"| `{program}` | `{entry['name']}` | error | "
                                f"{entry.get('error_message', '')} |")
            continue
        for entry in results:
            if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
                continue
            if entry.get("run_type") == "iteration" and entry.get("repetitions", 1) > 1:
                continue  # its repetitions' median stands for it
            if entry.get("error_occurred"):
                rows.append(f"| `{program}` | `{entry['name']}` | error | "
                            f"{entry.get('error_message', '')} |")
                continue
            counters = [f"{name} {entry[name]:.3g}" for name in wanted if name in entry]
            rows.append(f"| `{program}` | `{entry['name']}` | {figure(entry)} | "
                        f"{', '.join(counters)} |")
    return "\n".join(rows)


def write_readme(all_results, brief):
    path = os.path.join(HERE, "README.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        sys.exit(f"{path}: no figure markers")
    load = os.getloadavg()
    heading = (f"Written by `bench/run.py --readme` on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}"
               f", {os.cpu_count()} cores ({platform.machine()}), load average {load[0]:.1f} at the end; "
               "each benchmark's real time (the median where it repeats).")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    if brief:
        heading += (" Programs marked \"brief run\" ran once with the least work"
                    " (`--brief-for`): no figures, only whether they erred.")
    text = f"{head}{BEGIN}\n{heading}\n\n{table(all_results, brief)}\n{END}{tail}"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--brief", action="store_true")
    parser.add_argument("--brief-for", default="")
    parser.add_argument("--readme", action="store_true")
    parser.add_argument("programs", nargs="*")
    args = parser.parse_args()
    programs = args.programs or list(PROGRAMS)
    brief = set(PROGRAMS) if args.brief else {p for p in args.brief_for.split(",") if p}
    unknown = [p for p in programs + sorted(brief) if p not in PROGRAMS]
    if unknown:
        sys.exit(f"unknown programs: {' '.join(unknown)}")
    all_results = {}
    errors = []
    with tempfile.TemporaryDirectory(prefix="pallarix-bench-") as scratch:
        for program in programs:
            results, found = run_program(os.path.abspath(args.build), program,
                                         program in brief, scratch)
            all_results[program] = results or []
            errors += found
    if args.readme:
        write_readme(all_results, brief & set(programs))
    if errors:
        print("Benchmarks that failed:")
        print("\n".join(errors))
        return 1
    print(f"{sum(len(r) for r in all_results.values())} passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
