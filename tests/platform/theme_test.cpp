// The theme provider: found by the library's name, its entry points by name, its drawing recorded,
// and absent on request.
#include "platform/theme.h"

#include <gtest/gtest.h>

#include "test_main_env.h"

namespace theme_test {

TEST(ThemeProvider, LoadsByNameDrawsAndCanBeAbsent) {
  ASSERT_NE(platform::test::EnsureApplication(), nullptr);
  // A library name other than the theme library's is refused with null.
  EXPECT_EQ(platform::LoadThemeLibrary(L"OTHER.DLL"), nullptr);
  // The load count is taken after the refused name, so the check below expects exactly one more
  // load from the accepted name.
  const int before = platform::ThemeLibraryLoads();
  HMODULE lib = platform::LoadThemeLibrary(L"uxtheme.dll");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(platform::ThemeLibraryLoads(), before + 1);
  // Each of these eight entry points must resolve; the streamed name tells which one failed.
  for (const char* name : {"CloseThemeData", "DrawThemeBackground", "DrawThemeParentBackground", "DrawThemeText",
                           "GetThemeBackgroundContentRect", "IsAppThemed", "IsThemeActive", "OpenThemeData"})
    EXPECT_NE(platform::GetThemeProcAddress(lib, name), nullptr) << name;
  // An entry point the provider does not have resolves to null rather than to some placeholder.
  EXPECT_EQ(platform::GetThemeProcAddress(lib, "Nothing"), nullptr);
  auto open = reinterpret_cast<PFN_OpenThemeData>(platform::GetThemeProcAddress(lib, "OpenThemeData"));
  auto draw = reinterpret_cast<PFN_DrawThemeBackground>(platform::GetThemeProcAddress(lib, "DrawThemeBackground"));
  auto close = reinterpret_cast<PFN_CloseThemeData>(platform::GetThemeProcAddress(lib, "CloseThemeData"));
  auto themed = reinterpret_cast<PFN_IsAppThemed>(platform::GetThemeProcAddress(lib, "IsAppThemed"));
  EXPECT_TRUE(themed());
  HTHEME theme = open(nullptr, L"Button");
  ASSERT_NE(theme, nullptr);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  // A 60 by 20 bitmap, 32 bits deep, gives the memory DC a surface of the same size as the
  // rectangle drawn below.
  bitmap.CreateBitmap(60, 20, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&bitmap);
  platform::DrawRecorder recorder;
  // Only drawing between Start and Stop is recorded, so the single background call is the only
  // theme record expected.
  recorder.Start();
  const RECT rect{0, 0, 60, 20};
  EXPECT_EQ(draw(theme, dc.GetSafeHdc(), BP_PUSHBUTTON, PBS_HOT, &rect, nullptr), S_OK);
  recorder.Stop();
  const auto records = recorder.Records(platform::DrawOp::ThemeBackground);
  ASSERT_EQ(records.size(), 1u);
  // The part state passed to the draw call comes back in the record's flags.
  EXPECT_EQ(records[0].flags, static_cast<UINT>(PBS_HOT));
  EXPECT_EQ(records[0].rect, CRect(0, 0, 60, 20));
  // The original bitmap goes back into the DC before the DC and the bitmap are destroyed.
  dc.SelectObject(old);
  EXPECT_EQ(close(theme), S_OK);
  platform::FreeThemeLibrary(lib);
  EXPECT_EQ(platform::ThemeLibraryLoads(), before);
  // With the provider switched off even the library's own name loads nothing; it is switched back
  // on so later tests find it.
  platform::SetThemeProviderPresent(false);
  EXPECT_EQ(platform::LoadThemeLibrary(L"UXTHEME.DLL"), nullptr);
  platform::SetThemeProviderPresent(true);
}

}  // namespace
