"""krn serve in headless Chromium: a category opened, hits narrowing as one
types, a record with its match highlighted, a hostile record shown as
text, the style sheet applied under the page's policy and dark when the
browser asks, the form working by itself.

    browser_test.py KRN GENERATOR [--screenshot OUT.png]

With --screenshot, also writes a phone-sized (390 x 844) picture of a
search's results.
"""

import re
import sys
import unittest
import urllib.parse

from serve_fixture import Collection, Server
from webdriver import Browser

KRN, GENERATOR = sys.argv[1], sys.argv[2]
SCREENSHOT = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None


class InTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.collection = Collection(KRN, GENERATOR)
        cls.server = Server(cls.collection)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        code, err = cls.server.stop()
        cls.collection.remove()
        assert code == 0, err

    def shown_count(self):
        """The hits shown, from the status line "表示中 N件"."""
        status = self.browser.run("const s = document.querySelector('.status'); return s ? s.textContent : '';")
        found = re.search(r"表示中\s*(\d+)件", status)
        return int(found.group(1)) if found else None

    def grep_count(self, category, query):
        return int(self.collection.run("grep", self.collection.dir, category, query, "--query", "--fuzzy", "-c",
                                       check=False).stdout)

    def test_open_type_narrow_and_read(self):
        b = self.browser
        b.open(self.server.url)
        link = [e for e in b.find_all("a.category") if b.text(e).startswith("映　画")][0]
        b.click(link)
        b.wait_until(lambda: b.url().endswith("/c/EIGA"), "the category's page")
        everything = self.shown_count()
        self.assertEqual(everything, 300)
        self.assertEqual(len(b.find_all("li.hit")), 50)

        box = b.find("#find input[name=q]")
        counts = []
        for typed, query in [("ロ", "ロ"), ("ック", "ロック")]:
            b.type(box, typed)
            # The page's address follows the box once the new hits are in.
            wanted = "q=" + urllib.parse.quote(query)
            b.wait_until(lambda: wanted in b.url(), "the hits of " + query)
            counts.append(self.shown_count())
            self.assertEqual(counts[-1], self.grep_count("EIGA", query))
        self.assertLess(counts[0], everything)
        self.assertLess(counts[1], counts[0])

        b.click(b.find("li.hit a"))
        b.wait_until(lambda: "/r/EIGA/" in b.url(), "the record's page")
        marks = [b.text(e) for e in b.find_all("pre.record mark")]
        self.assertTrue(marks, "the match is highlighted")
        self.assertTrue(all(m in ("ロック", "ﾛｯｸ", "ﾛﾂｸ") for m in marks), marks)

    def test_hostile_record_is_text(self):
        b = self.browser
        serial = self.collection.hostile_serial
        b.open(self.server.base + "/c/ZATU?" + urllib.parse.urlencode({"q": "ロックの記録"}))
        b.wait_until(lambda: b.find_all("li.hit"), "the hostile record's row")
        self.assertIn('<script>document.title="pwned"</script>', b.text(b.find("li.hit .title")))
        b.click(b.find("li.hit a"))
        b.wait_until(lambda: b.url().endswith("/r/ZATU/%s?q=%%E3%%83%%AD%%E3%%83%%83%%E3%%82%%AF%%E3%%81%%AE%%E8%%A8%%98%%E9%%8C%%B2&fold=fuzzy" % serial), "the record")
        self.assertEqual(b.title(), "KARUNO - 雑　学")
        text = b.text(b.find("pre.record"))
        self.assertIn('<script>document.title="pwned"</script>', text)
        self.assertIn("<img src=x onerror=\"document.title='pwned'\">", text)
        self.assertEqual(b.run("return document.querySelectorAll('img, b').length;"), 0)
        self.assertEqual(b.run("return document.scripts.length;"), 1)

    def test_style_sheet_applies_and_follows_dark_mode(self):
        b = self.browser
        b.open(self.server.base + "/c/EIGA")
        ground = "return getComputedStyle(document.body).backgroundColor;"
        self.assertIn("IPAPGothic", b.run("return getComputedStyle(document.body).fontFamily;"))
        self.assertEqual(b.run(ground), "rgb(255, 255, 255)")
        try:
            b.cdp("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            self.assertEqual(b.run(ground), "rgb(22, 22, 22)")
        finally:
            b.cdp("Emulation.setEmulatedMedia", {"features": []})

    def test_the_form_works_without_the_script(self):
        b = self.browser
        b.open(self.server.base + "/c/MUS_")
        # Past the script: the form submitted as a plain GET.
        b.run("document.getElementById('find').q.value = 'ﾛｯｸ'; document.getElementById('find').submit();")
        b.wait_until(lambda: "q=" in b.url(), "the submitted form")
        self.assertEqual(self.shown_count(), self.grep_count("MUS_", "ロック"))
        if SCREENSHOT:
            b.screenshot(SCREENSHOT)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
