// Compiler of definition-database sources: the readable text form of menus,
// lists, items, text and number fields, printer and device definitions into
// the binary .b format the data model's reader loads. Syntax: ddb-syntax.md.
#pragma once

#include <string>

namespace ddbc {

// Compiles source (named name in messages). On success returns true and
// sets bytes; otherwise returns false and sets errors, one
// "name:line: message" per line.
bool compile(const std::string& source, const std::string& name, std::string& bytes,
             std::string& errors);

}  // namespace ddbc
