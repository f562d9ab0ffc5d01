/*
 * Reads one flat JSON object into a map from field name to field. String values are unescaped;
 * every other value keeps its raw text plus a rough kind. Reader holds the text and a position;
 * its methods skip blanks, take what they recognise and move the position on. They never move it
 * back, so any false ends the parse. ParseJsonFields drives it: '{', then name ':' value pairs
 * separated by ',', then '}' with nothing but blanks after it.
 */
#include "jsonfields.h"

namespace {

class Reader {
 public:
  explicit Reader(std::string_view json) : text(json) {}

  void SkipBlanks() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  }
  bool Take(char c) {
    SkipBlanks();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipBlanks();
    return at == text.size();
  }

  // A raw control byte inside the quotes is kept as it is. Text that ends before the closing quote
  // gives false.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    out.clear();
    while (at < text.size()) {
      const char c = text[at++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= text.size()) return false;
      const char escaped = text[at++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at + 4 > text.size()) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text[at++];
            code <<= 4;
            if (h >= '0' && h <= '9')
              code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
              code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
              code |= static_cast<unsigned>(h - 'A' + 10);
            else
              return false;
          }
          // Surrogates are not joined: the payloads never hold them.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
          } else {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
          }
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // A value other than a string, as its text; nested ones whole.
  bool Other(JsonField& field) {
    SkipBlanks();
    const std::size_t start = at;
    int depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (inString) {
        if (c == '\\')
          ++at;
        else if (c == '"')
          inString = false;
        continue;
      }
      if (c == '"')
        inString = true;
      else if (c == '[' || c == '{')
        ++depth;
      else if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0)
        break;
    }
    std::string_view value = text.substr(start, at - start);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\n' || value.back() == '\r' ||
                              value.back() == '\t')) {
      value.remove_suffix(1);
    }
    // A nonzero depth or an open string means the value ran to the end of the text unclosed. An
    // empty value, as in "a":, is refused.
    if (value.empty() || depth != 0 || inString) return false;
    field.text = value;
    // The kind comes from the text alone: "-3" is kNumber and "tru" is kOther. The digits
    // themselves are not checked.
    if (value == "null")
      field.kind = JsonField::Kind::kNull;
    else if (value == "true" || value == "false")
      field.kind = JsonField::Kind::kBool;
    else if (value[0] == '-' || (value[0] >= '0' && value[0] <= '9'))
      field.kind = JsonField::Kind::kNumber;
    else
      field.kind = JsonField::Kind::kOther;
    return true;
  }

  bool Peek(char c) {
    SkipBlanks();
    return at < text.size() && text[at] == c;
  }

 private:
  std::string_view text;
  std::size_t at = 0;
};

}  // namespace

std::optional<JsonFields> ParseJsonFields(std::string_view json) {
  Reader reader(json);
  JsonFields fields;
  if (!reader.Take('{')) return std::nullopt;
  // "{}" gives an empty map.
  if (!reader.Take('}')) {
    do {
      std::string name;
      if (!reader.String(name) || !reader.Take(':')) return std::nullopt;
      JsonField field;
      if (reader.Peek('"')) {
        field.kind = JsonField::Kind::kString;
        if (!reader.String(field.text)) return std::nullopt;
      } else if (!reader.Other(field)) {
        return std::nullopt;
      }
      // A repeated name keeps its last value.
      fields[name] = std::move(field);
    } while (reader.Take(','));
    if (!reader.Take('}')) return std::nullopt;
  }
  // Any text after the closing brace rejects the whole object.
  if (!reader.AtEnd()) return std::nullopt;
  return fields;
}
