// The views' pictures, drawn in code: the two lamps of the edit-cell indicator, the tool-bar glyphs
// and the glyphs of the views' buttons.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace view_pictures {

// 16 by 16 circular lamps.
QPixmap GoLamp();    // green
QPixmap StopLamp();  // red

// Tool-bar glyphs, as on the switchboard's tool strip.
QIcon CalculatorGlyph();
QIcon CalendarGlyph();
QIcon DocumentationGlyph();

// Button glyphs.
QIcon DetailGlyph();
QIcon AppendGlyph();
QIcon RecalculateGlyph();
QIcon PrintGlyph();
QIcon TablePrintGlyph();
QIcon OkGlyph();

}  // namespace view_pictures
