/*
 * Walks the argument list one item at a time, splitting "--name=value" into a name and an inline
 * value, and treating everything after the first bare "--" as positional. Value then takes either
 * the inline value or the following argument, so callers call Next before Value, NoValue or
 * Unknown.
 */
#include "optionreader.h"

#include <utility>

OptionReader::OptionReader(std::vector<std::string> commandArguments)
    : arguments(std::move(commandArguments)) {}

bool OptionReader::Next() {
  for (;;) {
    if (next >= arguments.size()) return false;
    current = arguments[next++];
    hasInlineValue = false;
    inlineValue.clear();
    // The first bare "--" is swallowed and never reaches the caller; a later "--" is an ordinary
    // positional argument.
    if (!optionsEnded && current == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" stays positional, while any other dash word is an option; only the "--" forms are
    // split at '=', so "-x=1" keeps the whole text as its name.
    isOption = !optionsEnded && current.size() > 1 && current[0] == '-';
    name = current;
    if (isOption) {
      const std::size_t equals = current.find('=');
      if (current.starts_with("--") && equals != std::string::npos) {
        name = current.substr(0, equals);
        inlineValue = current.substr(equals + 1);
        hasInlineValue = true;
      }
    }
    return true;
  }
}

bool OptionReader::Value(std::string& value) {
  if (hasInlineValue) {
    value = inlineValue;
    return true;
  }
  // Consumes the following argument whatever it looks like, so "--tx --brief" takes "--brief" as
  // the value.
  if (next >= arguments.size()) return Fail(name + " needs a value");
  value = arguments[next++];
  return true;
}

bool OptionReader::NoValue() {
  if (hasInlineValue) return Fail(name + " takes no value");
  return true;
}

bool OptionReader::Unknown() {
  return Fail(isOption ? "unknown option " + name : "unexpected argument \"" + current + "\"");
}
