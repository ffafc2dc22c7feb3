#!/usr/bin/env python3
"""Generates the typed C++ text accessors from the catalogue data files.

Input: a folder with en.json (the base language), ur_Latn.json and ur.json. Each file is one JSON
object from dotted key ("common.error.signup.phoneTaken") to text. A text with arguments names
each argument once as {name}; the argument names of a key must be the same in every language,
their order in the text may differ.

Output (into --out): i18n/Sections.g.h (section structs and the catalogue root), Sections.g.cpp
(text functions), Catalogue_<lang>.g.cpp (one per language: builders and the flat key table).

The build fails, with one line per problem, when the files disagree: a key missing in a language,
an extra key, different argument names, a malformed placeholder or key, a stray brace, a key that is
both a text and a sub-section. Files are rewritten only when their content changes, so editing one
language recompiles only that language.
"""
import argparse
import json
import os
import re
import sys
import unicodedata
from collections import OrderedDict

LANGS = [("en", "en"), ("ur", "ur"), ("urLatn", "ur_Latn")]  # (AppLocale value, file stem)
BASE_STEM = "en"
SEGMENT = re.compile(r"^[a-z][A-Za-z0-9]*$")
PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")

CPP_RESERVED = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
operator or or_eq private protected public register reinterpret_cast requires return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
signals slots emit foreach forever
""".split())


class CatalogueError(Exception):
    pass


def ident(name):
    """A C++ identifier for a key segment or argument name."""
    return name + "_" if name in CPP_RESERVED else name


def pascal(path):
    return "".join(p[0].upper() + p[1:] for p in path)


def cpp_string(text):
    """A UTF-16 string literal (u"...") with every non-ASCII character escaped."""
    out = []
    for ch in text:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "?":
            out.append("\\?")  # no trigraphs
        elif 0x20 <= o < 0x7F:
            out.append(ch)
        elif o <= 0xFFFF:
            out.append("\\u%04X" % o)
        else:
            out.append("\\U%08X" % o)
    return 'u"' + "".join(out) + '"'


def with_own_direction(text):
    """A label lays a paragraph out in the direction of its first strong letter, so an Urdu
    sentence that opens with a Latin word ("ZanvoPOS ...", "CSV ...") would read left to right;
    a right-to-left mark in front keeps the sentence's own direction. Texts without a
    right-to-left letter are returned as they are."""
    words = PLACEHOLDER.sub("", text)
    strong = [d for d in map(unicodedata.bidirectional, words) if d in ("L", "R", "AL")]
    if strong and strong[0] == "L" and ("R" in strong or "AL" in strong):
        return "\u200f" + text
    return text


def load(path):
    def pairs(items):
        seen = OrderedDict()
        for key, value in items:
            if key in seen:
                raise CatalogueError(f"{path}: key \"{key}\" appears twice")
            seen[key] = value
        return seen

    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f, object_pairs_hook=pairs)
    except FileNotFoundError:
        raise CatalogueError(f"{path}: file missing")
    except (json.JSONDecodeError, UnicodeDecodeError) as e:
        raise CatalogueError(f"{path}: not valid UTF-8 JSON: {e}")
    if not isinstance(data, dict):
        raise CatalogueError(f"{path}: must hold one JSON object of key to text")
    return data


def placeholders(text):
    names = PLACEHOLDER.findall(text)
    rest = PLACEHOLDER.sub("", text)
    return names, ("{" in rest or "}" in rest)


def validate(tables):
    """tables: stem -> OrderedDict. Returns a list of problems (empty when all agree)."""
    problems = []
    base = tables[BASE_STEM]
    for stem, table in tables.items():
        fname = stem + ".json"
        for key, text in table.items():
            if not isinstance(text, str):
                problems.append(f"{fname}: key \"{key}\" must map to a text")
                continue
            segs = key.split(".")
            if len(segs) < 2 or not all(SEGMENT.match(s) for s in segs):
                problems.append(f"{fname}: key \"{key}\" is not a dotted path of camelCase names")
            names, stray = placeholders(text)
            if stray:
                problems.append(f"{fname}: key \"{key}\" has a brace that is not a {{name}} placeholder")
            dup = sorted({n for n in names if names.count(n) > 1})
            if dup:
                problems.append(f"{fname}: key \"{key}\" uses {{{dup[0]}}} more than once")
        if stem == BASE_STEM:
            continue
        for key in base:
            if key not in table:
                problems.append(f"{fname}: key \"{key}\" is missing (it is in {BASE_STEM}.json)")
        for key in table:
            if key not in base:
                problems.append(f"{fname}: key \"{key}\" is not in {BASE_STEM}.json")
        for key, text in table.items():
            if key in base and isinstance(text, str) and isinstance(base[key], str):
                mine = sorted(placeholders(text)[0])
                theirs = sorted(placeholders(base[key])[0])
                if mine != theirs:
                    problems.append(
                        f"{fname}: key \"{key}\" has arguments {{{', '.join(mine)}}} but "
                        f"{BASE_STEM}.json has {{{', '.join(theirs)}}}")
    # A path may not be both a text and a sub-section.
    keys = set(base)
    for key in base:
        segs = key.split(".")
        for i in range(1, len(segs)):
            if ".".join(segs[:i]) in keys:
                problems.append(f"{BASE_STEM}.json: \"{'.'.join(segs[:i])}\" is both a text and a section")
    return problems


class Node:
    """A section or sub-section: ordered texts and children."""

    def __init__(self, path):
        self.path = path
        self.items = []  # ("text", name, key) or ("section", name, Node)
        self.children = OrderedDict()

    @property
    def type_name(self):
        return pascal(self.path) + "Texts"

    def child(self, name):
        if name not in self.children:
            node = Node(self.path + [name])
            self.children[name] = node
            self.items.append(("section", name, node))
        return self.children[name]

    def walk(self):
        for kind, _, obj in self.items:
            if kind == "section":
                yield from obj.walk()
        yield self


def build_tree(base):
    root = Node([])
    for key in base:
        segs = key.split(".")
        node = root
        for s in segs[:-1]:
            node = node.child(s)
        node.items.append(("text", segs[-1], key))
    return root


def gen_header(root, base):
    out = []
    w = out.append
    w("// Generated by tools/i18n/gen_strings.py from src/i18n/data/*.json. Do not edit.")
    w("#pragma once")
    w('#include "i18n/AppLocale.h"')
    w('#include "i18n/CatalogueSupport.h"')
    w('#include "i18n/TextArg.h"')
    w("#include <QString>")
    w("#include <QStringView>")
    w("#include <memory>")
    w("#include <optional>")
    w("")
    w("namespace zanvo {")
    w("namespace detail { struct CatalogueBuilder; }")
    w("")
    sections = [n for n in root.walk() if n is not root]
    for node in sections:
        w(f"// Texts of \"{'.'.join(node.path)}\".")
        w(f"struct {node.type_name} {{")
        fns = []
        for kind, name, obj in node.items:
            if kind == "section":
                w(f"  {obj.type_name} {ident(name)};")
                continue
            args = placeholders(base[obj])[0]
            if not args:
                w(f"  QString {ident(name)};")
            else:
                fns.append((name, args))
                argt = pascal([name]) + "Args"
                fields = " ".join(f"TextArg {ident(a)};" for a in args)
                w(f"  struct {argt} {{ {fields} }};")
                w(f"  QString {ident(name)}(const {argt}& a) const;")
        if fns:
            w("private:")
            w("  friend struct detail::CatalogueBuilder;")
            for name, _ in fns:
                w(f"  QString {name}Template_;")
        w("};")
        w("")
    w("// One language's catalogue. Read it through t() (i18n/Strings.h).")
    w("class Translations {")
    w("public:")
    for kind, name, obj in root.items:
        w(f"  {obj.type_name} {ident(name)};")
    w("")
    w("  AppLocale locale() const { return locale_; }")
    w("  // Keyed lookup of a dotted key; a catalogue falls back Roman Urdu -> Urdu -> English.")
    w("  std::optional<CatalogueEntry> operator[](QStringView key) const;")
    w("  // The language's own flat table (every key in declaration order).")
    w("  static const FlatTable& flatTable(AppLocale locale);")
    w("  // Makes a complete catalogue of a locale.")
    w("  static std::unique_ptr<Translations> build(AppLocale locale);")
    w("")
    w("private:")
    w("  friend struct detail::CatalogueBuilder;")
    w("  Translations() = default;")
    w("  AppLocale locale_ = AppLocale::en;")
    w("};")
    w("")
    w("namespace detail {")
    w("struct CatalogueBuilder {")
    w("  // Points every text of `c` at the table's texts (same key order for every language).")
    w("  static void fill(Translations& c, const FlatTable& table);")
    for enum, stem in LANGS:
        w(f"  static const FlatTable& table_{stem}();")
    w("  static void setLocale(Translations& c, AppLocale l) { c.locale_ = l; }")
    w("};")
    w("}  // namespace detail")
    w("")
    w("}  // namespace zanvo")
    return "\n".join(out) + "\n"


def gen_functions(root, base):
    out = []
    w = out.append
    w("// Generated by tools/i18n/gen_strings.py from src/i18n/data/*.json. Do not edit.")
    w('#include "i18n/Sections.g.h"')
    w("")
    w("namespace zanvo {")
    w("")
    for node in root.walk():
        for kind, name, obj in node.items:
            if kind != "text":
                continue
            args = placeholders(base[obj])[0]
            if not args:
                continue
            argt = pascal([name]) + "Args"
            named = ", ".join(f"NamedArg{{u\"{a}\", a.{ident(a)}}}" for a in args)
            w(f"QString {node.type_name}::{ident(name)}(const {argt}& a) const {{")
            w(f"  return fillTemplate({name}Template_, {{{named}}});")
            w("}")
    w("")
    w("void detail::CatalogueBuilder::fill(Translations& c, const FlatTable& table) {")
    w("  QString* const fields[] = {")
    n = 0
    for key, text in base.items():  # the order of every language's flat table
        segs = key.split(".")
        member = f"{segs[-1]}Template_" if placeholders(text)[0] else ident(segs[-1])
        w(f"      &c.{'.'.join(ident(p) for p in segs[:-1])}.{member},")
        n += 1
    w("  };")
    w(f"  static_assert(sizeof(fields) / sizeof(fields[0]) == {n});")
    w("  Q_ASSERT(table.count == sizeof(fields) / sizeof(fields[0]));")
    w("  for (std::size_t i = 0; i < table.count; ++i) {")
    w("    // The texts are static data; the strings point at them without copying.")
    w("    const QStringView text(table.entries[i].text);")
    w("    *fields[i] = QString::fromRawData(text.data(), text.size());")
    w("  }")
    w("}")
    w("")
    w("}  // namespace zanvo")
    return "\n".join(out) + "\n"


def gen_language(root, table, stem):
    out = []
    w = out.append
    w(f"// Generated by tools/i18n/gen_strings.py from src/i18n/data/{stem}.json. Do not edit.")
    w('#include "i18n/Sections.g.h"')
    w("")
    w("namespace zanvo::detail {")
    w("")
    w("namespace {")
    w("const FlatEntry kEntries[] = {")
    for key, text in table.items():
        w(f"    {{{cpp_string(key)}, {cpp_string(with_own_direction(text))}}},")
    w("};")
    w("}  // namespace")
    w("")
    w(f"const FlatTable& CatalogueBuilder::table_{stem}() {{")
    w(f"  static const FlatTable table{{AppLocale::{dict((s_, e) for e, s_ in LANGS)[stem]}, kEntries, sizeof(kEntries) / sizeof(kEntries[0])}};")
    w("  return table;")
    w("}")
    w("")
    w("}  // namespace zanvo::detail")
    return "\n".join(out) + "\n"


def write_if_changed(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--data", required=True, help="folder with en.json, ur_Latn.json, ur.json")
    ap.add_argument("--out", required=True, help="output folder (gets an i18n/ sub-folder)")
    opts = ap.parse_args()
    try:
        tables = OrderedDict()
        for _, stem in LANGS:
            tables[stem] = load(os.path.join(opts.data, stem + ".json"))
        problems = validate(tables)
        if problems:
            raise CatalogueError("the catalogue files disagree:\n  " + "\n  ".join(problems))
    except CatalogueError as e:
        print(f"gen_strings: error: {e}", file=sys.stderr)
        return 1
    base = tables[BASE_STEM]
    root = build_tree(base)
    dest = os.path.join(opts.out, "i18n")
    write_if_changed(os.path.join(dest, "Sections.g.h"), gen_header(root, base))
    write_if_changed(os.path.join(dest, "Sections.g.cpp"), gen_functions(root, base))
    for _, stem in LANGS:
        # Each language file follows the base language's key order.
        ordered = OrderedDict((k, tables[stem][k]) for k in base)
        write_if_changed(os.path.join(dest, f"Catalogue_{stem}.g.cpp"), gen_language(root, ordered, stem))
    return 0


if __name__ == "__main__":
    sys.exit(main())
