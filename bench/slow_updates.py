#!/usr/bin/env python3
"""The update check of velmora-cli against repositories that answer late, as distant servers do.

    bench/slow_updates.py [VELMORA_CLI] [ROUNDS] [REPOSITORIES] [DELAY_MS]   (defaults: build/src/cli/velmora-cli 5 20 100)

Serves REPOSITORIES "packages" indexes of 5,000 packages each on 127.0.0.1, every answer DELAY_MS late, tracks 100
applications of each (half of them with an update) and times fresh `velmora-cli --json updates` processes: all
repositories, then the first alone. Prints every run, the medians, their ratio and the updates found.

Beside it, interleaved, the same job done by a fair reference: one `curl --parallel` process that asks every index at
once with If-Modified-Since from its copy on disk (so that an unchanged index is not sent again, as velmora-cli's
cache has it), then bench/walk_index.cpp (simdjson, built here from libsimdjson-dev) parsing and walking each. Its
ratio is what this machine allows: fresh memory costs far more here than on a phone, and twenty indexes read at
once take twenty times the memory of one."""
import functools, http.server, json, os, shutil, statistics, subprocess, sys, tempfile, threading, time

cli = sys.argv[1] if len(sys.argv) > 1 else "build/src/cli/velmora-cli"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
count = int(sys.argv[3]) if len(sys.argv) > 3 else 20
delay = (int(sys.argv[4]) if len(sys.argv) > 4 else 100) / 1000
work = tempfile.mkdtemp(prefix="velmora-slow-updates-")

for r in range(count):
    os.makedirs(os.path.join(work, "site", f"r{r}"))
    packages = {f"com.bench.r{r}.app{p}": {"name": f"Application {p}", "latest_version": f"1.{p % 7}.{p % 13}.0",
                                           "app_url": f"apps/{p}/", "icon": "icon.png"} for p in range(5000)}
    with open(os.path.join(work, "site", f"r{r}", "index.json"), "w") as f:
        json.dump({"repo_name": f"Slow {r}", "packages": packages}, f)

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        time.sleep(delay)
        super().do_GET()

class Server(http.server.ThreadingHTTPServer):
    # The standard backlog of five drops the connections of twenty repositories asked at once, which then wait a
    # second for the system to try again: a figure of the server, not of the client.
    request_queue_size = 128

server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=os.path.join(work, "site")))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

def data_dir(name, repositories):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    tracked = [{"id": f"com.bench.r{r}.app{(i * 37) % 5000}", "name": f"Application {i}",
                "version": "1.0" if i % 2 else "9.0", "repoUrl": f"{base}/r{r}/"}
               for i in range(100) for r in repositories]
    with open(os.path.join(path, "installed_apps.json"), "w") as f:
        json.dump(tracked, f)
    return path

def run(path):
    start = time.perf_counter()
    out = subprocess.run([cli, "--data-dir", path, "--json", "updates"], check=True, capture_output=True).stdout
    return (time.perf_counter() - start) * 1000, json.loads(out)

walker = None
if shutil.which("curl") and shutil.which("g++") and subprocess.run(["pkg-config", "--exists", "simdjson"]).returncode == 0:
    walker = os.path.join(work, "walk_index")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "simdjson"], capture_output=True, text=True).stdout.split()
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "walk_index.cpp")
    subprocess.run(["g++", "-std=c++20", "-O2", "-o", walker, source, *flags], check=True)

def reference(name, repositories):
    """Milliseconds of one fresh `curl --parallel` of the indexes (unchanged ones answered 304) and a walk of each."""
    folder = os.path.join(work, "reference-" + name)
    os.makedirs(folder, exist_ok=True)
    asks, files = [], []
    for r in repositories:
        copy = os.path.join(folder, f"{r}.json")
        asks += ["-R", "-z", copy, "-o", copy, f"{base}/r{r}/index.json"]
        files.append(copy)
    start = time.perf_counter()
    subprocess.run(["curl", "-s", "--parallel", "--parallel-immediate", "--parallel-max", str(len(files)), *asks],
                   check=True, stderr=subprocess.DEVNULL)
    subprocess.run([walker, *files], check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000

everything, first = data_dir("all", range(count)), data_dir("one", [0])
run(everything), run(first)  # the first read of each fills the cache; every round after reads unchanged indexes
if walker:
    reference("all", range(count)), reference("one", [0])
all_ms, one_ms, ref_all_ms, ref_one_ms = [], [], [], []
for _ in range(rounds):
    ms, found_all = run(everything); all_ms.append(ms)
    ms, found_one = run(first); one_ms.append(ms)
    if walker:
        ref_all_ms.append(reference("all", range(count)))
        ref_one_ms.append(reference("one", [0]))
# The first check: a fresh data folder each time, every index read whole (the server's answers to both runs of a
# round are the same files).
first_all_ms, first_one_ms, first_ref_all_ms, first_ref_one_ms = [], [], [], []
for i in range(rounds):
    first_all_ms.append(run(data_dir("first-all", range(count)))[0])
    first_one_ms.append(run(data_dir("first-one", [0]))[0])
    if walker:
        first_ref_all_ms.append(reference(f"first-all-{i}", range(count)))
        first_ref_one_ms.append(reference(f"first-one-{i}", [0]))
def runs(values):
    return " ".join(f"{v:.0f}" for v in values)
print(f"{count} repositories, answers {delay * 1000:.0f} ms late, {rounds} rounds (every run in ms, then the median)")
print(f"all: {runs(all_ms)} | {statistics.median(all_ms):.0f} ms, {len(found_all)} updates")
print(f"one: {runs(one_ms)} | {statistics.median(one_ms):.0f} ms, {len(found_one)} updates")
print(f"all / one: {statistics.median(all_ms) / statistics.median(one_ms):.2f}")
print(f"first check, all: {runs(first_all_ms)} | {statistics.median(first_all_ms):.0f} ms")
print(f"first check, one: {runs(first_one_ms)} | {statistics.median(first_one_ms):.0f} ms")
print(f"first check, all / one: {statistics.median(first_all_ms) / statistics.median(first_one_ms):.2f}")
if walker:
    print(f"first check, reference all: {runs(first_ref_all_ms)} | {statistics.median(first_ref_all_ms):.0f} ms")
    print(f"first check, reference one: {runs(first_ref_one_ms)} | {statistics.median(first_ref_one_ms):.0f} ms")
    print(f"first check, reference all / one: "
          f"{statistics.median(first_ref_all_ms) / statistics.median(first_ref_one_ms):.2f}")
if walker:
    print(f"reference all: {runs(ref_all_ms)} | {statistics.median(ref_all_ms):.0f} ms")
    print(f"reference one: {runs(ref_one_ms)} | {statistics.median(ref_one_ms):.0f} ms")
    print(f"reference all / one: {statistics.median(ref_all_ms) / statistics.median(ref_one_ms):.2f}")
print("same updates as the first repository's, in order:",
      [u["Id"] if "Id" in u else u.get("id") for u in found_all[:len(found_one)]] ==
      [u["Id"] if "Id" in u else u.get("id") for u in found_one])
server.shutdown()
