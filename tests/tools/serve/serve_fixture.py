"""What the tests of krn serve share: a sample collection with a planted
hostile record, and krn serve started on a free loopback port and ended
by SIGTERM."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import urllib.request

# A 雑学 record that must show as text: markup in the title, the genre and
# the comment; the title's script would change the page's title if it ran.
HOSTILE_RECORDS = """<script>document.title="pwned"</script>
"&'<b>
Z-HOSTILE

<img src=x onerror="document.title='pwned'">ロックの記録
---
"""


class Collection:
    """The generator's sample collection in a fresh folder, with the
    hostile record packed into 雑学 (`hostile_serial`)."""

    def __init__(self, krn, generator):
        self.krn = krn
        self.top = tempfile.mkdtemp(prefix="krn-serve-test-")
        self.dir = os.path.join(self.top, "collection")
        self.cache = os.path.join(self.top, "cache")
        os.mkdir(self.cache, 0o700)
        subprocess.run([generator, self.dir, "--sample"], check=True, stdout=subprocess.DEVNULL)
        self.run("pack", "ZATU", "-", "-o", self.dir, input=HOSTILE_RECORDS)
        found = self.run("grep", self.dir, "ZATU", "Z-HOSTILE", "--format", "jsonl").stdout
        self.hostile_serial = json.loads(found)["serial"]

    def env(self):
        return dict(os.environ, XDG_CACHE_HOME=self.cache, LC_ALL="C.UTF-8")

    def run(self, *args, input=None, check=True):
        return subprocess.run([self.krn, *args], input=input, capture_output=True, text=True,
                              env=self.env(), check=check, timeout=60)

    def remove(self):
        shutil.rmtree(self.top, ignore_errors=True)


class Server:
    """krn serve on the collection; `url` is the link it printed."""

    def __init__(self, collection, *options):
        self.process = subprocess.Popen(
            [collection.krn, "serve", collection.dir, "--listen", "127.0.0.1:0", *options],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=collection.env())
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.process.kill()
            raise RuntimeError("krn serve did not start: " + self.url + self.process.stderr.read())
        self.base = self.url.split("?")[0].rstrip("/")
        self.port = int(self.base.rsplit(":", 1)[1])

    def stop(self, timeout=10):
        """SIGTERM; the exit code and standard error."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise
        err = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        return code, err

    def get(self, path, headers=None):
        """(status, headers, body) of a GET, redirects not followed."""
        request = urllib.request.Request(self.base + path, headers=headers or {})
        opener = urllib.request.build_opener(NoRedirect)
        try:
            with opener.open(request, timeout=10) as answer:
                return answer.status, answer.headers, answer.read().decode("utf-8")
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read().decode("utf-8", "replace")


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None
