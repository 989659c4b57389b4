#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include "app/AppShell.h"
#include "road/local_files.h"
#include "road/memory.h"
#include "ui/Main.h"

int main(int argc, char* argv[]) {
  koordel::road::returnLargeBlocksToTheSystem();
  QApplication application(argc, argv);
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
  // One window at a time on this folder's working lists: a second one says so and ends.
  const koordel::road::WindowStart start =
      koordel::road::startWindow([&](const std::string& warning) { shell.message(QString::fromStdString(warning)); });
  if (!start.refusal.empty()) {
    shell.message(QString::fromStdString(start.refusal));
    return 0;
  }
  for (const std::string& notice : start.notices) shell.message(QString::fromStdString(notice));
  koordel::ui::TfMain fMain(shell);
  fMain.show();
  application.exec();
  // Every way out of the program ends with exit code 0.
  return 0;
}
