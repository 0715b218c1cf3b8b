"""TCP relay for the connection-loss tests (Python standard library only).

usage: relay.py --target HOST:PORT

Listens on a free port of 127.0.0.1 and carries every accepted connection to the target. It
prints "PORT=<port>" once listening, then reads commands from standard input, one a line, and
answers each with "ok" once it took effect:

  silent   stop forwarding in both directions without closing anything (a stopped server or a
           network path that went silent: the kernel still accepts and acknowledges)
  forward  forward again (what was held back meanwhile goes on)
  cut      reset every current connection (new ones are still accepted)
  close    close every current connection in order (FIN, as a server ending a session does;
           new ones are still accepted)
  count    answers "count=<n>": connections currently carried

End of standard input ends the relay.
"""
import argparse
import select
import socket
import struct
import sys
import threading


class Relay:
    def __init__(self, target):
        self.target = target
        self.lock = threading.Lock()
        self.silent = False
        self.pairs = []  # [client socket, server socket]
        self.cuts = []  # (event, reset) of cut and close commands waiting for the relay's thread
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.wake_r, self.wake_w = socket.socketpair()

    def wake(self):
        try:
            self.wake_w.send(b"x")
        except OSError:
            pass

    def accept(self):
        client, _ = self.listener.accept()
        try:
            server = socket.create_connection(self.target, timeout=10)
            server.settimeout(None)
        except OSError:
            reset(client)
            return
        with self.lock:
            self.pairs.append([client, server])

    def cut(self, hard=True):
        # Done by the relay's thread between two selects: a socket that a select still watches
        # would only be closed when that select returns.
        done = threading.Event()
        with self.lock:
            self.cuts.append((done, hard))
        self.wake()
        done.wait()

    def do_cuts(self):
        with self.lock:
            cuts, self.cuts = self.cuts, []
            if cuts:
                hard = any(h for _, h in cuts)
                for pair in self.pairs:
                    for s in pair:
                        if hard:
                            reset(s)
                        else:
                            close(s)
                self.pairs = []
        for done, _ in cuts:
            done.set()
        return bool(cuts)

    def drop(self, pair):
        with self.lock:
            if pair in self.pairs:
                self.pairs.remove(pair)
        for s in pair:
            try:
                s.close()
            except OSError:
                pass

    def run(self):
        while True:
            self.do_cuts()
            with self.lock:
                pairs = list(self.pairs)
                silent = self.silent
            watch = [self.listener, self.wake_r]
            if not silent:
                for pair in pairs:
                    watch.extend(pair)
            ready, _, _ = select.select(watch, [], [], 1.0)
            if self.do_cuts():
                continue
            for s in ready:
                if s is self.wake_r:
                    self.wake_r.recv(4096)
                elif s is self.listener:
                    self.accept()
                else:
                    with self.lock:
                        if self.silent:
                            break
                    pair = next((p for p in pairs if s in p), None)
                    if pair is None:
                        continue
                    other = pair[1] if s is pair[0] else pair[0]
                    try:
                        data = s.recv(65536)
                    except OSError:
                        data = b""
                    if not data:
                        self.drop(pair)
                        continue
                    try:
                        other.sendall(data)
                    except OSError:
                        self.drop(pair)


def reset(s):
    try:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        s.close()
    except OSError:
        pass


def close(s):
    try:
        s.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    try:
        s.close()
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    args = parser.parse_args()
    host, _, port = args.target.rpartition(":")
    relay = Relay((host, int(port)))
    threading.Thread(target=relay.run, daemon=True).start()
    print("PORT=%d" % relay.listener.getsockname()[1], flush=True)
    for line in sys.stdin:
        command = line.strip()
        if command == "silent":
            with relay.lock:
                relay.silent = True
            relay.wake()
            print("ok", flush=True)
        elif command == "forward":
            with relay.lock:
                relay.silent = False
            relay.wake()
            print("ok", flush=True)
        elif command == "cut":
            relay.cut()
            relay.wake()
            print("ok", flush=True)
        elif command == "close":
            relay.cut(hard=False)
            relay.wake()
            print("ok", flush=True)
        elif command == "count":
            with relay.lock:
                print("count=%d" % len(relay.pairs), flush=True)
        elif command:
            print("unknown command", flush=True)


if __name__ == "__main__":
    main()
