#!/usr/bin/python3
"""A mail relay for the log robot's tests, on the loopback.

Each message it takes is written to FOLDER as NNNN.eml (the bytes as they came, after the relay's own
unstuffing of dots) and NNNN.txt: the envelope's sender and recipients, then the headers and the body as a
mail reader decodes them (Python's own MIME parser, not the robot's), and any defect the parser found.
It prints its port on the first line of its output, and runs until it is stopped.

  --port N       listen there (default: a free one)
  --refuse N     answer the first N messages with 451 (try again later)
  Any recipient whose address begins with "nobody@" is refused for good (550).
"""
import argparse
import asyncio
import email
import email.policy
import os
import signal
import socket
import sys

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("nobody@"):
            return "550 5.1.1 no such mailbox here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse > 0:
            self.refuse -= 1
            return "451 4.3.0 not now, try again later"
        self.count += 1
        name = os.path.join(self.folder, "%04d" % self.count)
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        lines = ["Envelope-From: " + envelope.mail_from, "Envelope-To: " + ", ".join(envelope.rcpt_tos)]
        for header in ("From", "To", "Subject", "Date", "Message-ID", "Content-Type"):
            lines.append(header + ": " + str(message.get(header, "")))
        lines.append("Defects: " + ", ".join(type(d).__name__ for d in message.defects))
        # The body's lines as a reader sees them, whatever ends the relay gave them.
        text = "\n".join(lines) + "\n\n" + message.get_content().replace("\r\n", "\n")
        for suffix, data in ((".eml", raw), (".txt", text.encode("utf-8"))):
            with open(name + suffix + ".part", "wb") as out:
                out.write(data)
        # The .txt last: a test that sees it finds the .eml too.
        os.rename(name + ".eml.part", name + ".eml")
        os.rename(name + ".txt.part", name + ".txt")
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--refuse", type=int, default=0)
    args = parser.parse_args()
    port = args.port
    if port == 0:
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
    controller = Controller(Sink(args.folder, args.refuse), hostname="127.0.0.1", port=port)
    controller.start()
    print(port, flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    sys.exit(main())
