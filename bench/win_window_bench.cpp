// The native window's road on large catalogues under Wine, press by press, against
// koordel-batch.exe doing the same steps (bench/wine_window.sh runs it):
//
//   koordel_win_bench KOORDEL_EXE BATCH_EXE WORKDIR [--runs N] POINTS...
//
// For each POINTS it writes a generated raw list (bench/points.h) into WORKDIR\POINTS,
// then N times (3 by default) starts KOORDEL_EXE on a fresh copy of it, types its name
// into the top field and presses every button of the road, answering each box. A
// press's time runs from the click until the window is done, less the time its box stood
// open. Meanwhile another thread asks the window for WM_NULL every 10 ms: the longest
// wait for an answer tells whether Windows would take the window for hung (5 s). After
// each press it takes the process's peak working set so far (GetProcessMemoryInfo).
// Then koordel-batch.exe runs the whole road and each step on its own (order, convert,
// each export), timed the same way, its peak working set looked at every few
// milliseconds while it runs. Last, the same presses go to the window's model alone,
// without a face, in a process of its own (`koordel_win_bench --model FOLDER`, which
// runs the road on FOLDER\pts.txt): what the window adds to a press is the difference.
// It prints medians, the longest wait and the peaks.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "driving.h"
#include "model/local_files.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "model/window.h"
#include "points.h"
#include "quiet_user.h"

namespace {

using namespace koordel;
using namespace koordel::drive;
using model::Action;
using model::Conversion;
using model::Format;
using model::Side;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double mib(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Memory {
  double peak = 0;  // MiB, the peak working set so far
  double now = 0;   // MiB, the working set now
};

Memory memoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc)) return {};
  return {mib(pmc.PeakWorkingSetSize), mib(pmc.WorkingSetSize)};
}

bool writeCatalogue(const std::wstring& path, std::size_t points) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  bench::PointMaker maker;
  std::string chunk = std::to_string(points) + "\n";
  bool ok = true;
  for (std::size_t i = 0; i < points && ok; ++i) {
    bench::appendRawLine(chunk, maker.next());
    if (chunk.size() >= 1 << 20) {
      ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
      chunk.clear();
    }
  }
  ok = ok && std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
  return std::fclose(f) == 0 && ok;
}

struct Step {
  const char* name;
  Action action;
};
constexpr Step kRoad[] = {{"Button1 load", Action::load()},         {"Button2 order", Action::order()},
                          {"Button10 CSV left", Action::save(Format::Csv, Side::Left)}, {"Button11 DXF left", Action::save(Format::Dxf, Side::Left)},
                          {"Button5 convert", Action::convert(Conversion::ToMsk)},     {"Button4 TXT", Action::save(Format::Txt, Side::Right)},
                          {"Button12 AKT", Action::save(Format::Akt, Side::Right)},          {"Button6 CSV right", Action::save(Format::Csv, Side::Right)},
                          {"Button7 DXF right", Action::save(Format::Dxf, Side::Right)}};
constexpr std::size_t kSteps = std::size(kRoad);

struct Press {
  double ms = 0;
  double longestWait = 0;  // ms the window took at most to answer meanwhile
  Memory memory;
  bool done = false;
};

// One press, timed, while another thread keeps asking the window whether it answers.
Press press(const Started& s, Action a) {
  Press p;
  HWND button = control(s.t, placeOf(a));
  std::atomic<bool> pressing{true};
  double longest = 0;
  std::thread probe([&] {
    while (pressing) {
      const auto asked = Clock::now();
      DWORD_PTR result = 0;
      SendMessageTimeoutW(s.t.main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
      longest = std::max(longest, ms(Clock::now() - asked));
      Sleep(10);
    }
  });
  const auto start = Clock::now();
  const Answered answered = answerBoxes(
      s.t, [button] { SendMessageW(button, BM_CLICK, 0, 0); }, std::chrono::seconds(1800),
      std::chrono::milliseconds(2));
  const auto end = Clock::now();
  pressing = false;
  probe.join();
  p.done = answered.done;
  p.ms = ms(end - start) - std::chrono::duration<double, std::milli>(answered.boxTime).count();
  p.longestWait = longest;
  p.memory = memoryOf(s.pi.hProcess);
  return p;
}

struct WindowRun {
  Memory atStart;
  std::vector<Press> presses;
  bool ok = false;
};

WindowRun windowRoad(const std::wstring& exe, const std::wstring& folder, const std::wstring& catalogue) {
  WindowRun run;
  CreateDirectoryW(folder.c_str(), nullptr);
  if (!CopyFileW(catalogue.c_str(), (folder + L"\\pts.txt").c_str(), FALSE)) return run;
  std::optional<Started> s = startWindow(exe, L"", folder);
  if (!s) return run;
  Sleep(500);
  run.atStart = memoryOf(s->pi.hProcess);
  HWND field = control(s->t, placeOf("FileNameEdit1"));
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"pts.txt"));
  run.ok = true;
  for (const Step& step : kRoad) {
    const Press p = press(*s, step.action);
    run.presses.push_back(p);
    if (!p.done) {
      std::printf("  %s did not end\n", step.name);
      run.ok = false;
      break;
    }
  }
  PostMessageW(s->t.main, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(s->pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(s->pi.hProcess, 1);
  CloseHandle(s->pi.hThread);
  CloseHandle(s->pi.hProcess);
  return run;
}

struct Ran {
  double ms = 0;
  double peak = 0;  // MiB
  bool ok = false;
};

// BATCH_EXE with `args` in `folder`, standard output into `out` (or nowhere).
Ran runBatch(const std::wstring& exe, const std::wstring& args, const std::wstring& folder, const std::wstring& out) {
  Ran r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE output = CreateFileW(out.empty() ? L"NUL" : (folder + L"\\" + out).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nothing;
  si.hStdOutput = output;
  si.hStdError = nothing;
  PROCESS_INFORMATION pi{};
  std::wstring command = L"\"" + exe + L"\" " + args;
  const auto start = Clock::now();
  if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, &pi)) {
    // The peak is looked at while the process lives: once it has ended, Wine has none.
    while (WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT) r.peak = std::max(r.peak, memoryOf(pi.hProcess).peak);
    r.ms = ms(Clock::now() - start);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    r.ok = code == 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(output);
  CloseHandle(nothing);
  return r;
}

// The road on FOLDER\pts.txt through the model alone, in this process; one line a
// press: its number, ms, the peak working set so far and the working set now (MiB).
int modelRoad(const std::wstring& folder) {
  if (!SetCurrentDirectoryW(folder.c_str())) return 1;
  engine::returnLargeBlocksToTheSystem();  // as the window does
  model::LocalFiles files;
  bench::QuietUser user;
  engine::BlockEngine engine;  // as the window's
  model::Window window(files, user, engine);
  window.setChosenName("pts.txt");
  std::printf("start %.1f\n", memoryOf(GetCurrentProcess()).now);
  for (std::size_t k = 0; k < kSteps; ++k) {
    const auto start = Clock::now();
    window.press(kRoad[k].action);
    // What a face looks at: a text still in the making is waited for.
    (void)window.pane(model::Side::Left).bytes()->size();
    (void)window.pane(model::Side::Right).bytes()->size();
    const double took = ms(Clock::now() - start);
    const Memory m = memoryOf(GetCurrentProcess());
    std::printf("%zu %.1f %.1f %.1f\n", k, took, m.peak, m.now);
  }
  std::fflush(stdout);
  return user.failures.empty() ? 0 : 1;
}

struct ModelRun {
  double atStart = 0;  // MiB
  std::vector<double> ms, peak, held;
  bool ok = false;
};

// This program with --model in `folder`, its lines read back.
ModelRun runModel(const std::wstring& self, const std::wstring& folder, const std::wstring& catalogue) {
  ModelRun run;
  CreateDirectoryW(folder.c_str(), nullptr);
  if (!CopyFileW(catalogue.c_str(), (folder + L"\\pts.txt").c_str(), FALSE)) return run;
  const Captured c = runCaptured(self, L"--model \"" + folder + L"\"", L"", INFINITE);
  const std::string& out = c.out;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    if (std::sscanf(line.c_str(), "start %lf", &run.atStart) == 1) continue;
    unsigned k = 0;
    double took = 0, peak = 0, held = 0;
    if (std::sscanf(line.c_str(), "%u %lf %lf %lf", &k, &took, &peak, &held) != 4) continue;
    run.ms.push_back(took);
    run.peak.push_back(peak);
    run.held.push_back(held);
  }
  run.ok = c.code == 0 && run.ms.size() == kSteps;
  return run;
}

struct BatchStep {
  const char* name;
  const wchar_t* args;
  const wchar_t* out;
};
// The steps as the window's road makes them: the raw list ordered (the window's
// Button2), converted (Button5), and each export of the ordered and the converted list.
constexpr BatchStep kBatchSteps[] = {
    {"order", L"order raw.txt", L"ordered.txt"},
    {"convert --to msk", L"convert --to msk raw.txt", L"converted.txt"},
    {"export --as csv (ordered)", L"export --as csv ordered.txt", L"ordered.csv"},
    {"export --as dxf (ordered)", L"export --as dxf ordered.txt", L"ordered.dxf"},
    {"export --as akt (converted)", L"export --as akt converted.txt", L"converted.akt"},
    {"export --as csv (converted)", L"export --as csv converted.txt", L"converted.csv"},
    {"export --as dxf (converted)", L"export --as dxf converted.txt", L"converted.dxf"},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring_view(argv[1]) == L"--model") return modelRoad(argv[2]);
  if (argc < 5) {
    std::fprintf(stderr, "usage: koordel_win_bench KOORDEL_EXE BATCH_EXE WORKDIR [--runs N] POINTS...\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const std::wstring batch = argv[2];
  const std::wstring workdir = argv[3];
  int runs = 3;
  std::vector<std::size_t> sizes;
  for (int i = 4; i < argc; ++i) {
    if (std::wstring_view(argv[i]) == L"--runs" && i + 1 < argc)
      runs = std::max(1, _wtoi(argv[++i]));
    else
      sizes.push_back(static_cast<std::size_t>(_wtoi64(argv[i])));
  }
  int status = 0;
  for (const std::size_t points : sizes) {
    const std::wstring folder = workdir + L"\\" + std::to_wstring(points);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring catalogue = folder + L"\\catalogue.txt";
    if (!writeCatalogue(catalogue, points)) {
      std::printf("cannot write %s\n", narrow(catalogue).c_str());
      return 1;
    }
    std::printf("== %zu points, %d runs of the window\n", points, runs);
    std::fflush(stdout);
    // The window and its model alone in turn, so that the load of the machine meanwhile
    // weighs on both alike.
    std::vector<WindowRun> windows;
    std::vector<ModelRun> models;
    for (int r = 0; r < runs; ++r) {
      WindowRun run = windowRoad(exe, folder + L"\\window" + std::to_wstring(r), catalogue);
      if (!run.ok) status = 1;
      windows.push_back(std::move(run));
      ModelRun alone = runModel(argv[0], folder + L"\\model" + std::to_wstring(r), catalogue);
      if (!alone.ok) status = 1;
      models.push_back(std::move(alone));
    }
    // The batch's steps, median of as many runs.
    std::vector<std::vector<double>> batchMs(std::size(kBatchSteps) + 1);
    std::vector<double> batchPeak(std::size(kBatchSteps) + 1, 0);
    for (int r = 0; r < runs; ++r) {
      const std::wstring here = folder + L"\\batch" + std::to_wstring(r);
      CreateDirectoryW(here.c_str(), nullptr);
      CopyFileW(catalogue.c_str(), (here + L"\\pts.txt").c_str(), FALSE);
      CopyFileW(catalogue.c_str(), (here + L"\\raw.txt").c_str(), FALSE);
      const Ran road = runBatch(batch, L"road --no-skip --to msk pts.txt", here, L"");
      if (!road.ok) status = 1;
      batchMs[0].push_back(road.ms);
      batchPeak[0] = std::max(batchPeak[0], road.peak);
      for (std::size_t k = 0; k < std::size(kBatchSteps); ++k) {
        const Ran step = runBatch(batch, kBatchSteps[k].args, here, kBatchSteps[k].out);
        if (!step.ok) status = 1;
        batchMs[k + 1].push_back(step.ms);
        batchPeak[k + 1] = std::max(batchPeak[k + 1], step.peak);
      }
    }

    double startMiB = 0, modelStartMiB = 0;
    for (const WindowRun& w : windows) startMiB = std::max(startMiB, w.atStart.now);
    for (const ModelRun& m : models) modelStartMiB = std::max(modelStartMiB, m.atStart);
    std::printf("working set at start: window %.0f MiB, model alone %.0f MiB\n", startMiB, modelStartMiB);
    std::printf("%-20s %10s %12s %12s %12s %10s %12s\n", "press", "ms", "longest wait", "peak MiB", "held MiB",
                "model ms", "model peak");
    double peak = 0, modelPeak = 0;
    for (std::size_t k = 0; k < kSteps; ++k) {
      std::vector<double> times;
      double wait = 0, peakHere = 0, held = 0;
      for (const WindowRun& w : windows) {
        if (k >= w.presses.size()) continue;
        times.push_back(w.presses[k].ms);
        wait = std::max(wait, w.presses[k].longestWait);
        peakHere = std::max(peakHere, w.presses[k].memory.peak);
        held = std::max(held, w.presses[k].memory.now);
      }
      std::vector<double> modelTimes;
      double modelPeakHere = 0;
      for (const ModelRun& m : models) {
        if (k >= m.ms.size()) continue;
        modelTimes.push_back(m.ms[k]);
        modelPeakHere = std::max(modelPeakHere, m.peak[k]);
      }
      peak = std::max(peak, peakHere);
      modelPeak = std::max(modelPeak, modelPeakHere);
      std::printf("%-20s %10.0f %12.0f %12.0f %12.0f %10.0f %12.0f\n", kRoad[k].name, median(times), wait, peakHere,
                  held, median(modelTimes), modelPeakHere);
    }
    std::printf("peak working set: window %.0f MiB, model alone %.0f MiB\n", peak, modelPeak);
    std::printf("%-30s %10s %12s\n", "koordel-batch.exe", "ms", "peak MiB");
    std::printf("%-30s %10.0f %12.0f\n", "road --to msk", median(batchMs[0]), batchPeak[0]);
    for (std::size_t k = 0; k < std::size(kBatchSteps); ++k)
      std::printf("%-30s %10.0f %12.0f\n", kBatchSteps[k].name, median(batchMs[k + 1]), batchPeak[k + 1]);
    std::fflush(stdout);
  }
  return status;
}
