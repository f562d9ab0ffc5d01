/*
 * Turns a failed open or configure of a serial device into an OpenProblem. DiagnoseOpenFailure
 * sorts the errno into a kind. A refused permission adds the node's owner, group and mode. A busy
 * device adds a process name found under the proc root: the flock holder when the lock refused,
 * otherwise a process with a descriptor on the same character device. Each lookup gives up quietly
 * when the system will not say.
 */
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "openproblem.h"

namespace {

// The device's owner, group and permission bits, as far as they can be known.
void DescribeOwnership(const std::string& path, OpenProblem& problem) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return;
  // Only the permission, set-id and sticky bits; 07777 drops the file-type bits of st_mode.
  problem.mode = status.st_mode & 07777;
  // One scratch buffer serves both lookups in turn; a lookup that fails or finds no entry leaves
  // its field as it was.
  std::vector<char> buffer(16384);
  group groupEntry{};
  group* foundGroup = nullptr;
  if (getgrgid_r(status.st_gid, &groupEntry, buffer.data(), buffer.size(), &foundGroup) == 0 &&
      foundGroup != nullptr) {
    problem.group = foundGroup->gr_name;
  }
  passwd userEntry{};
  passwd* foundUser = nullptr;
  if (getpwuid_r(status.st_uid, &userEntry, buffer.data(), buffer.size(), &foundUser) == 0 &&
      foundUser != nullptr) {
    problem.owner = foundUser->pw_name;
  }
}

// Gives the short command name from comm with the PID, e.g. "cat (PID 4321)", and '?' when comm is
// unreadable or empty.
std::string ProcessName(const std::string& procRoot, const std::string& pid) {
  std::string name;
  std::ifstream comm(procRoot + "/" + pid + "/comm");
  std::getline(comm, name);
  if (name.empty()) name.assign(1, '?');
  return name + " (PID " + pid + ")";
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Only non-empty runs of ASCII digits pass, so "" and "self" fail; this skips non-process entries
// in the proc folder and the . and .. of each fd folder.
bool IsNumber(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

}  // namespace

std::string FindDeviceHolder(const std::string& path, const std::string& procRoot) {
  struct stat device {};
  if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};
  const std::unique_ptr<DIR, DirCloser> processes(opendir(procRoot.c_str()));
  if (!processes) return {};
  while (const dirent* process = readdir(processes.get())) {
    if (!IsNumber(process->d_name)) continue;
    const std::string base = procRoot + "/" + process->d_name;
    // Other users' descriptors are closed to us; the search says what it may.
    const std::unique_ptr<DIR, DirCloser> fds(opendir((base + "/fd").c_str()));
    if (!fds) continue;
    while (const dirent* fd = readdir(fds.get())) {
      if (!IsNumber(fd->d_name)) continue;
      struct stat open {};
      // stat follows the fd link to the open file, so its st_rdev can be compared; a descriptor
      // closed in the meantime fails and is skipped.
      if (::stat((base + "/fd/" + fd->d_name).c_str(), &open) != 0) continue;
      if (!S_ISCHR(open.st_mode) || open.st_rdev != device.st_rdev) continue;
      return ProcessName(procRoot, process->d_name);
    }
  }
  return {};
}

std::string FindLockHolder(const std::string& path, const std::string& procRoot) {
  struct stat device {};
  if (::stat(path.c_str(), &device) != 0) return {};
  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:3 0 EOF": the node's file system
  // as hexadecimal major:minor, then its inode.
  std::ifstream locks(procRoot + "/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string id, kind, advisory, access, pid, node;
    if (!(fields >> id >> kind)) continue;
    if (kind == "->") fields >> kind;  // a waiter
    if (kind != "FLOCK" || !(fields >> advisory >> access >> pid >> node)) continue;
    // Locks are matched by the node's own file system and inode (st_dev, st_ino), not by the
    // device it stands for.
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    // For example, "00:05:3" gives major 0, minor 5, inode 3; a field that does not parse skips
    // the line.
    if (std::sscanf(node.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
    if (major != ::major(device.st_dev) || minor != ::minor(device.st_dev) ||
        inode != device.st_ino) {
      continue;
    }
    // PID 0: a holder in another PID namespace, which cannot be named.
    if (!IsNumber(pid.c_str()) || pid == "0") continue;
    return ProcessName(procRoot, pid);
  }
  return {};
}

OpenProblem DiagnoseOpenFailure(const std::string& path, int error, bool configuring) {
  OpenProblem problem;
  problem.path = path;
  problem.reason = std::strerror(error);
  if (configuring) {
    // When configuring, EWOULDBLOCK or EBUSY is kBusy and every other error is kSettings; the
    // missing and permission cases below apply only otherwise.
    problem.kind = error == EWOULDBLOCK || error == EBUSY ? OpenProblem::Kind::kBusy
                                                          : OpenProblem::Kind::kSettings;
  } else if (error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR) {
    problem.kind = OpenProblem::Kind::kMissing;
  } else if (error == EACCES || error == EPERM) {
    problem.kind = OpenProblem::Kind::kPermission;
    DescribeOwnership(path, problem);
  } else if (error == EBUSY) {
    problem.kind = OpenProblem::Kind::kBusy;
  } else {
    problem.kind = OpenProblem::Kind::kOther;
  }
  if (problem.kind == OpenProblem::Kind::kBusy) {
    // Refused by the lock: its holder, not whoever has the device open.
    problem.holder =
        configuring && error == EWOULDBLOCK ? FindLockHolder(path) : FindDeviceHolder(path);
  }
  return problem;
}
