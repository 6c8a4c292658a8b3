#!/usr/bin/env python3
"""A reference game server for the tavimoor host's session protocol (docs/protocol.md).

Listens on a TCP port, accepts the host's connections one after another, prints every record the
host sends and, on request, sends records itself. Python standard library only: the record bytes
are written and read in the protocol-buffer wire format by the small codec below, so a record is
given by field numbers (see proto/pb_game.proto for the numbers of each type).

  tools/reference_peer.py --port 7000 --send pb_game.Task 1=5 2=7 --echo

  --host ADDRESS        address to listen on (default 127.0.0.1)
  --port PORT           port to listen on (0: any free port; the port is printed)
  --send TYPE F=V ...   on every connection, send a record of TYPE with fields F (numbers);
                        V is an integer, "text" in quotes, or hex:0a0b for raw bytes (repeatable)
  --echo                send every received record back to the host unchanged
  --once                end after the first connection closes

Every line it prints goes to standard error: "listening on HOST:PORT", "connected", one
"recv TYPE {field: value, ...}" per record, and "closed".
"""
import argparse
import socket
import struct
import sys

# Frame: a 4-byte little-endian signed length, then that many bytes of body.
HEAD_LENGTH = 4
BUFFER_LENGTH = 0x7FFFFF  # bodies are 1 to BUFFER_LENGTH - 1 bytes
# Envelope pb_game.Server_Request: Method = 1 (string), SerializedRequest = 2 (bytes),
# TimeStamp = 3 (uint32), Check = 4 (string); the host writes only 1 and 2.
METHOD, SERIALIZED_REQUEST = 1, 2


def log(text):
    print(text, file=sys.stderr, flush=True)


def varint(value):
    if value < 0:
        value += 1 << 64  # negative int32/int64 values take ten bytes
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def read_varint(data, pos):
    value = shift = 0
    while True:
        if pos >= len(data):
            raise ValueError("truncated varint")
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def encode_fields(fields):
    """fields: list of (number, value); int -> varint, str -> UTF-8 text, bytes -> raw bytes."""
    out = bytearray()
    for number, value in fields:
        if isinstance(value, int):
            out += varint(number << 3 | 0) + varint(value)
        else:
            raw = value.encode("utf-8") if isinstance(value, str) else value
            out += varint(number << 3 | 2) + varint(len(raw)) + raw
    return bytes(out)


def decode_fields(data):
    """Returns a list of (number, value): varints as int, length-delimited as bytes."""
    fields, pos = [], 0
    while pos < len(data):
        tag, pos = read_varint(data, pos)
        number, wire = tag >> 3, tag & 7
        if wire == 0:
            value, pos = read_varint(data, pos)
        elif wire == 1:
            value, pos = struct.unpack_from("<Q", data, pos)[0], pos + 8
        elif wire == 2:
            length, pos = read_varint(data, pos)
            value, pos = bytes(data[pos:pos + length]), pos + length
        elif wire == 5:
            value, pos = struct.unpack_from("<I", data, pos)[0], pos + 4
        else:
            raise ValueError("unsupported wire type %d" % wire)
        fields.append((number, value))
    return fields


def frame(method, record):
    body = encode_fields([(METHOD, method), (SERIALIZED_REQUEST, record)])
    if not 0 < len(body) < BUFFER_LENGTH:
        raise ValueError("body of %d bytes" % len(body))
    return struct.pack("<i", len(body)) + body


def read_exact(conn, count):
    data = bytearray()
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return bytes(data)


def show(fields):
    """Varints at or above 2**63 are shown as negative: int32 and int64 fields send them so."""
    parts = []
    for number, value in fields:
        if isinstance(value, int) and value >= 1 << 63:
            value -= 1 << 64
        if isinstance(value, bytes):
            try:
                value = '"%s"' % value.decode("utf-8")
            except UnicodeDecodeError:
                value = "hex:" + value.hex()
        parts.append("%d: %s" % (number, value))
    return "{" + ", ".join(parts) + "}"


def parse_value(text):
    if text.startswith("hex:"):
        return bytes.fromhex(text[4:])
    if len(text) >= 2 and text[0] == text[-1] == '"':
        return text[1:-1]
    return int(text, 0)


def serve(conn, sends, echo):
    for method, fields in sends:
        conn.sendall(frame(method, encode_fields(fields)))
    while True:
        head = read_exact(conn, HEAD_LENGTH)
        if head is None:
            return
        length = struct.unpack("<i", head)[0]
        if not 0 < length < BUFFER_LENGTH:
            log("bad frame length %d: closing" % length)
            return
        body = read_exact(conn, length)
        if body is None:
            return
        envelope = dict(decode_fields(body))
        method = envelope.get(METHOD, b"").decode("utf-8")
        record = envelope.get(SERIALIZED_REQUEST, b"")
        log("recv %s %s" % (method, show(decode_fields(record))))
        if echo:
            conn.sendall(frame(method, record))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=7000)
    parser.add_argument("--send", nargs="+", action="append", default=[], metavar=("TYPE", "F=V"))
    parser.add_argument("--echo", action="store_true")
    parser.add_argument("--once", action="store_true")
    args = parser.parse_args()
    sends = []
    for words in args.send:
        fields = []
        for word in words[1:]:
            number, _, value = word.partition("=")
            fields.append((int(number), parse_value(value)))
        sends.append((words[0], fields))

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((args.host, args.port))
    server.listen(1)
    log("listening on %s:%d" % server.getsockname())
    while True:
        conn, _ = server.accept()
        log("connected")
        try:
            serve(conn, sends, args.echo)
        except (OSError, ValueError) as error:
            log("error: %s" % error)
        finally:
            conn.close()
            log("closed")
        if args.once:
            return


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
