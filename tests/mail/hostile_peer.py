"""Runs the mail clients' hostile-peer tests: serves, on 127.0.0.1, one port
per scenario of a server that misbehaves (replies that never end, replies
that trickle, a dropped connection, a peer that stops reading, replies ended
by a bare LF, a QUIT after a delivery left unanswered or refused), runs the test program under Wine with the ports in its
environment (HOSTILE_<SCENARIO>=port), and stops. Every scenario ends by
itself: it sends at most SEND_CAP bytes and lasts at most SCENARIO_SECONDS;
the whole run at most PROGRAM_SECONDS.

usage: hostile_peer.py WINE_RUN PROGRAM
"""
import os
import socket
import subprocess
import sys
import threading
import time

SEND_CAP = 256 * 1024 * 1024
SCENARIO_SECONDS = 120
PROGRAM_SECONDS = 300
TRICKLE_SECONDS = 0.5
BIG_CHUNK = b"x" * 65536


class Peer:
    """One connection: reads lines, sends within the caps."""

    def __init__(self, conn):
        self.conn = conn
        self.conn.settimeout(SCENARIO_SECONDS)
        self.ends = time.time() + SCENARIO_SECONDS
        self.sent = 0
        self.pending = b""

    def live(self):
        return time.time() < self.ends and self.sent < SEND_CAP

    def send(self, data):
        self.conn.sendall(data)
        self.sent += len(data)

    def read_line(self):
        while b"\n" not in self.pending:
            chunk = self.conn.recv(65536)
            if not chunk:
                raise ConnectionError("client closed")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line

    def endless(self, head, unit):
        self.send(head)
        while self.live():
            self.send(unit)

    def trickle(self, data):
        for byte in data:
            if not self.live():
                return
            self.send(bytes([byte]))
            time.sleep(TRICKLE_SECONDS)

    def hold(self):
        """Keeps the connection open, reading nothing, until the time is up."""
        time.sleep(max(0.0, self.ends - time.time()))


def smtp_to(peer, command, eol=b"\r\n"):
    """Answers an SMTP client up to and including `command`."""
    peer.send(b"220 ready" + eol)
    while True:
        verb = peer.read_line().strip().upper()
        if verb.startswith(command):
            return
        peer.send(b"250 ok" + eol)


def smtp_session(peer, eol, quit_reply):
    """Takes a message, replies ended by `eol`; answers QUIT with
    `quit_reply` (None: closes without a word)."""
    peer.send(b"220-hostile" + eol + b"220 ready" + eol)
    while True:
        verb = peer.read_line().strip().upper()
        if verb == b"DATA":
            peer.send(b"354 go on" + eol)
            while peer.read_line() not in (b".", b".\r"):
                pass
            peer.send(b"250 queued" + eol)
        elif verb == b"QUIT":
            if quit_reply is not None:
                peer.send(quit_reply + eol)
            return
        else:
            peer.send(b"250-fine" + eol + b"250 ok" + eol)


def pop_to(peer, command, eol=b"\r\n"):
    """Answers a POP3 client up to and including `command`."""
    peer.send(b"+OK ready" + eol)
    while not peer.read_line().strip().upper().startswith(command):
        peer.send(b"+OK" + eol)


def pop_bare_lf(peer):
    pop_to(peer, b"RETR", b"\n")
    peer.send(b"+OK message\nSubject: lf\n\n..dotted\nbody\n.\n")
    pop_to_quit(peer)


def pop_to_quit(peer):
    while not peer.read_line().strip().upper().startswith(b"QUIT"):
        peer.send(b"+OK\n")
    peer.send(b"+OK bye\n")


SCENARIOS = {
    "SMTP_ENDLESS_REPLY": lambda p: p.endless(b"", b"220-more of the greeting\r\n"),
    "SMTP_ENDLESS_LINE": lambda p: p.endless(b"220 ", BIG_CHUNK),
    "SMTP_DROPPED": lambda p: (smtp_to(p, b"HELO"), p.send(b"250-half a reply\r\n")),
    "SMTP_EMPTY_REPLY": lambda p: (smtp_to(p, b"HELO"), p.send(b"\r\n"), p.hold()),
    "SMTP_UNNUMBERED": lambda p: (smtp_to(p, b"HELO"), p.send(b"hello there\r\n"), p.hold()),
    "SMTP_TRICKLE": lambda p: (smtp_to(p, b"HELO"), p.trickle(b"250 " + b"x" * 300 + b"\r\n")),
    "SMTP_STOPS_READING": lambda p: (smtp_to(p, b"DATA"), p.send(b"354 go on\r\n"), p.hold()),
    "SMTP_BARE_LF": lambda p: smtp_session(p, b"\n", b"221 bye"),
    "SMTP_DROPS_QUIT": lambda p: smtp_session(p, b"\r\n", None),
    "SMTP_REFUSES_QUIT": lambda p: smtp_session(p, b"\r\n", b"500 not now"),
    "POP_ENDLESS_STATUS": lambda p: p.endless(b"+OK ", BIG_CHUNK),
    "POP_ENDLESS_LIST": lambda p: (pop_to(p, b"LIST"), p.endless(b"+OK\r\n", b"1 100\r\n" * 8192)),
    "POP_ENDLESS_RETR": lambda p: (pop_to(p, b"RETR"), p.endless(b"+OK\r\n", BIG_CHUNK + b"\r\n")),
    "POP_TRICKLE": lambda p: (pop_to(p, b"LIST"), p.trickle(b"+OK " + b"x" * 300 + b"\r\n")),
    "POP_BARE_LF": pop_bare_lf,
}


def serve(listener, scenario):
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=run_one, args=(conn, scenario), daemon=True).start()


def run_one(conn, scenario):
    try:
        scenario(Peer(conn))
    except OSError:
        pass  # the client closed or reset the connection: the scenario is over
    finally:
        conn.close()


def main():
    env = {}
    listeners = []
    for name, scenario in SCENARIOS.items():
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        listeners.append(listener)
        env["HOSTILE_" + name] = str(listener.getsockname()[1])
        threading.Thread(target=serve, args=(listener, scenario), daemon=True).start()
    try:
        result = subprocess.run(sys.argv[1:], env={**os.environ, **env}, stdin=subprocess.DEVNULL,
                                timeout=PROGRAM_SECONDS)
        code = result.returncode
    except subprocess.TimeoutExpired:
        print("the test program did not end within %d s" % PROGRAM_SECONDS)
        code = 1
    for listener in listeners:
        listener.close()
    sys.exit(code)


if __name__ == "__main__":
    main()
