#!/usr/bin/env python3
"""Writes a deterministic test vault: Markdown files of mixed Chinese and Latin text.

usage: make-corpus.py OUT_DIR [FILES] [TOTAL_MB]
Defaults: 5000 files, about 100 MB. Some files have very long lines, some Windows line endings.
"""
import os
import random
import sys

COMMON = ("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经"
          "十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重"
          "新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特"
          "件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志"
          "世金增争济阶油思术极交受联什认六共权收证改清美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元"
          "况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克"
          "何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严龙飞")
WORDS_ZH = ["春天", "写作", "青帆", "文章", "故事", "小说", "城市", "夜晚", "记忆", "时间", "朋友", "河流", "山川", "书架", "编辑"]
WORDS_EN = ("the of and to in is that for it as with was on be by this are or from at an not which have but all "
            "writer draft Markdown markdown MARKDOWN editor vault chapter novel poem river night memory city story "
            "Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore").split()


def zh_sentence(rng, n):
    out = []
    for _ in range(n):
        if rng.random() < 0.08:
            out.append(rng.choice(WORDS_ZH))
        else:
            out.append(COMMON[rng.randrange(len(COMMON))])
    return "".join(out) + rng.choice("，。；！？")


def en_sentence(rng, n):
    words = [rng.choice(WORDS_EN) for _ in range(n)]
    words[0] = words[0].capitalize()
    return " ".join(words) + "."


def paragraph(rng, target):
    parts = []
    size = 0
    while size < target:
        s = zh_sentence(rng, rng.randint(8, 40)) if rng.random() < 0.7 else en_sentence(rng, rng.randint(5, 20))
        if rng.random() < 0.05:
            s += f" {rng.randint(1990, 2030)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d} "
        if rng.random() < 0.03:
            s += " 😀 "
        parts.append(s)
        size += len(s.encode())
    return "".join(parts)


def document(rng, target_bytes, long_lines):
    lines = [f"# {zh_sentence(rng, 6)}", ""]
    size = 0
    while size < target_bytes:
        r = rng.random()
        if long_lines and r < 0.05:
            line = paragraph(rng, rng.randint(20_000, 60_000))
        elif r < 0.1:
            line = "## " + zh_sentence(rng, rng.randint(4, 12))
        elif r < 0.25:
            line = "- " + (zh_sentence(rng, rng.randint(5, 20)) if rng.random() < 0.6 else en_sentence(rng, 8))
        elif r < 0.3:
            line = ""
        else:
            line = paragraph(rng, rng.randint(100, 600))
        lines.append(line)
        size += len(line.encode()) + 1
    return lines


def main():
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    total_mb = float(sys.argv[3]) if len(sys.argv) > 3 else 100
    rng = random.Random(20261215)
    average = total_mb * 1_000_000 / files
    for i in range(files):
        folder = os.path.join(out, f"卷{i % 20:02d}", f"part-{(i // 20) % 10}")
        if i % 7 == 0:
            folder = os.path.join(folder, "草稿", "deep")
        os.makedirs(folder, exist_ok=True)
        lines = document(rng, rng.uniform(0.3, 1.7) * average, long_lines=(i % 50 == 0))
        newline = "\r\n" if i % 10 == 3 else "\n"
        with open(os.path.join(folder, f"{i:05d}-笔记.md"), "w", encoding="utf-8", newline="") as f:
            f.write(newline.join(lines) + newline)


if __name__ == "__main__":
    main()
