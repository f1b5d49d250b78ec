#!/usr/bin/python3
"""A pyftpdlib server for the wire tests, on 127.0.0.1 (or ::1 with --ipv6).

Usage: pyftpd_server.py ROOT USER PASV_MIN PASV_MAX [--anonymous] [--port=PORT] [--tls=CERT_AND_KEY_PEM]
                        [--rate=BYTES_PER_SECOND] [--ipv6]
The password comes in the environment (FERRIX_FTP_PASSWORD), not on the
command line where every process could read it.

Binds port 0 itself (or PORT, to come back where it was) and prints "READY <port>" once it listens, so the
fixture never races another program for the port. Prints
"UNAVAILABLE <reason>" and exits 3 when pyftpdlib is not installed.
The log (every command and reply) goes to stderr.
"""

import logging
import os
import sys


def main():
    try:
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer
    except ImportError as e:
        print("UNAVAILABLE pyftpdlib is not installed for %s (%s)"
              % (sys.executable, e), flush=True)
        return 3

    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 4:
        print("usage: pyftpd_server.py ROOT USER PASV_MIN PASV_MAX [--anonymous]",
              file=sys.stderr)
        return 2
    root, user, pasv_min, pasv_max = args
    password = os.environ.get("FERRIX_FTP_PASSWORD", "")

    logging.basicConfig(stream=sys.stderr, level=logging.DEBUG,
                        format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    if "--anonymous" in sys.argv[1:]:
        authorizer.add_anonymous(root)

    handler = FTPHandler
    tls = [a[6:] for a in sys.argv[1:] if a.startswith("--tls=")]
    if tls:
        try:
            from pyftpdlib.handlers import TLS_FTPHandler
        except ImportError as e:
            print("UNAVAILABLE pyftpdlib's TLS needs python3-openssl (%s)" % e, flush=True)
            return 3
        handler = TLS_FTPHandler
        handler.certfile = tls[0]
        handler.tls_control_required = True
        handler.tls_data_required = True
    rate = [int(a[7:]) for a in sys.argv[1:] if a.startswith("--rate=")]
    if rate:
        # Slow data, so a test can act while a transfer is under way. After
        # two bursts of the rate a connection sleeps about two seconds.
        from pyftpdlib.handlers import ThrottledDTPHandler
        ThrottledDTPHandler.read_limit = rate[0]
        ThrottledDTPHandler.write_limit = rate[0]
        handler.dtp_handler = ThrottledDTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = range(int(pasv_min), int(pasv_max) + 1)
    # Tests log on with wrong passwords on purpose; no need to wait 3 s each time.
    handler.auth_failed_timeout = 0

    port = 0
    for a in sys.argv[1:]:
        if a.startswith("--port="):
            port = int(a[len("--port="):])
    host = "::1" if "--ipv6" in sys.argv[1:] else "127.0.0.1"
    server = FTPServer((host, port), handler)
    print("READY %d" % server.address[1], flush=True)
    # The fixture stops reading after READY; nothing more may go to stdout.
    sys.stdout = sys.stderr
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
