#pragma once
// Point markers of the chart. They are small pictures rather than drawn
// circles: a page may hold tens of thousands of points per series, and
// copying a picture costs a fraction of drawing a circle, which keeps a live
// append with its redraw within a few milliseconds.

class QColor;
class QCPGraph;
class QCPScatterStyle;

// A filled circle of the colour, diameter pixels across.
QCPScatterStyle circleMarker(const QColor& color, int diameter);

// Markers of a line closer than a few pixels merge into the line itself; the
// line's markers are thinned to one every few pixels of the range shown (the
// line still joins every point).
void thinLineMarkers(QCPGraph* graph);
