#!/usr/bin/env python3
"""Draws the emoticon pictures (Resources/Images/face_01.svg ... face_42.svg), the emoticon
keyboard's dots and delete key, and writes the emoticon table Resources/face.plist.

One flat style: round yellow faces with dark features, and a few simple objects. Run from the
repository root (or anywhere: paths are taken from this file's place)."""

import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
IMAGES = os.path.join(ROOT, "Resources", "Images")

YELLOW = "#ffc11b"
EDGE = "#e0a100"
INK = "#5a3a1a"
RED = "#e8453c"
PINK = "#ff8a8a"
BLUE = "#5aa9f0"
WHITE = "#ffffff"
GREEN = "#4caf50"
PURPLE = "#7c59c4"


def svg(body, size=32, view=64, height=None, view_height=None):
    h = size if height is None else height
    vh = view if view_height is None else view_height
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{h}" '
            f'viewBox="0 0 {view} {vh}">\n{body}</svg>\n')


def head(extra=""):
    return f'  <circle cx="32" cy="32" r="28" fill="{YELLOW}" stroke="{EDGE}" stroke-width="2"/>\n{extra}'


def line(d, color=INK, width=3.5):
    return (f'  <path d="{d}" fill="none" stroke="{color}" stroke-width="{width}" '
            f'stroke-linecap="round" stroke-linejoin="round"/>\n')


def fill(d, color=INK):
    return f'  <path d="{d}" fill="{color}"/>\n'


def dot(x, y, r=3.5, color=INK):
    return f'  <circle cx="{x}" cy="{y}" r="{r}" fill="{color}"/>\n'


EYES = dot(22, 26) + dot(42, 26)
EYES_HAPPY = line("M17 27 Q22 21 27 27") + line("M37 27 Q42 21 47 27")
EYES_CLOSED = line("M17 26 Q22 30 27 26") + line("M37 26 Q42 30 47 26")
SMILE = line("M21 39 Q32 48 43 39")
FROWN = line("M22 45 Q32 37 42 45")
FLAT = line("M23 42 L41 42")
CHEEKS = dot(16, 36, 4.5, PINK) + dot(48, 36, 4.5, PINK)
OPEN_GRIN = fill("M18 36 Q32 58 46 36 Z") + fill("M24 44 Q32 50 40 44 Q32 47 24 44 Z", RED)


def face(features):
    return svg(head(features))


FACES = {
    "[微笑]": face(EYES + SMILE),
    "[大笑]": face(EYES_HAPPY + OPEN_GRIN),
    "[开心]": face(EYES_HAPPY + SMILE + CHEEKS),
    "[害羞]": face(EYES_CLOSED + line("M27 41 Q32 44 37 41") + CHEEKS),
    "[调皮]": face(EYES + line("M21 39 Q32 47 43 39") + fill("M30 43 Q34 54 39 43 Z", RED)),
    "[眨眼]": face(dot(22, 26) + line("M37 26 L47 26") + SMILE),
    "[得意]": face(line("M17 22 L27 25") + line("M47 22 L37 25") + dot(22, 28, 3) + dot(42, 28, 3)
                   + line("M24 41 Q36 46 44 36")),
    "[酷]": face(fill("M12 22 H52 V27 Q50 36 42 35 Q36 34 34 27 H30 Q28 34 22 35 Q14 36 12 27 Z", "#333333")
                + SMILE),
    "[惊讶]": face(dot(22, 25, 4.5) + dot(42, 25, 4.5) + f'  <ellipse cx="32" cy="44" rx="6" ry="8" fill="{INK}"/>\n'),
    "[疑问]": face(dot(22, 27) + dot(42, 27) + FLAT + line("M50 6 Q58 6 58 12 Q58 17 52 18 L52 21", PURPLE, 3)
                  + dot(52, 25, 2, PURPLE)),
    "[流汗]": face(EYES_HAPPY + FLAT + fill("M50 14 Q46 22 50 25 Q54 22 50 14 Z", BLUE)),
    "[尴尬]": face(dot(22, 27) + dot(42, 27) + line("M21 42 L26 39 L32 42 L38 39 L43 42") + CHEEKS),
    "[难过]": face(line("M18 23 L26 26") + line("M46 23 L38 26") + dot(22, 30, 3) + dot(42, 30, 3) + FROWN),
    "[大哭]": face(EYES_CLOSED + fill("M18 44 Q32 32 46 44 Q32 40 18 44 Z") + fill("M20 30 V48 H25 V30 Z", BLUE)
                  + fill("M39 30 V48 H44 V30 Z", BLUE)),
    "[生气]": face(line("M16 20 L27 25") + line("M48 20 L37 25") + dot(22, 29) + dot(42, 29) + FROWN),
    "[发怒]": svg(f'  <circle cx="32" cy="32" r="28" fill="#ff7a45" stroke="{RED}" stroke-width="2"/>\n'
                  + line("M16 20 L27 26") + line("M48 20 L37 26") + dot(22, 30) + dot(42, 30)
                  + fill("M20 46 Q32 34 44 46 Z")),
    "[睡觉]": face(EYES_CLOSED + f'  <ellipse cx="32" cy="43" rx="4" ry="3" fill="{INK}"/>\n'
                  + line("M46 6 H56 L46 16 H56", PURPLE, 3)),
    "[困]": face(line("M17 28 L27 28") + line("M37 28 L47 28") + f'  <ellipse cx="32" cy="44" rx="5" ry="6" fill="{INK}"/>\n'),
    "[晕]": face(line("M18 21 L26 29 M26 21 L18 29") + line("M38 21 L46 29 M46 21 L38 29")
                + line("M23 43 Q28 39 32 43 Q36 47 41 43")),
    "[吐]": face(EYES_CLOSED + fill("M22 38 Q32 34 42 38 L40 58 Q32 62 24 58 Z", GREEN)),
    "[亲亲]": face(EYES_CLOSED + line("M30 38 Q36 41 31 43 Q36 45 30 48") + fill(
        "M46 40 C46 37 50 37 50 40 C50 37 54 37 54 40 C54 43 50 46 50 46 C50 46 46 43 46 40 Z", RED)),
}

HEART = "M32 54 C10 40 6 26 14 18 C21 11 29 15 32 21 C35 15 43 11 50 18 C58 26 54 40 32 54 Z"
HAND = "#ffc11b"

OBJECTS = {
    "[爱心]": svg(fill(HEART, RED)),
    "[心碎]": svg(fill("M30 52 C10 40 6 26 14 18 C21 11 28 15 31 20 L27 29 L33 35 L28 44 Z", RED)
                 + fill("M35 52 L39 42 L34 35 L39 27 L34 20 C37 14 44 12 50 18 C58 26 54 40 35 52 Z", RED)),
    "[点赞]": svg(fill("M10 28 H20 V56 H10 Z", PURPLE)
                 + f'  <path d="M22 28 L32 10 Q38 8 38 16 L36 26 H52 Q58 27 56 34 L51 52 Q49 56 44 56 H22 Z" '
                   f'fill="{HAND}" stroke="{EDGE}" stroke-width="2" stroke-linejoin="round"/>\n'),
    "[握手]": svg(f'  <path d="M4 30 L20 20 L34 24 L44 34 Q46 40 40 40 L30 34" fill="{HAND}" stroke="{EDGE}" '
                 f'stroke-width="2" stroke-linejoin="round"/>\n'
                 f'  <path d="M60 30 L46 20 L34 24 L26 32 Q24 38 30 38 L36 34 L48 46 Q40 52 32 50 L16 40" '
                 f'fill="{HAND}" stroke="{EDGE}" stroke-width="2" stroke-linejoin="round"/>\n'),
    "[鼓掌]": svg(f'  <rect x="12" y="14" width="18" height="36" rx="9" fill="{HAND}" stroke="{EDGE}" stroke-width="2" '
                 f'transform="rotate(-15 21 32)"/>\n'
                 f'  <rect x="34" y="14" width="18" height="36" rx="9" fill="{HAND}" stroke="{EDGE}" stroke-width="2" '
                 f'transform="rotate(15 43 32)"/>\n' + line("M8 10 L12 16 M32 4 V10 M56 10 L52 16", PURPLE, 3)),
    "[加油]": svg(f'  <path d="M14 56 L20 34 Q18 24 26 20 L40 16 Q48 16 48 24 L48 34 Q48 42 40 44 L30 46 L28 56 Z" '
                 f'fill="{HAND}" stroke="{EDGE}" stroke-width="2" stroke-linejoin="round"/>\n'
                 + line("M30 24 H44 M30 32 H46", EDGE, 2.5)),
    "[胜利]": svg(f'  <path d="M20 58 L18 36 L12 10 Q14 4 19 8 L27 30 L32 6 Q37 3 38 9 L36 32 Q46 32 46 42 '
                 f'Q46 56 34 58 Z" fill="{HAND}" stroke="{EDGE}" stroke-width="2" stroke-linejoin="round"/>\n'),
    "[OK]": svg(f'  <circle cx="24" cy="36" r="9" fill="none" stroke="{EDGE}" stroke-width="9"/>\n'
               f'  <circle cx="24" cy="36" r="9" fill="none" stroke="{HAND}" stroke-width="6"/>\n'
               f'  <path d="M30 44 L36 12 Q40 8 42 13 L42 30 L48 14 Q52 11 53 16 L50 34 Q52 50 40 56 L32 56 Z" '
               f'fill="{HAND}" stroke="{EDGE}" stroke-width="2" stroke-linejoin="round"/>\n'),
    "[拳头]": svg(f'  <rect x="12" y="16" width="40" height="34" rx="10" fill="{HAND}" stroke="{EDGE}" stroke-width="2"/>\n'
                 + line("M22 16 V30 M32 16 V30 M42 16 V30", EDGE, 2.5) + line("M12 38 Q24 34 30 42", EDGE, 2.5)),
    "[太阳]": svg(line("M32 4 V12 M32 52 V60 M4 32 H12 M52 32 H60 M12 12 L18 18 M46 46 L52 52 M52 12 L46 18 M12 52 L18 46",
                      "#ffba00", 4) + dot(32, 32, 16, "#ffba00")),
    "[月亮]": svg(fill("M40 6 A26 26 0 1 0 58 44 A20 20 0 1 1 40 6 Z", "#ffd54f")),
    "[星星]": svg(fill("M32 4 L40 23 L60 24 L44 37 L50 58 L32 46 L14 58 L20 37 L4 24 L24 23 Z", YELLOW)),
    "[花]": svg(fill("M30 36 H34 V60 H30 Z", GREEN) + dot(32, 14, 9, PINK) + dot(43, 22, 9, PINK) + dot(39, 35, 9, PINK)
               + dot(25, 35, 9, PINK) + dot(21, 22, 9, PINK) + dot(32, 25, 7, YELLOW)),
    "[苹果]": svg(fill("M32 18 C22 10 8 16 10 32 C12 48 22 60 32 54 C42 60 52 48 54 32 C56 16 42 10 32 18 Z", RED)
                 + line("M32 18 Q32 10 38 6", "#6d4c41", 3) + fill("M34 12 Q42 4 48 10 Q40 16 34 12 Z", GREEN)),
    "[西瓜]": svg(fill("M4 24 A28 28 0 0 0 60 24 Z", GREEN) + fill("M9 24 A23 23 0 0 0 55 24 Z", RED)
                 + dot(22, 32, 2.5, "#222222") + dot(32, 38, 2.5, "#222222") + dot(42, 32, 2.5, "#222222")),
    "[香蕉]": svg(f'  <path d="M12 14 Q10 48 44 54 Q56 54 58 48 Q30 46 22 14 Z" fill="#ffe14d" stroke="{EDGE}" '
                 f'stroke-width="2" stroke-linejoin="round"/>\n' + line("M12 14 L16 8", "#6d4c41", 4)),
    "[跑步]": svg(dot(38, 10, 6, PURPLE) + line("M34 18 L28 34 L36 44 L34 58 M28 34 L16 40 M33 22 L44 30 L52 26 "
                                                 "M31 26 L20 24", PURPLE, 5)),
    "[骑车]": svg(f'  <circle cx="14" cy="44" r="11" fill="none" stroke="{PURPLE}" stroke-width="4"/>\n'
                 f'  <circle cx="50" cy="44" r="11" fill="none" stroke="{PURPLE}" stroke-width="4"/>\n'
                 + line("M14 44 L26 26 H44 L50 44 M26 26 L32 44 L44 26 M22 20 H30 M44 26 L42 16 H48", PURPLE, 3.5)),
    "[健身]": svg(f'  <rect x="4" y="22" width="8" height="20" rx="2" fill="{PURPLE}"/>\n'
                 f'  <rect x="12" y="16" width="8" height="32" rx="2" fill="{PURPLE}"/>\n'
                 f'  <rect x="44" y="16" width="8" height="32" rx="2" fill="{PURPLE}"/>\n'
                 f'  <rect x="52" y="22" width="8" height="20" rx="2" fill="{PURPLE}"/>\n'
                 f'  <rect x="20" y="29" width="24" height="6" fill="#888888"/>\n'),
    "[喝水]": svg(f'  <path d="M16 8 H48 L43 58 H21 Z" fill="#e8f4fd" stroke="{BLUE}" stroke-width="3" '
                 f'stroke-linejoin="round"/>\n' + fill("M19 24 H45 L42 55 H22 Z", BLUE)),
    "[咖啡]": svg(f'  <path d="M10 24 H46 V44 Q46 56 34 56 H22 Q10 56 10 44 Z" fill="#8d6e63"/>\n'
                 + line("M46 30 Q58 30 56 40 Q54 46 46 46", "#8d6e63", 4)
                 + line("M20 18 Q16 12 20 8 M30 18 Q26 12 30 6 M40 18 Q36 12 40 8", "#bcaaa4", 3)),
}

# Keyboard order; the table names each picture face_01 ... face_42 in this order.
WORDS = ("[微笑] [大笑] [开心] [害羞] [调皮] [眨眼] [得意] [酷] [惊讶] [疑问] [流汗] [尴尬] [难过] [大哭] [生气] "
         "[发怒] [睡觉] [困] [晕] [吐] [亲亲] [爱心] [心碎] [点赞] [握手] [鼓掌] [加油] [胜利] [OK] [拳头] [太阳] "
         "[月亮] [星星] [花] [苹果] [西瓜] [香蕉] [跑步] [骑车] [健身] [喝水] [咖啡]").split()

KEYBOARD = {
    "compose_keyboard_dot_normal": svg(dot(4, 4, 3.5, "#cccccc"), 8, 8),
    "compose_keyboard_dot_selected": svg(dot(4, 4, 3.5, "#888888"), 8, 8),
    "compose_emotion_delete": svg(
        '  <path d="M12 6 H32 Q36 6 36 10 V22 Q36 26 32 26 H12 L2 16 Z" fill="none" stroke="#888888" '
        'stroke-width="2" stroke-linejoin="round"/>\n'
        '  <path d="M16 11 L26 21 M26 11 L16 21" stroke="#888888" stroke-width="2" stroke-linecap="round"/>\n',
        28, 38, 22, 32),
    "compose_emotion_delete_highlighted": svg(
        '  <path d="M12 6 H32 Q36 6 36 10 V22 Q36 26 32 26 H12 L2 16 Z" fill="#dddddd" stroke="#666666" '
        'stroke-width="2" stroke-linejoin="round"/>\n'
        '  <path d="M16 11 L26 21 M26 11 L16 21" stroke="#666666" stroke-width="2" stroke-linecap="round"/>\n',
        28, 38, 22, 32),
}


def plist(words):
    rows = "".join(
        f"  <dict>\n    <key>face_name</key>\n    <string>{w}</string>\n"
        f"    <key>face_image_name</key>\n    <string>face_{k + 1:02d}</string>\n  </dict>\n"
        for k, w in enumerate(words))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<plist version="1.0">\n<array>\n{rows}</array>\n</plist>\n')


def main():
    pictures = {**FACES, **OBJECTS}
    assert len(WORDS) == 42 and set(WORDS) == set(pictures), sorted(set(WORDS) ^ set(pictures))
    for k, word in enumerate(WORDS):
        with open(os.path.join(IMAGES, f"face_{k + 1:02d}.svg"), "w", encoding="utf-8") as f:
            f.write(pictures[word])
    for name, body in KEYBOARD.items():
        with open(os.path.join(IMAGES, f"{name}.svg"), "w", encoding="utf-8") as f:
            f.write(body)
    with open(os.path.join(ROOT, "Resources", "face.plist"), "w", encoding="utf-8") as f:
        f.write(plist(WORDS))


if __name__ == "__main__":
    main()
