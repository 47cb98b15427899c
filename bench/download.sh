#!/usr/bin/env bash
# A package download as a person runs it: fresh `velmora-cli install` processes (a fresh data folder each, the
# package's SHA-256 given in the index, handed to `true` as the installer) against a real HTTP server on 127.0.0.1,
# next to the same bytes fetched, written and hashed by standard tools. The runs interleave; every run is printed,
# then the best and the median of each, and the ratios of the bests.
#
#   velmora        velmora-cli install of a 256 MiB package: read the index, download into the partial file while
#                  hashing it, check the SHA-256, sync, rename, hand over
#   tee|sha256sum  curl URL | tee FILE | sha256sum   (fetched, written and hashed; not synced)
#   curl -o        curl -o FILE URL                  (fetched and written only)
#   fixed cost     velmora-cli install of a 1 KiB package: the process, the index, the hand-over
#
# Usage: bench/download.sh [BUILD_DIR] [ROUNDS] [MIB]
#   BUILD_DIR defaults to build; VELMORA_CLI=/path/to/velmora-cli measures another build. ROUNDS (default 7), MIB
#   the package's size (default 256).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-7}"
mib="${3:-256}"
cli="${VELMORA_CLI:-$build/src/cli/velmora-cli}"
[[ -x "$cli" ]] || { echo "download: $cli is missing (build it first)" >&2; exit 1; }
command -v curl >/dev/null || { echo "download: curl is missing" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-download-XXXXXX")"
trap 'rm -rf "$work"' EXIT

python3 - "$cli" "$work" "$rounds" "$mib" <<'PYTHON'
import functools, hashlib, http.server, json, os, shutil, statistics, subprocess, sys, threading, time

cli, work, rounds, mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
site = os.path.join(work, "site")
os.makedirs(os.path.join(site, "apps"))

def package(name, size):
    # A zip archive's start (only packages are handed over), then bytes that do not compress.
    block = b"PK\x03\x04" + os.urandom((1 << 20) - 4)
    digest = hashlib.sha256()
    with open(os.path.join(site, "apps", name), "wb") as out:
        written = 0
        while written < size:
            part = block[: min(len(block), size - written)]
            out.write(part)
            digest.update(part)
            written += len(part)
            block = block[1:] + block[:1]
    return digest.hexdigest()

def entry(name, sha):
    return {"title": name, "summary": {"en": name}, "author": "bench", "category": "tools", "app_type": "uwp",
            "os": "Phone 10", "version": "1.0", "latest_version": "1.0", "icon": "icon.png",
            "app_url": f"apps/{name}/", "download_url": f"apps/{name}.appx", "sha256": sha}

index = {"repo_name": "Download bench", "creator": "bench", "last_updated": "2026-12-15",
         "packages": {"big": entry("big", package("big.appx", mib << 20)),
                      "small": entry("small", package("small.appx", 1024))}}
with open(os.path.join(site, "index.json"), "w") as out:
    json.dump(index, out)

class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=site))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"
url = f"{base}/apps/big.appx"
target = os.path.join(work, "out.appx")

def install(app):
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    def run():
        subprocess.run([cli, "--data-dir", data, "--system-repo", base, "install", app, "--launcher", "true"],
                       check=True, stdout=subprocess.DEVNULL)
    return run

def shell(command):
    def run():
        subprocess.run(["sh", "-c", command], check=True, stdout=subprocess.DEVNULL)
    return run

def clean():
    if os.path.exists(target):
        os.remove(target)

commands = {
    "velmora": install("big"),
    "tee|sha256sum": shell(f"curl -sf '{url}' | tee '{target}' | sha256sum"),
    "curl -o": shell(f"curl -sf -o '{target}' '{url}'"),
    "fixed cost": install("small"),
}
times = {name: [] for name in commands}
for round_ in range(rounds + 1):  # the first round warms up and is not counted
    for name, run in commands.items():
        start = time.perf_counter()
        run()
        elapsed = time.perf_counter() - start
        clean()
        if round_ > 0:
            times[name].append(elapsed)
            print(f"round {round_}  {name:<14} {elapsed:7.3f} s", flush=True)

print(f"\n{mib} MiB over {base} (Python's http.server), {rounds} rounds")
for name, values in times.items():
    print(f"{name:<14} best {min(values):7.3f} s  median {statistics.median(values):7.3f} s")
best = {name: min(values) for name, values in times.items()}
print(f"velmora / tee|sha256sum  {best['velmora'] / best['tee|sha256sum']:.2f}x (bests)")
print(f"velmora / curl -o        {best['velmora'] / best['curl -o']:.2f}x (bests)")
server.shutdown()
PYTHON
