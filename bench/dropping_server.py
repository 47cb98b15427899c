#!/usr/bin/env python3
"""A one-package repository on 127.0.0.1 whose package download breaks, for trying resumed downloads by hand.

    python3 bench/dropping_server.py --size-mib 48 --ranges        # drops once at half, then honours Range
    python3 bench/dropping_server.py --size-mib 48                 # drops once at half, ignores Range
    python3 bench/dropping_server.py --size-mib 48 --rate-kib 256  # no drop, a slow body (to try a cancel)

The first line of standard output is the repository's address; the package is written to --package-file so that
the installed copy can be compared with it. Every request of the package is logged on standard error with its
Range and If-Range, and the total of body bytes sent so far.
"""

import argparse
import http.server
import json
import random
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--size-mib", type=int, default=48)
    parser.add_argument("--ranges", action="store_true", help="honour Range (with If-Range) after the drop")
    parser.add_argument("--drop-at", type=float, default=0.5, help="share of the body sent before the one drop")
    parser.add_argument("--no-drop", action="store_true")
    parser.add_argument("--rate-kib", type=int, default=0, help="send the body at this rate (0: as fast as it goes)")
    parser.add_argument("--package-file", default="/tmp/velmora-big.appx")
    args = parser.parse_args()

    body = b"PK\x03\x04" + random.Random(1).randbytes(args.size_mib * 1024 * 1024 - 4)
    with open(args.package_file, "wb") as f:
        f.write(body)
    etag = '"big-1"'
    state = {"requests": 0, "sent": 0}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def send_bytes(self, data):
            step = 65536
            for start in range(0, len(data), step):
                piece = data[start:start + step]
                self.wfile.write(piece)
                with lock:
                    state["sent"] += len(piece)
                if args.rate_kib:
                    time.sleep(len(piece) / (args.rate_kib * 1024))

        def do_GET(self):
            base = "http://127.0.0.1:%d" % self.server.server_address[1]
            if self.path.split("?")[0] == "/index.json":
                index = {"repo_name": "Big", "creator": "bench", "last_updated": "2026-12-15",
                         "packages": {"big": {"title": "Big", "summary": "A large package", "category": "tools",
                                              "app_type": "uwp", "version": "1.0", "latest_version": "1.0",
                                              "app_url": base + "/big/", "download_url": base + "/big/big.appx"}}}
                data = json.dumps(index).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data)
                return
            if self.path.split("?")[0] != "/big/big.appx":
                self.send_error(404)
                return
            with lock:
                state["requests"] += 1
                number = state["requests"]
            asked = self.headers.get("Range", "")
            if_range = self.headers.get("If-Range", "")
            start = 0
            if args.ranges and asked.startswith("bytes=") and asked.endswith("-") and if_range in ("", etag):
                start = int(asked[6:-1])
            status = 206 if start else 200
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("ETag", etag)
            self.send_header("Accept-Ranges", "bytes" if args.ranges else "none")
            if start:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))
            self.send_header("Content-Length", str(len(body) - start))
            self.send_header("Connection", "close")
            self.end_headers()
            part = body[start:]
            if number == 1 and not args.no_drop:
                part = part[:int(len(body) * args.drop_at)]
            try:
                self.send_bytes(part)
            except (BrokenPipeError, ConnectionResetError):
                pass
            with lock:
                print("request %d: %d Range=%r If-Range=%r, body bytes sent in all: %d"
                      % (number, status, asked, if_range, state["sent"]), file=sys.stderr, flush=True)
            self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("http://127.0.0.1:%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
