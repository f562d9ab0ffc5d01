// The Windows program's entry: everything, the window included, is in the one
// executable. The command line is taken as the system keeps it (UTF-16) and
// handed on as UTF-8, the encoding of every text in the program, so that a
// log or folder named in Russian arrives whole whatever the code page.
#include <windows.h>

#include <string>
#include <vector>

#include "systemerror.h"

extern "C" int DelvarineMain(int argc, char** argv);

int wmain(int argc, wchar_t** wideArguments) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(platform::Utf8(wideArguments[i]));
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return DelvarineMain(argc, argv.data());
}
