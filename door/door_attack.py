#!/usr/bin/python3
"""Clients that misbehave on purpose, for the door's end-to-end attacks (127.0.0.0/8 only).

  silent PORT COUNT ADDRESSES SECONDS   COUNT TCP connections that send nothing, spread over
                                        127.0.0.2 .. 127.0.0.(ADDRESSES+1), held for SECONDS
  winch PORT SECONDS                    an orderform session sending window changes as fast as
                                        it can; prints how many went out and what came back
  stall PORT                            an orderform session with a window of 2^31-1 that opens
                                        the live information screen (F1) and then waits for
                                        SIGSTOP, so the door's bytes pile up unread
"""
import socket
import sys
import time

import paramiko


def silent(port, count, addresses, seconds):
    held = []
    for i in range(count):
        connection = socket.socket()
        connection.bind((f"127.0.0.{2 + i % addresses}", 0))
        try:
            connection.connect(("127.0.0.1", port))
        except OSError:
            pass
        held.append(connection)
    print(f"holding {len(held)}", flush=True)
    time.sleep(seconds)


def session(port, window=None):
    transport = paramiko.Transport(("127.0.0.1", port))
    if window:
        transport.window_size = window
    transport.start_client(timeout=10)
    transport.auth_none("order")
    channel = transport.open_session(window_size=window) if window else transport.open_session()
    channel.set_combine_stderr(True)
    channel.get_pty(term="xterm-256color", width=80, height=25)
    channel.invoke_shell()
    return transport, channel


def winch(port, seconds):
    transport, channel = session(port)
    time.sleep(2)  # the form is up
    sent = 0
    until = time.monotonic() + seconds
    try:
        while time.monotonic() < until and not channel.closed:
            channel.resize_pty(width=80 + sent % 2, height=25)
            sent += 1
    except (EOFError, OSError, paramiko.SSHException):
        pass
    received = b""
    channel.settimeout(5)
    try:
        while True:
            data = channel.recv(65536)
            if not data:
                break
            received += data
    except (socket.timeout, OSError, EOFError):
        pass
    print(f"sent {sent} window changes", flush=True)
    sys.stdout.buffer.write(received[-2000:])
    print(flush=True)
    transport.close()


def stall(port):
    transport, channel = session(port, window=2**31 - 1)
    time.sleep(2)
    channel.send(b"\x1bOP")  # F1: the information screen, redrawn every frame
    print("stalling", flush=True)
    time.sleep(300)


if __name__ == "__main__":
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "silent":
        silent(port, int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    elif mode == "winch":
        winch(port, float(sys.argv[3]))
    elif mode == "stall":
        stall(port)
