// The JSON tree: the shape built from JSON documents (elements for arrays, attributes for scalar
// members, member order, entry order), member keys, number texts, the iterator, and refused or
// oversized input.
#include "gui/dlg/jsontree.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <json/reader.h>
#include <json/writer.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace jsontree_test {

std::string U(const CString& s) { return s.ToUtf8(); }

// One element as name(attr=value;...){children}; the root as @(attributes){top-level elements}.
std::string Dump(JsonIterator it) {
  std::string out;
  for (; it != nullptr; ++it) {
    out += U(it.GetName()) + "(";
    std::unique_ptr<CList<CString>> names(it.MakeAttributeList());
    for (POSITION pos = names->GetHeadPosition(); pos != nullptr;) {
      CString name = names->GetNext(pos);
      out += U(name) + "=" + U(it.GetAttribute(name)) + ";";
    }
    out += ")";
    if (it.HasChildren()) out += "{" + Dump(it.ChildBegin()) + "}";
  }
  return out;
}

std::string DumpTree(CJsonTree& tree) {
  std::string out = "@(";
  for (const XmlAttribute* a = tree.Root().attr; a != nullptr; a = a->next) out += U(a->name) + "=" + U(a->value) + ";";
  return out + ")" + Dump(tree.begin());
}

TEST(JsonTreeTest, ShapesOfDocuments) {
  struct Case {
    const char* name;
    const char* json;
    const char* shape;
  } cases[] = {
      {"null", "null", "@()"},
      {"empty object", "{}", "@()"},
      {"scalar top level", "\"text\"", "@()"},
      {"string, boolean and null members in order", R"({"a":[{"x":"1","y":true,"z":null}]})",
       "@()a(x=1;y=true;z=;)"},
      {"members by name", R"({"b":[],"a":[]})", "@()a()b()"},
      {"children in entry order", R"({"a":[{"n":[]},{"m":[]}]})", "@()a(){n()m()}"},
      {"array in an array", R"({"a":[[]]})", "@()a(){0()}"},
      {"arrays in an array by index", R"({"a":[[],"s",[{"k":"v"}]]})", "@()a(){0()2(k=v;)}"},
      {"scalar entries are ignored", R"({"a":["s",5,true],"b":[]})", "@()a()b()"},
      // A number is an attribute with its text and never ends the build.
      {"number members", R"({"a":[{"k":5,"l":"x","m":-1.50,"n":1e3}],"b":[]})",
       "@()a(k=5;l=x;m=-1.50;n=1e3;)b()"},
      {"top-level scalar members", R"({"s":"v","n":7,"t":false})", "@(n=7;s=v;t=false;)"},
      {"object in an object", R"({"a":[{"o":{"s":"v"},"p":[]}]})", "@()a(s=v;){p()}"},
      {"members of two entries", R"({"a":[{"x":"1"},{"y":"2"}]})", "@()a(x=1;y=2;)"},
      {"members after a nested object", R"({"a":[{"b":{"c":"1"},"d":"2"}]})", "@()a(c=1;d=2;)"},
      {"top-level array", R"([{"k":"v"}])", "@()(k=v;)"},
      {"non-ASCII text and names", "{\"\xC3\xA9t\xC3\xA9\":[{\"nom\":\"\xED\x95\x9C\"}]}",
       "@()\xC3\xA9t\xC3\xA9(nom=\xED\x95\x9C;)"},
      {"keys keep their escapes", R"({"a":[{"q\"x":"1","b\\s":"2","t\tx":"3"}]})",
       "@()a(b\\\\s=2;q\\x=1;t\\tx=3;)"},
      {"duplicate names keep the last", R"({"a":[{"x":"1","x":"2"}],"a":[{"y":"3"}]})", "@()a(y=3;)"},
      {"empty objects and arrays", R"({"a":[{},[],{"b":{}}],"c":{}})", "@()a(){1()}"},
      {"the same names and values on many elements", R"({"a":[{"k":"v","n":"1"}],"b":[{"k":"v","n":"2"}],"c":[{"k":"w"}]})",
       "@()a(k=v;n=1;)b(k=v;n=2;)c(k=w;)"},
      {"escaped and non-ASCII values", R"({"a":[{"x":"\u00e9\n\"q\"","y":"\ud55c\t"}]})",
       "@()a(x=\xC3\xA9\n\"q\";y=\xED\x95\x9C\t;)"},
      {"a byte-order mark inside a value", "{\"a\":[{\"x\":\"\xEF\xBB\xBFz\"}]}", "@()a(x=\xEF\xBB\xBFz;)"},
  };
  for (const Case& c : cases) {
    CJsonTree tree;
    CString error;
    ASSERT_TRUE(tree.Parse(c.json, &error)) << c.name << ": " << U(error);
    EXPECT_EQ(DumpTree(tree), c.shape) << c.name;
  }
}

// Member names and number texts: a number keeps its text as written (shared with a string value of
// the same text or not), a name its escapes without quotes or line feeds.
TEST(JsonTreeTest, NamesAndNumbersAsWritten) {
  struct Case {
    const char* name;
    std::string json;
    std::string shape;
  } cases[] = {
      {"numbers as written",
       R"({"a":[{"e":1e5,"z":-0,"f":1.50,"big":123456789012345678901234567890,"u":18446744073709551615,)"
       R"("m":-9223372036854775808,"E":1E+05,"g":-0.0e-0}]})",
       "@()a(E=1E+05;big=123456789012345678901234567890;e=1e5;f=1.50;g=-0.0e-0;m=-9223372036854775808;"
       "u=18446744073709551615;z=-0;)"},
      {"a string and a number of the same text", R"({"a":[{"n":1.50,"s":"1.50","t":"-0","u":-0}]})",
       "@()a(n=1.50;s=1.50;t=-0;u=-0;)"},
      {"the same number on many elements", R"({"a":[{"n":1}],"b":[{"n":1,"m":"1"}],"c":[{"n":1.0}],"d":[{"n":1}]})",
       "@()a(n=1;)b(m=1;n=1;)c(n=1.0;)d(n=1;)"},
      {"numbers with spaces and line feeds around", "{\"a\":[{\"m\":\n3.0\n,\"n\": 12 ,\"o\":\t-7\r\n}]}",
       "@()a(m=3.0;n=12;o=-7;)"},
      {"top-level numbers", R"({"n":-0,"r":1e5,"b":true,"z":null})", "@(b=true;n=-0;r=1e5;z=;)"},
      {"booleans and null", R"({"a":[{"t":true,"f":false,"z":null}]})", "@()a(f=false;t=true;z=;)"},
      {"duplicate number members keep the last", R"({"a":[{"x":1,"x":2.5}]})", "@()a(x=2.5;)"},
      {"empty names", R"({"":[{"":"v"}],"b":[{"":1}]})", "@()(=v;)b(=1;)"},
      {"control characters and line feeds in names", R"({"a":[{"x\ny":"1","\u0001c":"2","r\rz":"3","\"\"":"4"}]})",
       "@()a(\\u0001c=2;\\\\=4;r\\rz=3;x\\ny=1;)"},
      {"escaped non-ASCII names", R"({"\u00e9":[{"\ud55c":"v","\u00e9\"":"w"}]})",
       "@()\xC3\xA9(\xC3\xA9\\=w;\xED\x95\x9C=v;)"},
      {"a name with a zero byte", std::string(R"({"a":[{"x\u0000y":"1"}]})"), "@()a(x\\u0000y=1;)"},
      {"names and values over the shared length",
       R"({"a":[{"a name longer than twenty-four bytes":"a value longer than twenty-four bytes","n":1234567890.12345678901234567890}]})",
       "@()a(a name longer than twenty-four bytes=a value longer than twenty-four bytes;"
       "n=1234567890.12345678901234567890;)"},
  };
  for (const Case& c : cases) {
    CJsonTree tree;
    CString error;
    ASSERT_TRUE(tree.Parse(c.json, &error)) << c.name << ": " << U(error);
    EXPECT_EQ(DumpTree(tree), c.shape) << c.name;
  }
}

// Names and values that repeat and that are all different, more than any table of shared texts
// holds: every attribute keeps its own name and value, in order.
TEST(JsonTreeTest, ManyNamesAndValuesKeepTheirOwnTexts) {
  std::string json = "{\"items\":[";
  std::string shape = "@()items(";
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    json += std::string(i ? "," : "") + "{\"name" + n + "\":\"value " + n + "\",\"type\":\"" + (i % 2 ? "edit" : "combo") +
            "\",\"id" + std::to_string(i % 7) + "\":\"" + std::to_string(i % 5) + "\"}";
    shape += "id" + std::to_string(i % 7) + "=" + std::to_string(i % 5) + ";name" + n + "=value " + n + ";type=" +
             (i % 2 ? "edit" : "combo") + ";";
  }
  json += "]}";
  shape += ")";
  CJsonTree tree;
  CString error;
  ASSERT_TRUE(tree.Parse(json, &error)) << U(error);
  // Attribute by attribute: a lookup by name would give the first of the repeated names.
  JsonIterator items = tree.begin();
  ASSERT_TRUE(items != nullptr);
  std::string dump = "@()" + U(items.GetName()) + "(";
  for (const XmlAttribute* a = items.Node()->attr; a != nullptr; a = a->next) dump += U(a->name) + "=" + U(a->value) + ";";
  EXPECT_EQ(dump + ")", shape);
}

// Two trees alive at once and trees made one after another (their node memory used again): each
// holds its own nodes, every node of a new tree starts empty.
TEST(JsonTreeTest, TreesOneAfterAnotherHoldOnlyTheirOwnNodes) {
  auto document = [](const std::string& prefix, int count) {
    std::string json = "{\"" + prefix + "\":[";
    std::string shape = "@()" + prefix + "(";
    for (int i = 0; i < count; ++i) {
      const std::string n = prefix + std::to_string(i);
      json += std::string(i ? "," : "") + "{\"k" + n + "\":\"v" + n + "\"}";
      shape += "k" + n + "=v" + n + ";";
    }
    return std::make_pair(json + "]}", shape + ")");
  };
  const auto big = document("a", 5000);
  const auto small = document("b", 3);
  auto first = std::make_unique<CJsonTree>();
  ASSERT_TRUE(first->Parse(big.first));
  CJsonTree second;
  ASSERT_TRUE(second.Parse(small.first));
  EXPECT_EQ(DumpTree(*first), big.second);
  first.reset();
  EXPECT_EQ(DumpTree(second), small.second) << "a tree outlives the one freed before it";
  for (int round = 0; round < 3; ++round) {
    CJsonTree again;
    ASSERT_TRUE(again.Parse(round % 2 ? small.first : big.first));
    EXPECT_EQ(DumpTree(again), round % 2 ? small.second : big.second) << round;
    // A value read from the tree is the caller's own copy, still whole once the tree is gone.
    const CString copy = again.begin().GetName();
    again.Clear();
    EXPECT_EQ(U(copy), round % 2 ? "b" : "a");
    EXPECT_EQ(DumpTree(again), "@()");
  }
}

// The shape rules written out plainly, node by node: an element per array (named by its member's
// key or its index in an array), the scalar members of the objects in it as its attributes.
struct RefElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<RefElement> children;
};

struct RefStop {};

void RefAdd(const Json::Value& value, RefElement& element, int depth, const std::string& document);

void RefArray(const std::string& name, const Json::Value& value, RefElement& parent, int depth,
              const std::string& document) {
  parent.children.push_back(RefElement{name, {}, {}});
  RefElement& element = parent.children.back();
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
    if (value[i].isArray()) {
      if (depth + 1 > CJsonTree::kMaxDepth) throw RefStop();
      RefArray(std::to_string(i), value[i], element, depth + 1, document);
    } else if (value[i].isObject()) {
      RefAdd(value[i], element, depth + 1, document);
    }
  }
}

void RefAdd(const Json::Value& value, RefElement& element, int depth, const std::string& document) {
  if (depth > CJsonTree::kMaxDepth) throw RefStop();
  if (value.isArray()) return RefArray("", value, element, depth, document);
  if (!value.isObject()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string key = U(JsonMemberKey(it.name()));
    const Json::Value& member = *it;
    if (member.isArray()) {
      if (depth + 1 > CJsonTree::kMaxDepth) throw RefStop();
      RefArray(key, member, element, depth + 1, document);
    } else if (member.isObject()) {
      RefAdd(member, element, depth + 1, document);
    } else if (member.isString()) {
      element.attributes.emplace_back(key, U(CString::FromUtf8(member.asString())));
    } else if (member.isBool()) {
      element.attributes.emplace_back(key, member.asBool() ? "true" : "false");
    } else if (member.isNull()) {
      element.attributes.emplace_back(key, "");
    } else {
      const auto start = static_cast<size_t>(member.getOffsetStart());
      element.attributes.emplace_back(key, document.substr(start, static_cast<size_t>(member.getOffsetLimit()) - start));
    }
  }
}

std::string RefDump(const RefElement& element) {
  std::string out = element.name + "(";
  for (const auto& a : element.attributes) out += a.first + "=" + a.second + ";";
  out += ")";
  if (!element.children.empty()) {
    out += "{";
    for (const RefElement& child : element.children) out += RefDump(child);
    out += "}";
  }
  return out;
}

// The tree as built, node by node (attribute lists as linked, rings as linked).
std::string NodeDump(const XmlElement& element) {
  std::string out = U(element.name) + "(";
  for (const XmlAttribute* a = element.attr; a != nullptr; a = a->next) out += U(a->name) + "=" + U(a->value) + ";";
  out += ")";
  if (const XmlElement* first = element.child) {
    out += "{";
    const XmlElement* c = first;
    do {
      out += NodeDump(*c);
      c = c->next;
    } while (c != first);
    out += "}";
  }
  return out;
}

// Random documents of clashing and escaped names, texts with escapes, invalid UTF-8 and surrogates,
// numbers in every form, and nesting to beyond the limit: the tree is the one the rules give.
TEST(JsonTreeTest, RandomDocumentsFollowTheShapeRules) {
  std::mt19937 random(20261212);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> names = {"a", "b", "ID", "id", "type", "x\\\"y", "t\\tq", "q\\u0001", "\xC3\xA9t\xC3\xA9",
                                          "\\ud55c", "", "0", "list", "bad\xFF", "\\ud83d\\ude00"};
  const std::vector<std::string> texts = {"", "v", "edit", "a\\\"b", "\\n\\r\\t", "\xED\x95\x9C", "\xFF\xFE", "\xC3",
                                          "\\ud83d\\ude00", "\\ud800", "\\u0000z", "a long value of more than twenty-four bytes"};
  const std::vector<std::string> numbers = {"0", "-1", "1.50", "1e3", "-0.0", "18446744073709551615", "12345678901234567890123"};
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    const int kind = depth > 6 ? pick(5) : pick(8);
    switch (kind) {
      case 0: return "\"" + texts[static_cast<size_t>(pick(static_cast<int>(texts.size())))] + "\"";
      case 1: return numbers[static_cast<size_t>(pick(static_cast<int>(numbers.size())))];
      case 2: return pick(2) ? "true" : "false";
      case 3: return "null";
      case 4: return "\"" + std::to_string(pick(300)) + "\"";  // many distinct short values
      case 5:
      case 6: {
        std::string out = "[";
        for (int i = pick(4); i > 0; --i) out += value(depth + 1) + (i > 1 ? "," : "");
        return out + "]";
      }
      default: {
        std::string out = "{";
        for (int i = pick(5); i > 0; --i) {
          const std::string name = pick(3) ? names[static_cast<size_t>(pick(static_cast<int>(names.size())))]
                                           : "n" + std::to_string(pick(400));  // more names than any table holds
          out += "\"" + name + "\":" + value(depth + 1) + (i > 1 ? "," : "");
        }
        return out + "}";
      }
    }
  };
  int built = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string document;
    if (round % 500 == 0) {
      // A chain of arrays of objects, sometimes deeper than a parse takes.
      const int depth = 100 + pick(500);
      for (int i = 0; i < depth; ++i) document += "{\"d\":[";
      document += "{\"k\":\"v\"}";
      for (int i = 0; i < depth; ++i) document += "]}";
    } else {
      document = value(0);
    }
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = false;
    builder["stackLimit"] = CJsonTree::kMaxDepth;
    Json::Value parsed;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool ok = false;
    try {
      ok = reader->parse(document.data(), document.data() + document.size(), &parsed, &errors);
    } catch (const std::exception&) {
      ok = false;  // nesting beyond the parse's limit
    }
    CJsonTree tree;
    ASSERT_EQ(tree.Parse(document) != FALSE, ok) << document;
    RefElement root;
    if (ok && !parsed.isNull()) {
      try {
        RefAdd(parsed, root, 0, document);
      } catch (const RefStop&) {
      }
      ++built;
    }
    ASSERT_EQ(NodeDump(tree.Root()), RefDump(root)) << document;
  }
  EXPECT_GT(built, 10000);
}

TEST(JsonTreeTest, BuildFromAValue) {
  Json::Value root(Json::objectValue);
  Json::Value entry(Json::objectValue);
  entry["i"] = 7;
  entry["u"] = Json::Value(static_cast<Json::UInt64>(18446744073709551615ULL));
  entry["r"] = 0.1;
  entry["s"] = "x";
  root["a"].append(entry);
  CJsonTree tree;
  tree.Build(root);
  EXPECT_EQ(DumpTree(tree), "@()a(i=7;r=0.1;s=x;u=18446744073709551615;)");
  tree.Build(Json::Value());
  EXPECT_TRUE(tree.begin() == nullptr);
  EXPECT_EQ(DumpTree(tree), "@()");
}

TEST(JsonTreeTest, Iterator) {
  CJsonTree tree;
  ASSERT_TRUE(tree.Parse(R"({"tab":[{"info":[{"Name":"x"}],"item":[]}],"z":[]})"));
  JsonIterator it = tree.begin();
  ASSERT_TRUE(it != nullptr);
  EXPECT_EQ(U(it.GetName()), "tab");
  EXPECT_EQ(U(it.GetParentName()), "");
  EXPECT_EQ(U(it.GetText()), "");
  JsonIterator child = it.ChildBegin();
  EXPECT_EQ(U(child.GetName()), "info");
  EXPECT_EQ(U(child.GetParentName()), "tab");
  EXPECT_EQ(U(child.GetAttribute(L"Name")), "x");
  EXPECT_EQ(U(child.GetAttribute(L"name")), "") << "names are case-sensitive";
  EXPECT_EQ(U(child.GetAttribute(L"missing")), "");
  ++child;
  EXPECT_EQ(U(child.GetName()), "item");
  EXPECT_FALSE(child.HasChildren());
  EXPECT_TRUE(child.ChildBegin() == nullptr);
  ++child;
  EXPECT_TRUE(child == nullptr) << "the end after the last child, although the ring is circular";
  ++child;
  EXPECT_TRUE(child == nullptr);
  ++it;
  EXPECT_EQ(U(it.GetName()), "z");
  ++it;
  EXPECT_TRUE(it == nullptr);
  // Reads at the end are empty, never a fault.
  EXPECT_EQ(U(it.GetName()), "");
  EXPECT_EQ(U(it.GetAttribute(L"x")), "");
  EXPECT_FALSE(it.HasChildren());
  std::unique_ptr<CList<CString>> none(it.MakeAttributeList());
  EXPECT_EQ(none->GetCount(), 0);
}

TEST(JsonTreeTest, RefusedText) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"truncated", R"({"a":[{"x":"1"})"},
      {"bare word", "definition"},
      {"deep nesting", std::string(100000, '[')},
      {"deep closed nesting", std::string(5000, '[') + std::string(5000, ']')},
  };
  for (const Case& c : cases) {
    CJsonTree tree;
    ASSERT_TRUE(tree.Parse(R"({"old":[]})"));
    CString error;
    EXPECT_FALSE(tree.Parse(c.text, &error)) << c.name;
    EXPECT_FALSE(error.IsEmpty()) << c.name;
    EXPECT_TRUE(tree.begin() == nullptr) << c.name << ": the old content is gone";
  }
}

TEST(JsonTreeTest, AcceptedWrappings) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"byte-order mark", std::string("\xEF\xBB\xBF") + R"({"a":[]})"},
      {"trailing zeros and line breaks", std::string(R"({"a":[]})") + "\r\n" + std::string(3, '\0')},
      {"comments", "// a definition\n{\"a\":[] /* none */}"},
      {"text after the document is not read", R"({"a":[]} {"b":[]})"},
      {"a word after the document", R"({"a":[]} x)"},
  };
  for (const Case& c : cases) {
    CJsonTree tree;
    CString error;
    EXPECT_TRUE(tree.Parse(c.text, &error)) << c.name << ": " << U(error);
    EXPECT_EQ(DumpTree(tree), "@()a()") << c.name;
  }
}

TEST(JsonTreeTest, ReplaceAllScansOnAfterEachReplacement) {
  struct Case {
    const char* name;
    std::string text, from, to, result;
  } const cases[] = {
      {"every occurrence", "a\"b\"c", "\"", "", "abc"},
      {"replacement holds the text", "xx", "x", "xx", "xxxx"},
      {"longer text", "key\n", "\n", "", "key"},
      {"none found", "abc", "z", "y", "abc"},
      {"empty text to find", "abc", "", "y", "abc"},
      {"adjacent", "aaaa", "aa", "b", "bb"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    const std::string copy = CJsonTree::ReplaceAll(text, c.from, c.to);
    EXPECT_EQ(copy, c.result) << c.name;
    EXPECT_EQ(text, c.result) << c.name << ": in place";
  }
}

TEST(JsonTreeTest, NewNodesStartEmpty) {
  std::unique_ptr<XmlAttribute> attribute(CJsonTree::NewAttribute());
  EXPECT_TRUE(attribute->name.IsEmpty());
  EXPECT_TRUE(attribute->value.IsEmpty());
  EXPECT_EQ(attribute->next, nullptr);
  std::unique_ptr<XmlElement> element(CJsonTree::NewElement("\"tabs\"\n"));
  EXPECT_EQ(U(element->name), "tabs");
  EXPECT_TRUE(element->text.IsEmpty());
  EXPECT_EQ(element->next, nullptr);
  EXPECT_EQ(element->prev, nullptr);
  EXPECT_EQ(element->child, nullptr);
  EXPECT_EQ(element->attr, nullptr);
}

TEST(JsonTreeTest, DeepValueStopsTheBuild) {
  // A value made in memory, deeper than any parse allows.
  Json::Value root(Json::arrayValue);
  Json::Value* cursor = &root;
  for (int i = 0; i < CJsonTree::kMaxDepth + 50; ++i) cursor = &cursor->append(Json::Value(Json::arrayValue));
  CJsonTree tree;
  tree.Build(root);
  int depth = 0;
  for (JsonIterator it = tree.begin(); it != nullptr; it = it.ChildBegin()) ++depth;
  EXPECT_GT(depth, 100);
  EXPECT_LE(depth, CJsonTree::kMaxDepth + 1);
}

TEST(JsonTreeTest, Files) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  CJsonTree tree;
  CString error;
  EXPECT_FALSE(tree.LoadFile(folder.CPath("missing.json"), &error));
  EXPECT_FALSE(error.IsEmpty());

  // About 10 MB of tabs and items loads whole.
  const int kTabs = 40;
  const int kItems = 2600;
  std::string json = "{\"tabs\":[";
  for (int t = 0; t < kTabs; ++t) {
    json += (t ? ",{" : "{");
    json += "\"Tab" + std::to_string(t) + "\":[{\"info\":[{\"type\":\"1\",\"index\":" + std::to_string(t) + "}],\"item\":[";
    for (int i = 0; i < kItems; ++i) {
      json += (i ? ",{" : "{");
      json += "\"name\":\"Parameter " + std::to_string(i) + " with a long enough description\",\"type\":\"3\",\"max\":" +
              std::to_string(i) + ",\"value\":\"" + std::string(20, 'v') + "\"}";
    }
    json += "]}]}";
  }
  json += "]}";
  ASSERT_GT(json.size(), 10u * 1000 * 1000);
  folder.Write("big.json", json);
  ASSERT_TRUE(tree.LoadFile(folder.CPath("big.json"), &error)) << U(error);
  JsonIterator tabs = tree.begin();
  ASSERT_EQ(U(tabs.GetName()), "tabs");
  int tabCount = 0;
  for (JsonIterator t = tabs.ChildBegin(); t != nullptr; ++t) ++tabCount;
  EXPECT_EQ(tabCount, kTabs);
  JsonIterator lastTab = tabs.ChildBegin().Node()->prev ? JsonIterator(tabs.ChildBegin().Node()->prev, tabs.Node())
                                                        : JsonIterator();
  EXPECT_EQ(U(lastTab.GetName()), "Tab" + std::to_string(kTabs - 1));
  JsonIterator items = lastTab.ChildBegin();
  ++items;
  ASSERT_EQ(U(items.GetName()), "item");
  // Every item's members went to the one item element, the last one's among them.
  std::unique_ptr<CList<CString>> names(items.MakeAttributeList());
  EXPECT_EQ(names->GetCount(), 4 * kItems);
  EXPECT_EQ(U(names->GetTail()), "value");

  // A file beyond the limit is refused before it is read.
  std::string huge = folder.Path("huge.json");
  folder.Write("huge.json", "{}");
  std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(CJsonTree::kMaxFileBytes) + 1);
  EXPECT_FALSE(tree.LoadFile(folder.CPath("huge.json"), &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_TRUE(tree.begin() == nullptr);

  // A broken file is refused with the parser's reason.
  folder.Write("broken.json", R"({"a":[{"x":)");
  EXPECT_FALSE(tree.LoadFile(folder.CPath("broken.json"), &error));
  EXPECT_FALSE(error.IsEmpty());
}


// A tree cleared twice, built again after a clear, and a shared short text changed through one
// node: the other nodes and the next tree keep the document's texts.
TEST(JsonTreeTest, ClearedTwiceAndChangedTextsStayApart) {
  const std::string json = "{\"a\":{\"x\":\"same\",\"y\":\"same\"},\"b\":{\"x\":\"same\"}}";
  CJsonTree tree;
  ASSERT_TRUE(tree.Parse(json));
  const std::string shape = DumpTree(tree);
  tree.Clear();
  tree.Clear();
  EXPECT_TRUE(tree.begin() == nullptr);
  ASSERT_TRUE(tree.Parse(json));
  EXPECT_EQ(DumpTree(tree), shape);
  XmlAttribute* first = tree.Root().attr;
  for (XmlElement* e = tree.Root().child; first == nullptr && e != nullptr; e = e->next) first = e->attr;
  ASSERT_NE(first, nullptr);
  first->value += L"!";
  first->value.MakeUpper();
  first->value.SetAt(0, L'#');
  CJsonTree other;
  ASSERT_TRUE(other.Parse(json));
  EXPECT_EQ(DumpTree(other), shape);
  first->value = L"same";
  EXPECT_EQ(DumpTree(tree), shape);
  tree.Clear();
  tree.Clear();
  EXPECT_EQ(DumpTree(other), shape);
}

// Trees built and freed on several threads at once (a definition read while another loads): each
// holds its own document, the node memory passing from one thread's tree to another's.
TEST(JsonTreeTest, TreesOnSeveralThreadsAtOnce) {
  const struct {
    int threads;
    int rounds;
    int entries;
  } kCases[] = {{2, 40, 600}, {4, 20, 2000}};
  for (const auto& c : kCases) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(static_cast<size_t>(c.threads), 0);
    for (int t = 0; t < c.threads; ++t) {
      threads.emplace_back([&c, &wrong, t] {
        std::string json = "{\"t\":[";
        std::string shape = "@()t(";
        for (int i = 0; i < c.entries; ++i) {
          const std::string n = std::to_string(t) + "_" + std::to_string(i % 50);
          json += std::string(i ? "," : "") + "{\"k" + n + "\":\"v" + n + "\"}";
          shape += "k" + n + "=v" + n + ";";
        }
        json += "]}";
        shape += ")";
        for (int r = 0; r < c.rounds; ++r) {
          CJsonTree tree;
          if (!tree.Parse(json) || DumpTree(tree) != shape) ++wrong[static_cast<size_t>(t)];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < c.threads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << c.threads << " threads, thread " << t;
  }
}


// Texts of a tree kept elsewhere (values a definition keeps), some of them handed to another thread
// that changes and drops them while the tree is freed, and a tree whose build stopped at the depth
// limit: every kept text stays whole after the tree is gone, and once all its other holders are
// gone the last copy owns its text alone (no reference left counted, none given back twice).
TEST(JsonTreeTest, TextsKeptOutsideOutliveTheTreeWithExactCounts) {
  // Far more nodes sharing one name and one value than a batch of references holds.
  const auto document = [](int entries) {
    Json::Value root(Json::objectValue);
    Json::Value& items = root["items"];
    items = Json::Value(Json::arrayValue);
    for (int i = 0; i < entries; ++i) {
      Json::Value entry(Json::objectValue);
      entry["type"] = "combo";
      entry["n"] = std::to_string(i % 3);
      items.append(entry);
    }
    return root;
  };
  // The same document with a nesting past the limit after its items: the build stops there.
  const auto tooDeep = [&document](int entries) {
    Json::Value root = document(entries);
    Json::Value* level = &root;
    for (int d = 0; d <= CJsonTree::kMaxDepth + 2; ++d) {
      Json::Value inner(Json::arrayValue);
      inner.append(Json::Value(Json::objectValue));
      (*level)["z"] = inner;
      level = &(*level)["z"][0];
    }
    return root;
  };
  const struct {
    const char* name;
    bool deep;
    int entries;
  } kCases[] = {{"items", false, 3000}, {"stopped at the depth limit", true, 2500}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<CString> kept;
    std::vector<CString> moved;
    {
      CJsonTree tree;
      tree.Build(c.deep ? tooDeep(c.entries) : document(c.entries));
      JsonIterator items = tree.begin();
      ASSERT_TRUE(items != nullptr);
      ASSERT_EQ(U(items.GetName()), "items");
      int count = 0;
      for (const XmlAttribute* a = items.Node()->attr; a != nullptr; a = a->next, ++count) {
        // Entry by entry: both threads hold copies of the same texts.
        std::vector<CString>& holder = count / 2 % 2 ? kept : moved;
        holder.push_back(a->name);
        holder.push_back(a->value);
      }
      EXPECT_EQ(count, 2 * c.entries);
      // The other thread changes and drops its copies while this one frees the tree.
      std::thread other([&moved] {
        for (CString& text : moved) {
          text += L"!";
          text.MakeUpper();
        }
        moved.clear();
      });
      tree.Clear();
      other.join();
    }
    std::vector<CString> combo;
    for (const CString& text : kept) {
      if (text == CString(L"combo")) combo.push_back(text);
    }
    ASSERT_FALSE(combo.empty());
    kept.clear();
    combo.resize(1);
    EXPECT_TRUE(combo[0].q().isDetached()) << "the last copy alive must own its text alone";
    EXPECT_STREQ(combo[0].GetString(), L"combo");
  }
}

// The texts a definition keeps from its tree (names, values, keys) read the same after the tree is
// freed and other trees are built and freed: the memory of a freed tree goes to the next one only
// where none of its texts is left.
TEST(JsonTreeTest, TextsKeptFromATreeStayTheSameThroughLaterTrees) {
  const auto document = [](const std::string& tag) {
    std::string json = "{\"tab " + tag + "\":[";
    for (int i = 0; i < 4000; ++i) {
      const std::string n = std::to_string(i);
      json += std::string(i ? "," : "") + "{\"name " + tag + n + "\":\"value " + tag + n + "\",\"id\":" + n + "}";
    }
    return json + "]}";
  };
  std::vector<std::pair<std::string, CString>> kept;
  {
    CJsonTree tree;
    ASSERT_TRUE(tree.Parse(document("A")));
    int count = 0;
    for (const XmlAttribute* a = tree.begin().Node()->attr; a != nullptr; a = a->next, ++count) {
      if (count % 997 == 0) {
        kept.emplace_back(U(a->name), a->name);
        kept.emplace_back(U(a->value), a->value);
      }
    }
    kept.emplace_back("tab A", tree.begin().GetName());
  }
  ASSERT_EQ(kept.size(), 19u);
  for (const char* tag : {"B", "C"}) {
    CJsonTree tree;
    ASSERT_TRUE(tree.Parse(document(tag)));
    for (const auto& [want, text] : kept) EXPECT_EQ(U(text), want) << "during the build of tree " << tag;
  }
  for (const auto& [want, text] : kept) EXPECT_EQ(U(text), want);
}

// Trees built and freed on two threads at once (the blocks freed trees keep are shared by all), each
// handing texts of its trees to the other, which reads and drops them later: every text reads as
// made, and no block is cut again while a text of it lives (the address sanitizer sees any).
TEST(JsonTreeTest, TreesOnTwoThreadsHandingTextsToEachOther) {
  const auto document = [](const std::string& tag) {
    std::string json = "{\"" + tag + "\":[";
    for (int i = 0; i < 1500; ++i) {
      const std::string n = tag + std::to_string(i);
      json += std::string(i ? "," : "") + "{\"name " + n + "\":\"value " + n + "\",\"id\":" + std::to_string(i) + "}";
    }
    return json + "]}";
  };
  std::mutex mutex;
  // Texts a thread handed over, for the other, with what they must read.
  std::vector<std::pair<std::string, CString>> handed[2];
  std::vector<std::string> faults;
  const auto run = [&](int self) {
    for (int round = 0; round < 12; ++round) {
      const std::string tag = (self ? "y" : "x") + std::to_string(round);
      std::vector<std::pair<std::string, CString>> mine;
      {
        CJsonTree tree;
        if (!tree.Parse(document(tag))) {
          const std::lock_guard<std::mutex> lock(mutex);
          faults.push_back(tag + " not parsed");
          return;
        }
        int count = 0;
        for (const XmlAttribute* a = tree.begin().Node()->attr; a != nullptr; a = a->next, ++count) {
          if (count % 211 == 0) mine.emplace_back(U(a->value), a->value);
        }
      }
      std::vector<std::pair<std::string, CString>> theirs;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        theirs.swap(handed[1 - self]);
        for (auto& text : mine) handed[self].push_back(std::move(text));
      }
      for (auto& [want, text] : theirs) {
        text += L"+";
        if (U(text) != want + "+") {
          const std::lock_guard<std::mutex> lock(mutex);
          faults.push_back(want + " read as " + U(text));
        }
      }
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults.front());
  for (const auto& side : handed) {
    for (const auto& [want, text] : side) EXPECT_EQ(U(text), want);
  }
}

// A tree built again after the one before was freed, no text of it kept, cuts its texts from the
// blocks that tree left, not from new ones.
TEST(JsonTreeTest, ATreeBuiltAgainTakesTheBlocksTheTreeBeforeLeft) {
  std::string json = "{\"t\":[";
  for (int i = 0; i < 4000; ++i) {
    json += std::string(i ? "," : "") + "{\"name " + std::to_string(i) + "\":\"value " + std::to_string(i) + "\"}";
  }
  json += "]}";
  const auto blocks = [](CJsonTree& tree) {
    std::set<const void*> out;
    for (const XmlAttribute* a = tree.begin().Node()->attr; a != nullptr; a = a->next) {
      for (const CString* text : {&a->name, &a->value}) out.insert(const_cast<CString*>(text)->q().data_ptr().d_ptr());
    }
    return out;
  };
  CJsonTree tree;
  ASSERT_TRUE(tree.Parse(json));
  const std::set<const void*> first = blocks(tree);
  ASSERT_GT(first.size(), 2u);
  ASSERT_LT(first.size(), 40u) << "texts are cut from shared blocks";
  tree.Clear();
  ASSERT_TRUE(tree.Parse(json));
  const std::set<const void*> second = blocks(tree);
  EXPECT_EQ(second, first);
}

// Names and string values of every odd kind (zero units, control characters, the edge of ASCII,
// lengths around the longest text cut from a shared block, a last byte that is not ASCII, the
// same text twice) read unit for unit as the text converted on its own: a value as
// CString::FromUtf8 gives its bytes, a name as JsonMemberKey gives it.
TEST(JsonTreeTest, OddNamesAndValuesReadUnitForUnitAsConvertedOnTheirOwn) {
  const std::string kTexts[] = {
      std::string("x\0y", 3),
      "\x01\x1F\x7F",
      "tab\there",
      std::string(255, 'a'),
      std::string(256, 'b'),
      std::string(257, 'c'),
      std::string(255, 'd') + "\xC3\xA9",
      std::string(100, 'e') + "\xE2\x82\xAC" + std::string(100, 'e'),
      "\xEF\xBB\xBF" "bom",
      "short",
      "short",
  };
  Json::Value document(Json::objectValue);
  Json::Value& entry = document["items"].append(Json::Value(Json::objectValue));
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    entry[kTexts[i] + std::to_string(i % 10)] = Json::Value(kTexts[i]);
    entry["v" + std::to_string(i)] = Json::Value(kTexts[i]);
  }
  const std::string json = Json::writeString(Json::StreamWriterBuilder(), document);
  Json::Value parsed;
  {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ASSERT_TRUE(reader->parse(json.data(), json.data() + json.size(), &parsed, nullptr));
  }
  const Json::Value& item = parsed["items"][0];
  CJsonTree tree;
  ASSERT_TRUE(tree.Parse(json));
  ASSERT_TRUE(tree.begin() != nullptr);
  size_t count = 0;
  for (const XmlAttribute* a = tree.begin().Node()->attr; a != nullptr; a = a->next, ++count) {
    bool found = false;
    for (const std::string& name : item.getMemberNames()) {
      if (JsonMemberKey(name).ToUtf16() != a->name.ToUtf16()) continue;
      found = true;
      EXPECT_EQ(a->value.ToUtf16(), CString::FromUtf8(item[name].asString()).ToUtf16()) << U(a->name).substr(0, 30);
    }
    EXPECT_TRUE(found) << U(a->name).substr(0, 30);
  }
  EXPECT_EQ(count, item.size());
}

}  // namespace
