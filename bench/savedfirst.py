#!/usr/bin/env python3
"""The start of the application as a person meets it, on the bundled sample repository and one data folder:

  first    an empty data folder, the server answering at once
  delayed  the same folder, the server answering every request after 4 s
  stalled  the same folder, the server accepting every connection and never answering

Each start is a fresh `velmora` (offscreen) timed from its launch to the featured application on the home page
("featured shown") and to its picture drawn ("picture shown", or "picture failed" when it could not be had). The
second and third starts are compared with the first. Every run of every round is printed.

The featured application is picked at random on every start, so its picture can be shown without the server only
when an earlier start of the round showed the same one; with --one-app the index is served with the sample's first
application alone, so that every start features it and the pictures' times compare.

Usage: bench/savedfirst.py [BUILD_DIR] [ROUNDS] [PORT] [--one-app]   (defaults: build, 3, 8101)
"""
import functools, json, http.server, os, shutil, socketserver, statistics, subprocess, sys, tempfile, threading, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
one_app = "--one-app" in sys.argv
args = [a for a in sys.argv[1:] if a != "--one-app"]
build = args[0] if len(args) > 0 else "build"
rounds = int(args[1]) if len(args) > 1 else 3
port = int(args[2]) if len(args) > 2 else 8101
app = os.path.join(root, build, "src/app/velmora")
site = os.path.join(root, "examples/sample-repo")
if not os.access(app, os.X_OK):
    sys.exit(f"savedfirst: {app} is missing (build it first)")

mode = {"now": "first"}
held = []  # the stalled connections, kept open until the run ends


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def handle(self):
        if mode["now"] == "stalled":
            held.append(self.connection)  # accepted; nothing is read or answered
            while mode["now"] == "stalled":
                time.sleep(0.05)
            return
        super().handle()

    def do_GET(self):
        if mode["now"] == "delayed":
            time.sleep(4)
        if self.path.endswith(".json"):
            # The sample names its own addresses for `velmora-cli serve`'s default port.
            path = self.translate_path(self.path)
            try:
                with open(path, "rb") as f:
                    body = f.read().replace(b"127.0.0.1:8080", f"127.0.0.1:{port}".encode())
                if one_app and self.path.endswith("/index.json"):
                    index = json.loads(body)
                    first = next(iter(index["packages"]))
                    index["packages"] = {first: index["packages"][first]}
                    body = json.dumps(index).encode()
            except OSError:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


server = Server(("127.0.0.1", port), functools.partial(Handler, directory=site))
threading.Thread(target=server.serve_forever, daemon=True).start()


def start(data, limit=90.0):
    """Seconds from launch to the featured application and to its picture (or its failure)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_LOGGING_RULES="velmora.timing.info=true")
    begin = time.perf_counter()
    process = subprocess.Popen([app, "--data-dir", data, "--system-repo", f"http://127.0.0.1:{port}",
                                "--lang", "en-US"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                               text=True)
    featured = picture = None
    outcome, name = "none", ""
    timer = threading.Timer(limit, process.kill)
    timer.start()
    for line in process.stderr:
        now = time.perf_counter() - begin
        if "featured shown" in line and featured is None:
            featured = now
        elif "featured picture shown" in line or "featured picture failed" in line:
            picture, outcome = now, ("shown" if "featured picture shown" in line else "failed")
            name = line.split(":", 2)[-1].strip()
            break
    timer.cancel()
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return featured, picture, outcome, name


# The featured application is picked at random on every start: its picture can be shown without the server only
# when an earlier start of the round showed it. The ratios are of the starts whose picture was seen before.
runs = {"first": [], "delayed": [], "stalled": []}
fmt = lambda v: "   -   " if v is None else f"{v * 1000:7.0f}"
for r in range(rounds):
    data = tempfile.mkdtemp(prefix="velmora-savedfirst-")
    seen = set()
    for kind in ("first", "delayed", "stalled"):
        mode["now"] = kind
        featured, picture, outcome, name = start(data)
        mode["now"] = "first"  # lets the stalled connections go
        for connection in held:
            try:
                connection.close()
            except OSError:
                pass
        held.clear()
        before = name in seen
        if outcome == "shown":
            seen.add(name)
        runs[kind].append((featured, picture, outcome, before or kind == "first"))
        print(f"round {r + 1} {kind:<8} featured {fmt(featured)} ms  picture {fmt(picture)} ms ({outcome}; "
              f"{name}{', seen before' if before else ''})", flush=True)
    shutil.rmtree(data, ignore_errors=True)

print("ratios to the first start of the same round, featured / picture (starts whose picture was seen before):")
for kind in ("delayed", "stalled"):
    ratios = [(o[0] / f[0], o[1] / f[1]) for f, o in zip(runs["first"], runs[kind])
              if f[0] and f[1] and o[0] and o[1] and o[3] and f[2] == "shown"]
    featured = [o[0] / f[0] for f, o in zip(runs["first"], runs[kind]) if f[0] and o[0]]
    text = " ".join(f"{a:.2f}/{b:.2f}" for a, b in ratios)
    picture = statistics.median(b for _, b in ratios) if ratios else float("nan")
    print(f"  {kind:<8} {text}\n           median featured ratio {statistics.median(featured):.2f} (every start), "
          f"median picture ratio {picture:.2f} (target <= 1.25)")
server.shutdown()
