// The JSON definition on a generated definition of about 500 KB in the shape the loader reads
// (a header, 48 tabs with their "info", edit and combo items with option lists, a polygon tab with
// sub-groups): jsoncpp's parse alone, and the element tree built from the same text. The tree's
// "ratio" counter is its time over the parse alone, both timed in turns on the thread's CPU clock
// (steadier on a busy machine). Run by hand:
// build/bench/brelvano_bench --benchmark_filter=Json --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <json/reader.h>
#include <json/value.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gui/dlg/jsontree.h"

namespace json_bench {

constexpr int kJsonTabs = 48;
constexpr int kJsonItems = 3200;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Member(const std::string& name, const std::string& value) { return Quoted(name) + ": " + Quoted(value); }

// One item: its attributes, then (for a combo) its option list.
std::string Item(int number) {
  const std::string id = std::to_string(number);
  std::string item = "    {" + Quoted("Parameter " + id) + ": [{";
  if (number % 3 == 0) {
    item += Member("ID", id) + ", " + Member("type", "combo") + ", " + Member("num", "4") + ", " +
            Member("value", "Option 0") + ", " + Member("reserve", "0") + ", " + Member("assign_no", id) + "},\n";
    item += "      {\"list\": [{";
    for (int o = 0; o < 4; ++o) {
      if (o) item += ", ";
      item += Member(std::to_string(o), std::to_string(o) + ";Option " + std::to_string(o) + ";0;2;X");
    }
    item += "}]}]}";
  } else {
    item += Member("ID", id) + ", " + Member("type", number % 7 == 0 ? "edit+button" : "edit") + ", " +
            Member("max", "32") + ", " + Member("value", std::to_string(number * 7)) + ", " +
            Member("config", "Set value " + id) + "}]}";
  }
  return item;
}

std::string GeneratedJsonDefinition() {
  std::string json = "{\"brelvano\": [\n  {\"info\": [{" + Member("S", "VR900") + ", " + Member("I", "UNIT9") + ", " +
                     Member("P", "") + ", " + Member("V", "278") + ", " + Member("D", ";") + ", " +
                     Member("cmd", "SHDIDC") + ", " + Member("res", "SDRDHDV") + ", " + Member("dmax", "250") + "}]}";
  int item = 0;
  for (int tab = 0; tab < kJsonTabs; ++tab) {
    // Some titles are not ASCII, as translated definitions have them.
    const std::string title = (tab % 5 == 0 ? "Igni\xC3\xA7\xC3\xA3o " : "Tab ") + std::to_string(tab);
    json += ",\n  {" + Quoted(title) + ": [\n    {\"info\": [{" + Member("id", std::to_string(tab % 3 == 0 ? 9 : 1)) +
            ", " + Member("tab_id", std::to_string(tab)) + ", " + Member("hdr", "T" + std::to_string(tab)) + "}]}";
    const int count = kJsonItems / kJsonTabs + (tab < kJsonItems % kJsonTabs ? 1 : 0);
    for (int i = 0; i < count; ++i, ++item) json += ",\n" + Item(item);
    json += "\n  ]}";
  }
  json += ",\n  {\"Polygons\": [{\"info\": [{\"id\": \"19\", \"hdr\": \"PLG\", \"min\": \"1\", \"max\": \"10\", "
          "\"ptmax\": \"50\", \"tptmax\": \"500\"}]},\n"
          "    {\"Area\": [{\"info\": [{\"id\": \"1\", \"hdr\": \"PLA\"}]},\n"
          "      {\"sheet\": [{\"id\": \"3\", \"num\": \"2\"}, {\"list\": [{\"0\": \"Lat\", \"1\": \"Lng\"}]}]},\n"
          "      {\"subDetail\": [{\"info\": [{\"id\": \"1\", \"hdr\": \"MG1\"}]},\n"
          "        {\"Speed\": [{\"id\": \"2\", \"type\": \"edit\", \"num\": \"2\"}, {\"Slow\": [{\"type\": \"4\"}]}]}]}]}]}";
  json += "\n]}\n";
  return json;
}

// jsoncpp's parse as the tree configures it.
bool ParseAlone(const std::string& text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = false;
  builder["stackLimit"] = CJsonTree::kMaxDepth;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

void BM_JsonParseOnly(benchmark::State& state) {
  const std::string text = GeneratedJsonDefinition();
  for (auto _ : state) {
    Json::Value value;
    if (!ParseAlone(text, value)) state.SkipWithError("the generated definition does not parse");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["KB"] = static_cast<double>(text.size()) / 1024.0;
}
BENCHMARK(BM_JsonParseOnly)->Unit(benchmark::kMillisecond);

// The CPU time of this thread, in seconds.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_JsonTree(benchmark::State& state) {
  const std::string text = GeneratedJsonDefinition();
  for (auto _ : state) {
    CJsonTree tree;
    if (!tree.Parse(text)) state.SkipWithError("the generated definition does not parse");
    benchmark::DoNotOptimize(tree.Root().child);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));

  // The ratio: the parse alone and the tree, one after the other in pairs so that both see the same
  // load; the fastest of each counts.
  double parseBest = 0;
  double treeBest = 0;
  const int64_t pairs = std::max<int64_t>(state.iterations(), 5);
  for (int64_t i = 0; i < pairs; ++i) {
    const double parseStart = ThreadSeconds();
    {
      Json::Value value;
      ParseAlone(text, value);
      benchmark::DoNotOptimize(value);
    }
    const double parseSeconds = ThreadSeconds() - parseStart;
    const double treeStart = ThreadSeconds();
    {
      CJsonTree tree;
      tree.Parse(text);
      benchmark::DoNotOptimize(tree.Root().child);
    }
    const double treeSeconds = ThreadSeconds() - treeStart;
    if (i == 0 || parseSeconds < parseBest) parseBest = parseSeconds;
    if (i == 0 || treeSeconds < treeBest) treeBest = treeSeconds;
  }
  state.counters["tree_cpu_ms"] = treeBest * 1e3;
  state.counters["parse_cpu_ms"] = parseBest * 1e3;
  state.counters["ratio"] = parseBest > 0 ? treeBest / parseBest : 0;

  CJsonTree tree;
  tree.Parse(text);
  int elements = 0;
  for (JsonIterator tab = tree.begin().ChildBegin(); tab != nullptr; ++tab) {
    ++elements;
    for (JsonIterator item = tab.ChildBegin(); item != nullptr; ++item) ++elements;
  }
  state.counters["elements"] = elements;
}
BENCHMARK(BM_JsonTree)->Unit(benchmark::kMillisecond);

}  // namespace json_bench
