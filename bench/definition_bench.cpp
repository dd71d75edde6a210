// Benchmarks of the XML definition path: parsing a generated definition of 48 tabs with 2,000
// parameters in all, and loading it into the main window with its pages created (the same
// definition again, and one with labels never measured before). Run by hand:
// build/bench/brelvano_bench --benchmark_filter=Definition
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../tests/platform/qt_app.h"
#include "generated_definition.h"
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/xmltree.h"
#include "platform/modal.h"
#include "platform/portenum.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/wnd.h"
#include "resources/programresources.h"

namespace definition_bench {

using benchsupport::GeneratedDefinition;

void BM_DefinitionParseTree(benchmark::State& state) {
  const std::string bytes = GeneratedDefinition();
  for (auto _ : state) {
    CXmlTree tree;
    tree.LoadBytes(bytes, TRUE);
    benchmark::DoNotOptimize(tree.Root().child);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DefinitionParseTree)->Unit(benchmark::kMillisecond);

void WriteDefinition(const std::string& path, const std::string& labelPrefix) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << GeneratedDefinition(labelPrefix);
}

// Loads the generated definition into a main window again and again. With bNewTexts every load
// names its parameters anew, so that no label was measured by an earlier load.
void LoadWithPages(benchmark::State& state, bool bNewTexts) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testsupport::EnsureApp();
  platform::SetGuiThread();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brelvano-definition-bench";
  std::filesystem::create_directories(folder);
  const std::string defPath = (folder / "definition.xml").string();
  WriteDefinition(defPath, "Parameter ");
  platform::SetRegistryPath(CString::FromUtf8((folder / "registry.txt").string()));
  platform::SetTtyDeviceLister([] { return std::vector<platform::TtyDeviceFacts>{}; });
  brelvano::RegisterProgramResources();
  platform::ModalService::Instance().InstallScript();

  auto dlg = std::make_unique<CBrelvanoDlg>();
  if (!dlg->Create(IDD_BRELVANO_DIALOG)) {
    state.SkipWithError("main window not created");
    return;
  }
  const CString path = CString::FromUtf8(defPath);
  static int s_nLoad = 0;
  for (auto _ : state) {
    if (bNewTexts) {
      state.PauseTiming();
      WriteDefinition(defPath, "Load " + std::to_string(++s_nLoad) + " parameter ");
      state.ResumeTiming();
    }
    // Each load replaces the previous definition with its pages.
    dlg->LoadXmlDefinition(path);
    benchmark::DoNotOptimize(dlg->m_nTabCount);
  }
  int params = 0;
  for (int t = 0; t < dlg->m_nTabCount; ++t) params += static_cast<int>(dlg->m_pParamLists[t].GetCount());
  state.counters["tabs"] = dlg->m_nTabCount;
  state.counters["params"] = params;
  state.counters["pages"] = dlg->m_pSettingDlg != nullptr ? 1 : 0;
  dlg.reset();
  platform::ModalService::Instance().UninstallScript();
  platform::SetTtyDeviceLister({});
  platform::SetRegistryPath(CString());
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void BM_DefinitionLoadWithPages(benchmark::State& state) { LoadWithPages(state, false); }
BENCHMARK(BM_DefinitionLoadWithPages)->Unit(benchmark::kMillisecond);

// The same with labels no load measured before (a definition seen for the first time).
void BM_DefinitionLoadWithPagesNewLabels(benchmark::State& state) { LoadWithPages(state, true); }
BENCHMARK(BM_DefinitionLoadWithPagesNewLabels)->Unit(benchmark::kMillisecond);

}  // namespace definition_bench
