#pragma once

#include <string>
#include <vector>

// `delvarine watch mqtt://HOST[:PORT]/PREFIX`: every station's transmitters
// from the broker's retained topics, live. Returns the exit code.
int RunWatchCommand(const std::vector<std::string>& arguments);
