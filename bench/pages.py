#!/usr/bin/env python3
"""Pages the benchmarks serve on 127.0.0.1.

  pages.py serve PORT FOLDER   bench/run's CRM: "/" is the fixture backend's home page (tests/fixtures/
                               backend.sh, mode ready) with a text field below its heading (unfocused,
                               spell-checked; its focus sends GET /focused, each change GET /typed?v=VALUE);
                               the load event sends GET /loaded. FOLDER/times.log gets "SECONDS listening"
                               and "SECONDS GET PATH" a request, on the monotonic clock

bench/navigation imports it for the 5,000-row table and the script it puts into every page.
"""
import html
import http.server
import os
import random
import sys
import time

HOME_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Fixture CRM</title></head>
<body onload="fetch('/loaded')"><h1>Fixture CRM</h1>
<input id=field spellcheck=true style="display:block;box-sizing:border-box;width:100%;height:300px;
 margin-top:60px;font-size:40px" onfocus="fetch('/focused')"
 oninput="fetch('/typed?v=' + encodeURIComponent(this.value))"></body></html>"""

FIRST_NAMES = ["Анна", "Ivan", "Мария", "Oleg", "Elena", "Дмитрий", "Sofia", "Pavel", "Ольга", "Nikita"]
LAST_NAMES = ["Смирнова", "Petrov", "Иванова", "Sokolov", "Kuznetsova", "Попов", "Lebedeva", "Kozlov"]
COMPANIES = ["ООО «Север»", "Petrov & Co", "ИП Иванова", "Vostok Trade", "АО «Гранит»", "Nord Logistics"]
STAGES = ["переговоры", "won", "lost", "proposal", "новая", "qualified"]


def table_page(rows=5000, next_path="/next"):
    """A contacts table of ROWS rows with six columns, the same for every call."""
    chance = random.Random(25)
    cells = []
    for number in range(1, rows + 1):
        first, last = chance.choice(FIRST_NAMES), chance.choice(LAST_NAMES)
        cells.append(
            f"<tr><td>{number}</td><td>{first} {last}</td><td>{html.escape(chance.choice(COMPANIES))}</td>"
            f"<td>{first.lower()}.{number}@example.com</td><td>+7 9{chance.randrange(10**8, 10**9)}</td>"
            f"<td>{chance.randrange(1, 5000) * 1000:,} ₽</td><td>{chance.choice(STAGES)}</td>"
            f"<td>2026-{chance.randrange(1, 13):02}-{chance.randrange(1, 29):02}</td></tr>")
    return f"""<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Contacts</title>
<style>body{{margin:0;font:14px sans-serif}}table{{border-collapse:collapse}}
td,th{{padding:4px 10px;border-bottom:1px solid #e5e8ee}}nav{{padding:60px 24px 12px}}</style></head>
<body><nav><a href="{next_path}">Next page</a></nav><table><tr><th>#</th><th>Name</th><th>Company</th>
<th>E-mail</th><th>Phone</th><th>Deal</th><th>Stage</th><th>Updated</th></tr>{"".join(cells)}</table>
</body></html>"""


def next_page(back_path="/"):
    return f"""<!doctype html><html><head><meta charset="utf-8"><title>Next</title></head>
<body style="margin:0"><nav style="padding:60px 24px"><a href="{back_path}">Contacts</a></nav>
<h1>Next page</h1></body></html>"""


def reporting_script(report_path, next_path):
    """A script for a page: it reports the page's load and pageshow events (with event.persisted and the
    navigation's type) to report_path, and follows the page's first link to next_path on the key N."""
    return f"""<script>(() => {{
  const send = (name, persisted) => {{
    const entry = performance.getEntriesByType('navigation')[0];
    fetch('{report_path}?event=' + name + '&path=' + encodeURIComponent(location.pathname) + '&persisted=' +
          (persisted ? 1 : 0) + '&type=' + (entry ? entry.type : '-'), {{keepalive: true}});
  }};
  addEventListener('load', () => send('load', false));
  addEventListener('pageshow', e => send('pageshow', e.persisted));
  addEventListener('keydown', e => {{
    if (e.key !== 'n' || e.ctrlKey || e.altKey) return;
    const link = [...document.links].find(a => a.pathname === '{next_path}');
    if (link) link.click();
  }});
}})();</script>"""


def inject(page, script):
    """page (bytes of an HTML document) with script inserted before its end."""
    text = page.decode("utf-8", errors="replace")
    at = text.lower().rfind("</body>")
    if at < 0:
        at = text.lower().rfind("</html>")
    if at < 0:
        at = len(text)
    return (text[:at] + script + text[at:]).encode("utf-8")


def serve(port, folder):
    times = os.path.join(folder, "times.log")

    def stamp(what):
        with open(times, "a", encoding="utf-8") as f:
            f.write(f"{time.monotonic():.6f} {what}\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            stamp(f"GET {self.path}")
            body = HOME_PAGE.encode() if self.path == "/" else b""
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    stamp("listening")
    server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] != "serve":
        sys.exit(__doc__)
    serve(int(sys.argv[2]), sys.argv[3])
