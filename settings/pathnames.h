#pragma once

#include <QFile>
#include <QString>
#include <filesystem>
#include <string>

#include "pathtext.h"

// Qt's file names and the program's: paths and path texts as the core keeps
// them (UTF-8 on Windows, the system's bytes elsewhere).
namespace pathnames {

inline std::string ToText(const QString& path) {
#ifdef Q_OS_WIN
  return path.toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

inline QString FromText(const std::string& text) {
#ifdef Q_OS_WIN
  return QString::fromStdString(text);
#else
  return QFile::decodeName(text.c_str());
#endif
}

inline std::filesystem::path ToPath(const QString& path) {
  return platform::PathFromText(ToText(path));
}

inline QString FromPath(const std::filesystem::path& path) {
  return FromText(platform::PathToText(path));
}

}  // namespace pathnames
