/*
 * Builds the Russian texts the reading page shows about the log: how a run's log ended, a write
 * failure and its resumption, a log file recreated after deletion or failing to be, a folder that
 * did not answer, and a device change on the line. Each function only formats its inputs. Reasons
 * from the system pass through SystemText, which renders them for a Russian message.
 */
#include "lognotices.h"

#include <QStringList>

#include "pagetext.h"

QString LogEndNotice(const LogOutcome& outcome) {
  const QString path = QString::fromStdString(outcome.path.string());
  const QString problem = SystemText(outcome.problem);
  // An empty path means no copy was saved anywhere. This text stands alone, using only the
  // lost-line count and the problem.
  if (outcome.path.empty()) {
    return QString::fromUtf8(
               "Файл журнала был удалён, и сохранить его копию не удалось ни в папке "
               "журналов, ни в другом месте. Строки этого чтения потеряны: %1.\n\n")
               .arg(outcome.lostLines) +
           problem;
  }
  // The parts stack one per line in a fixed order: fallback location, lost lines, unconfirmed
  // lines, then missing end. Zero counts and a proper ending add nothing.
  QStringList parts;
  if (outcome.inFallback) {
    parts << QString::fromUtf8(
                 "Папка журналов не принимает файл, поэтому журнал сохранён в другом "
                 "месте. Перенесите его в нужную папку:\n") +
                 path;
  }
  if (outcome.lostLines > 0) {
    parts << QString::fromUtf8("В журнал не записано строк: %1.").arg(outcome.lostLines);
  }
  if (outcome.unsureLines > 0) {
    parts << QString::fromUtf8("Диск не подтвердил запись строк: %1; их может не быть в файле.")
                 .arg(outcome.unsureLines);
  }
  if (!outcome.ended) {
    parts << QString::fromUtf8("В конце журнала нет «End» и таблицы интервалов.");
  }
  // When no part applies, a general write error still gives the notice a reason.
  if (parts.isEmpty()) {
    parts << QString::fromUtf8("Запись журнала на диск завершилась с ошибкой.");
  }
  // Outside the fallback, the path closes the list. In the fallback it already follows the first
  // part, so it is not repeated. For example, lostLines 3 with a proper ending gives the
  // lost-lines line, the path, a blank line and the problem.
  if (!outcome.inFallback) parts << path;
  return parts.join(QStringLiteral("\n")) + QStringLiteral("\n\n") + problem;
}

QString LogFolderHungText(const QString& folder) {
  return QString::fromUtf8(
             "Папка журналов не отвечает; чтение не начато. Если она на сетевом или "
             "съёмном диске, проверьте его или выберите другую папку кнопкой "
             "«Выбрать…».\n\n") +
         folder;
}

QString LogWriteFailedNotice(const std::string& reason) {
  return QString::fromUtf8(
             "Не удаётся записать журнал. Чтение и подсчёт продолжаются, "
             "но строки, не записанные в файл, теряются.\n"
             "Освободите место на диске.\n\n") +
         SystemText(reason);
}

QString LogWriteResumedNotice(std::int64_t lostLines) {
  return QString::fromUtf8("Запись журнала возобновлена. Не записано строк: %1.").arg(lostLines);
}

QString LogRecreatedNotice(const std::filesystem::path& path, std::int64_t missingLines,
                           const std::string& reason) {
  const QString name = QString::fromStdString(path.string());
  // With no missing lines the system's reason is left out, since the new file holds every line.
  if (missingLines == 0) {
    return QString::fromUtf8(
               "Файл журнала был удалён во время чтения. Чтение продолжается; "
               "журнал создан заново со всеми строками:\n") +
           name;
  }
  return QString::fromUtf8(
             "Файл журнала был удалён во время чтения. Чтение продолжается "
             "в новом файле, но %1 прежних строк прочитать не удалось, и "
             "в нём их нет:\n")
             .arg(missingLines) +
         name + QStringLiteral("\n\n") + SystemText(reason);
}

QString LogRecreateFailedNotice(const std::string& reason) {
  return QString::fromUtf8(
             "Файл журнала был удалён во время чтения, и создать его заново "
             "не удаётся; попытки продолжаются.\n"
             "Проверьте папку журналов.\n\n") +
         SystemText(reason);
}

// Both values fill %1 and %2 in one arg call, so a % inside the device name is not taken for a
// placeholder.
QString DeviceChangedNotice(const QString& device, const QString& change) {
  return QString::fromUtf8(
             "Связь восстановлена, но под именем %1 теперь другое "
             "устройство (%2). Чтение продолжается в тот же журнал; "
             "в нём отмечено, с какой строки данные идут от другого "
             "устройства.")
      .arg(device, change);
}
