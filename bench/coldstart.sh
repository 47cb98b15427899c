#!/usr/bin/env bash
# The catalog as a person meets it: fresh velmora-cli processes against a real HTTP server on 127.0.0.1, every
# figure a ratio of runs made side by side on this machine (the machine is shared and noisy; absolute times say
# little, ratios measured in one run do).
#
#   cold read        (categories on the 10,000-application index - the same on a one-application index
#                     - (curl of the large index - of the small one)) / simdjson's raw DOM parse of the large index
#   first search     (search zzzznomatch - categories, both on the large index) / simdjson's raw parse
#   memory           peak resident memory of the search run / size of the large index
#   ten repositories categories over ten 1.2 MB indexes, each answered after 100 ms / the same with one of them
#   second start     index bytes the server sent to a second categories run with the indexes unchanged
#   Markdown output  --json markdown of a 2 MB description / of a 1 MB one
#
# Usage: bench/coldstart.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR defaults to build (velmora-cli and bench_catalog are taken from it); VELMORA_CLI=/path/to/velmora-cli
#   measures another build of the command line against the same data. ROUNDS (default 5): each figure is the
#   median of that many runs, interleaved.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-5}"
cli="${VELMORA_CLI:-$build/src/cli/velmora-cli}"
catalog_bench="$build/bench/bench_catalog"
for tool in "$cli" "$catalog_bench"; do
    [[ -x "$tool" ]] || { echo "coldstart: $tool is missing (build it first)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "coldstart: curl is missing" >&2; exit 1; }

exec python3 - "$cli" "$catalog_bench" "$rounds" "$PWD/bench/generate_index.py" <<'PYTHON'
import functools, http.server, json, os, shutil, statistics, subprocess, sys, tempfile, threading, time

cli, catalog_bench, rounds, generator = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
work = tempfile.mkdtemp(prefix="velmora-coldstart-")
site = os.path.join(work, "site")

# ---- data
def generate(folder, count, seed):
    os.makedirs(os.path.join(site, folder), exist_ok=True)
    path = os.path.join(site, folder, "index.json")
    subprocess.run([sys.executable, generator, "--count", str(count), "--seed", str(seed), path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path

large = generate("large", 10000, 1)
generate("small", 1, 1)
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

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=site))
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

def curl(url):
    out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", url], check=True,
                         capture_output=True, text=True).stdout
    return float(out)

def parse_ms():
    out = subprocess.run([catalog_bench, "--only", "0", "--runs", "21", large], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if line.startswith("simdjson DOM parse"):
            return float(line[46:].split()[0]) / 1000
    sys.exit("coldstart: no reference figure from bench_catalog")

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

samples = {k: [] for k in ("cat_large", "cat_small", "search", "rss", "curl_large", "curl_small", "ten", "one",
                           "md1", "md2", "parse")}
# The reference parse is timed before the rounds, not among them: a process that has just freed a few hundred
# megabytes leaves the next one to fault its memory in afresh on a virtual machine, which would charge the next
# timed run for the reference's memory.
for _ in range(rounds):
    samples["parse"].append(parse_ms())
for _ in range(rounds):
    samples["curl_large"].append(curl(f"{base}/large/index.json"))
    samples["curl_small"].append(curl(f"{base}/small/index.json"))
    # The small run first: it stands between the large run and the previous round's Markdown runs, whose freed
    # memory the next process would otherwise fault in afresh (see the reference parse above).
    samples["cat_small"].append(run(["categories"], fresh("b"), f"{base}/small/")[0])
    samples["cat_large"].append(run(["categories"], fresh("a"), f"{base}/large/")[0])
    seconds, rss, _ = run(["search", "zzzznomatch"], fresh("c"), f"{base}/large/")
    samples["search"].append(seconds); samples["rss"].append(rss)
    samples["ten"].append(ten_repositories())
    samples["one"].append(run(["categories"], fresh("d"), f"{base}/{ten[0]}/")[0])
# The Markdown runs in rounds of their own, each size following the other as often as it leads: a run pays for
# the memory its predecessor freed, and a catalog run before the first of them would charge that one alone.
for i in range(rounds):
    for key, path in ((("md1", md1), ("md2", md2)) if i % 2 == 0 else (("md2", md2), ("md1", md1))):
        samples[key].append(run(["markdown", path], fresh("e"))[0])

# The second start: the same data folder twice, the server's count reset in between.
second = fresh("second")
_, _, first_out = run(["categories"], second, f"{base}/large/")
with sent_lock: sent.clear()
_, _, second_out = run(["categories"], second, f"{base}/large/")
with sent_lock: second_bytes = sum(v for k, v in sent.items() if k.endswith("index.json"))

m = {k: statistics.median(v) for k, v in samples.items()}
size = os.path.getsize(large)
figures = [
    ("cold read", (m["cat_large"] - m["cat_small"] - (m["curl_large"] - m["curl_small"])) / m["parse"], "<= 4"),
    ("first search", (m["search"] - m["cat_large"]) / m["parse"], "<= 3"),
    ("memory", m["rss"] * 1024 / size, "<= 4"),
    ("ten repositories", m["ten"] / m["one"], "<= 1.5"),
    ("second start", second_bytes, "0"),
    ("Markdown output", m["md2"] / m["md1"], "<= 2.2"),
]
print(f"velmora-cli: {cli}; index {size / 1e6:.1f} MB; medians of {rounds} rounds")
print(f"  categories large {m['cat_large'] * 1e3:.0f} ms, small {m['cat_small'] * 1e3:.0f} ms; curl large "
      f"{m['curl_large'] * 1e3:.0f} ms, small {m['curl_small'] * 1e3:.0f} ms; simdjson parse {m['parse'] * 1e3:.1f} ms")
print(f"  search {m['search'] * 1e3:.0f} ms, peak {m['rss'] / 1024:.0f} MB; ten repositories {m['ten'] * 1e3:.0f} ms,"
      f" one {m['one'] * 1e3:.0f} ms; markdown 1 MB {m['md1'] * 1e3:.0f} ms, 2 MB {m['md2'] * 1e3:.0f} ms")
print(f"  second start: {second_bytes} index bytes sent, same output: {first_out == second_out}")
print(f"{'figure':<18} {'value':>10}  target")
for name, value, target in figures:
    text = f"{value:d} B" if isinstance(value, int) else f"{value:.2f}"
    print(f"{name:<18} {text:>10}  {target}")
server.shutdown()
shutil.rmtree(work, ignore_errors=True)
PYTHON
