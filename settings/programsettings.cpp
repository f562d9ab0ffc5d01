/*
 * Locates, checks and opens the program's settings, and reads the table of port paths from them.
 * On Windows they live under a registry key, and no file problem or read-only state is ever
 * reported. Elsewhere an INI file under the user's generic config folder is checked before
 * QSettings opens it. Open returns null with a reason in problem, or the settings with problem
 * empty.
 */
#include "programsettings.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fileio.h"
#include "pathnames.h"

namespace programsettings {

#ifdef Q_OS_WIN
// Windows keeps settings in the registry, under the user's own key.
QString FilePath() { return QStringLiteral("HKEY_CURRENT_USER\\Software\\Delvarine"); }

QString FileProblem(const QString&) { return {}; }

bool IsReadOnly(const QString&) { return false; }
#else
namespace {

// The path is built from UTF-16 code units, so a non-ASCII name never passes through a narrow
// encoding.
std::filesystem::path FsPath(const QString& path) {
  return std::filesystem::path(reinterpret_cast<const char16_t*>(path.utf16()));
}

}  // namespace

QString FilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Delvarine/Delvarine.conf");
}

QString FileProblem(const QString& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(FsPath(path), error);
  // A missing file is no problem. This test must come before the error test, because status sets
  // error for a path that does not exist while still reporting its type as not_found.
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (error) return QString::fromLocal8Bit(error.message().c_str());
  if (status.type() == std::filesystem::file_type::directory) {
    return QString::fromUtf8("это папка, а не файл");
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return QString::fromUtf8("это не обычный файл");
  }
  // A file that can be read is used; whether it can be written is asked apart.
  const int fd = platform::OpenForReading(FsPath(path));
  if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
  platform::CloseFile(fd);
  return {};
}

bool IsReadOnly(const QString& path) { return platform::IsReadOnlyFile(FsPath(path)); }
#endif

std::unique_ptr<QSettings> Open(QString& problem) {
  const QString path = FilePath();
  problem = FileProblem(path);
  if (!problem.isEmpty()) return nullptr;
#ifdef Q_OS_WIN
  auto settings = std::make_unique<QSettings>(path, QSettings::NativeFormat);
#else
  auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
#endif
  // FormatError means the file could not be parsed and AccessError that it could not be used.
  // Either way the caller gets null, so it never reads from or writes into such a file.
  if (settings->status() == QSettings::FormatError) {
    problem = QString::fromUtf8("файл повреждён");
  } else if (settings->status() == QSettings::AccessError) {
    problem = QString::fromUtf8("нет доступа");
  }
  if (!problem.isEmpty()) return nullptr;
  return settings;
}

// Keys run from Devices/COM1 to Devices/COMn. A present key becomes the port's configured path. A
// missing key is written with its default only when writeDefaults is set, and stays unconfigured
// in the table either way, so DevicePath falls back to the default. Null settings give an
// all-default table.
PortTable ReadPortTable(QSettings* settings, bool writeDefaults) {
  PortTable table;
  if (settings == nullptr) return table;
  for (int i = 1; i <= PortTable::kPortCount; ++i) {
    const QString key = QStringLiteral("Devices/") + QString::fromStdString(PortTable::PortName(i));
    if (settings->contains(key)) {
      table.Configure(i, pathnames::ToText(settings->value(key).toString()));
    } else if (writeDefaults) {
      settings->setValue(key, QString::fromStdString(PortTable::DefaultPath(i)));
    }
  }
  return table;
}

}  // namespace programsettings
