#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The fields of a flat JSON object, as the topics' payloads are: strings
// decoded, numbers, true, false and null as their text; a nested array or
// object kept as its text. Nothing for anything that is no such object.
struct JsonField {
  enum class Kind { kString, kNumber, kBool, kNull, kOther };
  Kind kind = Kind::kNull;
  std::string text;
};
using JsonFields = std::map<std::string, JsonField>;

std::optional<JsonFields> ParseJsonFields(std::string_view json);
