#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1 for a browser.

    python3 tools/serve-web.py DIR [PORT] [--plain]

Every answer carries the two headers that make the page cross-origin
isolated (Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp), so that the page can give the
engine its commands through shared memory. --plain leaves them out, as a
plain static host does (the page then sends its commands as messages).
PORT is 8000 unless given; 0 picks a free port, and the port taken is
printed on the first line either way.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".css": "text/css",
        ".png": "image/png",
    }

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    flags = [a for a in argv if a.startswith("--")]
    if len(args) not in (1, 2) or any(f != "--plain" for f in flags):
        sys.stderr.write("usage: serve-web.py DIR [PORT] [--plain]\n")
        return 2
    try:
        port = int(args[1]) if len(args) == 2 else 8000
    except ValueError:
        sys.stderr.write("serve-web.py: the port is a number\n")
        return 2
    handler = functools.partial(Handler, directory=args[0])
    Handler.isolated = "--plain" not in flags
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"Serving {args[0]} at http://127.0.0.1:{server.server_address[1]}/"
              f"{'' if Handler.isolated else ' (not isolated)'}", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
