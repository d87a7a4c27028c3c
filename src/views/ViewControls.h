// Controls the views make alike: the command buttons of their panels, and the bound edit boxes of
// the record forms.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace kova {
class DBEdit;
class DataSource;
}  // namespace kova

namespace view_controls {

// A push button at `place` with its caption in Arial of `pixels` and `ink`, its hint and glyph;
// it never takes Enter as a default button.
QPushButton* CommandButton(QWidget* parent, const QRect& place, const QString& caption, const QColor& ink,
                           int pixels, const QString& hint, const QIcon& icon);

// An edit box at `place` bound to `field` of `source`, in bold Arial 8 pt of `ink` on white (also
// when disabled); a box that is not `editable` is disabled and takes no focus.
kova::DBEdit* BoundBox(QWidget* parent, kova::DataSource* source, const char* field, const QRect& place,
                       const QColor& ink, bool editable);

}  // namespace view_controls
