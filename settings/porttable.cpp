/*
 * Resolves port numbers 1 to kPortCount to device paths. A non-empty environment variable named
 * after the port wins, then a configured path, then the default. Numbers out of range give an
 * empty string.
 */
#include "porttable.h"

#include <cstdlib>

#include "portcatalog.h"

namespace {
bool InRange(int index) { return index >= 1 && index <= PortTable::kPortCount; }
}  // namespace

std::string PortTable::DefaultPath(int index) {
  if (!InRange(index)) return {};
  return DefaultDevicePath(index);
}

std::string PortTable::PortName(int index) {
  if (!InRange(index)) return {};
  return "COM" + std::to_string(index);
}

std::string PortTable::DevicePath(int index) const {
  if (!InRange(index)) return {};
  // For index 2 the variable is DELVARINE_COM2; a variable set to an empty value counts as unset.
  const std::string variable = "DELVARINE_" + PortName(index);
  if (const char* fromEnvironment = std::getenv(variable.c_str());
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return fromEnvironment;
  }
  const std::string& configured = configured_[static_cast<std::size_t>(index - 1)];
  return configured.empty() ? DefaultPath(index) : configured;
}

void PortTable::Configure(int index, std::string path) {
  if (!InRange(index)) return;
  configured_[static_cast<std::size_t>(index - 1)] = std::move(path);
}
