#!/usr/bin/env python3
"""Writes the two sample repositories under examples/: images, packages, index.json and entry.json files.

The output is deterministic (no clock, no randomness), so running the script again after a change rewrites only
what changed. Only the standard library is used: PNG images are drawn into a pixel buffer and written with zlib,
packages are small zip archives with a fixed time stamp.

  examples/sample-repo/       the "packages" shape (update checks work), served at http://127.0.0.1:8080
  examples/sample-repo-apps/  the "apps" shape, served at http://127.0.0.1:8081

Repository feeds name every application folder by its absolute address, as a real repository on the web does, so
each sample is meant to be served at its own port:

  velmora-cli serve examples/sample-repo                  (port 8080)
  velmora-cli serve examples/sample-repo-apps --port 8081

To serve the "packages" sample at another address, write a copy of it for that address and serve the copy:

  examples/make-sample-repos.py --base http://127.0.0.1:9000 --out /tmp/sample-repo
  velmora-cli serve /tmp/sample-repo --port 9000
"""

import argparse

import hashlib
import io
import json
import os
import shutil
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# The address the bundled "packages" sample is written for; descriptions name it in their links.
SAMPLE_BASE = "http://127.0.0.1:8080"

# ---------------------------------------------------------------------------------------------------- PNG drawing


class Canvas:
    def __init__(self, width, height, background):
        self.w = width
        self.h = height
        self.px = bytearray(bytes(background) * (width * height))

    def _put(self, x, y, color):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(color)

    def rect(self, x0, y0, x1, y1, color):
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(x1)), min(self.h, int(y1))
        row = bytes(color) * max(0, x1 - x0)
        for y in range(y0, y1):
            i = (y * self.w + x0) * 3
            self.px[i:i + len(row)] = row

    def round_rect(self, x0, y0, x1, y1, r, color):
        self.rect(x0 + r, y0, x1 - r, y1, color)
        self.rect(x0, y0 + r, x1, y1 - r, color)
        for cx, cy in ((x0 + r, y0 + r), (x1 - r - 1, y0 + r), (x0 + r, y1 - r - 1), (x1 - r - 1, y1 - r - 1)):
            self.circle(cx, cy, r, color)

    def circle(self, cx, cy, r, color):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self._put(x, y, color)

    def ring(self, cx, cy, r, width, color):
        inner = (r - width) ** 2
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if inner <= d <= r * r:
                    self._put(x, y, color)

    def triangle(self, a, b, c, color):
        def side(p, q, r):
            return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])

        xs, ys = (a[0], b[0], c[0]), (a[1], b[1], c[1])
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(int(min(xs)), int(max(xs)) + 1):
                p = (x + 0.5, y + 0.5)
                d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
                negative = d1 < 0 or d2 < 0 or d3 < 0
                positive = d1 > 0 or d2 > 0 or d3 > 0
                if not (negative and positive):
                    self._put(x, y, color)

    def png(self):
        raw = bytearray()
        stride = self.w * 3
        for y in range(self.h):
            raw.append(0)
            raw += self.px[y * stride:(y + 1) * stride]

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


WHITE = (250, 250, 250)
INK = (40, 44, 52)


def lighter(color, amount=0.55):
    return tuple(int(c + (255 - c) * amount) for c in color)


def darker(color, amount=0.35):
    return tuple(int(c * (1 - amount)) for c in color)


def draw_motif(cv, motif, x, y, size, color, accent):
    """One simple pictogram inside the square (x, y, size)."""
    s = size
    if motif == "lines":  # a note page
        cv.round_rect(x + s * 0.18, y + s * 0.12, x + s * 0.82, y + s * 0.88, int(s * 0.06), WHITE)
        for i in range(4):
            yy = y + s * (0.28 + i * 0.15)
            cv.rect(x + s * 0.28, yy, x + s * (0.72 if i < 3 else 0.55), yy + max(2, s * 0.05), color)
    elif motif == "sun":
        cv.circle(x + s * 0.42, y + s * 0.42, s * 0.22, accent)
        cv.circle(x + s * 0.60, y + s * 0.64, s * 0.20, WHITE)
        cv.circle(x + s * 0.42, y + s * 0.70, s * 0.14, WHITE)
    elif motif == "blocks":
        u = s * 0.18
        for cx, cy, c in ((0, 0, accent), (1, 0, accent), (1, 1, WHITE), (2, 1, WHITE), (0, 2, lighter(accent)),
                          (1, 2, lighter(accent)), (2, 2, lighter(accent)), (3, 2, WHITE)):
            cv.rect(x + s * 0.14 + cx * u, y + s * 0.2 + cy * u, x + s * 0.14 + (cx + 1) * u - 2,
                    y + s * 0.2 + (cy + 1) * u - 2, c)
    elif motif == "lens":
        cv.round_rect(x + s * 0.14, y + s * 0.28, x + s * 0.86, y + s * 0.78, int(s * 0.08), WHITE)
        cv.rect(x + s * 0.36, y + s * 0.2, x + s * 0.58, y + s * 0.3, WHITE)
        cv.circle(x + s * 0.5, y + s * 0.53, s * 0.17, color)
        cv.circle(x + s * 0.5, y + s * 0.53, s * 0.09, accent)
    elif motif == "bubble":
        cv.round_rect(x + s * 0.14, y + s * 0.18, x + s * 0.86, y + s * 0.66, int(s * 0.12), WHITE)
        cv.triangle((x + s * 0.3, y + s * 0.6), (x + s * 0.46, y + s * 0.62), (x + s * 0.26, y + s * 0.84), WHITE)
        for i in range(3):
            cv.circle(x + s * (0.34 + i * 0.16), y + s * 0.42, s * 0.05, color)
    elif motif == "bars":
        for i, h in enumerate((0.3, 0.5, 0.42, 0.66)):
            cv.rect(x + s * (0.16 + i * 0.18), y + s * (0.82 - h), x + s * (0.3 + i * 0.18), y + s * 0.82,
                    WHITE if i % 2 else accent)
    elif motif == "cards":
        cv.round_rect(x + s * 0.2, y + s * 0.16, x + s * 0.7, y + s * 0.66, int(s * 0.06), lighter(accent))
        cv.round_rect(x + s * 0.3, y + s * 0.32, x + s * 0.8, y + s * 0.82, int(s * 0.06), WHITE)
        cv.rect(x + s * 0.4, y + s * 0.5, x + s * 0.7, y + s * 0.56, color)
    elif motif == "peaks":
        cv.triangle((x + s * 0.08, y + s * 0.8), (x + s * 0.4, y + s * 0.26), (x + s * 0.7, y + s * 0.8), WHITE)
        cv.triangle((x + s * 0.4, y + s * 0.8), (x + s * 0.66, y + s * 0.4), (x + s * 0.92, y + s * 0.8),
                    lighter(accent))
        cv.circle(x + s * 0.78, y + s * 0.22, s * 0.08, accent)
    elif motif == "rings":
        cv.ring(x + s * 0.5, y + s * 0.5, s * 0.34, max(3, s * 0.07), WHITE)
        cv.ring(x + s * 0.5, y + s * 0.5, s * 0.2, max(3, s * 0.07), accent)
        cv.circle(x + s * 0.5, y + s * 0.5, s * 0.06, WHITE)
    elif motif == "grid":
        u = s * 0.16
        for gy in range(4):
            for gx in range(4):
                if (gx * 3 + gy * 5) % 4 != 1:
                    cv.rect(x + s * 0.18 + gx * u, y + s * 0.18 + gy * u, x + s * 0.18 + (gx + 1) * u - 3,
                            y + s * 0.18 + (gy + 1) * u - 3, WHITE if (gx + gy) % 2 else accent)
    elif motif == "diamond":
        cv.triangle((x + s * 0.5, y + s * 0.12), (x + s * 0.86, y + s * 0.5), (x + s * 0.14, y + s * 0.5), WHITE)
        cv.triangle((x + s * 0.14, y + s * 0.5), (x + s * 0.86, y + s * 0.5), (x + s * 0.5, y + s * 0.88),
                    lighter(accent))
    elif motif == "note":  # a music note
        cv.circle(x + s * 0.36, y + s * 0.7, s * 0.13, WHITE)
        cv.rect(x + s * 0.45, y + s * 0.2, x + s * 0.52, y + s * 0.7, WHITE)
        cv.triangle((x + s * 0.52, y + s * 0.2), (x + s * 0.78, y + s * 0.3), (x + s * 0.52, y + s * 0.4), accent)
    else:
        raise ValueError(motif)


def icon_png(app):
    cv = Canvas(96, 96, WHITE)
    cv.round_rect(4, 4, 92, 92, 18, app["color"])
    draw_motif(cv, app["motif"], 8, 8, 80, app["color"], app["accent"])
    return cv.png()


def banner_png(app):
    cv = Canvas(480, 160, app["color"])
    digest = hashlib.sha256(app["id"].encode()).digest()
    for i in range(7):
        r = 14 + digest[i] % 30
        cv.circle(200 + digest[i + 8] % 270, 10 + digest[i + 16] % 140, r, lighter(app["color"], 0.2 + i * 0.05))
    cv.round_rect(24, 24, 136, 136, 22, darker(app["color"], 0.2))
    draw_motif(cv, app["motif"], 28, 28, 104, darker(app["color"], 0.2), app["accent"])
    return cv.png()


def screenshot_png(app, index):
    cv = Canvas(240, 400, lighter(app["color"], 0.85))
    cv.rect(0, 0, 240, 14, darker(app["color"], 0.4))
    cv.rect(0, 14, 240, 58, app["color"])
    cv.rect(16, 30, 120, 40, WHITE)
    if index == 1:
        cv.round_rect(20, 74, 220, 214, 14, app["color"])
        draw_motif(cv, app["motif"], 60, 84, 120, app["color"], app["accent"])
        for i in range(4):
            y = 230 + i * 40
            cv.round_rect(16, y, 224, y + 32, 6, WHITE)
            cv.circle(34, y + 16, 9, app["accent"])
            cv.rect(52, y + 10, 52 + 60 + (i * 37) % 100, y + 16, INK)
            cv.rect(52, y + 20, 150, y + 24, lighter(INK, 0.6))
    else:
        for row in range(3):
            for col in range(2):
                x, y = 16 + col * 108, 74 + row * 104
                shade = app["color"] if (row + col) % 2 == 0 else app["accent"]
                cv.round_rect(x, y, x + 100, y + 96, 10, shade)
                draw_motif(cv, app["motif"], x + 18, y + 12, 64, shade, WHITE)
        cv.round_rect(70, 392 - 30, 170, 392 - 6, 12, darker(app["color"], 0.2))
    return cv.png()


# -------------------------------------------------------------------------------------------------------- packages


def package_bytes(app_id, version, name, padding=0):
    """A small zip archive that stands in for a package: a manifest text and, for the larger demo, filler."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        def add(member, data):
            info = zipfile.ZipInfo(member, date_time=(2025, 1, 15, 12, 0, 0))
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)

        add("package.txt", "Velmora sample package\nid: %s\nname: %s\nversion: %s\n" % (app_id, name, version))
        if padding:
            line = ("%s %s map tile data " % (app_id, version)).encode()
            add("tiles.bin", (line * (padding // len(line) + 1))[:padding])
    return buffer.getvalue()


# ---------------------------------------------------------------------------------------------------- descriptions

NOTES_EN = """# Pocket Notes

Pocket Notes keeps short notes, lists and ideas on your phone.
Everything is stored on the device; nothing leaves it unless you share a note.

## What it does

- Write notes with **bold**, __strong__, *italic* and _emphasised_ words
* Tick off items of a ~~shopping~~ to-do list
+ Pin a note to the start screen

### Getting started

1. Tap the `+` button.
2. Type a title and the text.
10. Swipe left to archive a note.

> Notes are saved as you type, so a call never costs you a word.

#### Keyboard shortcuts

```text
Ctrl+N   new note
Ctrl+F   find in notes
  indented lines keep their **stars**
```

---

##### Syncing

Sync is *optional* and works with any **WebDAV folder**; see [the sync guide](http://127.0.0.1:8080/apps/notes/) or
the [offline help](help/sync.html).

***

###### Licence

Pocket Notes is free software. Mixed styles work too: ~~old **bold** text~~ and `code with *stars*`.

___

snake_case_names keep their _underscores_ as the renderer reads them.
"""

NOTES_RU = """# Pocket Notes

Pocket Notes хранит короткие заметки, списки и идеи в вашем телефоне.
Всё остаётся на устройстве; заметка покидает его только когда вы ею делитесь.

## Что умеет

- Заметки со словами **жирным**, __выделенным__, *курсивом* и _наклоном_
* Отмечайте пункты ~~списка покупок~~ списка дел
+ Закрепляйте заметку на начальном экране

### Начало работы

1. Нажмите кнопку `+`.
2. Введите заголовок и текст.
10. Проведите влево, чтобы убрать заметку в архив.

> Заметки сохраняются по мере набора, так что звонок не отнимет ни слова.

#### Сочетания клавиш

```text
Ctrl+N   новая заметка
Ctrl+F   поиск по заметкам
  строки с отступом сохраняют **звёздочки**
```

---

##### Синхронизация

Синхронизация *необязательна* и работает с любой **папкой WebDAV**; см. [руководство](http://127.0.0.1:8080/apps/notes/)
или [справку без сети](help/sync.html).

***

###### Лицензия

Pocket Notes — свободная программа. Стили смешиваются: ~~старый **жирный** текст~~ и `код со *звёздочками*`.

___

snake_case_names сохраняют _подчёркивания_ так, как их читает отрисовщик.
"""


def simple_description(en_title, en_intro, en_points, ru_title, ru_intro, ru_points, quote=None):
    def build(title, intro, points, q):
        lines = ["## " + title, "", intro, ""]
        lines += ["- " + p for p in points]
        if q:
            lines += ["", "> " + q]
        return "\n".join(lines) + "\n"

    return {"en": build(en_title, en_intro, en_points, quote and quote[0]),
            "ru": build(ru_title, ru_intro, ru_points, quote and quote[1])}


# ------------------------------------------------------------------------------------------------ the applications

# Each application: identity, look, catalog texts, its versions (oldest first) and the files that make them.
PACKAGES_APPS = [
    dict(id="notes", title="Pocket Notes", color=(245, 166, 35), accent=(200, 90, 20), motif="lines",
         category="tools", app_type="uwp", size="1.2 MB", capabilities=["Internet", "Documents library"],
         summary={"en": "Quick notes, lists and ideas, kept on your phone.",
                  "ru": "Быстрые заметки, списки и идеи в вашем телефоне."},
         description={"en": NOTES_EN, "ru": NOTES_RU},
         versions=[("1.0.0", "pocket-notes_1.0.0.appx"), ("1.1.0", "pocket-notes_1.1.0.appx"),
                   ("1.2.0", "pocket-notes_1.2.0.appx")],
         cer="publisher.cer"),
    dict(id="lumen-weather", title="Lumen Weather", color=(52, 152, 219), accent=(241, 196, 15), motif="sun",
         category="news+weather", app_type="winrt", size="2.4 MB", capabilities=["Location", "Internet"],
         summary={"en": "Hour-by-hour forecasts with a calm, readable layout.",
                  "ru": "Прогноз по часам в спокойном и понятном виде."},
         description=simple_description(
             "Forecasts at a glance", "Lumen Weather shows the next 48 hours as **one clear line** per hour.",
             ["Rain radar for the next *two hours*", "Live tile with the current temperature",
              "Works offline with the last forecast"],
             "Прогноз с первого взгляда", "Lumen Weather показывает ближайшие 48 часов **одной строкой** на час.",
             ["Радар осадков на *два часа* вперёд", "Живая плитка с текущей температурой",
              "Работает без сети с последним прогнозом"]),
         versions=[("2.0", "Lumen Weather 2.0.appx"), ("2.1", "Lumen Weather 2.1.appx")]),
    dict(id="tiletris", title="Tiletris", color=(155, 89, 182), accent=(46, 204, 113), motif="blocks",
         category="games", app_type="silverlight", size="640 KB", capabilities=["Media library"],
         summary={"en": "The falling-blocks classic, tuned for one thumb.",
                  "ru": "Классика с падающими блоками для игры одним пальцем."},
         description=simple_description(
             "Stack, clear, repeat", "Rotate with a tap, drop with a swipe; the speed rises every ten lines.",
             ["Marathon and *sprint* modes", "High scores kept on the phone", "Package for older phones (`.xap`)"],
             "Складывай и очищай", "Поворот касанием, сброс движением; скорость растёт каждые десять линий.",
             ["Режимы «марафон» и *спринт*", "Рекорды хранятся в телефоне", "Пакет для старых телефонов (`.xap`)"],
             quote=("Saved to a folder you pick: this package kind cannot be installed directly.",
                    "Сохраняется в выбранную папку: такой пакет нельзя установить напрямую.")),
         versions=[("1.0", "tiletris_1.0.xap")]),
    dict(id="snapframe", title="SnapFrame", color=(231, 76, 60), accent=(52, 73, 94), motif="lens",
         category="photo", app_type="uwp", size="3.1 MB", capabilities=["Webcam", "Pictures library"],
         summary={"en": "Frames, crops and gentle filters for your photos.",
                  "ru": "Рамки, кадрирование и мягкие фильтры для фото."},
         description=simple_description(
             "Make a photo yours", "Crop to *square*, add a frame and share, in three taps.",
             ["Twelve frames, twelve filters", "Undo everything, always", "~~Ads~~ No ads"],
             "Сделайте фото своим", "Обрежьте до *квадрата*, добавьте рамку и поделитесь за три касания.",
             ["Двенадцать рамок, двенадцать фильтров", "Отмена любого шага", "~~Реклама~~ Без рекламы"]),
         versions=[("3.0.1", "snapframe_3.0.1.appx"), ("3.2.0", "snapframe_3.2.0.appx")]),
    dict(id="chatterbox", title="Chatterbox", color=(26, 188, 156), accent=(22, 160, 133), motif="bubble",
         category="social", app_type="uwp", size="4.8 MB", capabilities=["Internet", "Contacts", "Microphone"],
         summary={"en": "Group chats over any XMPP server.", "ru": "Групповые чаты через любой сервер XMPP."},
         description=simple_description(
             "Talk to your people", "Chatterbox connects to **your own** XMPP account.",
             ["Group chats and voice messages", "End-to-end encryption", "Dark theme"],
             "Общайтесь со своими", "Chatterbox подключается к **вашей собственной** учётной записи XMPP.",
             ["Групповые чаты и голосовые сообщения", "Сквозное шифрование", "Тёмная тема"]),
         versions=[("0.9.4", "chatterbox_0.9.4.appx")]),
    dict(id="stepcount", title="StepCount", color=(46, 204, 113), accent=(39, 174, 96), motif="bars",
         category="health+fitness", app_type="winrt", size="900 KB", capabilities=["Motion sensor"],
         summary={"en": "Counts your steps and shows the week as bars.",
                  "ru": "Считает шаги и показывает неделю столбиками."},
         description=simple_description(
             "Every step counts", "Set a daily goal; StepCount cheers when you reach it.",
             ["Weekly chart", "Battery friendly", "No account needed"],
             "Каждый шаг на счету", "Задайте цель на день; StepCount порадуется, когда вы её достигнете.",
             ["Недельный график", "Бережёт батарею", "Без учётной записи"]),
         versions=[("1.4", "stepcount_1.4.appx")]),
    dict(id="flashcards", title="Flashcards", color=(243, 156, 18), accent=(211, 84, 0), motif="cards",
         category="education", app_type="uwp", size="1.7 MB", capabilities=["Internet"],
         summary={"en": "Learn words with spaced repetition.",
                  "ru": "Учите слова с интервальным повторением."},
         description=simple_description(
             "Remember more", "Cards come back *just before* you would forget them.",
             ["Decks for 20 languages", "Write your own cards", "Statistics per deck"],
             "Запоминайте больше", "Карточки возвращаются *как раз перед тем*, как вы бы их забыли.",
             ["Колоды для 20 языков", "Свои карточки", "Статистика по колодам"]),
         versions=[("2.9", "flashcards_2.9.appx"), ("2.10", "flashcards_2.10.appx"),
                   ("2.0", None)]),  # 2.0 is fetched by its own absolute address
    dict(id="ledger", title="Ledger", color=(52, 73, 94), accent=(149, 165, 166), motif="grid",
         category="business", app_type="uwp", size="2.0 MB", capabilities=["Documents library"],
         summary={"en": "Invoices and expenses for the self-employed.",
                  "ru": "Счета и расходы для самозанятых."},
         description=simple_description(
             "Your books, in order", "Ledger exports **CSV** and *PDF* reports.",
             ["Invoices with your logo", "Expenses by category", "Backup to a folder"],
             "Порядок в учёте", "Ledger выгружает отчёты в **CSV** и *PDF*.",
             ["Счета с вашим логотипом", "Расходы по категориям", "Резервная копия в папку"]),
         versions=[("5.1.2", "ledger_5.1.2.appx")]),
    dict(id="beatbox", title="Beatbox", color=(142, 68, 173), accent=(236, 240, 241), motif="note",
         category="music+video", app_type="winrt", size="5.5 MB", capabilities=["Music library", "Background audio"],
         summary={"en": "A music player for your own library.",
                  "ru": "Проигрыватель для вашей музыкальной коллекции."},
         description=simple_description(
             "Your music, loud", "Gapless playback, playlists and an equaliser.",
             ["Plays MP3, FLAC and OGG", "Sleep timer", "Lock-screen controls"],
             "Ваша музыка", "Воспроизведение без пауз, плейлисты и эквалайзер.",
             ["MP3, FLAC и OGG", "Таймер сна", "Управление с экрана блокировки"]),
         versions=[("1.0.3", "beatbox_1.0.3.appx")]),
    dict(id="trailmap", title="Trailmap", color=(39, 174, 96), accent=(241, 196, 15), motif="peaks",
         category="sports", app_type="uwp", size="2.8 MB", capabilities=["Location"],
         summary={"en": "Record hikes and runs with elevation.",
                  "ru": "Записывает походы и пробежки с перепадом высот."},
         description=simple_description(
             "Out there", "Trailmap records your route with *elevation* and pace.",
             ["GPX export", "Auto-pause", "Works in flight mode"],
             "На природе", "Trailmap записывает маршрут с *высотой* и темпом.",
             ["Экспорт в GPX", "Автопауза", "Работает в режиме полёта"]),
         versions=[("1.1", "trailmap_1.1.appx")]),
    dict(id="pixel-dungeon", title="Pixel Dungeon Run", color=(44, 62, 80), accent=(230, 126, 34), motif="diamond",
         category="Games", app_type="uwp", size="7.9 MB", capabilities=["Internet"],
         summary={"en": "A tiny roguelike: every run is a new dungeon.",
                  "ru": "Маленький рогалик: каждый забег — новое подземелье."},
         description=simple_description(
             "Go deeper", "Each floor is generated anew; **death is permanent**.",
             ["Four hero classes", "Hundreds of items", "Plays offline"],
             "Глубже и глубже", "Каждый этаж создаётся заново; **смерть окончательна**.",
             ["Четыре класса героев", "Сотни предметов", "Играется без сети"]),
         versions=[("0.3.0", "pixel-dungeon_0.3.0.appx"), ("0.4.0", "pixel-dungeon_0.4.0.appx")]),
    dict(id="unitconv", title="Unit Converter", color=(127, 140, 141), accent=(41, 128, 185), motif="rings",
         category="Utilities", app_type="silverlight", size="300 KB", capabilities=[],
         summary={"en": "Length, weight, temperature and currency units.",
                  "ru": "Длина, вес, температура и валюты."},
         description=simple_description(
             "Convert anything", "Type a value; every unit of its kind updates at once.",
             ["60 units in 9 groups", "Favourites on top"],
             "Переводите что угодно", "Введите значение — все единицы этого вида обновятся сразу.",
             ["60 единиц в 9 группах", "Избранное сверху"]),
         versions=[("1.0.0.5", "unitconv_1.0.0.5.appx")]),
    dict(id="qr-scanner", title="QR Scanner", color=(22, 160, 133), accent=(44, 62, 80), motif="grid",
         category="", app_type="uwp", size="450 KB", capabilities=["Webcam"],
         summary={"en": "Reads QR codes and bar codes with the camera.",
                  "ru": "Читает QR-коды и штрихкоды камерой."},
         description=simple_description(
             "Point and read", "Links open only after you confirm them.",
             ["QR, EAN and Code 128", "History of scans"],
             "Наведи и прочитай", "Ссылки открываются только после подтверждения.",
             ["QR, EAN и Code 128", "История сканирования"]),
         versions=[("1.3", "qr-scanner_1.3.appx")]),
    dict(id="atlas", title="Atlas Offline", color=(41, 128, 185), accent=(236, 240, 241), motif="peaks",
         category="livestyle", app_type="uwp", size="160 KB", capabilities=["Location", "Removable storage"],
         summary={"en": "Maps that work without a connection.", "ru": "Карты, которые работают без связи."},
         description=simple_description(
             "Maps in your pocket", "The package carries a small demo region, so its download shows progress.",
             ["Search places offline", "Bookmarks", "Night mode"],
             "Карты в кармане", "Пакет содержит небольшой демонстрационный район, чтобы было видно ход загрузки.",
             ["Поиск мест без сети", "Закладки", "Ночной режим"]),
         versions=[("1.0", "atlas_1.0.appx")], padding=163840),
]

APPS_SHAPE_APPS = [
    dict(id="hello-tiles", title="Hello Tiles", color=(230, 126, 34), accent=(44, 62, 80), motif="blocks",
         category="games", app_type="uwp", size="800 KB",
         summary={"en": "Slide the tiles into order.", "ru": "Расставьте плитки по порядку."},
         version="1.5", file="hello-tiles_1.5.appx"),
    dict(id="paper-clock", title="Paper Clock", color=(149, 165, 166), accent=(192, 57, 43), motif="rings",
         category="tools", app_type="winrt", size="220 KB",
         summary={"en": "A calm clock with alarms and a timer.", "ru": "Спокойные часы с будильником и таймером."},
         version="2.2", file="paper-clock_2.2.appx", entry_in_address=True),
    dict(id="sketch-pad", title="Sketch Pad", color=(192, 57, 43), accent=(241, 196, 15), motif="cards",
         category="photo", app_type="uwp", size="1.1 MB",
         summary={"en": "Draw with your finger; layers included.", "ru": "Рисуйте пальцем; слои в комплекте."},
         version="0.8", file="sketch-pad_0.8.appx", base_url_key=True),
    dict(id=None, title="Word of the Day", color=(41, 128, 185), accent=(236, 240, 241), motif="lines",
         category="education", app_type="silverlight", size="150 KB",
         summary={"en": "One new word every morning.", "ru": "Каждое утро — новое слово."},
         version="1.0", file="word-of-the-day_1.0.xap", folder="word-of-the-day"),
]

# ------------------------------------------------------------------------------------------------------- writing


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode, **({} if mode == "wb" else {"encoding": "utf-8", "newline": "\n"})) as f:
        f.write(data)


def dump(value):
    return json.dumps(value, ensure_ascii=False, indent=2) + "\n"


def make_images(folder, app):
    write(os.path.join(folder, "icon.png"), icon_png(app))
    write(os.path.join(folder, "banner.png"), banner_png(app))
    write(os.path.join(folder, "screen-1.png"), screenshot_png(app, 1))
    write(os.path.join(folder, "screen-2.png"), screenshot_png(app, 2))


def make_packages_repo(root, base):
    shutil.rmtree(os.path.join(root, "apps"), ignore_errors=True)
    packages = {}
    for app in PACKAGES_APPS:
        folder = os.path.join(root, "apps", app["id"])
        app_url = "%s/apps/%s/" % (base, app["id"])
        make_images(folder, app)
        versions = []
        for number, file in app["versions"]:
            if file is None:
                file = "%s_%s.appx" % (app["id"], number)
                write(os.path.join(folder, file), package_bytes(app["id"], number, app["title"]))
                versions.append({"version": number, "download_url": app_url + file})
                continue
            write(os.path.join(folder, file), package_bytes(app["id"], number, app["title"], app.get("padding", 0)))
            versions.append({"version": number, "app_file": file})
        newest_number, newest_file = max((v for v in app["versions"] if v[1]),
                                         key=lambda v: tuple(int(part) for part in v[0].split(".")))
        entry = {
            "id": app["id"],
            "title": app["title"],
            "summary": app["summary"],
            "description": {language: text.replace(SAMPLE_BASE, base)
                            for language, text in app["description"].items()},
            "creator": "Velmora Samples",
            "app_type": app["app_type"],
            "icon": "icon.png",
            "banner": "banner.png",
            "screenshots": ["screen-1.png", "screen-2.png"],
            "capabilities": app["capabilities"],
            "versions": versions,
        }
        if app.get("cer"):
            write(os.path.join(folder, app["cer"]),
                  "-----BEGIN SAMPLE CERTIFICATE-----\nVelmora Samples\n-----END SAMPLE CERTIFICATE-----\n")
            entry["cer_url"] = "apps/%s/%s" % (app["id"], app["cer"])
        write(os.path.join(folder, "entry.json"), dump(entry))
        packages[app["id"]] = {
            "title": app["title"],
            "summary": app["summary"],
            "author": "Velmora Samples",
            "category": app["category"],
            "app_type": app["app_type"],
            "os": "Phone 10",
            "size": app["size"],
            "min_ver": "10.0.10586.0",
            "version": newest_number,
            "latest_version": newest_number,
            "icon": "icon.png",
            "app_url": app_url,
            "download_url": "apps/%s/%s" % (app["id"], newest_file.replace(" ", "%20")),
            "screenshots": ["apps/%s/screen-1.png" % app["id"], "apps/%s/screen-2.png" % app["id"]],
        }
    index = {
        "repo_name": "Velmora Samples",
        "creator": "Velmora project",
        "last_updated": "2025-01-15",
        "packages": packages,
    }
    write(os.path.join(root, "index.json"), dump(index))


def make_apps_repo(root, base):
    shutil.rmtree(os.path.join(root, "apps"), ignore_errors=True)
    apps = []
    for app in APPS_SHAPE_APPS:
        name = app.get("folder") or app["id"]
        folder = os.path.join(root, "apps", name)
        app_url = "%s/apps/%s/" % (base, name)
        make_images(folder, dict(app, id=name))
        write(os.path.join(folder, app["file"]), package_bytes(name, app["version"], app["title"]))
        entry = {
            "title": app["title"],
            "summary": app["summary"],
            "description": {
                "en": "## %s\n\n%s\n\n- Version **%s**\n- Type `%s`\n" % (app["title"], app["summary"]["en"],
                                                                        app["version"], app["app_type"]),
                "ru": "## %s\n\n%s\n\n- Версия **%s**\n- Тип `%s`\n" % (app["title"], app["summary"]["ru"],
                                                                      app["version"], app["app_type"]),
            },
            "creator": "Velmora Samples",
            "icon": "icon.png",
            "banner": "banner.png",
            "screenshots": ["screen-1.png", "screen-2.png"],
            "versions": [{"version": app["version"], "app_file": app["file"]}],
        }
        write(os.path.join(folder, "entry.json"), dump(entry))
        item = {}
        if app["id"]:
            item["id"] = app["id"]
        item.update({
            "title": app["title"],
            "summary": app["summary"],
            "author": "Velmora Samples",
            "category": app["category"],
            "app_type": app["app_type"],
            "size": app["size"],
            "version": app["version"],
            "icon": "icon.png",
            "download_url": "apps/%s/%s" % (name, app["file"]),
        })
        address = app_url + ("entry.json" if app.get("entry_in_address") else "")
        item["base_url" if app.get("base_url_key") else "app_url"] = address
        apps.append(item)
    index = {
        "repo_name": "Velmora Samples (apps list)",
        "creator": "Velmora project",
        "last_updated": "2025-01-15",
        "apps": apps,
    }
    write(os.path.join(root, "index.json"), dump(index))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="Writes the sample repositories.")
    parser.add_argument("--base", help='the address the "packages" sample is served at (with --out)')
    parser.add_argument("--out", help='write only the "packages" sample, into this folder')
    options = parser.parse_args()
    if bool(options.base) != bool(options.out):
        parser.error("--base and --out go together")
    if options.out:
        make_packages_repo(options.out, options.base.rstrip("/"))
    else:
        make_packages_repo(os.path.join(HERE, "sample-repo"), SAMPLE_BASE)
        make_apps_repo(os.path.join(HERE, "sample-repo-apps"), "http://127.0.0.1:8081")
