/*
 * Turns an OpenProblem into the messages a user reads: English for the console, Russian for the
 * window. Both functions switch on the problem's kind, use IsDeviceGroup to decide between
 * advising the user to join the device's group and saying that the device's permissions must
 * change, and use ModeText to show the permission bits. A group that is not known is taken as
 * dialout. The Russian text always ends with the path and the system's reason on a line of their
 * own.
 */
#include "openproblem.h"

#include "stringtable.h"

namespace {

// Four octal digits, lowest three bits last: 400 gives 0, 2, 6, 0, read as "0620". Bits above the
// twelfth are dropped.
std::string ModeText(unsigned mode) {
  std::string text = "0000";
  for (int i = 3; i >= 0; --i, mode >>= 3)
    text[static_cast<std::size_t>(i)] = static_cast<char>('0' + (mode & 7));
  return text;
}

}  // namespace

bool IsDeviceGroup(const std::string& group) {
  // Exact, case-sensitive comparison; an empty group is not a device group.
  return group == "dialout" || group == "uucp" || group == "tty" || group == "plugdev";
}

std::string EnglishMessage(const OpenProblem& problem) {
  const std::string& path = problem.path;
  switch (problem.kind) {
    case OpenProblem::Kind::kNone:
      return {};
    case OpenProblem::Kind::kMissing:
      return "cannot open " + path + ": there is no such device (" + problem.reason +
             "). Check that the receiver is plugged in, and see `delvarine ports`.";
    case OpenProblem::Kind::kPermission: {
      // An unknown group still yields advice to join dialout.
      const std::string group = problem.group.empty() ? "dialout" : problem.group;
      if (IsDeviceGroup(group)) {
        return "cannot open " + path + ": permission denied. The device belongs to the group " +
               group + "; join it (sudo adduser $USER " + group + ") and log in again.";
      }
      // The owner shows as "?" when it is not known.
      return "cannot open " + path + ": permission denied. The device (owner " +
             (problem.owner.empty() ? std::string("?") : problem.owner) + ", group " + group +
             ", mode " + ModeText(problem.mode) +
             ") is not meant for users: its permissions must be changed, for example by a "
             "udev rule that gives it to the group dialout.";
    }
    case OpenProblem::Kind::kBusy:
      return "cannot open " + path + ": the port is busy, held by " +
             (problem.holder.empty() ? std::string("another program") : problem.holder) + " (" +
             problem.reason + ").";
    case OpenProblem::Kind::kSettings:
      return "cannot open " + path + ": the device refused the line settings (2400 bit/s, 8N1); " +
             "it may not be a serial line (" + problem.reason + ").";
    case OpenProblem::Kind::kOther:
      // kOther takes the plain message after the switch, with the system's reason alone.
      break;
  }
  return "cannot open " + path + ": " + problem.reason + ".";
}

std::string RussianMessage(const OpenProblem& problem) {
  // The lead of every Russian message except the busy one.
  constexpr char kOpening[] = "Соединение не может быть установлено";
  const std::string& path = problem.path;
  std::string text;
  switch (problem.kind) {
    case OpenProblem::Kind::kNone:
      return {};
    case OpenProblem::Kind::kBusy:
      // The words the users know, from the program's string table.
      text = strings::Load(strings::kPortBusy);
      if (!problem.holder.empty()) text += "\nПорт занят программой " + problem.holder + ".";
      break;
    case OpenProblem::Kind::kMissing:
      text = std::string(kOpening) +
             ": устройство не найдено. Проверьте, что приёмник "
             "подключён, и выберите устройство в списке «COM-порт».";
      break;
    case OpenProblem::Kind::kPermission: {
      const std::string group = problem.group.empty() ? "dialout" : problem.group;
      if (IsDeviceGroup(group)) {
        text = std::string(kOpening) + ": нет прав на это устройство. Им могут пользоваться " +
               "члены группы «" + group + "». Добавьте себя в неё командой\nsudo adduser $USER " +
               group + "\nи войдите в систему заново.";
      } else {
        text = std::string(kOpening) + ": нет прав на это устройство (владелец " +
               (problem.owner.empty() ? std::string("?") : problem.owner) + ", группа " + group +
               ", права " + ModeText(problem.mode) +
               "). Оно не предназначено для пользователей: права на него нужно изменить, "
               "например правилом udev, которое отдаёт его группе dialout.";
      }
      break;
    }
    case OpenProblem::Kind::kSettings:
      text = std::string(kOpening) +
             ": устройство не приняло настройки линии (2400 бит/с, 8N1). "
             "Возможно, это не последовательный порт.";
      break;
    case OpenProblem::Kind::kOther:
      text = std::string(kOpening) + ": устройство не открывается.";
      break;
  }
  // Reached by every kind but kNone, which returned empty before the switch.
  return text + "\n\n" + path + ": " + problem.reason;
}
