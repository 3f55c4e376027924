#!/usr/bin/env python3
"""What a message takes: each case is a call of a message entry point
compiled against runtime/nls.h; the ones that pass outside text as it came
(an OutsideText, a server's text in a reply or a printer record, a
std::string, a bare char) must not compile, each with its reason, and the
ones that pass its shown form must.

Use: message_arguments.py COMPILER INCLUDE_DIR...
"""
import os
import subprocess
import sys
import tempfile

PROLOGUE = """#include <string>
#include "client/tags.h"
#include "model/nodes.h"
#include "runtime/nls.h"
void f(const OutsideText& name, const std::string& own, char c, const ReturnInfo* reply,
       const PrinterNode* printer, const TagDef* tag, const TagValue* value)
{
"""
OUTSIDE = "outside text goes into a message only through its shown form"

# (what, the call, the reason the compiler gives, or None: it compiles)
CASES = [
    ("shown form", 'NLSShow(msg::GENPercentS, MESSAGE_INFO, "", nullptr, name.terminal());', None),
    ("shown character and numbers",
     'NLSPrint(msg::GENCantAddSecondTime, name.terminal(), ShownChar(c)); NLSFormat(633, 8192);',
     None),
    ("own texts", 'NLSFPrint(stderr, msg::GENPercentS, own.c_str()); NLSFormat(384, "x");', None),
    ("outside text in NLSShow", 'NLSShow(msg::GENPercentS, MESSAGE_INFO, "", nullptr, name);', OUTSIDE),
    ("outside text in NLSFormat", "char* t = NLSFormat(msg::GENPercentS, name); (void)t;", OUTSIDE),
    ("outside text in NLSPrint", "NLSPrint(msg::GENPercentS, name);", OUTSIDE),
    ("outside text in NLSFPrint", "NLSFPrint(stderr, msg::GENPercentS, name);", OUTSIDE),
    ("outside text in NLSSPrint", "char b[1024]; NLSSPrint(b, msg::GENPercentS, name);", OUTSIDE),
    ("shown fields of a reply and a printer",
     'NLSShow(msg::GENPercentS, MESSAGE_ERROR, "", nullptr,'
     " OutsideText(printer->error_text).terminal());"
     " NLSPrint(msg::GENPercentS, OutsideText(reply->error.text).terminal());", None),
    ("a printer's error text in NLSShow",
     'NLSShow(msg::GENPercentS, MESSAGE_ERROR, "", nullptr, printer->error_text);', OUTSIDE),
    ("a printer's name in NLSFormat",
     "char* t = NLSFormat(msg::GENPercentS, printer->info->name); (void)t;", OUTSIDE),
    ("a reply's error text in NLSPrint", "NLSPrint(msg::GENPercentS, reply->error.text);", OUTSIDE),
    ("a reply's panel screen in NLSFPrint",
     "NLSFPrint(stderr, msg::GENPercentS, reply->panel.screen);", OUTSIDE),
    ("a reply's community in NLSSPrint",
     "char b[1024]; NLSSPrint(b, msg::GENPercentS, reply->printer_entry.community);", OUTSIDE),
    ("a tag's name in NLSShow", 'NLSShow(msg::GENPercentS, MESSAGE_INFO, "", nullptr, tag->name);',
     OUTSIDE),
    ("a tag's description in NLSFormat",
     "char* t = NLSFormat(msg::GENPercentS, tag->description); (void)t;", OUTSIDE),
    ("a tag list item's text in NLSPrint", "NLSPrint(msg::GENPercentS, tag->enum_byte->text);",
     OUTSIDE),
    ("a tag value's text in NLSFPrint", "NLSFPrint(stderr, msg::GENPercentS, value->value.text);",
     OUTSIDE),
    ("a host record's name in NLSSPrint",
     "char b[1024]; NLSSPrint(b, msg::GENPercentS, printer->host->h_name);", OUTSIDE),
    ("shown tag texts and host name",
     "NLSPrint(msg::GENPercentS, OutsideText(tag->name).terminal());"
     " NLSPrint(msg::GENPercentS, OutsideText(value->value.text).terminal());"
     " NLSPrint(msg::GENPercentS, OutsideText(printer->host->h_name).terminal());", None),
    ("a std::string", "NLSPrint(msg::GENPercentS, own);", "a std::string goes into a message"),
    ("a bare char", "NLSPrint(msg::CATSunknownmsg, c);", "a character goes into a message"),
]


def compile_case(compiler, includes, body):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(PROLOGUE + "    " + body + "\n}\n")
        path = f.name
    try:
        args = [compiler, "-std=c++17", "-fsyntax-only", "-D_GNU_SOURCE"]
        args += ["-I" + d for d in includes] + [path]
        res = subprocess.run(args, capture_output=True, text=True, timeout=120)
        return res.returncode, res.stdout + res.stderr
    finally:
        os.unlink(path)


def main():
    compiler, includes = sys.argv[1], sys.argv[2:]
    failed = 0
    for what, body, reason in CASES:
        rc, out = compile_case(compiler, includes, body)
        if reason is None:
            ok = rc == 0
        else:
            ok = rc != 0 and reason in out
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            failed += 1
            print("  " + body + "\n" + "\n".join("  | " + l for l in out.splitlines()[:20]))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
