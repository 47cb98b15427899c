#!/usr/bin/env python3
"""Writes a large, realistic repository index.json for the catalog read benchmark.

The data is deterministic (fixed seed): the same arguments always give the same bytes. Each application has
localized summary and description maps (English and Russian, German on about a quarter) with Markdown
descriptions, three versions, four screenshots, a category (mostly from the vocabulary, some outside it, some
empty or missing) and a package type. By default the applications are listed as the "packages" object keyed by
id; --apps lists them as the "apps" array instead.

Usage: generate_index.py [--count N] [--apps] [--compact] [--seed S] OUTPUT
"""

import argparse
import json
import os
import random
import sys

CATEGORIES = [
    "games", "store", "entertaintment", "music+video", "tools", "livestyle", "news+weather", "health+fitness",
    "photo", "social", "sports", "business", "education",
]
# Keys a careless repository writes: other cases, unknown words, empty.
ODD_CATEGORIES = ["Games", "utilities", "other", "Tools ", "productivity", ""]
APP_TYPES = ["silverlight", "winrt", "uwp", "Silverlight 8.1", "UWP", "xap"]
OS_LABELS = ["Windows Phone 8.1", "Windows 10 Mobile", "Windows Phone 7.5", "Windows Phone 8.0"]

EN_WORDS = (
    "fast simple clean modern offline cloud sync secure private light dark theme widget tile live notes music video "
    "photo camera editor reader player browser map weather news chat message contact calendar task list timer "
    "alarm clock budget money bank game puzzle arcade racing strategy card board quiz learn language dictionary "
    "translate scan document file manager backup restore share export import filter search favourite history "
    "download upload stream podcast radio fitness health step sleep diet recipe travel hotel flight ticket "
    "the a an and or with for your every each new best free easy quick smart powerful beautiful tiny"
).split()
RU_WORDS = (
    "быстрый простой чистый современный офлайн облако синхронизация безопасный тёмная светлая тема виджет плитка "
    "заметки музыка видео фото камера редактор читалка плеер браузер карта погода новости чат сообщение контакт "
    "календарь задача список таймер будильник часы бюджет деньги банк игра головоломка аркада гонки стратегия "
    "карточная викторина учить язык словарь перевод документ файл менеджер резервная копия поделиться экспорт "
    "импорт фильтр поиск избранное история загрузка поток подкаст радио здоровье шаги сон рецепт путешествие "
    "и или с для вашего каждый новый лучший бесплатный лёгкий умный мощный красивый маленький"
).split()
DE_WORDS = (
    "schnell einfach sauber modern offline Wolke sicher privat hell dunkel Thema Kachel Notizen Musik Video Foto "
    "Kamera Editor Leser Spieler Karte Wetter Nachrichten Nachricht Kontakt Kalender Aufgabe Liste Wecker Uhr "
    "Budget Geld Spiel Rätsel Strategie lernen Sprache Wörterbuch übersetzen Datei Verwaltung Sicherung teilen "
    "Suche Verlauf herunterladen Gesundheit Schritte Schlaf Rezept Reise und oder mit für Ihre jede neue beste "
    "kostenlos leicht klug mächtig schön klein größer über"
).split()
HEADINGS = {
    "en": ["Features", "What's new", "Requirements", "Privacy", "Known issues"],
    "ru": ["Возможности", "Что нового", "Требования", "Конфиденциальность", "Известные проблемы"],
    "de": ["Funktionen", "Neuigkeiten", "Voraussetzungen", "Datenschutz", "Bekannte Probleme"],
}
WORDS = {"en": EN_WORDS, "ru": RU_WORDS, "de": DE_WORDS}


def sentence(rng, lang, lo=6, hi=13):
    words = [rng.choice(WORDS[lang]) for _ in range(rng.randint(lo, hi))]
    text = " ".join(words)
    return text[0].upper() + text[1:] + rng.choice([".", ".", ".", "!"])


def paragraph(rng, lang, count):
    parts = []
    for _ in range(count):
        s = sentence(rng, lang)
        roll = rng.random()
        if roll < 0.15:
            w = rng.choice(WORDS[lang])
            s = s.replace(w, "**" + w + "**", 1)
        elif roll < 0.25:
            w = rng.choice(WORDS[lang])
            s = s.replace(w, "*" + w + "*", 1)
        elif roll < 0.32:
            s += " [" + rng.choice(WORDS[lang]) + "](https://example.org/help/" + str(rng.randint(1, 999)) + ")"
        elif roll < 0.36:
            s += " `" + rng.choice(EN_WORDS) + "()`"
        parts.append(s)
    return " ".join(parts)


def markdown(rng, lang, size):
    """A Markdown description: an intro, one or two headed sections with bullets, sometimes a numbered list."""
    heads = rng.sample(HEADINGS[lang], 2 if size > 1 else 1)
    out = [paragraph(rng, lang, rng.randint(1, 1 + size))]
    for head in heads:
        out.append("## " + head)
        bullets = ["- " + sentence(rng, lang, 3, 7) for _ in range(rng.randint(2, 2 + size))]
        out.append("\n".join(bullets))
    if rng.random() < 0.3:
        out.append("\n".join(str(i + 1) + ". " + sentence(rng, lang, 3, 7) for i in range(3)))
    if rng.random() < 0.25:
        out.append(paragraph(rng, lang, 1))
    return "\n\n".join(out)


def localized(rng, make, third):
    result = {"en": make("en"), "ru": make("ru")}
    if third:
        result["de"] = make("de")
    return result


def version_text(rng, major, minor, build):
    return "%d.%d.%d.%d" % (major, minor, build, rng.randint(0, 9))


def application(rng, index):
    app_id = "app%05d.%s" % (index, rng.choice(EN_WORDS))
    folder = "apps/" + app_id
    title = " ".join(w.capitalize() for w in rng.sample(EN_WORDS, rng.randint(1, 3)))
    third = rng.random() < 0.25
    size = rng.randint(1, 3)

    roll = rng.random()
    if roll < 0.85:
        category = rng.choice(CATEGORIES)
    elif roll < 0.97:
        category = rng.choice(ODD_CATEGORIES)
    else:
        category = None  # no "category" key at all

    major, minor = rng.randint(1, 9), rng.randint(0, 20)
    versions = []
    for step in range(3):
        text = version_text(rng, major, minor + step, rng.randint(0, 300))
        v = {"version": text}
        if rng.random() < 0.8:
            v["app_file"] = "%s_%s_arm.appx" % (app_id, text)
        else:
            v["download_url"] = "https://cdn.example.org/%s/%s.xap" % (app_id, text)
        versions.append(v)
    rng.shuffle(versions)  # feeds do not always list them in order

    entry = {}
    entry["title"] = title
    entry["summary"] = localized(rng, lambda lang: sentence(rng, lang, 8, 16), third)
    entry["description"] = localized(rng, lambda lang: markdown(rng, lang, size), third)
    entry["author"] = rng.choice(["", "Studio " + rng.choice(EN_WORDS).capitalize()])
    entry["creator"] = rng.choice(EN_WORDS).capitalize() + " Labs"
    entry["app_url"] = folder + "/" if rng.random() < 0.5 else folder
    entry["icon"] = "icon.png"
    entry["version"] = versions[0]["version"]
    entry["latest_version"] = max((v["version"] for v in versions), key=lambda t: [int(p) for p in t.split(".")])
    if category is not None:
        entry["category"] = category
    entry["app_type"] = rng.choice(APP_TYPES)
    entry["os"] = rng.choice(OS_LABELS)
    entry["size"] = "%.1f MB" % (rng.uniform(0.3, 120.0))
    entry["min_ver"] = rng.choice(["8.0", "8.1", "10.0.10586", "10.0.14393"])
    if rng.random() < 0.3:
        entry["download_url"] = "packages/%s.appx" % app_id
    if rng.random() < 0.5:
        entry["cer_url"] = "certs/%s.cer" % app_id
    entry["versions"] = versions
    entry["screenshots"] = ["%s/screenshots/%d.png" % (folder, n) for n in range(1, 5)]
    return app_id, entry


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--apps", action="store_true", help='list the applications as the "apps" array')
    parser.add_argument("--compact", action="store_true", help="no indentation")
    parser.add_argument("--seed", type=int, default=20240611)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    index = {"repo_name": "Benchmark repository", "creator": "Velmora bench", "last_updated": "2024-06-11"}
    if args.apps:
        apps = []
        for i in range(args.count):
            app_id, entry = application(rng, i)
            apps.append(dict([("id", app_id)] + list(entry.items())))
        index["apps"] = apps
    else:
        index["packages"] = dict(application(rng, i) for i in range(args.count))

    text = json.dumps(index, ensure_ascii=False, indent=None if args.compact else 2)
    directory = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(directory, exist_ok=True)
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, args.output)
    print("%s: %d applications, %.1f MB" % (args.output, args.count, len(text.encode("utf-8")) / 1e6),
          file=sys.stderr)


if __name__ == "__main__":
    main()
