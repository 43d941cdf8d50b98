#!/usr/bin/python3
"""Draws the pictures of docs/language.md from its examples.

An example whose first block follows a line

    <!-- picture: NAME.png -->

is made into an application: its "kivrel-decl" blocks are the declarations
of the main module and its "kivrel" blocks the statements of the command
onProgramStart. kvrun packs it, the player runs it (offscreen, -Q) and saves
the graph, drawn afresh at 640 x 480, to docs/NAME.png when the command
ends (KIVREL_GRAPH_PICTURE).

Run: tools/doc_pictures.py [BUILD_BIN]   (build/bin unless given)
"""
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
bin_dir = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(root, "build", "bin")
doc = os.path.join(root, "docs", "language.md")


def examples():
    """(picture name, declarations, statements) of every marked example."""
    marker = re.compile(r"<!-- picture: (\S+\.png) -->")
    name, decl, stmts, kind, body = None, [], [], None, []
    for line in open(doc, encoding="utf-8"):
        line = line.rstrip("\n")
        if kind is not None:
            if line.startswith("```"):
                if kind == "kivrel-decl":
                    decl.append("\n".join(body))
                elif kind == "kivrel":
                    stmts.append("\n".join(body))
                elif kind in ("output", "error") and name:
                    yield name, decl, stmts
                    name = None
                kind = None
            else:
                body.append(line)
            continue
        m = marker.match(line)
        if m:
            name, decl, stmts = m.group(1), [], []
        elif line.startswith("```"):
            kind, body = line[3:], []


def main():
    count = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, decl, stmts in examples():
            source = os.path.join(tmp, "main.kv")
            with open(source, "w", encoding="utf-8") as f:
                for d in decl:
                    f.write(d + ";\n")
                f.write("onProgramStart:\n" + ";\n".join(stmts) + "\n_command\n")
            app = os.path.join(tmp, "app.kvx")
            subprocess.run([os.path.join(bin_dir, "kvrun"), "--pack", app, source], check=True)
            out = os.path.join(root, "docs", name)
            if os.path.exists(out):
                os.remove(out)
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", KIVREL_AUTO_DIALOGS="1",
                       KIVREL_GRAPH_PICTURE=out, KIVREL_GRAPH_PICTURE_SIZE="640x480")
            subprocess.run([os.path.join(bin_dir, "Kivrel"), app, "-Q"], env=env, check=True,
                           stderr=subprocess.DEVNULL, timeout=120)
            if not os.path.exists(out):
                sys.exit("doc_pictures.py: no picture for " + name)
            print(out)
            count += 1
    if count == 0:
        sys.exit("doc_pictures.py: no marked examples in " + doc)


main()
