#!/usr/bin/python3
"""A TLS peer for the channel tests, on 127.0.0.1.

Usage: tls_echo_server.py CERT_AND_KEY_PEM MODE
MODE echo: each connection's bytes come back as they arrive, in records of
  what was read; "BURST\n" answers with two lines in one record.
MODE old: only TLS 1.1 is offered (a handshake the client must refuse).
MODE silent: connections are accepted and never answered.
Prints "READY <port>" once it listens; serves until killed.
"""

import socket
import ssl
import sys
import threading
import warnings

# The old protocol versions are offered on purpose.
warnings.simplefilter("ignore", DeprecationWarning)


def serve(conn, ctx, mode):
    if mode == "silent":
        threading.Event().wait()
        return
    try:
        tls = ctx.wrap_socket(conn, server_side=True)
    except (ssl.SSLError, OSError):
        conn.close()
        return
    try:
        while True:
            data = tls.recv(65536)
            if not data:
                break
            if data == b"BURST\n":
                tls.sendall(b"one\ntwo\n")
            else:
                tls.sendall(data)
        tls.unwrap()
    except (ssl.SSLError, OSError):
        pass
    conn.close()


def main():
    cert, mode = sys.argv[1], sys.argv[2]
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if mode == "old":
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
        ctx.set_ciphers("ALL:@SECLEVEL=0")
    ctx.load_cert_chain(cert)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("READY %d" % listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, ctx, mode), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
