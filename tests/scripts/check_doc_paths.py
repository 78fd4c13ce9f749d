#!/usr/bin/env python3
"""Checks that every source-tree path the README and docs/*.md name exists, and that the README
names the pages as the title bar shows them.

A path is a code span (`...`) or a Markdown link target that starts with one of the source
tree's top folders or names a file at its root. Placeholders (<...>) and options end the
checked part; a glob (*) must match at least one file. Paths under build/ name what the build
makes and are checked only where the build folder is given and the path names a program its
Ninja file makes, built yet or not (the bench_* programs only where that build makes benchmarks).

check_doc_paths.py <source dir> [<build dir>]
"""
import glob
import os
import re
import sys

TOP = ("src/", "tests/", "docs/", "bench/", "ortelio/", "resources/", "scripts/",
       "translations/", "cmake/", ".ci/")
ROOT_FILES = ("README.md", "CMakeLists.txt", ".clang-format")


def candidates(text):
    for span in re.findall(r"`([^`\n]+)`", text):
        for word in span.split():
            yield word
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        yield target


def clean(word):
    word = word.strip("\"'(),;:")
    word = re.split(r"[<{]", word)[0]
    word = word.split("#")[0].split("?")[0]
    return word.rstrip(".,:;")


# The title bar's page names, as its source gives them to tr().
TITLE_BAR = "src/pages/customui/components/iedittitle.cpp"


def title_bar_pages(source):
    with open(os.path.join(source, TITLE_BAR), encoding="utf-8") as f:
        text = f.read()
    tabs = re.search(r"tabTexts\s*=\s*\{(.*?)\}", text, re.S)
    return re.findall(r'tr\("([^"]+)"\)', tabs.group(1)) if tabs else []


def unnamed_pages(source):
    """The title bar's pages the README does not name in bold, or a word why none were read."""
    pages = title_bar_pages(source)
    if len(pages) != 4:
        return [f"{TITLE_BAR}: the title bar's four page names not found ({pages})"]
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    return [f"README.md: the page **{page}** is not named" for page in pages
            if f"**{page}**" not in readme]


def makes_benchmarks(build):
    """Whether the build folder's configuration builds the bench_* programs."""
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            cache = f.read()
    except OSError:
        return True
    return not re.search(r"^PALLARIX_BUILD_BENCHMARKS:BOOL=(OFF|FALSE|NO|0)$", cache,
                         re.M | re.I)


def made_programs(build):
    """The programs the build folder's Ninja file makes, built yet or not; None without one."""
    try:
        with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    made = set()
    for line in lines:
        if line.startswith("build "):
            outputs = line[len("build "):].split(":", 1)[0]
            made.update(o for o in outputs.split() if o.startswith("bin/"))
    return made


def main():
    source = sys.argv[1]
    build = sys.argv[2] if len(sys.argv) > 2 else None
    benchmarks = build is not None and makes_benchmarks(build)
    made = made_programs(build) if build else None
    docs = ["README.md"] + sorted(
        os.path.relpath(p, source) for p in glob.glob(os.path.join(source, "docs", "*.md")))
    docs += ["bench/README.md"]
    missing = []
    checked = 0
    for doc in docs:
        with open(os.path.join(source, doc), encoding="utf-8") as f:
            text = f.read()
        base = os.path.dirname(doc)
        for raw in candidates(text):
            word = clean(raw)
            if not word or "://" in word:
                continue
            path = None
            if word.startswith(TOP) or word in ROOT_FILES:
                path = word
            elif word.endswith(".md") and (word.startswith("../") or "/" not in word):
                path = os.path.normpath(os.path.join(base, word))
            elif build and re.fullmatch(r"build/bin/[\w.-]+", word):
                if word.startswith("build/bin/bench_") and not benchmarks:
                    continue
                program = word[len("build/"):]
                if made is not None:
                    known = program in made
                else:
                    known = os.path.exists(os.path.join(build, program))
                if not known:
                    missing.append(f"{doc}: {raw}")
                checked += 1
                continue
            if path is None:
                continue
            # a bare folder prefix such as "src/" or a trailing slash names a folder
            path = path.rstrip("/")
            checked += 1
            full = os.path.join(source, path)
            if "*" in path:
                if not glob.glob(full):
                    missing.append(f"{doc}: {raw}")
            elif not os.path.exists(full):
                missing.append(f"{doc}: {raw}")
    unnamed = unnamed_pages(source)
    if missing or unnamed:
        if missing:
            print("Paths named in the docs that do not exist:")
            print("\n".join(sorted(set(missing))))
        if unnamed:
            print("\n".join(unnamed))
        return 1
    print(f"{checked} paths named in the docs exist; the README names the title bar's pages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
