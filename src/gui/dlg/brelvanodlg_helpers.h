// Small helpers of the main window's own sources (not for other classes): whether a child page has
// its window, a page's place in the Tab order, the place of the communication log, and the decimal texts that profile lines and
// command packets are built of.
#pragma once

#include "platform/cstring.h"
#include "platform/gdi.h"
#include "platform/taborder.h"

namespace brelvano {

// A profile save the session's end or a restart cut off, as the log tells it.
inline constexpr wchar_t kProfileSaveCut[] = L"Error: the session ended before the profile was read; no profile was saved";

// TRUE when the page exists and its window has been created (a page is made before its window).
template <class Page>
bool HasWindow(const Page* page) {
  return page != nullptr && page->GetSafeHwnd() != nullptr;
}

// A page's fields are Tab stops right after the tab strip, before the log and the command line,
// also those the page makes later (a tab change rebuilds the settings page's fields).
template <class Page, class Strip>
void KeepPageAfterTabStrip(Page* page, Strip& strip) {
  if (page == nullptr || page->GetWidget() == nullptr || strip.GetWidget() == nullptr) return;
  platform::KeepTabStopsAfter(page->GetWidget(), strip.GetWidget());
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
