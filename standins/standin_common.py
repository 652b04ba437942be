"""What the map services' stand-ins share: the command line of the stand-in
convention (--port PORT --data-dir DIR), a threaded HTTP/1.1 server on
127.0.0.1 that answers GET /health, the usage policy's User-Agent check, a
request log in the data folder, and a clean stop on SIGTERM.

Standard library only. Each stand-in's `run` imports this file from its
parent folder.
"""
import argparse
import json
import os
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# User-Agents that only name an HTTP library: the public services refuse them.
STOCK_AGENTS = ("curl/", "wget/", "python-urllib", "python-requests", "go-http-client", "java/", "okhttp")


def parse_args(description, extra=None):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--port", type=int, required=True, help="port on 127.0.0.1")
    parser.add_argument("--data-dir", required=True, help="folder for the request log (the only place written)")
    if extra:
        extra(parser)
    return parser.parse_args()


def agent_refusal(user_agent):
    """The reason a request's User-Agent is refused, or None."""
    if not user_agent or not user_agent.strip():
        return "Access denied: requests must identify the application with a User-Agent."
    if user_agent.strip().lower().startswith(STOCK_AGENTS):
        return "Access denied: a library's default User-Agent does not identify the application."
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as the public services
    server_version = "VeskStandin/1"
    # A body written after its headers would otherwise wait for the client's
    # delayed acknowledgement on a kept-alive connection (about 40 ms).
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):  # the request log replaces stderr chatter
        pass

    def send_body(self, status, body, content_type, headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        # Logged before the answer leaves: a client that has its answer reads
        # a log that already holds the request.
        if getattr(self, "_to_record", False):
            self._to_record = False
            self.record(status)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def record(self, status):
        self.server.log_request_line({
            "time": round(time.time(), 4),
            "path": self.path,
            "status": status,
            "user_agent": self.headers.get("User-Agent", ""),
        })

    def do_GET(self):
        if self.path == "/health":
            self.send_body(200, "ok\n", "text/plain; charset=utf-8")
            return
        self._to_record = True
        refusal = agent_refusal(self.headers.get("User-Agent"))
        if refusal:
            self.send_body(403, refusal + "\n", "text/plain; charset=utf-8")
            return
        status = self.answer()
        if self._to_record:  # an answer not sent through send_body
            self._to_record = False
            self.record(status)

    def answer(self):  # overridden: sends the answer, returns its status
        self.send_body(404, "Not Found\n", "text/plain; charset=utf-8")
        return 404


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, handler, data_dir):
        super().__init__(("127.0.0.1", port), handler)
        os.makedirs(data_dir, exist_ok=True)
        self._log = open(os.path.join(data_dir, "requests.log"), "a", encoding="utf-8")
        self._lock = threading.Lock()

    def log_request_line(self, entry):
        with self._lock:
            self._log.write(json.dumps(entry) + "\n")
            self._log.flush()


def serve(server):
    """Serves until SIGTERM or SIGINT, then stops cleanly."""
    def stop(signum, frame):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("listening on http://127.0.0.1:%d/" % server.server_address[1], file=sys.stderr, flush=True)
    server.serve_forever()
    server.server_close()
