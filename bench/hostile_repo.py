#!/usr/bin/env python3
"""A hostile repository on 127.0.0.1, made on the spot: markup in every string (naming tracking pictures on this
server and local files), a title of a megabyte, and icons that are bombs: 10 GiB of zeros (streamed, never stored),
a progressive grey JPEG declaring 40000x40000, an SVG of a million rectangles (streamed), a PNG declaring 30000x30000
and a GIF of 200000 frames. Every request is written to the log, so a run shows what the application fetched.

    bench/hostile_repo.py --port 8765 --log requests.log [--icon zeros|jpeg|svg|png|gif] [--title-mib 1]

The application is then started with --system-repo http://127.0.0.1:8765 on a fresh --data-dir.
"""
import argparse
import json
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def crc(data):
    return struct.pack(">I", zlib.crc32(data) & 0xFFFFFFFF)


def png_declaring(width, height):
    raw = b"\x00" + b"\x00" * 4  # one row of a 4x1 grey picture
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    chunks = [(b"IHDR", ihdr), (b"IDAT", zlib.compress(raw)), (b"IEND", b"")]
    out = b"\x89PNG\r\n\x1a\n"
    for kind, data in chunks:
        out += struct.pack(">I", len(data)) + kind + data + crc(kind + data)
    return out


def jpeg_declaring(width, height):
    # A real 8x8 progressive grey JPEG from ImageMagick, its frame header then patched to the declared size.
    with tempfile.NamedTemporaryFile(suffix=".jpg") as out:
        subprocess.run(["convert", "-size", "8x8", "xc:gray50", "-colorspace", "Gray", "-interlace", "JPEG",
                        "-quality", "10", "-strip", out.name], check=True)
        data = bytearray(open(out.name, "rb").read())
    frame = data.find(b"\xff\xc2")
    if frame < 0:
        sys.exit("ImageMagick wrote no progressive frame")
    data[frame + 5:frame + 9] = struct.pack(">HH", height, width)
    return bytes(data)


def gif_frames(count):
    head = b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    frame = b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"
    return head + frame * count + b";"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=8765)
    parser.add_argument("--log", default="requests.log")
    parser.add_argument("--icon", default="zeros", choices=["zeros", "jpeg", "svg", "png", "gif"])
    parser.add_argument("--title-mib", type=int, default=1)
    args = parser.parse_args()
    base = "http://127.0.0.1:%d" % args.port

    def markup(name):
        return ('<b>T</b><i>%s</i><img src="%s/track/%s.png"><img src="file:///tmp/local.png">'
                '<a href="%s/track/%s-link">link</a>' % (name, base, name, base, name))

    icons = {"zeros": "/icons/zeros.png", "jpeg": "/icons/bomb.jpg", "svg": "/icons/rects.svg",
             "png": "/icons/big.png", "gif": "/icons/frames.gif"}
    apps = {
        "hostile": {
            "title": markup("title") + "x" * (args.title_mib * 1024 * 1024),
            "summary": markup("summary"),
            "author": markup("author"),
            "category": markup("category"),
            "app_type": "uwp",
            "version": markup("version"),
            "icon": base + icons[args.icon],
            "banner": base + "/icons/bomb.jpg",
            "app_url": base + "/apps/hostile/",
            "download_url": "apps/hostile/p.appx",
            "screenshots": [base + "/icons/big.png", "file:///tmp/local.png"],
        },
        "local": {
            "title": markup("local"),
            "summary": markup("local-summary"),
            "author": markup("local-author"),
            "category": "games",
            "app_type": "uwp",
            "icon": "file:///tmp/local.png",
            "app_url": base + "/apps/local/",
        },
    }
    index = json.dumps({"repo_name": markup("repo"), "creator": markup("creator"),
                        "last_updated": markup("updated"), "packages": apps}).encode()
    entry = json.dumps({"description": markup("description"), "capabilities": [markup("capability")],
                        "versions": [{"version": markup("v1"), "download_url": "a.appx"},
                                     {"version": markup("v2"), "download_url": "b.appx"}]}).encode()
    fixed = {"/index.json": (index, "application/json"), "/apps/hostile/entry.json": (entry, "application/json"),
             "/apps/local/entry.json": (entry, "application/json"),
             "/icons/bomb.jpg": (jpeg_declaring(40000, 40000), "image/jpeg"),
             "/icons/big.png": (png_declaring(30000, 30000), "image/png"),
             "/icons/frames.gif": (gif_frames(200000), "image/gif")}
    log = open(args.log, "w", buffering=1)
    started = time.monotonic()
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def do_GET(self):
            with lock:
                log.write("%.3f %s %s\n" % (time.monotonic() - started, self.path,
                                             self.headers.get("User-Agent", "-")))
            path = self.path.split("?")[0]
            try:
                if path in fixed:
                    body, kind = fixed[path]
                    self.send_response(200)
                    self.send_header("Content-Type", kind)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                elif path == "/icons/zeros.png":
                    # 10 GiB of zeros, declared, streamed until the client stops reading.
                    self.send_response(200)
                    self.send_header("Content-Type", "image/png")
                    self.send_header("Content-Length", str(10 * 1024 ** 3))
                    self.end_headers()
                    block = b"\x00" * (1024 * 1024)
                    for _ in range(10 * 1024):
                        self.wfile.write(block)
                elif path == "/icons/rects.svg":
                    # A million rectangles, streamed without a declared length.
                    self.send_response(200)
                    self.send_header("Content-Type", "image/svg+xml")
                    self.send_header("Connection", "close")
                    self.end_headers()
                    self.wfile.write(b'<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">\n')
                    for start in range(0, 1000000, 10000):
                        self.wfile.write(b"".join(b'<rect x="%d" y="%d" width="1" height="1"/>\n'
                                                  % (i % 1000, i // 1000) for i in range(start, start + 10000)))
                    self.wfile.write(b"</svg>\n")
                    self.close_connection = True
                else:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    print("serving %s" % base, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
