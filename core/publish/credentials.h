#pragma once

#include <filesystem>
#include <string>

// A broker's user name and password, from a file of "username=NAME" and
// "password=SECRET" lines (blank lines and lines starting with '#' are
// skipped): kept out of the command line, where anyone sees it.
struct Credentials {
  std::string user;
  std::string password;
};

// False with `problem` set when the file cannot be read or holds anything
// else; the password itself never goes into `problem`.
bool LoadCredentials(const std::filesystem::path& path, Credentials& credentials,
                     std::string& problem);
