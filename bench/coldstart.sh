#!/usr/bin/env bash
# The catalog as a person meets it: fresh velmora-cli processes against a real HTTP server on 127.0.0.1, each
# measured against a fresh process of a reference made of the same steps: curl fetching the index, piped into a
# small simdjson program (bench/walk_index.cpp, built here from libsimdjson-dev with glibc's default heap) that
# parses it and visits every entry. The runs interleave, and every figure is a ratio of runs of the same round; every
# run is printed, not only the medians, so that the noise of this shared machine shows.
#
#   cold read        categories on the 10,000-application index / the reference on the same index
#   first search     search zzzznomatch on the same index / the reference
#   memory           peak resident memory of the search run / size of the index
#   ten repositories categories over ten 1.2 MB indexes, each answered after 100 ms / the same with one of them;
#                    beside it the reference's own ratio: ten `curl | walk` pipelines at once / one of them
#   second start     a second categories run in the same data folder, the index unchanged / the first run (5
#                    pairs); also the index bytes the server sent it and the bytes of files it wrote
#   Markdown output  --json markdown of a 2 MB description / of a 1 MB one
#
# Usage: bench/coldstart.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR defaults to build (velmora-cli is taken from it); VELMORA_CLI=/path/to/velmora-cli measures another
#   build of the command line against the same data. ROUNDS (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-7}"
cli="${VELMORA_CLI:-$build/src/cli/velmora-cli}"
[[ -x "$cli" ]] || { echo "coldstart: $cli is missing (build it first)" >&2; exit 1; }
command -v curl >/dev/null || { echo "coldstart: curl is missing" >&2; exit 1; }
pkg-config --exists simdjson || { echo "coldstart: libsimdjson-dev is missing" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-coldstart-XXXXXX")"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -o "$work/walk_index" bench/walk_index.cpp $(pkg-config --cflags --libs simdjson)

exec python3 - "$cli" "$work" "$rounds" "$PWD/bench/generate_index.py" <<'PYTHON'
import functools, hashlib, http.server, os, shutil, statistics, subprocess, sys, threading, time

cli, work, rounds, generator = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
walker = os.path.join(work, "walk_index")
site = os.path.join(work, "site")

# ---- data
def generate(folder, count, seed):
    os.makedirs(os.path.join(site, folder), exist_ok=True)
    path = os.path.join(site, folder, "index.json")
    subprocess.run([sys.executable, generator, "--count", str(count), "--seed", str(seed), path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path

large = generate("large", 10000, 1)
ten = [f"slow/r{i}" for i in range(10)]
for i, folder in enumerate(ten):
    generate(folder, 440, 100 + i)  # about 1.2 MB each

def markdown(size):
    words = ("fast simple clean modern offline cloud sync secure private light dark theme widget tile notes music "
             "video photo camera editor reader player browser map weather news chat").split()
    parts, total, n = [], 0, 0
    while total < size:
        w = [words[(n * 7 + k) % len(words)] for k in range(24)]
        block = (f"## {w[0].title()} {n}\n\n{' '.join(w[:8])} **{w[8]} {w[9]}** and *{w[10]}* with "
                 f"[{w[11]}](https://example.org/{n}) `{w[12]}` {' '.join(w[13:])}.\n\n"
                 f"- {w[1]} {w[2]}\n- **{w[3]}** {w[4]}\n- *{w[5]}* {w[6]}\n\n")
        parts.append(block); total += len(block.encode()); n += 1
    path = os.path.join(work, f"description-{size >> 20}mb.md")
    with open(path, "w") as f:
        f.write("".join(parts))
    return path

md1, md2 = markdown(1 << 20), markdown(2 << 20)

# ---- server: files of `site`, "/slow/..." answered after 100 ms, index bytes sent counted per path. Python's
# handler sends Last-Modified and answers If-Modified-Since with 304.
sent = {}
sent_lock = threading.Lock()

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path.startswith("/slow/"):
            time.sleep(0.1)
        super().do_GET()
    def copyfile(self, source, destination):
        count = 0
        while chunk := source.read(1 << 16):
            destination.write(chunk); count += len(chunk)
        with sent_lock:
            sent[self.path] = sent.get(self.path, 0) + count

class Server(http.server.ThreadingHTTPServer):
    # The standard backlog of five drops the connections of ten repositories asked at once, which then wait a
    # second for the system to try again: a figure of the server, not of the client.
    request_queue_size = 128

server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=site))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

# ---- runs
def run(args, data_dir=None, system_repo=None):
    """Seconds, peak resident kB and output of one fresh velmora-cli process."""
    command = [cli]
    if data_dir: command += ["--data-dir", data_dir]
    if system_repo: command += ["--system-repo", system_repo]
    command += ["--json"] + args
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"coldstart: {' '.join(command)} failed ({status})")
    return elapsed, usage.ru_maxrss, out

def fresh(name):
    path = os.path.join(work, "data", name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path

def reference(*urls):
    """Seconds of fresh `curl URL | walk_index` pipelines, one for each address, all started at once: from the
    start of the first curl to the end of the last process."""
    start = time.perf_counter()
    pipelines = []
    for url in urls:
        fetch = subprocess.Popen(["curl", "-s", url], stdout=subprocess.PIPE)
        walk = subprocess.Popen([walker], stdin=fetch.stdout, stdout=subprocess.DEVNULL)
        fetch.stdout.close()
        pipelines.append((url, fetch, walk))
    for url, fetch, walk in pipelines:
        if walk.wait() != 0 or fetch.wait() != 0:
            sys.exit(f"coldstart: the reference failed on {url}")
    return time.perf_counter() - start

# Ten registered repositories: the first is the system repository, the others are added once; each timed run gets
# a copy of that registry in a fresh folder.
registry = fresh("ten-registry")
for folder in ten[1:]:
    subprocess.run([cli, "--data-dir", registry, "--system-repo", f"{base}/{ten[0]}/", "repo", "add",
                    f"{base}/{folder}/"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
shutil.rmtree(os.path.join(registry, "cache"), ignore_errors=True)

def ten_repositories():
    data = os.path.join(work, "data", "ten")
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(registry, data)
    return run(["categories"], data, f"{base}/{ten[0]}/")[0]

samples = {k: [] for k in ("reference", "cat_large", "search", "rss", "ten", "one", "ref_ten", "ref_one", "md1",
                           "md2")}
ratios = {k: [] for k in ("cold read", "first search", "ten repositories", "reference's ten")}
for i in range(rounds):
    # Each round runs its processes in another order, so that none always follows the same one (a process pays for
    # the memory its predecessor freed on a virtual machine).
    steps = [
        ("reference", lambda: reference(f"{base}/large/index.json")),
        ("cat_large", lambda: run(["categories"], fresh("a"), f"{base}/large/")[0]),
        ("search", lambda: run(["search", "zzzznomatch"], fresh("c"), f"{base}/large/")),
    ]
    steps = steps[i % 3:] + steps[:i % 3]
    for key, step in steps:
        value = step()
        if key == "search":
            samples["search"].append(value[0]); samples["rss"].append(value[1])
        else:
            samples[key].append(value)
    samples["ten"].append(ten_repositories())
    samples["one"].append(run(["categories"], fresh("d"), f"{base}/{ten[0]}/")[0])
    ratios["cold read"].append(samples["cat_large"][-1] / samples["reference"][-1])
    ratios["first search"].append(samples["search"][-1] / samples["reference"][-1])
    ratios["ten repositories"].append(samples["ten"][-1] / samples["one"][-1])
    samples["ref_ten"].append(reference(*[f"{base}/{folder}/index.json" for folder in ten]))
    samples["ref_one"].append(reference(f"{base}/{ten[0]}/index.json"))
    ratios["reference's ten"].append(samples["ref_ten"][-1] / samples["ref_one"][-1])
# The Markdown runs in rounds of their own, each size following the other as often as it leads: a run pays for
# the memory its predecessor freed, and a catalog run before the first of them would charge that one alone.
for i in range(rounds):
    for key, path in ((("md1", md1), ("md2", md2)) if i % 2 == 0 else (("md2", md2), ("md1", md1))):
        samples[key].append(run(["markdown", path], fresh("e"))[0])

# The second start: pairs of runs in one fresh data folder, the index unchanged; the second run's time against the
# first's, the index bytes the server sent it, and the bytes of the data folder's files it wrote: a file counts
# whole when it is new, replaced (another inode) or its content changed; a file only touched (its modification time
# renewed) is not written.
def files_of(folder):
    state = {}
    for directory, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(directory, name)
            info = os.lstat(path)
            with open(path, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()
            state[path] = (info.st_ino, info.st_size, digest)
    return state

pairs, second_bytes, rewritten, same_output = [], 0, 0, True
for i in range(5):
    second = fresh("second")
    first_time, _, first_out = run(["categories"], second, f"{base}/large/")
    before = files_of(second)
    with sent_lock: sent.clear()
    second_time, _, second_out = run(["categories"], second, f"{base}/large/")
    with sent_lock: second_bytes = max(second_bytes, sum(v for k, v in sent.items() if k.endswith("index.json")))
    after = files_of(second)
    rewritten = max(rewritten, sum(state[1] for path, state in after.items() if before.get(path) != state))
    same_output = same_output and first_out == second_out
    pairs.append((first_time, second_time))

size = os.path.getsize(large)
print(f"velmora-cli: {cli}; index {size / 1e6:.1f} MB; {rounds} rounds, every run in ms (ratios per round)")
def row(name, values, unit="ms"):
    scale = 1e3 if unit == "ms" else 1
    print(f"  {name:<26} " + " ".join(f"{v * scale:7.0f}" if unit == "ms" else f"{v:7.2f}" for v in values))
row("reference (curl|simdjson)", samples["reference"])
row("categories", samples["cat_large"])
row("search zzzznomatch", samples["search"])
row("ten repositories", samples["ten"])
row("one repository", samples["one"])
row("reference ten", samples["ref_ten"])
row("reference one", samples["ref_one"])
row("markdown 1 MB", samples["md1"])
row("markdown 2 MB", samples["md2"])
row("search peak, x index", [r * 1024 / size for r in samples["rss"]], "x")
for name, values in ratios.items():
    row(name + ", ratio", values, "x")
row("first start", [p[0] for p in pairs])
row("second start", [p[1] for p in pairs])
row("second start, ratio", [p[1] / p[0] for p in pairs], "x")
print(f"  second start: at most {second_bytes} index bytes sent and {rewritten} bytes of files written; "
      f"same output: {same_output}")
figures = [
    ("cold read", statistics.median(ratios["cold read"]), "<= 1.0"),
    ("first search", statistics.median(ratios["first search"]), "-"),
    ("memory", max(samples["rss"]) * 1024 / size, "<= 3"),
    ("ten repositories", statistics.median(ratios["ten repositories"]), "<= 1.5"),
    ("  the reference's own ten / one", statistics.median(ratios["reference's ten"]), "-"),
    ("second start / first", statistics.median(p[1] / p[0] for p in pairs), "<= 0.6"),
    ("second start, files written", rewritten, "<= 1 MB"),
    ("Markdown output", statistics.median(samples["md2"]) / statistics.median(samples["md1"]), "<= 2.2"),
]
print(f"{'figure (median ratio; memory: the highest peak)':<48} {'value':>10}  target")
for name, value, target in figures:
    text = f"{value:d} B" if isinstance(value, int) else f"{value:.2f}"
    print(f"{name:<48} {text:>10}  {target}")
server.shutdown()
shutil.rmtree(work, ignore_errors=True)
PYTHON
