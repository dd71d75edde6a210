// Tests of CRect and CPoint: the answers and results of the rectangle functions at their edges.
// Covers PtInRect, IsRectEmpty, IntersectRect, UnionRect, OffsetRect, InflateRect, DeflateRect,
// NormalizeRect, TopLeft, BottomRight, CenterPoint, CPoint::Offset.
#include "platform/geometry.h"

#include <gtest/gtest.h>

namespace {

// Each case runs one function on a copy of its starting rectangle and checks both its answer and
// the rectangle afterwards. Functions without an answer return 0 from their lambda. Points are
// packed as x * 100 + y into the one answer, so TopLeft of box, (10, 20), gives 1020 and
// BottomRight, (30, 60), gives 3060.
TEST(CRectTest, RectangleFunctionsAtTheirEdges) {
  // 20 wide and 40 high. Most cases start from it, and those that must leave it unchanged also
  // expect it as their result.
  const CRect box(10, 20, 30, 60);
  const CRect empty;  // all zeros
  struct Case {
    const char* name;
    CRect start;
    // The rectangle is passed by reference so that functions which change it change the copy the
    // loop then compares. The lambdas capture nothing, so they convert to this plain function
    // pointer.
    long long (*op)(CRect&);
    long long answer;  // the function's answer (0 for those without one)
    CRect result;
  };
  // Intersecting (10,20,30,60) with (25,0,50,30) takes the larger left and top and the smaller
  // right and bottom, giving (25,20,30,30). The union of (10,20,30,60) and (0,50,15,70) takes the
  // smaller left and top and the larger right and bottom, giving (0,20,30,70). Deflating (0,0,4,4)
  // by 3 gives (3,3,1,1), a reversed rectangle and so empty. The centre of (0,0,5,-5) is (5/2,
  // -5/2) = (2, -2) with C++ integer division, packed as 200 - 2. Failing intersections and unions
  // start from box, so a result left unzeroed would show.
  const Case cases[] = {
      // A point on the left or top side is inside, one on the right or bottom side outside.
      {"point inside", box, [](CRect& r) -> long long { return r.PtInRect(CPoint(15, 30)); }, TRUE, box},
      {"point on the left side", box, [](CRect& r) -> long long { return r.PtInRect(CPoint(10, 30)); }, TRUE, box},
      {"point on the top side", box, [](CRect& r) -> long long { return r.PtInRect(CPoint(15, 20)); }, TRUE, box},
      {"point on the right side", box, [](CRect& r) -> long long { return r.PtInRect(CPoint(30, 30)); }, FALSE, box},
      {"point on the bottom side", box, [](CRect& r) -> long long { return r.PtInRect(CPoint(15, 60)); }, FALSE, box},
      {"point left of it", box, [](CRect& r) -> long long { return r.PtInRect(CPoint(9, 30)); }, FALSE, box},
      {"no point in an empty rectangle", empty, [](CRect& r) -> long long { return r.PtInRect(CPoint(0, 0)); }, FALSE,
       empty},
      {"no point in a reversed rectangle", CRect(30, 60, 10, 20),
       [](CRect& r) -> long long { return r.PtInRect(CPoint(15, 30)); }, FALSE, CRect(30, 60, 10, 20)},
      {"a rectangle with area", box, [](CRect& r) -> long long { return r.IsRectEmpty(); }, FALSE, box},
      {"no width is empty", CRect(5, 0, 5, 9), [](CRect& r) -> long long { return r.IsRectEmpty(); }, TRUE,
       CRect(5, 0, 5, 9)},
      {"no height is empty", CRect(0, 9, 5, 9), [](CRect& r) -> long long { return r.IsRectEmpty(); }, TRUE,
       CRect(0, 9, 5, 9)},
      {"reversed is empty", CRect(5, 5, 0, 9), [](CRect& r) -> long long { return r.IsRectEmpty(); }, TRUE,
       CRect(5, 5, 0, 9)},
      {"intersect overlapping", empty,
       [](CRect& r) -> long long { return r.IntersectRect(CRect(10, 20, 30, 60), CRect(25, 0, 50, 30)); }, TRUE,
       CRect(25, 20, 30, 30)},
      {"intersect touching is empty and zeroed", box,
       [](CRect& r) -> long long { return r.IntersectRect(CRect(10, 20, 30, 60), CRect(30, 20, 40, 60)); }, FALSE,
       empty},
      {"intersect apart is empty and zeroed", box,
       [](CRect& r) -> long long { return r.IntersectRect(CRect(0, 0, 5, 5), CRect(10, 10, 20, 20)); }, FALSE, empty},
      {"intersect with an empty one", box,
       [](CRect& r) -> long long { return r.IntersectRect(CRect(10, 20, 30, 60), CRect()); }, FALSE, empty},
      {"union of two", empty,
       [](CRect& r) -> long long { return r.UnionRect(CRect(10, 20, 30, 60), CRect(0, 50, 15, 70)); }, TRUE,
       CRect(0, 20, 30, 70)},
      // An empty rectangle's coordinates take no part in a union.
      {"union with an empty one is the other", empty,
       [](CRect& r) -> long long { return r.UnionRect(CRect(), CRect(10, 20, 30, 60)); }, TRUE, box},
      {"union of a far empty one is the other", empty,
       [](CRect& r) -> long long { return r.UnionRect(CRect(10, 20, 30, 60), CRect(90, 90, 90, 95)); }, TRUE, box},
      {"union of two empty ones is empty and zeroed", box,
       [](CRect& r) -> long long { return r.UnionRect(CRect(5, 5, 5, 9), CRect(0, 3, 8, 3)); }, FALSE, empty},
      {"offset", box, [](CRect& r) -> long long { r.OffsetRect(-10, 5); return 0; }, 0, CRect(0, 25, 20, 65)},
      {"offset by a point", box, [](CRect& r) -> long long { r.OffsetRect(CPoint(1, 2)); return 0; }, 0,
       CRect(11, 22, 31, 62)},
      {"inflate", box, [](CRect& r) -> long long { r.InflateRect(2, 3); return 0; }, 0, CRect(8, 17, 32, 63)},
      {"deflate", box, [](CRect& r) -> long long { r.DeflateRect(2, 3); return 0; }, 0, CRect(12, 23, 28, 57)},
      {"deflate each side", box, [](CRect& r) -> long long { r.DeflateRect(1, 2, 3, 4); return 0; }, 0,
       CRect(11, 22, 27, 56)},
      {"deflate past its size reverses it", CRect(0, 0, 4, 4),
       [](CRect& r) -> long long { r.DeflateRect(3, 3); return r.IsRectEmpty(); }, TRUE, CRect(3, 3, 1, 1)},
      {"normalize", CRect(30, 60, 10, 20), [](CRect& r) -> long long { r.NormalizeRect(); return 0; }, 0, box},
      {"top left", box, [](CRect& r) -> long long { return r.TopLeft().x * 100 + r.TopLeft().y; }, 1020, box},
      {"bottom right", box, [](CRect& r) -> long long { return r.BottomRight().x * 100 + r.BottomRight().y; }, 3060,
       box},
      {"centre rounds toward zero", CRect(0, 0, 5, -5),
       [](CRect& r) -> long long { return r.CenterPoint().x * 100 + r.CenterPoint().y; }, 200 - 2, CRect(0, 0, 5, -5)},
      {"point offset", box, [](CRect& r) -> long long {
         // TopLeft of box is (10, 20); moving it by (-10, 1) gives (0, 21), packed as 0 * 100 + 21
         // = 21.
         CPoint p = r.TopLeft();
         p.Offset(-10, 1);
         return p.x * 100 + p.y;
       }, 21, box},
  };
  for (const Case& c : cases) {
    // Labels any failure below with the case's name.
    SCOPED_TRACE(c.name);
    // A fresh copy, so each case starts from its own rectangle and the const table is never
    // changed.
    CRect r = c.start;
    // The function runs here, before the comparison below, so any change it makes to r is what
    // gets checked.
    EXPECT_EQ(c.op(r), c.answer);
    // On a mismatch the rectangle is printed as left, top, right, bottom.
    EXPECT_TRUE(r == c.result) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

}  // namespace
