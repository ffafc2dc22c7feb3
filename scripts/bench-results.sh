#!/usr/bin/env bash
# Builds the benchmarks, runs each one several times on freshly generated shops with the load
# average written beside every run, and writes bench/RESULTS.md: min/median/max per benchmark,
# store/bare ratios, and the speed targets with whether each held in every run.
#
#   scripts/bench-results.sh                      every bench_* program, three runs each
#   scripts/bench-results.sh reports dashboard    only bench_reports and bench_dashboard
#   scripts/bench-results.sh --runs 5 --hog       five runs each, one busy loop per core beside
#
# Options:
#   --runs N          runs of each program (default 3), each a process of its own
#   --filter REGEX    passed on as --benchmark_filter
#   --hog             one busy loop per core beside the runs, stopped at the end
#   --fresh-each-run  generate the shops again before every run, not once per invocation
#   --shops DIR       read (and generate when missing) the shops in DIR rather than in a new
#                     folder, e.g. ones this build generated shortly before; DIR is kept
#   --no-build        use what is built
#   --jobs N          build jobs (default 2, niced)
#   --build-dir DIR   default: $ZANVOPOS_BUILD_DIR or ./build (configured RelWithDebInfo if new)
#   --out FILE        default: bench/RESULTS.md
#   --keep-others     programs not run this time keep what the file already says of them (their
#                     targets and their section), each marked with the date and commit it came from
#   --list            print the benchmark programs and exit
#   --from DIR        write the file again from the raw output an earlier invocation kept
#                     (the folder it names at the end), running nothing
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ZANVO_RESULTS_ROOT="$root"
exec python3 - "$@" <<'PYTHON'
import argparse, json, os, re, shutil, signal, statistics, subprocess, sys, tempfile, time
from datetime import datetime, timezone

ROOT = os.environ["ZANVO_RESULTS_ROOT"]

# The targets: what each stands for, its limit, and how it is read from the runs.
#   bench:  program; names: regular expression over the benchmark names (every match must hold)
#   metric: "time" (the benchmark's wall time), "ratio" (its ratio counter, or store over bare
#           of a _Store/_Bare pair), or the name of a counter
#   over:   optional; a second benchmark (regular expression) whose same metric divides the first's,
#           run by run (a ratio of two kinds of work in one program)
#   op, limit, unit: the condition each run must meet
TARGETS = [
    dict(work="product list, 49k products", bench="bench_repositories",
         names=r"^BM_ProductList_StoreOverBare$", metric="ratio", op="<=", limit=1.5, unit="x"),
    dict(work="product list at 1k, 10k, 50k products", bench="bench_repositories",
         names=r"^BM_ProductList_StoreOverBare_Shop/", metric="ratio", op="<=", limit=1.5, unit="x"),
    dict(work="udhari overview, 5k customers", bench="bench_repositories",
         names=r"^BM_UdhariOverview_StoreOverBare/1$", metric="ratio", op="<=", limit=1.5, unit="x"),
    # Until the view is painted, on the large shop (50k products, 1M sale lines).
    # The step's own work on the UI thread; its wall time (beside it in the program's section)
    # also holds what the CPU hog took from the thread.
    dict(work="Stock screen open through the sidebar, 50k products, cold: click to grid painted", bench="bench_big_shop",
         names=r"^BM_StockScreen_Open$", metric="time", op="<", limit=1000, unit="ms"),
    dict(work="Stock screen open through the sidebar: longest UI-thread stall (wall), until the whole list", bench="bench_big_shop",
         names=r"^BM_StockScreen_Open$", metric="longest_ui_step_ms", op="<", limit=100, unit="ms"),
    dict(work="Stock screen open through the sidebar: whole list shown and painted", bench="bench_big_shop",
         names=r"^BM_StockScreen_Open$", metric="whole_ms", op="<", limit=3000, unit="ms"),
    dict(work="Stock screen open through the sidebar: resident growth, click to whole list painted", bench="bench_big_shop",
         names=r"^BM_StockScreen_Open$", metric="rss_growth_mb", op="<", limit=45, unit="MB"),
    dict(work="Stock screen open, 50k products: longest UI-thread step (its CPU time)", bench="bench_big_shop",
         names=r"^BM_StockScreen_Open$", metric="longest_ui_step_cpu_ms", op="<", limit=100, unit="ms"),
    dict(work="Stock screen search, 50k: longest UI-thread step (its CPU time)", bench="bench_big_shop",
         names=r"^BM_StockScreen_SearchKeystroke$", metric="longest_ui_step_cpu_ms", op="<", limit=100, unit="ms"),
    dict(work="Stock screen search, 50k, key to grid painted", bench="bench_big_shop",
         names=r"^BM_StockScreen_SearchKeystroke$", metric="time", op="<", limit=16, unit="ms"),
    dict(work="sidebar click to the page painted, a big page opened before, 50k products", bench="bench_shell",
         names=r"^BM_SidebarClick_Again$", metric="max_ms", op="<", limit=100, unit="ms"),
    dict(work="sidebar click, a big page opened before: UI-thread work", bench="bench_shell",
         names=r"^BM_SidebarClick_Again$", metric="ui_cpu_ms", op="<", limit=30, unit="ms"),
    dict(work="home page at rest, 1M lines: UI-thread CPU per second", bench="bench_shell",
         names=r"^BM_HomeAtRest(_Connecting)?$", metric="ui_cpu_ms_per_s", op="<", limit=10, unit="ms"),
    dict(work="global search, 1M lines, typed text to hits painted", bench="bench_big_shop",
         names=r"^BM_GlobalSearch_.*_UntilPainted$", metric="time", op="<", limit=50, unit="ms"),
    # store_ms: the figure through the store alone (the benchmark's time also holds the bare run
    # it is compared with, turn about)
    dict(work="a month's report, 1M lines: every figure", bench="bench_reports",
         names=r"^BM_Member/\d+/2(/|$)", metric="store_ms", op="<", limit=200, unit="ms"),
    dict(work="a month's report: the page's last figure", bench="bench_reports",
         names=r"^BM_Page_Open/2$", metric="time", op="<", limit=300, unit="ms"),
    dict(work="sync download", bench="bench_sync",
         names=r"^BM_Download", metric="rows_per_s", op=">", limit=20000, unit="rows/s"),
    dict(work="sync download: the UI thread's longest stall", bench="bench_sync",
         names=r"^BM_Download", metric="ui_stall_max_ms", op="<", limit=50, unit="ms"),
    dict(work="sign-in to home painted", bench="bench_signin_home",
         names=r"^BM_SignInToHome$", metric="time", op="<", limit=500, unit="ms"),
    dict(work="a big shop's new till, 50k products with sizes: sign-in to home painted", bench="bench_first_sync",
         names=r"^BM_BigShopSignInToHome", metric="time", op="<", limit=8000, unit="ms"),
    dict(work="a big shop's new till: rows per second, sign-in to home", bench="bench_first_sync",
         names=r"^BM_BigShopSignInToHome", metric="rows_per_s", op=">", limit=15000, unit="rows/s"),
    dict(work="a big shop's new till: the UI thread's longest stretch of its own CPU", bench="bench_first_sync",
         names=r"^BM_BigShopSignInToHome", metric="ui_longest_cpu_ms", op="<", limit=50, unit="ms"),
    dict(work="cold start to login painted, without and with the backend client", bench="bench_startup",
         names=r"^BM_StartToFirstPaintOfLogin", metric="time", op="<", limit=500, unit="ms"),
    dict(work="local backend, 50 clients: server CPU of a read over an upsert's", bench="bench_localserver",
         names=r"^BM_Reads$", metric="server_cpu_ms/req", over=r"^BM_Writes$", op="<=", limit=1.3, unit="x"),
    dict(work="live query, one row changed in 50k, to the model", bench="bench_listmodel",
         names=r"^BM_Container_OneRowChanged/2(/|$)", metric="time", op="<", limit=1, unit="ms"),
    dict(work="sale commit, 24 report figures alive, against none", bench="bench_reports",
         names=r"^BM_SaleCommit_AliveAgainstNone/1(/|$)", metric="ratio", op="<=", limit=1.5, unit="x"),
]
# Readable names of benchmarks whose arguments are numbers.
REPORT_MEMBERS = ["summary", "profit", "comparison", "trend", "top products", "top deals"]
REPORT_SPANS = ["today", "week", "month", "365 days"]
SALE_COMMIT_CASES = {"0": "none alive", "1": "all 24 alive", "2": "the 18 quick alive", "3": "none, after the year's figures"}


def label(bench, name):
    m = re.fullmatch(r"BM_Member/(\d+)/(\d+)", name)
    if bench == "bench_reports" and m and int(m.group(1)) < len(REPORT_MEMBERS) and int(m.group(2)) < len(REPORT_SPANS):
        return f"{REPORT_MEMBERS[int(m.group(1))]}, {REPORT_SPANS[int(m.group(2))]}"
    m = re.fullmatch(r"BM_Download100kRows/\d+/(\d)", name)
    if bench == "bench_sync" and m and m.group(1) in "0123":
        return ["customers", "sales", "sales, no day change log", "products and sizes"][int(m.group(1))]
    m = re.fullmatch(r"BM_SaleCommit_(UiThread|AliveAgainstNone)/(\d)", name)
    if bench == "bench_reports" and m and m.group(2) in SALE_COMMIT_CASES:
        return SALE_COMMIT_CASES[m.group(2)]
    return ""


def shown(bench, name):
    extra = label(bench, name)
    return f"`{name}` ({extra})" if extra else f"`{name}`"


LOAD_FLOOR = 4.0  # a figure holds when it holds in every run at this load or more

# The generated shops each program reads, by environment variable: one folder per invocation
# (or per run), so no run reads a file an older build generated.
SHOP_FILES = {
    "bench_repositories": {"ZANVO_BENCH_DB": "repositories.db"},
    "bench_reports": {"ZANVO_BENCH_DB": "large-shop.db"},
    "bench_dashboard": {"ZANVO_BENCH_DB": "large-shop.db"},
    "bench_big_shop": {"ZANVO_BENCH_DB": "large-shop.db"},
    "bench_shell": {"ZANVO_BENCH_DB": "large-shop.db"},
    "bench_sale": {"ZANVO_BENCH_SALE_DB": "sale.db"},
    "bench_sale_screen": {"ZANVO_BENCH_SALE_SCREEN_DB": "sale-screen.db"},
}

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def parse_args():
    p = argparse.ArgumentParser(prog="bench-results.sh", description="Runs the benchmarks, writes bench/RESULTS.md.")
    p.add_argument("benches", nargs="*", help="programs to run (bench_reports or reports); default: all")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--filter", default="")
    p.add_argument("--hog", action="store_true")
    p.add_argument("--fresh-each-run", action="store_true")
    p.add_argument("--shops", default="")
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--build-dir", default=os.environ.get("ZANVOPOS_BUILD_DIR", os.path.join(ROOT, "build")))
    p.add_argument("--out", default=os.path.join(ROOT, "bench", "RESULTS.md"))
    p.add_argument("--list", action="store_true")
    p.add_argument("--keep-others", action="store_true")
    p.add_argument("--from", dest="from_dir", default="")
    a = p.parse_args()
    if a.runs < 1:
        p.error("--runs must be 1 or more")
    return a


def all_benches():
    names = sorted(f[:-4] for f in os.listdir(os.path.join(ROOT, "bench")) if f.startswith("bench_") and f.endswith(".cpp"))
    return names


def chosen_benches(asked):
    known = all_benches()
    if not asked:
        return known
    out = []
    for n in asked:
        name = n if n.startswith("bench_") else "bench_" + n
        if name not in known:
            sys.exit(f"no benchmark program {name} (known: {' '.join(known)})")
        out.append(name)
    return out


def log(msg):
    print(f"[bench-results {datetime.now().strftime('%H:%M:%S')}] {msg}", file=sys.stderr, flush=True)


def build(a, benches):
    if not os.path.exists(os.path.join(a.build_dir, "build.ninja")) and not os.path.exists(os.path.join(a.build_dir, "Makefile")):
        cfg = ["cmake", "-S", ROOT, "-B", a.build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
        if shutil.which("ccache"):
            cfg += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        subprocess.run(cfg, check=True, stdout=subprocess.DEVNULL)
    cmd = ["nice", "cmake", "--build", a.build_dir, "--parallel", str(a.jobs), "--target", *benches]
    log("building " + " ".join(benches))
    subprocess.run(cmd, check=True)


def loadavg():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return model, os.cpu_count()


def commit():
    def git(*args):
        return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True).stdout.strip()
    rev = git("rev-parse", "--short=12", "HEAD") or "unknown"
    if git("status", "--porcelain", "--untracked-files=no"):
        rev += " (with uncommitted changes)"
    return rev, git("rev-parse", "--abbrev-ref", "HEAD")


class Hog:
    """One busy loop per core, each its own process, stopped by its id."""

    def __init__(self):
        self.procs = []

    def start(self):
        for _ in range(os.cpu_count() or 1):
            self.procs.append(subprocess.Popen(["sh", "-c", "while :; do :; done"], stdin=subprocess.DEVNULL))
        log(f"CPU hog: {len(self.procs)} busy loops")

    def stop(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
        for p in self.procs:
            p.wait()
        self.procs = []


def run_once(a, bench, run, shops_dir, json_dir):
    exe = os.path.join(a.build_dir, "bin", bench)
    out = os.path.join(json_dir, f"{bench}.{run}.json")
    env = dict(os.environ)
    env.pop("ZANVO_BENCH_REGENERATE", None)
    for var, file in SHOP_FILES.get(bench, {}).items():
        path = os.path.join(shops_dir, file)
        env[var] = path
        if a.fresh_each_run:
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(path + suffix):
                    os.remove(path + suffix)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    cmd = [exe, "--benchmark_format=console", f"--benchmark_out={out}", "--benchmark_out_format=json"]
    if a.filter:
        cmd.append(f"--benchmark_filter={a.filter}")
    before = loadavg()
    t0 = time.monotonic()
    log(f"{bench} run {run}/{a.runs} (load {before:.2f})")
    p = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    with open(os.path.join(json_dir, f"{bench}.{run}.log"), "w") as f:
        f.write(p.stdout)
    meta = dict(run=run, load_before=before, load_after=loadavg(), seconds=time.monotonic() - t0, exit=p.returncode)
    if p.returncode != 0:
        tail = [l for l in p.stdout.splitlines() if l.strip()][-3:]
        meta["error"] = f"exit status {p.returncode}: " + " / ".join(tail)
    with open(os.path.join(json_dir, f"{bench}.{run}.meta.json"), "w") as f:
        json.dump(meta, f)
    return read_run(json_dir, bench, run)


def read_run(json_dir, bench, run):
    """One run's record from its raw output: the benchmarks, the load beside it, errors."""
    out = os.path.join(json_dir, f"{bench}.{run}.json")
    meta_path = os.path.join(json_dir, f"{bench}.{run}.meta.json")
    rec = dict(run=run, benchmarks=[])
    data = None
    if os.path.exists(out):
        try:
            with open(out) as f:
                data = json.load(f)
            rec["benchmarks"] = data.get("benchmarks", [])
        except (OSError, ValueError) as e:
            rec["error"] = f"unreadable output: {e}"
    else:
        rec["error"] = "no output"
    if os.path.exists(meta_path):
        with open(meta_path) as f:
            meta = json.load(f)
        if meta.get("error"):
            rec["error"] = meta["error"]
        rec.update({k: meta[k] for k in ("load_before", "load_after", "seconds")})
    else:
        # Output of a run without its notes: the load Google Benchmark read as it started, and
        # the time from its start until the file was written.
        ctx = (data or {}).get("context", {})
        load = (ctx.get("load_avg") or [float("nan")])[0]
        rec.update(load_before=load, load_after=load, seconds=float("nan"))
        try:
            start = datetime.fromisoformat(ctx["date"]).timestamp()
            rec["seconds"] = os.path.getmtime(out) - start
        except (KeyError, ValueError, OSError):
            pass
    return rec


# ---- aggregation -------------------------------------------------------------------------

RESERVED = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
            "aggregate_name", "aggregate_unit", "error_occurred", "error_message", "label"}


RUN_OPTIONS = re.compile(r"/(min_time:[^/]*|min_warmup_time:[^/]*|iterations:\d+|repeats:\d+|threads:\d+|manual_time|real_time|process_time)(?=/|$)")


def short_name(name):
    """The benchmark's name without the run options Google Benchmark appends to it."""
    return RUN_OPTIONS.sub("", name)


def per_run_values(runs):
    """{benchmark name: [per-run dict(time_ms, cpu_ms, counters, error)]} in the programs' order."""
    table = {}
    for rec in runs:
        for b in rec["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = short_name(b.get("run_name", b["name"]))
            entry = table.setdefault(name, [None] * len(runs))
            if b.get("error_occurred"):
                entry[runs.index(rec)] = dict(error=b.get("error_message", "error"))
                continue
            scale = UNIT_MS.get(b.get("time_unit", "ns"), 1e-6)
            counters = {k: v for k, v in b.items() if k not in RESERVED and isinstance(v, (int, float))}
            entry[runs.index(rec)] = dict(time_ms=b["real_time"] * scale, cpu_ms=b["cpu_time"] * scale, counters=counters)
    return table


def bare_partner(name, names):
    """The bare benchmark a store benchmark is timed against, when the program has one."""
    base, sep, args = name.partition("/")
    candidates = []
    if base.endswith("_Store"):
        candidates.append(base[: -len("_Store")] + "_Bare")
    if "_Store_" in base:
        candidates.append(base.replace("_Store_", "_Bare_"))
    if base.startswith("BM_Store"):
        candidates.append("BM_BareSqlite" + base[len("BM_Store"):])
    if "Bare" not in base and "Store" not in base:
        candidates.append(base + "Bare")
    for c in candidates:
        full = c + sep + args
        if full in names and full != name:
            return full
    # A bare side without arguments stands for every argument of the store's (the bare work
    # does not change with them).
    for c in candidates:
        if sep and c in names:
            return c
    return None


def ratios(name, table):
    """Per-run store/bare ratios: the benchmark's own ratio counter, else from its bare pair."""
    runs = table[name]
    if any(r and "ratio" in r.get("counters", {}) for r in runs):
        return [r["counters"]["ratio"] if r and "counters" in r and "ratio" in r["counters"] else None for r in runs], "counter"
    partner = bare_partner(name, table)
    if not partner:
        return None, None
    out = []
    for s, b in zip(runs, table[partner]):
        ok = s and b and "time_ms" in s and "time_ms" in b and b["time_ms"] > 0
        out.append(s["time_ms"] / b["time_ms"] if ok else None)
    return out, partner


def mmm(values):
    v = [x for x in values if x is not None]
    if not v:
        return None
    return min(v), statistics.median(v), max(v)


def fmt(x):
    if x is None or x != x:
        return "-"
    ax = abs(x)
    if ax >= 1000:
        return f"{x:,.0f}"
    if ax >= 100:
        return f"{x:.0f}"
    if ax >= 10:
        return f"{x:.1f}"
    if ax >= 1:
        return f"{x:.2f}"
    if ax >= 0.01:
        return f"{x:.3f}"
    return f"{x:.2g}"


def fmt3(values):
    t = mmm(values)
    return "-" if t is None else " / ".join(fmt(x) for x in t)


def target_values(t, table):
    """{benchmark: per-run values} for the target's metric, or {} when nothing matches."""
    out = {}
    for name in table:
        if not re.search(t["names"], name):
            continue
        if t["metric"] == "ratio":
            vals, _ = ratios(name, table)
            if vals is None:
                continue
        elif t["metric"] == "time":
            scale = {"ms": 1.0, "s": 1e-3, "us": 1e3}.get(t["unit"], 1.0)
            vals = [r["time_ms"] * scale if r and "time_ms" in r else None for r in table[name]]
        else:
            vals = [r["counters"].get(t["metric"]) if r and "counters" in r else None for r in table[name]]
        if t.get("over"):
            under = next((n for n in table if re.search(t["over"], n)), None)
            if under is None:
                continue
            below = [r["counters"].get(t["metric"]) if r and "counters" in r else None for r in table[under]]
            vals = [v / w if v is not None and w else None for v, w in zip(vals, below)]
        out[name] = vals
    return out


def earlier_results(path):
    """What an existing results file says of each program: its date and commit, its target rows
    by program, and its own section."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    date = re.search(r"^- date: (.*)$", text, re.M)
    rev = re.search(r"^- commit: (\S+)", text, re.M)
    hog = re.search(r"^- CPU hog beside the runs: (\w+)", text, re.M)
    stamp = (f"{date.group(1) if date else 'unknown date'}, commit {rev.group(1) if rev else 'unknown'}"
             + (", beside a CPU hog" if hog and hog.group(1) == "yes" else ""))
    rows, in_targets = {}, False
    for line in text.splitlines():
        if line.startswith("## "):
            in_targets = line.startswith("## Targets")
            continue
        if in_targets and line.startswith("| ") and not line.startswith("| work |"):
            cells = line.split(" | ")
            if len(cells) >= 7:
                rows.setdefault(cells[2].split()[0].rstrip(":"), []).append(cells)
    sections, origins = {}, {}
    kept_line = re.compile(r"^Kept from the earlier results \((.*)\); not run this time\.\n*")
    for m in re.finditer(r"^### (bench_\w+)\n(.*?)(?=^### |^## |\Z)", text, re.M | re.S):
        body = m.group(2).strip()
        # A program that file had itself kept from an older one keeps that older origin.
        k = kept_line.match(body)
        origins[m.group(1)] = k.group(1) if k else stamp
        sections[m.group(1)] = body[k.end():] if k else body
    return dict(stamp=stamp, rows=rows, sections=sections, origins=origins)


def meets(v, op, limit):
    return {"<": v < limit, "<=": v <= limit, ">": v > limit, ">=": v >= limit}[op]


def write_results(a, results, started, hog_on, path):
    earlier = earlier_results(path) if getattr(a, "keep_others", False) else None
    kept = sorted(b for b in all_benches() if b not in results and earlier and b in earlier["sections"])
    model, cores = machine()
    rev, branch = commit()
    L = []
    L.append("# Benchmark results")
    L.append("")
    L.append("Generated by `scripts/bench-results.sh`; do not edit by hand. Run it again to reproduce "
             "(`scripts/bench-results.sh --help` for the options). Method and design: docs/ARCHITECTURE.md.")
    L.append("")
    L.append(f"- date: {started.strftime('%Y-%m-%d %H:%M UTC')}")
    L.append(f"- commit: {rev} ({branch})")
    L.append(f"- machine: {cores} cores, {model}")
    L.append(f"- build: {os.path.relpath(a.build_dir, ROOT) if a.build_dir.startswith(ROOT) else a.build_dir}"
             f" (CMAKE_BUILD_TYPE {cmake_build_type(a.build_dir)})")
    L.append(f"- runs per program: {a.runs}, each a process of its own; shops generated "
             f"{'before every run' if a.fresh_each_run else 'afresh once for this invocation'}"
             + (f"; filter `{a.filter}`" if a.filter else ""))
    L.append(f"- CPU hog beside the runs: {'yes, one busy loop per core' if hog_on else 'no (the load is whatever else ran)'}")
    by_origin = {}
    for b in kept:
        by_origin.setdefault(earlier["origins"][b], []).append(b)
    for origin, benches in sorted(by_origin.items()):
        L.append(f"- not run this time, kept from the earlier results ({origin}): {', '.join(benches)}")
    L.append("")
    L.append("Times are wall time per iteration in ms (min / median / max over the runs). A ratio is the "
             "store's time over the bare sqlite3 time of the same work: the benchmark's own `ratio` counter "
             "where it has one (store and bare timed turn about in one loop), else the `_Store` benchmark's "
             "time over its `_Bare` partner's in the same run. Load is the 1-minute load average at the "
             f"start and end of each run. A target holds when every run meets it; it counts only when every "
             f"run was at load {LOAD_FLOOR:g} or more.")
    L.append("")

    # Targets.
    L.append("## Targets")
    L.append("")
    L.append("| work | limit | benchmark | per run | min / med / max | holds in every run | load of the runs |")
    L.append("|---|---|---|---|---|---|---|")
    kept_rows_done = set()
    for t in TARGETS:
        rec = results.get(t["bench"])
        limit = f"{t['op']} {fmt(t['limit'])} {t['unit']}"
        if rec is None and t["bench"] in kept:
            if t["bench"] not in kept_rows_done:
                kept_rows_done.add(t["bench"])
                for cells in earlier["rows"].get(t["bench"], []):
                    cells = list(cells)
                    if "(earlier run:" not in cells[5]:
                        cells[5] += f" (earlier run: {earlier['origins'][t['bench']]})"
                    L.append(" | ".join(cells))
            continue
        if rec is None:
            L.append(f"| {t['work']} | {limit} | {t['bench']} | | | not run | |")
            continue
        table = per_run_values(rec)
        found = target_values(t, table)
        loads = [r["load_before"] for r in rec] + [r["load_after"] for r in rec]
        load_txt = ", ".join(f"{fmt(r['load_before'])} to {fmt(r['load_after'])}" for r in rec)
        if not found:
            L.append(f"| {t['work']} | {limit} | {t['bench']}: no benchmark matches `{t['names']}` | | | not measured | {load_txt} |")
            continue
        for name, vals in found.items():
            complete = all(v is not None for v in vals)
            holds = complete and all(meets(v, t["op"], t["limit"]) for v in vals)
            verdict = "yes" if holds else ("no" if complete else "incomplete")
            if len(vals) < 3:
                verdict += f" ({len(vals)} run{'s' if len(vals) > 1 else ''} only)"
            if holds and not all(l >= LOAD_FLOOR for l in loads):
                verdict += f" (but not every run at load {LOAD_FLOOR:g} or more)"
            per_run = ", ".join(fmt(v) for v in vals)
            L.append(f"| {t['work']} | {limit} | {t['bench']} {shown(t['bench'], name)} | {per_run} | {fmt3(vals)} | {verdict} | {load_txt} |")
    L.append("")

    # Every program.
    L.append("## Every benchmark")
    for bench in kept:
        L.append("")
        L.append(f"### {bench}")
        L.append("")
        L.append(f"Kept from the earlier results ({earlier['origins'][bench]}); not run this time.")
        L.append("")
        L.append(earlier["sections"][bench])
    for bench, rec in results.items():
        L.append("")
        L.append(f"### {bench}")
        L.append("")
        L.append("Runs: " + "; ".join(
            f"{r['run']}: load {fmt(r['load_before'])} to {fmt(r['load_after'])}, {fmt(r['seconds'])} s"
            + (f", **{r['error']}**" if r.get("error") else "") for r in rec))
        table = per_run_values(rec)
        if not table:
            L.append("")
            L.append("No benchmark reported.")
            continue
        L.append("")
        L.append("| benchmark | time ms | CPU ms | store/bare | ratio from |")
        L.append("|---|---|---|---|---|")
        counters_rows = []
        for name, runs in table.items():
            errors = sorted({r["error"] for r in runs if r and "error" in r})
            if errors:
                L.append(f"| {shown(bench, name)} | error: {'; '.join(errors)} | | | |")
                continue
            t = [r["time_ms"] if r else None for r in runs]
            c = [r["cpu_ms"] if r else None for r in runs]
            rv, src = ratios(name, table)
            src_txt = "" if src is None else ("counter" if src == "counter" else f"`{src}`")
            L.append(f"| {shown(bench, name)} | {fmt3(t)} | {fmt3(c)} | {fmt3(rv) if rv else '-'} | {src_txt} |")
            keys = []
            for r in runs:
                for k in (r or {}).get("counters", {}):
                    if k not in keys and k != "ratio":
                        keys.append(k)
            for k in keys:
                counters_rows.append((name, k, [(r or {}).get("counters", {}).get(k) for r in runs]))
        if counters_rows:
            L.append("")
            L.append("| benchmark | counter | min / med / max |")
            L.append("|---|---|---|")
            for name, k, vals in counters_rows:
                L.append(f"| {shown(bench, name)} | {k} | {fmt3(vals)} |")
    L.append("")
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(L))
    os.replace(tmp, path)


def cmake_build_type(build_dir):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "none"
    except OSError:
        pass
    return "unknown"


def rewrite_from(a, benches):
    files = os.listdir(a.from_dir)
    results = {}
    started = None
    for bench in benches:
        runs = sorted(int(m.group(1)) for f in files for m in [re.fullmatch(re.escape(bench) + r"\.(\d+)\.json", f)] if m)
        if not runs:
            continue
        results[bench] = [read_run(a.from_dir, bench, r) for r in runs]
        a.runs = max(a.runs if results else 0, len(runs))
        try:
            with open(os.path.join(a.from_dir, f"{bench}.{runs[0]}.json")) as f:
                when = datetime.fromisoformat(json.load(f)["context"]["date"]).astimezone(timezone.utc)
            started = min(started, when) if started else when
        except (OSError, ValueError, KeyError):
            pass
    if not results:
        sys.exit(f"no raw output of the chosen programs in {a.from_dir}")
    results = dict(sorted(results.items(), key=lambda kv: min(os.path.getmtime(os.path.join(a.from_dir, f"{kv[0]}.{r['run']}.json"))
                                                                for r in kv[1] if os.path.exists(os.path.join(a.from_dir, f"{kv[0]}.{r['run']}.json")))))
    hog_file = os.path.join(a.from_dir, "hog")
    write_results(a, results, started or datetime.now(timezone.utc), os.path.exists(hog_file), a.out)
    log(f"wrote {a.out} from {a.from_dir}")
    return 0


def main():
    a = parse_args()
    a.build_dir = os.path.abspath(a.build_dir)
    benches = chosen_benches(a.benches)
    if a.list:
        print("\n".join(benches))
        return 0
    if a.from_dir:
        return rewrite_from(a, benches)
    if not a.no_build:
        build(a, benches)
    missing = [b for b in benches if not os.access(os.path.join(a.build_dir, "bin", b), os.X_OK)]
    if missing:
        log("not built (skipped): " + " ".join(missing))
    benches = [b for b in benches if b not in missing]
    work = tempfile.mkdtemp(prefix="zanvo-bench-")
    shops_dir = os.path.abspath(a.shops) if a.shops else os.path.join(work, "shops")
    json_dir = os.path.join(work, "runs")
    os.makedirs(shops_dir, exist_ok=True)
    os.makedirs(json_dir)
    log(f"shops and raw output in {work}")
    hog = Hog()

    def on_signal(signum, _frame):
        hog.stop()
        sys.exit(128 + signum)

    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    started = datetime.now(timezone.utc)
    results = {}
    try:
        if a.hog:
            hog.start()
            open(os.path.join(json_dir, "hog"), "w").close()
        for bench in benches:
            results[bench] = [run_once(a, bench, i, shops_dir, json_dir) for i in range(1, a.runs + 1)]
            # Written after each program, so an interrupted invocation still leaves what it measured.
            write_results(a, results, started, a.hog, a.out)
    finally:
        hog.stop()
    if not a.shops:
        shutil.rmtree(shops_dir, ignore_errors=True)
    log(f"wrote {a.out} (raw output kept in {json_dir})")
    errored = sorted({short_name(b["name"]) for rec in results.values() for r in rec for b in r["benchmarks"] if b.get("error_occurred")})
    if errored:
        log("benchmarks that stopped with an error: " + " ".join(errored))
    failed = [b for b, rec in results.items() if any(r.get("error") for r in rec)]
    if failed:
        log("with errors: " + " ".join(failed))
        return 1
    return 0


sys.exit(main())
PYTHON
