// The keyboard's Tab order among the child controls of a window, kept as on Windows: it is their Z
// order. A control moved to the bottom of the Z order becomes the last stop, one moved to the top the
// first, one placed after a sibling the stop after it.
#pragma once

class QWidget;

namespace platform {

enum class TabPlace { First, Last, After };

// Moves w in the Tab order among its siblings that take the keyboard (after names the sibling for
// TabPlace::After).
void MoveInTabOrder(QWidget* w, TabPlace place, QWidget* after = nullptr);

// The position of w in the Tab order of its window (smaller is earlier); -1 when it is not in it.
int TabOrderPosition(const QWidget* w);

// Places the Tab stops inside group (its controls at any depth, a compound control such as a spin box
// as one stop) right after the stop `after`, in their present order, and keeps them there: the
// controls made inside group later join them (FollowTabPlace). For a page shown in its owner's
// client area, whose controls are made after the owner's own and would otherwise come last.
void KeepTabStopsAfter(QWidget* group, QWidget* after);

// For a control just made: when it is inside a group placed by KeepTabStopsAfter, the group's stops,
// the new one with them, are placed again.
void FollowTabPlace(QWidget* w);

// Makes w a Tab stop or not (a control with WS_TABSTOP is one; one without is skipped by Tab but
// still takes the focus from a click, as the toolkit's own policy allows). Widgets that never take
// the keyboard stay so.
void SetTabStop(QWidget* w, bool tabStop);

}  // namespace platform
