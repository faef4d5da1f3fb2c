#!/usr/bin/python3
"""Serves httpbin on 127.0.0.1 with a port the system chooses.

    httpbin_server.py STATE_DIR

Once the server answers, its port is written to STATE_DIR/port (through a
rename, so that a reader never sees a partial file). The server runs until
it is killed; httpbin-fixture starts and stops it.
"""

import os
import socket
import sys
import threading
import time
import urllib.request

from httpbin import app
from werkzeug.serving import run_simple


def bound_port():
    # run_simple binds and listens before it serves, and publishes the
    # listening socket in WERKZEUG_SERVER_FD; a duplicate of that socket
    # tells which port port 0 became.
    while "WERKZEUG_SERVER_FD" not in os.environ:
        time.sleep(0.01)
    fd = int(os.environ["WERKZEUG_SERVER_FD"])
    with socket.fromfd(fd, socket.AF_INET, socket.SOCK_STREAM) as listener:
        return listener.getsockname()[1]


def announce(state_dir):
    port = bound_port()
    url = "http://127.0.0.1:%d/get" % port
    for _ in range(500):
        try:
            with urllib.request.urlopen(url, timeout=2) as reply:
                reply.read()
            break
        except OSError:
            time.sleep(0.02)
    partial = os.path.join(state_dir, "port.partial")
    with open(partial, "w") as out:
        out.write("%d\n" % port)
    os.replace(partial, os.path.join(state_dir, "port"))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: httpbin_server.py STATE_DIR")
    threading.Thread(target=announce, args=(sys.argv[1],), daemon=True).start()
    # Threaded, so that a slow endpoint (/delay) holds up no other test.
    run_simple("127.0.0.1", 0, app, threaded=True)


if __name__ == "__main__":
    main()
