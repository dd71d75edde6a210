// On a real X display, with the user's own pointer and keys (XTest): the choices of a settings page
// as the user meets them. Before any list dropped, each choice lies inside its page over no other
// control and shows its chosen text whole, drawn in the page's font; a click or Alt+Down drops the
// list in that same font, Esc closes it leaving the choice, Return takes the highlighted entry, and
// the arrow keys choose without a drop as they do on a choice that dropped; the command the page
// sends follows every choice.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "devsim/definitionserver.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/settingdlg.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/pumpwait.h"
#include "geofence_page.h"
#include "layout_check.h"
#include "screen_util.h"
#include "shown_window_fixture.h"

namespace combo_field_test {

constexpr DWORD kTimeoutMs = 20000;
// The page type of the definition's General tab (its id): a settings page.
constexpr int kSettingsTabType = 1;

// A settings page with an edit first and four choices, one of them with a long option.
constexpr char kDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "<item fid=\"Report\" type=\"combo\" num=\"3\" curr=\"Distance and heading\">"
    "<ele>Time</ele><ele>Distance and heading</ele><ele>Off</ele></item>"
    "<item fid=\"GPS\" type=\"combo\" num=\"2\" curr=\"On\"><ele>Off</ele><ele>On</ele></item>"
    "<item fid=\"Sleep\" type=\"combo\" num=\"3\" curr=\"Light\"><ele>Never</ele><ele>Light</ele><ele>Deep sleep</ele></item>"
    "<item fid=\"Led\" type=\"combo\" num=\"3\" curr=\"Off\"><ele>Off</ele><ele>On</ele><ele>Blinking</ele></item>"
    "</grp>"
    "</brelvano>";

const wchar_t* const kChoices[] = {L"Report", L"GPS", L"Sleep", L"Led"};

// The box around the ink of a text (its pixels darker than mid grey) inside an area of a picture;
// an empty box when there is none.
QRect InkBox(const QImage& image, const QRect& area) {
  QRect box;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) box = box.united(QRect(x, y, 1, 1));
  return box;
}

// The size of the ink of a text drawn in a font, black on white.
QSize InkOf(const QString& text, const QFont& font) {
  const QFontMetrics fm(font);
  QImage image(fm.horizontalAdvance(text) + 20, fm.height() + 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPoint(10, 10 + fm.ascent()), text);
  painter.end();
  return InkBox(image, image.rect()).size();
}

// Where a drop-down choice draws its chosen text, in its own coordinates.
QRect FieldRect(const QComboBox* combo) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.currentText = combo->currentText();
  option.subControls = QStyle::SC_All;
  return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
}

// TRUE once the choice made its list (a window of its own): it dropped, or something asked for it.
bool ListMade(const QComboBox* combo) {
  for (QObject* child : combo->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && widget->isWindow()) return true;
  }
  return false;
}

std::string Text(const QString& s) { return s.toStdString(); }

class ComboOnScreen : public displaytest::ShownWindowFixture {
 protected:
  static bool Pump(const std::function<bool()>& cond) { return platform::PumpUntil(cond, kTimeoutMs); }

  // Connects to the tracker, whose definition has the General page of choices, and shows that page
  // by a click on its tab.
  void ShowSettingsPage() {
    ASSERT_TRUE(ConnectAndWaitForPages(kDefinition, kTimeoutMs));
    ASSERT_TRUE(ClickTabOfType(kSettingsTabType, kTimeoutMs)) << "the General tab is chosen";
    ASSERT_TRUE(Pump([&] {
      return Page()->IsWindowVisible() && Choice(kChoices[0]) != nullptr && Choice(kChoices[0])->isVisible();
    })) << "the General page shows its choices";
    ASSERT_TRUE(displaytest::ScreenShows(dlg->GetWidget(), [] { platform::PumpPendingEvents(); }));
  }

  CSettingDialog* Page() const { return dlg->m_pSettingDlg; }
  PARAM_INFO* Param(const wchar_t* name) const { return displaytest::ParamNamed(Page()->m_pParamList, name); }
  QComboBox* Choice(const wchar_t* name) const {
    CComboBox* c = displaytest::ChoiceNamed(Page()->m_pParamList, name);
    return c != nullptr ? qobject_cast<QComboBox*>(c->GetWidget()) : nullptr;
  }
  // The font the page draws its texts in: its labels'.
  QFont PageFont(const wchar_t* name) const { return Param(name)->pLabelWnd->GetWidget()->font(); }

  // The value the page's command carries for a parameter now.
  std::string CommandValue(const wchar_t* name) const {
    CString text;
    if (!Page()->ComposePageCommand(text)) return "<refused>";
    int position = 0;
    for (POSITION pos = Page()->m_pParamList->GetHeadPosition(); pos != nullptr; ++position) {
      if (static_cast<PARAM_INFO*>(Page()->m_pParamList->GetNext(pos))->strName != name) continue;
      for (const brelvano::CommandField& f : Page()->m_composedFields)
        if (f.position == position) return f.value.ToUtf8();
    }
    return "<none>";
  }
  // The value the command carries for the option behind a choice's entry.
  std::string ValueOfEntry(const wchar_t* name, int entry) const {
    CComboBox* c = displaytest::ChoiceNamed(Page()->m_pParamList, name);
    const auto option = static_cast<int>(c->GetItemData(entry));
    return std::to_string(Param(name)->pOptions[option].nValue);
  }

  // Tab through the page (XTest) until the choice has the keyboard.
  bool TabTo(QWidget* target) {
    for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i) {
      QWidget* before = QApplication::focusWidget();
      if (!input.Key(XK_Tab)) return false;
      Pump([&] { return QApplication::focusWidget() != before; });
    }
    return QApplication::focusWidget() == target;
  }
  // Clicks into the page's first field (the APN edit), so that the keyboard is in the page.
  bool ClickIntoPage() {
    QWidget* apn = Param(L"APN")->pValueWnd->GetWidget();
    input.MoveTo(displaytest::CentreOf(apn));
    input.Click(1);
    return Pump([&] { return QApplication::focusWidget() == apn; });
  }
  // The next entry of a choice (or the one before at its end).
  static int NextEntry(const QComboBox* combo) {
    return combo->currentIndex() + 1 < combo->count() ? combo->currentIndex() + 1 : combo->currentIndex() - 1;
  }

  // The chosen text of a choice as the screen shows it: its ink fits the text drawn in the font,
  // whole, inside the field.
  void ExpectFieldShowsItsText(QComboBox* combo, const QFont& font, const char* when) {
    SCOPED_TRACE(std::string(when) + ": " + Text(combo->currentText()));
    const QString text = combo->currentText();
    ASSERT_FALSE(text.isEmpty()) << "the choice shows a chosen option";
    const QFontMetrics fm(font);
    const QRect field = FieldRect(combo);
    EXPECT_GE(field.width(), fm.horizontalAdvance(text)) << "the field is wide enough for its text in the page's font";
    EXPECT_GE(field.height(), fm.height()) << "the field is tall enough for its text in the page's font";
    QComboBox reference;
    reference.setFont(font);
    reference.addItem(text);
    EXPECT_GE(combo->height(), reference.sizeHint().height()) << "as tall as a choice in that font needs";
    const QImage screen = displaytest::ScreenUnder(combo);
    const QRect ink = InkBox(screen, field);
    const QSize expected = InkOf(text, font);
    EXPECT_NEAR(ink.width(), expected.width(), 1) << "the text on the screen is as wide as in the page's font";
    EXPECT_NEAR(ink.height(), expected.height(), 1) << "the text on the screen is as tall as in the page's font";
    EXPECT_TRUE(field.contains(ink)) << "the text lies inside the field";
  }

};

TEST_F(ComboOnScreen, BeforeAnyDropEachChoiceSitsInItsPageAndShowsItsWholeTextInThePageFont) {
  ShowSettingsPage();
  if (HasFatalFailure()) return;
  if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR"))
    displaytest::ScreenUnder(Page()->GetWidget()).save(QString::fromUtf8(dir) + "/settings-choices.png");
  const std::vector<std::string> faults = displaytest::LayoutFaults(dlg->GetWidget());
  for (const wchar_t* name : kChoices) {
    SCOPED_TRACE(CString(name).ToUtf8());
    QComboBox* combo = Choice(name);
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(ListMade(combo)) << "the list never dropped";
    for (const std::string& f : faults)
      EXPECT_EQ(f.find("QComboBox"), std::string::npos) << f;
    const QFont font = PageFont(name);
    EXPECT_EQ(Text(QFontInfo(combo->font()).family()), Text(QFontInfo(font).family()));
    EXPECT_EQ(QFontInfo(combo->font()).pixelSize(), QFontInfo(font).pixelSize());
    ExpectFieldShowsItsText(combo, font, "never dropped");
  }
  EXPECT_EQ(faults, std::vector<std::string>{}) << "the page's controls";
  // The page's font is another than the program's own, so that the text's ink tells them apart.
  const QString longest = Choice(L"Report")->currentText();
  EXPECT_NE(InkOf(longest, PageFont(L"Report")).width(), InkOf(longest, QApplication::font()).width());
}

TEST_F(ComboOnScreen, AClickOrAltDownDropsTheListInTheFieldsFontEscLeavesAndReturnTakesTheChoice) {
  ShowSettingsPage();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ClickIntoPage());
  struct Drop {
    const wchar_t* name;
    bool byMouse;
  };
  for (const Drop& d : {Drop{L"Report", true}, Drop{L"Sleep", false}}) {
    SCOPED_TRACE(CString(d.name).ToUtf8() + (d.byMouse ? " by a click" : " by Alt+Down"));
    QComboBox* combo = Choice(d.name);
    ASSERT_NE(combo, nullptr);
    ASSERT_FALSE(ListMade(combo)) << "the list never dropped";
    const QFont font = PageFont(d.name);
    const int before = combo->currentIndex();
    const std::string valueBefore = CommandValue(d.name);
    ASSERT_EQ(valueBefore, ValueOfEntry(d.name, before));

    // Dropped, then closed by Esc: the choice stays.
    auto drop = [&] {
      if (d.byMouse) {
        input.MoveTo(displaytest::CentreOf(combo));
        input.Click(1);
      } else {
        if (!TabTo(combo)) return false;
        if (!input.KeyWith(XK_Alt_L, XK_Down)) return false;
      }
      return Pump([&] { return QApplication::activePopupWidget() != nullptr && combo->view()->isVisible(); });
    };
    ASSERT_TRUE(drop()) << "the list drops";
    QAbstractItemView* list = combo->view();
    EXPECT_EQ(Text(QFontInfo(list->font()).family()), Text(QFontInfo(font).family())) << "the list's font";
    EXPECT_EQ(QFontInfo(list->font()).pixelSize(), QFontInfo(font).pixelSize()) << "the list's font";
    ASSERT_TRUE(displaytest::ScreenShows(list->viewport(), [] { platform::PumpPendingEvents(); }));
    const QImage shown = displaytest::ScreenUnder(list->viewport());
    const QFontMetrics fm(font);
    for (int row = 0; row < combo->count(); ++row) {
      const QRect item = list->visualRect(combo->model()->index(row, 0));
      EXPECT_GE(item.height(), fm.height()) << "entry " << row << " is tall enough for the page's font";
      EXPECT_GE(item.width(), fm.horizontalAdvance(combo->itemText(row))) << "entry " << row;
      if (row == combo->currentIndex()) continue;  // highlighted: light text on a dark ground
      const QRect ink = InkBox(shown, item);
      const QSize expected = InkOf(combo->itemText(row), font);
      EXPECT_NEAR(ink.width(), expected.width(), 1) << "entry " << row << " is drawn in the page's font";
      EXPECT_NEAR(ink.height(), expected.height(), 1) << "entry " << row << " is drawn in the page's font";
    }
    ASSERT_TRUE(input.Key(XK_Escape));
    EXPECT_TRUE(Pump([&] { return QApplication::activePopupWidget() == nullptr && !list->isVisible(); }))
        << "Esc closes the list";
    EXPECT_EQ(combo->currentIndex(), before) << "Esc leaves the choice";
    EXPECT_EQ(CommandValue(d.name), valueBefore);

    // Dropped again, the next entry highlighted and taken by Return: the page's command follows.
    ASSERT_TRUE(drop()) << "the list drops again";
    const int wanted = NextEntry(combo);
    ASSERT_TRUE(input.Key(wanted > before ? XK_Down : XK_Up));
    ASSERT_TRUE(input.Key(XK_Return));
    EXPECT_TRUE(Pump([&] { return QApplication::activePopupWidget() == nullptr && combo->currentIndex() == wanted; }))
        << "Return takes the highlighted entry and closes the list";
    EXPECT_EQ(CommandValue(d.name), ValueOfEntry(d.name, wanted)) << "the page's command follows the choice";
    EXPECT_NE(CommandValue(d.name), valueBefore);
    ASSERT_TRUE(displaytest::ScreenShows(combo, [] { platform::PumpPendingEvents(); }));
    ExpectFieldShowsItsText(combo, font, "after its drop");
  }
}

TEST_F(ComboOnScreen, ArrowKeysChooseWithoutADropAsOnAChoiceThatDropped) {
  ShowSettingsPage();
  if (HasFatalFailure()) return;
  // GPS drops once (a click, then Esc) before; Led never drops.
  QComboBox* dropped = Choice(L"GPS");
  ASSERT_NE(dropped, nullptr);
  input.MoveTo(displaytest::CentreOf(dropped));
  input.Click(1);
  ASSERT_TRUE(Pump([&] { return QApplication::activePopupWidget() != nullptr; })) << "the click drops GPS's list";
  ASSERT_TRUE(input.Key(XK_Escape));
  ASSERT_TRUE(Pump([&] { return QApplication::activePopupWidget() == nullptr; }));

  for (const wchar_t* name : {L"GPS", L"Led"}) {
    SCOPED_TRACE(CString(name).ToUtf8());
    QComboBox* combo = Choice(name);
    ASSERT_NE(combo, nullptr);
    const bool wasMade = ListMade(combo);
    ASSERT_TRUE(ClickIntoPage());
    ASSERT_TRUE(TabTo(combo)) << "Tab brings the keyboard to the choice";
    const int before = combo->currentIndex();
    const int wanted = NextEntry(combo);
    ASSERT_TRUE(input.Key(wanted > before ? XK_Down : XK_Up));
    EXPECT_TRUE(Pump([&] { return combo->currentIndex() == wanted; })) << "the arrow key chooses the next entry";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no list dropped";
    EXPECT_EQ(CommandValue(name), ValueOfEntry(name, wanted)) << "the page's command follows the choice";
    ASSERT_TRUE(displaytest::ScreenShows(combo, [] { platform::PumpPendingEvents(); }));
    ExpectFieldShowsItsText(combo, PageFont(name), wasMade ? "dropped before" : "never dropped");
  }
}

}  // namespace combo_field_test
