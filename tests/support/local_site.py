#!/usr/bin/env python3
"""A stand-in for the games site on 127.0.0.1, over HTTPS with a certificate made by the test.

    local_site.py FOLDER

FOLDER holds cert.pem and key.pem. The server prints its port on one line, then answers each
request with the first answer of FOLDER/answers.json (a list, which it shortens) and appends the
request to FOLDER/requests.jsonl as {"path", "headers", "body"}. An answer is an object:
  status      the HTTP status (200 unless given)
  body        the answer's text, or
  body_hex    its bytes in hexadecimal (for answers that aren't UTF-8), or
  size        that many bytes of "x"
  delay       seconds to wait before answering
  drop        true: close the connection without answering
With no answer left it answers 599.
"""
import http.server
import json
import os
import ssl
import sys
import time

folder = sys.argv[1]
answers_path = os.path.join(folder, "answers.json")
requests_path = os.path.join(folder, "requests.jsonl")


def next_answer():
    try:
        with open(answers_path) as f:
            answers = json.load(f)
    except (OSError, ValueError):
        answers = []
    if not answers:
        return {"status": 599, "body": "no answer queued"}
    answer = answers.pop(0)
    with open(answers_path, "w") as f:
        json.dump(answers, f)
    return answer


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(requests_path, "a") as f:
            f.write(json.dumps({"path": self.path, "headers": dict(self.headers.items()),
                                "body": body.decode("utf-8", "replace")}) + "\n")
        answer = next_answer()
        time.sleep(answer.get("delay", 0))
        if answer.get("drop"):
            self.close_connection = True
            return
        if "body_hex" in answer:
            data = bytes.fromhex(answer["body_hex"])
        elif "size" in answer:
            data = b"x" * answer["size"]
        else:
            data = answer.get("body", "").encode("utf-8")
        self.send_response(answer.get("status", 200))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass  # the client stopped reading (an answer too large for it)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
