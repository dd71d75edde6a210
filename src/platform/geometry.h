// CPoint, CSize and CRect: the integer geometry types of the window framework.
#pragma once

#include <algorithm>

#include "platform/wintypes.h"

// Each constructor sets both coordinates, so a default CPoint is (0, 0); equality and the
// arithmetic operators take any POINT.
class CPoint : public POINT {
 public:
  CPoint() { x = 0; y = 0; }
  CPoint(int ix, int iy) { x = ix; y = iy; }
  CPoint(const POINT& p) { x = p.x; y = p.y; }
  void Offset(int dx, int dy) { x += dx; y += dy; }
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  bool operator!=(const POINT& o) const { return !(*this == o); }
  CPoint operator+(const POINT& o) const { return CPoint(x + o.x, y + o.y); }
  CPoint operator-(const POINT& o) const { return CPoint(x - o.x, y - o.y); }
};

class CSize : public SIZE {
 public:
  CSize() { cx = 0; cy = 0; }
  CSize(int w, int h) { cx = w; cy = h; }
  CSize(const SIZE& s) { cx = s.cx; cy = s.cy; }
  bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
  bool operator!=(const SIZE& o) const { return !(*this == o); }
};

// Edges follow PtInRect: left and top lie inside the rectangle, right and bottom lie just outside
// it, so Width() is right - left.
class CRect : public RECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  CRect(POINT topLeft, SIZE size) {
    left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy;
  }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division truncates toward zero: CRect(0, 0, 5, 5) gives (2, 2), and CRect(-5, -5, 0,
  // 0) gives (-2, -2).
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // An inverted rectangle (left > right) counts as empty, and so does a zero-size one away from
  // the origin, such as (5, 5, 5, 5), which IsRectNull rejects.
  BOOL IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // For CRect(0, 0, 10, 10), the point (9, 9) is inside and (10, 5) is outside.
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  // Shifts the rectangle without changing its size: (2, 3, 12, 8).MoveToXY(0, 0) gives (0, 0, 10,
  // 5).
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  void MoveToY(int y) { OffsetRect(0, y - top); }
  // Each side moves outward by the amount, so InflateRect(2, 1) turns a 10x5 rectangle into 14x7;
  // negative amounts shrink it, which is what DeflateRect passes.
  void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
  void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  // Afterwards Width() and Height() are never negative.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10); rectangles that only touch, such as (0,
  // 0, 5, 5) and (5, 0, 10, 5), leave zero width, so the result is all zeros and FALSE.
  BOOL IntersectRect(const RECT& a, const RECT& b) {
    left = std::max(a.left, b.left); top = std::max(a.top, b.top);
    right = std::min(a.right, b.right); bottom = std::min(a.bottom, b.bottom);
    if (IsRectEmpty()) { SetRectEmpty(); return FALSE; }
    return TRUE;
  }
  // The smallest rectangle holding both; an empty one takes no part (both empty: all zeros, FALSE).
  BOOL UnionRect(const RECT& a, const RECT& b) {
    const bool aEmpty = CRect(a).IsRectEmpty(), bEmpty = CRect(b).IsRectEmpty();
    if (aEmpty && bEmpty) { SetRectEmpty(); return FALSE; }
    if (aEmpty || bEmpty) { *this = aEmpty ? b : a; return TRUE; }
    // The gap between the two counts too: (0, 0, 5, 5) and (10, 10, 20, 20) give (0, 0, 20, 20).
    left = std::min(a.left, b.left); top = std::min(a.top, b.top);
    right = std::max(a.right, b.right); bottom = std::max(a.bottom, b.bottom);
    return TRUE;
  }
  bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const RECT& o) const { return !(*this == o); }
  // These conversions let a CRect be passed directly where a RECT pointer is expected.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};

typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;
