// A broker's messages holding anything, as `watch` reads them, and any line
// as a payload: JSON text stays valid UTF-8 and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jsonfields.h"
#include "payloads.h"
#include "stationtable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The topic up to the first NUL, the payload after it.
  const std::size_t split = input.find('\0');
  const std::string_view topic = input.substr(0, split);
  const std::string_view payload =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  StationTable table("t");
  table.Take(topic, payload);
  table.Take("t/st/tx/1234", input);
  if (table.Render(0, false).empty()) __builtin_trap();
  ParseJsonFields(input);
  ParseIsoTime(input);

  const std::string json = "{\"line\":" + JsonString(input) + "}";
  if (!IsUtf8(json)) __builtin_trap();
  const auto fields = ParseJsonFields(json);
  if (!fields || fields->at("line").kind != JsonField::Kind::kString) __builtin_trap();
  if (IsUtf8(input) && fields->at("line").text != input) __builtin_trap();

  PublishedLine line;
  line.line = std::string(input);
  line.decoded.reception = true;
  line.decoded.number = {input.size() > 0 ? input[0] : '\0', '\xff', '"', '\\'};
  line.decoded.level = input.size() > 1 ? input[1] : '\0';
  if (!IsUtf8(ReceptionPayload(line, "st", "run")) ||
      !ParseJsonFields(ReceptionPayload(line, "st", "run"))) {
    __builtin_trap();
  }
  return 0;
}
