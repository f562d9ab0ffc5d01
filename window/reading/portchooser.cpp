/*
 * Fills a combo box with COM1 to COM4, each showing the device path the port table maps to it,
 * then the serial devices the catalog lists, plus one extra item for a chosen device the list
 * lacks. The choice lives in comPort and device, and an empty device means a COMn is chosen.
 * Refresh rebuilds the list with signals blocked and reselects the choice. A user's pick reaches
 * OnIndexChanged, which updates the choice and emits Chosen. Load and Store move the choice to and
 * from settings, and UseForThisRun keeps Store from writing it.
 */
#include "portchooser.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFontMetrics>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <system_error>

#include "detaildelegate.h"
#include "pathnames.h"
#include "programsettings.h"

namespace {

// Item data roles: the device path, the COM number (0 for any device item), and the detail the
// delegate draws beside the text.
constexpr int kPathRole = Qt::UserRole;
constexpr int kComRole = Qt::UserRole + 1;
constexpr int kDetailRole = DetailDelegate::kDetailRole;

QString FromPath(const std::string& path) { return pathnames::FromText(path); }
std::string ToPath(const QString& path) { return pathnames::ToText(path); }

}  // namespace

RefreshingComboBox::RefreshingComboBox(QWidget* parent) : QComboBox(parent) {
  // The tooltip follows the current text, so the full name stays readable when paintEvent elides
  // it.
  connect(this, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { setToolTip(text); });
}

void RefreshingComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Only the drawn label is elided, in the middle, to the edit field's width; the item's text
  // itself is unchanged.
  option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void RefreshingComboBox::showPopup() {
  // The hook runs before the popup opens, so the list shown matches the devices present at that
  // moment.
  if (aboutToOpen) aboutToOpen();
  QComboBox::showPopup();
}

PortChooser::PortChooser(RefreshingComboBox* comboBox, std::filesystem::path deviceRoot)
    : QObject(comboBox), box(comboBox), catalog(std::move(deviceRoot)) {
  box->setItemDelegate(new DetailDelegate(box));
  box->aboutToOpen = [this] { Refresh(); };
  connect(box, &QComboBox::currentIndexChanged, this, &PortChooser::OnIndexChanged);
  // Filling at once gives the box items before Load; Load fills it again once the stored choice is
  // known.
  Refresh();
}

void PortChooser::Load(QSettings* settings) {
  table = programsettings::ReadPortTable(settings, settings != nullptr);
  comPort = 1;
  device.clear();
  if (settings != nullptr) {
    if (!settings->contains(programsettings::kPortKey)) {
      // With no stored port, COM1 is written into the settings and kept as the choice.
      settings->setValue(programsettings::kPortKey, 1);
    } else {
      bool valid = false;
      const int stored = settings->value(programsettings::kPortKey).toInt(&valid);
      // A value that cannot be a port of the list falls back to COM1.
      comPort = valid && stored >= 1 && stored <= kComPorts ? stored : 1;
    }
    device = ToPath(settings->value(programsettings::kDeviceKey).toString());
  }
  Refresh();
}

void PortChooser::Store(QSettings& settings) const {
  // After UseForThisRun nothing is written, so a device given for one run does not replace the
  // stored choice; the next pick in the box sets remember again.
  if (!remember) return;
  settings.setValue(programsettings::kPortKey, comPort);
  settings.setValue(programsettings::kDeviceKey, FromPath(device));
}

void PortChooser::UseForThisRun(const std::string& path) {
  device = path;
  remember = false;
  Refresh();
}

std::string PortChooser::DevicePath() const {
  return device.empty() ? table.DevicePath(comPort) : device;
}

void PortChooser::Refresh() {
  // Blocking signals keeps clear and the refill from reaching OnIndexChanged, which would
  // otherwise overwrite the choice and emit Chosen.
  const QSignalBlocker blocker(box);
  box->clear();
  for (int i = 1; i <= kComPorts; ++i) {
    box->addItem(QString::fromStdString(PortTable::PortName(i)));
    // Row i-1 holds COMi: COM1 is row 0, with 1 in kComRole.
    box->setItemData(i - 1, i, kComRole);
    box->setItemData(i - 1, FromPath(table.DevicePath(i)), kDetailRole);
  }
  // A COMn choice selects row comPort - 1, so COM3 selects row 2. A device choice starts at -1
  // until a listed device with exactly the same path is found.
  int chosen = device.empty() ? comPort - 1 : -1;
  for (const SerialDevice& found : catalog.List()) {
    const int index = box->count();
    box->addItem(QString::fromStdString(found.name));
    box->setItemData(index, FromPath(found.path), kPathRole);
    box->setItemData(index, 0, kComRole);
    box->setItemData(index, QString::fromStdString(found.description), kDetailRole);
    box->setItemData(index, FromPath(found.path), Qt::ToolTipRole);
    if (!device.empty() && found.path == device) chosen = index;
  }
  if (chosen < 0) {
    // A device the list does not hold: one given by path (a pseudo-terminal,
    // say), or one that is gone, which stays the choice, marked missing.
    std::error_code ec;
    // Reached only with a nonempty device, as comPort stays within 1..4. An error from exists
    // counts as absent, so the item shows just the file name, marked disconnected.
    const bool present = std::filesystem::exists(device, ec);
    const int index = box->count();
    const QString name = present ? FromPath(device)
                                 : FromPath(std::filesystem::path(device).filename().string()) +
                                       QString::fromUtf8(" (отключено)");
    box->addItem(name);
    box->setItemData(index, FromPath(device), kPathRole);
    box->setItemData(index, 0, kComRole);
    if (!present) {
      box->setItemData(index, QString::fromUtf8("устройство не найдено"), kDetailRole);
    }
    box->setItemData(index, FromPath(device), Qt::ToolTipRole);
    chosen = index;
  }
  box->setCurrentIndex(chosen);
  // The open list is as wide as its longest item, wider than the closed box.
  const QFontMetrics metrics(box->view()->font());
  int widest = box->width();
  for (int i = 0; i < box->count(); ++i) {
    const QString detail = box->itemData(i, kDetailRole).toString();
    const QString text =
        box->itemText(i) + (detail.isEmpty() ? QString() : QStringLiteral("   ") + detail);
    // Each item's text and detail are measured together, with 40 pixels added; the open list is
    // never narrower than the closed box.
    widest = std::max(widest, metrics.horizontalAdvance(text) + 40);
  }
  box->view()->setMinimumWidth(widest);
}

void PortChooser::OnIndexChanged(int index) {
  // An index of -1, meaning no current item, leaves the choice as it was.
  if (index < 0) return;
  const int com = box->itemData(index, kComRole).toInt();
  // COM items carry 1..4 and device items 0, so this role alone tells the two kinds apart.
  if (com >= 1) {
    comPort = com;
    device.clear();
  } else {
    // Remembered by the stable name, which survives replugs and reboots.
    device = catalog.StableName(ToPath(box->itemData(index, kPathRole).toString()));
  }
  // Any pick by the user makes the choice storable again, ending a UseForThisRun.
  remember = true;
  emit Chosen();
}
