/*
 * Turns a failed open's Windows error code into an OpenProblem: the system's message as its
 * reason, kSettings whenever configuring, and otherwise kMissing, kBusy or kOther by code.
 */
#include <windows.h>

#include "openproblem.h"
#include "systemerror.h"

OpenProblem DiagnoseOpenFailure(const std::string& path, int error, bool configuring) {
  // The error is a Win32 error code, not an errno value.
  const auto code = static_cast<DWORD>(error);
  OpenProblem problem;
  problem.path = path;
  problem.reason = platform::SystemMessage(code);
  if (configuring) {
    problem.kind = OpenProblem::Kind::kSettings;
    return problem;
  }
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
      problem.kind = OpenProblem::Kind::kMissing;
      break;
    // A port opened by another program is refused with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
      problem.kind = OpenProblem::Kind::kBusy;
      break;
    default:
      problem.kind = OpenProblem::Kind::kOther;
      break;
  }
  return problem;
}
