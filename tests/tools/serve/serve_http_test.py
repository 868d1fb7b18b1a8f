"""krn serve as a process over HTTP on loopback: read-only methods, the
safety headers, the same hits as krn grep, the token, slow clients, the
port in use and SIGTERM.

    serve_http_test.py KRN GENERATOR
"""

import concurrent.futures
import http.client
import json
import os
import re
import socket
import sys
import time
import unittest
import urllib.parse

from serve_fixture import Collection, Server

KRN, GENERATOR = sys.argv[1], sys.argv[2]


def serials(body):
    return re.findall(r'data-serial="(\d{4})"', body)


def raw_request(port, method, path="/", headers=None):
    """(status, headers, body) of one request of any method."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        connection.request(method, path, headers=headers or {})
        answer = connection.getresponse()
        return answer.status, answer.headers, answer.read()
    finally:
        connection.close()


def snapshot(folder):
    """Every file under `folder` with its size and modification time, but
    the romaji words that the krn grep --romaji of the query cases keeps
    (krn serve reads the dictionary itself and writes no cache)."""
    found = {}
    for root, _, files in os.walk(folder):
        if os.path.relpath(root, folder).startswith(os.path.join("cache", "karuno", "romaji")):
            continue
        for name in files:
            info = os.lstat(os.path.join(root, name))
            found[os.path.relpath(os.path.join(root, name), folder)] = (info.st_size, info.st_mtime_ns)
    return found


class ServeOverHttp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.collection = Collection(KRN, GENERATOR)
        cls.memo = "<b>memo</b>&\""
        cls.collection.run("memo", cls.collection.dir, "ZATU", cls.collection.hostile_serial, cls.memo)
        cls.before = snapshot(cls.collection.top)
        cls.server = Server(cls.collection)

    @classmethod
    def tearDownClass(cls):
        code, err = cls.server.stop()
        cls.collection.remove()
        assert code == 0, err

    def request(self, method, path="/", headers=None):
        return raw_request(self.server.port, method, path, headers)

    def test_only_get_and_head(self):
        for method in ["POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT", "PROPFIND", "BREW"]:
            status, headers, _ = self.request(method, "/c/EIGA")
            self.assertEqual(status, 405, method)
            self.assertEqual(headers["Allow"], "GET, HEAD", method)
        status, headers, body = self.request("HEAD", "/c/EIGA")
        self.assertEqual((status, body), (200, b""))
        self.assertGreater(int(headers["Content-Length"]), 0)

    def test_safety_headers_on_every_answer(self):
        for path in ["/", "/c/EIGA", "/r/ZATU/" + self.collection.hostile_serial, "/app.js", "/style.css", "/nowhere", "/c/EIGA?p=0"]:
            status, headers, _ = self.request("GET", path)
            csp = headers["Content-Security-Policy"]
            self.assertIn("default-src 'none'", csp, path)
            self.assertIn("script-src 'self'", csp, path)
            self.assertNotIn("unsafe", csp, path)
            self.assertEqual(headers["X-Content-Type-Options"], "nosniff", path)
            self.assertEqual(headers["Referrer-Policy"], "no-referrer", path)

    def test_hits_are_those_of_krn_grep(self):
        cases = [
            ("EIGA", "ロック", "fuzzy"),
            ("MUS_", "ロック", "plain"),
            ("MUS_", "ﾛｯｸ", "fuzzy"),
            ("MUS_", "ロック バンド", "fuzzy"),
            ("BOOK", "推理|恋愛 -雨", "fuzzy"),
            ("ZATU", "ろっく", "strong"),
            ("TAMB", '"東京 タワー"', "plain"),
            ("EIGA", "題名:星", "fuzzy"),
            ("COOK", "zqxw", "fuzzy"),
            ("MUS_", "rokku", "fuzzy romaji"),
            ("EIGA", "romaji:hosi -ロック", "plain"),
        ]
        for category, query, fold in cases:
            romaji = fold.endswith(" romaji")
            fold = fold.split()[0]
            option = {"plain": [], "fuzzy": ["--fuzzy"], "strong": ["--fuzzy=strong"]}[fold]
            option += ["--romaji"] if romaji else []
            grep = self.collection.run("grep", self.collection.dir, category, query, "--query", *option,
                                       "--format", "jsonl", check=False)
            self.assertIn(grep.returncode, (0, 1), grep.stderr)
            expected = [json.loads(line)["serial"] for line in grep.stdout.splitlines()]
            shown, page = [], 1
            while True:
                params = {"q": query, "fold": fold, "p": page}
                params.update({"romaji": 1} if romaji else {})
                params = urllib.parse.urlencode(params)
                status, _, body = self.server.get("/c/%s?%s" % (category, params))
                self.assertEqual(status, 200, (category, query))
                shown += serials(body)
                if 'rel="next"' not in body:
                    break
                page += 1
            self.assertEqual(shown, expected, (category, query, fold))
            if category == "MUS_" and fold == "plain":
                self.assertGreater(len(expected), 50, "the table pages through one list at least")

    def test_counts_of_the_title_page_are_those_of_scan(self):
        # The hostile record's data file is padded with empty records,
        # which are no records.
        scan = self.collection.run("scan", self.collection.dir)
        _, _, body = self.server.get("/")
        captions = re.findall(r'class="category"[^>]*>([^<]*)</a>', body)
        self.assertEqual(captions, scan.stdout.splitlines())

    def test_counts_of_the_title_page_are_those_of_grep_all(self):
        grep = self.collection.run("grep", self.collection.dir, "ALL", "ロック", "--query", "--fuzzy", "-c")
        _, _, body = self.server.get("/?" + urllib.parse.urlencode({"q": "ロック"}))
        captions = re.findall(r'class="category"[^>]*>([^<]*)</a>', body)
        self.assertEqual(captions, grep.stdout.splitlines())

    def test_hostile_record_and_memo_are_text(self):
        _, _, body = self.server.get("/r/ZATU/%s?q=%%E3%%83%%AD%%E3%%83%%83%%E3%%82%%AF" % self.collection.hostile_serial)
        self.assertNotIn("<script>document", body)
        self.assertNotIn("<img", body)
        self.assertNotIn("<b>", body)
        self.assertIn("&lt;script&gt;document.title=&quot;pwned&quot;&lt;/script&gt;", body)
        self.assertIn("&lt;b&gt;memo&lt;/b&gt;&amp;&quot;", body)
        self.assertIn("<mark>ロック</mark>", body)

    def test_other_names_of_the_host_are_refused(self):
        # A page elsewhere whose name was made to point at this machine.
        status, _, _ = self.request("GET", "/", headers={"Host": "notes.example:80"})
        self.assertEqual(status, 403)
        for host in ["localhost:%d" % self.server.port, "127.0.0.1:%d" % self.server.port]:
            self.assertEqual(self.request("GET", "/", headers={"Host": host})[0], 200, host)

    def test_slow_clients_do_not_stall_the_others(self):
        stalled = []
        for _ in range(4):
            client = socket.create_connection(("127.0.0.1", self.server.port))
            client.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # and never the end of the head
            stalled.append(client)
        try:
            started = time.monotonic()
            status, _, _ = self.server.get("/c/EIGA")
            self.assertEqual(status, 200)
            self.assertLess(time.monotonic() - started, 2.0)
        finally:
            for client in stalled:
                client.close()

    def test_requests_at_once_get_what_each_gets_alone(self):
        paths = ["/c/MUS_?q=%E3%83%AD%E3%83%83%E3%82%AF", "/c/EIGA?order=old&p=2",
                 "/r/ZATU/%s?q=rokku&romaji=1" % self.collection.hostile_serial, "/?q=%E6%98%9F&fold=strong"]
        alone = {path: self.server.get(path)[2] for path in paths}
        with concurrent.futures.ThreadPoolExecutor(max_workers=32) as pool:
            answers = list(pool.map(lambda path: (path, self.server.get(path)), paths * 24))
        for path, (status, _, body) in answers:
            self.assertEqual(status, 200, path)
            self.assertEqual(body, alone[path], path)

    def test_long_queries_are_refused(self):
        status, _, _ = self.server.get("/c/EIGA?q=" + "a" * 300)
        self.assertEqual(status, 400)
        status, _, _ = self.request("GET", "/c/EIGA?q=" + "a" * 9000)
        self.assertIn(status, (400, 414))

    def test_writes_nothing(self):
        for path in ["/", "/c/EIGA", "/c/EIGA?q=%E6%98%9F", "/r/ZATU/" + self.collection.hostile_serial, "/?q=%E6%98%9F&fold=strong"]:
            self.server.get(path)
        self.assertEqual(snapshot(self.collection.top), self.before)

    def test_the_port_in_use_is_a_clear_error(self):
        taken = self.collection.run("serve", self.collection.dir, "--listen", "127.0.0.1:%d" % self.server.port,
                                    check=False)
        self.assertEqual(taken.returncode, 2)
        self.assertIn("cannot listen on 127.0.0.1:%d: Address already in use" % self.server.port, taken.stderr)
        bad = self.collection.run("serve", self.collection.dir, "--listen", "127.0.0.1", check=False)
        self.assertEqual(bad.returncode, 2)
        self.assertIn("--listen takes ADDR:PORT", bad.stderr)


class ServeWithToken(unittest.TestCase):
    def test_a_request_without_the_token_is_refused(self):
        collection = Collection(KRN, GENERATOR)
        server = Server(collection, "--token")
        try:
            token = urllib.parse.parse_qs(urllib.parse.urlparse(server.url).query)["t"][0]
            self.assertEqual(len(token), 32)
            self.assertEqual(server.get("/")[0], 403)
            self.assertEqual(server.get("/c/EIGA?t=" + "x" * 32)[0], 403)
            # A token one character off (the last one changed, whatever it was).
            wrong = token[:-1] + ("y" if token.endswith("x") else "x")
            self.assertEqual(server.get("/app.js", {"Cookie": "krn_token=" + wrong})[0], 403)
            status, headers, _ = server.get("/c/EIGA?t=" + token)
            self.assertEqual(status, 303)
            self.assertEqual(headers["Location"], "/c/EIGA")
            cookie = headers["Set-Cookie"]
            self.assertIn("HttpOnly", cookie)
            self.assertIn("SameSite=Strict", cookie)
            self.assertEqual(server.get("/c/EIGA", {"Cookie": cookie.split(";")[0]})[0], 200)
            self.assertEqual(raw_request(server.port, "POST", "/", {"Cookie": cookie.split(";")[0]})[0], 405)
        finally:
            code, err = server.stop()
            collection.remove()
        self.assertEqual(code, 0, err)

    def test_sigterm_ends_it_cleanly(self):
        collection = Collection(KRN, GENERATOR)
        server = Server(collection)
        try:
            self.assertEqual(server.get("/")[0], 200)
            started = time.monotonic()
            code, err = server.stop()
            self.assertEqual(code, 0, err)
            self.assertLess(time.monotonic() - started, 3.0)
            self.assertIn("krn serve: stopped", err)
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.1", server.port), timeout=2).close()
        finally:
            collection.remove()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
