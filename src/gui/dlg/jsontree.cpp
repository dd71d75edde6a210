// Building the element tree from a JSON value, and walking it.
#include "gui/dlg/jsontree.h"

#include <json/reader.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BRELVANO_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define BRELVANO_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define BRELVANO_POISON(block, bytes) ((void)(block), (void)(bytes))
#define BRELVANO_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

#include "gui/dlg/sharedtexts.h"
#include "platform/cstringpieces.h"
#include "platform/files.h"

namespace {

// Ends a build early; every node made before stays in the tree.
struct StopBuild {};

// Every double quote and line feed removed.
std::string WithoutQuotesAndLineFeeds(std::string text) {
  CJsonTree::ReplaceAll(text, "\"", "");
  return CJsonTree::ReplaceAll(text, "\n", "");
}

// A real number as the shortest decimal text that reads back as the same value.
std::string RealText(double value) {
  if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  char buffer[40];
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

// The key of a member name (see JsonMemberKey), read from the name's bytes where they lie.
CString MemberKey(std::string_view name, CStringPieces* pieces = nullptr) {
  // Most names print as they stand.
  bool plain = true;
  for (unsigned char c : name) {
    if (c < 0x20 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) return pieces != nullptr ? pieces->FromUtf8(name) : CString::FromUtf8(name);
  std::string printed;
  printed.reserve(name.size());
  for (unsigned char c : name) {
    switch (c) {
      case '"': printed += "\\\""; break;
      case '\\': printed += "\\\\"; break;
      case '\b': printed += "\\b"; break;
      case '\f': printed += "\\f"; break;
      case '\n': printed += "\\n"; break;
      case '\r': printed += "\\r"; break;
      case '\t': printed += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
          printed += buffer;
        } else {
          printed.push_back(static_cast<char>(c));
        }
        break;
    }
  }
  return CString::FromUtf8(WithoutQuotesAndLineFeeds(printed));
}

}  // namespace

CString JsonMemberKey(const std::string& name) { return MemberKey(name); }

// ---- iterator ------------------------------------------------------------------------------

JsonIterator& JsonIterator::operator++() {
  if (m_pNode != nullptr) {
    m_pNode = m_pNode->next;
    if (m_pParent == nullptr || m_pNode == m_pParent->child) m_pNode = nullptr;
  }
  return *this;
}

JsonIterator JsonIterator::ChildBegin() const {
  if (m_pNode == nullptr) return JsonIterator();
  return JsonIterator(m_pNode->child, m_pNode);
}

BOOL JsonIterator::HasChildren() const { return m_pNode != nullptr && m_pNode->child != nullptr; }

CString JsonIterator::GetName() const { return m_pNode != nullptr ? m_pNode->name : CString(); }

CString JsonIterator::GetParentName() const { return m_pParent != nullptr ? m_pParent->name : CString(); }

CString JsonIterator::GetAttribute(const CString& name) const {
  if (m_pNode == nullptr) return CString();
  for (const XmlAttribute* a = m_pNode->attr; a != nullptr; a = a->next) {
    if (a->name == name) return a->value;
  }
  return CString();
}

CString JsonIterator::GetText() const { return m_pNode != nullptr ? m_pNode->text : CString(); }

CList<CString>* JsonIterator::MakeAttributeList() const {
  auto* list = new CList<CString>(10);
  if (m_pNode == nullptr) return list;
  for (const XmlAttribute* a = m_pNode->attr; a != nullptr; a = a->next) list->AddTail(a->name);
  return list;
}

// ---- node memory ---------------------------------------------------------------------------

namespace {

// The blocks given back, by size, and their total size.
struct KeptBlocks {
  std::mutex mutex;
  std::vector<std::pair<size_t, void*>> blocks;
  size_t bytes = 0;
};

KeptBlocks& Kept() {
  // Never destroyed: a tree freed during the program's exit may still give its blocks back.
  static KeptBlocks* kept = new KeptBlocks;
  return *kept;
}

}  // namespace

void* JsonBlockPool::Take(size_t bytes) {
  KeptBlocks& kept = Kept();
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    for (size_t i = kept.blocks.size(); i-- > 0;) {
      if (kept.blocks[i].first != bytes) continue;
      void* block = kept.blocks[i].second;
      kept.blocks.erase(kept.blocks.begin() + static_cast<std::ptrdiff_t>(i));
      kept.bytes -= bytes;
      BRELVANO_UNPOISON(block, bytes);
      return block;
    }
  }
  return ::operator new(bytes);
}

void JsonBlockPool::Give(void* block, size_t bytes) noexcept {
  if (block == nullptr) return;
  KeptBlocks& kept = Kept();
  try {
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.bytes + bytes <= kKeptBytes) {
      kept.blocks.emplace_back(bytes, block);
      kept.bytes += bytes;
      // A node read after its tree let it go is a fault the address sanitizer reports.
      BRELVANO_POISON(block, bytes);
      return;
    }
  } catch (...) {
    // No room to keep it: it goes back to the heap.
  }
  ::operator delete(block);
}

// ---- tree ----------------------------------------------------------------------------------

void CJsonTree::Clear() {
  // Every node below the root is in the blocks.
  m_root.child = nullptr;
  m_root.attr = nullptr;
  m_elements.Clear();
  m_attributes.Clear();
  // After the nodes' texts: blocks no text is left in are kept for the next tree.
  m_pieces.Clear();
}

XmlElement* CJsonTree::NewElement(const std::string& key) {
  auto* element = new XmlElement;
  element->name = CString::FromUtf8(WithoutQuotesAndLineFeeds(key));
  return element;
}

XmlAttribute* CJsonTree::NewAttribute() { return new XmlAttribute; }

std::string CJsonTree::ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

namespace {

// One build: walks a parsed value once, making each node as it goes. Member names and short texts
// are converted once and shared by the nodes that carry them.
class TreeBuilder {
 public:
  // document: the text the value was parsed from (for the texts of numbers); may be empty.
  TreeBuilder(std::string_view document, JsonNodeBlocks<XmlElement>& elements, JsonNodeBlocks<XmlAttribute>& attributes,
              CStringPieces& pieces)
      : m_document(document), m_elements(elements), m_attributes(attributes), m_pieces(pieces) {}

  // Adds the members of an object (or the element of an array) to element, whose attribute list
  // ends at tail.
  void Add(const Json::Value& value, XmlElement* element, XmlAttribute*& tail, int depth) {
    if (depth > CJsonTree::kMaxDepth) throw StopBuild();
    const Json::ValueType kind = value.type();
    if (kind == Json::arrayValue) {
      AddArray(CString(), value, element, depth);
      return;
    }
    if (kind != Json::objectValue) return;  // a scalar on its own adds nothing
    // Members in the order the parser keeps them: by name, byte by byte.
    const Json::Value::const_iterator end = value.end();
    for (auto it = value.begin(); it != end; ++it) {
      const Json::Value& member = *it;
      const char* nameEnd = nullptr;
      const char* nameBegin = it.memberName(&nameEnd);
      const std::string_view name(nameBegin, nameBegin != nullptr ? static_cast<size_t>(nameEnd - nameBegin) : 0);
      const Json::ValueType memberKind = member.type();
      if (memberKind == Json::arrayValue) {
        if (depth + 1 > CJsonTree::kMaxDepth) throw StopBuild();
        AddArray(Key(name), member, element, depth + 1);
      } else if (memberKind == Json::objectValue) {
        Add(member, element, tail, depth + 1);
      } else {
        AddAttribute(element, tail, Key(name), member, memberKind);
      }
    }
  }

 private:
  // A new element of that name at the end of parent's children, holding the array's entries.
  void AddArray(CString name, const Json::Value& value, XmlElement* parent, int depth) {
    // name, text, next, prev, child, attributes
    XmlElement* element = m_elements.New(std::move(name), CString(), nullptr, nullptr, nullptr, nullptr);
    XmlLinkChildAtEnd(parent, element);
    XmlAttribute* tail = nullptr;
    const Json::Value::const_iterator end = value.end();
    for (auto it = value.begin(); it != end; ++it) {
      const Json::Value& entry = *it;
      const Json::ValueType entryKind = entry.type();
      if (entryKind == Json::arrayValue) {
        if (depth + 1 > CJsonTree::kMaxDepth) throw StopBuild();
        AddArray(IndexName(it.index()), entry, element, depth + 1);
      } else if (entryKind == Json::objectValue) {
        Add(entry, element, tail, depth + 1);
      }
    }
  }

  void AddAttribute(XmlElement* element, XmlAttribute*& tail, CString name, const Json::Value& value,
                    Json::ValueType kind) {
    XmlAttribute* added = m_attributes.New(std::move(name), ScalarText(value, kind), nullptr);
    if (tail == nullptr) {
      // A list not made by this build (the root's is empty): find its end once.
      tail = element->attr;
      while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    }
    if (tail == nullptr) element->attr = added;
    else tail->next = added;
    tail = added;
  }

  // The key of a member name.
  CString Key(std::string_view name) {
    return m_keys.Get(name, [this](std::string_view bytes) { return MemberKey(bytes, &m_pieces); });
  }

  static CString IndexName(Json::ArrayIndex index) {
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(index));
    return CString::FromUtf8(std::string_view(digits, static_cast<size_t>(length)));
  }

  // The text of a scalar value of that kind.
  CString ScalarText(const Json::Value& value, Json::ValueType kind) {
    switch (kind) {
      case Json::nullValue:
        return CString();
      case Json::booleanValue:
        return value.asBool() ? m_true : m_false;
      case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (!value.getString(&begin, &end) || begin == nullptr) return CString();
        return Shared(std::string_view(begin, static_cast<size_t>(end - begin)));
      }
      case Json::intValue:
      case Json::uintValue:
      case Json::realValue: {
        // The number as the document writes it, when the document is at hand.
        const ptrdiff_t start = value.getOffsetStart();
        const ptrdiff_t limit = value.getOffsetLimit();
        if (!m_document.empty() && start >= 0 && limit > start && static_cast<size_t>(limit) <= m_document.size()) {
          return Shared(m_document.substr(static_cast<size_t>(start), static_cast<size_t>(limit - start)));
        }
        if (kind == Json::intValue) return CString::FromUtf8(std::to_string(value.asLargestInt()));
        if (kind == Json::uintValue) return CString::FromUtf8(std::to_string(value.asLargestUInt()));
        return CString::FromUtf8(RealText(value.asDouble()));
      }
      default:
        return CString();
    }
  }

  // A short text through the table of shared texts (a string value's or a number's as written).
  CString Shared(std::string_view text) {
    if (text.size() > kSharedTextBytes) return m_pieces.FromUtf8(text);
    return m_texts.Get(text, [this](std::string_view bytes) { return m_pieces.FromUtf8(bytes); });
  }

  // Longer texts are seldom the same twice.
  static constexpr size_t kSharedTextBytes = 24;

  std::string_view m_document;
  JsonNodeBlocks<XmlElement>& m_elements;
  JsonNodeBlocks<XmlAttribute>& m_attributes;
  // The characters of the texts made.
  CStringPieces& m_pieces;
  // Keys by member name, and short string values and number texts; the bytes are the parsed
  // value's own or the document's, which outlive the build.
  SharedTexts<char> m_keys;
  SharedTexts<char> m_texts;
  const CString m_true{L"true"};
  const CString m_false{L"false"};
};

}  // namespace

void CJsonTree::Build(const Json::Value& value) { Build(value, std::string_view()); }

void CJsonTree::Build(const Json::Value& value, std::string_view document) {
  Clear();
  if (value.isNull()) return;
  try {
    TreeBuilder builder(document, m_elements, m_attributes, m_pieces);
    XmlAttribute* tail = nullptr;
    builder.Add(value, &m_root, tail, 0);
  } catch (const StopBuild&) {
  } catch (const std::exception&) {
  }
}

BOOL CJsonTree::Parse(const std::string& utf8, CString* pError) {
  Clear();
  size_t begin = 0;
  size_t end = utf8.size();
  if (end >= 3 && static_cast<unsigned char>(utf8[0]) == 0xEF && static_cast<unsigned char>(utf8[1]) == 0xBB &&
      static_cast<unsigned char>(utf8[2]) == 0xBF) {
    begin = 3;
  }
  while (end > begin && (utf8[end - 1] == '\0' || utf8[end - 1] == ' ' || utf8[end - 1] == '\t' ||
                         utf8[end - 1] == '\r' || utf8[end - 1] == '\n')) {
    --end;
  }
  const std::string_view document(utf8.data() + begin, end - begin);
  Json::CharReaderBuilder builder;
  // The reader takes the first JSON value; text after it is not read.
  builder["failIfExtra"] = false;
  builder["stackLimit"] = kMaxDepth;
  Json::Value value;
  std::string errors;
  bool ok = false;
  try {
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ok = reader->parse(document.data(), document.data() + document.size(), &value, &errors);
  } catch (const std::exception& e) {
    ok = false;
    errors = e.what();
  }
  if (!ok) {
    if (pError != nullptr) *pError = CString::FromUtf8(errors.empty() ? std::string("not JSON text") : errors);
    return FALSE;
  }
  Build(value, document);
  if (pError != nullptr) pError->Empty();
  return TRUE;
}

BOOL CJsonTree::LoadFile(const CString& path, CString* pError) {
  Clear();
  long long size = platform::FileSize(path);
  if (size > kMaxFileBytes) {
    if (pError != nullptr) pError->Format(L"the file is larger than %d MB", static_cast<int>(kMaxFileBytes / (1024 * 1024)));
    return FALSE;
  }
  std::string bytes;
  bool read = false;
  try {
    read = platform::ReadWholeFile(path, bytes);
  } catch (const std::bad_alloc&) {
    read = false;
  }
  if (!read) {
    if (pError != nullptr) *pError = CString(L"the file cannot be read");
    return FALSE;
  }
  return Parse(bytes, pError);
}
