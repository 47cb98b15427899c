#!/usr/bin/env python3
"""The home page of velmora while 200 repositories answer, read as a screen reader reads it.

    bench/home_arrivals.py [VELMORA] [--spread SECONDS] [--at 2,6]   (defaults: build/src/app/velmora, 4, 2,6)

Serves 200 repositories on 127.0.0.1: 120 that answer with a catalog of 40 applications (each after a delay drawn
evenly between 0 and SPREAD seconds, as distant servers answer; 0 answers at once), 40 that answer 503, 20 whose
port refuses the connection and 20 that answer after 25 s. Starts velmora under xvfb-run (1280x800) with a data
folder whose registry holds the 200, in a D-Bus session of its own with the accessibility bus, and reads the home
page through AT-SPI (pyatspi) at each time given after the start: the page's summary line ("Read: N of 200. Could
not be read: M."), and the repository cards by health. Prints one line per reading with the time it took to read.
Run it with /usr/bin/python3 (pyatspi is Debian's python3-pyatspi)."""
import functools, http.server, json, os, random, shutil, socket, subprocess, sys, tempfile, threading, time

FAST, FAILING, REFUSED, SLOW = 120, 40, 20, 20
SLOW_SECONDS = 25


def probe(velmora, data, system, times):
    """Runs inside the private session: starts the accessibility bus and the application and reads the page."""
    import pyatspi
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    time.sleep(1.0)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    start = time.monotonic()
    app = subprocess.Popen([velmora, "--data-dir", data, "--system-repo", system, "--lang", "en-US"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # A first walk finds the summary line, which is then read first at each time, in one call.
        time.sleep(max(0.0, start + min(times) / 2 - time.monotonic()))
        line = None
        while line is None and time.monotonic() < start + min(times):
            line = find_summary(pyatspi)
        for at in times:
            time.sleep(max(0.0, start + at - time.monotonic()))
            began = time.monotonic() - start
            first = f"{line.name} (at {time.monotonic() - start:.2f} s)" if line is not None else None
            summary, cards = read_home(pyatspi, start)
            summary = first or summary
            took = time.monotonic() - start - began
            health = {}
            for name in cards:
                state = name.split(", ", 1)[1].split(":")[0] if ", " in name else "?"
                health[state] = health.get(state, 0) + 1
            failing = sorted(n.split(", ", 1)[0] for n in cards
                             if any(k in n for k in (", Unreachable", ", Not a catalog", ", Refused", ", Too large")))
            print(f"at {at:4.1f} s (read {began:5.2f}-{began + took:5.2f} s): {summary or 'no summary yet'}; "
                  f"cards {len(cards)}: " + ", ".join(f"{k} {v}" for k, v in sorted(health.items())), flush=True)
            print(f"          failing named: {len(failing)}" + (f" ({failing[0]} … {failing[-1]})" if failing else ""),
                  flush=True)
    finally:
        app.terminate()
        app.wait(10)
        bus.terminate()


def page_nodes(pyatspi):
    """The accessible objects of velmora's window in the order of the page (the summary comes before the repository
    cards); a list entry is given but not entered: what is inside a card is not needed."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is None or "velmora" not in (application.name or "").lower():
            continue
        stack = [application]
        while stack:
            node = stack.pop()
            try:
                name, role = node.name or "", node.getRole()
            except Exception:
                continue
            yield node, name, role
            if role == pyatspi.ROLE_LIST_ITEM:
                continue
            try:
                stack.extend(reversed([node.getChildAtIndex(c) for c in range(node.childCount)]))
            except Exception:
                pass


def find_summary(pyatspi):
    """The accessible object of the page's summary line; none before the page shows it."""
    for node, name, _ in page_nodes(pyatspi):
        if name.startswith("Read: "):
            return node
    time.sleep(0.05)
    return None


def read_home(pyatspi, start):
    """The summary line (with when it was read) and the names of the repository cards, a card being a list entry
    named "repository, health"."""
    summary, cards = None, []
    for _, name, role in page_nodes(pyatspi):
        if name.startswith("Read: ") and " of " in name and summary is None:
            summary = f"{name} (at {time.monotonic() - start:.2f} s)"
        if role == pyatspi.ROLE_LIST_ITEM and ", " in name:
            cards.append(name)
    return summary, cards


def main():
    args = sys.argv[1:]
    if args and args[0] == "--probe":
        probe(args[1], args[2], args[3], [float(t) for t in args[4].split(",")])
        return
    velmora = "build/src/app/velmora"
    spread, times = 4.0, "2,6"
    while args:
        arg = args.pop(0)
        if arg == "--spread":
            spread = float(args.pop(0))
        elif arg == "--at":
            times = args.pop(0)
        else:
            velmora = arg
    work = tempfile.mkdtemp(prefix="velmora-home-arrivals-")
    site = os.path.join(work, "site")
    categories = ["games", "tools", "music+video", "education", "social"]
    for r in range(FAST + FAILING + SLOW):
        os.makedirs(os.path.join(site, f"r{r}"))
        apps = {f"com.bench.r{r}.app{a}": {"title": f"App {r}.{a}", "summary": "An application",
                                           "category": categories[(r + a) % len(categories)], "app_type": "uwp"}
                for a in range(40)}
        with open(os.path.join(site, f"r{r}", "index.json"), "w") as f:
            json.dump({"repo_name": f"Repository {r}", "creator": "bench", "packages": apps}, f)
    rng = random.Random(33)
    delays = {f"/r{r}/": rng.uniform(0, spread) for r in range(FAST)}
    delays.update({f"/r{r}/": SLOW_SECONDS for r in range(FAST + FAILING, FAST + FAILING + SLOW)})

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            folder = self.path[: self.path.index("/", 1) + 1] if self.path.count("/") > 1 else self.path
            number = int(folder.strip("/")[1:]) if folder.strip("/")[1:].isdigit() else -1
            if FAST <= number < FAST + FAILING:
                self.send_error(503)
                return
            time.sleep(delays.get(folder, 0))
            super().do_GET()

    class Server(http.server.ThreadingHTTPServer):
        request_queue_size = 256
        daemon_threads = True

    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    # A port that refuses: bound, then closed.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    refused = f"http://127.0.0.1:{closed.getsockname()[1]}"
    closed.close()

    data = os.path.join(work, "data")
    os.makedirs(data)
    urls = [f"{base}/r{r}" for r in range(FAST + FAILING)]
    urls += [f"{refused}/r{r}" for r in range(FAST + FAILING, FAST + FAILING + REFUSED)]
    urls += [f"{base}/r{r}" for r in range(FAST + FAILING, FAST + FAILING + SLOW)]
    random.Random(7).shuffle(urls)  # the failing ones among the others, as a registry grows
    with open(os.path.join(data, "repositories.json"), "w") as f:
        json.dump([{"url": u} for u in urls], f)
    print(f"200 repositories: {FAST} answering within 0-{spread:g} s, {FAILING} answering 503, {REFUSED} refused, "
          f"{SLOW} answering after {SLOW_SECONDS} s", flush=True)
    try:
        subprocess.run(["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
                        sys.executable, os.path.abspath(__file__), "--probe", os.path.abspath(velmora), data,
                        urls[0], times], check=True)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
