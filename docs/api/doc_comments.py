"""Doxygen's input filter for the public headers: their plain // comments, written as the API's
documentation, become Doxygen's comments, line for line (the line numbers of its warnings stay
the header's).

- The comment that opens a header documents the file (///, with \\file at its end).
- A comment on the lines right above a declaration documents it (///); one followed by an empty
  line or by nothing stays a plain comment.
- A comment after a declaration on its line documents that declaration (///<), and so do the
  comment lines below it that start in the same column; none after a closing brace.

Usage: doc_comments.py HEADER (the filtered header on standard output).
"""
import re
import sys

COMMENT_LINE = re.compile(r"^(\s*)//(?!/)(.*)$")
TRAILING = re.compile(r"^(.*?[^\s].*?)(\s+)//(?!/)(.*)$")


def code_before(text):
    """The code of a line with a trailing comment, or None when its // is inside a string."""
    found = TRAILING.match(text)
    if not found or found.group(1).count('"') % 2:
        return None
    return found


def filter_header(lines):
    out = list(lines)
    n = len(lines)
    i = 0
    # The file's comment: the lines before the first one that is not a comment.
    while i < n and COMMENT_LINE.match(lines[i]):
        out[i] = COMMENT_LINE.sub(r"\1///\2", lines[i])
        i += 1
    if i:
        out[i - 1] += " \\file"
    trailing_column = None
    while i < n:
        line = lines[i]
        comment = COMMENT_LINE.match(line)
        if comment:
            indent = len(comment.group(1))
            if trailing_column is not None and indent == trailing_column:
                out[i] = COMMENT_LINE.sub(r"\1///<\2", line)
                i += 1
                continue
            trailing_column = None
            end = i
            while end < n and COMMENT_LINE.match(lines[end]):
                end += 1
            if end < n and lines[end].strip():
                for j in range(i, end):
                    out[j] = COMMENT_LINE.sub(r"\1///\2", lines[j])
            i = end
            continue
        trailing_column = None
        found = code_before(line)
        if found and not found.group(1).strip().startswith(("}", "#")):
            out[i] = f"{found.group(1)}{found.group(2)}///<{found.group(3)}"
            trailing_column = len(found.group(1)) + len(found.group(2))
        i += 1
    return out


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    sys.stdout.write("\n".join(filter_header(lines)))
