/*
 * Shows four line edits for the MQTT publishing choice, prefilled from the given choice, with
 * browse buttons that pick files for the credentials and CA entries. OK is intercepted: accept
 * passes the trimmed entries to BrokerPublishing::Check. If Check returns text, the dialog shows
 * it in a red label and stays open; only an empty answer closes it as accepted. Cancel goes
 * through reject and leaves the dialog's choice unused.
 */
#include "publishingdialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "processinfo.h"

namespace {

// A file name box with a button that chooses the file.
QWidget* FileRow(QLineEdit* box, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  // Zero margins keep the row's edit aligned with the plain edits in the form, and stretch 1 gives
  // the edit all spare width beside the button.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box, 1);
  auto* choose = new QPushButton(QString::fromUtf8("Обзор…"), row);
  QObject::connect(choose, &QPushButton::clicked, row, [box, row] {
    // The file dialog starts at the current entry. A cancelled dialog returns an empty name, which
    // leaves the entry as it was.
    const QString chosen =
        QFileDialog::getOpenFileName(row, QString::fromUtf8("Выбор файла"), box->text());
    if (!chosen.isEmpty()) box->setText(chosen);
  });
  layout->addWidget(choose);
  return row;
}

}  // namespace

// Every widget is parented to the dialog, so it is deleted with it; adding the credentials and CA
// edits to a row's layout reparents them into that row.
PublishingDialog::PublishingDialog(const BrokerPublishing::Choice& choice, QWidget* parent)
    : QDialog(parent),
      address(new QLineEdit(choice.address, this)),
      station(new QLineEdit(choice.station, this)),
      credentials(new QLineEdit(choice.credentialsFile, this)),
      caFile(new QLineEdit(choice.caFile, this)),
      problem(new QLabel(this)) {
  setWindowTitle(QString::fromUtf8("Публикация в MQTT"));
  address->setPlaceholderText(QStringLiteral("mqtt://broker.local/delvarine"));
  station->setPlaceholderText(QString::fromStdString(platform::HostName()));
  credentials->setPlaceholderText(QString::fromUtf8("не нужен"));
  caFile->setPlaceholderText(QString::fromUtf8("системное хранилище сертификатов"));
  auto* form = new QFormLayout;
  form->addRow(QString::fromUtf8("Адрес брокера:"), address);
  form->addRow(QString::fromUtf8("Имя станции:"), station);
  form->addRow(QString::fromUtf8("Файл с именем и паролем:"), FileRow(credentials, this));
  form->addRow(QString::fromUtf8("Сертификат CA (mqtts):"), FileRow(caFile, this));
  auto* hint = new QLabel(
      QString::fromUtf8("Пустой адрес — ничего не публикуется. Файл с именем и паролем "
                        "содержит строки username=ИМЯ и password=ПАРОЛЬ. Изменения действуют "
                        "со следующего пуска."),
      this);
  hint->setWordWrap(true);
  problem->setWordWrap(true);
  problem->setObjectName(QStringLiteral("publishingProblem"));
  problem->setStyleSheet(QStringLiteral("color: #b00000"));
  // The label stays hidden until accept finds a problem, so a dialog with no error shows no empty
  // red line.
  problem->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &PublishingDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PublishingDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(hint);
  layout->addWidget(problem);
  layout->addWidget(buttons);
  setMinimumWidth(520);
}

BrokerPublishing::Choice PublishingDialog::Choice() const {
  // Each field is trimmed, so Check and the caller both see the text without surrounding spaces.
  return {address->text().trimmed(), station->text().trimmed(), credentials->text().trimmed(),
          caFile->text().trimmed()};
}

void PublishingDialog::accept() {
  // Check receives exactly what Choice returns. A nonempty result is the problem to show, and the
  // dialog stays open for the user to correct it.
  const QString wrong = BrokerPublishing::Check(Choice());
  if (!wrong.isEmpty()) {
    problem->setText(wrong);
    problem->show();
    return;
  }
  QDialog::accept();
}
