// On a real X display, with the user's own pointer (XTest): a right click on the top band offers the
// About entry, which opens the About box. Its texts ("Brelvano 정보") are drawn with real glyphs, not
// the empty box a font draws for a character it lacks, and the program icon in it shows the box's
// own background where the picture is transparent, not the picture's magenta key colour. The Menu
// key offers the same entry wherever the focus is, but on the log, which has its own menu.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>
#include <QPoint>
#include <QWidget>

#include <vector>

#include "shown_window_fixture.h"
#include "platform/modal.h"
#include "resources/programresources.h"
#include "screen_util.h"
#include "xtest_input.h"

namespace about_box_test {

// The characters of the text that are laid out with the missing-glyph box (glyph 0 of the font that
// draws them, after the system's fallback fonts were asked): those no installed font has.
QString DrawnAsBoxes(const QFont& font, const CString& text) {
  const QString shown = QString::fromUtf8(text.ToUtf8().c_str());
  QString boxes;
  for (QChar c : shown) {
    if (c.isSpace()) continue;
    QTextLayout layout(QString(c), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 glyph : run.glyphIndexes())
        if (glyph == 0) boxes += c;
    }
  }
  return boxes;
}

class AboutBox : public displaytest::ShownTrackerFixture {};

TEST_F(AboutBox, TheEntryAndTheBoxShowRealGlyphsAndTheIconWithoutItsKeyColour) {
  CString entry;
  ASSERT_TRUE(entry.LoadString(IDS_ABOUTBOX));
  const QFont font = m_dlg->GetWidget()->font();
  EXPECT_TRUE(DrawnAsBoxes(font, entry).isEmpty())
      << "drawn as empty boxes in the About entry: " << DrawnAsBoxes(font, entry).toStdString();

  bool shown = false;
  platform::ModalService::Instance().ExpectMenu(IDM_ABOUTBOX);
  platform::ModalService::Instance().ExpectDialog(
      [&](CDialog& about) -> INT_PTR {
        shown = true;
        const CString title = about.GetWindowText();
        EXPECT_TRUE(DrawnAsBoxes(about.GetWidget()->font(), title).isEmpty())
            << "drawn as empty boxes in the title " << title.ToUtf8() << ": "
            << DrawnAsBoxes(about.GetWidget()->font(), title).toStdString();
        CWnd* icon = about.GetDlgItem(IDC_ABOUT_ICON);
        EXPECT_NE(icon, nullptr);
        if (icon == nullptr) return IDOK;
        EXPECT_TRUE(displaytest::ScreenShows(icon->GetWidget(), [] { platform::PumpPendingEvents(); }));
        // The icon's corner, on screen, is the box's background.
        const QImage screen = displaytest::ScreenUnder(icon->GetWidget());
        const QRgb corner = screen.pixel(1, 1) & 0xFFFFFF;
        EXPECT_NE(corner, 0xFF00FFu) << "the icon's magenta key colour is drawn";
        const QRgb background = displaytest::ScreenUnder(about.GetWidget()).pixel(2, 2) & 0xFFFFFF;
        EXPECT_EQ(corner, background);
        return IDOK;
      },
      IDD_ABOUTBOX);
  // The user's right click on the top band, on the title line.
  CRect title;
  m_dlg->m_staticTitle.GetWindowRect(&title);
  input.MoveTo(QPoint(title.left + 4, title.CenterPoint().y));
  input.Click(3);
  EXPECT_TRUE(PumpUntil([&] { return shown; })) << "the right click opens the About box";
}

// The popup menus the program asked for since the script's records were cleared.
std::vector<platform::ModalRecord> MenusShown() {
  std::vector<platform::ModalRecord> menus;
  for (const platform::ModalRecord& r : platform::ModalService::Instance().Records())
    if (r.kind == platform::ModalKind::PopupMenu) menus.push_back(r);
  return menus;
}

bool OffersAbout(const platform::ModalRecord& menu) {
  for (const MenuTemplateItem& item : menu.menuItems)
    if (item.id == IDM_ABOUTBOX) return true;
  return false;
}

TEST_F(AboutBox, TheMenuKeyOpensTheEntryWhereverTheFocusIsButOnTheLog) {
  // The user puts the focus on a control, then presses the Menu key: the one menu the program shows.
  const auto menuOn = [&](CWnd& control, UINT chosen) -> std::vector<platform::ModalRecord> {
    control.SetFocus();
    EXPECT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == control.GetWidget(); }));
    platform::ModalService::Instance().ClearRecords();
    platform::ModalService::Instance().ExpectMenu(chosen);
    EXPECT_TRUE(input.Key(XK_Menu)) << "the keyboard has the Menu key";
    EXPECT_TRUE(PumpUntil([&] { return !MenusShown().empty(); })) << "a menu is offered";
    platform::PumpPendingEvents();
    return MenusShown();
  };
  // Controls without a menu of their own: the device list, a button, the tab strip.
  for (CWnd* control : std::vector<CWnd*>{&m_dlg->m_listDevice, &m_dlg->m_btnOpen, &m_dlg->m_tabPages}) {
    SCOPED_TRACE(control->GetWidget()->metaObject()->className());
    const std::vector<platform::ModalRecord> menus = menuOn(*control, 0);
    ASSERT_EQ(menus.size(), 1u) << "one menu for one key";
    EXPECT_TRUE(OffersAbout(menus[0]));
    EXPECT_EQ(QApplication::focusWidget(), control->GetWidget()) << "the focus stays where the user put it";
  }

  // The log keeps its own menu.
  {
    const std::vector<platform::ModalRecord> menus = menuOn(m_dlg->m_listLog, 0);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_FALSE(OffersAbout(menus[0])) << "the log's own menu, not the About entry";
  }

  // The entry chosen opens the About box.
  m_dlg->m_tabPages.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == m_dlg->m_tabPages.GetWidget(); }));
  bool shown = false;
  platform::ModalService::Instance().ExpectMenu(IDM_ABOUTBOX);
  platform::ModalService::Instance().ExpectDialog(
      [&](CDialog&) -> INT_PTR {
        shown = true;
        return IDOK;
      },
      IDD_ABOUTBOX);
  ASSERT_TRUE(input.Key(XK_Menu));
  EXPECT_TRUE(PumpUntil([&] { return shown; })) << "the Menu key's entry opens the About box";
}

}  // namespace about_box_test
