#include <QApplication>

#include "app/AppShell.h"
#include "ui/Main.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  koordel::app::AppShell shell;
  koordel::ui::TfMain fMain(shell);
  fMain.show();
  application.exec();
  // Every way out of the program ends with exit code 0.
  return 0;
}
