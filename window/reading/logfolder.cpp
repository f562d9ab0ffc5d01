/*
 * Keeps the log folder's path as text. It starts from the documents location or home, is replaced
 * by a stored setting when one is present, and is written back by Store. Prepare creates the
 * folder, checks that it is a writable directory, and turns a failure into a Russian message
 * carrying the path and the system's reason.
 */
#include "logfolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "fileio.h"
#include "pathnames.h"
#include "programsettings.h"
#include "systemtext.h"

QString LogFolder::DefaultPath() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // When no documents location is known, the home folder serves as the base.
  if (documents.isEmpty()) documents = QDir::homePath();
  return documents + QStringLiteral("/Delvarine");
}

void LogFolder::Load(QSettings* settings) {
  path = DefaultPath();
  // A null settings object, or an empty stored value, leaves the default path in place.
  if (settings == nullptr) return;
  const QString stored = settings->value(programsettings::kLogFolderKey).toString();
  if (!stored.isEmpty()) path = stored;
}

void LogFolder::Store(QSettings& settings) const {
  settings.setValue(programsettings::kLogFolderKey, path);
}

std::filesystem::path LogFolder::FsPath() const { return pathnames::ToPath(path); }

std::string LogFolder::PrepareFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A path that exists but is not a directory is reported as not_a_directory, even where creating
  // it raised no error.
  if (!ec && !std::filesystem::is_directory(folder, ec)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (!ec) {
    // The write check runs only once the folder is known to be a directory; its nonzero result is
    // read as an errno value in the generic category.
    if (const int error = platform::FolderWriteError(folder); error != 0) {
      ec = std::error_code(error, std::generic_category());
    }
  }
  // An empty string means the folder is usable; Prepare relies on this.
  return ec ? ec.message() : std::string();
}

QString LogFolder::UnusableText(const std::string& reason) const {
  return QString::fromUtf8(
             "Папка журналов недоступна для записи; чтение не начато. Выберите "
             "другую папку кнопкой «Выбрать…».\n\n") +
         path + QStringLiteral(": ") + QString::fromStdString(InRussian(reason));
}

QString LogFolder::Prepare() const {
  const std::string reason = PrepareFolder(FsPath());
  return reason.empty() ? QString() : UnusableText(reason);
}
