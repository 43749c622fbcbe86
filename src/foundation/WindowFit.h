#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of a wanted (client) size goes on a screen's available area, its frame
// included: the wanted size where the area holds it, otherwise as much as the area holds,
// centred on the area in either case.
QRect FitWindowToArea(const QSize &wanted, const QRect &available, const QMargins &frame);

// Gives a top-level window the wanted size where its screen holds it, else fits it to the
// screen's available area. The frame is the window's own once it has one, otherwise that of
// the window it belongs to (a window manager frames them alike); the screen is that window's.
void FitWindowToScreen(QWidget *window, const QSize &wanted);
