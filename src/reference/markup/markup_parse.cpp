// The markup document's core: the element position array, the text scanners, the parse that
// records every element's position, and the whole-document operations.
#include <algorithm>
#include <cstring>

#include "reference/markup/markup.h"
#include "reference/markup/markup_scan.h"

namespace markup {

void NextToken(const char16_t* text, int pos, int& start, int& end) {
  while (IsSpace(text[pos])) ++pos;
  start = pos;
  while (!IsTokenEnd(text[pos])) ++pos;
  // An empty token that is not at the end of text takes one unit, so a lone delimiter such as '='
  // becomes a one-unit token and the caller always moves forward.
  if (pos == start && text[pos]) ++pos;
  end = pos;
}

namespace {
// Folds ASCII letters only; any other unit is returned unchanged.
char16_t ParseLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Units that may directly follow a complete name.
bool NameEnd(char16_t c) { return c == 0 || c == u' ' || c == u'/' || c == u'=' || c == u'[' || c == u']'; }

// Compares length units. With ignoreCase, ASCII case differences are accepted only until two
// identical units of 128 or above have been seen; after that any difference fails.
bool SameUnits(const char16_t* a, const char16_t* b, int length, bool ignoreCase) {
  int high = 0;
  for (int i = 0; i < length; ++i) {
    if (a[i] == b[i]) {
      if (a[i] >= 128) ++high;
      continue;
    }
    if (!ignoreCase || high >= 2 || ParseLower(a[i]) != ParseLower(b[i])) return false;
  }
  return true;
}
}  // namespace

// Fails if name is shorter than length. It also requires name to stop at a NameEnd unit, so token
// "item" matches name "item/x" but not "items".
bool TokenMatches(const char16_t* token, int length, const char16_t* name, bool ignoreCase) {
  for (int i = 0; i < length; ++i)
    if (name[i] == 0) return false;
  return SameUnits(token, name, length, ignoreCase) && NameEnd(name[length]);
}

bool SameName(const char16_t* a, int aLen, const char16_t* b, int bLen, bool ignoreCase) {
  return aLen == bLen && SameUnits(a, b, aLen, ignoreCase);
}

namespace {

// The MRC_TYPE flag is passed only when a type word is given.
void SyntaxRecord(NodeInfo& node, const char16_t* name, const char16_t* type) {
  CMarkupDocument::AddResult(node.results, name, type, type ? CMarkupDocument::MRC_TYPE : 0, node.start);
}

// After a syntax error the node runs on to the next '>' (or before the next '<').
int RecoverAfterError(const char16_t* text, int pos) {
  // Stops before a '<' so that the next tag is scanned normally, or just after a '>' that ends the
  // bad node.
  while (text[pos] && text[pos] != u'<') {
    if (text[pos++] == u'>') break;
  }
  return pos;
}

// Finds the terminator term (ending in '>') at or after from; the offset after it or -1.
int FindTerminator(const char16_t* text, int from, const char16_t* term, int termLen) {
  // Only a '>' can end the terminator. The terminator must lie wholly at or after from, so in
  // "<?>" the '?' of the opener cannot also close it.
  for (int i = from; text[i]; ++i) {
    if (text[i] != u'>' || i - from + 1 < termLen) continue;
    if (std::memcmp(text + i - termLen + 1, term, sizeof(char16_t) * static_cast<size_t>(termLen)) == 0) return i + 1;
  }
  return -1;
}

// Accepts any unit above 96, which covers lowercase ASCII and every non-ASCII unit.
bool ParseStartsName(char16_t c) { return (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c > 96; }

}  // namespace

// Scans the one node that begins at next, advances next past it, fills node and returns its type.
// The types are -2 at the end of text, -1 for a syntax error, 0 for an end tag, 1 for a start tag,
// 2 for text with a non-space unit, 4 for text that is only whitespace, 8 for CDATA, 16 for a
// processing instruction, 32 for a comment and 64 for a document type. Only start and end tags set
// nameStart and nameLen.
int ScanNode(const char16_t* text, int& next, NodeInfo& node) {
  const int start = next;
  node.start = start;
  node.emptyTag = false;
  node.nameStart = node.nameLen = 0;
  node.results.clear();
  int pos = start;
  // Every return path goes through finish, so node.length and next always agree with the returned
  // type.
  auto finish = [&](int type, int end) {
    node.type = type;
    node.length = end - start;
    next = end;
    return type;
  };
  // An unterminated node swallows the rest of the text, so the scan stops there.
  auto unterminated = [&](const char16_t* word) {
    SyntaxRecord(node, u"unterminated_tag_syntax", word);
    int end = start;
    while (text[end]) ++end;
    return finish(-1, end);
  };
  auto syntaxError = [&](const char16_t* record, int at) {
    SyntaxRecord(node, record, nullptr);
    return finish(-1, RecoverAfterError(text, at));
  };
  if (text[pos] == 0) return finish(-2, pos);
  if (text[pos] != u'<') {
    // A text node also ends just after a stray '>', which is kept in the node. For example, " a>b"
    // gives a type 2 node of length 3.
    int type = 4;
    while (text[pos] && text[pos] != u'<') {
      const char16_t c = text[pos++];
      if (!IsSpace(c)) type = 2;
      if (c == u'>') break;
    }
    return finish(type, pos);
  }
  const char16_t c1 = text[pos + 1];
  if (c1 == 0) return unterminated(u"tag");
  if (ParseStartsName(c1) || c1 == u'/') {
    const bool endTag = c1 == u'/';
    pos += endTag ? 2 : 1;
    node.nameStart = pos;
    node.nameLen = TagNameLength(text, pos);
    pos += node.nameLen;
    if (endTag) {
      while (text[pos] && text[pos] != u'>') ++pos;
      if (!text[pos]) return unterminated(u"end_tag");
      return finish(0, pos + 1);
    }
    char16_t quote = 0;
    bool unquoted = false;  // inside an unquoted attribute value
    bool afterEquals = false;
    for (;; ++pos) {
      const char16_t c = text[pos];
      if (c == 0) return unterminated(u"start_tag");
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      // This check comes before the unquoted test, so a '>' ends the tag even inside an unquoted
      // value. Quoted values hide '>'.
      if (c == u'>') break;
      if (unquoted) {
        if (IsSpace(c)) unquoted = false;
        continue;
      }
      if (afterEquals) {
        if (IsSpace(c)) continue;
        afterEquals = false;
        if (c == u'"' || c == u'\'') quote = c;
        else unquoted = true;
        continue;
      }
      // In "==", the first '=' does not start a value. The second one does, unless it is followed
      // by yet another '='.
      if (c == u'=' && text[pos + 1] != u'=') afterEquals = true;
    }
    // A '/' before '>' marks an empty tag only when it is outside an unquoted value. So in <a
    // href=x/> the '/' is part of the value.
    node.emptyTag = pos > start + 1 && text[pos - 1] == u'/' && !unquoted;
    return finish(1, pos + 1);
  }
  if (c1 == u'?') {
    // The search starts after "<?", so the opener's '?' cannot be reused.
    const int end = FindTerminator(text, pos + 2, u"?>", 2);
    if (end < 0) return unterminated(u"processing_instruction");
    return finish(16, end);
  }
  if (c1 != u'!') return syntaxError(u"first_tag_syntax", pos + 1);
  const char16_t c2 = text[pos + 2];
  if (c2 == 0) return unterminated(u"tag");
  if (c2 == u'-') {
    if (text[pos + 3] != u'-') return syntaxError(u"comment_tag_syntax", pos + 3);
    const int end = FindTerminator(text, pos + 4, u"-->", 3);
    if (end < 0) return unterminated(u"comment");
    return finish(32, end);
  }
  if (c2 == u'[') {
    // Only the 'C' after "<![" is checked. The terminator search begins at that 'C'.
    if (text[pos + 3] != u'C') return syntaxError(u"cdata_section_syntax", pos + 3);
    const int end = FindTerminator(text, pos + 3, u"]]>", 3);
    if (end < 0) return unterminated(u"cdata_section");
    return finish(8, end);
  }
  // Only a 'D' after "<!" is accepted, and it is taken as the start of a document type
  // declaration.
  if (c2 != u'D') return syntaxError(u"exclamation_tag_syntax", pos + 2);
  // Document type declaration with its internal subset.
  char16_t quote = 0;
  bool inDecl = false;
  for (pos += 2;; ++pos) {
    const char16_t c = text[pos];
    if (c == 0) return unterminated(u"document_type");
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    // Markup declarations inside the internal subset, "<!A", "<!E" or "<!N", set inDecl. The next
    // unquoted '>' then closes that declaration instead of the document type.
    if (c == u'<' && text[pos + 1] == u'!') {
      const char16_t d = text[pos + 2];
      if (d != u'A' && d != u'E' && d != u'N') return syntaxError(u"doctype_tag_syntax", pos + 2);
      inDecl = true;
      pos += 2;
      continue;
    }
    if (c == u'>') {
      if (inDecl) {
        inDecl = false;
        continue;
      }
      return finish(64, pos + 1);
    }
  }
}

}  // namespace markup

using markup::NodeInfo;

void ElementPositionArray::GrowTo(int size) {
  // Storage is a list of segments with at most kSegmentSize entries each. Each pass fills the
  // current last segment up to size or to a full segment, then moves to a new segment. The array
  // never shrinks here.
  while (m_nSize < size) {
    const int seg = m_nSize >> kSegmentBits;
    if (seg >= static_cast<int>(m_segments.size())) m_segments.emplace_back();
    std::vector<ElementPosition>& last = m_segments[static_cast<size_t>(seg)];
    const int want = std::min(kSegmentSize, size - (seg << kSegmentBits));
    last.resize(static_cast<size_t>(want));
    m_nSize = (seg << kSegmentBits) + want;
  }
}

CMarkupDocument::CMarkupDocument() { ParseDocument(); }

CMarkupDocument::CMarkupDocument(const CString& text) { SetDocumentText(text); }

CMarkupDocument::CMarkupDocument(const CMarkupDocument& other) {
  ParseDocument();  // an empty document when the copy is refused
  *this = other;
}

CMarkupDocument::~CMarkupDocument() = default;

CMarkupDocument& CMarkupDocument::operator=(const CMarkupDocument& other) {
  // Assignment is refused when either side is in file mode. The target is then left as it was.
  if (this == &other || InFileMode() || other.InFileMode()) return *this;
  m_iPosParent = other.m_iPosParent;
  m_iPos = other.m_iPos;
  m_iPosChild = other.m_iPosChild;
  m_iPosFree = other.m_iPosFree;
  m_iPosDeleted = other.m_iPosDeleted;
  m_nNodeType = other.m_nNodeType;
  m_nNodeOffset = other.m_nNodeOffset;
  m_nNodeLength = other.m_nNodeLength;
  m_strDoc = other.m_strDoc;
  m_strResult = other.m_strResult;
  m_nDocFlags = other.m_nDocFlags;
  m_aPos.Clear();
  // Only entries below m_iPosFree are in use, so only those are copied. At least 8 slots are kept.
  m_aPos.GrowTo(std::max(8, m_iPosFree));
  for (int i = 0; i < m_iPosFree; ++i) m_aPos[i] = other.m_aPos[i];
  m_maps = other.m_maps;
  // m_pLabel and m_nLabelOffset are recomputed rather than copied.
  RefreshLabel();
  return *this;
}

bool CMarkupDocument::SetDocumentText(const CString& text) {
  if (InFileMode()) return false;
  // Clears earlier results so that the new parse's records stand alone. Returns the
  // well-formedness of the new text.
  m_strDoc = text.ToUtf16();
  m_strResult.clear();
  return ParseDocument();
}

bool CMarkupDocument::SetDocumentText(const wchar_t* text) {
  if (InFileMode()) return false;
  // A null pointer empties the document. The position array is cleared so that ParseDocument
  // regrows it from scratch.
  if (!text) {
    m_strDoc.clear();
    m_aPos.Clear();
    m_strResult.clear();
    return ParseDocument();
  }
  return SetDocumentText(CString(text));
}

bool CMarkupDocument::IsWellFormed() const {
  if (m_aPos.GetSize() == 0) return false;
  const ElementPosition& doc = m_aPos[0];
  // Entry 0 stands for the whole document. Well-formed means no MNF_ILLFORMED flag and exactly one
  // top-level element, that is, a first child with no next sibling.
  return !(doc.nFlags & MNF_ILLFORMED) && doc.iElemChild && !m_aPos[doc.iElemChild].iElemNext;
}

bool CMarkupDocument::SetPosition(int iPosParent, int iPos, int iPosChild) {
  m_iPosParent = iPosParent;
  m_iPos = iPos;
  m_iPosChild = iPosChild;
  m_nNodeOffset = 0;
  m_nNodeLength = 0;
  // Any node offset or length is dropped, so the position becomes an element position, or none
  // when iPos is 0.
  m_nNodeType = iPos ? MNT_ELEMENT : 0;
  RefreshLabel();
  return true;
}

void CMarkupDocument::RefreshLabel() {
  // The label comes from the most specific position that is set: node, offset, child, main,
  // parent, then top of document.
  if (m_nNodeLength) {
    m_pLabel = L"main position node";
    m_nLabelOffset = m_nNodeOffset;
  } else if (m_nNodeOffset) {
    m_pLabel = L"main position offset";
    m_nLabelOffset = m_nNodeOffset;
  } else if (m_iPosChild) {
    m_pLabel = L"child position element";
    m_nLabelOffset = m_aPos[m_iPosChild].nStart;
  } else if (m_iPos) {
    m_pLabel = L"main position element";
    m_nLabelOffset = m_aPos[m_iPos].nStart;
  } else if (m_iPosParent) {
    m_pLabel = L"parent position element";
    m_nLabelOffset = m_aPos[m_iPosParent].nStart;
  } else {
    m_pLabel = L"top of document";
    m_nLabelOffset = 0;
  }
}

int CMarkupDocument::NewPosition() {
  // Grows by half plus one. For example, 8 used slots in an array of size 8 grow it to 13. The
  // slot handed out is reset to a default ElementPosition.
  if (m_iPosFree >= m_aPos.GetSize()) m_aPos.GrowTo(m_iPosFree + m_iPosFree / 2 + 1);
  const int i = m_iPosFree++;
  m_aPos[i] = ElementPosition();
  return i;
}

void CMarkupDocument::LinkLastChild(int iParent, int iPos) {
  ElementPosition& parent = m_aPos[iParent];
  ElementPosition& pos = m_aPos[iPos];
  pos.iElemParent = iParent;
  pos.iElemNext = 0;
  // A first child's iElemPrev points to itself. Later, the first child's iElemPrev always points
  // to the last child, which lets this append in constant time. Only the first child carries
  // MNF_FIRST.
  if (!parent.iElemChild) {
    parent.iElemChild = iPos;
    pos.iElemPrev = iPos;
    pos.nFlags |= MNF_FIRST;
    return;
  }
  ElementPosition& first = m_aPos[parent.iElemChild];
  const int last = first.iElemPrev;
  m_aPos[last].iElemNext = iPos;
  pos.iElemPrev = last;
  first.iElemPrev = iPos;
}

bool CMarkupDocument::ParseDocument() {
  m_maps.clear();
  // Slot 0 is reserved for the document. The initial capacity is about one slot per 64 units plus
  // 8; a 640-unit text gets 18.
  m_iPosFree = 1;
  m_aPos.GrowTo(static_cast<int>(m_strDoc.size() / 64) + 8);
  m_iPosDeleted = 0;
  m_aPos[0] = ElementPosition();
  if (!m_strDoc.empty()) {
    ParseElements(m_strDoc.c_str(), static_cast<int>(m_strDoc.size()), 0, m_strResult);
    m_aPos[0].nLength = static_cast<int>(m_strDoc.size());
    const int root = m_aPos[0].iElemChild;
    if (!root)
      AddResult(m_strResult, u"no_root_element");
    else if (m_aPos[root].iElemNext)
      AddResult(m_strResult, u"root_has_sibling");
  }
  ResetPositions();
  return IsWellFormed();
}

void CMarkupDocument::CloseUnended(std::vector<TagStackEntry>& stack, size_t keep, int iParseParent,
                                   const char16_t* text, int offset2, std::u16string& results) {
  // Stack entries from index keep upward are still open and are closed here as unended.
  if (stack.size() <= keep) return;
  m_aPos[iParseParent].nFlags |= MNF_ILLFORMED;
  const int outer = stack[keep].iPos;
  const int parent = m_aPos[outer].iElemParent;
  // Innermost first, as each is found unended: its flags and its record.
  bool illData = false;
  for (size_t k = stack.size(); k-- > keep;) {
    ElementPosition& e = m_aPos[stack[k].iPos];
    e.nFlags |= MNF_NONENDED;
    e.nEndTagLen = 0;
    // An unended element covers only its start tag, and its children are moved out below.
    e.nLength = e.nStartTagLen;
    if (e.nFlags & MNF_ILLDATA) {
      e.nFlags &= ~MNF_ILLDATA;
      illData = true;
    }
    int ts, te;
    // The element's name is taken as the token just after its '<'.
    markup::NextToken(text, e.nStart + 1, ts, te);
    const std::u16string name(text + ts, static_cast<size_t>(te - ts));
    AddResult(results, u"unended_start_tag", name.c_str(), 0, e.nStart, offset2);
  }
  // MNF_ILLDATA is moved from the unended elements to the parent that receives their children.
  if (illData) m_aPos[parent].nFlags |= MNF_ILLDATA;
  // Outermost first: each element is followed by its children, the last of which is the next
  // unended element (still without a following sibling when its parent's children are walked).
  int tail = outer;
  // Each element's children are spliced in as its following siblings under the common parent. For
  // "<a><b><c/>", a's child b becomes a's next sibling, then c follows b, so a, b and c end up as
  // siblings of the document, with tail at c.
  for (size_t k = keep; k < stack.size(); ++k) {
    const int iPos = stack[k].iPos;
    ElementPosition& e = m_aPos[iPos];
    const int first = e.iElemChild;
    if (!first) continue;
    for (int c = first; c; c = m_aPos[c].iElemNext) {
      m_aPos[c].iElemParent = parent;
      tail = c;
    }
    // The spliced first child no longer leads its sibling list.
    m_aPos[first].nFlags &= ~MNF_FIRST;
    m_aPos[first].iElemPrev = iPos;
    e.iElemNext = first;
    e.iElemChild = 0;
  }
  // Restores the circular last-child link of the parent's first child.
  m_aPos[m_aPos[parent].iElemChild].iElemPrev = tail;
  stack.resize(keep);
}

// Builds an element position for every start tag and links each under its open parent. Text,
// comments and other nodes get no positions. Returns the first element created, or 0 if none were.
int CMarkupDocument::ParseElements(const char16_t* text, int textLength, int iPosParent, std::u16string& results) {
  const bool ignoreCase = (m_nDocFlags & MDF_IGNORECASE) != 0;
  std::vector<TagStackEntry> stack;
  stack.reserve(7);
  int current = iPosParent;
  int firstCreated = 0;
  int next = 0;
  NodeInfo node;
  for (;;) {
    const int type = markup::ScanNode(text, next, node);
    if (type == -2) break;
    if (type == 1) {
      const int i = NewPosition();
      if (!firstCreated) firstCreated = i;
      LinkLastChild(current, i);
      ElementPosition& e = m_aPos[i];
      // Each element's level is the parent's level plus the number of elements still open when it
      // is scanned.
      e.nLevel = m_aPos[iPosParent].nLevel + static_cast<int>(stack.size());
      e.nStart = node.start;
      e.nStartTagLen = node.length;
      if (node.emptyTag) {
        e.nLength = node.length;
      } else {
        stack.push_back({i, node.nameStart, node.nameLen});
        current = i;
      }
    } else if (type == 0) {
      // Searches the open elements from innermost outward for the same name, so an end tag can
      // close several levels at once.
      int match = static_cast<int>(stack.size()) - 1;
      while (match >= 0 && !markup::SameName(text + stack[static_cast<size_t>(match)].nameStart,
                                               stack[static_cast<size_t>(match)].nameLen, text + node.nameStart,
                                               node.nameLen, ignoreCase))
        --match;
      if (match >= 0) {
        // Every element opened inside the matched one is closed as unended. Its record uses the
        // offset just after this end tag's '<'.
        CloseUnended(stack, static_cast<size_t>(match) + 1, iPosParent, text, node.start + 1, results);
        ElementPosition& e = m_aPos[stack.back().iPos];
        e.nLength = node.start + node.length - e.nStart;
        e.nEndTagLen = node.length;
        stack.pop_back();
        current = stack.empty() ? iPosParent : stack.back().iPos;
      } else {
        // An end tag with no open match leaves the structure unchanged; it only flags and records
        // the error.
        m_aPos[iPosParent].nFlags |= MNF_ILLFORMED;
        m_aPos[current].nFlags |= MNF_ILLDATA;
        const std::u16string name(text + node.nameStart, static_cast<size_t>(node.nameLen));
        AddResult(results, u"lone_end_tag", name.c_str(), 0, node.start);
      }
    } else if (type == -1) {
      m_aPos[iPosParent].nFlags |= MNF_ILLFORMED;
      m_aPos[current].nFlags |= MNF_ILLDATA;
      // Records are appended only while results holds fewer than 1000 units.
      if (results.size() < 1000) results += node.results;
    }
  }
  // Whatever is still open at the end of text is closed as unended, using the text length as the
  // offset.
  CloseUnended(stack, 0, iPosParent, text, textLength, results);
  return firstCreated;
}
