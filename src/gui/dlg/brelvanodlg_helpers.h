// Small helpers of the main window's own sources (not for other classes): whether a child page has
// its window, the place of the communication log, and the decimal texts that profile lines and
// command packets are built of.
#pragma once

#include "platform/cstring.h"
#include "platform/gdi.h"

namespace brelvano {

// TRUE when the page exists and its window has been created (a page is made before its window).
template <class Page>
bool HasWindow(const Page* page) {
  return page != nullptr && page->GetSafeHwnd() != nullptr;
}

// The communication log's place in the main window's client area, from the tab strip's window
// rectangle: with or without pages it stands at the foot of the tab area, 80 pixels high, the
// command line below it.
inline CRect LogRectFor(const CRect& tabStrip) { return CRect(10, tabStrip.Height() - 5, tabStrip.Width(), tabStrip.Height() + 75); }

// n as "%d".
inline CString Int(int n) {
  CString s;
  s.Format(L"%d", n);
  return s;
}

// n as "%02d": at least two digits.
inline CString Two(int n) {
  CString s;
  s.Format(L"%02d", n);
  return s;
}

}  // namespace brelvano
