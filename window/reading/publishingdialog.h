#pragma once

#include <QDialog>

#include "brokerpublishing.h"

class QLabel;
class QLineEdit;

// "Публикация в MQTT": the broker's address, the station's name, the file
// with the user name and password, and the CA file. OK keeps a choice only
// when it can be used; Escape and Cancel keep the old one.
class PublishingDialog : public QDialog {
  Q_OBJECT

 public:
  PublishingDialog(const BrokerPublishing::Choice& choice, QWidget* parent);
  BrokerPublishing::Choice Choice() const;

  void accept() override;

 private:
  QLineEdit* address;
  QLineEdit* station;
  QLineEdit* credentials;
  QLineEdit* caFile;
  QLabel* problem;
};
