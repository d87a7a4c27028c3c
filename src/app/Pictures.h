// The program's pictures, drawn in code so that no binary images live in the repository: the
// program icon, the switchboard's backdrop, and the glyphs of its buttons.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace pictures {

// 32 by 32: "kova" in yellow lower-case letters between two cyan dollar signs on olive.
QPixmap ProgramIcon();
QIcon ProgramIconSet();
// The switchboard's backdrop: a light-grey dotted surface with a thin rule near its top third.
QPixmap Backdrop(int width, int height);

// 16 by 16 button glyphs (the disabled state is derived by the icon).
QIcon SelectGlyph();
QIcon TableViewGlyph();
QIcon FormViewGlyph();
QIcon NewTableGlyph();
// The tool-button glyphs are the views' own (views/ViewPictures.h): one drawing for every window.

}  // namespace pictures
