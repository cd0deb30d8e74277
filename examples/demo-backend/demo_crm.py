"""A tiny CRM-like site for trying the shell: contacts, deals, an upload form and a few links that
show how the shell keeps its window on the backend's own pages. Its header lies under the shell's top
strip: it takes the strip's height and shows the page's name in the strip's free part, as the shell's
--titlebar-area-* properties give them (a plain browser gets the fallbacks)."""

import html
import http.server
import os
import sys
import urllib.parse

PORT = int(os.environ.get("CRM_PORT", "8780"))

CONTACTS = [
    ("Анна Смирнова", "ООО «Север»", "anna@example.com"),
    ("Ivan Petrov", "Petrov & Co", "ivan@example.com"),
    ("Мария Иванова", "ИП Иванова", "maria@example.com"),
]
DEALS = [("Поставка оборудования", "1 200 000 ₽", "переговоры"), ("Support contract", "$4,800", "won")]

STYLE = """
body{margin:0;font:15px system-ui,sans-serif;color:#1c2330;background:#fff}
header{position:relative;background:#eef1f5;border-bottom:1px solid #d8dde5;
 height:calc(var(--titlebar-area-y,0px) + var(--titlebar-area-height,44px))}
header .band{position:absolute;top:var(--titlebar-area-y,0);left:var(--titlebar-area-x,0);
 width:var(--titlebar-area-width,100%);height:var(--titlebar-area-height,44px);display:flex;
 align-items:center;justify-content:center;overflow:hidden;white-space:nowrap;color:#5b6475;font-size:13px}
nav{padding:16px 24px;display:flex;gap:16px;border-bottom:1px solid #e5e8ee}
main{padding:24px}table{border-collapse:collapse}td,th{padding:6px 14px;border-bottom:1px solid #e5e8ee;text-align:left}
a{color:#2459c9}
"""


def page(title, body):
    return f"""<!doctype html><html lang="ru"><meta charset="utf-8"><title>{html.escape(title)}</title>
<style>{STYLE}</style><header><div class="band">Halvik CRM · {html.escape(title)}</div></header>
<nav><a href="/">Контакты</a><a href="/deals">Сделки</a><a href="/upload">Файлы</a><a href="/links">Ссылки</a></nav>
<main><h1>{html.escape(title)}</h1>{body}</main></html>"""


def table(rows):
    cells = "".join("<tr>" + "".join(f"<td>{html.escape(c)}</td>" for c in row) + "</tr>" for row in rows)
    return f"<table>{cells}</table>"


def links():
    return f"""<ul>
<li><a href="/deals">Same origin: deals</a></li>
<li><a href="/deals" target="_blank">Same origin, new-window target</a></li>
<li><a href="http://localhost:{PORT}/">Same server by name (opens in the browser)</a></li>
<li><a href="https://example.com/">Outside site (opens in the browser)</a></li>
<li><a href="mailto:team@example.com">Mail link</a></li>
</ul>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/":
            self.reply(200, page("Контакты", table(CONTACTS)))
        elif path == "/deals":
            self.reply(200, page("Сделки", table(DEALS)))
        elif path == "/upload":
            form = '<form method="post" enctype="multipart/form-data"><input type="file" name="f" multiple> <button>Загрузить</button></form>'
            self.reply(200, page("Файлы", form))
        elif path == "/links":
            self.reply(200, page("Ссылки", links()))
        else:
            self.reply(404, page("Не найдено", "<p>Нет такой страницы.</p>"))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        self.reply(200, page("Файлы", f"<p>Получено {length} байт.</p>"))

    def reply(self, status, text):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_request(self, code="-", size="-"):
        # The user agent shows in app.log which program asked (the shell says HalvikCRMApp).
        headers = getattr(self, "headers", None)
        agent = headers.get("User-Agent", "-") if headers else "-"
        self.log_message('"%s" %s %s "%s"', self.requestline, code, size, agent)

    def log_message(self, fmt, *args):
        sys.stderr.write("demo backend: %s\n" % (fmt % args))


if __name__ == "__main__":
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
    print(f"demo backend: listening on http://127.0.0.1:{PORT}/", flush=True)
    server.serve_forever()
