#pragma once
// Every text the window shows the user in a box: its messages, the wording of a failure
// and the error box around it. UTF-8.
#include <string>

namespace koordel {
class Failure;
}

namespace koordel::model::msg {

inline constexpr const char* kChooseFile = "Необходимо выбрать файл с точками";
inline constexpr const char* kChooseFileToOrder = "Необходимо выбрать файл MCK742";
inline constexpr const char* kNoWorkingList = "В каталоге нет файла MCK742";
inline constexpr const char* kNoWorkingListToConvert = "В каталоге нет временного файла Lorvek_vsp_In.txt";
inline constexpr const char* kTestListWritten =
    "Нажмите кнопку № 1, в рабочей папке найдите и откройте файл TEST_CKChel.txt";
// A working list was chosen as the catalogue.
inline constexpr const char* kWorkingListChosen =
    "Рабочие файлы Lorvek_vsp_In.txt и Lorvek_vsp_Out.txt нельзя выбрать как файл с точками: "
    "выберите свой файл";
// An action ran out of memory and stopped: what it wrote was written whole and put in
// place, what it had not finished was not, so every file is either new or as it was.
inline constexpr const char* kOutOfMemory =
    "Недостаточно памяти, чтобы закончить действие: список слишком велик для свободной "
    "памяти компьютера. Незаконченные файлы не записаны, прежние файлы не изменены. "
    "Закройте другие программы и нажмите кнопку ещё раз.";
// Followed by the name of the file written.
inline constexpr const char* kSeeFile = "См. в файле ";
// The total line that ordering adds to the left pane, followed by the count.
inline constexpr const char* kTotal = "- Всего пунктов: ";
// Below the total, what ordering did that the user may not expect. The first line was
// taken as the count line, though it reads as a point: that point is not in the list.
inline constexpr const char* kFirstLineIsPoint =
    "- Первая строка взята как число пунктов, но похожа на пункт: его нет в списке";
// Followed by how many names were cut to their first 8 bytes.
inline constexpr const char* kNamesCut = "- Имён длиннее 8 байт, обрезанных до 8: ";
// Followed by how many of them are now another point's name too, then a few of them.
inline constexpr const char* kNamesNowEqual = "- Из них совпали с именем другого пункта: ";

// The context menu of each pane: the documents of the pane's list, each saved through a
// save dialog, which offers the file types below.
inline constexpr const char* kMenuCatalogue = "Каталог координат…";
inline constexpr const char* kMenuScheme = "Схема…";
inline constexpr const char* kTypeCatalogueText = "Каталог координат, текст (*.txt)";
inline constexpr const char* kTypeCatalogueCsv = "Каталог координат для таблицы, CSV (*.csv)";
inline constexpr const char* kTypeCatalogueXlsx = "Каталог координат, книга Excel (*.xlsx)";
inline constexpr const char* kTypeScheme = "Схема, рисунок SVG (*.svg)";
// The points on a map (WGS 84 through PROJ) or in a GIS, in the list's own system.
inline constexpr const char* kMenuMap = "Для карты и ГИС…";
inline constexpr const char* kTypeKml = "Точки для Google Earth, KML (*.kml)";
inline constexpr const char* kTypeGeoJson = "Точки в WGS 84, GeoJSON (*.geojson)";
inline constexpr const char* kTypeGpkg = "Слой точек для QGIS, GeoPackage (*.gpkg)";
// The window that shows a scheme once saved, followed by its file's name.
inline constexpr const char* kSchemeWindowTitle = "Схема: ";
// The panes' own items of the same menu.
inline constexpr const char* kMenuCopy = "Копировать";
inline constexpr const char* kMenuSelectAll = "Выделить всё";
// The pane shows no list yet that a document could be made of.
inline constexpr const char* kNoListForDocument =
    "В этом окне ещё нет списка точек: сначала откройте, упорядочьте или преобразуйте файл";

// A document of a pane's list was not saved as `file`; `why` says why (documentFault()).
std::string documentNotSaved(const std::string& file, const std::string& why);
// Why not, where the list has a coordinate on line `line` beyond what any plot
// measures, and where the workbook could not be written.
std::string coordinateTooLarge(long line);
inline constexpr const char* kWorkbookNotWritten = "книгу Excel не удалось записать";
// Where a map file needs the list's system and neither a conversion nor the file's
// name tells it.
inline constexpr const char* kMapWithoutSystem =
    "неизвестна система координат списка: преобразуйте список или откройте файл, имя которого её называет "
    "(_MCK742 или _CKChel)";
// Where the points could not be placed on the map; `reason` is PROJ's or the writer's.
std::string mapNotWritten(const std::string& reason);

// A second window started in a folder where one works already: the two would write
// each other's working lists.
std::string folderInUse(const std::string& folder);
// The same where the window that works there runs on another computer `host` (a shared
// network folder without locks), which this one cannot ask whether it still runs.
std::string folderInUseOnHost(const std::string& folder, const std::string& host);
// The folder could not be taken for this window at all: its file system keeps no locks
// and no lock file can be made in it. The window starts, and says so first.
std::string folderNotTaken(const std::string& folder);

// An earlier run was ended while it wrote the file in place; the file was put back from
// its backup copy.
std::string writeBrokenOffAndRestored(const std::string& file, const std::string& backup);
// The same for a file without a backup copy to put it back from: it may be incomplete.
std::string writeBrokenOff(const std::string& file);

}  // namespace koordel::model::msg

namespace koordel::model {

// A failure as the window words it: "Unable to open file "x"", "File not found",
// "Disk Full", "Unknown Run-Time error : 005", …
std::string windowMessage(const Failure& f);

// Why a document was not saved, in the user's words.
std::string documentFault(const Failure& f);

// The error box's text: the message, a full stop unless it has one, an empty line and
// the two lines that say what OK and Cancel do.
std::string errorBoxText(const std::string& message);

}  // namespace koordel::model

namespace koordel::model::msg {

// The buttons of the boxes, in the words the error box's text uses ("Press OK …",
// "Press Cancel …"), whatever language the desktop speaks.
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";

// The browse button of a file-name field, for accessibility, and its tip, which names
// the key that does the same in the field.
inline constexpr const char* kBrowse = "Выбрать файл";
inline constexpr const char* kBrowseTip = "Выбрать файл (F4)";

// The status line of a window that works in a folder of its own: where its files go.
std::string workFolder(const std::string& folder);

// What the window program says on its command line; English, as koordel-batch.
std::string windowHelp();
std::string windowVersion();
// Started where no window can be shown.
std::string noDisplay();
// Followed by a line that points to --help.
std::string wrongCommandLine(const std::string& problem);

}  // namespace koordel::model::msg
