"""The package's copy of the protocol's numbers against the C++ contract it restates (src/proto), read from
this repository; and the block layout, encoded once in the package, read back."""

import ast
import re
from pathlib import Path

import numpy as np
import pytest

from tidewell import _protocol as proto

pytestmark = pytest.mark.no_helper  # text and numbers only: nothing is built or started

PROTO = Path(__file__).resolve().parents[2] / "src" / "proto"

# The package's own numbers, derived from the contract's rather than restating one of them.
OWN = {
    "MAX_REPLY": 4 * proto.MAX_FRAME,  # replies longer than four of the largest requests are garbage
    "SAMPLE": 4,  # bytes of one float32 sample
}

CONSTANT = re.compile(r"inline\s+constexpr\s+[\w:]+\s+(\w+)\s*=\s*([^;]+);")


def _value(text):
    """A constant's value: a plain string literal, or an integer constant expression."""
    literal = re.fullmatch(r'\s*"([^"\\]*)"\s*', text)
    return literal.group(1) if literal else _number(text)


def _number(text):
    """An integer constant expression as C++ writes one here: digits (with ' separators, u/l suffixes), * + - << ( )."""
    cleaned = re.sub(r"(?<=\d)'(?=\d)", "", text)
    cleaned = re.sub(r"\b(0[xX][0-9a-fA-F]+|\d+)[uUlL]+\b", r"\1", cleaned)
    tree = ast.parse(cleaned.strip(), mode="eval")
    allowed = (ast.Expression, ast.BinOp, ast.UnaryOp, ast.Constant, ast.Mult, ast.Add, ast.Sub, ast.LShift,
               ast.USub)
    for node in ast.walk(tree):
        if not isinstance(node, allowed) or isinstance(node, ast.Constant) and type(node.value) is not int:
            raise ValueError("not an integer constant: %r" % text)
    return eval(compile(tree, "<constant>", "eval"))  # only integer arithmetic is left


def constants(header):
    """Every ``inline constexpr`` number or text of a header, by name, with the namespace below the project's it is in."""
    found = {}
    depth_names = []
    text = re.sub(r"//[^\n]*", "", (PROTO / header).read_text(encoding="utf-8"))
    for token in re.finditer(r"namespace\s+(\w+(?:::\w+)*)\s*\{|\}|" + CONSTANT.pattern, text):
        word = token.group(0)
        if word.startswith("namespace"):
            depth_names.append(token.group(1))
        elif word == "}":
            if depth_names:
                depth_names.pop()
        else:
            inner = [name for name in depth_names if "::" not in name and name != "proto"]
            found[(tuple(inner), token.group(2))] = _value(token.group(3))
    return found


def package_numbers():
    return {name: value for name, value in vars(proto).items()
            if name.isupper() and type(value) in (int, str)}


def test_tags_and_limits_are_the_contracts():
    cpp = {**constants("tags.hpp"), **constants("limits.hpp")}
    # The headers were read: both ways of the tags and every limit are there.
    assert {space for space, _ in cpp} == {("request",), ("reply",), ()}
    assert len(cpp) >= 24
    python = package_numbers()
    differ = []
    for (space, name), value in sorted(cpp.items()):
        where = "::".join(space + (name,))
        if name not in python:
            differ.append("%s = %r is not in the package" % (where, value))
        elif python[name] != value:
            differ.append("%s is %r in src/proto, %r in the package" % (where, value, python[name]))
    named = {name for _, name in cpp}
    for name, value in sorted(python.items()):
        if name in OWN:
            if value != OWN[name]:
                differ.append("%s is %r, not %r" % (name, value, OWN[name]))
        elif name not in named:
            differ.append("%s = %r is the package's alone: src/proto has no such constant" % (name, value))
    assert not differ, "\n".join(differ)


@pytest.mark.parametrize("n, points", [(3, []), (1, [(7, 0, 0.5), (8, 0, 1.0)]), (0, [(1, 0, 0.25)])])
def test_a_block_is_laid_out_once_both_ways(n, points):
    left = np.arange(n, dtype=np.float32)
    right = -left
    parts, total = proto.changed_block(77, n, left, right, proto.points_tail(points))
    request = b"".join(bytes(part) for part in parts)
    assert len(request) == total
    tag, length = proto.HEADER.unpack_from(request)
    assert (tag, length) == (proto.CHANGED_BLOCK, total - proto.HEADER.size)
    # The helper answers in the same layout, output values where the points were.
    reply = bytearray(request[proto.HEADER.size:proto.HEADER.size + 8 + 8 * n]
                      + proto.COUNT.pack(len(points)) + b"".join(proto.OUTPUT_VALUE.pack(i, v) for i, _, v in points))
    layout = proto.block_reply(reply, 0, len(reply), 77, n)
    assert layout is not None
    np.testing.assert_array_equal(np.frombuffer(reply, np.float32, n, layout.left), left)
    np.testing.assert_array_equal(np.frombuffer(reply, np.float32, n, layout.right), right)
    assert list(layout.output_values(reply)) == [(i, v) for i, _, v in points]
    # Another cookie, another length, a short or long payload: not this block's reply.
    assert proto.block_reply(reply, 0, len(reply), 78, n) is None
    assert proto.block_reply(reply, 0, len(reply), 77, n + 1) is None
    assert proto.block_reply(reply, 0, len(reply) - 1, 77, n) is None
    assert proto.block_reply(reply + b"\0", 0, len(reply) + 1, 77, n) is None


def test_the_package_version_is_the_projects():
    # The pure-Python package is built from python/ alone, so it keeps its own copy; this holds it to the tree's.
    import tidewell
    cmake = (PROTO.parents[1] / "CMakeLists.txt").read_text(encoding="utf-8")
    declared = re.search(r"project\(\s*tidewell-vst\s+VERSION\s+([0-9.]+)", cmake)
    assert declared, "the top CMakeLists.txt declares no project version"
    assert tidewell.__version__ == declared.group(1)
