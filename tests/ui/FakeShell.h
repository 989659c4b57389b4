#pragma once
// A shell that records what the window shows instead of opening modal boxes.
#include <QStringList>
#include <QWidget>

#include "ui/Shell.h"

class FakeShell : public koordel::ui::Shell {
 public:
  void message(const QString& text) override { messages << text; }
  bool failure(const QString& message) override {
    failures << message;
    return true;
  }
  QString chooseFile(QWidget*, const QString& filter) override {
    filters << filter;
    return nextChoice;
  }
  void endProgram(int code) override { exitCodes << code; }

  QStringList messages;
  QStringList failures;
  QStringList filters;
  QList<int> exitCodes;
  QString nextChoice;
};
