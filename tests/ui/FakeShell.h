#pragma once
// A shell that records what the window shows instead of opening modal boxes.
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "ui/Shell.h"

class FakeShell : public koordel::ui::Shell {
 public:
  FakeShell() { keepSettingsAside(); }

  void message(const QString& text) override { messages << text; }
  bool failure(const QString& message) override {
    failures << message;
    return true;
  }
  QString chooseFile(QWidget*, const QString& filter) override {
    filters << filter;
    return nextChoice;
  }
  // The save dialog's answer: the name in nextSave (empty: the dialog was cancelled), of
  // the type nextSaveType.
  SaveChoice chooseSaveFile(QWidget*, const QString& title, const QString& proposed,
                            const QStringList& types) override {
    saveDialogs << QStringList{title, proposed, types.join(QStringLiteral(";;"))};
    return {nextSave, nextSaveType};
  }
  void endProgram(int code) override { exitCodes << code; }

  // The folder that holds every setting the window and Qt's dialogs write while a test
  // runs, so that no test reads or changes the settings of the person running it.
  static QString settingsFolder() { return settingsDir().path(); }

  QStringList messages;
  QStringList failures;
  QStringList filters;
  QList<int> exitCodes;
  QString nextChoice;
  QList<QStringList> saveDialogs;  // each: its title, the name proposed, the types
  QString nextSave;
  int nextSaveType = 0;

 private:
  static QTemporaryDir& settingsDir() {
    static QTemporaryDir dir;
    return dir;
  }
  // Before the first QSettings of the program, which fixes where settings live.
  static void keepSettingsAside() {
    static const bool once = [] {
      QStandardPaths::setTestModeEnabled(true);
      for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope s : {QSettings::UserScope, QSettings::SystemScope})
          QSettings::setPath(f, s, settingsDir().path());
      return true;
    }();
    (void)once;
  }
};
