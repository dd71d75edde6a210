// CJsonTree: turns a JSON document (parsed by jsoncpp) into the element and attribute nodes of the
// XML document class, so that a JSON definition is walked by element and attribute names as an XML
// definition is. An element stands for each array, named by the member that holds it (or by its
// index inside an array); the string, number, boolean and null members of the objects inside an
// array become the attributes of the array's element, and the arrays inside those objects its
// children. The tree is read-only once built.
#pragma once

#include <json/value.h>

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/dlg/xmltree.h"
#include "platform/collections.h"
#include "platform/cstring.h"
#include "platform/cstringpieces.h"
#include "platform/wintypes.h"

// A position on one level of a JSON tree: the current element (null at the end) and the element
// whose children are walked. Reads give copies; a missing attribute reads as an empty text.
class JsonIterator {
 public:
  JsonIterator() = default;
  JsonIterator(XmlElement* node, XmlElement* parent) : m_pNode(node), m_pParent(parent) {}

  // The next sibling; the end (null element) after the last one, although the ring is circular.
  JsonIterator& operator++();
  bool operator!=(const XmlElement* node) const { return m_pNode != node; }
  bool operator==(const XmlElement* node) const { return m_pNode == node; }

  // Iterator on the current element's first child (at the end at once when it has none).
  JsonIterator ChildBegin() const;
  BOOL HasChildren() const;
  CString GetName() const;
  CString GetParentName() const;
  // The value of the first attribute of exactly that name (case-sensitive); empty when there is
  // none, so an absent attribute and an empty one read alike.
  CString GetAttribute(const CString& name) const;
  // Always empty in a JSON tree.
  CString GetText() const;
  // The names of the current element's attributes in order, in a new list the caller deletes.
  CList<CString>* MakeAttributeList() const;

  XmlElement* Node() const { return m_pNode; }
  XmlElement* Parent() const { return m_pParent; }

 private:
  XmlElement* m_pNode = nullptr;
  XmlElement* m_pParent = nullptr;
};

// Raw memory for blocks of nodes, kept between trees: a tree built again (a definition loaded
// again) takes the pages the last one gave back instead of faulting in fresh ones. Up to
// kKeptBytes are kept; the rest goes back to the heap. Safe from any thread.
class JsonBlockPool {
 public:
  static constexpr size_t kKeptBytes = 8u * 1024 * 1024;
  // A block of bytes (aligned for any node); throws std::bad_alloc when memory runs out.
  static void* Take(size_t bytes);
  // Gives back a block Take made with the same size.
  static void Give(void* block, size_t bytes) noexcept;
};

// Lets go of the texts of a node about to be destroyed.
inline void ReleaseTexts(XmlElement& element, CStringReleases& texts) {
  texts.Release(element.name);
  texts.Release(element.text);
}
inline void ReleaseTexts(XmlAttribute& attribute, CStringReleases& texts) {
  texts.Release(attribute.name);
  texts.Release(attribute.value);
}

// Nodes of one kind made in blocks and freed all together: a tree of many small nodes costs a few
// allocations. A node lives until Clear.
template <typename Node>
class JsonNodeBlocks {
 public:
  JsonNodeBlocks() = default;
  ~JsonNodeBlocks() { Clear(); }
  JsonNodeBlocks(const JsonNodeBlocks&) = delete;
  JsonNodeBlocks& operator=(const JsonNodeBlocks&) = delete;

  // A node made of the values of its members, every one in their order; none gives a default node.
  template <typename... Members>
  Node* New(Members&&... members) {
    if (m_blocks.empty() || m_used == kBlockNodes) {
      // Room for the block's pointer first, so that a failed allocation loses no block.
      if (m_blocks.size() == m_blocks.capacity()) m_blocks.reserve(2 * m_blocks.size() + 8);
      m_blocks.push_back(static_cast<Node*>(JsonBlockPool::Take(kBlockBytes)));
      m_used = 0;
    }
    Node* node = new (&m_blocks.back()[m_used]) Node{std::forward<Members>(members)...};
    ++m_used;
    return node;
  }
  void Clear() {
    // The nodes' texts, mostly shared by many nodes, go together.
    CStringReleases texts;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
      const size_t count = b + 1 == m_blocks.size() ? m_used : kBlockNodes;
      for (size_t i = 0; i < count; ++i) {
        ReleaseTexts(m_blocks[b][i], texts);
        m_blocks[b][i].~Node();
      }
      JsonBlockPool::Give(m_blocks[b], kBlockBytes);
    }
    m_blocks.clear();
    m_used = 0;
  }

 private:
  static constexpr size_t kBlockNodes = 256;
  static constexpr size_t kBlockBytes = kBlockNodes * sizeof(Node);
  std::vector<Node*> m_blocks;
  size_t m_used = 0;
};

class CJsonTree {
 public:
  // Deeper nesting stops the build (and the parse refuses it), so no document exhausts the stack.
  static constexpr int kMaxDepth = 512;
  // A larger file is refused before it is read.
  static constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

  CJsonTree() = default;
  ~CJsonTree() { Clear(); }
  CJsonTree(const CJsonTree&) = delete;
  CJsonTree& operator=(const CJsonTree&) = delete;

  // Builds the tree from a parsed value, replacing what the tree held. A null value gives an empty
  // tree. Scalar entries of arrays and a scalar top level add nothing. Never fails: should memory
  // run out or the nesting exceed kMaxDepth, the build stops and keeps what it made.
  void Build(const Json::Value& value);
  // Parses UTF-8 JSON text (a leading byte-order mark and trailing zeros or blanks are ignored) and
  // builds the tree from it; number attributes keep their text as written. FALSE, with the reason
  // in pError and an empty tree, when the text is not JSON.
  BOOL Parse(const std::string& utf8, CString* pError = nullptr);
  // Reads a whole file and parses it. FALSE, with the reason in pError and an empty tree, when the
  // file cannot be read, is larger than kMaxFileBytes or is not JSON.
  BOOL LoadFile(const CString& path, CString* pError = nullptr);

  // Iterator on the first top-level element, with the root as parent.
  JsonIterator begin() { return JsonIterator(m_root.child, &m_root); }
  // The root: its children are the top-level elements, its attributes the scalar members of a
  // top-level object.
  XmlElement& Root() { return m_root; }
  // Frees every node below the root.
  void Clear();

  // Node helpers. NewElement: a new unlinked element named by the key without its double quotes and
  // line feeds (UTF-8 to wide), empty text, null links; the caller owns it.
  static XmlElement* NewElement(const std::string& key);
  // NewAttribute: a new attribute with empty name and value and no next; the caller owns it.
  static XmlAttribute* NewAttribute();
  // ReplaceAll: every occurrence of from in text replaced by to, in place, the scan going on after
  // each inserted replacement (so to may contain from); returns a copy of the result. An empty
  // from changes nothing.
  static std::string ReplaceAll(std::string& text, const std::string& from, const std::string& to);

 private:
  // The build from a value parsed from document (number attributes then keep their text as written).
  void Build(const Json::Value& value, std::string_view document);

  XmlElement m_root;
  // Every node below the root.
  JsonNodeBlocks<XmlElement> m_elements;
  JsonNodeBlocks<XmlAttribute> m_attributes;
  // The characters of the nodes' texts.
  CStringPieces m_pieces;
};

// The key under which a member's name appears in the tree: the name as a JSON string literal
// writes it (backslash, double quote and control characters escaped), with every double quote and
// line feed removed. Plain names come out unchanged.
CString JsonMemberKey(const std::string& name);
