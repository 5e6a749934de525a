// Parser: builds the typed syntax tree of a relevance expression from its
// tokens. The language:
//   expression := disjunction (";" disjunction)*            a plural list
//   disjunction := conjunction ("or" conjunction)*
//   conjunction := relation ("and" relation)*
//   relation := sum [("=" | "!=" | "<" | "<=" | ">" | ">=" | "contains"
//               | "starts with" | "ends with") sum]
//   sum := product (("+" | "-" | "&") product)*
//   product := unary (("*" | "/" | "mod") unary)*
//   unary := "not" unary | "exists" unary | "number of" unary | property
//            "of" unary | "first" primary "of" unary | postfix
//   postfix := primary ("whose" "(" expression ")" | "as" "string")*
//   primary := integer | "string" | "true" | "false" | "(" expression ")"
//            | "it" | inspector
// Properties: name(s), release, size(s), modification time(s), sha1(s),
// id(s), header(s) "field", length, relevant, active count, first active
// count, active start time, locked, boot time, version. Inspectors: file
// "path", operating system, processes, process "name", current site, sites,
// items, relevant items, setting "name", world "key", wake on lan subnet,
// html "text", timed <value>, action [id], active action, action lock
// state, now, local time "text", apparent registration server time,
// current user, client, the intervals day, hour, minute and second,
// throw "ClassName" [payload]. Arithmetic of times and intervals: time -
// time and interval mod interval give intervals, time +/- interval a time,
// integer * interval an interval; a version compares with a text read as a
// version.
// Throws the engine's parsing exceptions. One thread.
#pragma once

#include <memory>
#include <string>

#include "engine/Syntax.h"

namespace engine {

// Nesting deeper than this (parentheses, prefixes, and operators in a row)
// is refused with ParsingFailure: the evaluator recurses along the tree.
constexpr uint32_t cMaxNestingDepth = 600;

std::unique_ptr<Node> Parse(const std::string& text);

}  // namespace engine
