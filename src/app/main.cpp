#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "model/local_files.h"
#include "engine/memory.h"
#include "model/messages.h"
#include "model/start.h"
#include "ui/Main.h"

namespace {

void say(std::FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char* argv[]) {
  koordel::engine::returnLargeBlocksToTheSystem();
  // The command line is read before Qt sees it: --help and --version need no display,
  // and Qt takes none of its own options from it.
  namespace model = koordel::model;
  const model::WindowCommand command = model::windowCommand(std::vector<std::string>(argv + (argc > 0), argv + argc));
  switch (command.kind) {
    case model::WindowCommand::Kind::Help:
      say(stdout, model::msg::windowHelp());
      return 0;
    case model::WindowCommand::Kind::Version:
      say(stdout, model::msg::windowVersion());
      return 0;
    case model::WindowCommand::Kind::Wrong:
      say(stderr, model::msg::wrongCommandLine(command.problem));
      return 2;
    case model::WindowCommand::Kind::Window:
      break;
  }
  // Without a display Qt aborts the program inside QApplication.
  if (!model::hasDisplay(environment)) {
    say(stderr, model::msg::noDisplay());
    return 1;
  }
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The icon theme's, as the desktop shows it, else the copy built into the program;
  // Wayland takes the icon from the desktop file named here instead.
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("koordel"), QIcon(QStringLiteral(":/icons/koordel-256.png"))));
  QGuiApplication::setDesktopFileName(QStringLiteral("koordel"));
  // Where the settings live: the folder of the file last chosen, kept between starts.
  QCoreApplication::setOrganizationName(QStringLiteral("Koordel"));
  QCoreApplication::setApplicationName(QStringLiteral("Koordel"));
  // Before the window, so that every box and dialog finds Qt's words in Russian.
  const auto translations = koordel::ui::qtTranslations();
  if (translations) QCoreApplication::installTranslator(translations.get());
  koordel::app::AppShell shell;
  // Started from a menu, in the home folder, the window works in ~/Koordel.
  const QByteArray home = QFile::encodeName(QDir::homePath());
  const model::WorkPlace place = model::enterWorkFolder(home.toStdString(), home.toStdString(), command.file);
  // One window at a time on this folder's working lists: a second one says so and ends.
  const model::WindowStart start =
      model::startWindow([&](const std::string& warning) { shell.message(QString::fromStdString(warning)); });
  if (!start.refusal.empty()) {
    shell.message(QString::fromStdString(start.refusal));
    return 0;
  }
  for (const std::string& notice : start.notices) shell.message(QString::fromStdString(notice));
  koordel::ui::TfMain fMain(shell);
  if (!place.status.empty()) fMain.showStatus(place.status);
  if (!place.file.empty()) fMain.typeChosenName(place.file);
  fMain.show();
  application.exec();
  // Every way out of the program ends with exit code 0.
  return 0;
}
